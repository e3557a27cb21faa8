// Navigation through the router: branch stacks, back, guard refresh and failures.
#include "core/presentation/screen_error_panel.h"
#include "shell_fixture.h"

#include <QtWidgets/QLabel>
#include <QtWidgets/QPushButton>

using namespace tarvello;
using namespace tarvello::test;

namespace {

using RouterTest = ShellTest;

// Each branch keeps its own stack. One go() to a nested path builds the parents too, so
// /items/expiry/returns has a depth of 3 and two pops lead back to /items.
TEST_F(RouterTest, BranchStacksSurviveSwitching)
{
    start();
    router->go(QStringLiteral("/items/expiry/returns"));
    EXPECT_EQ(router->currentBranch(), 2);
    EXPECT_EQ(router->branchDepth(2), 3); // items, expiry, returns
    QWidget *returnsPage = router->currentPage();
    router->goBranch(4);
    EXPECT_EQ(location(), QStringLiteral("/more"));
    router->goBranch(2);
    EXPECT_EQ(location(), QStringLiteral("/items/expiry/returns"));
    EXPECT_EQ(router->currentPage(), returnsPage); // the same page, not a rebuilt one
    // Back from a child returns to its parent.
    ASSERT_TRUE(router->canPop());
    router->pop();
    EXPECT_EQ(location(), QStringLiteral("/items/expiry"));
    EXPECT_EQ(screenName(), QStringLiteral("ExpiryManagementScreen"));
    router->pop();
    EXPECT_EQ(location(), QStringLiteral("/items"));
    // The visit to branch 4 adds nothing to pop here: at the root of a branch, back has nowhere to
    // go.
    EXPECT_FALSE(router->canPop());
}

TEST_F(RouterTest, AnOpenPageTakesANewQueryWhenItsScreenReceivesRequests)
{
    // Collects the tab of each request handed to the open page, with "(none)" when the query has
    // no tab.
    QStringList received;
    RouterService::registerScreen(
        QStringLiteral("ReportsScreen"), [](const ScreenRequest &request, const RouteMatch &) {
            auto *page = new QLabel(request.args.value(QStringLiteral("tab")).toString());
            page->setObjectName(QStringLiteral("ReportsScreen"));
            return page;
        });
    // Returning true says that the page has taken the request, so the router keeps the widget and
    // just updates the location.
    RouterService::registerRequestReceiver(
        QStringLiteral("ReportsScreen"), [&received](QWidget *page, const ScreenRequest &request, const RouteMatch &) {
            received.append(request.args.value(QStringLiteral("tab"), QStringLiteral("(none)")).toString());
            static_cast<QLabel *>(page)->setText(received.last());
            return true;
        });
    start();
    // The first visit builds the page and does not call the receiver, so "gst" is missing from the
    // received list. The two later visits add "expenses" and "(none)".
    router->go(QStringLiteral("/reports?tab=gst"));
    QWidget *opened = router->currentPage();
    ASSERT_EQ(static_cast<QLabel *>(opened)->text(), QStringLiteral("gst"));
    router->go(QStringLiteral("/reports?tab=expenses"));
    router->go(QStringLiteral("/reports"));
    EXPECT_EQ(router->currentPage(), opened);
    EXPECT_EQ(received, (QStringList { QStringLiteral("expenses"), QStringLiteral("(none)") }));
    EXPECT_EQ(location(), QStringLiteral("/reports"));

    // A receiver that declines has the page built again, as a screen without one does.
    RouterService::registerRequestReceiver(
        QStringLiteral("ReportsScreen"), [](QWidget *, const ScreenRequest &, const RouteMatch &) { return false; });
    router->go(QStringLiteral("/reports?tab=expenses"));
    EXPECT_NE(router->currentPage(), opened);
    EXPECT_EQ(static_cast<QLabel *>(router->currentPage())->text(), QStringLiteral("expenses"));
    // The registrations are static and outlive this test, so they are replaced with empty ones;
    // otherwise later tests would get the label page in place of the usual screen.
    RouterService::registerRequestReceiver(QStringLiteral("ReportsScreen"), {});
    RouterService::registerScreen(QStringLiteral("ReportsScreen"), {});
}

// A branch without a stack yet opens at the root given by the route table. The first pass covers
// branch 0, which is where start() already stands.
TEST_F(RouterTest, BranchOpenedTheFirstTimeStartsAtItsRoot)
{
    start();
    for (int branch = 0; branch < 5; ++branch) {
        router->goBranch(branch);
        EXPECT_EQ(location(), RouteTable::branchRoot(branch));
    }
    EXPECT_EQ(screenName(), QStringLiteral("MoreScreen"));
}

TEST_F(RouterTest, PushStacksAndPopReturns)
{
    start();
    // Opened with a query so that the pops below prove the full location comes back, not just the
    // path.
    router->go(QStringLiteral("/reports?tab=expenses"));
    EXPECT_EQ(screenName(), QStringLiteral("ReportsScreen"));
    router->push(QStringLiteral("/finance/contacts/c7"), QVariant::fromValue(test::Contact { QStringLiteral("c7") }));
    EXPECT_EQ(screenName(), QStringLiteral("ContactDetailScreen"));
    router->pop();
    EXPECT_EQ(location(), QStringLiteral("/reports?tab=expenses"));
    // A full-screen page pushed over the shell comes back to the shell.
    router->push(QStringLiteral("/team"));
    EXPECT_FALSE(router->isShellShown());
    router->pop();
    EXPECT_TRUE(router->isShellShown());
    EXPECT_EQ(location(), QStringLiteral("/reports?tab=expenses"));
}

// The callbacks store location() at the moment they run. Popping /team records "/reports" and
// popping /reports records "/", so the page must already be gone when its callback is called.
TEST_F(RouterTest, APushedPagesCallbackRunsOnceWhenItIsPoppedAndNotWhenItIsDiscarded)
{
    start();
    QStringList seen;
    router->push(QStringLiteral("/reports"), {}, [&] { seen << location(); });
    router->push(QStringLiteral("/team"), {}, [&] { seen << location(); });
    EXPECT_TRUE(seen.isEmpty());
    router->pop();
    EXPECT_EQ(seen, QStringList { QStringLiteral("/reports") }); // the page below is current
    router->pop();
    EXPECT_EQ(seen, (QStringList { QStringLiteral("/reports"), QStringLiteral("/") }));
    router->pop(); // nothing left to pop: nothing runs again
    EXPECT_EQ(seen.size(), 2);

    // A go() that replaces the stack discards the page without calling back.
    router->push(QStringLiteral("/reports"), {}, [&] { seen << QStringLiteral("discarded"); });
    // Drops the pushed page without a pop. The size staying at 2 shows that "discarded" was never
    // added, so callers cannot rely on the callback for cleanup.
    router->go(QStringLiteral("/"));
    EXPECT_EQ(location(), QStringLiteral("/"));
    EXPECT_FALSE(router->canPop());
    EXPECT_EQ(seen.size(), 2);
}

TEST_F(RouterTest, TheStandInAddItemDialogReportsItsClosing)
{
    start();
    int closed = 0;
    // A second router with nothing but a start location. With no dialog supplied by the fixture,
    // it has to show its own simple one.
    RouterService bare(RouterService::Deps { .initialLocation = QStringLiteral("/") });
    bare.openAddItemDialog(window.get(), [&] { ++closed; });
    auto *dialog = window->findChild<QDialog *>(QStringLiteral("addItemDialog"));
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(closed, 0);
    // Closing by reject() must report too, since the caller wants to know that the dialog has
    // gone, whatever its result.
    dialog->reject();
    EXPECT_EQ(closed, 1);
}

TEST_F(RouterTest, WrongExtraShowsTheErrorPanel)
{
    start();
    // The extra is a string where the route needs a product. The router answers with a panel
    // naming the expected type, and the failure stays within that page.
    router->go(QStringLiteral("/items/edit?id=4"), QStringLiteral("not a product"));
    auto *panel = qobject_cast<ScreenErrorPanel *>(router->currentPage());
    ASSERT_NE(panel, nullptr);
    EXPECT_TRUE(
        panel->findChild<QLabel *>(QStringLiteral("errorTextLabel"))->text().contains(QStringLiteral("Product")));
    // The rest keeps working.
    router->goBranch(0);
    EXPECT_EQ(screenName(), QStringLiteral("DashboardScreen"));
}

TEST_F(RouterTest, SignOutLeavesTheShellForLogin)
{
    start();
    router->go(QStringLiteral("/items"));
    // No navigation call follows the logout: the router must react to the session itself and check
    // its guard again. The shell is then gone altogether, not merely hidden.
    session->logout();
    EXPECT_EQ(location(), QStringLiteral("/login"));
    EXPECT_FALSE(router->isShellShown());
    EXPECT_EQ(router->shell(), nullptr);
    // Signed in but not onboarded. The fields are set directly, and the next go() applies the
    // guard, so the request for /finance/add ends at /onboarding.
    session->loggedIn = true;
    session->onboarded = false;
    router->go(QStringLiteral("/finance/add"));
    EXPECT_EQ(location(), QStringLiteral("/onboarding"));
}

// An unknown path gives a full page with a way out, not an error or a silent redirect. Its home
// button has to bring the shell back.
TEST_F(RouterTest, UnknownLocationShowsNotFoundWithHome)
{
    start();
    router->go(QStringLiteral("/nowhere"));
    QWidget *page = router->currentPage();
    ASSERT_EQ(page->objectName(), QStringLiteral("notFoundPage"));
    EXPECT_EQ(
        page->findChild<QLabel *>(QStringLiteral("notFoundTitleLabel"))->text(), QStringLiteral("Page Not Found"));
    auto *home = page->findChild<QPushButton *>(QStringLiteral("homeButton"));
    home->setFocus();
    QTest::keyClick(home, Qt::Key_Space);
    EXPECT_EQ(location(), QStringLiteral("/"));
    EXPECT_TRUE(router->isShellShown());
}

} // namespace

// pushPage() shows a widget that has no route of its own. The stack grows from 2 to 3 pages while
// the location stays /more/help, so the location alone does not tell which page is on top.
TEST_F(RouterTest, APageOpenedOverAnotherKeepsTheLocationAndPopsBackToIt)
{
    start();
    router->go(QStringLiteral("/more/help"));
    QWidget *below = router->currentPage();
    auto *over = new QLabel(QStringLiteral("over"));
    int popped = 0;
    router->pushPage(over, [&popped] { ++popped; });
    EXPECT_EQ(router->currentPage(), over);
    EXPECT_EQ(location(), QStringLiteral("/more/help"));
    EXPECT_EQ(router->branchDepth(4), 3);
    router->pop();
    EXPECT_EQ(router->currentPage(), below);
    EXPECT_EQ(location(), QStringLiteral("/more/help"));
    EXPECT_EQ(popped, 1);

    // Going to the location again drops the page over it and keeps the page below.
    router->pushPage(new QLabel(QStringLiteral("over again")));
    // The location is already /more/help, yet go() is not a no-op: it returns the stack to depth 2
    // and keeps the original page object.
    router->go(QStringLiteral("/more/help"));
    EXPECT_EQ(router->currentPage(), below);
    EXPECT_EQ(router->branchDepth(4), 2);

    // Over a full-screen page as well.
    router->push(QStringLiteral("/team"));
    auto *overTeam = new QLabel(QStringLiteral("over the team page"));
    router->pushPage(overTeam);
    EXPECT_EQ(router->currentPage(), overTeam);
    EXPECT_EQ(location(), QStringLiteral("/team"));
    // Removes just the page on top; the team page stays open, so the shell is still not shown.
    router->pop();
    EXPECT_EQ(location(), QStringLiteral("/team"));
    EXPECT_FALSE(router->isShellShown());
}
