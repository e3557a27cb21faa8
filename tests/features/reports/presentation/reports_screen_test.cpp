// The reports screen: deep links, period chips, the load's faces on every report tab, the
// keyboard paths, and the profit and loss over a real business database.
#include "features/reports/presentation/reports_screen.h"

#include "core/database/data_change.h"
#include "core/database/sale_totals.h"
#include "core/platform/clock.h"
#include "core/platform/platform_services.h"
#include "core/presentation/widgets/floating_message.h"
#include "core/services/ai/predictive_advisor.h"
#include "core/services/route_table.h"
#include "core/services/security/staff_session.h"
#include "database_test_support.h"
#include "fake_report_queries.h"
#include "features/reports/domain/report_tabs.h"
#include "features/reports/presentation/report_period_bar.h"
#include "features/reports/presentation/report_tab_frame.h"
#include "features/reports/presentation/statement_row.h"
#include "support/screenshots.h"
#include "support/staff_member.h"
#include "support/test_support.h"

#include <QtTest/QTest>
#include <QtWidgets/QApplication>
#include <QtWidgets/QLabel>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QTabBar>

#include <nlohmann/json.hpp>

using namespace tarvello;
using tarvello::test::q;

namespace {

// Builds a fake profit and loss answer whose derived figures agree with its inputs. Sales of
// 84,500, a cost of 51,200 and expenses of 6,300 give a gross profit of 33,300 and a net profit of
// 27,000, about 31.95% of sales.
JsonMap profitAndLoss(double sales, double cost, double expenses, int invoices)
{
    JsonMap report = JsonMap::object();
    report["grossSales"] = sales;
    report["cogs"] = cost;
    report["grossProfit"] = sales - cost;
    // With no sales both margins are 0.0, so the report never holds the result of a division by
    // zero.
    report["grossMarginPct"] = sales > 0 ? (sales - cost) / sales * 100.0 : 0.0;
    report["totalExpenses"] = expenses;
    report["expensesByCategory"] = JsonMap::object();
    // The category map stays an empty object when there are no expenses, as in the "Today" answer.
    // Otherwise the whole amount sits under one category, so the categories add up to
    // totalExpenses.
    if (expenses > 0)
        report["expensesByCategory"]["Rent"] = expenses;
    report["netProfit"] = sales - cost - expenses;
    report["netMarginPct"] = sales > 0 ? (sales - cost - expenses) / sales * 100.0 : 0.0;
    report["invoiceCount"] = invoices;
    return report;
}

// The figures balance and must keep doing so when edited: 48,250 + 125,400.50 + 342,000 makes
// assets of 515,650.50, and liabilities of 82,320 plus equity of 433,330.50 make the same. The
// keyboard test reads that closing total from the page.
JsonMap sheet()
{
    JsonMap s = JsonMap::object();
    s["cashAndBank"] = 48250.0;
    s["accountsReceivable"] = 125400.5;
    s["inventoryValuation"] = 342000.0;
    s["totalAssets"] = 515650.5;
    s["accountsPayable"] = 64000.0;
    s["gstPayable"] = 18320.0;
    s["totalLiabilities"] = 82320.0;
    s["openingCapital"] = 300000.0;
    s["retainedEarnings"] = 133330.5;
    s["totalEquity"] = 433330.5;
    return s;
}

// Reads the headline as the user sees it, with currency sign and digit grouping. The label is
// dereferenced unchecked, so the page must already have built it under this object name.
QString netAmount(ReportsScreen &screen)
{
    return screen.findChild<QLabel *>(QStringLiteral("netProfitAmountLabel"))->text();
}

QString basis(ReportsScreen &screen)
{
    return screen.findChild<QLabel *>(QStringLiteral("invoiceBasisLabel"))->text();
}

// The search goes through all descendants, so frames on tabs that are not in front are included.
QList<ReportTabFrame *> frames(ReportsScreen &screen)
{
    return screen.findChildren<ReportTabFrame *>();
}

// Sends the key to whatever holds the focus at that moment, so a run of arrow presses follows the
// focus as it moves. The assertion leaves only this helper when it fails; the calling test goes
// on.
void pressKey(int key)
{
    QWidget *focus = QApplication::focusWidget();
    ASSERT_TRUE(focus) << "nothing has the keyboard focus";
    QTest::keyClick(focus, Qt::Key(key));
}

// Presses Tab until `reached` holds for the focus widget (at most 40 times).
template<typename Pred> bool tabUntil(Pred reached)
{
    // The focus is tested before each press, so a widget that already has it is found without any
    // Tab. The bound ends the walk when the wanted widget is not in the focus chain.
    for (int i = 0; i < 40; ++i) {
        QWidget *focus = QApplication::focusWidget();
        if (focus && reached(focus))
            return true;
        // Without a focus widget the key goes to the active window, so a test must have activated
        // its page before it calls this.
        QTest::keyClick(focus ? focus : QApplication::activeWindow(), Qt::Key_Tab);
    }
    return false;
}

class ReportsScreenTest : public test::PlatformTest
{
protected:
    // The clock and the canned answers are in place before a test opens a screen, because opening
    // starts a load at once. The net profits differ by period (27,000, 500 and 2,40,000), so the
    // headline alone tells which answer is on show.
    void SetUp() override
    {
        PlatformTest::SetUp();
        clock = std::make_shared<ManualClock>(QDateTime(QDate(2026, 12, 14), QTime(10, 30)));
        platform::setClock(clock);
        fake.setAnswer(ReportQuery::ProfitAndLoss, QStringLiteral("This Month"), profitAndLoss(84500, 51200, 6300, 42));
        fake.setAnswer(ReportQuery::ProfitAndLoss, QStringLiteral("Today"), profitAndLoss(2000, 1500, 0, 3));
        fake.setAnswer(
            ReportQuery::ProfitAndLoss, QStringLiteral("All Time"), profitAndLoss(900000, 610000, 50000, 977));
        fake.setAnswer(ReportQuery::TarvelloSheet, QString(), sheet());
    }
    // The screen goes first, while the fixture members its callbacks write to still exist. Queries
    // that a test left held are then released before the base class tears down.
    void TearDown() override
    {
        screen.reset();
        fake.releaseAll();
        PlatformTest::TearDown();
    }
    // Opens a fresh screen on the fake queries and makes it the active window. A second call in
    // one test destroys the previous screen, so a reference or widget pointer taken from an
    // earlier call must not be used afterwards.
    ReportsScreen &open(const std::optional<QString> &key = std::nullopt, int width = 1280, int timeoutMs = 15000)
    {
        ReportsScreen::Deps deps;
        deps.queries = fake.queries();
        deps.queryTimeoutMs = timeoutMs;
        deps.canGoBack = [] { return true; };
        deps.goBack = [this] { ++backs; };
        // The export and share callbacks note the period of the state they are handed, so a test
        // can check both that the action ran and what it ran on.
        deps.exportDocx = [this](const ReportsState &state) { exports << state.selectedPeriod; };
        deps.shareWithCa = [this](const ReportsState &state) { shares << state.selectedPeriod; };
        screen = std::make_unique<ReportsScreen>(std::move(deps), key);
        screen->resize(width, 860);
        screen->show();
        // Key presses go to the application's focus widget, and a widget holds the focus only
        // inside the active window.
        QApplication::setActiveWindow(screen.get());
        return *screen;
    }
    // True as soon as loading has ended, however it ended: a failed load and one that is still
    // preparing count too. Tests that care about the outcome check the frames or the state
    // afterwards.
    bool loaded() const { return screen && !screen->bloc().state().isLoading; }
    QPushButton *chip(const QString &label) { return screen->findChild<ReportPeriodBar *>()->chip(label); }

    std::shared_ptr<ManualClock> clock;
    // Declared before the screen, so it is destroyed after it and the queries' source outlives
    // their user.
    test::FakeReports fake;
    std::unique_ptr<ReportsScreen> screen;
    int backs = 0;
    QStringList exports;
    QStringList shares;
};

} // namespace

// A missing or unknown key falls back to tab 0. The match is exact about case: "Expenses" ends at
// 0, while "expense" opens tab 3.
TEST_F(ReportsScreenTest, DeepLinksOpenTheirTab)
{
    const struct
    {
        std::optional<QString> key;
        int tab;
    } cases[] = {
        { std::nullopt, 0 },
        { QStringLiteral("Expenses"), 0 },
        { QStringLiteral("whatever"), 0 },
        { QStringLiteral("expense"), 3 },
        { QStringLiteral("daybook"), 2 },
        { QStringLiteral("gst"), 7 },
        { QStringLiteral("pharmacy-inspection"), 8 },
        { QStringLiteral("registers"), 9 },
    };
    for (const auto &c : cases) {
        ReportsScreen &page = open(c.key);
        EXPECT_EQ(page.currentTab(), c.tab) << (c.key ? c.key->toStdString() : "<none>");
        // The tab shows the sign itself: "&&" in a tab text is one "&".
        EXPECT_EQ(page.findChild<QTabBar *>(QStringLiteral("reportsTabBar"))
                      ->tabText(c.tab)
                      .replace(QStringLiteral("&&"), QStringLiteral("&")),
            reportTabLabel(ReportTab(c.tab)));
        // Lets this screen's load end before the next round replaces the screen.
        QTRY_VERIFY(loaded());
    }
}

// A member with the reports but without purchase rates or the shop's money sees no tab
// built on cost or profit and cannot send the accountant's summary; deep links to such a
// tab land on the day book. The owner keeps every tab.
TEST_F(ReportsScreenTest, WithoutCostsOrFinancialsNoProfitTabOpens)
{
    const test::OwnerAgain ownerAgain;
    const ReportTab hidden[] = { ReportTab::ProfitAndLoss, ReportTab::TarvelloSheet, ReportTab::ItemProfitMatrix,
        ReportTab::SalesPurchase, ReportTab::Comparative };
    // One permission is taken away per round, which shows that lacking either one is enough to
    // hide the whole list of tabs.
    for (const char *missing : { "can_view_purchase_price", "can_view_financials" }) {
        SCOPED_TRACE(missing);
        // The last entry switches off the permission under test, so it has to win over the true
        // given for it earlier in the list.
        ASSERT_TRUE(test::signInRavi({ { StaffSession::kViewReports, true }, { StaffSession::kViewPurchasePrice, true },
            { StaffSession::kViewFinancials, true }, { QString::fromLatin1(missing), false } }));
        // In the deep link test these two cases open tabs 0 and 9. Here both have to fall back to
        // the day book.
        for (const std::optional<QString> &key :
            { std::optional<QString>(), std::optional<QString>(QStringLiteral("registers")) }) {
            ReportsScreen &page = open(key);
            EXPECT_EQ(page.currentTab(), int(ReportTab::DayBook));
            auto *tabs = page.findChild<QTabBar *>(QStringLiteral("reportsTabBar"));
            for (const ReportTab tab : hidden)
                EXPECT_FALSE(tabs->isTabVisible(int(tab))) << reportTabLabel(tab).toStdString();
            EXPECT_TRUE(tabs->isTabVisible(int(ReportTab::ExpensesLog)));
            EXPECT_TRUE(tabs->isTabVisible(int(ReportTab::GstSummary)));
            // isVisibleTo looks at the hidden state of the button and its parents below the page,
            // so the answer does not depend on the page itself being on screen.
            for (const char *button : { "shareWithCaButton", "shareWithCaHeaderButton" })
                EXPECT_FALSE(page.findChild<QPushButton *>(QLatin1String(button))->isVisibleTo(&page)) << button;
            QTRY_VERIFY(loaded());
        }
    }
    StaffSession::instance().signInOwner();
    ReportsScreen &page = open();
    EXPECT_EQ(page.currentTab(), int(ReportTab::ProfitAndLoss));
    EXPECT_TRUE(
        page.findChild<QTabBar *>(QStringLiteral("reportsTabBar"))->isTabVisible(int(ReportTab::ProfitAndLoss)));
    QTRY_VERIFY(loaded());
}

// Follows a location the whole way: the route table resolves it, the matched leaf builds a screen
// request, and the request's "tab" argument becomes the deep link key.
TEST_F(ReportsScreenTest, TheExpensesLocationLandsOnTheExpensesLog)
{
    const RouteTable table;
    for (const char *location : { "/finance/expenses", "/finance/expenses/", "/expenses" }) {
        const RouteResolution resolution = table.resolve(QString::fromLatin1(location), {}, GuardState { true, true });
        ASSERT_TRUE(resolution.ok()) << location << resolution.error.toStdString();
        const ScreenRequest request = resolution.leaf()->screen(resolution.match);
        EXPECT_EQ(request.screenName, QStringLiteral("ReportsScreen")) << location;
        const QVariant tab = request.args.value(QStringLiteral("tab"));
        // A request without a tab argument opens the screen with no key, which means tab 0, so a
        // route that loses its argument fails the check below.
        ReportsScreen &page = open(tab.isValid() ? std::optional<QString>(tab.toString()) : std::nullopt);
        EXPECT_EQ(page.currentTab(), static_cast<int>(ReportTab::ExpensesLog)) << location;
    }
}

TEST_F(ReportsScreenTest, ANewDeepLinkKeyMovesTheTabAndKeepsPeriodAndFigures)
{
    ReportsScreen &page = open(QStringLiteral("daybook"));
    QTRY_VERIFY(loaded());
    // Moves away from the period the screen opens with, so a tab change that reset the period
    // would show.
    QTest::mouseClick(chip(QStringLiteral("All Time")), Qt::LeftButton);
    QTRY_VERIFY(loaded());
    const auto figures = page.bloc().state().data;
    const int callsBefore = fake.calls(QStringLiteral("All Time"));

    page.setDeepLinkKey(QStringLiteral("registers"));
    EXPECT_EQ(page.currentTab(), 9);
    page.setDeepLinkKey(std::nullopt); // dropped: back to "Profit & Loss"
    EXPECT_EQ(page.currentTab(), 0);
    page.setDeepLinkKey(QStringLiteral("gst-summary"));
    EXPECT_EQ(page.currentTab(), 6);
    // Gives a load started by mistake time to reach the fake queries before the calls are counted.
    QTest::qWait(50);
    EXPECT_EQ(page.bloc().state().selectedPeriod, QStringLiteral("All Time"));
    EXPECT_EQ(page.bloc().state().data, figures);
    EXPECT_EQ(fake.calls(QStringLiteral("All Time")), callsBefore) << "moving the tab loads nothing";
}

TEST_F(ReportsScreenTest, ShowsSpinnersThenTheLoadedStatement)
{
    // The hold has to be in place before the screen opens; otherwise the load could finish before
    // the spinners are looked at.
    auto held = fake.holdPeriod(QStringLiteral("This Month"));
    ReportsScreen &page = open();
    // Also guards the loops below, which would pass without checking anything if no frame were
    // found.
    ASSERT_EQ(frames(page).size(), 10);
    for (ReportTabFrame *frame : frames(page))
        EXPECT_TRUE(frame->isShowingSpinner());
    EXPECT_EQ(chip(QStringLiteral("This Month"))->property("selected").toBool(), true);
    held->open();
    QTRY_VERIFY(loaded());
    for (ReportTabFrame *frame : frames(page))
        EXPECT_TRUE(frame->isShowingContent());
    // 84,500 - 51,200 - 6,300 = 27,000.
    EXPECT_EQ(netAmount(page), q("₹27,000.00"));
    EXPECT_EQ(basis(page), QStringLiteral("Calculated from 42 invoices across This Month"));
}

TEST_F(ReportsScreenTest, TwoChipsInQuickSuccessionShowTheSecondPeriod)
{
    ReportsScreen &page = open();
    QTRY_VERIFY(loaded());
    // Holding "Today" makes the load that starts first finish last, which is the order in which a
    // stale answer could overwrite a newer one.
    auto slowToday = fake.holdPeriod(QStringLiteral("Today"));
    QTest::mouseClick(chip(QStringLiteral("Today")), Qt::LeftButton);
    QTest::mouseClick(chip(QStringLiteral("All Time")), Qt::LeftButton);
    QTRY_VERIFY(loaded());
    // 900,000 - 610,000 - 50,000 = 240,000, grouped the Indian way as 2,40,000.
    EXPECT_EQ(netAmount(page), q("₹2,40,000.00"));
    slowToday->open(); // the first load finishes last
    // A fixed wait is needed because the right figures are already showing, and a retrying check
    // would pass at once. If the late answer were taken, the headline would change to 500 (2,000 -
    // 1,500) and the basis to 3 invoices.
    QTest::qWait(200);
    EXPECT_EQ(netAmount(page), q("₹2,40,000.00"));
    EXPECT_EQ(basis(page), QStringLiteral("Calculated from 977 invoices across All Time"));
    EXPECT_TRUE(chip(QStringLiteral("All Time"))->property("selected").toBool());
    EXPECT_FALSE(chip(QStringLiteral("Today"))->property("selected").toBool());
    // The tick is part of the selected chip's text, yet the chip is still looked up by its plain
    // label.
    EXPECT_EQ(chip(QStringLiteral("All Time"))->text(), q("✓ All Time"));
}

// An older file's first open is still filling the kept sale totals: every report tab says
// the figures are being prepared (no failure, no figures), and the change signal that ends
// the fill brings them in.
TEST_F(ReportsScreenTest, WhileTheSalesTotalsArePreparedEveryTabSaysSoThenShowsThem)
{
    MutationNotifier changes;
    // Only the sheet query reports that it is preparing, yet the whole load counts as preparing
    // and every frame shows the notice.
    fake.prepareQuery(ReportQuery::TarvelloSheet);
    // The dependencies are built by hand because open() connects no change notifier, and the
    // reload below is set off by one.
    ReportsScreen::Deps deps;
    deps.queries = fake.queries();
    deps.changes = &changes;
    screen = std::make_unique<ReportsScreen>(std::move(deps), std::nullopt);
    screen->resize(1280, 860);
    screen->show();
    QTRY_VERIFY(loaded());
    ASSERT_TRUE(screen->bloc().state().preparing);
    const QString notice = QString::fromUtf8(SaleTotalsPreparingError().what());
    for (ReportTabFrame *frame : frames(*screen)) {
        EXPECT_TRUE(frame->isShowingPreparing());
        EXPECT_EQ(frame->findChild<QLabel *>(QStringLiteral("reportPreparingTextLabel"))->text(), notice);
    }
    EXPECT_FALSE(FloatingMessage::of(screen.get())) << "not a failure";
    QApplication::processEvents();
    test::saveScreenshot(screen.get(), QStringLiteral("reports_totals_being_prepared"));

    // The query has to answer normally before the signal is sent, or the reload would run into the
    // preparing state again.
    fake.prepareQuery(ReportQuery::TarvelloSheet, false);
    changes.bump({ QString::fromLatin1(tables::kInvoices), QString::fromLatin1(tables::kInvoiceItems) });
    // loaded() is already true from the first load, so waiting for it alone could pass before the
    // reload has begun. The preparing flag shows that the new answer has arrived.
    QTRY_VERIFY(!screen->bloc().state().preparing && loaded());
    for (ReportTabFrame *frame : frames(*screen))
        EXPECT_TRUE(frame->isShowingContent());
    EXPECT_EQ(netAmount(*screen), q("₹27,000.00"));
}

TEST_F(ReportsScreenTest, AQueryHeldPastTheLimitShowsTheErrorOnEveryReportTab)
{
    // The limit of 300 ms applies to this first load too. It has to succeed, so that there are
    // figures to keep when the next load fails.
    ReportsScreen &page = open(std::nullopt, 1280, 300);
    QTRY_VERIFY(loaded());
    const QString before = netAmount(page);

    auto neverAnswers = fake.holdQuery(ReportQuery::GstAnomalies); // a never-answering advisor
    QTest::mouseClick(chip(QStringLiteral("This Month")), Qt::LeftButton);
    EXPECT_TRUE(page.bloc().state().isLoading) << "the chosen chip loads again";
    // The load ends by running into the 300 ms limit, and 3 seconds leaves ample room for that.
    QTRY_VERIFY_WITH_TIMEOUT(loaded(), 3000);

    // The message names the query that did not answer and gives the limit in seconds: 300 ms reads
    // as 0.3. One late query fails the load for every report tab.
    const QString expected
        = QStringLiteral("Error loading reports: The GST anomaly scan did not answer within 0.3 seconds");
    for (ReportTabFrame *frame : frames(page)) {
        EXPECT_TRUE(frame->isShowingError());
        EXPECT_EQ(frame->errorText(), expected);
        EXPECT_EQ(frame->findChild<QLabel *>(QStringLiteral("reportErrorTitleLabel"))->text(),
            QStringLiteral("Failed to Load Reports"));
    }
    FloatingMessage *message = FloatingMessage::of(&page);
    ASSERT_TRUE(message);
    EXPECT_EQ(message->text(), expected);
    EXPECT_EQ(message->colour(), message_colours::error);
    EXPECT_EQ(netAmount(page), before) << "the old figures stay";
    QApplication::processEvents();
    test::saveScreenshot(&page, QStringLiteral("reports_load_failed"));

    // The compliance tabs and the page actions still respond.
    auto *tabs = page.findChild<QTabBar *>(QStringLiteral("reportsTabBar"));
    tabs->setCurrentIndex(7);
    EXPECT_EQ(page.tabPage(7)->objectName(), QStringLiteral("gst-tax-workspace"));
    EXPECT_TRUE(page.tabPage(7)->isVisible());
    QTest::mouseClick(page.findChild<QPushButton *>(QStringLiteral("downloadSalesDocxButton")), Qt::LeftButton);
    QTest::mouseClick(page.findChild<QPushButton *>(QStringLiteral("shareWithCaButton")), Qt::LeftButton);
    EXPECT_EQ(exports, QStringList { QStringLiteral("This Month") });
    EXPECT_EQ(shares, QStringList { QStringLiteral("This Month") });

    // "Retry" from the keyboard loads again, now that the advisor answers.
    neverAnswers->open();
    // The retry button used next belongs to the first tab's frame, and a widget on a hidden tab
    // page cannot take the keyboard focus.
    tabs->setCurrentIndex(0);
    auto *retry = frames(page).first()->findChild<QPushButton *>(QStringLiteral("retryButton"));
    retry->setFocus(Qt::TabFocusReason);
    QTest::keyClick(retry, Qt::Key_Space);
    EXPECT_TRUE(page.bloc().state().isLoading);
    QTRY_VERIFY(loaded());
    for (ReportTabFrame *frame : frames(page))
        EXPECT_TRUE(frame->isShowingContent());
}

TEST_F(ReportsScreenTest, KeyboardReachesChipsAndTabsAndSwitchesThem)
{
    ReportsScreen &page = open();
    QTRY_VERIFY(loaded());
    page.activateWindow();
    QApplication::setActiveWindow(&page);
    // Starts the Tab walk from the page itself, whatever had the focus after loading.
    page.setFocus(Qt::OtherFocusReason);

    // Tab reaches the period chips; the arrows move along them and Space chooses one.
    ASSERT_TRUE(tabUntil([](QWidget *w) { return w->objectName() == QLatin1String("periodChipButton"); }));
    QWidget *first = QApplication::focusWidget();
    EXPECT_EQ(first->property("periodLabel").toString(), QStringLiteral("Today"));
    pressKey(Qt::Key_Right);
    pressKey(Qt::Key_Right);
    pressKey(Qt::Key_Right);
    pressKey(Qt::Key_Left);
    // Three steps right and one left make two steps from "Today", which puts the focus on "This
    // Month".
    EXPECT_EQ(QApplication::focusWidget()->property("periodLabel").toString(), QStringLiteral("This Month"));
    pressKey(Qt::Key_Right);
    pressKey(Qt::Key_Right);
    pressKey(Qt::Key_Right);
    pressKey(Qt::Key_Right); // stops at the last chip
    EXPECT_EQ(QApplication::focusWidget()->property("periodLabel").toString(), QStringLiteral("All Time"));
    pressKey(Qt::Key_Space);
    EXPECT_EQ(page.bloc().state().selectedPeriod, QStringLiteral("All Time"));
    QTRY_VERIFY(loaded());
    EXPECT_EQ(netAmount(page), q("₹2,40,000.00"));

    // On to the tab bar; the arrows switch the tab.
    ASSERT_TRUE(tabUntil([](QWidget *w) { return w->objectName() == QLatin1String("reportsTabBar"); }));
    // Reaching the tab bar with Tab must not switch the tab by itself; only the arrows do.
    EXPECT_EQ(page.currentTab(), 0);
    pressKey(Qt::Key_Right);
    EXPECT_EQ(page.currentTab(), 1);
    EXPECT_TRUE(page.tabPage(1)->isVisible());
    // One step right and one back ends on tab 1 again, which shows that the left arrow works as
    // well.
    pressKey(Qt::Key_Right);
    pressKey(Qt::Key_Left);
    EXPECT_EQ(page.currentTab(), 1);

    // The sheet's closing line, as read: liabilities 82,320 + equity 4,33,330.50.
    StatementRow *closing = nullptr;
    // Only the sheet's own page is searched, and the row is picked by its exact label, so its
    // position may change freely.
    for (StatementRow *row : page.tabPage(1)->findChildren<StatementRow *>())
        if (row->label() == QLatin1String("Total Liabilities & Equity"))
            closing = row;
    ASSERT_TRUE(closing);
    EXPECT_EQ(closing->amountText(), q("₹5,15,650.50"));
    QApplication::processEvents();
    test::saveScreenshot(&page, QStringLiteral("reports_sheet_wide"));
}

TEST_F(ReportsScreenTest, TheNarrowLayoutBelow900HasTheHeaderBand)
{
    // 899 is the widest narrow page; the resize to 900 further down checks the other side of the
    // limit.
    ReportsScreen &page = open(std::nullopt, 899);
    QTRY_VERIFY(loaded());
    // findChild also returns hidden widgets, so both pointers are valid in either layout, and the
    // same two widgets are checked again after the resize.
    auto *band = page.findChild<QWidget *>(QStringLiteral("reportsHeaderBand"));
    auto *wideActions = page.findChild<QWidget *>(QStringLiteral("reportsWideActions"));
    EXPECT_FALSE(page.isWideLayout());
    EXPECT_TRUE(band->isVisible());
    EXPECT_FALSE(wideActions->isVisible());
    EXPECT_TRUE(page.findChild<QPushButton *>(QStringLiteral("downloadReportButton"))->isVisible());
    EXPECT_TRUE(page.findChild<QPushButton *>(QStringLiteral("backButton"))->isVisible());

    // The back arrow and the header's actions, by keyboard.
    page.setFocus(Qt::OtherFocusReason);
    ASSERT_TRUE(tabUntil([](QWidget *w) { return w->objectName() == QLatin1String("backButton"); }));
    pressKey(Qt::Key_Space);
    EXPECT_EQ(backs, 1);
    // The walk goes on from the back button, so the download button has to come within 40 presses
    // after it.
    ASSERT_TRUE(tabUntil([](QWidget *w) { return w->objectName() == QLatin1String("downloadReportButton"); }));
    pressKey(Qt::Key_Space);
    EXPECT_EQ(exports.size(), 1);
    QApplication::processEvents();
    test::saveScreenshot(&page, QStringLiteral("reports_profit_and_loss_narrow"));

    page.findChild<QTabBar *>(QStringLiteral("reportsTabBar"))->setCurrentIndex(1);
    QApplication::processEvents();
    test::saveScreenshot(&page, QStringLiteral("reports_sheet_narrow"));
    // Returns to the first tab, because the wide screenshot at the end is of the profit and loss.
    page.findChild<QTabBar *>(QStringLiteral("reportsTabBar"))->setCurrentIndex(0);

    // The page is resized while open, so the layout has to switch on a live page and not just when
    // it is built.
    page.resize(900, 860);
    QApplication::processEvents();
    EXPECT_TRUE(page.isWideLayout());
    EXPECT_FALSE(band->isVisible());
    EXPECT_TRUE(wideActions->isVisible());
    EXPECT_EQ(page.findChild<QPushButton *>(QStringLiteral("downloadSalesDocxButton"))->text(),
        q("📄 Download Sales (.docx)"));
    page.resize(1280, 860);
    QApplication::processEvents();
    test::saveScreenshot(&page, QStringLiteral("reports_profit_and_loss_wide"));
}

// The whole page over a real business database: the landed queries and the stand-in advisor.
class ReportsScreenDatabaseTest : public test::DatabaseTest
{
protected:
    // With the clock at 20 April 2026, "This Month" is April, and the rows dated 5 and 10 April in
    // the sales test fall inside it. The advisor instance is set through a static call, so it is
    // set again before each test.
    void SetUp() override
    {
        DatabaseTest::SetUp();
        clock->set(QDateTime(QDate(2026, 4, 20), QTime(15, 0)));
        PredictiveAdvisor::setInstance(nullptr);
    }
    // The screen and its queries go before the database they read from is torn down.
    void TearDown() override
    {
        screen.reset();
        DatabaseTest::TearDown();
    }
    // Uses the production queries and leaves the other dependencies, including the time limit, at
    // their defaults. No deep link key is passed.
    ReportsScreen &open()
    {
        ReportsScreen::Deps deps;
        deps.queries = ReportQueries::production();
        screen = std::make_unique<ReportsScreen>(std::move(deps));
        screen->resize(1280, 860);
        screen->show();
        return *screen;
    }
    // Returns the amount of the first row with exactly this label on any tab, shown or not. A
    // label that is not found gives "<missing>", so the comparison fails with readable text
    // instead of a null pointer.
    QString rowAmount(const QString &label)
    {
        for (StatementRow *row : screen->findChildren<StatementRow *>())
            if (row->label() == label)
                return row->amountText();
        return QStringLiteral("<missing>");
    }
    std::unique_ptr<ReportsScreen> screen;
};

TEST_F(ReportsScreenDatabaseTest, AnEmptyShopShowsAGreenZeroStatement)
{
    ReportsScreen &page = open();
    QTRY_VERIFY_WITH_TIMEOUT(!page.bloc().state().isLoading, 20000);
    // Loading also ends when it fails, so the error is ruled out before any figure is read.
    ASSERT_FALSE(page.bloc().state().loadError);
    // With no sales there is nothing to divide by, and the margin has to read 0.0%.
    EXPECT_EQ(
        page.findChild<QLabel *>(QStringLiteral("netMarginPillLabel"))->text(), QStringLiteral("0.0% Net Margin"));
    EXPECT_EQ(basis(page), QStringLiteral("Calculated from 0 invoices across This Month"));
    // A net result of exactly zero takes the profit tone, not a loss tone.
    EXPECT_EQ(page.findChild<QFrame *>(QStringLiteral("netProfitHeadlineFrame"))->property("tone").toString(),
        QStringLiteral("profit"));
    EXPECT_EQ(rowAmount(QStringLiteral("Total Liabilities & Equity")), q("₹0.00"));
}

TEST_F(ReportsScreenDatabaseTest, SalesCostAndExpensesGiveTheDeductedNetProfit)
{
    // One sale of 1,000 at a cost of 600 this month, and 300 of rent.
    db()->exec(QStringLiteral(R"(
INSERT INTO products (id, name, unit, purchase_price, current_stock, created_at)
VALUES ('p1', 'Mixer', 'pcs', 600, 4, 'x');
INSERT INTO invoices (id, invoice_number, date, customer_name, subtotal, subtotal_basis_version, tax_amount,
                      total_amount, paid_amount, remaining_amount, status, created_at)
VALUES ('i1', 'INV-1', '2026-04-10T11:00:00.000', 'Asha', 1000, 2, 0, 1000, 1000, 0, 'paid', 'x');
INSERT INTO invoice_items (id, invoice_id, product_id, quantity, unit, stock_quantity, unit_price,
                           purchase_price_snapshot, tax_rate, tax_amount, taxable_amount, total)
VALUES ('l1', 'i1', 'p1', 1, 'pcs', 1, 1000, 600, 0, 0, 1000, 1000);
INSERT INTO expense_categories (id, name) VALUES ('rent', 'Rent');
INSERT INTO expenses (id, description, amount, category_id, date, created_at)
VALUES ('e1', 'Shop rent', 300, 'rent', '2026-04-05T10:00:00.000', 'x');
)"));
    ReportsScreen &page = open();
    QTRY_VERIFY_WITH_TIMEOUT(!page.bloc().state().isLoading, 20000);
    ASSERT_FALSE(page.bloc().state().loadError) << page.bloc().state().loadError->toStdString();
    // 1,000 of sales - 600 of cost - 300 of rent = 100, which is 10.0% of the sales.
    EXPECT_EQ(netAmount(page), q("₹100.00"));
    EXPECT_EQ(
        page.findChild<QLabel *>(QStringLiteral("netMarginPillLabel"))->text(), QStringLiteral("10.0% Net Margin"));
    EXPECT_EQ(rowAmount(QStringLiteral("Gross Sales Turnover")), q("₹1,000.00"));
    EXPECT_EQ(rowAmount(QStringLiteral("Cost of Goods Sold (COGS)")), q("-₹600.00"));
    // The two spaces and the bullet are part of the row's label, so the lookup needs them.
    // Deductions carry a minus sign, while the expenses log row below shows the same 300 without
    // one.
    EXPECT_EQ(rowAmount(q("  • Rent")), q("-₹300.00"));
    EXPECT_EQ(rowAmount(QStringLiteral("Recorded Expenses Log")), q("₹300.00"));
    EXPECT_EQ(rowAmount(QStringLiteral("Net Business Profit")), q("₹100.00"));
    // A single invoice takes the singular word, unlike the 0 and 42 invoices in the other tests.
    EXPECT_EQ(basis(page), QStringLiteral("Calculated from 1 invoice across This Month"));
}
