// The day book, GST summary and month comparison tabs and the accountant summary sheet,
// over fake report queries and driven from the keyboard.
#include "features/reports/presentation/reports_screen.h"

#include "core/platform/clock.h"
#include "core/platform/native_services.h"
#include "core/platform/platform_services.h"
#include "core/presentation/widgets/floating_message.h"
#include "fake_report_queries.h"
#include "features/reports/domain/accountant_summary.h"
#include "features/reports/domain/report_tabs.h"
#include "features/reports/presentation/accountant_summary_sheet.h"
#include "features/reports/presentation/comparative_view.h"
#include "features/reports/presentation/day_book_view.h"
#include "features/reports/presentation/gst_summary_view.h"
#include "features/reports/presentation/metric_tile.h"
#include "features/reports/presentation/report_date_picker.h"
#include "features/reports/presentation/report_period_bar.h"
#include "features/reports/presentation/report_row_list.h"
#include "support/screenshots.h"
#include "support/test_support.h"

#include <QtCore/QPointer>
#include <QtCore/QUrlQuery>
#include <QtGui/QClipboard>
#include <QtTest/QTest>
#include <QtWidgets/QApplication>
#include <QtWidgets/QCalendarWidget>
#include <QtWidgets/QLabel>
#include <QtWidgets/QPlainTextEdit>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QTabBar>

#include <nlohmann/json.hpp>

#include <algorithm>

using namespace tarvello;
using tarvello::test::q;

namespace {

// Builds an inflow row for the day book. A null pointer or std::nullopt leaves the key out
// altogether, which is not the same as an empty text or a zero, so a test can reach the words
// shown for missing values.
JsonMap invoiceRow(const char *customer, const char *number, const char *mode, std::optional<double> paid)
{
    JsonMap row = JsonMap::object();
    if (customer)
        row["customer_name"] = customer;
    if (number)
        row["invoice_number"] = number;
    if (mode)
        row["payment_method"] = mode;
    // Tests whether a value was given, not whether it is above zero, so an unpaid bill with 0.0
    // still gets its key.
    if (paid)
        row["paid_amount"] = *paid;
    return row;
}

// The outflow counterpart: description and category can be left out in the same way, but the
// amount is always written.
JsonMap expenseRow(const char *description, const char *category, double amount)
{
    JsonMap row = JsonMap::object();
    if (description)
        row["description"] = description;
    if (category)
        row["category"] = category;
    row["amount"] = amount;
    return row;
}

// The totals are taken as given and not summed from the rows, so a caller must pass figures that
// fit its rows. Only the net is worked out here: 400 in and 12,250.50 out give -11,850.50.
JsonMap dayBook(JsonMap invoices, JsonMap expenses, double in, double out)
{
    JsonMap book = JsonMap::object();
    book["invoices"] = std::move(invoices);
    book["expenses"] = std::move(expenses);
    book["totalInflow"] = in;
    book["totalOutflow"] = out;
    book["netTarvello"] = in - out;
    return book;
}

// Builds one GST slab as the summary query would answer it. The total tax is the sum of the four
// parts, so 28 + 28 + 0 + 56 makes 112 and no caller can pass a total that disagrees with them.
JsonMap slab(double rate, int invoices, double taxable, double cgst, double sgst, double utgst, double igst)
{
    JsonMap s = JsonMap::object();
    s["taxRate"] = rate;
    // A whole rate loses its decimals and any other keeps one: 18 becomes "18% GST" and 2.5
    // becomes "2.5% GST".
    s["slabLabel"]
        = (rate == double(qint64(rate)) ? QString::number(qint64(rate)) : QString::number(rate, 'f', 1)).toStdString()
        + "% GST";
    s["invoiceCount"] = invoices;
    s["taxableAmount"] = taxable;
    s["cgst"] = cgst;
    s["sgst"] = sgst;
    s["utgst"] = utgst;
    s["igst"] = igst;
    s["totalTax"] = cgst + sgst + utgst + igst;
    return s;
}

// Holds one month's four figures. The growth percentages are not worked out from them; they sit
// beside the two months and each test sets them itself.
JsonMap month(double sales, double expenses, double profit, int invoices)
{
    JsonMap m = JsonMap::object();
    m["grossSales"] = sales;
    m["totalExpenses"] = expenses;
    m["netProfit"] = profit;
    m["invoiceCount"] = invoices;
    return m;
}

// Looks the focus up again on each press, so repeated calls keep going to the widget that has it
// now.
void pressOnFocus(int key)
{
    QWidget *focus = QApplication::focusWidget();
    ASSERT_TRUE(focus) << "nothing has the keyboard focus";
    QTest::keyClick(focus, Qt::Key(key));
}

// Tabs through the page until the focused widget satisfies the test. The check comes before the
// press, so a widget that already has the focus is accepted without a key being sent. Sixty
// presses are the limit, after which it answers false instead of circling for ever.
template<typename Pred> bool tabOnPageUntil(Pred reached)
{
    for (int i = 0; i < 60; ++i) {
        QWidget *focus = QApplication::focusWidget();
        if (focus && reached(focus))
            return true;
        // With no focused widget the key goes to the active window, which lets Tab find a first
        // stop.
        QTest::keyClick(focus ? focus : QApplication::activeWindow(), Qt::Key_Tab);
    }
    return false;
}

// Presses Tab inside `window` (a dialog over the page) until `reached` holds for its focus.
template<typename Pred> bool tabWithin(QWidget *window, Pred reached)
{
    // Reads the window's own focus widget and not the application's, so the search stays inside
    // the dialog whichever window is active.
    for (int i = 0; i < 30; ++i) {
        QWidget *focus = window->focusWidget();
        if (focus && reached(focus))
            return true;
        QTest::keyClick(focus ? focus : window, Qt::Key_Tab);
    }
    return false;
}

bool named(QWidget *widget, const char *name)
{
    return widget->objectName() == QLatin1String(name);
}

// Waits for a visible child of the given type at any depth under the root. Hidden ones are passed
// over, because a picker or sheet that has been closed may still be among the children. The answer
// is null when the wait runs out, so callers check it.
template<typename T> T *visibleChild(QWidget *root)
{
    T *found = nullptr;
    // The result of the wait is dropped because the pointer already tells whether anything was
    // found.
    static_cast<void>(QTest::qWaitFor([&] {
        for (T *candidate : root->findChildren<T *>())
            if (candidate->isVisible())
                found = candidate;
        return found != nullptr;
    }));
    return found;
}

// Runs the whole reports page over fake queries, with the clock, the URL launcher and the
// clipboard under the test's control. Anything that outlives a single test, such as the clipboard
// or the picker's record of requests, is reset in SetUp.
class ReportTabsTest : public test::PlatformTest
{
protected:
    void SetUp() override
    {
        PlatformTest::SetUp();
        // The picker keeps its requests and its prepared answer in static state, so it is cleared
        // before and after each test; otherwise a count of requests would include those of an
        // earlier test.
        ReportDatePicker::resetForTesting();
        clock = std::make_shared<ManualClock>(QDateTime(QDate(2026, 12, 14), QTime(10, 30)));
        platform::setClock(clock);
        // Records the addresses it is handed, which lets a test read the WhatsApp link without
        // opening anything.
        launcher = std::make_shared<FakeUrlLauncher>();
        platform::setUrlLauncher(launcher);
        // The clipboard belongs to the whole application, and some tests check that it is still
        // empty at the end.
        QGuiApplication::clipboard()->clear();
    }
    void TearDown() override
    {
        // The page is destroyed while the fake queries and the list its callback writes to are
        // still there.
        screen.reset();
        fake.releaseAll();
        ReportDatePicker::resetForTesting();
        PlatformTest::TearDown();
    }
    // Shows the page and gives it the keyboard, but returns without waiting for its data. Each
    // test follows with a wait on loaded() before it reads any figures.
    ReportsScreen &open(const std::optional<QString> &key)
    {
        ReportsScreen::Deps deps;
        deps.queries = fake.queries();
        // Navigation is only noted down, so a test can compare the routes the page asked for.
        deps.openLocation = [this](const QString &location) { opened << location; };
        screen = std::make_unique<ReportsScreen>(std::move(deps), key);
        screen->resize(1280, 860);
        screen->show();
        QApplication::setActiveWindow(screen.get());
        // The result is dropped; if the window does not become active, the later focus checks will
        // say so.
        static_cast<void>(QTest::qWaitForWindowActive(screen.get()));
        return *screen;
    }
    // Answers false before open() has made a page, so it can be polled at any time.
    bool loaded() const { return screen && !screen->bloc().state().isLoading; }
    DayBookView *dayBookView() { return screen->findChild<DayBookView *>(); }

    std::shared_ptr<ManualClock> clock;
    std::shared_ptr<FakeUrlLauncher> launcher;
    test::FakeReports fake;
    std::unique_ptr<ReportsScreen> screen;
    QStringList opened;
};

} // namespace

// A day without entries still has its three tiles, each at zero, and both halves show a card in
// place of a list.
TEST_F(ReportTabsTest, AnEmptyDayShowsBothEmptyCardsAndZeroTilesInTheAccentGreen)
{
    fake.setAnswer(ReportQuery::DayBook, QString(), dayBook(JsonMap::array(), JsonMap::array(), 0, 0));
    ReportsScreen &page = open(QStringLiteral("daybook"));
    QTRY_VERIFY(loaded());
    DayBookView *view = dayBookView();
    // No day was chosen, so the heading takes the clock's day.
    EXPECT_EQ(view->headingText(), QStringLiteral("Day Book for 14 Dec 2026"));
    EXPECT_TRUE(view->findChild<QWidget *>(QStringLiteral("noInflowsCard"))->isVisible());
    EXPECT_TRUE(view->findChild<QWidget *>(QStringLiteral("noOutflowsCard"))->isVisible());
    EXPECT_EQ(view->findChild<QLabel *>(QStringLiteral("noInflowsCardLabel"))->text(),
        QStringLiteral("No sales inflow recorded on this date."));
    EXPECT_EQ(view->findChild<QLabel *>(QStringLiteral("noOutflowsCardLabel"))->text(),
        QStringLiteral("No expenses recorded on this date."));
    EXPECT_FALSE(view->inflowList()->isVisible());
    for (MetricTile *tile : { view->inflowTile(), view->outflowTile(), view->closingTile() })
        EXPECT_EQ(tile->value(), q("₹0.00")) << tile->label().toStdString();
    EXPECT_EQ(view->closingTile()->label(), QStringLiteral("Net Day Closing"));
    // Zero does not count as negative, so the closing tile keeps the accent colour and not the one
    // for a loss.
    EXPECT_FALSE(view->isClosingNegative());
    EXPECT_EQ(view->closingTile()->colour(), palette::reports::kAccent);
    EXPECT_EQ(view->inflowTile()->colour(), palette::reports::kGain);
    EXPECT_EQ(view->outflowTile()->colour(), palette::reports::kLoss);
    // Lets pending layout and paint events run before the picture is taken.
    QApplication::processEvents();
    test::saveScreenshot(&page, QStringLiteral("reports_day_book_empty"));
}

// Inflow rows show the amount received, so an unpaid bill is still listed, with +₹0.00. The
// missing keys in the last row of each list check the words used in their place.
TEST_F(ReportTabsTest, InflowsShowWhatWasReceivedAndAHeavierOutflowTurnsTheClosingRed)
{
    JsonMap invoices = JsonMap::array();
    invoices.push_back(invoiceRow("Asha Traders", "INV-101", "UPI", 0.0)); // unpaid
    invoices.push_back(invoiceRow("Ravi", "INV-102", "Cash", 400.0)); // part-paid of 1,000
    // A row with no keys at all: it must read "Walk-in Customer", an empty invoice number, the
    // mode "Cash" and nothing received.
    invoices.push_back(invoiceRow(nullptr, nullptr, nullptr, std::nullopt));
    JsonMap expenses = JsonMap::array();
    expenses.push_back(expenseRow("Shop rent", "Rent", 12000));
    expenses.push_back(expenseRow(nullptr, nullptr, 250.5));
    // The totals fit the rows: 0 + 400 came in and 12,000 + 250.50 went out, which leaves a
    // closing of -11,850.50.
    fake.setAnswer(ReportQuery::DayBook, QString(), dayBook(invoices, expenses, 400, 12250.5));
    ReportsScreen &page = open(QStringLiteral("daybook"));
    QTRY_VERIFY(loaded());
    DayBookView *view = dayBookView();

    const QList<ReportListRow> &in = view->inflowList()->rows();
    ASSERT_EQ(in.size(), 3);
    EXPECT_EQ(in[0].title, QStringLiteral("Asha Traders"));
    EXPECT_EQ(in[0].subtitle, q("Invoice #INV-101 • Mode: UPI"));
    EXPECT_EQ(in[0].trailing, q("+₹0.00"));
    EXPECT_EQ(in[1].trailing, q("+₹400.00"));
    EXPECT_EQ(in[2].title, QStringLiteral("Walk-in Customer"));
    EXPECT_EQ(in[2].subtitle, q("Invoice # • Mode: Cash"));
    EXPECT_EQ(in[2].trailing, q("+₹0.00"));
    const QList<ReportListRow> &out = view->outflowList()->rows();
    ASSERT_EQ(out.size(), 2);
    EXPECT_EQ(out[0].title, QStringLiteral("Shop rent"));
    EXPECT_EQ(out[0].subtitle, q("Category: Rent • Mode: Cash"));
    EXPECT_EQ(out[0].trailing, q("-₹12,000.00"));
    EXPECT_EQ(out[1].title, QStringLiteral("Expense"));
    EXPECT_EQ(out[1].subtitle, q("Category: General • Mode: Cash"));
    EXPECT_FALSE(view->findChild<QWidget *>(QStringLiteral("noInflowsCard"))->isVisible());
    // The list does not scroll by itself, so three rows must give exactly three row heights.
    EXPECT_EQ(view->inflowList()->height(), 3 * ReportRowList::kRowHeight) << "the list is as tall as its rows";

    EXPECT_TRUE(view->isClosingNegative());
    EXPECT_EQ(view->closingTile()->value(), q("-₹11,850.50"));
    EXPECT_EQ(view->closingTile()->colour(), palette::reports::kLoss);
    QApplication::processEvents();
    test::saveScreenshot(&page, QStringLiteral("reports_day_book"));
}

// The mode shown for a bill stored as "Cash" depends on what was paid. Nothing paid out of 1,000
// reads "Udhar", while a full or a part payment stays "Cash". Another stored mode is left alone:
// the unpaid UPI bill in the test above still reads UPI.
TEST_F(ReportTabsTest, AnOldBillStoredAsCashShowsTheModeItTook)
{
    // Bills saved before the mode was stored as taken say "Cash" whatever was paid.
    JsonMap invoices = JsonMap::array();
    // Paid in full, not at all and in part, in that order; the checks below go by these positions.
    for (const double paid : { 1000.0, 0.0, 400.0 }) {
        JsonMap row = invoiceRow("Asha Traders", "INV-1", "Cash", paid);
        // The row helper sets no total, so it is added here to make the 0 an unpaid bill and the
        // 400 a part payment.
        row["total_amount"] = 1000.0;
        invoices.push_back(row);
    }
    fake.setAnswer(ReportQuery::DayBook, QString(), dayBook(invoices, JsonMap::array(), 1400, 0));
    open(QStringLiteral("daybook"));
    QTRY_VERIFY(loaded());
    const QList<ReportListRow> &in = dayBookView()->inflowList()->rows();
    ASSERT_EQ(in.size(), 3);
    EXPECT_EQ(in[0].subtitle, q("Invoice #INV-1 • Mode: Cash"));
    EXPECT_EQ(in[1].subtitle, q("Invoice #INV-1 • Mode: Udhar"));
    EXPECT_EQ(in[2].subtitle, q("Invoice #INV-1 • Mode: Cash"));
}

// Follows the chosen day through three steps: a new date reloads the day book alone, a cancelled
// picker reloads nothing, and a period chip reloads the page but keeps the day. The steps build on
// one another, as the second and third expect 6 December to be showing.
TEST_F(ReportTabsTest, ChangeDateByKeyboardFetchesOnlyTheDayBookAndChipsLeaveTheDay)
{
    ReportsScreen &page = open(QStringLiteral("daybook"));
    QTRY_VERIFY(loaded());
    // Counted after the first load, so the later checks see only the calls that the date change
    // adds.
    const int dayBookCalls = fake.callsOf(ReportQuery::DayBook);
    const int profitCalls = fake.callsOf(ReportQuery::ProfitAndLoss);

    // Focusing the page itself gives the Tab search a known place to start.
    page.setFocus(Qt::OtherFocusReason);
    ASSERT_TRUE(tabOnPageUntil([](QWidget *w) { return named(w, "changeDateButton"); }));
    pressOnFocus(Qt::Key_Space);
    ReportDatePicker *picker = visibleChild<ReportDatePicker>(&page);
    ASSERT_TRUE(picker);
    // The list was cleared in SetUp, so the one entry is the request just made.
    ASSERT_EQ(ReportDatePicker::requests().size(), 1);
    const DatePickRequest asked = ReportDatePicker::requests().first();
    EXPECT_EQ(asked.first, QDate(2020, 1, 1));
    EXPECT_EQ(asked.last, QDate(2027, 12, 14)) << "a year past today, never a fixed end";
    EXPECT_EQ(asked.initial, QDate(2026, 12, 14));
    static_cast<void>(QTest::qWaitForWindowExposed(picker));
    ASSERT_TRUE(picker->focusWidget());
    // Left goes from the 14th to the 13th, and Up then goes a week back to the 6th.
    QTest::keyClick(picker->focusWidget(), Qt::Key_Left);
    QTest::keyClick(picker->focusWidget(), Qt::Key_Up); // a week back
    EXPECT_EQ(picker->calendar()->selectedDate(), QDate(2026, 12, 6));
    test::saveScreenshotAsShown(picker->content(), QStringLiteral("reports_day_book_picker"));
    QTest::keyClick(picker->focusWidget(), Qt::Key_Return);

    DayBookView *view = dayBookView();
    // The fetch runs on after the picker has been answered, so the heading and the call count are
    // polled for.
    QTRY_COMPARE(view->headingText(), QStringLiteral("Day Book for 06 Dec 2026"));
    QTRY_COMPARE(fake.callsOf(ReportQuery::DayBook), dayBookCalls + 1);
    // An unwanted reload cannot be waited for, so it is given a moment to show itself before the
    // count is checked.
    QTest::qWait(50);
    EXPECT_EQ(fake.callsOf(ReportQuery::ProfitAndLoss), profitCalls) << "the day book alone";
    EXPECT_FALSE(page.bloc().state().isLoading);
    // The fake's answer carries the period and the day it was asked for. The period must be
    // unchanged and only the day new.
    QTRY_COMPARE(test::periodOf((*page.bloc().state().data)[ReportQuery::DayBook]), QStringLiteral("This Month"));
    EXPECT_EQ(QString::fromStdString((*page.bloc().state().data)[ReportQuery::DayBook]["day"].get<std::string>()),
        QStringLiteral("2026-12-06"));

    // A cancelled picker changes nothing.
    const auto pickerShown = [&page] {
        const QList<ReportDatePicker *> pickers = page.findChildren<ReportDatePicker *>();
        return std::any_of(pickers.cbegin(), pickers.cend(), [](ReportDatePicker *p) { return p->isVisible(); });
    };
    // The first picker has to be out of sight before the second is opened, or the search for a
    // visible one could return the old one.
    QTRY_VERIFY(!pickerShown());
    auto *change = view->findChild<QPushButton *>(QStringLiteral("changeDateButton"));
    change->setFocus(Qt::TabFocusReason);
    QTest::keyClick(change, Qt::Key_Space);
    picker = visibleChild<ReportDatePicker>(&page);
    ASSERT_TRUE(picker);
    // The picker now starts on the day being shown, not on the clock's 14 December.
    EXPECT_EQ(ReportDatePicker::requests().last().initial, QDate(2026, 12, 6));
    ASSERT_TRUE(picker->focusWidget());
    QTest::keyClick(picker->focusWidget(), Qt::Key_Escape);
    QTest::qWait(50);
    EXPECT_EQ(view->headingText(), QStringLiteral("Day Book for 06 Dec 2026"));
    // Still only one call above the starting count, so cancelling fetched nothing.
    EXPECT_EQ(fake.callsOf(ReportQuery::DayBook), dayBookCalls + 1);

    // A period chip reloads everything for the chosen day.
    QTest::mouseClick(page.findChild<ReportPeriodBar *>()->chip(QStringLiteral("All Time")), Qt::LeftButton);
    QTRY_VERIFY(loaded());
    EXPECT_EQ(view->headingText(), QStringLiteral("Day Book for 06 Dec 2026"));
    // Reads the day from the new answer, which shows that the reload asked for 6 December and that
    // the heading was not merely left standing.
    EXPECT_EQ(QString::fromStdString((*page.bloc().state().data)[ReportQuery::DayBook]["day"].get<std::string>()),
        QStringLiteral("2026-12-06"));
}

// The heading must never name a day whose entries are not on show, so when the fetch for 2
// November fails it has to read 14 December again.
TEST_F(ReportTabsTest, AFailedChangeDateSaysSoAndPutsTheShownDayBack)
{
    ReportsScreen &page = open(QStringLiteral("daybook"));
    QTRY_VERIFY(loaded());
    // Set after the first load, so the page already has a good day book to fall back on.
    fake.failQuery(ReportQuery::DayBook, QStringLiteral("database is locked"));
    // Prepares the picker's answer, so no calendar needs to be worked by hand in this test.
    ReportDatePicker::setNextAnswer(QDate(2026, 11, 2));
    QTest::mouseClick(dayBookView()->findChild<QPushButton *>(QStringLiteral("changeDateButton")), Qt::LeftButton);
    FloatingMessage *message = nullptr;
    // The assignment is repeated on each poll because the message may not exist at first. The null
    // check comes before isShowing() for the same reason.
    QTRY_VERIFY((message = FloatingMessage::of(&page)) && message->isShowing());
    EXPECT_EQ(message->text(), QStringLiteral("Could not load the day book: database is locked"));
    EXPECT_EQ(message->colour(), message_colours::error);
    EXPECT_EQ(dayBookView()->headingText(), QStringLiteral("Day Book for 14 Dec 2026"));
}

// The two buttons lead to different places: adding asks for a route outside the page, while
// managing only changes the tab.
TEST_F(ReportTabsTest, ManageExpensesShowsTheLogAndAddOpensTheExpenseForm)
{
    ReportsScreen &page = open(QStringLiteral("daybook"));
    QTRY_VERIFY(loaded());
    page.setFocus(Qt::OtherFocusReason);
    ASSERT_TRUE(tabOnPageUntil([](QWidget *w) { return named(w, "addExpenseButton"); }));
    pressOnFocus(Qt::Key_Space);
    EXPECT_EQ(opened, QStringList { QStringLiteral("/finance/expenses/add") });
    // This search goes on from the add button, where the first one stopped.
    ASSERT_TRUE(tabOnPageUntil([](QWidget *w) { return named(w, "manageExpensesButton"); }));
    pressOnFocus(Qt::Key_Space);
    EXPECT_EQ(page.currentTab(), int(ReportTab::ExpensesLog));
}

// Checks the rule by itself, without a page. The arrow points up for zero and above. The pill is
// favourable when the arrow points the way the card wants: up for sales, down for expenses.
TEST(GrowthPillRule, FavourAndArrowFollowTheSignAndTheCard)
{
    const struct
    {
        double growth;
        // True for the cards where growth is good news, false for expenses.
        bool higherIsBetter;
        bool up, favourable;
        // The text carries no sign, since the arrow shows the direction, and keeps one decimal:
        // -12.34 reads "12.3% MoM".
        const char *text;
    } cases[] = {
        { 0, true, true, true, "0.0% MoM" }, // no base: a green up arrow for sales
        { 0, false, true, false, "0.0% MoM" }, // and a red one for expenses
        { -25, true, false, false, "25.0% MoM" }, // profit 10,000 -> 7,500
        { -12.34, false, false, true, "12.3% MoM" }, // falling expenses
        { 150, true, true, true, "150.0% MoM" },
    };
    for (const auto &c : cases) {
        const GrowthPill pill = growthPill(c.growth, c.higherIsBetter);
        EXPECT_EQ(pill.up, c.up) << c.growth;
        EXPECT_EQ(pill.favourable, c.favourable) << c.growth;
        EXPECT_EQ(pill.text, QString::fromLatin1(c.text));
    }
}

// Checks that each card reads the right figures out of one answer. The cards come in a fixed order
// of sales, expenses, profit and invoices, and the checks go by position.
TEST_F(ReportTabsTest, TheComparisonCardsReadTheirMonthsAndPills)
{
    JsonMap comparative = JsonMap::object();
    comparative["currentMonth"] = month(84500, 4000, 7500, 42);
    comparative["previousMonth"] = month(0, 6000, 10000, 0);
    // Last month had no sales, so there is no base to grow from and the figure is zero. The others
    // fit their months: 4,000 against 6,000 is -33.333 %, and 7,500 against 10,000 is -25 %.
    comparative["salesGrowthPct"] = 0.0;
    comparative["expensesGrowthPct"] = -33.333;
    comparative["profitGrowthPct"] = -25.0;
    comparative["invoicesGrowthPct"] = 0.0;
    fake.setAnswer(ReportQuery::Comparative, QString(), comparative);
    ReportsScreen &page = open(std::nullopt);
    QTRY_VERIFY(loaded());
    // From the keyboard: Tab to the tab bar, then along it to "Comparative".
    page.setFocus(Qt::OtherFocusReason);
    ASSERT_TRUE(tabOnPageUntil([](QWidget *w) { return named(w, "reportsTabBar"); }));
    // Presses Right once for each tab before "Comparative", which works because the page opens on
    // the first tab when it is given no key.
    for (int i = 0; i < int(ReportTab::Comparative); ++i)
        pressOnFocus(Qt::Key_Right);
    ASSERT_EQ(page.currentTab(), int(ReportTab::Comparative));
    EXPECT_TRUE(page.findChild<ComparativeView *>()->isVisible());
    const QList<ComparisonCard *> cards = page.findChild<ComparativeView *>()->cards();
    ASSERT_EQ(cards.size(), 4);
    EXPECT_EQ(cards[0]->title(), QStringLiteral("Gross Sales Turnover"));
    EXPECT_EQ(cards[0]->pillText(), q("▲ 0.0% MoM"));
    EXPECT_TRUE(cards[0]->pill().favourable);
    EXPECT_EQ(cards[0]->thisMonthText(), q("₹84,500.00"));
    EXPECT_EQ(cards[0]->lastMonthText(), q("₹0.00"));
    EXPECT_EQ(cards[1]->pillText(), q("▼ 33.3% MoM"));
    EXPECT_TRUE(cards[1]->pill().favourable) << "falling expenses are good news";
    EXPECT_EQ(cards[2]->pillText(), q("▼ 25.0% MoM"));
    EXPECT_FALSE(cards[2]->pill().favourable);
    EXPECT_EQ(cards[2]->lastMonthText(), q("₹10,000.00"));
    EXPECT_EQ(cards[3]->title(), QStringLiteral("Total Invoices Count"));
    // An invoice count is a plain number, without the rupee sign or decimals of the other cards.
    EXPECT_EQ(cards[3]->thisMonthText(), QStringLiteral("42"));
    EXPECT_EQ(cards[3]->pillText(), q("▲ 0.0% MoM"));
    QApplication::processEvents();
    test::saveScreenshot(&page, QStringLiteral("reports_comparative"));
}

// An answer without any keys must read as zeros and not break the cards.
TEST_F(ReportTabsTest, EmptyComparisonResultsShowZeros)
{
    fake.setAnswer(ReportQuery::Comparative, QString(), JsonMap::object());
    ReportsScreen &page = open(std::nullopt);
    QTRY_VERIFY(loaded());
    for (ComparisonCard *card : page.findChild<ComparativeView *>()->cards()) {
        EXPECT_EQ(card->pill().text, QStringLiteral("0.0% MoM"));
        EXPECT_TRUE(card->pill().up);
    }
    // The expenses card is the exception: its arrow points up at zero like the others, and for
    // expenses that is unfavourable.
    EXPECT_FALSE(page.findChild<ComparativeView *>()->cards()[1]->pill().favourable);
    EXPECT_EQ(page.findChild<ComparativeView *>()->cards()[3]->thisMonthText(), QStringLiteral("0"));
}

namespace {

QString lineAmount(QWidget *card, const char *kind)
{
    auto *label = card->findChild<QLabel *>(QString::fromLatin1(kind) + QStringLiteral("AmountLabel"));
    return label ? label->text() : QStringLiteral("<none>");
}

} // namespace

// An empty list of slabs gives the card with the notice and no slab cards, while both totals stay
// on show at zero.
TEST_F(ReportTabsTest, AnEmptyPeriodShowsTheNoSlabsCardAndZeroTotals)
{
    fake.setAnswer(ReportQuery::GstSummary, QString(), JsonMap::array());
    ReportsScreen &page = open(QStringLiteral("gst-summary"));
    QTRY_VERIFY(loaded());
    auto *view = page.findChild<GstSummaryView *>();
    EXPECT_TRUE(view->isEmptyShown());
    EXPECT_TRUE(view->slabCards().isEmpty());
    EXPECT_EQ(view->totalTaxableText(), q("₹0.00"));
    EXPECT_EQ(view->totalTaxText(), q("₹0.00"));
    EXPECT_EQ(view->findChild<QLabel *>(QStringLiteral("noGstSlabsLabel"))->text(),
        QStringLiteral("No GST taxable sales recorded for this period."));
}

// Each slab stands for one mix of taxes, so the test can check which lines a card shows as well as
// their amounts. The cards keep the order of the answer.
TEST_F(ReportTabsTest, SlabCardsShowTheirTaxLinesAndAddUpToTheTotals)
{
    JsonMap slabs = JsonMap::array();
    // A 0 % slab still has a turnover: its 500 goes into the taxable total and adds nothing to the
    // tax.
    slabs.push_back(slab(0, 2, 500, 0, 0, 0, 0));
    slabs.push_back(slab(5, 3, 800, 20, 20, 0, 0));
    slabs.push_back(slab(12, 1, 90, 0, 0, 0, 10.80)); // all inter-state
    slabs.push_back(slab(18, 4, 1000, 90, 0, 90, 0)); // a union territory sale
    slabs.push_back(slab(28, 1, 200, 28, 28, 0, 56)); // both kinds
    fake.setAnswer(ReportQuery::GstSummary, QString(), slabs);
    ReportsScreen &page = open(std::nullopt);
    QTRY_VERIFY(loaded());
    page.setFocus(Qt::OtherFocusReason);
    ASSERT_TRUE(tabOnPageUntil([](QWidget *w) { return named(w, "reportsTabBar"); }));
    for (int i = 0; i < int(ReportTab::GstSummary); ++i)
        pressOnFocus(Qt::Key_Right);
    ASSERT_EQ(page.currentTab(), int(ReportTab::GstSummary));
    auto *view = page.findChild<GstSummaryView *>();
    EXPECT_FALSE(view->isEmptyShown());
    const QList<QWidget *> cards = view->slabCards();
    ASSERT_EQ(cards.size(), 5);
    QStringList order;
    for (QWidget *card : cards)
        order << card->findChild<QLabel *>(QStringLiteral("slabChipLabel"))->text();
    EXPECT_EQ(order,
        (QStringList { QStringLiteral("0% GST"), QStringLiteral("5% GST"), QStringLiteral("12% GST"),
            QStringLiteral("18% GST"), QStringLiteral("28% GST") }));

    // 0 %: the turnover and a zero total only.
    EXPECT_EQ(lineAmount(cards[0], "cgst"), QStringLiteral("<none>"));
    EXPECT_EQ(lineAmount(cards[0], "igst"), QStringLiteral("<none>"));
    EXPECT_EQ(lineAmount(cards[0], "total"), q("₹0.00"));
    // 12 % all IGST: no CGST or SGST lines, a blue IGST line.
    EXPECT_EQ(cards[2]->findChild<QLabel *>(QStringLiteral("slabInvoicesLabel"))->text(), QStringLiteral("1 Invoice"));
    EXPECT_EQ(lineAmount(cards[2], "taxable"), q("₹90.00"));
    EXPECT_EQ(lineAmount(cards[2], "cgst"), QStringLiteral("<none>"));
    EXPECT_EQ(lineAmount(cards[2], "sgst"), QStringLiteral("<none>"));
    EXPECT_EQ(lineAmount(cards[2], "igst"), q("₹10.80"));
    EXPECT_EQ(
        cards[2]->findChild<QLabel *>(QStringLiteral("igstLineLabel"))->text(), QStringLiteral("IGST (Inter-State):"));
    EXPECT_TRUE(cards[2]
                    ->findChild<QLabel *>(QStringLiteral("igstAmountLabel"))
                    ->styleSheet()
                    .contains(palette::css(palette::reports::kDocxBlue)));
    // 18 % in a union territory: CGST and UTGST lines that add up to the slab tax.
    EXPECT_EQ(lineAmount(cards[3], "cgst"), q("₹90.00"));
    // The SGST line stays beside CGST even at zero, whereas the UTGST line appears only when it
    // has an amount, as the last card shows.
    EXPECT_EQ(lineAmount(cards[3], "sgst"), q("₹0.00"));
    EXPECT_EQ(lineAmount(cards[3], "utgst"), q("₹90.00"));
    EXPECT_EQ(
        cards[3]->findChild<QLabel *>(QStringLiteral("utgstLineLabel"))->text(), QStringLiteral("UTGST (Intra-UT):"));
    // 90 CGST and 90 UTGST make 180, which is 18 % of the 1,000 taxable.
    EXPECT_EQ(lineAmount(cards[3], "total"), q("₹180.00"));
    // 28 % with both kinds shows all three.
    EXPECT_EQ(lineAmount(cards[4], "cgst"), q("₹28.00"));
    EXPECT_EQ(lineAmount(cards[4], "igst"), q("₹56.00"));
    EXPECT_EQ(lineAmount(cards[4], "utgst"), QStringLiteral("<none>"));

    // The totals are the sums of the cards.
    EXPECT_EQ(view->totalTaxableText(), q("₹2,590.00"));
    // 0 + 40 + 10.80 + 180 + 112 of tax, slab by slab.
    EXPECT_EQ(view->totalTaxText(), q("₹342.80"));
    QApplication::processEvents();
    test::saveScreenshot(&page, QStringLiteral("reports_gst_summary"));
}

namespace {

// A period that ends in a loss, with figures that fit together: 15,000 less 12,000 leaves 3,000,
// less 4,250 leaves -1,250, and that is -8.333 % of sales. The loss lets the summary tests check
// the minus sign in both the amount and the margin.
JsonMap plFigures()
{
    JsonMap pl = JsonMap::object();
    pl["grossSales"] = 15000.0;
    pl["cogs"] = 12000.0;
    pl["grossProfit"] = 3000.0;
    pl["totalExpenses"] = 4250.0;
    pl["netProfit"] = -1250.0;
    pl["netMarginPct"] = -8.333;
    pl["totalTaxes"] = 720.0;
    return pl;
}

} // namespace

// A slab with one invoice counts it in the singular; none and several take the plural.
TEST_F(ReportTabsTest, TheSlabCardCountsItsInvoicesInTheirNumber)
{
    // The view is built alone and handed its slabs directly, as the wording needs neither a page
    // nor a load.
    GstSummaryView view;
    JsonMap slabs = JsonMap::array();
    // The 11 is there to show that only a count of exactly one takes the singular, not any number
    // ending in 1.
    for (const int count : { 0, 1, 2, 11 })
        slabs.push_back(slab(5, count, 100, 2.5, 2.5, 0, 0));
    view.setSummary(slabs);
    QStringList counts;
    for (QWidget *card : view.slabCards())
        counts << card->findChild<QLabel *>(QStringLiteral("slabInvoicesLabel"))->text();
    EXPECT_EQ(counts,
        (QStringList { QStringLiteral("0 Invoices"), QStringLiteral("1 Invoice"), QStringLiteral("2 Invoices"),
            QStringLiteral("11 Invoices") }));
}

// Opens the summary sheet from the page, checks its text, and copies it, all without the mouse.
TEST_F(ReportTabsTest, CopyTextByKeyboardFillsTheClipboard)
{
    fake.setAnswer(ReportQuery::ProfitAndLoss, QString(), plFigures());
    ReportsScreen &page = open(std::nullopt);
    QTRY_VERIFY(loaded());
    page.setFocus(Qt::OtherFocusReason);
    ASSERT_TRUE(tabOnPageUntil([](QWidget *w) { return named(w, "shareWithCaButton"); }));
    pressOnFocus(Qt::Key_Space);
    // The sheet may be deleted once it closes. A QPointer turns null when that happens, so the
    // wait at the end can accept either a deleted sheet or a hidden one.
    QPointer<AccountantSummarySheet> sheet = visibleChild<AccountantSummarySheet>(&page);
    ASSERT_TRUE(sheet);
    static_cast<void>(QTest::qWaitForWindowExposed(sheet));
    // The expected text comes from the same function the page's state is fed to elsewhere, so
    // comparing with it checks that the sheet passes the text on whole. The net profit line
    // further down checks the wording itself.
    const QString expected = accountantSummaryText(page.bloc().state());
    EXPECT_EQ(sheet->summary(), expected);
    // Both sides are trimmed, so blank space at either end of the text box does not count as a
    // difference.
    const QString shown = sheet->findChild<QPlainTextEdit *>(QStringLiteral("caSummaryTextEdit"))->toPlainText();
    EXPECT_EQ(shown.trimmed(), expected.trimmed());
    EXPECT_TRUE(expected.contains(q("• *Net Profit:* -₹1,250.00 (-8.3%)")));
    // The sheet dresses itself for the theme it opens in: one of each.
    for (const bool dark : { false, true }) {
        // A separate sheet for the picture, destroyed at the end of each turn, so only the sheet
        // opened from the button is left for the steps that follow.
        AccountantSummarySheet themed(&page, expected, dark);
        // Takes the height the content asks for and a width of at least 600.
        themed.content()->resize(themed.content()->sizeHint().expandedTo(QSize(600, 0)));
        test::saveScreenshotAsShown(themed.content(),
            dark ? QStringLiteral("reports_ca_summary_sheet_dark") : QStringLiteral("reports_ca_summary_sheet_light"));
    }

    // The copy button has the focus first; Tab goes round the sheet and back to it.
    ASSERT_TRUE(tabWithin(sheet, [](QWidget *w) { return named(w, "whatsAppCaButton"); }));
    ASSERT_TRUE(tabWithin(sheet, [](QWidget *w) { return named(w, "copyCaTextButton"); }));
    QTest::keyClick(sheet->focusWidget(), Qt::Key_Space);
    EXPECT_EQ(QGuiApplication::clipboard()->text(), expected);
    FloatingMessage *message = FloatingMessage::of(&page);
    ASSERT_TRUE(message);
    EXPECT_EQ(message->text(), QStringLiteral("CA Report copied to clipboard!"));
    EXPECT_EQ(message->colour(), QColor::fromRgba(palette::reports::kAccent));
    QTRY_VERIFY(!sheet || !sheet->isVisible());
    // Copying must not also open WhatsApp.
    EXPECT_TRUE(launcher->launched().isEmpty());
}

// The other way out of the sheet: the text travels inside the link, and the clipboard is left
// alone.
TEST_F(ReportTabsTest, WhatsAppCaHandsTheLauncherTheSummary)
{
    fake.setAnswer(ReportQuery::ProfitAndLoss, QString(), plFigures());
    ReportsScreen &page = open(std::nullopt);
    QTRY_VERIFY(loaded());
    page.setFocus(Qt::OtherFocusReason);
    ASSERT_TRUE(tabOnPageUntil([](QWidget *w) { return named(w, "shareWithCaButton"); }));
    pressOnFocus(Qt::Key_Space);
    auto *sheet = visibleChild<AccountantSummarySheet>(&page);
    ASSERT_TRUE(sheet);
    ASSERT_TRUE(tabWithin(sheet, [](QWidget *w) { return named(w, "whatsAppCaButton"); }));
    QTest::keyClick(sheet->focusWidget(), Qt::Key_Space);
    ASSERT_EQ(launcher->launched().size(), 1);
    const QUrl url = launcher->launched().first();
    EXPECT_EQ(url.host(), QStringLiteral("wa.me"));
    // Decoding the query value undoes the percent encoding, so it must equal the original summary,
    // line breaks and symbols included.
    EXPECT_EQ(QUrlQuery(url).queryItemValue(QStringLiteral("text"), QUrl::FullyDecoded),
        accountantSummaryText(page.bloc().state()));
    // Checks the encoded form as well: spaces travel as %20 and not as a plus sign, and the
    // asterisk that marks bold text stays as it is.
    EXPECT_TRUE(url.toEncoded().contains("*TARVELLO%20MSME"));
    // SetUp emptied the clipboard, so it would hold text now only if the copy meant for a refusing
    // launcher had run.
    EXPECT_TRUE(QGuiApplication::clipboard()->text().isEmpty());
}

// When the link cannot be opened the summary must not be lost, so it goes to the clipboard and the
// message says so.
TEST_F(ReportTabsTest, ARefusingLauncherLeavesTheSummaryOnTheClipboard)
{
    // From here on the launcher turns down each request, and a refused one is not recorded as
    // launched.
    launcher->setRefusing(true);
    ReportsScreen &page = open(std::nullopt);
    QTRY_VERIFY(loaded());
    // The buttons are clicked directly, as the tests above already cover the way to them by
    // keyboard.
    page.findChild<QPushButton *>(QStringLiteral("shareWithCaButton"))->click();
    auto *sheet = visibleChild<AccountantSummarySheet>(&page);
    ASSERT_TRUE(sheet);
    sheet->findChild<QPushButton *>(QStringLiteral("whatsAppCaButton"))->click();
    EXPECT_TRUE(launcher->launched().isEmpty());
    EXPECT_EQ(QGuiApplication::clipboard()->text(), accountantSummaryText(page.bloc().state()));
    FloatingMessage *message = FloatingMessage::of(&page);
    ASSERT_TRUE(message);
    EXPECT_EQ(message->text(), QStringLiteral("WhatsApp not detected. Report copied to clipboard!"));
}

// A failed reload keeps the data of the last good one, and the summary has to be built from that.
TEST_F(ReportTabsTest, TheSummaryUsesTheLastGoodLoadWhileALaterOneFails)
{
    fake.setAnswer(ReportQuery::ProfitAndLoss, QString(), plFigures());
    ReportsScreen &page = open(std::nullopt);
    QTRY_VERIFY(loaded());
    const QString good = accountantSummaryText(page.bloc().state());
    // One failing query is enough to make the whole load end in an error, so only this one is set
    // to fail.
    fake.failQuery(ReportQuery::Aging, QStringLiteral("disk I/O error"));
    // "This Month" is already the chosen period, and its chip still starts a fresh load.
    QTest::mouseClick(page.findChild<ReportPeriodBar *>()->chip(QStringLiteral("This Month")), Qt::LeftButton);
    QTRY_VERIFY(loaded());
    // Makes sure the second load really failed; without that, matching the earlier summary would
    // prove nothing.
    ASSERT_TRUE(page.bloc().state().loadError);
    page.findChild<QPushButton *>(QStringLiteral("shareWithCaButton"))->click();
    auto *sheet = visibleChild<AccountantSummarySheet>(&page);
    ASSERT_TRUE(sheet);
    EXPECT_EQ(sheet->summary(), good);
    // Watches the sheet while it closes, since it may be deleted before the wait below looks at
    // it.
    QPointer<AccountantSummarySheet> closing = sheet;
    sheet->findChild<QPushButton *>(QStringLiteral("caSheetCloseButton"))->click();
    QTRY_VERIFY(!closing || !closing->isVisible());
    EXPECT_TRUE(QGuiApplication::clipboard()->text().isEmpty()) << "closing copies nothing";
}
