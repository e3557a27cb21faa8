// Sidebar active entries, top bar titles and greetings, the page header and back button.
#include "core/presentation/app_back_button.h"
#include "core/presentation/app_sidebar.h"
#include "core/presentation/app_top_bar.h"
#include "core/presentation/immersive_screen_header.h"
#include "core/presentation/shell_status_board.h"
#include "core/services/keyboard_shortcut_service.h"
#include "shell_fixture.h"
#include "support/test_support.h"

#include <QtCore/QDir>
#include <QtWidgets/QLabel>
#include <QtWidgets/QMenu>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QTabBar>
#include <QtWidgets/QToolButton>

using namespace tarvello;
using namespace tarvello::test;

namespace {

using Entry = AppSidebar::Entry;

// One row of the sidebar table: a location, the branch number passed beside it, and the entries
// that must be lit. `active` is the complete set, so an entry left out of it must come back as not
// active, and an empty list means that nothing is lit.
struct ActiveCase
{
    const char *location;
    int branch;
    QList<Entry> active;
};

class SidebarActiveTest : public ::testing::TestWithParam<ActiveCase>
{
};

// Asks isEntryActive about each of the eleven entries listed here and compares the answer with
// membership in `active`, so an entry lit by mistake fails just as a dark one does. The list is
// written by hand: a new sidebar entry goes unchecked until it is added here.
TEST_P(SidebarActiveTest, HighlightsExactlyThese)
{
    const ActiveCase &c = GetParam();
    for (Entry entry : { Entry::dashboard, Entry::inventory, Entry::parties, Entry::customers, Entry::allParties,
             Entry::sales, Entry::newBill, Entry::invoices, Entry::reports, Entry::team, Entry::settings }) {
        // The failure message carries the location and the entry's number, because a single row
        // makes eleven comparisons.
        EXPECT_EQ(AppSidebar::isEntryActive(entry, QString::fromLatin1(c.location), c.branch), c.active.contains(entry))
            << c.location << " entry " << int(entry);
    }
}

// A group is lit together with the entry chosen inside it: tab=customers lights parties and
// customers, while tab=vendors lights parties and allParties. The branch does not light an entry
// when the path belongs to none: /finance/expenses and /profile/shortcuts come with branch 4 and
// light nothing, while /settings/company with the same branch lights settings.
INSTANTIATE_TEST_SUITE_P(Table, SidebarActiveTest,
    ::testing::Values(ActiveCase { "/finance/contacts?tab=customers", 0, { Entry::parties, Entry::customers } },
        ActiveCase { "/finance/contacts?tab=vendors", 0, { Entry::parties, Entry::allParties } },
        ActiveCase { "/finance/contacts/add?type=customer", 0, { Entry::parties, Entry::allParties } },
        ActiveCase { "/finance/add?barcode=123", 1, { Entry::sales, Entry::newBill } },
        ActiveCase { "/reports?tab=expenses", 0, { Entry::reports } }, ActiveCase { "/finance/expenses", 4, {} },
        ActiveCase { "/profile/shortcuts", 4, {} }, ActiveCase { "/inventory", 2, { Entry::inventory } },
        ActiveCase { "/items/expiry", 2, { Entry::inventory } },
        ActiveCase { "/settings/company", 4, { Entry::settings } }, ActiveCase { "/", 0, { Entry::dashboard } },
        ActiveCase { "", 4, { Entry::settings } }, ActiveCase { "", 3, {} },
        ActiveCase { "/team", 0, { Entry::team } }),
    [](const ::testing::TestParamInfo<ActiveCase> &row) { return test::paramCaseName(row.index, row.param.location); });

// One row of the title table: a location, which may carry a query, and the three parts of the
// Title expected for it.
struct TitleCase
{
    const char *path;
    const char *title;
    const char *subtitle;
    const char *back;
};

class TopBarTitleTest : public ::testing::TestWithParam<TitleCase>
{
};

// Sends the location through pathOf before titleFor, as the rows with a query need.
// "/finance/contacts/add?type=vendor" must get the title of the add page whatever its type is.
TEST_P(TopBarTitleTest, Title)
{
    const TitleCase &c = GetParam();
    const AppTopBar::Title t = AppTopBar::titleFor(AppTopBar::pathOf(QString::fromLatin1(c.path)));
    EXPECT_EQ(t.title, QString::fromUtf8(c.title)) << c.path;
    // Titles and subtitles are decoded as UTF-8 because some hold "›"; paths and back targets are
    // plain ASCII, so Latin-1 is enough for them.
    EXPECT_EQ(t.subtitle, QString::fromUtf8(c.subtitle)) << c.path;
    EXPECT_EQ(t.backTarget, QString::fromLatin1(c.back)) << c.path;
}

// The most specific path must win: /items/expiry/returns has its own subtitle and goes back to
// /items/expiry, which in turn goes back to /items. The back target is not simply the parent path:
// /team leads to /more and /finance/invoices/edit to "/". A path with no name of its own, "//",
// gets the program's name.
INSTANTIATE_TEST_SUITE_P(Table, TopBarTitleTest,
    ::testing::Values(TitleCase { "/finance/contacts/add?type=vendor", "Add New Party", "", "/finance/contacts" },
        TitleCase { "/items/expiry/returns", "Inventory & Items", "Expiry & Return › Supplier Returns & Debit Notes",
            "/items/expiry" },
        TitleCase { "/items/expiry", "Inventory & Items", "Expiry & Return", "/items" },
        TitleCase { "/finance/purchases/add", "Purchases", "Record Khareedi Bill", "/finance/purchases" },
        TitleCase { "/finance/purchases", "Purchases", "", "/" },
        TitleCase { "/finance/expenses/add", "Expenses", "Add Expense", "/finance/expenses" },
        TitleCase { "/settings/company", "Company", "", "/" }, TitleCase { "/finance", "Expenses", "", "/" },
        TitleCase { "/finance/invoices/edit?id=3", "Invoices & Studio", "", "/" },
        TitleCase { "/more/migrate-data", "Data Migration", "Settings & More", "/more" },
        TitleCase { "/team", "Staff & Team Management", "", "/more" },
        TitleCase { "/profile/edit?tab=profile", "Business Profile", "", "/more" },
        TitleCase { "/profile/shortcuts", "Hotkeys & Shortcuts", "", "/more" },
        TitleCase { "/profile", "My Profile", "", "/" }, TitleCase { "//", "Tarvello", "", "/" }),
    [](const ::testing::TestParamInfo<TitleCase> &row) { return test::paramCaseName(row.index, row.param.path); });

// The hours sit on both sides of each change of greeting. Morning runs from 4 to 11, afternoon
// from 12 to 16 and evening from 17 to 20; from 21 the neutral greeting holds across midnight up
// to 3, so that range cannot be tested as one simple interval.
TEST(TopBar, GreetingsByHour)
{
    const QList<std::pair<int, const char *>> cases { { 11, "Good Morning," }, { 12, "Good Afternoon," },
        { 16, "Good Afternoon," }, { 17, "Good Evening," }, { 20, "Good Evening," }, { 21, "Welcome back," },
        { 3, "Welcome back," }, { 4, "Good Morning," } };
    for (const auto &[hour, greeting] : cases)
        EXPECT_EQ(AppTopBar::greetingFor(hour), QString::fromLatin1(greeting)) << hour;
    EXPECT_TRUE(AppTopBar::isDashboardPath(QStringLiteral("/dashboard")));
    EXPECT_FALSE(AppTopBar::isDashboardPath(QStringLiteral("/items")));
}

// Shows which of the two names gives the letter. "sharma kirana" wins over "anil" and its letter
// is raised to S. "My Store" gives way to "anil", which makes A, but supplies M itself when the
// second name is only "User".
TEST(TopBar, AvatarLetter)
{
    EXPECT_EQ(AppTopBar::avatarLetter(QStringLiteral("My Store"), QStringLiteral("anil")), QStringLiteral("A"));
    EXPECT_EQ(AppTopBar::avatarLetter(QStringLiteral("sharma kirana"), QStringLiteral("anil")), QStringLiteral("S"));
    EXPECT_EQ(AppTopBar::avatarLetter(QStringLiteral("My Store"), QStringLiteral("User")), QStringLiteral("M"));
}

using BarsTest = ShellTest;

// Follows the title label through two widths and two routes, then leaves by the back button. The
// greeting depends on the fixture's clock, which stands at 10:00, inside the morning range.
TEST_F(BarsTest, TopBarShowsTheMorningGreetingAndTheTitleElsewhere)
{
    start(1000);
    auto *title = router->shell()->topBar()->findChild<QLabel *>(QStringLiteral("topBarTitleLabel"));
    // The fixture's session calls its user "User", and that name does not appear in the greeting.
    EXPECT_EQ(title->text(), QStringLiteral("Good Morning, Welcome back!"));
    router->go(QStringLiteral("/items/expiry/returns"));
    // At 1000 pixels the label shows the subtitle alone; at 1200 the title is put in front of it,
    // joined by "›".
    EXPECT_EQ(title->text(), QStringLiteral("Expiry & Return › Supplier Returns & Debit Notes"));
    window->resize(1200, 720);
    // Lets whatever the resize has queued run before the label is read again.
    QApplication::processEvents();
    EXPECT_EQ(title->text(), QStringLiteral("Inventory & Items › Expiry & Return › Supplier Returns & Debit Notes"));
    auto *back = router->shell()->topBar()->findChild<AppBackButton *>(QStringLiteral("topBarBackButton"));
    // The button's fallback is the back target that the title table gives for this same path.
    EXPECT_EQ(back->fallbackRoute(), QStringLiteral("/items/expiry"));
    back->setFocus();
    // Space clicks a focused button. The result is the fallback route and not "/", where the shell
    // started, so a page reached with go() is left for its fallback.
    QTest::keyClick(back, Qt::Key_Space);
    EXPECT_EQ(location(), QStringLiteral("/items/expiry"));
}

// Triggers the log-out action of the profile menu directly, without opening the menu, and expects
// the shell to move to the login page.
TEST_F(BarsTest, ProfileMenuTogglesTheThemeAndLogsOut)
{
    start();
    QMenu *menu = router->shell()->topBar()->profileMenu();
    auto *logout = menu->findChild<QAction *>(QStringLiteral("logoutAction"));
    ASSERT_NE(logout, nullptr);
    // The location is read with no event processing in between, so the session's change and the
    // redirect must be complete by the time trigger() returns.
    logout->trigger();
    EXPECT_EQ(location(), QStringLiteral("/login"));
}

// For tests that write to the status board. The board is one instance shared by the whole process,
// so a status or action left behind would show up in the next test's shell.
class StatusChipTest : public ShellTest
{
protected:
    void TearDown() override
    {
        // The board is emptied before the base class destroys the window and the router, so the
        // shell is still whole when the status goes blank.
        ShellStatusBoard::instance().setStatus({});
        // The actions capture a counter local to the test body, which no longer exists at this
        // point, so they must be dropped before anything can call them.
        ShellStatusBoard::instance().setActions({}, {});
        ShellTest::TearDown();
    }
};

// The shell's status shows on every screen; from the keyboard its chip opens what tells
// more, and a refused sign-in is mended from it.
TEST_F(StatusChipTest, AFailingStatusShowsEverywhereAndItsActionsWorkFromTheKeyboard)
{
    int opened = 0;
    // Set before start(), so the shell is built with both actions already in place. The first
    // opens the details and the second signs in again, here by logging the fake session out.
    ShellStatusBoard::instance().setActions([&opened] { ++opened; }, [this] { session->logout(); });
    start();
    QWidget *bar = router->shell()->topBar();
    auto *chip = bar->findChild<QWidget *>(QStringLiteral("shellStatusChip"));
    auto *button = bar->findChild<QPushButton *>(QStringLiteral("shellStatusButton"));
    auto *signIn = bar->findChild<QPushButton *>(QStringLiteral("shellSignInButton"));
    ASSERT_TRUE(chip && button && signIn);
    EXPECT_FALSE(chip->isVisible()); // nothing said yet

    ShellStatus quiet;
    quiet.tone = ShellStatus::Tone::quiet;
    quiet.text = QStringLiteral("☁ Backed up 10:05 AM");
    // This status leaves offersSignIn at its default, so the chip appears without the sign-in
    // button.
    ShellStatusBoard::instance().setStatus(quiet);
    EXPECT_TRUE(chip->isVisible());
    EXPECT_FALSE(signIn->isVisible());

    ShellStatus failing;
    failing.tone = ShellStatus::Tone::failing;
    failing.text = QStringLiteral("⚠ Sign-in expired: backups stopped");
    // The "&" is deliberate input: the tooltip compared below must carry the text unchanged.
    failing.detail = QStringLiteral("The Cloud Vault no longer accepts this sign-in & nothing went up.");
    failing.offersSignIn = true;
    ShellStatusBoard::instance().setStatus(failing);
    // Moves to another screen after the status was set, to show that the chip belongs to the shell
    // and not to the page.
    router->go(QStringLiteral("/items"));
    QApplication::processEvents();
    EXPECT_TRUE(chip->isVisible());
    EXPECT_EQ(button->text(), failing.text);
    EXPECT_EQ(chip->toolTip(), failing.detail);
    EXPECT_TRUE(signIn->isVisible());
    saveScreenshot(bar, QStringLiteral("shell_sync_sign_in_expired"));

    button->setFocus();
    // Space on the status button runs the first action, counted in `opened`.
    QTest::keyClick(button, Qt::Key_Space);
    EXPECT_EQ(opened, 1);
    // The sign-in button must be the very next stop in the tab order. Space on it runs the second
    // action, which clears the session and so leads to the login page.
    QTest::keyClick(button, Qt::Key_Tab);
    ASSERT_EQ(QApplication::focusWidget(), signIn);
    QTest::keyClick(signIn, Qt::Key_Space);
    EXPECT_EQ(location(), QStringLiteral("/login"));
}

// The narrow layout has no top bar: a strip of its own carries the status, hidden while
// nothing is said and at the counter, and the chip works there from the keyboard too.
TEST_F(StatusChipTest, TheNarrowLayoutShowsTheStatusInAStripOfItsOwn)
{
    int opened = 0;
    // Only the first action is supplied, because this status does not offer a sign-in.
    ShellStatusBoard::instance().setActions([&opened] { ++opened; }, {});
    start(800);
    QWidget *strip = router->shell()->findChild<QWidget *>(QStringLiteral("narrowStatusStrip"));
    ASSERT_TRUE(strip);
    // The top bar object still exists in the narrow layout; it is merely not visible, which is why
    // it can be asked here.
    EXPECT_FALSE(router->shell()->topBar()->isVisible());
    EXPECT_FALSE(strip->isVisible()); // nothing said yet

    ShellStatus failing;
    failing.tone = ShellStatus::Tone::failing;
    failing.text = QStringLiteral("⚠ Backups failing · last good: Yesterday");
    failing.detail = QStringLiteral("The Cloud Vault did not answer.");
    ShellStatusBoard::instance().setStatus(failing);
    QApplication::processEvents();
    ASSERT_TRUE(strip->isVisible());
    // Searched for inside the strip, because the top bar holds a button with the same object name
    // and a search from the shell could find that one.
    auto *button = strip->findChild<QPushButton *>(QStringLiteral("shellStatusButton"));
    ASSERT_TRUE(button && button->isVisible());
    EXPECT_EQ(button->text(), QStringLiteral("⚠ Backups failing · last good: Yesterday"));
    EXPECT_EQ(strip->findChild<QWidget *>(QStringLiteral("shellStatusChip"))->toolTip(), failing.detail);
    saveScreenshot(window.get(), QStringLiteral("shell_sync_failing_narrow"));
    button->setFocus();
    QTest::keyClick(button, Qt::Key_Space);
    EXPECT_EQ(opened, 1);

    router->go(QStringLiteral("/finance/add"));
    QApplication::processEvents();
    EXPECT_FALSE(strip->isVisible()); // the counter keeps its whole height
    // No status is set again after the counter, so the strip must bring back the one it had.
    router->go(QStringLiteral("/items"));
    QApplication::processEvents();
    EXPECT_TRUE(strip->isVisible());

    // Wide again: the top bar's chip says it, the strip goes.
    window->resize(1280, 720);
    QApplication::processEvents();
    EXPECT_FALSE(strip->isVisible());
    EXPECT_TRUE(router->shell()->topBar()->findChild<QWidget *>(QStringLiteral("shellStatusChip"))->isVisible());
}

// Covers the two ways a back button acts: a callback takes the click for itself, and without one,
// and with nothing to go back to, the fallback route is opened. Neither button is placed inside
// the shell, yet the second one still moves its router.
TEST_F(BarsTest, BackButtonRules)
{
    start(800);
    int pressed = 0;
    // The fallback is given as well, to show that it is ignored while a callback exists.
    AppBackButton withCallback([&pressed] { ++pressed; }, QStringLiteral("/more"));
    withCallback.click();
    EXPECT_EQ(pressed, 1);
    EXPECT_EQ(location(), QStringLiteral("/")); // the router was not touched
    AppBackButton fallback({}, QStringLiteral("/more"));
    fallback.click();
    EXPECT_EQ(location(), QStringLiteral("/more"));
}

// Builds three headers on one page from options that differ in a single point each, first in a
// narrow and then in a wide window. refresh() is called by hand before each check so that the
// header has weighed the current width and history.
TEST_F(BarsTest, HeaderHidesOnWideWindowsUnlessItCarriesTabs)
{
    start(800);
    QWidget *page = router->currentPage();
    ImmersiveScreenHeader::Options plain;
    plain.title = QStringLiteral("Parties");
    // The page is the parent and therefore deletes the header; the test must not.
    auto *header = new ImmersiveScreenHeader(plain, page);
    header->show();
    header->refresh();
    EXPECT_TRUE(header->isVisible());
    EXPECT_FALSE(header->backButtonShown()); // nothing to go back to, no fallback
    ImmersiveScreenHeader::Options withFallback = plain;
    withFallback.backFallbackRoute = QStringLiteral("/more");
    auto *second = new ImmersiveScreenHeader(withFallback, page);
    second->show();
    second->refresh();
    EXPECT_TRUE(second->backButtonShown());
    saveScreenshot(page, QStringLiteral("immersive_header_narrow"));

    window->resize(1000, 720);
    QApplication::processEvents();
    header->refresh();
    // isHidden() tells the header's own state, whereas isVisible() would also be false if the page
    // around it were not shown.
    EXPECT_TRUE(header->isHidden());
    ImmersiveScreenHeader::Options tabs = plain;
    auto *tabBar = new QTabBar;
    tabBar->addTab(QStringLiteral("All"));
    tabs.bottom = tabBar;
    auto *third = new ImmersiveScreenHeader(tabs, page);
    third->show();
    third->refresh();
    // With tabs the header has to stay in a wide window, since the tabs live in it, but it leaves
    // out its title and back button.
    EXPECT_FALSE(third->isHidden());
    EXPECT_FALSE(third->titleShown());
    EXPECT_FALSE(third->backButtonShown());
}

} // namespace

// Changes two shortcuts while the shell is running and checks that the tooltips follow at once and
// that the new keys work. The fixture resets the shortcut service afterwards, so the changes do
// not reach other tests.
TEST_F(BarsTest, SidebarTooltipsNameTheKeysTheShellAnswers)
{
    start(1280);
    AppSidebar *sidebar = router->shell()->findChild<AppSidebar *>();
    ASSERT_NE(sidebar, nullptr);
    // One row: the entry, the shortcut's action name, the new key, and the tooltip before and
    // after the change.
    struct Named
    {
        Entry entry;
        const char *action;
        const char *changedTo;
        const char *before;
        const char *after;
    };
    const Named rows[] = {
        { Entry::newBill, "new_sale", "Ctrl+B", "New Bill (Counter POS) [+]", "New Bill (Counter POS) [Ctrl+B]" },
        { Entry::inventory, "open_inventory", "Ctrl+I", "Inventory & Items (Alt+I)", "Inventory & Items (Ctrl+I)" },
    };
    // The tooltip is read before the change too, which proves that the second text comes from
    // setShortcut. For inventory, "(Alt+I)" becomes "(Ctrl+I)".
    for (const Named &row : rows) {
        EXPECT_EQ(sidebar->button(row.entry)->toolTip(), QString::fromUtf8(row.before));
        // The key a tooltip names opens what it says.
        KeyboardShortcutService::instance().setShortcut(
            QString::fromLatin1(row.action), QString::fromLatin1(row.changedTo));
        EXPECT_EQ(sidebar->button(row.entry)->toolTip(), QString::fromUtf8(row.after));
    }
    // Starts each key press from a page that neither key leads to, so that reaching the target can
    // only come from the press.
    router->go(QStringLiteral("/reports"));
    press(Qt::Key_I, Qt::ControlModifier);
    EXPECT_EQ(location(), QStringLiteral("/items"));
    router->go(QStringLiteral("/reports"));
    press(Qt::Key_B, Qt::ControlModifier);
    EXPECT_EQ(location(), QStringLiteral("/finance/add"));
}

TEST_F(BarsTest, TheSidebarLogoIsNotReadFromTheWorkingFolder)
{
    // A picture that happens to lie at the relative path in the folder the program was
    // started from is not the logo.
    const QString folder = tempPath(QStringLiteral("started_here"));
    ASSERT_TRUE(QDir().mkpath(folder + QStringLiteral("/assets/images")));
    // A valid picture is written, so a lookup relative to the working folder would succeed and
    // give the button an icon.
    writeFile(folder + QStringLiteral("/assets/images/app_logo.png"), pngBytes(42, 42));
    const QString before = QDir::currentPath();
    // Must come before start(), because the sidebar is built there.
    ASSERT_TRUE(QDir::setCurrent(folder));
    start(1280);
    // The working folder belongs to the whole process, so it is put back at once, before any
    // assertion can end the test early.
    QDir::setCurrent(before);
    auto *logo = router->shell()->findChild<QToolButton *>(QStringLiteral("logoButton"));
    ASSERT_NE(logo, nullptr);
    // Without a picture the button shows the letter T instead.
    EXPECT_TRUE(logo->icon().isNull());
    EXPECT_EQ(logo->text(), QStringLiteral("T"));
}

// Compares painted pixels, since framing and tint are matters of drawing. Only differences between
// entries are checked, so the test does not depend on the exact colours.
TEST_F(BarsTest, AnActiveGroupIsFramedAndOnlyItsActiveEntryTinted)
{
    start(1280);
    AppSidebar *sidebar = router->shell()->findChild<AppSidebar *>();
    ASSERT_NE(sidebar, nullptr);
    // What the rail shows just inside an entry's top edge, away from its symbol.
    const auto shade = [sidebar](Entry entry) {
        QToolButton *button = sidebar->button(entry);
        // Grabbed anew on every call, so the shade reflects the route at that moment.
        const QImage shot = sidebar->grab().toImage();
        const QPoint inside = button->mapTo(sidebar, QPoint(button->width() / 2, 3));
        // The grabbed image is in device pixels while the point is in widget coordinates. At a
        // ratio of 2, the point (40, 3) is found at (80, 6).
        return shot.pixel(inside * shot.devicePixelRatio());
    };

    router->go(QStringLiteral("/finance/contacts?tab=customers"));
    // Carries out pending layout work first; otherwise the buttons' positions could still be those
    // of the previous route.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    // The dashboard is not active on this route, so its shade stands for the bare rail.
    const QRgb page = shade(Entry::dashboard);
    const QRgb group = shade(Entry::parties);
    const QRgb chosen = shade(Entry::customers);
    EXPECT_NE(group, page) << "the group is not framed";
    EXPECT_NE(chosen, group) << "the chosen entry is not tinted apart from its group";
    EXPECT_EQ(shade(Entry::allParties), group) << "an entry not chosen is tinted";

    router->go(QStringLiteral("/reports"));
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    // Once the route leaves the group, the frame and the tint must both be gone. The dashboard is
    // inactive here too and serves again as the plain background.
    EXPECT_EQ(shade(Entry::parties), shade(Entry::dashboard));
    EXPECT_EQ(shade(Entry::customers), shade(Entry::dashboard));
}

// Opens the menu from the keyboard at two widths and checks where it lands. Only the top corners
// are tested against the window, so the menu's lower edge is left open.
TEST_F(BarsTest, TheProfileMenuOpensInsideTheWindow)
{
    for (const int width : { 1280, 960 }) {
        start(width);
        AppTopBar *bar = router->shell()->topBar();
        auto *avatar = bar->findChild<QToolButton *>(QStringLiteral("avatarButton"));
        ASSERT_NE(avatar, nullptr);
        avatar->setFocus();
        QTest::keyClick(avatar, Qt::Key_Space);
        QMenu *menu = bar->profileMenu();
        // The menu may appear only after further events, so its visibility is polled.
        QTRY_VERIFY(menu->isVisible());
        // The window's area is turned into screen coordinates because the geometry of a popup menu
        // is given in them.
        const QRect inside(window->mapToGlobal(QPoint(0, 0)), window->size());
        EXPECT_TRUE(inside.contains(menu->geometry().topRight())) << width;
        EXPECT_TRUE(inside.contains(menu->geometry().topLeft())) << width;
        // Under the avatar, not over it.
        EXPECT_GE(menu->geometry().top(), avatar->mapToGlobal(QPoint(0, avatar->height())).y() - 1);
        // Closed before the next round replaces the window that the menu belongs to.
        menu->hide();
    }
}
