// The ageing tab with its payment reminders and the item profit matrix, over
// fake report queries and driven from the keyboard.
#include "features/reports/presentation/reports_screen.h"

#include "core/platform/clock.h"
#include "core/platform/native_services.h"
#include "core/platform/platform_services.h"
#include "core/presentation/widgets/floating_message.h"
#include "fake_report_queries.h"
#include "features/reports/domain/payment_reminder.h"
#include "features/reports/domain/report_tabs.h"
#include "features/reports/domain/reports_bloc.h"
#include "features/reports/presentation/aging_view.h"
#include "features/reports/presentation/item_profit_matrix_view.h"
#include "features/reports/presentation/metric_tile.h"
#include "features/reports/presentation/report_row_list.h"
#include "support/screenshots.h"
#include "support/test_support.h"

#include <QtCore/QPromise>
#include <QtCore/QUrlQuery>
#include <QtGui/QClipboard>
#include <QtGui/QImage>
#include <QtTest/QAbstractItemModelTester>
#include <QtTest/QTest>
#include <QtWidgets/QApplication>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QScrollArea>

#include <nlohmann/json.hpp>

#include <algorithm>
#include <memory>
#include <vector>

using namespace tarvello;
using tarvello::test::q;

namespace {

// Builds one open-invoice row for an ageing bucket. A null customer or phone leaves its key out
// altogether instead of storing an empty text, which is how the tests reach the "Customer" title
// and the reminder without a recipient.
JsonMap dueRow(const char *customer, const char *phone, const char *number, double remaining, int days)
{
    JsonMap row = JsonMap::object();
    if (customer)
        row["customer_name"] = customer;
    if (phone)
        row["phone"] = phone;
    row["invoice_number"] = number;
    row["remaining_amount"] = remaining;
    row["days_overdue"] = days;
    return row;
}

// Builds one product row. Profit and margin are worked out from revenue and cost, so 24000 and
// 18000 give 6000 and 25 percent, while the quadrant is taken as given and need not agree with the
// figures.
JsonMap productRowOf(const char *name, const char *quadrant, double units, double revenue, double cost)
{
    JsonMap row = JsonMap::object();
    row["productName"] = name;
    row["category"] = "Grocery";
    row["unitsSold"] = units;
    row["totalRevenue"] = revenue;
    row["totalCost"] = cost;
    row["grossProfit"] = revenue - cost;
    // Without sales there is nothing to divide by, so the margin is set to zero.
    row["profitMarginPct"] = revenue > 0 ? (revenue - cost) / revenue * 100.0 : 0.0;
    row["quadrant"] = quadrant;
    return row;
}

// Walks the focus chain with real Tab presses until the predicate accepts the focused widget. The
// check comes before the press, so a widget that already has focus is accepted without moving. The
// bound of 60 presses turns an unreachable widget into a false result instead of an endless loop.
template<typename Pred> bool tabAcrossUntil(Pred reached)
{
    for (int i = 0; i < 60; ++i) {
        QWidget *focus = QApplication::focusWidget();
        if (focus && reached(focus))
            return true;
        // With no focused widget the key goes to the active window, so callers need a shown and
        // activated screen.
        QTest::keyClick(focus ? focus : QApplication::activeWindow(), Qt::Key_Tab);
    }
    return false;
}

// Runs the whole reports screen over fake queries, a fixed clock and a recording URL launcher. A
// test sets its answers on the fake first and then calls open(), which waits until loading is over
// and selects the tab.
class DuesAndMatrixTabsTest : public test::PlatformTest
{
protected:
    void SetUp() override
    {
        PlatformTest::SetUp();
        platform::setClock(std::make_shared<ManualClock>(QDateTime(QDate(2026, 12, 14), QTime(10, 30))));
        launcher = std::make_shared<FakeUrlLauncher>();
        // The fixture keeps its own share of the launcher it installs, so a test can read the
        // recorded URLs or make it refuse.
        platform::setUrlLauncher(launcher);
        // The clipboard is shared by the whole process, so a reminder copied by an earlier test
        // would still be there.
        QGuiApplication::clipboard()->clear();
    }
    void TearDown() override
    {
        // The screen goes first, while the fake behind its queries and the platform services are
        // still in place.
        screen.reset();
        fake.releaseAll();
        PlatformTest::TearDown();
    }
    // Creates and shows the screen, waits for its load and switches to the given tab. The returned
    // reference is good until TearDown or another call of open(), since the fixture owns the
    // screen.
    ReportsScreen &open(ReportTab tab)
    {
        ReportsScreen::Deps deps;
        deps.queries = fake.queries();
        screen = std::make_unique<ReportsScreen>(std::move(deps));
        screen->resize(1280, 860);
        screen->show();
        // Key presses follow the focus widget, which Qt reports only for the active window. The
        // result of the wait is dropped on purpose, so a platform that never reports activation
        // does not fail the test at this point.
        QApplication::setActiveWindow(screen.get());
        static_cast<void>(QTest::qWaitForWindowActive(screen.get()));
        // An ASSERT cannot be used in a function that returns a value, so a timeout is recorded as
        // a failure and the method carries on.
        EXPECT_TRUE(QTest::qWaitFor([this] { return !screen->bloc().state().isLoading; }, 15000));
        // The enum value doubles as the index in the tab bar, so the order of the tabs and of
        // ReportTab must stay the same.
        screen->findChild<QTabBar *>(QStringLiteral("reportsTabBar"))->setCurrentIndex(int(tab));
        return *screen;
    }

    std::shared_ptr<FakeUrlLauncher> launcher;
    test::FakeReports fake;
    // Declared after the fake so that it is destroyed before it, even if TearDown has not reset
    // it.
    std::unique_ptr<ReportsScreen> screen;
};

} // namespace

// Separators are dropped before the length matters. Ten digits gain 91 in front, a leading 0
// before ten digits is replaced by 91, and a number that already starts with 91 and has twelve
// digits stays as it is. A short number such as 12345 passes through unchanged, and a text without
// digits gives an empty result.
TEST(ReminderPhone, GivesIndianNumbersTheirCountryCode)
{
    const struct
    {
        const char *phone;
        const char *digits;
    } cases[] = {
        { "9876543210", "919876543210" },
        { "09876543210", "919876543210" },
        { "919876543210", "919876543210" },
        { "+91 98765-43210", "919876543210" },
        { "(0) 98765 43210", "919876543210" },
        { "", "" },
        { "n/a", "" },
        { "12345", "12345" },
    };
    for (const auto &c : cases)
        EXPECT_EQ(reminderPhoneDigits(QString::fromLatin1(c.phone)), QString::fromLatin1(c.digits)) << c.phone;
}

// The upper end of each band belongs to that band: 30 is still current, 60 still a follow-up and
// 90 still urgent, with the next colour starting one day later. A negative count, for a bill not
// yet due, is current too.
TEST(AgingColours, BucketBoundaries)
{
    const struct
    {
        qint64 days;
        QRgb colour;
    } cases[] = {
        { -3, palette::reports::kAgeingCurrent },
        { 0, palette::reports::kAgeingCurrent },
        { 30, palette::reports::kAgeingCurrent },
        { 31, palette::reports::kAgeingFollowUp },
        { 60, palette::reports::kAgeingFollowUp },
        { 61, palette::reports::kAgeingUrgent },
        { 90, palette::reports::kAgeingUrgent },
        { 91, palette::reports::kAgeingCritical },
    };
    for (const auto &c : cases)
        EXPECT_EQ(agingColour(c.days), c.colour) << c.days;
}

// The answer is an object with no keys at all, so the zeros show that missing totals and missing
// buckets are read as nothing owed.
TEST_F(DuesAndMatrixTabsTest, NoOpenInvoicesShowZerosAndTheAllPaidCard)
{
    fake.setAnswer(ReportQuery::Aging, QString(), JsonMap::object());
    ReportsScreen &page = open(ReportTab::AgingAndDues);
    auto *view = page.findChild<AgingView *>();
    for (MetricTile *tile : view->bucketCards())
        EXPECT_EQ(tile->value(), q("₹0.00")) << tile->label().toStdString();
    EXPECT_EQ(view->totalText(), q("₹0.00"));
    EXPECT_EQ(view->pendingText(), QStringLiteral("0 Pending Invoices"));
    EXPECT_TRUE(view->isAllPaidShown());
    // A widget also counts as invisible when a parent is hidden. Here open() has shown the page on
    // this tab, so the result speaks for the list itself.
    EXPECT_FALSE(view->rowList()->isVisible());
}

// The rows run from the oldest bucket to the newest, and the order inside a bucket is kept as the
// report gives it. The test then sends reminders by Enter, by Space, by a direct call and by a
// mouse click.
TEST_F(DuesAndMatrixTabsTest, DuesListMostOverdueFirstAndRemindByKeyboard)
{
    JsonMap aging = JsonMap::object();
    // The totals agree with the rows below: 1500 + 1150 + 1500 + 2000 is 6150.
    aging["grandTotalDue"] = 6150.0;
    aging["total0To30"] = 1500.0;
    aging["total31To60"] = 1150.0;
    aging["total61To90"] = 1500.0;
    aging["total90Plus"] = 2000.0;
    // The bill that is not yet due stands before the one 30 days late, so the expected badges, -2d
    // and then 30d, show that the rows within a bucket are not sorted by days.
    aging["bucket0To30"] = JsonMap::array(
        { dueRow("Future Co", nullptr, "INV-9", 500, -2), dueRow("Asha", "9876543210", "INV-8", 1000, 30) });
    aging["bucket31To60"] = JsonMap::array(
        { dueRow("Ravi", "+91 98765-43210", "INV-7", 650, 60), dueRow(nullptr, nullptr, "INV-6", 500, 31) });
    aging["bucket61To90"] = JsonMap::array({ dueRow("Meena", "09812345678", "INV-5", 1500, 90) });
    aging["bucket90Plus"] = JsonMap::array({ dueRow("Old Debt", "98123 45678", "INV-1", 2000, 91) });
    fake.setAnswer(ReportQuery::Aging, QString(), aging);
    ReportsScreen &page = open(ReportTab::AgingAndDues);
    auto *view = page.findChild<AgingView *>();
    EXPECT_EQ(view->bucketCards()[3]->value(), q("₹2,000.00"));
    EXPECT_EQ(view->bucketCards()[0]->caption(), QStringLiteral("Normal credit"));
    EXPECT_EQ(view->totalText(), q("₹6,150.00"));
    // This report has no openInvoiceCount, so the six can only come from the rows in its buckets.
    EXPECT_EQ(view->pendingText(), QStringLiteral("6 Pending Invoices"));
    EXPECT_FALSE(view->isAllPaidShown());
    const QList<ReportListRow> &rows = view->rowList()->rows();
    ASSERT_EQ(rows.size(), 6);
    QStringList badges;
    for (const ReportListRow &row : rows)
        badges << row.badge;
    EXPECT_EQ(badges,
        (QStringList { QStringLiteral("91d"), QStringLiteral("90d"), QStringLiteral("60d"), QStringLiteral("31d"),
            QStringLiteral("-2d"), QStringLiteral("30d") }));
    EXPECT_EQ(rows[0].badgeColour, palette::reports::kAgeingCritical);
    EXPECT_EQ(rows[1].badgeColour, palette::reports::kAgeingUrgent);
    EXPECT_EQ(rows[2].badgeColour, palette::reports::kAgeingFollowUp);
    EXPECT_EQ(rows[4].badgeColour, palette::reports::kAgeingCurrent) << "a future date is current";
    // Row 3 is INV-6, the row built without a customer name.
    EXPECT_EQ(rows[3].title, QStringLiteral("Customer"));
    EXPECT_EQ(rows[0].subtitle, q("Invoice #INV-1 • Overdue: 91 days"));
    EXPECT_EQ(rows[0].trailing, q("₹2,000.00"));
    EXPECT_EQ(rows[0].chip, q("💬 Remind"));
    QApplication::processEvents();
    test::saveScreenshot(&page, QStringLiteral("reports_aging"));

    // Tab to the list, down to Ravi's row, Enter: the reminder goes to his
    // number.
    page.setFocus(Qt::OtherFocusReason);
    ASSERT_TRUE(tabAcrossUntil([](QWidget *w) { return w->objectName() == QLatin1String("agingRowList"); }));
    QWidget *list = QApplication::focusWidget();
    // Home makes the first row current whatever row the list picked on gaining focus. Two steps
    // down then reach index 2, which is Ravi's bill of 60 days.
    QTest::keyClick(list, Qt::Key_Home);
    QTest::keyClick(list, Qt::Key_Down);
    QTest::keyClick(list, Qt::Key_Down);
    QTest::keyClick(list, Qt::Key_Return);
    ASSERT_EQ(launcher->launched().size(), 1);
    const QUrl url = launcher->launched().first();
    // The stored number has a plus sign, a space and a dash; the path carries only its twelve
    // digits.
    EXPECT_EQ(url.path(), QStringLiteral("/919876543210"));
    // The message is percent-encoded in the query, so it is decoded fully before being compared
    // with the readable text.
    EXPECT_EQ(QUrlQuery(url).queryItemValue(QStringLiteral("text"), QUrl::FullyDecoded),
        q("Namaste Ravi ji, a gentle reminder regarding Invoice #INV-7 for "
          "₹650.00, which is pending since 60 days. "
          "Please clear at your earliest convenience. Thank you!"));

    // Without a phone: the root path, no chosen recipient.
    QTest::keyClick(list, Qt::Key_Down);
    QTest::keyClick(list, Qt::Key_Space);
    ASSERT_EQ(launcher->launched().size(), 2);
    EXPECT_EQ(launcher->launched().last().path(), QStringLiteral("/"));
    // "0" and ten digits, and ten digits with a space.
    view->remind(1);
    EXPECT_EQ(launcher->launched().last().path(), QStringLiteral("/919812345678"));
    view->remind(0);
    EXPECT_EQ(launcher->launched().last().path(), QStringLiteral("/919812345678"));

    // A click on the chip reminds too.
    const QRect chip = view->rowList()->chipRect(5);
    ASSERT_FALSE(chip.isEmpty());
    view->rowList()->scrollTo(view->rowList()->rowModel()->index(5, 0));
    // An item view receives its mouse events through the viewport, so the click is sent there and
    // not to the list widget.
    QTest::mouseClick(view->rowList()->viewport(), Qt::LeftButton, {}, chip.center());
    // Row 5 is Asha, whose number differs from the one launched before, so this cannot pass on the
    // earlier URL.
    EXPECT_EQ(launcher->launched().last().path(), QStringLiteral("/919876543210"));
}

// A shop with more open bills than a report lists: the count and totals cover all of them,
// and the bills past the listed ones are read a page at a time as their rows are drawn, in
// the order shown; a page of an older report that comes late is dropped.
TEST_F(DuesAndMatrixTabsTest, DuesPastTheListedOnesAreReadAsTheyComeIntoSight)
{
    constexpr qint64 kBills = 450;
    // Answers for the bills from one position on, numbered by that position. Days overdue are 500
    // less the position, so every row can be checked by arithmetic: bill 205 is 295 days late and
    // bill 449 is 51. Each answer carries the full count of 450, not the size of its page.
    const auto report = [&](qint64 from, qint64 count, const char *prefix) {
        JsonMap aging = JsonMap::object();
        aging["openInvoiceCount"] = kBills;
        aging["bucket90Plus"] = JsonMap::array();
        // The last page is cut at the end of the bills: one that starts at 400 holds 50 rows even
        // if more are asked for.
        for (qint64 at = from; at < std::min(kBills, from + count); ++at) {
            const std::string number = prefix + std::to_string(at);
            aging["bucket90Plus"].push_back(dueRow("Asha", nullptr, number.c_str(), 10, int(500 - at)));
        }
        return aging;
    };
    // The loader below refers to these two vectors, so they are declared before the view and
    // outlive it.
    std::vector<std::pair<qint64, qint64>> asked;
    std::vector<QPromise<JsonMap>> pending;
    // The test makes four reads, so the vector never has to move its promises while they are open.
    pending.reserve(8);
    AgingView view;
    // Each read is noted and handed an unfinished future. Nothing arrives until the test answers
    // that promise, which lets it decide what happens between a request and its page.
    view.setRowsLoader([&](qint64 from, qint64 count) {
        asked.emplace_back(from, count);
        pending.emplace_back();
        pending.back().start();
        return pending.back().future();
    });
    view.setAging(report(0, kAgingListed, "N"));
    EXPECT_EQ(view.pendingText(), QStringLiteral("450 Pending Invoices"));
    ReportRowModel *model = view.rowList()->rowModel();
    // The model has its full length from the start. Rows that have not been read count as rows and
    // stay blank until their page arrives.
    ASSERT_EQ(model->size(), kBills);
    EXPECT_EQ(model->row(0).subtitle, QStringLiteral("Invoice #N0 • Overdue: 500 days"));
    EXPECT_TRUE(asked.empty()) << "the listed rows need no read";
    // Completes one read with exactly the range it asked for, then runs the event loop until the
    // first row of that page is filled. A timeout leaves only this lambda, so the checks after the
    // call still run.
    const auto answer = [&](size_t request, const char *prefix) {
        pending[request].addResult(report(asked[request].first, asked[request].second, prefix));
        pending[request].finish();
        QTRY_COMPARE(model->row(qsizetype(asked[request].first)).title, QStringLiteral("Asha"));
    };

    // A row past them: one read of the next page, however many rows are drawn meanwhile.
    EXPECT_TRUE(model->row(kAgingListed).title.isEmpty());
    EXPECT_TRUE(model->row(kAgingListed + 5).title.isEmpty());
    ASSERT_EQ(asked.size(), size_t(1));
    // The page begins at the first unlisted bill and is as long as the listed part, so rows 200
    // and 205 share one request.
    EXPECT_EQ(asked[0], std::make_pair(kAgingListed, kAgingListed));
    answer(0, "N");
    EXPECT_EQ(model->row(kAgingListed + 5).subtitle, QStringLiteral("Invoice #N205 • Overdue: 295 days"));
    // The page filled rows that were already counted, so the length must not grow.
    EXPECT_EQ(model->size(), kBills);

    // A new report while a page is on its way: the late page is dropped, the new one shown.
    EXPECT_TRUE(model->row(2 * kAgingListed).title.isEmpty());
    ASSERT_EQ(asked.size(), size_t(2));
    view.setAging(report(0, kAgingListed, "M"));
    // These bills carry the old prefix. Had the view taken them, the rows from 400 on would mix
    // two reports.
    pending[1].addResult(report(asked[1].first, asked[1].second, "N"));
    pending[1].finish();
    QApplication::processEvents();
    EXPECT_EQ(model->row(0).subtitle, QStringLiteral("Invoice #M0 • Overdue: 500 days"));
    // This row had been filled from the old report. It is blank again, so a new report drops the
    // pages read before as well, and asking for the row starts the third read.
    EXPECT_TRUE(model->row(kAgingListed).title.isEmpty());
    ASSERT_EQ(asked.size(), size_t(3));
    answer(2, "M");
    // A blank here and a fourth read confirm that the late page left nothing behind at row 400.
    EXPECT_TRUE(model->row(2 * kAgingListed).title.isEmpty());
    ASSERT_EQ(asked.size(), size_t(4));
    answer(3, "M");
    EXPECT_EQ(model->row(kBills - 1).subtitle, QStringLiteral("Invoice #M449 • Overdue: 51 days"));
    // A bill that came with a later page can be reminded like a listed one, using the invoice
    // number from that page.
    view.remind(int(kBills - 1));
    ASSERT_FALSE(launcher->launched().isEmpty());
    EXPECT_TRUE(QUrlQuery(launcher->launched().last())
                    .queryItemValue(QStringLiteral("text"), QUrl::FullyDecoded)
                    .contains(QStringLiteral("Invoice #M449")));
    EXPECT_EQ(asked.size(), size_t(4)) << "every bill read, none asked again";
}

// When the launcher refuses the URL, the reminder text goes to the clipboard and a floating
// message says so. The expected text comes from the same domain function the app offers, as the
// exact wording is checked in the keyboard test.
TEST_F(DuesAndMatrixTabsTest, ARefusingLauncherCopiesTheReminder)
{
    launcher->setRefusing(true);
    JsonMap aging = JsonMap::object();
    // Only one bucket is present, so its bill is row 0.
    aging["bucket31To60"] = JsonMap::array({ dueRow("Ravi", "9876543210", "INV-7", 650, 45) });
    fake.setAnswer(ReportQuery::Aging, QString(), aging);
    ReportsScreen &page = open(ReportTab::AgingAndDues);
    page.findChild<AgingView *>()->remind(0);
    EXPECT_EQ(QGuiApplication::clipboard()->text(),
        paymentReminderText(QStringLiteral("Ravi"), QStringLiteral("INV-7"), 650, 45));
    FloatingMessage *message = FloatingMessage::of(&page);
    ASSERT_TRUE(message);
    EXPECT_EQ(message->text(), QStringLiteral("Reminder copied to clipboard!"));
}

// Each quadrant card works as a toggle: pressing it filters the list and pressing it again returns
// to all products. The reset button is visible only while a filter is on.
TEST_F(DuesAndMatrixTabsTest, QuadrantCardsToggleTheFilterFromTheKeyboard)
{
    JsonMap report = JsonMap::object();
    const JsonMap star = productRowOf("Basmati Rice", "Star", 120, 24000, 18000);
    const JsonMap gem = productRowOf("Saffron", "Hidden Gem", 3, 3000, 1500);
    const JsonMap driver = productRowOf("Sugar", "Volume Driver", 400, 16000, 15200);
    const JsonMap trap = productRowOf("Old Soap", "Underperformer", 2, 60, 80); // below cost
    // The report carries the full list and one list per quadrant. The cards and filters read the
    // quadrant lists, so a product has to be in both places to be listed and counted.
    report["allItems"] = JsonMap::array({ star, driver, gem, trap });
    report["stars"] = JsonMap::array({ star });
    report["gems"] = JsonMap::array({ gem });
    report["volumeDrivers"] = JsonMap::array({ driver });
    report["traps"] = JsonMap::array({ trap });
    fake.setAnswer(ReportQuery::ItemProfitability, QString(), report);
    ReportsScreen &page = open(ReportTab::ItemProfitMatrix);
    auto *view = page.findChild<ItemProfitMatrixView *>();
    EXPECT_EQ(view->showingText(), QStringLiteral("Showing: All Catalog Products (4)"));
    EXPECT_FALSE(view->resetButton()->isVisible());
    EXPECT_EQ(view->quadrantCards()[0]->count(), QStringLiteral("1 Item"));
    const QList<ReportListRow> &all = view->rowList()->rows();
    ASSERT_EQ(all.size(), 4);
    EXPECT_EQ(all[0].leadingChip, QStringLiteral("Star"));
    EXPECT_EQ(all[0].leadingChipColour, palette::reports::kQuadrantStar);
    EXPECT_EQ(all[0].subtitle, q("Grocery • Sold: 120 units"));
    EXPECT_EQ(all[0].trailing, q("+₹6,000.00"));
    EXPECT_EQ(all[0].trailingColour, palette::reports::kGain);
    EXPECT_EQ(all[0].note, q("25.0% margin (Sales: ₹24,000.00, Cost: ₹18,000.00)"));
    // The trap sells for 60 and costs 80, so the sign goes before the currency mark and the colour
    // is that of a loss.
    EXPECT_EQ(all[3].trailing, q("-₹20.00"));
    EXPECT_EQ(all[3].trailingColour, palette::reports::kLoss);
    // A loss of 20 on sales of 60 is -33.3 percent: the margin is measured against sales, not
    // cost.
    EXPECT_EQ(all[3].note, q("-33.3% margin (Sales: ₹60.00, Cost: ₹80.00)"));
    QApplication::processEvents();
    test::saveScreenshot(&page, QStringLiteral("reports_item_matrix"));

    // Tab to "Stars", Space twice: back to all.
    page.setFocus(Qt::OtherFocusReason);
    // The cards are found by the filter name they carry as a property, not by their visible
    // caption.
    ASSERT_TRUE(
        tabAcrossUntil([](QWidget *w) { return w->property("filterValue").toString() == QLatin1String("Stars"); }));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Space);
    EXPECT_EQ(view->filter(), QStringLiteral("Stars"));
    EXPECT_TRUE(view->quadrantCards()[0]->isSelected());
    EXPECT_EQ(view->rowList()->rows().size(), 1);
    // Focus must stay on the card after the first press, otherwise this key would land on
    // something else.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Space);
    EXPECT_EQ(view->filter(), QStringLiteral("All"));

    // "Drivers" and its reset, by keyboard.
    ASSERT_TRUE(
        tabAcrossUntil([](QWidget *w) { return w->property("filterValue").toString() == QLatin1String("Drivers"); }));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Space);
    EXPECT_EQ(view->showingText(), QStringLiteral("Showing: Drivers (1)"));
    EXPECT_TRUE(view->resetButton()->isVisible());
    ASSERT_TRUE(tabAcrossUntil([](QWidget *w) { return w->objectName() == QLatin1String("resetFilterButton"); }));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Space);
    EXPECT_EQ(view->filter(), QStringLiteral("All"));

    // The filter outlives a reload.
    view->toggleFilter(QStringLiteral("Traps"));
    // The fake gives the same answer again, so only the kept filter can explain a single listed
    // product.
    screen->bloc().add(LoadAllReports {});
    QTRY_VERIFY(!screen->bloc().state().isLoading);
    EXPECT_EQ(view->showingText(), QStringLiteral("Showing: Traps (1)"));
}

// With no lists in the report, every card reads a plural zero and the card for an empty catalogue
// is shown.
TEST_F(DuesAndMatrixTabsTest, AnEmptyCatalogueShowsItsCard)
{
    fake.setAnswer(ReportQuery::ItemProfitability, QString(), JsonMap::object());
    ReportsScreen &page = open(ReportTab::ItemProfitMatrix);
    auto *view = page.findChild<ItemProfitMatrixView *>();
    for (QuadrantCard *card : view->quadrantCards())
        EXPECT_EQ(card->count(), QStringLiteral("0 Items"));
    EXPECT_EQ(view->showingText(), QStringLiteral("Showing: All Catalog Products (0)"));
    EXPECT_TRUE(view->isNoProductsShown());
}

// The unit word follows the rounded number: 1.4 is shown as 1 and so takes the singular.
TEST(ItemProfitMatrixRows, UnitsSoldCountOneInTheSingular)
{
    JsonMap report = JsonMap::object();
    report["allItems"] = JsonMap::array();
    for (const double sold : { 1.0, 1.4, 2.0 }) {
        report["allItems"].push_back(productRowOf("Salt", "Star", sold, 20, 10));
    }
    ItemProfitMatrixView view;
    view.setReport(report);
    QStringList subtitles;
    for (const ReportListRow &row : view.rowList()->rows())
        subtitles << row.subtitle;
    // Sorting keeps the check independent of the order in which the view lists the products.
    subtitles.sort();
    EXPECT_EQ(subtitles,
        (QStringList { q("Grocery • Sold: 1 unit"), q("Grocery • Sold: 1 unit"), q("Grocery • Sold: 2 units") }));
}

// One row lacks every key, the other holds blank, null or unfamiliar values. Both must be listed
// with defaults, without failing on the missing fields.
TEST(ItemProfitMatrixRows, MissingTextsAndFiguresReadAsTheirDefaults)
{
    JsonMap bare = JsonMap::object();
    JsonMap blank = JsonMap::object();
    // A name made only of spaces counts as missing and is shown as "Item".
    blank["productName"] = "  ";
    blank["category"] = nullptr;
    // An unfamiliar quadrant keeps its own text on the chip and takes the colour for others, while
    // a missing one reads "General".
    blank["quadrant"] = "Unknown";
    blank["unitsSold"] = 2.5; // rounds half away from zero
    blank["grossProfit"] = 0.0;
    JsonMap report = JsonMap::object();
    report["allItems"] = JsonMap::array({ bare, blank });
    ItemProfitMatrixView view;
    view.setReport(report);
    const QList<ReportListRow> &rows = view.rowList()->rows();
    ASSERT_EQ(rows.size(), 2);
    const struct
    {
        const char *title;
        const char *subtitle;
        const char *chip;
        QRgb chipColour;
    } cases[] = {
        { "Item", "General • Sold: 0 units", "General", palette::reports::kQuadrantOther },
        { "Item", "General • Sold: 3 units", "Unknown", palette::reports::kQuadrantOther },
    };
    for (int i = 0; i < 2; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(rows[i].title, q(cases[i].title));
        EXPECT_EQ(rows[i].subtitle, q(cases[i].subtitle));
        EXPECT_EQ(rows[i].leadingChip, q(cases[i].chip));
        EXPECT_EQ(rows[i].leadingChipColour, cases[i].chipColour);
        // Zero profit is a gain, with its plus sign.
        EXPECT_EQ(rows[i].trailing, q("+₹0.00"));
        EXPECT_EQ(rows[i].trailingColour, palette::reports::kGain);
        EXPECT_EQ(rows[i].note, q("0.0% margin (Sales: ₹0.00, Cost: ₹0.00)"));
    }
    // Every quadrant list is missing: the cards count none, but all items are listed.
    for (QuadrantCard *card : view.quadrantCards())
        EXPECT_EQ(card->count(), QStringLiteral("0 Items"));
    view.toggleFilter(QStringLiteral("Gems"));
    EXPECT_EQ(view.showingText(), QStringLiteral("Showing: Gems (0)"));
    EXPECT_TRUE(view.isNoProductsShown());
}

// The rows are made from the loaded result as they come into sight: each filter lists
// its own list's products, a new result replaces every row made from the old one, and
// the view keeps the result it shows alive after its caller lets go of it.
TEST(ItemProfitMatrixRows, EachFilterListsItsOwnRowsFromTheResultShown)
{
    // Only the sales grow with the scale; the costs stay. There is no list of volume drivers,
    // which gives the Drivers filter nothing to show.
    const auto reportOf = [](double scale) {
        JsonMap report = JsonMap::object();
        const JsonMap star = productRowOf("Basmati Rice", "Star", 120, 24000 * scale, 18000);
        const JsonMap gem = productRowOf("Saffron", "Hidden Gem", 3, 3000 * scale, 1500);
        const JsonMap trap = productRowOf("Old Soap", "Underperformer", 2, 60 * scale, 80);
        report["allItems"] = JsonMap::array({ star, gem, trap });
        report["stars"] = JsonMap::array({ star });
        report["gems"] = JsonMap::array({ gem });
        report["traps"] = JsonMap::array({ trap });
        return report;
    };
    QWidget page;
    page.resize(1000, 700);
    // The page owns the view as its parent and deletes it, so the raw pointer is good for the
    // whole test.
    auto *view = new ItemProfitMatrixView(&page);
    view->resize(1000, 700);
    page.show();
    auto first = std::make_shared<const JsonMap>(reportOf(1));
    view->setReport(first);
    // The test gives up its share here, so every row read from now on depends on the view holding
    // its own.
    first.reset();
    QApplication::processEvents();
    ASSERT_EQ(view->rowList()->rowModel()->size(), 3);
    EXPECT_EQ(view->rowList()->rowModel()->row(2).trailing, q("-₹20.00"));

    // A null title marks a filter for which the report has no list.
    const struct
    {
        const char *filter;
        const char *title;
        const char *trailing;
    } cases[] = {
        { "Stars", "Basmati Rice", "+₹6,000.00" },
        { "Gems", "Saffron", "+₹1,500.00" },
        { "Traps", "Old Soap", "-₹20.00" },
        { "Drivers", nullptr, nullptr },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.filter);
        // Choosing another filter while one is on switches straight to it, with no return to all
        // in between.
        view->toggleFilter(QString::fromLatin1(c.filter));
        QApplication::processEvents();
        ReportRowModel *model = view->rowList()->rowModel();
        if (!c.title) {
            EXPECT_EQ(model->size(), 0);
            EXPECT_TRUE(view->isNoProductsShown());
            continue;
        }
        ASSERT_EQ(model->size(), 1);
        EXPECT_EQ(model->row(0).title, q(c.title));
        EXPECT_EQ(model->row(0).trailing, q(c.trailing));
        // The text the model gives for a row has the title as its first line.
        EXPECT_EQ(model->data(model->index(0)).toString().section(QLatin1Char('\n'), 0, 0), q(c.title));
    }

    // A new result with twice the sales: the row already made is made again from it.
    view->toggleFilter(QStringLiteral("Stars"));
    view->toggleFilter(QStringLiteral("Stars"));
    ASSERT_EQ(view->filter(), QStringLiteral("All"));
    EXPECT_EQ(view->rowList()->rowModel()->row(0).trailing, q("+₹6,000.00"));
    view->setReport(reportOf(2));
    QApplication::processEvents();
    // Sales of 48000 less the unchanged cost of 18000 leave 30000. Row 0 was read just before, so
    // a kept row would still say 6,000.
    EXPECT_EQ(view->rowList()->rowModel()->row(0).trailing, q("+₹30,000.00"));
    // The former loss is now a profit of 40 on sales of 120, which is 33.3 percent.
    EXPECT_EQ(view->rowList()->rows()[2].note, q("33.3% margin (Sales: ₹120.00, Cost: ₹80.00)"));
}

// A list of many rows made on demand: painting makes only the rows in sight, each once,
// and asking for every row gives what the maker makes, in order.
TEST(ReportRowModelOnDemand, MakesEachRowOnceAndOnlyWhenAskedFor)
{
    constexpr qsizetype kCount = 5000;
    // Counts how often each row is made. The maker holds a share of the counters, so they last as
    // long as any copy of it.
    auto made = std::make_shared<std::vector<int>>(kCount, 0);
    const auto maker = [made](qsizetype index) {
        ++(*made)[size_t(index)];
        ReportListRow row;
        row.title = QStringLiteral("Row ") + QString::number(index);
        row.trailing = QString::number(index * 10);
        return row;
    };
    QScrollArea area;
    area.setWidgetResizable(true);
    auto *list = new ReportRowList;
    area.setWidget(list);
    area.resize(800, 600);
    area.show();
    list->setRows(kCount, maker);
    // Checks the model's signals and indexes from here on, through the later changes of rows too,
    // and aborts at the first breach of the item model rules.
    QAbstractItemModelTester tester(list->rowModel(), QAbstractItemModelTester::FailureReportingMode::Fatal);
    QApplication::processEvents();
    // The second painting must use the rows made by the first, or a counter would reach two.
    for (int pass = 0; pass < 2; ++pass) {
        QImage image(area.size(), QImage::Format_ARGB32_Premultiplied);
        area.render(&image);
    }
    const auto madeCount = [&made] { return std::count_if(made->begin(), made->end(), [](int n) { return n > 0; }); };
    EXPECT_GT(madeCount(), 0);
    // An area 600 pixels high can show that many whole rows, plus one cut off at the top and one
    // at the bottom.
    EXPECT_LE(madeCount(), 600 / ReportRowList::kRowHeight + 2);
    EXPECT_EQ(*std::max_element(made->begin(), made->end()), 1);

    EXPECT_EQ(list->rowModel()->row(4321).title, QStringLiteral("Row 4321"));
    // Title, subtitle and trailing text are joined by line breaks. The subtitle is empty here,
    // which leaves a blank line between the other two.
    EXPECT_EQ(list->rowModel()->data(list->rowModel()->index(17)).toString(), QStringLiteral("Row 17\n\n170"));
    // Asking for the whole list makes the rows that are still missing. The maximum checked below
    // stays at one, so rows already painted or asked for are reused.
    const QList<ReportListRow> &all = list->rows();
    ASSERT_EQ(all.size(), kCount);
    EXPECT_EQ(all[kCount - 1].trailing, QStringLiteral("49990"));
    EXPECT_EQ(*std::max_element(made->begin(), made->end()), 1);
    // The list takes the height of all its rows and leaves the scrolling to the area around it.
    EXPECT_EQ(list->height(), int(kCount) * ReportRowList::kRowHeight);

    // Given rows replace the made ones.
    ReportListRow given;
    given.title = QStringLiteral("Given");
    list->setRows(QList<ReportListRow> { given });
    ASSERT_EQ(list->rowModel()->size(), 1);
    EXPECT_EQ(list->rowModel()->row(0).title, QStringLiteral("Given"));
    EXPECT_EQ(list->rows().size(), 1);
    // A maker with a count of zero gives an empty list, and the given row from before is gone.
    list->setRows(0, maker);
    EXPECT_EQ(list->rowModel()->rowCount(), 0);
    EXPECT_TRUE(list->rows().isEmpty());
}
