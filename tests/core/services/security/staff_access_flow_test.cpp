// Staff on a shared counter PC, in the program's own shell: what a member's rights open,
// what they hide, and a member blocked while signed in.
#include "app/screen_registry.h"
#include "core/presentation/app_lock/app_lock_screen.h"
#include "core/presentation/app_lock/pin_form_dialog.h"
#include "core/presentation/app_sidebar.h"
#include "core/presentation/tarvello_app.h"
#include "core/services/auth_session.h"
#include "core/services/router_service.h"
#include "core/services/security/app_lock_service.h"
#include "core/services/security/staff_session.h"
#include "core/services/team_service.h"
#include "core/utils/pin_hash.h"
#include "database_test_support.h"
#include "features/assistant/domain/execution_ai_parser.h"
#include "features/assistant/presentation/ai_history_list.h"
#include "features/assistant/presentation/execution_ai_panel.h"
#include "features/reports/domain/report_tabs.h"
#include "support/root_view_at.h"
#include "support/screenshots.h"
#include "support/signed_in_session.h"
#include "support/staff_member.h"

#include <QtTest/QTest>
#include <QtWidgets/QApplication>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QHeaderView>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QTabBar>
#include <QtWidgets/QTableWidget>
#include <QtWidgets/QToolButton>

using namespace tarvello;
using namespace tarvello::test;

namespace {

// Runs the program's own window, or the assistant panel alone, and checks what the person at the
// counter can open and see. A test signs someone in through signInMember or signInOwner, and start
// opens the window at a location; the checks then read the router's location and look widgets up
// by object name. Rights are changed by saving the member through TeamService while a screen is
// open, and the screen has to follow without being opened again. The staff session, team service
// and app lock are shared instances, so SetUp resets all three, and TearDown deletes the window
// before it resets the session and the team service.
class StaffAccessFlowTest : public DatabaseTest
{
protected:
    void SetUp() override
    {
        DatabaseTest::SetUp();
        registerScreens();
        AuthSession::setInstance(std::make_shared<SignedInSession>());
        AppLockService::instance().resetForTests();
        StaffSession::instance().resetForTests();
        // Comes last, when the test's database and its signed-in account are both in place.
        TeamService::instance().accountChanged();
    }
    void TearDown() override
    {
        // Pages the router let go of are deleted while the holders they read still live.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        // The window goes before the shared services are reset, so no widget is left to react to
        // the reset session or to an absent AuthSession.
        app.reset();
        StaffSession::instance().resetForTests();
        TeamService::instance().accountChanged();
        AuthSession::setInstance(nullptr);
        DatabaseTest::TearDown();
    }
    // An ASSERT_ in a helper leaves only the helper, so the test goes on after a failure here. The
    // assignment to app deletes a former window only once the new one is built; a test that opens
    // several in turn resets app itself first.
    void start(const QString &location)
    {
        app = openRootViewAt(location, QSize { 1280, 800 });
        ASSERT_TRUE(QTest::qWaitForWindowExposed(app.get()));
    }
    RouterService &router() const { return *RouterService::router(); }
    QString here() const { return router().currentLocation(); }
    // Searches the whole widget tree under the window, hidden pages included, and answers null
    // when nothing bears the name. The window must be open.
    template<typename T> T *find(const QString &name) const { return app->findChild<T *>(name); }
    // A missing button and a hidden one count alike. isHidden looks at the button's own flag, so a
    // button inside a parent that is not on screen is still offered.
    bool offered(const char *button) const
    {
        auto *found = find<QToolButton>(QString::fromLatin1(button));
        return found && !found->isHidden();
    }
    // Ravi with PIN 4821, holding every default key and `key` as given, saved and signed in.
    TeamMember signInMember(const QString &key, bool allowed)
    {
        TeamMember member = memberRavi();
        // A member without a PIN of their own is refused at sign-in, so one is set before the
        // member is saved.
        member.pin = pin_hash::make(QStringLiteral("4821"));
        const TeamPermissions defaults = TeamMember::defaultPermissions();
        for (const auto &entry : defaults.entries())
            member.permissions.set(entry.first, true);
        // Has to follow the loop, which sets every default key to true and would overwrite it.
        // With can_view_pos and false, the key is first granted and then taken away, and the other
        // default keys stay granted.
        member.permissions.set(key, allowed);
        // Saved before the sign-in, so the session's member is on the staff list and a later save
        // or block of the same id reaches the session.
        TeamService::instance().saveMember(member);
        // EXPECT_ and not ASSERT_, because ASSERT_ can't be used in a function that returns a
        // value.
        EXPECT_TRUE(StaffSession::instance().signInMember(member));
        return member;
    }
    // One product with a cost below its price, which gives the margin, the purchase rate and the
    // stock value something to show. The tax rate matters only to the input credit test, which
    // passes 18.
    void addCostedProduct(double taxRate = 0.0)
    {
        JsonMap row = JsonMap::object();
        row["tax_rate"] = taxRate;
        row["id"] = "tea";
        row["name"] = "Assam Tea";
        row["selling_price"] = 100.0;
        row["purchase_price"] = 70.0;
        row["unit"] = "pcs";
        row["barcode"] = "890200001";
        row["created_at"] = "2026-01-01T10:00:00.000";
        row["updated_at"] = "2026-01-01T10:00:00.000";
        // The 50 is the stock: 50 at a purchase price of 70 make the 3,500 the product card shows
        // as value.
        helper().insertProduct(row, 50);
    }
    // An empty list means that the table is missing or that it has no visible heads. A check that
    // a head is absent would pass on it, so callers first wait for a list that is not empty.
    QStringList visibleCartHeads() const
    {
        auto *table = find<QTableWidget>(QStringLiteral("cartTableWidget"));
        QStringList heads;
        if (!table)
            return heads;
        for (int c = 0; c < table->columnCount(); ++c) {
            // A column may have no header item, so the pointer is tested before its text is read.
            if (!table->isColumnHidden(c) && table->horizontalHeaderItem(c))
                heads << table->horizontalHeaderItem(c)->text();
        }
        return heads;
    }

    std::unique_ptr<TarvelloApp> app;
};

// One right and what goes with it. Either list may be empty: its loop then checks nothing, and the
// row still runs the checks shared by all rows.
struct StaffKeyCase
{
    // Also serves as the test's name, so it may hold only letters, digits and underscores and must
    // differ from row to row.
    const char *key;
    std::vector<const char *> refused; // locations the guard refuses without the key
    std::vector<const char *> sidebar; // sidebar entries it takes away
};

class StaffKeyTest : public StaffAccessFlowTest, public ::testing::WithParamInterface<StaffKeyCase>
{
};

TEST_P(StaffKeyTest, WithoutTheKeyTheGuardRefusesAndTheSidebarLacksIt)
{
    const StaffKeyCase &c = GetParam();
    // Signed in before the window opens, so the first page and sidebar are already built for a
    // member without the key.
    signInMember(QString::fromLatin1(c.key), false);
    start(QStringLiteral("/"));
    QTRY_COMPARE(here(), QStringLiteral("/"));
    for (const char *location : c.refused) {
        // Each attempt starts from home, because a refused one leaves the router there. The
        // location is read straight after the call, so the guard has to decide within go() itself.
        router().go(QString::fromLatin1(location));
        EXPECT_EQ(here(), QStringLiteral("/")) << location;
    }
    for (const char *button : c.sidebar)
        EXPECT_FALSE(offered(button)) << button;
    // The owner's own screens are never a member's.
    EXPECT_FALSE(offered("teamNavButton"));
    // The dashboard button needs no key. It also shows that the sidebar is there, without which
    // the checks for absent buttons would pass on an empty window.
    EXPECT_TRUE(offered("dashboardNavButton"));

    // The same member with the key is offered what it opens.
    StaffSession::instance().signInMember(signInMember(QString::fromLatin1(c.key), true));
    // The window is the one opened without the key, and the buttons are read without waiting, so
    // the sidebar has to follow the session's change at once.
    for (const char *button : c.sidebar)
        EXPECT_TRUE(offered(button)) << button;
}

// The rows with an empty sidebar list test only the guard. The can_view_financials row has neither
// list, so it runs just the team and dashboard button checks. The function at the end names each
// test after its key, so a failure shows which right it concerns.
INSTANTIATE_TEST_SUITE_P(Table, StaffKeyTest,
    ::testing::Values(StaffKeyCase { "can_view_pos", { "/finance/add" }, { "newBillNavButton" } },
        StaffKeyCase { "can_view_inventory", { "/items", "/items/expiry" }, { "inventoryNavButton" } },
        StaffKeyCase { "can_edit_inventory", { "/items/add", "/items/edit?id=tea" }, {} },
        StaffKeyCase { "can_view_purchase_price", { "/finance/purchases" }, {} },
        StaffKeyCase { "can_view_financials", {}, {} },
        StaffKeyCase { "can_view_contacts", { "/finance/contacts", "/customers" },
            { "partiesNavButton", "customersNavButton", "allPartiesNavButton" } },
        StaffKeyCase { "can_view_reports", { "/reports", "/finance/expenses" }, { "reportsNavButton" } },
        StaffKeyCase { "can_manage_settings", { "/profile/edit?tab=profile", "/profile/shortcuts" }, {} }),
    [](const ::testing::TestParamInfo<StaffKeyCase> &row) { return std::string(row.param.key); });

TEST_F(StaffAccessFlowTest, WithoutPurchaseRatesTheCounterAndCardsShowNoCost)
{
    addCostedProduct();
    signInMember(QStringLiteral("can_view_purchase_price"), false);
    start(QStringLiteral("/finance/add"));
    // Waits for the table to have heads at all; on an empty list the check for a missing MARGIN
    // would pass before the counter is built.
    QTRY_VERIFY(!visibleCartHeads().isEmpty());
    EXPECT_FALSE(visibleCartHeads().contains(QStringLiteral("MARGIN")));
    // TOTAL is still there, so only the cost column went and not the whole set of amounts.
    EXPECT_TRUE(visibleCartHeads().contains(QStringLiteral("TOTAL")));

    router().go(QStringLiteral("/items"));
    // The stock pill shows that the product cards are built, so the missing purchase pill in the
    // next check is due to the right and not to an empty page.
    QTRY_VERIFY(!app->findChildren<QWidget *>(QStringLiteral("stockPill")).isEmpty());
    EXPECT_TRUE(app->findChildren<QWidget *>(QStringLiteral("purchasePill")).isEmpty());
    // The stock's value at cost (50 at ₹70) is not shown either.
    QTRY_VERIFY(find<QPushButton>(QStringLiteral("totalProductsCard")));
    EXPECT_TRUE(
        find<QPushButton>(QStringLiteral("totalProductsCard"))->text().endsWith(QStringLiteral("Value: 🔒 Owner only")));
    saveScreenshot(app.get(), QStringLiteral("staff_session_items"));

    // The owner sees both.
    StaffSession::instance().signInOwner();
    // The owner's session began while the item list was open, so the counter and then the list are
    // opened again to be read with the owner's rights.
    router().go(QStringLiteral("/finance/add"));
    QTRY_VERIFY(visibleCartHeads().contains(QStringLiteral("MARGIN")));
    router().go(QStringLiteral("/items"));
    QTRY_VERIFY(!app->findChildren<QWidget *>(QStringLiteral("purchasePill")).isEmpty());
    // The 3,500 is the stock at cost, 50 times 70. At the selling price of 100 it would be 5,000,
    // so the figure also tells which price was used.
    QTRY_VERIFY(find<QPushButton>(QStringLiteral("totalProductsCard"))->text().contains(QStringLiteral("3,500")));
}

// The owner narrows a member's rights while the item list is open on the counter PC: the
// costs and the edit actions go at once, and the list keeps its search and place.
TEST_F(StaffAccessFlowTest, RightsNarrowedWhileTheItemListIsOpenApplyAtOnce)
{
    addCostedProduct();
    // Kept as a copy that can be changed: the test edits its rights further down and saves it
    // again under the same id.
    TeamMember member = signInMember(QStringLiteral("can_view_purchase_price"), true);
    start(QStringLiteral("/items"));
    // The cost has to be seen first, or its later absence would prove nothing.
    QTRY_VERIFY(!app->findChildren<QWidget *>(QStringLiteral("purchasePill")).isEmpty());
    auto *search = find<QLineEdit>(QStringLiteral("searchLineEdit"));
    ASSERT_NE(search, nullptr);
    search->setFocus();
    QTest::keyClicks(search, QStringLiteral("assam"));
    QTRY_COMPARE(app->findChildren<QWidget *>(QStringLiteral("productCard")).size(), 1);
    // Several widgets may share the name, and one that is really on screen is enough. Unlike
    // offered(), isVisible is also false when a parent is hidden.
    const auto shown = [this](const char *name) {
        const QList<QWidget *> found = app->findChildren<QWidget *>(QString::fromLatin1(name));
        return std::any_of(found.cbegin(), found.cend(), [](QWidget *w) { return w->isVisible(); });
    };
    // Counts the action as offered as long as it exists under the window, so taking the right away
    // has to delete it; disabling it would not be enough.
    const auto restockOffered
        = [this] { return !app->findChildren<QAction *>(QStringLiteral("restockAction")).isEmpty(); };
    EXPECT_TRUE(restockOffered());
    QTRY_VERIFY(shown("addItemButton"));
    EXPECT_TRUE(find<QPushButton>(QStringLiteral("totalProductsCard"))->text().contains(QStringLiteral("3,500")));

    member.permissions.set(StaffSession::kViewPurchasePrice, false);
    member.permissions.set(StaffSession::kEditInventory, false);
    // The two changes above touch only the local copy. This one save carries both to the session
    // and to the open list.
    TeamService::instance().saveMember(member);

    // The wait is for the list to be rebuilt. The checks after it don't wait, so the card's text,
    // the restock action and the add button must have changed by the time the last purchase pill
    // is gone.
    QTRY_VERIFY(app->findChildren<QWidget *>(QStringLiteral("purchasePill")).isEmpty());
    EXPECT_TRUE(
        find<QPushButton>(QStringLiteral("totalProductsCard"))->text().endsWith(QStringLiteral("Value: 🔒 Owner only")));
    EXPECT_FALSE(restockOffered());
    EXPECT_FALSE(shown("addItemButton"));
    EXPECT_EQ(here(), QStringLiteral("/items"));
    // Reads through the pointer taken before the save, so the field itself has to live through the
    // refresh; a new field with the same text would leave the pointer dangling.
    EXPECT_EQ(search->text(), QStringLiteral("assam"));
    EXPECT_EQ(app->findChildren<QWidget *>(QStringLiteral("productCard")).size(), 1);

    // Given back, they return as soon.
    member.permissions.set(StaffSession::kViewPurchasePrice, true);
    member.permissions.set(StaffSession::kEditInventory, true);
    TeamService::instance().saveMember(member);
    QTRY_VERIFY(!app->findChildren<QWidget *>(QStringLiteral("purchasePill")).isEmpty());
    EXPECT_TRUE(restockOffered());
}

// The counter, home and the reports each show costs or profit: a member's cost right taken
// away while one of them is open takes them off it at once, and the screen stays.
TEST_F(StaffAccessFlowTest, ACostRightTakenAwayLeavesNoCostOnTheOpenScreen)
{
    // Looked up at each call, because every round opens a new window. It is null on the screens
    // without report tabs, and the tests on it below rely on that.
    const auto tabBar = [this] { return find<QTabBar>(QStringLiteral("reportsTabBar")); };
    // The profit tile says what its figure is only while it shows one.
    const auto profitShown = [this] {
        // A missing tile counts as no profit shown, which also covers the time before home is
        // built.
        const auto *tile = find<QWidget>(QStringLiteral("profitTile"));
        return tile && !tile->toolTip().isEmpty();
    };
    // Each row pairs a screen with a test for its cost, which is asked once before the right goes
    // and again after.
    const struct
    {
        const char *location;
        std::function<bool()> costShown;
    } screens[] = {
        { "/finance/add", [this] { return visibleCartHeads().contains(QStringLiteral("MARGIN")); } },
        { "/", profitShown },
        { "/reports",
            [this, tabBar] {
                // All three must hold, so the answer turns false as soon as one of them goes. The
                // share button is looked up only when the tab bar exists, since && stops at the
                // first false.
                return tabBar() && tabBar()->isTabVisible(int(ReportTab::ProfitAndLoss))
                    && tabBar()->currentIndex() == int(ReportTab::ProfitAndLoss)
                    && find<QPushButton>(QStringLiteral("shareWithCaButton"))->isVisibleTo(app.get());
            } },
    };
    for (const auto &screen : screens) {
        SCOPED_TRACE(screen.location);
        // The session outlives the window from round to round, so signing in again gives back the
        // right the last round took away.
        TeamMember member = signInMember(QStringLiteral("can_view_purchase_price"), true);
        start(QString::fromLatin1(screen.location));
        QTRY_COMPARE(here(), QString::fromLatin1(screen.location));
        // On the reports the tab that is about to go is the one selected, so the screen has to
        // move its selection as well as hide the tab.
        if (tabBar())
            tabBar()->setCurrentIndex(int(ReportTab::ProfitAndLoss));
        // The cost must be on the screen before the right is taken; without this wait the check
        // after the save could pass on a page not yet filled.
        QTRY_VERIFY(screen.costShown());

        member.permissions.set(StaffSession::kViewPurchasePrice, false);
        TeamService::instance().saveMember(member);
        QTRY_VERIFY(!screen.costShown());
        EXPECT_EQ(here(), QString::fromLatin1(screen.location));
        if (tabBar()) {
            // With its selected tab gone, the reports screen stays open and falls back to the day
            // book.
            EXPECT_EQ(tabBar()->currentIndex(), int(ReportTab::DayBook));
        }
        // Same order as in TearDown: pages waiting for deletion go first, then the window, and the
        // next round starts with none open.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        app.reset();
    }
}

TEST_F(StaffAccessFlowTest, HomeGreetsTheMemberAndNarrowedRightsApplyAtOnce)
{
    TeamMember member = signInMember(QStringLiteral("can_view_reports"), true);
    start(QStringLiteral("/reports"));
    QTRY_COMPARE(here(), QStringLiteral("/reports"));

    member.permissions.set(QStringLiteral("can_view_reports"), false);
    // The member stands on the very screen the right opened, so the save has to move them home as
    // well as take the button away.
    TeamService::instance().saveMember(member);
    QTRY_COMPARE(here(), QStringLiteral("/"));
    EXPECT_FALSE(offered("reportsNavButton"));
    // The location changes before the page need be complete, so the label is waited for and only
    // then read.
    QTRY_VERIFY(find<QLabel>(QStringLiteral("memberGreetingLabel")));
    EXPECT_EQ(find<QLabel>(QStringLiteral("memberGreetingLabel"))->text(), QStringLiteral("Welcome, Ravi!"));
    EXPECT_EQ(find<QLabel>(QStringLiteral("counterUserLabel"))->text(), QStringLiteral("👤 Ravi"));
    saveScreenshot(app.get(), QStringLiteral("staff_session_home"));
}

TEST_F(StaffAccessFlowTest, AMemberBlockedWhileSignedInMeetsTheLockScreenAtOnce)
{
    AppLockService::instance().setMasterPin(QStringLiteral("2580"));
    const TeamMember member = signInMember(QStringLiteral("can_view_pos"), true);
    start(QStringLiteral("/finance/add"));
    QTRY_COMPARE(here(), QStringLiteral("/finance/add"));

    // The member was active, so one toggle blocks them; the session is not told directly and has
    // to learn it from the staff list.
    TeamService::instance().toggleActive(member.id);

    // Checks the page's type, as the lock screen is what has to be shown, whatever the location
    // reads.
    QTRY_VERIFY(qobject_cast<AppLockScreen *>(router().currentPage()));
    // Signed out means nobody is at the counter; the session must not fall back to the owner, who
    // holds every right.
    EXPECT_TRUE(StaffSession::instance().isSignedOut());
    // Nobody is at the counter: nothing but the lock screen opens.
    router().go(QStringLiteral("/"));
    EXPECT_TRUE(qobject_cast<AppLockScreen *>(router().currentPage()));
    // The blocked member is not offered; only the owner is.
    EXPECT_EQ(find<QComboBox>(QStringLiteral("personComboBox")), nullptr);
}

// A member who knows the master PIN may open the owner's screens by giving it, each time;
// a wrong one opens nothing and counts towards the lock-out.
TEST_F(StaffAccessFlowTest, AMemberOpensTheTeamScreenOnlyByGivingTheMasterPin)
{
    AppLockService &lock = AppLockService::instance();
    // Makes the team button appear for a member: the key tests set no master PIN and expect the
    // button to be missing, and here it is offered.
    lock.setMasterPin(QStringLiteral("2580"));
    TeamMember member = signInMember(QStringLiteral("can_view_pos"), true);
    start(QStringLiteral("/"));
    QTRY_COMPARE(here(), QStringLiteral("/"));
    ASSERT_TRUE(offered("teamNavButton"));
    // Null when no PIN dialog is the active modal window, so it serves both to find the dialog and
    // to tell whether one is open.
    const auto approval = [] { return qobject_cast<MasterPinDialog *>(QApplication::activeModalWidget()); };
    // Looks the dialog up without testing it for null, so wait for approval() first. It types
    // after whatever the field holds and submits with Return.
    const auto typePin = [&approval](const QString &pin) {
        auto *field = approval()->findChild<QLineEdit *>(QStringLiteral("masterPinField"));
        QTest::keyClicks(field, pin);
        QTest::keyClick(field, Qt::Key_Return);
    };

    auto *team = find<QToolButton>(QStringLiteral("teamNavButton"));
    team->setFocus();
    QTest::keyClick(team, Qt::Key_Space);
    // The key press above has to return while the dialog is open, since the PIN is typed from
    // here. A dialog that ran its own blocking loop would hold the test at the key press.
    QTRY_VERIFY(approval());
    typePin(QStringLiteral("1111"));
    // The message is read from the dialog, which therefore has to stay open after a wrong PIN.
    QTRY_COMPARE(approval()->message(), QStringLiteral("Incorrect PIN"));
    saveScreenshot(approval(), QStringLiteral("owner_approval_wrong_pin"));
    EXPECT_EQ(here(), QStringLiteral("/"));
    EXPECT_EQ(lock.failedAttempts(), 1);
    // Typed into the same dialog, so it is accepted only if the four wrong digits were cleared or
    // replaced; 11112580 would not match.
    typePin(QStringLiteral("2580"));
    QTRY_COMPARE(here(), QStringLiteral("/team"));
    EXPECT_EQ(router().currentPage()->objectName(), QStringLiteral("teamManagementScreen"));
    // The right PIN sets the count of failures back from 1 to 0.
    EXPECT_EQ(lock.failedAttempts(), 0);
    // The approval opens one screen; it does not turn the session into the owner's.
    EXPECT_TRUE(StaffSession::instance().isMember());

    // A change of the staff list keeps the screen open for the member who gave the PIN.
    member.name = QStringLiteral("Ravi Kumar");
    TeamService::instance().saveMember(member);
    // A fixed wait, because nothing should happen. QTRY_ would pass at once, before a late
    // redirect had its chance to run.
    QTest::qWait(50);
    EXPECT_EQ(here(), QStringLiteral("/team"));

    // Left and opened again: the PIN is asked again; cancelled, nothing opens.
    router().go(QStringLiteral("/"));
    QTRY_COMPARE(here(), QStringLiteral("/"));
    // Goes through the router without a button, so the PIN has to be asked by the guard of the
    // location itself.
    router().go(QStringLiteral("/security"));
    QTRY_VERIFY(approval());
    QTest::keyClick(approval(), Qt::Key_Escape);
    QTRY_VERIFY(!approval());
    EXPECT_EQ(here(), QStringLiteral("/"));
}

TEST_F(StaffAccessFlowTest, TheAssistantRefusesProfitAnswersWithoutTheRight)
{
    int asked = 0;
    ExecutionAiPanel::Deps deps;
    // Stands in for the engine: it counts the questions that reach it and answers at once with a
    // finished future. The counter is declared before the panel, so it outlives the callback that
    // refers to it.
    deps.ask = [&asked](const QString &question, const QString &) {
        ++asked;
        AiQueryResult answer;
        answer.query = question;
        answer.title = QStringLiteral("Profit");
        return QtFuture::makeReadyFuture(answer);
    };
    ExecutionAiPanel panel(deps);
    panel.resize(600, 700);
    panel.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&panel));
    auto *question = panel.findChild<QLineEdit *>(QStringLiteral("questionLineEdit"));
    ASSERT_NE(question, nullptr);
    // Types into the field without clearing it, so it relies on the panel emptying the field after
    // each question.
    const auto ask = [&](const QString &text) {
        question->setFocus();
        QTest::keyClicks(question, text);
        QTest::keyClick(question, Qt::Key_Return);
    };
    QTRY_VERIFY(panel.history().count() >= 1); // the greeting
    // Taken after the greeting, so anything the panel asked while opening is left out of the
    // count.
    const int before = asked;

    // The panel is already open, so it has to look at the rights when the question is asked and
    // not when it was built.
    signInMember(QStringLiteral("can_view_purchase_price"), false);
    const int cards = panel.history().count();
    ask(QStringLiteral("all time profit"));
    // A refusal is a card too. The history held `cards` entries, so the new one has that number as
    // its index.
    QTRY_COMPARE(panel.history().count(), cards + 1);
    EXPECT_EQ(panel.history().card(cards).title, QStringLiteral("Owner only"));
    EXPECT_EQ(asked, before);

    StaffSession::instance().signInOwner();
    ask(QStringLiteral("all time profit"));
    // The same words now reach the engine, so the refusal came from the member's rights and not
    // from the question.
    QTRY_COMPARE(asked, before + 1);
}

// The stock answers that value goods at their purchase rate give a unit's cost away (the
// value over the quantity shown), and the split of sales by payment mode is the cash and
// bank takings: each is refused to a member without its right, and the owner gets each of
// them from the engine.
TEST_F(StaffAccessFlowTest, TheAssistantRefusesStockAtCostAndTakingsWithoutTheirRight)
{
    int asked = 0;
    ExecutionAiPanel::Deps deps;
    deps.ask = [&asked](const QString &question, const QString &) {
        ++asked;
        AiQueryResult answer;
        answer.query = question;
        answer.title = QStringLiteral("Answer");
        return QtFuture::makeReadyFuture(answer);
    };
    ExecutionAiPanel panel(deps);
    panel.resize(600, 700);
    panel.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&panel));
    auto *question = panel.findChild<QLineEdit *>(QStringLiteral("questionLineEdit"));
    ASSERT_NE(question, nullptr);
    QTRY_VERIFY(panel.history().count() >= 1); // the greeting
    // Named strings, because the rows below hold references to them; both live until the end of
    // the test.
    const QString costs = StaffSession::kViewPurchasePrice;
    const QString financials = StaffSession::kViewFinancials;
    const struct
    {
        const char *text;
        AiIntent intent;
        const QString &key;
    } questions[] = {
        { "dead stock", AiIntent::deadStock, costs },
        { "markdown ladder", AiIntent::deadStockMarkdownPlanner, costs },
        { "flash sale planner", AiIntent::deadInventoryClearanceFlashSale, costs },
        { "near expiry products", AiIntent::stockExpiryLiquidation, costs },
        { "festival preorder", AiIntent::festiveStockPreorder, costs },
        { "volume trap", AiIntent::volumeTrapDetector, costs },
        { "cash conversion cycle", AiIntent::workingCapitalCycle, costs },
        { "payment modes", AiIntent::paymentModes, financials },
        { "upi mdr audit", AiIntent::upiMdrZeroCostAudit, financials },
    };
    for (bool owner : { false, true }) {
        // Empty at the start of each pass, so the first row of the member's pass always signs a
        // member in.
        QString without; // the key the signed-in member lacks
        if (owner)
            StaffSession::instance().signInOwner();
        for (const auto &row : questions) {
            const QString text = QString::fromLatin1(row.text);
            SCOPED_TRACE(std::string(row.text) + (owner ? " (owner)" : " (member)"));
            // Ties the words to the intent they stand for. If the parser read them otherwise, the
            // row would be testing the right of another question.
            ASSERT_EQ(ExecutionAiParser::parse(text).intent, row.intent);
            // Signs in again only when the key changes. The rows are grouped by key, so this
            // happens twice: at the first row for purchase rates and at the payment modes for
            // financials. The second member holds the other default keys again, so only the
            // missing financials right can refuse them.
            if (!owner && without != row.key) {
                signInMember(row.key, false);
                without = row.key;
            }
            const int cards = panel.history().count();
            const int before = asked;
            question->setFocus();
            QTest::keyClicks(question, text);
            QTest::keyClick(question, Qt::Key_Return);
            QTRY_COMPARE(panel.history().count(), cards + 1);
            // The card comes in both passes, so the counter tells them apart: the owner's question
            // raises it by one, the member's leaves it as it was.
            QTRY_COMPARE(asked, owner ? before + 1 : before);
            EXPECT_EQ(
                panel.history().card(cards).title, owner ? QStringLiteral("Answer") : QStringLiteral("Owner only"));
        }
    }
}

// With no purchase bill kept, the input credit is the tax on stock at its purchase rate: 50
// teas bought at ₹70 at 18% give ₹630, and ₹630 over 18% is the stock's cost. Asked in
// English or in Hindi, it reaches only those who may see purchase rates, and they get it
// from the engine over the books.
TEST_F(StaffAccessFlowTest, TheInputCreditEstimateReachesOnlyThoseWhoSeePurchaseRates)
{
    // Stored before the panel opens, since the answer is worked out from the books. The stock
    // costs 3,500, and 18% of that is 630.
    addCostedProduct(18.0);
    // Empty Deps: no callback is given here, so the panel answers by its own means and not through
    // a stub as in the tests above.
    ExecutionAiPanel panel(ExecutionAiPanel::Deps {});
    panel.resize(600, 700);
    panel.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&panel));
    auto *question = panel.findChild<QLineEdit *>(QStringLiteral("questionLineEdit"));
    ASSERT_NE(question, nullptr);
    QTRY_VERIFY(panel.history().count() >= 1); // the greeting
    const struct
    {
        const char *text;
        const char *title;
    } questions[] = {
        { "input credit report", "Input Tax Credit (ITC) Maximizer ⚖️" },
        { "आईटीसी दावा",
            "जीएसटी इनपुट टैक्स क्रेडिट (ITC) मैक्सीमाइजर "
            "⚖️" },
    };
    const struct
    {
        const char *who;
        // Three states in one field: false is a member without the right, true a member with it,
        // and no value the owner.
        std::optional<bool> rates; // none: the owner
    } people[]
        = { { "member without purchase rates", false }, { "member with them", true }, { "owner", std::nullopt } };
    for (const auto &person : people) {
        if (person.rates)
            signInMember(StaffSession::kViewPurchasePrice, *person.rates);
        else
            StaffSession::instance().signInOwner();
        // The owner has no value and so counts as answered; a member is answered just when they
        // hold the right.
        const bool answered = person.rates.value_or(true);
        for (const auto &row : questions) {
            const QString text = QString::fromUtf8(row.text);
            SCOPED_TRACE(std::string(row.text) + " (" + person.who + ")");
            // Both wordings have to lead to the same intent, or the Hindi one could get past a
            // check made on the intent.
            ASSERT_EQ(ExecutionAiParser::parse(text).intent, AiIntent::itcMaximizer);
            const int cards = panel.history().count();
            question->setFocus();
            for (const QChar typed : text) // keyClicks takes Latin letters only
                QTest::sendKeyEvent(QTest::Click, question, Qt::Key_unknown, QString(typed), Qt::NoModifier);
            // Makes sure every character arrived and nothing was left over from the question
            // before; otherwise another question would be sent.
            ASSERT_EQ(question->text(), text);
            QTest::keyClick(question, Qt::Key_Return);
            // Waits up to 15 seconds where QTRY_ allows 5 by default, as a real answer over the
            // database may take longer than a stub.
            QTRY_COMPARE_WITH_TIMEOUT(panel.history().count(), cards + 1, 15000);
            const AiQueryResult &card = panel.history().card(cards);
            if (answered) {
                EXPECT_EQ(card.title, QString::fromUtf8(row.title));
                EXPECT_EQ(card.headline, QStringLiteral("Claimable ITC: ₹630 (100% Offset)"));
            } else {
                EXPECT_EQ(card.title, QStringLiteral("Owner only"));
                // The title alone does not prove a refusal: the figure must not slip out in the
                // headline or in a breakdown row either, since the cost can be worked back from
                // it.
                EXPECT_FALSE(card.headline.contains(QStringLiteral("630")));
                for (const auto &item : card.breakdownItems)
                    EXPECT_FALSE(item.value.contains(QStringLiteral("630"))) << item.label.toStdString();
            }
        }
    }
}

} // namespace
