// The splash screen: its timed sequence under a set clock, and where it hands over.
#include "core/presentation/splash/splash_screen.h"

#include "core/platform/clock.h"
#include "core/platform/platform_services.h"
#include "core/presentation/splash/splash_sequence.h"
#include "core/services/security/app_lock_service.h"
#include "support/screenshots.h"
#include "support/test_support.h"

#include <QtCore/QTimer>
#include <QtTest/QSignalSpy>
#include <QtTest/QTest>
#include <QtWidgets/QApplication>

using namespace tarvello;

// Runs the splash screen with a set clock and recorded navigation. The screen's callbacks read the
// members below at the moment they are called, so a test sets its flags before the hand-over it
// wants to check.
class SplashScreenTest : public test::PlatformTest
{
protected:
    void SetUp() override
    {
        PlatformTest::SetUp();
        clock = std::make_shared<ManualClock>(QDateTime(QDate(2026, 12, 15), QTime(8, 0)));
        platform::setClock(clock);
        // The lock service is shared by the whole process, so a PIN from an earlier test has to be
        // cleared.
        AppLockService::instance().resetForTests();
    }
    std::unique_ptr<SplashScreen> open(std::optional<QString> target = std::nullopt)
    {
        SplashScreen::Deps deps;
        // Records the location instead of going there; the length of `visited` is the number of
        // hand-overs.
        deps.go = [this](const QString &location) { visited << location; };
        deps.isLoggedIn = [this] { return loggedIn; };
        deps.onboardingCompleted = [this] { return onboarded; };
        deps.currentQueryParameters = [this] { return query; };
        auto screen = std::make_unique<SplashScreen>(deps, target);
        screen->resize(1000, 700);
        screen->show();
        QApplication::setActiveWindow(screen.get());
        screen->setFocus();
        // A plain pointer for advance(), valid only while the caller keeps the returned screen.
        shown = screen.get();
        return screen;
    }
    // Moves the clock and waits for the screen's ticker to see it. A fixed wait was
    // not enough on a loaded machine: the tick could come after the check.
    void advance(int ms)
    {
        clock->advanceMs(ms);
        auto *ticker = shown ? shown->findChild<QTimer *>() : nullptr;
        // After the hand-over the ticker may have stopped, and then there is no tick to wait for.
        if (ticker && ticker->isActive()) {
            QSignalSpy ticked(ticker, &QTimer::timeout);
            // A failure here leaves only this helper; the test that called it carries on.
            ASSERT_TRUE(ticked.wait(5000));
        }
        QCoreApplication::processEvents();
    }

    std::shared_ptr<ManualClock> clock;
    bool loggedIn = false;
    bool onboarded = false;
    QMap<QString, QString> query;
    QStringList visited;
    SplashScreen *shown = nullptr;
};

// Walks through the sequence by adding up the steps: texts change at 900, 1800 and 2700 ms, the
// highlight moves at 1500, and the hand-over comes at 3300. The target /items is passed over
// because nobody is signed in.
TEST_F(SplashScreenTest, NobodySignedInGoesToLoginAfterTheSequence)
{
    auto screen = open(QStringLiteral("/items"));
    EXPECT_EQ(screen->statusText(), QStringLiteral("Aapki dukaan ka surakshit hisaab-kitaab load ho raha hai..."));
    advance(900);
    EXPECT_EQ(screen->statusText(), QStringLiteral("Offline secure ledger aur inventory database tayyar hai..."));
    advance(600);
    EXPECT_EQ(screen->highlightIndex(), 1);
    advance(300);
    EXPECT_EQ(screen->statusText(), QStringLiteral("Dukaan credentials aur counter profile verify ho rahi hai..."));
    test::saveScreenshot(screen.get(), QStringLiteral("splash_screen"));
    advance(900);
    EXPECT_EQ(screen->statusText(), QStringLiteral("Counter taiyaar hai. Login screen par le ja rahe hain..."));
    EXPECT_TRUE(visited.isEmpty());
    advance(600);
    EXPECT_EQ(visited, QStringList { QStringLiteral("/login") });
    // A long wait afterwards must not bring a second hand-over.
    advance(5000);
    EXPECT_EQ(visited.size(), 1);
}

TEST_F(SplashScreenTest, HandOverTable)
{
    // Unfinished onboarding comes before everything else. A target of /login gives way to "/", and
    // with /splash the redirect parameter is used. A locked session leads to the lock page with
    // the real target percent-encoded: /finance/invoices becomes %2Ffinance%2Finvoices.
    const struct
    {
        bool loggedIn, onboarded, lockOn, unlocked;
        std::optional<QString> target;
        QMap<QString, QString> query;
        const char *expected;
    } cases[] = {
        { true, false, false, false, QStringLiteral("/items"), {}, "/onboarding" },
        { true, true, false, false, std::nullopt, {}, "/" },
        { true, true, false, false, QStringLiteral("/login"), {}, "/" },
        { true, true, false, false, QStringLiteral("/splash"),
            { { QStringLiteral("redirect"), QStringLiteral("/reports") } }, "/reports" },
        { true, true, false, false, QString(), { { QStringLiteral("target"), QStringLiteral("/items") } }, "/items" },
        { true, true, true, false, QStringLiteral("/finance/invoices"), {},
            "/app-lock?redirect=%2Ffinance%2Finvoices" },
        { true, true, true, true, QStringLiteral("/finance/invoices"), {}, "/finance/invoices" },
        { true, true, true, false, std::nullopt, {}, "/app-lock?redirect=%2F" },
    };
    for (const auto &c : cases) {
        visited.clear();
        loggedIn = c.loggedIn;
        onboarded = c.onboarded;
        query = c.query;
        // The service keeps its state from row to row, so the PIN is set or removed to suit each
        // row; removing it takes the current PIN.
        AppLockService &lock = AppLockService::instance();
        if (c.lockOn)
            lock.setMasterPin(QStringLiteral("1234"));
        else if (lock.isPinEnabled())
            lock.disableMasterPin(QStringLiteral("1234"));
        // Done after the PIN change, so the row's own lock state is the one that counts.
        if (c.unlocked)
            lock.unlockSession();
        else
            lock.lockSession();
        auto screen = open(c.target);
        // Return skips the rest of the sequence, so the destination is known without moving the
        // clock.
        QTest::keyClick(screen.get(), Qt::Key_Return);
        EXPECT_EQ(visited, QStringList { QString::fromLatin1(c.expected) }) << c.expected;
    }
}

// Ctrl+Space and the letter A must not skip; Escape does, and the Space after it must not hand
// over again.
TEST_F(SplashScreenTest, SkipKeysFinishOnceAndModifiedKeysDoNot)
{
    loggedIn = onboarded = true;
    auto screen = open(QStringLiteral("/items"));
    advance(1000);
    QTest::keyClick(screen.get(), Qt::Key_Space, Qt::ControlModifier);
    QTest::keyClick(screen.get(), Qt::Key_A);
    EXPECT_TRUE(visited.isEmpty());
    QTest::keyClick(screen.get(), Qt::Key_Escape);
    QTest::keyClick(screen.get(), Qt::Key_Space);
    EXPECT_EQ(visited, QStringList { QStringLiteral("/items") });
    const int highlight = screen->highlightIndex();
    // Four seconds would move a running highlight at least twice, since it steps every 1500 ms.
    advance(4000);
    EXPECT_EQ(visited.size(), 1);
    EXPECT_EQ(screen->highlightIndex(), highlight); // the rotation stopped with the hand-over
}

// Drives the sequence without a screen, passing the times directly, to see what one large jump
// does.
TEST(SplashSequence, HighlightWrapsAfterFiveTicksAndLongPausesReplayInOrder)
{
    SplashSequence sequence;
    QStringList statuses;
    QObject::connect(
        &sequence, &SplashSequence::statusChanged, &sequence, [&statuses](const QString &s) { statuses << s; });
    int handOvers = 0;
    QObject::connect(&sequence, &SplashSequence::handOverDue, &sequence, [&handOvers] { ++handOvers; });
    sequence.setSignedInProbe([] { return true; });
    sequence.start(1000);
    // Jumps 7500 ms at once. Five highlight steps of 1500 ms lead back to index 0, all four texts
    // are still reported, and the hand-over is due only once.
    sequence.advanceTo(1000 + 5 * 1500);
    EXPECT_EQ(sequence.highlightIndex(), 0);
    EXPECT_EQ(handOvers, 1);
    EXPECT_EQ(statuses.size(), 4);
    // The closing text is the one for a signed-in user, chosen by the probe set above.
    EXPECT_EQ(statuses.last(), QStringLiteral("Aapka billing counter tayyar hai. Shubh vyapaar!"));
    EXPECT_DOUBLE_EQ(sequence.progress(), 1.0);
    sequence.advanceTo(500); // a clock running backwards changes nothing
    EXPECT_EQ(handOvers, 1);
}
