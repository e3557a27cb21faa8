// The help centre: the question rows by keyboard, and the support mail link as the mail
// program receives it (a launcher that fails is only logged).
#include "more/presentation/pages/help_center_screen.h"

#include "core/config/config_values.h"
#include "core/config/maker_contact.h"
#include "core/platform/native_services.h"
#include "support/screenshots.h"
#include "support/test_support.h"
#include "support/widget_checks.h"

#include <QtTest/QTest>
#include <QtWidgets/QApplication>
#include <QtWidgets/QLabel>
#include <QtWidgets/QPushButton>

#include <memory>
#include <stdexcept>

using namespace tarvello;

namespace {

// Drives the help centre by key presses and direct calls, with a launcher in place of the mail
// program, and checks the link that launcher received. The fixture puts a support address into the
// configuration, `open` shows a screen built around the launcher a test hands in, and the
// tear-down removes the screen before the overrides. One test feeds the encoder directly, and
// another opens the screen with no launcher and reads its texts. The launcher declared here fails
// by throwing, the harsher of the two failures tried.
class ThrowingUrlLauncher final : public UrlLauncher
{
public:
    bool launch(const QUrl &) override { throw std::runtime_error("no mail program"); }
};

class HelpCenterScreenTest : public test::PlatformTest
{
protected:
    void SetUp() override
    {
        PlatformTest::SetUp();
        // The expected mailto link contains this address, so the test doesn't depend on the
        // configured mailbox.
        config::setOverride(config::kSupportMailboxKey, QStringLiteral("help@halberdine.example"));
    }
    void TearDown() override
    {
        window.reset();
        config::clearOverrides();
        PlatformTest::TearDown();
    }
    // The fixture owns the screen; the returned pointer is good until `window` is reset or `open`
    // is called again.
    HelpCenterScreen *open(UrlLauncher *launcher)
    {
        HelpCenterScreen::Deps deps;
        deps.launcher = launcher;
        auto *screen = new HelpCenterScreen(deps);
        window.reset(screen);
        screen->resize(820, 900);
        screen->show();
        // Without an active window `QApplication::focusWidget()` is null, and the Tab steps below
        // start from it.
        QApplication::setActiveWindow(screen);
        EXPECT_TRUE(QTest::qWaitForWindowExposed(screen));
        return screen;
    }
    std::unique_ptr<QWidget> window;
};

} // namespace

TEST_F(HelpCenterScreenTest, QueryPartsEncodeBlanksAsPercentTwenty)
{
    EXPECT_EQ(HelpCenterScreen::encodeQueryParameters(
                  { { QStringLiteral("subject"), QStringLiteral("Support Request - Tarvello App") } }),
        QStringLiteral("subject=Support%20Request%20-%20Tarvello%20App"));
    // Signs inside a name or value are encoded while the joining `=` and `&` stay bare; the rupee
    // sign becomes its three UTF-8 bytes, E2 82 B9.
    EXPECT_EQ(HelpCenterScreen::encodeQueryParameters({ { QStringLiteral("a b"), QStringLiteral("x&y=z") },
                  { QStringLiteral("body"), QStringLiteral("₹ 5") } }),
        QStringLiteral("a%20b=x%26y%3Dz&body=%E2%82%B9%205"));
    EXPECT_EQ(HelpCenterScreen::encodeQueryParameters({}), QString());
}

TEST_F(HelpCenterScreenTest, RowsOpenWithSpaceAndContactSupportWritesTheMail)
{
    FakeUrlLauncher launcher;
    HelpCenterScreen *screen = open(&launcher);
    ASSERT_EQ(HelpCenterScreen::questions().size(), 5);
    EXPECT_EQ(HelpCenterScreen::questions().at(0).answer,
        QStringLiteral(
            "You can add a new invoice by tapping the \"+\" button on the Finance screen or the quick action "
            "button on the Dashboard."));

    auto *first = screen->findChild<QWidget *>(QStringLiteral("faqQuestion0"));
    ASSERT_NE(first, nullptr);
    first->setFocus();
    for (int i = 0; i < 5; ++i)
        EXPECT_FALSE(screen->isExpanded(i));
    QTest::keyClick(first, Qt::Key_Space);
    EXPECT_TRUE(screen->isExpanded(0));
    // Tab reaches the next question; Space opens it too, and again closes it.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    // Focus goes straight from row 0 to row 1, so the answer just opened adds no tab stop between
    // them.
    EXPECT_EQ(QApplication::focusWidget()->objectName(), QStringLiteral("faqQuestion1"));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Space);
    EXPECT_TRUE(screen->isExpanded(1));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Space);
    EXPECT_FALSE(screen->isExpanded(1));
    test::saveScreenshot(screen, QStringLiteral("help_center_row_open"));

    auto *contact = screen->findChild<QPushButton *>(QStringLiteral("contactSupportButton"));
    contact->setFocus();
    QTest::keyClick(contact, Qt::Key_Space);
    // Must stop here on failure, since `front()` needs an entry.
    ASSERT_EQ(launcher.launched().size(), 1);
    // The default `toString` would show %20 as a blank and hide the encoding under test.
    EXPECT_EQ(launcher.launched().front().toString(QUrl::FullyEncoded),
        QStringLiteral("mailto:help@halberdine.example?subject=Support%20Request%20-%20Tarvello%20App"));
}

TEST_F(HelpCenterScreenTest, AFailingMailProgramIsOnlyLogged)
{
    FakeUrlLauncher refusing;
    refusing.setRefusing(true);
    HelpCenterScreen *screen = open(&refusing);
    EXPECT_NO_THROW(screen->launchMail());
    ThrowingUrlLauncher throwing;
    // `open` builds the new screen before it drops the old one; resetting first keeps the two from
    // existing together.
    window.reset();
    screen = open(&throwing);
    EXPECT_NO_THROW(screen->launchMail());
    EXPECT_TRUE(screen->isVisible());
}

TEST_F(HelpCenterScreenTest, TheAnswersPromiseNoEncryptionAndNoBackupByHand)
{
    // The answers are built whether or not they are opened.
    HelpCenterScreen *screen = open(nullptr);
    // Comparing with an empty list, not just its size, makes a failure print the offending texts.
    EXPECT_EQ(test::untrueClaims(screen), QStringList());
}
