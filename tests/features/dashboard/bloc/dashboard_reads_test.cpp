// Home reads only the sales, products and expenses its figures can count: over a shop with
// old, open, oddly dated and oddly marked rows, each window's figures equal those computed
// from every row.
#include "dashboard_fixture.h"

#include "core/database/database_helper.h"
#include "core/database/parties_book.h"
#include "features/dashboard/presentation/bloc/dashboard_figures.h"

#include <nlohmann/json.hpp>

#include <algorithm>

using namespace tarvello;
using namespace tarvello::test;

namespace {

class HomeSalesReads : public DashboardDatabaseTest
{
protected:
    // The figures as computed from every stored invoice.
    DashboardLoaded fromEveryInvoice(const std::optional<QString> &timeframe)
    {
        DatabaseHelper &helper = DatabaseHelper::instance();
        const QDateTime now = clock->now();
        tarvello::DashboardReads reads;
        reads.invoices = helper.getInvoices();
        reads.products = helper.getProducts();
        reads.expenses = helper.getExpenses();
        const DashboardWindow window = chooseDashboardWindow(
            timeframe ? std::optional<QString>(timeframe->isNull() ? QStringLiteral("") : *timeframe) : std::nullopt,
            reads.invoices, now);
        reads.profitAndLoss = helper.getProfitAndLossReport(window.start, window.end);
        reads.purchases = helper.getPurchases(window.start, window.end);
        reads.contacts = helper.getContacts();
        return computeDashboardFigures(window, reads, now);
    }
    void addRawInvoice(const QString &id, const QVariant &date, const QVariant &status, double total, double paid)
    {
        db()->execute(QStringLiteral("INSERT INTO invoices (id, invoice_number, date, status, total_amount, "
                                     "subtotal, paid_amount, remaining_amount, created_at) "
                                     "VALUES (?, ?, ?, ?, ?, ?, ?, 0, 'x')"),
            { id, QString(QStringLiteral("INV-") + id), date, status, total, total, paid });
    }
    // Now is Wednesday 1 April 2026, 10:00.
    void addShop()
    {
        int n = 0;
        const auto id = [&n] { return QStringLiteral("s%1").arg(++n, 3, 10, QLatin1Char('0')); };
        const QString paid = QStringLiteral("paid");
        const QString pending = QStringLiteral("pending");
        // History: paid, still owed, cancelled and draft bills of past years.
        for (int days : { 900, 400, 90, 40, 33, 31, 29 }) {
            addInvoice(id(), at(-days), paid, 100 + days, 100 + days, 0, QStringLiteral("Cash"));
            addInvoice(id(), at(-days, 3600), pending, 50 + days, 10, 40 + days, QStringLiteral("UPI"));
            addInvoice(id(), at(-days, 7200), pending, 70 + days, 20, 0);
            addInvoice(id(), at(-days, 60), QStringLiteral("cancelled"), 999, 0, 999);
            addInvoice(id(), at(-days, 120), QStringLiteral("draft"), 888, 0, 888);
        }
        // Around the week's and today's edges, and tomorrow.
        for (const auto &[days, seconds] : std::vector<std::pair<int, int>> {
                 { -8, 0 }, { -7, -60 }, { -7, 60 }, { -3, 0 }, { -1, 0 }, { 0, -36001 }, { 0, -60 }, { 1, 0 } }) {
            addInvoice(id(), at(days, seconds), paid, 200 + days, 200 + days, 0,
                seconds % 2 ? QStringLiteral("Card") : QStringLiteral("Cash"));
            addInvoice(id(), at(days, seconds + 5), QStringLiteral("partial"), 300, 100, 200);
        }
        // Dates written with a zone, a leading space, or not as a date; statuses marked
        // "paid" in other cases and spacing, or as a number.
        for (const QString &date : { QStringLiteral("2026-03-25T04:00:00+05:30"),
                 QStringLiteral("2026-03-24T23:30:00-11:00"), QStringLiteral("2026-03-31T20:00:00Z"),
                 QStringLiteral("2026-02-27T23:00:00-12:00"), QString(QStringLiteral(" ") + at(-2)),
                 QString(QStringLiteral("\t") + at(-400)), QStringLiteral("yesterday"), QStringLiteral("") }) {
            addRawInvoice(id(), date, paid, 41, 41);
            addRawInvoice(id(), date, pending, 43, 0);
        }
        for (const QVariant &status : { QVariant(QStringLiteral("PAID ")), QVariant(QStringLiteral(" Paid")),
                 QVariant(QStringLiteral("paid\t")), QVariant(7) }) {
            addRawInvoice(id(), at(-500), status, 61, 0);
            addRawInvoice(id(), at(-2), status, 67, 0);
        }
        addRawInvoice(id(), QVariant(20260331), pending, 73, 0);
        addRawInvoice(id(), QVariant(QByteArray("2026-03-31")), paid, 79, 79);
        addExpense(QStringLiteral("e1"), at(-2), 30, QStringLiteral("Cash"), QStringLiteral("paid"));
        addExpense(QStringLiteral("e2"), at(-300), 20, {}, QStringLiteral("pending"));
        addContact(QStringLiteral("v1"), QStringLiteral("vendor"), 500);
    }
};

void expectSameFigures(const DashboardLoaded &got, const DashboardLoaded &want)
{
    EXPECT_EQ(got.timeframe, want.timeframe);
    EXPECT_DOUBLE_EQ(got.totalSales, want.totalSales);
    EXPECT_DOUBLE_EQ(got.netProfit, want.netProfit);
    EXPECT_DOUBLE_EQ(got.netMarginPercent, want.netMarginPercent);
    EXPECT_DOUBLE_EQ(got.totalPurchases, want.totalPurchases);
    EXPECT_DOUBLE_EQ(got.customerDues, want.customerDues);
    EXPECT_DOUBLE_EQ(got.cashInHand, want.cashInHand);
    EXPECT_DOUBLE_EQ(got.onlineCollections, want.onlineCollections);
    EXPECT_DOUBLE_EQ(got.supplierDues, want.supplierDues);
    EXPECT_EQ(got.salesChartValues, want.salesChartValues);
    EXPECT_EQ(got.salesChartLabels, want.salesChartLabels);
    EXPECT_EQ(got.lowStockCount, want.lowStockCount);
    // The same rows in the same order of dates (bills of one date in either order).
    const auto listed = [](const std::vector<JsonMap> &rows) {
        std::vector<std::pair<std::string, std::string>> dated;
        for (const JsonMap &row : rows)
            dated.emplace_back(row["date"].dump(), row.dump());
        std::vector<std::string> dates;
        for (const auto &[date, whole] : dated)
            dates.push_back(date);
        std::sort(dated.begin(), dated.end());
        return std::make_pair(dates, dated);
    };
    EXPECT_EQ(listed(got.recentInvoices), listed(want.recentInvoices));
}

// Products and expenses of every kind the alerts and the cash figures tell apart.
class HomeStockAndExpenseReads : public HomeSalesReads
{
protected:
    void addRawProduct(const QString &id, const QVariant &stock, const QVariant &minStock,
        const QVariant &trackStock = QVariant(1), const QVariant &expiry = {}, int active = 1)
    {
        db()->execute(QStringLiteral("INSERT INTO products (id, name, current_stock, min_stock, track_stock, "
                                     "expiry_date, is_active, created_at) VALUES (?, ?, ?, ?, ?, ?, ?, 'x')"),
            { id, QString(QStringLiteral("Item ") + id), stock, minStock, trackStock, expiry, active });
    }
    void addRawExpense(const QString &id, const QVariant &date, const QVariant &status, const QVariant &amount,
        const QVariant &method = {})
    {
        db()->execute(QStringLiteral("INSERT INTO expenses (id, description, amount, date, payment_method, status, "
                                     "created_at) VALUES (?, 'Expense', ?, ?, ?, ?, 'x')"),
            { id, amount, date, method, status });
    }
    void addStockAndExpenses()
    {
        int n = 0;
        const auto id = [&n] { return QStringLiteral("p%1").arg(++n, 3, 10, QLatin1Char('0')); };
        const QVariant none;
        const QString soon = QStringLiteral("2026-05-01");
        // Above, at and below the level (min_stock, or 5), ties of stock, expiring ones.
        for (const auto &[stock, minimum] : std::vector<std::pair<QVariant, QVariant>> { { 50, 0 }, { 6, 0 }, { 5, 0 },
                 { 3, 0 }, { 3, 0 }, { 0, 0 }, { -2, 0 }, { none, 0 }, { 20, 10 }, { 10, 10 }, { 10.5, 10 }, { 4, -4 },
                 { 6, none }, { 5, none }, { 4.99, 5 } }) {
            addRawProduct(id(), stock, minimum);
            addRawProduct(id(), stock, minimum, 1, soon);
        }
        // Services keep no stock, whatever their column holds; other track_stock values.
        addRawProduct(id(), 0, 0, 0);
        addRawProduct(id(), QStringLiteral("n/a"), 0, 0);
        addRawProduct(id(), 0, 0, 0.0);
        addRawProduct(id(), 100, 0, none);
        addRawProduct(id(), 1, 0, none);
        addRawProduct(id(), 1, 0, 2);
        // Deactivated products are never listed.
        addRawProduct(id(), 0, 0, 1, none, 0);
        // Expenses: paid in and before each window, still owed in any spelling, rejected,
        // dated oddly or left blank.
        const QString paid = QStringLiteral("paid");
        for (int days : { 0, -1, -2, -6, -8, -10, -29, -40, -300 }) {
            addRawExpense(id(), at(days, -60), paid, 10 + days, QStringLiteral("Cash"));
            addRawExpense(id(), at(days, -120), none, 20 + days, QStringLiteral("UPI"));
            addRawExpense(id(), at(days, -180), QStringLiteral("rejected"), 30);
        }
        for (const QString &status : { QStringLiteral("pending"), QStringLiteral("PENDING"),
                 QStringLiteral(" Unpaid\t"), QStringLiteral("unpaid"), QStringLiteral("not pending") })
            addRawExpense(id(), at(-300), status, 7);
        addRawExpense(id(), at(-300), 3, 9);
        for (const QVariant &date :
            { QVariant(QString(QStringLiteral(" ") + at(-1))), QVariant(20260331), QVariant(QByteArray("2026-03-31")),
                QVariant(QStringLiteral("yesterday")), QVariant(QStringLiteral("")) }) {
            addRawExpense(id(), date, paid, 11, QStringLiteral("Cash"));
            addRawExpense(id(), date, QStringLiteral("pending"), 13);
        }
    }
};

void expectSameLists(const DashboardLoaded &got, const DashboardLoaded &want)
{
    const auto ids = [](const std::vector<JsonMap> &rows) {
        std::vector<std::string> listed;
        for (const JsonMap &row : rows)
            listed.push_back(row.dump());
        return listed;
    };
    EXPECT_EQ(ids(got.lowStockProducts), ids(want.lowStockProducts));
    EXPECT_EQ(ids(got.outOfStockProducts), ids(want.outOfStockProducts));
    EXPECT_EQ(got.outOfStockCount, want.outOfStockCount);
}

} // namespace

TEST_F(HomeStockAndExpenseReads, EveryWindowListsAndCountsWhatEveryRowWouldGive)
{
    addShop();
    addStockAndExpenses();
    for (const std::optional<QString> &timeframe : { std::optional<QString>(),
             std::optional<QString>(QStringLiteral("Today")), std::optional<QString>(QStringLiteral("Weekly")),
             std::optional<QString>(QStringLiteral("Monthly")), std::optional<QString>(QStringLiteral("")) }) {
        SCOPED_TRACE(timeframe ? timeframe->toStdString() : std::string("(none)"));
        const DashboardLoaded want = fromEveryInvoice(timeframe);
        const DashboardLoaded got = loaded(timeframe);
        expectSameFigures(got, want);
        expectSameLists(got, want);
    }
    // The reads leave rows out, and the figures still count something of each kind.
    DatabaseHelper &helper = DatabaseHelper::instance();
    EXPECT_LT(helper.getStockAlertCandidates().size(), helper.getProducts().size());
    EXPECT_LT(helper.getExpenseFigureRows(QStringLiteral("2026-03-23")).size(), helper.getExpenses().size());
    const DashboardLoaded week = loaded(QStringLiteral("Weekly"));
    EXPECT_GT(week.lowStockCount, 10);
    EXPECT_GT(week.outOfStockCount, 3);
    EXPECT_GT(week.supplierDues, 4 * 7 + 5 * 13.0);
}

TEST_F(HomeStockAndExpenseReads, AColumnThatIsNotANumberStillFailsTheLoad)
{
    // Each row is alone in the shop; a stocked product above its level is judged on its
    // columns all the same.
    const struct
    {
        QVariant stock, minimum, track;
        bool fails;
    } cases[] = {
        { 50, QStringLiteral("lots"), 1, true },
        { QStringLiteral("many"), 0, 1, true },
        { 50, 0, QStringLiteral("yes"), true },
        { QStringLiteral("many"), QStringLiteral("lots"), 0, false }, // a service
        { 50, 0, 1, false },
    };
    int n = 0;
    for (const auto &c : cases) {
        const QString id = QStringLiteral("x%1").arg(++n);
        SCOPED_TRACE(id.toStdString());
        addRawProduct(id, c.stock, c.minimum, c.track);
        EXPECT_EQ(std::holds_alternative<DashboardError>(load(QStringLiteral("Weekly"))), c.fails);
        db()->execute(QStringLiteral("DELETE FROM products WHERE id = ?"), { id });
    }
    // An old paid expense whose amount is not a number counts nowhere; one of the window
    // fails the load.
    addRawExpense(QStringLiteral("old"), at(-300), QStringLiteral("paid"), QStringLiteral("lots"));
    EXPECT_TRUE(std::holds_alternative<DashboardLoaded>(load(QStringLiteral("Weekly"))));
    addRawExpense(QStringLiteral("e"), at(-1), QStringLiteral("paid"), QStringLiteral("lots"));
    EXPECT_TRUE(std::holds_alternative<DashboardError>(load(QStringLiteral("Weekly"))));
}

TEST_F(HomeSalesReads, EveryWindowCountsWhatEveryInvoiceWouldGive)
{
    addShop();
    for (const std::optional<QString> &timeframe :
        { std::optional<QString>(), std::optional<QString>(QStringLiteral("Today")),
            std::optional<QString>(QStringLiteral("Weekly")), std::optional<QString>(QStringLiteral("Monthly")),
            std::optional<QString>(QStringLiteral("")), std::optional<QString>(QStringLiteral("Yearly")) }) {
        SCOPED_TRACE(timeframe ? timeframe->toStdString() : std::string("(none)"));
        const DashboardLoaded want = fromEveryInvoice(timeframe);
        expectSameFigures(loaded(timeframe), want);
    }
    // The shop has sales of today, so without a request the window is today's; and the
    // history counts in the dues.
    EXPECT_EQ(loaded().timeframe, QStringLiteral("Today"));
    EXPECT_GT(loaded().customerDues, 1000.0);
}

TEST_F(HomeSalesReads, WithoutSalesOfTodayTheWeekIsReadAndChosen)
{
    addInvoice(QStringLiteral("old"), at(-400), QStringLiteral("pending"), 100, 0, 100);
    addInvoice(QStringLiteral("wk"), at(-6), QStringLiteral("paid"), 80, 80, 0, QStringLiteral("Cash"));
    addInvoice(QStringLiteral("gone"), at(-9), QStringLiteral("paid"), 70, 70, 0, QStringLiteral("Cash"));
    const DashboardLoaded figures = loaded();
    expectSameFigures(figures, fromEveryInvoice(std::nullopt));
    EXPECT_EQ(figures.timeframe, QStringLiteral("Weekly"));
    EXPECT_DOUBLE_EQ(figures.cashInHand, 80.0);
    EXPECT_DOUBLE_EQ(figures.customerDues, 100.0);
    ASSERT_EQ(figures.recentInvoices.size(), 3u);
    EXPECT_EQ(figures.recentInvoices.back()["id"].get<std::string>(), "old");
}

// The day a load reads from: the window's start or today's, two days earlier; none for a
// window that counts every date.
TEST(DashboardReadsFrom, TheWindowsStartLessTwoDays)
{
    const QDateTime now(QDate(2026, 4, 1), QTime(10, 0));
    const struct
    {
        std::optional<QString> requested;
        std::optional<QString> from;
    } cases[] = {
        { std::nullopt, QStringLiteral("2026-03-23") },
        { QStringLiteral("Weekly"), QStringLiteral("2026-03-23") },
        { QStringLiteral("Today"), QStringLiteral("2026-03-30") },
        { QStringLiteral("Monthly"), QStringLiteral("2026-02-27") },
        { QStringLiteral(""), std::nullopt },
        { QStringLiteral("Yearly"), std::nullopt },
    };
    for (const auto &c : cases)
        EXPECT_EQ(dashboardReadsFrom(c.requested, now), c.from) << (c.requested ? c.requested->toStdString() : "-");
}

namespace {

// Suppliers that share their names with customers, bills by id and by name alone, opening
// amounts on either side, a payment towards one, and types spelt in other ways.
class HomeSupplierDues : public HomeSalesReads
{
protected:
    void addBill(const QString &id, const QVariant &contactId, const QString &name, double remaining)
    {
        db()->execute(QStringLiteral("INSERT INTO invoices (id, invoice_number, date, status, total_amount, "
                                     "subtotal, paid_amount, remaining_amount, contact_id, customer_name, created_at) "
                                     "VALUES (?, ?, ?, 'pending', ?, ?, 0, ?, ?, ?, 'x')"),
            { id, QString(QStringLiteral("INV-") + id), at(-40), remaining, remaining, remaining, contactId, name });
    }
    void addSuppliers()
    {
        const QString sharma = QStringLiteral("Sharma Traders");
        addContact(QStringLiteral("c1"), QStringLiteral("customer"), 70, sharma);
        addContact(QStringLiteral("v1"), QStringLiteral("vendor"), 500, sharma);
        // The customer's own bills, by its id: never the supplier's.
        addBill(QStringLiteral("b1"), QStringLiteral("c1"), sharma, 300);
        addPurchase(QStringLiteral("p1"), at(-40), QStringLiteral("pending"), 90, QStringLiteral("c1"), sharma);
        // Bills by name alone (no id, or the id of no party) count for every party of the name.
        addBill(QStringLiteral("b2"), QVariant(), QStringLiteral(" sharma TRADERS "), 40);
        addBill(QStringLiteral("b3"), QStringLiteral("gone"), sharma, 25);
        // The supplier's own: a purchase by id, and 100 paid towards its opening amount.
        addPurchase(QStringLiteral("p2"), at(-40), QStringLiteral("pending"), 200, QStringLiteral("v1"), sharma);
        db()->execute(QStringLiteral("INSERT INTO purchase_payments (id, purchase_id, supplier_id, amount, date, "
                                     "created_at) VALUES ('op', 'opening_reridar', 'v1', 100, ?, 'x')"),
            { at(-30) });
        // Other spellings of the type, a debit opening, a name in Devanagari, and near misses.
        addContact(QStringLiteral("v2"), QStringLiteral(" VENDOR "), 30);
        addContact(QStringLiteral("v3"), QStringLiteral("Vendor"), 20);
        db()->execute(QStringLiteral("UPDATE contacts SET opening_reridar_type = 'dr' WHERE id = 'v3'"));
        addContact(QStringLiteral("v4"), QStringLiteral("vendor"), 0, QStringLiteral("शर्मा स्टोर"));
        addBill(QStringLiteral("b4"), QVariant(), QStringLiteral("शर्मा स्टोर"), 11);
        addContact(QStringLiteral("n1"), QStringLiteral("vendors"), 1000);
        addContact(QStringLiteral("n2"), QStringLiteral("supplier"), 1000);
    }
};

} // namespace

TEST_F(HomeSupplierDues, EachSupplierOwesWhatThePartyListGivesItAndNoCustomersBill)
{
    addSuppliers();
    // v1: 500 opening less 100 paid, 200 purchased, 40 + 25 by name; v2: 30; v3 is owed
    // nothing (a debit opening); v4: 11 by name. The customer's 300 and 90 are its own.
    const double want = 400 + 200 + 65 + 30 + 11;
    for (const std::optional<QString> &timeframe : { std::optional<QString>(),
             std::optional<QString>(QStringLiteral("Monthly")), std::optional<QString>(QStringLiteral("")) }) {
        SCOPED_TRACE(timeframe ? timeframe->toStdString() : std::string("(none)"));
        const DashboardLoaded got = loaded(timeframe);
        EXPECT_DOUBLE_EQ(got.supplierDues, want);
        EXPECT_DOUBLE_EQ(got.supplierDues, fromEveryInvoice(timeframe).supplierDues);
    }
    // Only the rows that may be suppliers are read, each with its balance as every party's
    // read gives it.
    DatabaseHelper &helper = DatabaseHelper::instance();
    QHash<QString, double> listed;
    for (const JsonMap &party : helper.getContacts())
        listed.insert(QString::fromStdString(party["id"].get<std::string>()), party["pending_due"].get<double>());
    const std::vector<books::PartyDue> suppliers
        = books::PartiesBook(books::helperContext(*db())).getSupplierBalances();
    QStringList read;
    for (const books::PartyDue &party : suppliers) {
        read.append(party.id);
        EXPECT_DOUBLE_EQ(party.pendingDue, listed.value(party.id, -1)) << party.id.toStdString();
    }
    std::sort(read.begin(), read.end());
    EXPECT_EQ(read,
        QStringList({ QStringLiteral("n1"), QStringLiteral("v1"), QStringLiteral("v2"), QStringLiteral("v3"),
            QStringLiteral("v4") }));
}
