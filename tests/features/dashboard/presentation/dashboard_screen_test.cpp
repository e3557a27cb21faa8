// The home screen frame: debounced reload, layout widths, top bar, function keys, toast.
#include "dashboard_fixture.h"
#include "features/dashboard/presentation/pages/dashboard_screen.h"
#include "features/dashboard/presentation/widgets/dashboard_top_bar.h"

#include "core/presentation/settings/settings_bloc.h"
#include "support/memory_settings_storage.h"
#include "support/screenshots.h"

#include <QtCore/QElapsedTimer>
#include <QtGui/QKeyEvent>
#include <QtTest/QSignalSpy>
#include <QtTest/QTest>
#include <QtWidgets/QApplication>
#include <QtWidgets/QLabel>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QStackedWidget>
#include <QtWidgets/QToolButton>

using namespace tarvello;
using namespace tarvello::test;

namespace {

// Fixture for driving a real screen against a test database and in-memory settings. Nothing is on
// screen until a test calls open(), so a test can load data, change settings or set cachedUser
// first. Navigation, the add item dialog and logout are replaced by recorders whose counts and
// lists the tests read back.
class DashboardScreenTest : public DashboardDatabaseTest
{
protected:
    void SetUp() override
    {
        DashboardDatabaseTest::SetUp();
        storage = std::make_shared<MemorySettingsStorage>();
        settings = std::make_unique<SettingsBloc>(storage);
        bloc = std::make_unique<DashboardBloc>(helper());
    }
    // The screen goes first because it was given raw pointers to the bloc, the settings and the
    // database helper. The bloc was built on the helper, so the base class closes down last.
    void TearDown() override
    {
        screen.reset();
        bloc.reset();
        settings.reset();
        DashboardDatabaseTest::TearDown();
    }

    // With shared false the bloc pointer is null, and the screen then runs on a private holder of
    // its own. The lambdas capture the fixture, so cachedUser is read whenever the screen asks for
    // it, not when the deps are built.
    DashboardScreen::Deps deps(bool shared = true)
    {
        DashboardScreen::Deps d;
        d.bloc = shared ? bloc.get() : nullptr;
        d.database = &helper();
        d.settings = settings.get();
        d.changes = &DatabaseHelper::mutationNotifier();
        d.cachedUserName = [this] { return cachedUser; };
        d.cachedBusinessName = [] { return QStringLiteral("My Store"); };
        d.logout = [this] { ++logouts; };
        // Nothing is really opened. The closing callback is only stored, so a test decides when,
        // or whether, the pushed page counts as closed.
        d.push = [this](const QString &location, std::function<void()> onClosed) {
            pushes << location;
            closers << onClosed;
        };
        d.openAddItemDialog = [this](QWidget *, std::function<void()> onClosed) {
            ++dialogs;
            closers << onClosed;
        };
        return d;
    }

    // Each call builds a new screen and then destroys the previous one, so references and child
    // pointers from an earlier open() are dead afterwards. The shared bloc and the settings live
    // on, and the new screen starts from whatever state they hold.
    DashboardScreen &open(int width = 1280, bool shared = true)
    {
        screen = std::make_unique<DashboardScreen>(deps(shared));
        screen->resize(width, 760);
        screen->show();
        // The key tests send to QApplication::focusWidget(), which is null unless a window of the
        // application is active.
        QApplication::setActiveWindow(screen.get());
        EXPECT_TRUE(QTest::qWaitForWindowExposed(screen.get()));
        return *screen;
    }

    // Without an argument the event names no timeframe. The call waits for the bloc, so tests can
    // check the outcome on the next line.
    void loadShared(const std::optional<QString> &timeframe = std::nullopt)
    {
        bloc->add(LoadDashboardData { timeframe });
        settle(*bloc);
    }

    // Call this straight after adding a settings event, before the event loop turns. The spy sees
    // only signals emitted after it is made, so with nothing pending the wait runs its full five
    // seconds and the expectation fails.
    void settleSettings()
    {
        QSignalSpy idle(settings.get(), &SettingsBloc::idle);
        EXPECT_TRUE(idle.wait(5000));
    }

    // Needs an open screen, since the stack is looked up by object name and used without a null
    // check.
    QWidget *page() const
    {
        return screen->findChild<QStackedWidget *>(QStringLiteral("dashboardPages"))->currentWidget();
    }

    // A key as the keyboard delivers it: to the focused widget.
    static void sendKey(QEvent::Type type, int key, bool autoRepeat = false, bool *accepted = nullptr)
    {
        // Built by hand because a test needs to set the auto-repeat flag and read back whether the
        // key was accepted. If no widget has focus the assertion leaves the function early and
        // accepted keeps its old value.
        QKeyEvent event(type, key, Qt::NoModifier, QString(), autoRepeat);
        QWidget *target = QApplication::focusWidget();
        ASSERT_NE(target, nullptr);
        QApplication::sendEvent(target, &event);
        if (accepted)
            *accepted = event.isAccepted();
    }

    std::shared_ptr<MemorySettingsStorage> storage;
    std::unique_ptr<SettingsBloc> settings;
    std::unique_ptr<DashboardBloc> bloc;
    std::unique_ptr<DashboardScreen> screen;
    // "User" counts as no name at all for the initials, so tests that care about the user name set
    // this before open().
    QString cachedUser = QStringLiteral("User");
    QStringList pushes;
    // Pushes and dialogs append to the same list in the order they happen, so last() belongs to
    // the latest of either kind.
    QList<std::function<void()>> closers;
    int dialogs = 0;
    int logouts = 0;
};

// The changes are reported back to back with no turn of the event loop between them; tests that
// look at the reload timer turn the loop first.
void bump(int times)
{
    for (int i = 0; i < times; ++i)
        DatabaseHelper::mutationNotifier().bump();
}

} // namespace

TEST_F(DashboardScreenTest, ABurstOfChangesGivesOneReloadOfTheShownWindowAfterTheQuiet)
{
    loadShared(QStringLiteral("Monthly"));
    open();
    QSignalSpy loads(bloc.get(), &DashboardBloc::loadStarted);
    for (int i = 0; i < 10; ++i) {
        bump(1);
        QCoreApplication::processEvents();
        // Every change starts the wait afresh.
        EXPECT_TRUE(screen->reloadTimer().isActive());
        // The wait is about 300 ms, so more than 250 left means it was restarted just now, with
        // some room for a slow turn of the loop.
        EXPECT_GT(screen->reloadTimer().remainingTime(), 250);
    }
    EXPECT_EQ(loads.count(), 0);
    screen->reloadTimer().start(0); // the quiet has passed
    QTRY_COMPARE(loads.count(), 1);
    EXPECT_EQ(loads.first().first().toString(), QStringLiteral("Monthly"));
    EXPECT_FALSE(screen->reloadTimer().isActive());
    // Letting the first load finish shows that the burst left no second one behind it.
    settle(*bloc);
    EXPECT_EQ(loads.count(), 1);
}

TEST_F(DashboardScreenTest, TheReloadComesAboutThreeHundredMillisecondsAfterTheLastChange)
{
    loadShared(QStringLiteral("Weekly"));
    open();
    QSignalSpy loads(bloc.get(), &DashboardBloc::loadStarted);
    bump(10);
    QElapsedTimer sinceLast;
    sinceLast.start();
    ASSERT_TRUE(loads.wait(5000));
    // The clock starts after the tenth change, so this measures the quiet and not the burst. Ten
    // milliseconds are allowed for timer rounding.
    EXPECT_GE(sinceLast.elapsed(), 290);
    EXPECT_EQ(loads.count(), 1);
    EXPECT_EQ(loads.first().first().toString(), QStringLiteral("Weekly"));
}

TEST_F(DashboardScreenTest, AReloadFromAnErrorNamesNoWindow)
{
    addInvoice(QStringLiteral("bad"), at(0, -60), QStringLiteral("pending"), 100);
    // Text in place of the amount makes the next load fail, which puts the screen on its error
    // page.
    db()->exec(QStringLiteral("UPDATE invoices SET total_amount = 'lots'"));
    loadShared();
    open();
    ASSERT_EQ(page()->objectName(), QStringLiteral("dashboardErrorPage"));
    EXPECT_TRUE(screen->findChild<QLabel *>(QStringLiteral("dashboardErrorLabel"))
                    ->text()
                    .startsWith(QStringLiteral("Failed to load dashboard data: ")));
    test::saveScreenshot(screen.get(), QStringLiteral("dashboard_screen_error_1280"));
    screen->resize(700, 760);
    test::saveScreenshot(screen.get(), QStringLiteral("dashboard_screen_error_700"));
    QSignalSpy loads(bloc.get(), &DashboardBloc::loadStarted);
    bump(3);
    QTRY_VERIFY(screen->reloadTimer().isActive());
    screen->reloadTimer().start(0);
    QTRY_COMPARE(loads.count(), 1);
    // isNull() is stricter than isEmpty(): an empty but non-null timeframe would not pass. The
    // error state has no shown window to repeat.
    EXPECT_TRUE(loads.first().first().toString().isNull());
}

TEST_F(DashboardScreenTest, OnAPrivateHolderDatabaseChangesReloadNothing)
{
    DashboardScreen &home = open(1280, false);
    ASSERT_TRUE(home.usesPrivateHolder());
    // The test adds no load here; the screen starts one itself when it runs on its own holder.
    settle(home.bloc());
    ASSERT_TRUE(std::holds_alternative<DashboardLoaded>(home.bloc().state()));
    QSignalSpy loads(&home.bloc(), &DashboardBloc::loadStarted);
    bump(2);
    QTRY_VERIFY(home.reloadTimer().isActive());
    home.reloadTimer().start(0);
    // The timer does run out, so the zero below shows that its expiry asks for no load, not that
    // it never fired. The extra turn of the loop gives a late load the chance to appear.
    QTRY_VERIFY(!home.reloadTimer().isActive());
    QCoreApplication::processEvents();
    EXPECT_EQ(loads.count(), 0);
    // The keyboard's pull-down reload still reaches it.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_R, Qt::ControlModifier);
    EXPECT_EQ(loads.count(), 1);
}

TEST_F(DashboardScreenTest, StatesDrawAsLoadingThenFigures)
{
    // Opened before any loadShared(), so the bloc has no figures to draw yet.
    open(700);
    EXPECT_EQ(page()->objectName(), QStringLiteral("dashboardLoadingPage"));
    test::saveScreenshot(screen.get(), QStringLiteral("dashboard_screen_loading_700"));
    screen->resize(1280, 760);
    test::saveScreenshot(screen.get(), QStringLiteral("dashboard_screen_loading_1280"));
    loadShared();
    EXPECT_EQ(page()->objectName(), QStringLiteral("dashboardLoadedPage"));
}

TEST_F(DashboardScreenTest, ArrangementFollowsTheWindowWidth)
{
    loadShared();
    // The 900 row lies between the two limits: neither wide nor compact, so it has stacked
    // sections but no top bar. The margin is the x position expected of the key figures.
    const struct
    {
        int width;
        bool wide, compact, sideBySide;
        int margin;
    } cases[] = {
        { 1280, true, false, true, 24 },
        { 900, false, false, false, 16 },
        { 700, false, true, false, 16 },
        { 500, false, true, false, 16 },
    };
    for (const auto &c : cases) {
        DashboardScreen &home = open(c.width);
        // Pending layout requests are delivered now, since the positions read below are only final
        // after them.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        EXPECT_EQ(home.isWide(), c.wide) << c.width;
        EXPECT_EQ(home.isCompact(), c.compact) << c.width;
        EXPECT_EQ(home.topBar() != nullptr, c.compact) << c.width;
        auto *figures = home.findChild<QWidget *>(QStringLiteral("keyFiguresSection"));
        auto *sales = home.findChild<QWidget *>(QStringLiteral("salesOverviewSection"));
        auto *collections = home.findChild<QWidget *>(QStringLiteral("collectionsSection"));
        ASSERT_TRUE(figures && sales && collections) << c.width;
        EXPECT_EQ(figures->x(), c.margin) << c.width;
        if (c.sideBySide) {
            EXPECT_EQ(sales->y(), collections->y());
            // Collections must start at or beyond the right edge of sales. With sales at x 24 and
            // 600 wide, the smallest x that passes is 624.
            EXPECT_GT(collections->x(), sales->x() + sales->width() - 1);
            // 60 : 40 of the row.
            EXPECT_NEAR(double(sales->width()) / (sales->width() + collections->width()), 0.6, 0.02);
        } else {
            EXPECT_EQ(sales->x(), collections->x()) << c.width;
            EXPECT_GT(collections->y(), sales->y()) << c.width;
        }
        if (c.compact) {
            // The top bar comes first.
            EXPECT_LT(home.topBar()->y(), figures->y());
        }
        if (c.width == 1280 || c.width == 700)
            test::saveScreenshot(&home, QStringLiteral("dashboard_screen_loaded_%1").arg(c.width));
    }
    // Crossing a width on a shown screen lays it out again.
    screen->resize(1200, 760);
    // The last screen in the loop was 500 wide and had a top bar, so this covers going from
    // compact to wide on the same widget.
    QTRY_VERIFY(screen->isWide());
    EXPECT_EQ(screen->topBar(), nullptr);
}

TEST_F(DashboardScreenTest, InitialsComeFromTheUserNameElseTheBusinessName)
{
    // A user name gives the first letters of its first two words, so "  asha   rao kumar " becomes
    // "AR": extra spaces are skipped and the third word is dropped. A blank name or "User" falls
    // through to the business name, which gives one letter only, and with neither the result is
    // "M".
    const struct
    {
        const char *user;
        const char *business;
        const char *initials;
    } cases[] = {
        { "shop owner", "Green Traders", "SO" },
        { "  asha   rao kumar ", "", "AR" },
        { "asha", "", "A" },
        { "User", "Green Traders", "G" },
        { "", "My Store", "M" },
        { "User", "", "M" },
        { "", "green traders", "G" },
    };
    for (const auto &c : cases)
        EXPECT_EQ(DashboardTopBar::initialsFor(q(c.user), q(c.business)), q(c.initials)) << c.user << "|" << c.business;
}

TEST_F(DashboardScreenTest, TopBarNamesComeFromSettingsThenTheSignInCache)
{
    loadShared();
    cachedUser = QStringLiteral("shop owner");
    DashboardScreen &home = open(700);
    ASSERT_NE(home.topBar(), nullptr);
    EXPECT_EQ(home.topBar()->initials(), QStringLiteral("SO"));
    EXPECT_EQ(home.findChild<QLabel *>(QStringLiteral("businessNameLabel"))->text(), QStringLiteral("My Store"));
    EXPECT_EQ(home.findChild<QLabel *>(QStringLiteral("greetingLabel"))->text(), QStringLiteral("Good Morning,"));
    UpdateBusinessDetails details;
    // Only spaces, so it counts as blank. The business name below has spaces around it that must
    // not reach the label.
    details.userName = QStringLiteral("  ");
    details.businessName = QStringLiteral("  Green & Sons  ");
    details.businessType = QStringLiteral("Retail & Grocery");
    settings->add(details);
    settleSettings();
    EXPECT_EQ(home.findChild<QLabel *>(QStringLiteral("businessNameLabel"))->text(), QStringLiteral("Green & Sons"));
    EXPECT_EQ(home.topBar()->initials(), QStringLiteral("SO")); // the blank user name falls back to the cache
}

TEST_F(DashboardScreenTest, FunctionKeysActOnceOnKeyDownAndAreConsumed)
{
    loadShared();
    open();
    ASSERT_EQ(QApplication::focusWidget(), screen.get()); // the page took the focus
    bool accepted = false;
    sendKey(QEvent::KeyPress, Qt::Key_F1, false, &accepted);
    EXPECT_TRUE(accepted);
    for (int i = 0; i < 3; ++i) {
        sendKey(QEvent::KeyPress, Qt::Key_F1, true, &accepted); // held down
        // Repeats of a held key are consumed too, yet they add no push: the list below still has a
        // single entry.
        EXPECT_TRUE(accepted);
    }
    sendKey(QEvent::KeyRelease, Qt::Key_F1);
    EXPECT_EQ(pushes, QStringList { QStringLiteral("/finance/add") });

    sendKey(QEvent::KeyPress, Qt::Key_F5, false, &accepted);
    EXPECT_FALSE(accepted); // passes on to the rest of the application
    EXPECT_EQ(pushes.size(), 1);

    QTest::keyClick(QApplication::focusWidget(), Qt::Key_F2);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_F4);
    EXPECT_EQ(pushes,
        (QStringList {
            QStringLiteral("/finance/add"), QStringLiteral("/finance/purchases"), QStringLiteral("/items/expiry") }));

    // F3: the add item dialog; its closing asks for the debounced reload.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_F3);
    EXPECT_EQ(dialogs, 1);
    EXPECT_FALSE(screen->reloadTimer().isActive());
    // F1, F2 and F4 have stored callbacks as well; the last one is the dialog's. Opening the
    // dialog alone did not start the timer.
    ASSERT_TRUE(closers.last());
    closers.last()();
    EXPECT_TRUE(screen->reloadTimer().isActive());
}

TEST_F(DashboardScreenTest, AccountMenuAndThemeSwitchByKeyboard)
{
    loadShared();
    cachedUser = QStringLiteral("Asha & Co");
    DashboardScreen &home = open(700);
    auto *theme = home.findChild<QPushButton *>(QStringLiteral("themeToggleButton"));
    auto *badge = home.findChild<QToolButton *>(QStringLiteral("accountBadgeButton"));
    ASSERT_TRUE(theme && badge);
    EXPECT_EQ(theme->text(), QStringLiteral("☀")); // dark theme: the light-mode icon

    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    ASSERT_EQ(QApplication::focusWidget(), theme);
    QTest::keyClick(theme, Qt::Key_Space);
    settleSettings();
    EXPECT_FALSE(settings->state().isDark());
    EXPECT_EQ(home.findChild<QPushButton *>(QStringLiteral("themeToggleButton"))->text(), QStringLiteral("☾"));

    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    ASSERT_EQ(QApplication::focusWidget(), badge);
    QTest::keyClick(badge, Qt::Key_Space);
    DashboardAccountMenu *menu = home.topBar()->accountMenu();
    QTRY_VERIFY(menu->isVisible());
    auto *profile = menu->findChild<QPushButton *>(QStringLiteral("profileMenuButton"));
    // A single & in button text marks a shortcut letter and is not drawn, so the name has to be
    // escaped by doubling it.
    EXPECT_EQ(profile->text(), QStringLiteral("Asha && Co"));
    test::saveScreenshot(menu, QStringLiteral("dashboard_account_menu"));
    // Return without an arrow key picks the first entry, the profile. One step down, as in the
    // next round, reaches logout.
    QTest::keyClick(menu, Qt::Key_Return);
    EXPECT_FALSE(menu->isVisible());
    EXPECT_EQ(pushes, QStringList { QStringLiteral("/profile") });

    badge->setFocus();
    QTest::keyClick(badge, Qt::Key_Space);
    QTRY_VERIFY(menu->isVisible());
    QTest::keyClick(menu, Qt::Key_Down);
    QTest::keyClick(menu, Qt::Key_Return);
    EXPECT_EQ(logouts, 1);

    badge->setFocus();
    QTest::keyClick(badge, Qt::Key_Space);
    QTRY_VERIFY(menu->isVisible());
    // Escape closes the menu without choosing, so both counts stay at one from the earlier rounds.
    QTest::keyClick(menu, Qt::Key_Escape);
    EXPECT_FALSE(menu->isVisible());
    EXPECT_EQ(logouts, 1);
    EXPECT_EQ(pushes.size(), 1);
}

TEST_F(DashboardScreenTest, CtrlRReloadsTheShownWindow)
{
    loadShared(QStringLiteral("Today"));
    open();
    QSignalSpy loads(bloc.get(), &DashboardBloc::loadStarted);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_R, Qt::ControlModifier);
    // Checked without waiting: loadStarted is emitted before the key click returns.
    ASSERT_EQ(loads.count(), 1);
    EXPECT_EQ(loads.first().first().toString(), QStringLiteral("Today"));
}

TEST_F(DashboardScreenTest, TheOutOfStockToastShowsOncePerScreenLifeForANewState)
{
    addProduct(QStringLiteral("a"), 0);
    addProduct(QStringLiteral("b"), 0);
    loadShared();
    DashboardScreen &home = open();
    // The state present at the first show does not count.
    EXPECT_FALSE(home.isToastVisible());
    // The stock is unchanged, but a fresh load gives a new state, and that is what triggers the
    // toast.
    loadShared();
    EXPECT_TRUE(home.isToastVisible());
    EXPECT_TRUE(home.toastTimer().isActive());
    // Read before the next line, because start(0) overwrites the interval.
    EXPECT_EQ(home.toastTimer().interval(), DashboardScreen::kToastMs);
    home.toastTimer().start(0); // five seconds on
    QTRY_VERIFY(!home.isToastVisible());
    loadShared();
    EXPECT_FALSE(home.isToastVisible());
    EXPECT_TRUE(home.wasToastShown());

    // A new screen may show it once more.
    DashboardScreen &again = open();
    // The new screen also ignores the state it finds on first show, so it needs a load of its own.
    // The reference to the first screen is no longer valid here.
    loadShared();
    EXPECT_TRUE(again.isToastVisible());
}

TEST_F(DashboardScreenTest, TheToastNeedsNotificationsAndSomethingOutOfStock)
{
    loadShared();
    open();
    loadShared(); // nothing out of stock
    EXPECT_FALSE(screen->isToastVisible());
    // A load with nothing to report does not use up the one showing this screen has.
    EXPECT_FALSE(screen->wasToastShown());

    addProduct(QStringLiteral("a"), 0);
    settings->add(ToggleNotifications { false });
    // The setting must be in force before the next state arrives, otherwise the product added
    // above would bring up the toast.
    settleSettings();
    loadShared();
    EXPECT_FALSE(screen->isToastVisible());
    EXPECT_FALSE(screen->wasToastShown());
}
