// How long the everyday figure answers (sales, profit, expenses, GST, best sellers, dues,
// one customer, low stock and the health check) take on the large shop (20,000 products,
// 100,000 invoices, 400,000 lines) with 10,000 parties, each beside the same SQL run as
// bare prepared statements: what an answer adds to its queries is the building of its card.
#include "assistant/assistant_bench_shop.h"
#include "assistant/bare_queries.h"
#include "core/database/database_helper.h"
#include "core/database/posted_purchase.h"
#include "core/platform/clock.h"
#include "core/platform/platform_services.h"
#include "features/assistant/services/ai_answer_support.h"
#include "features/assistant/services/answers/figure_answers.h"
#include "features/assistant/services/execution_ai_executor.h"

#include <QtCore/QTemporaryDir>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <functional>
#include <vector>

namespace {

using namespace tarvello;

// Runs each figure answer's handler against a prepared shop, and the SQL written out for that
// answer against the same shop, so that the two times can be compared. The table in answers() ties
// a handler to its timeframe and to the function that builds its queries; kRegistered turns each
// entry into a BM_Answer and a BM_BareSql benchmark before main starts. The shop is built once, on
// the first call of largeShop, and shared from then on. A change to a handler's SQL has to be
// repeated in its query function here, or the pair no longer measures the same reads.
const QString kOwner = QStringLiteral("local_default_user");

// Built once: the large shop with its lines named after their products, bills in mixed
// payment methods with tax, one in a hundred cancelled and one in two hundred a draft;
// 10,000 parties (9,000 customers with phones, 1,000 suppliers); one bill in ten owed by a
// customer (pending, part-paid or overdue, part-paid ones with 150 received); one product
// in forty under its minimum, one in a hundred empty and one in fifty inactive; 400
// purchase bills with tax, one in forty cancelled; a year of expenses in ten categories,
// one in twenty rejected.
std::shared_ptr<sqlite::Database> largeShop()
{
    // Declared before db so that it is destroyed after it: the database is let go first, then its
    // folder is removed. The lambda can use folder without a capture because it is static.
    static QTemporaryDir folder;
    static std::shared_ptr<sqlite::Database> db = [] {
        std::shared_ptr<sqlite::Database> shop = bench::openAssistantShop(folder.filePath(QStringLiteral("shop.db")));
        // The remainders of rowid decide which bill gets which state. Bills with rowid % 10 = 3
        // leave 3, 13 or 23 on division by 30, hence pending, part-paid and overdue; bill 13 goes
        // to c13 with 150 paid and 250 left of 400. Those rows never meet the cancelled (% 100 =
        // 0) or draft (% 200 = 5) ones, so the later update undoes neither. ANALYZE follows the
        // data so that the planner's statistics describe it, and the checkpoint moves the log into
        // the database file before reads are timed.
        shop->exec(QStringLiteral(R"(
UPDATE invoice_items SET item_name_snapshot = 'Product ' || substr(product_id, 2);
UPDATE invoices SET payment_method = CASE rowid % 4 WHEN 0 THEN 'UPI' WHEN 1 THEN 'Cash' WHEN 2 THEN 'Card'
       ELSE NULL END, tax_amount = 19, subtotal = 381;
UPDATE invoices SET status = 'cancelled' WHERE rowid % 100 = 0;
UPDATE invoices SET status = 'draft' WHERE rowid % 200 = 5;
WITH RECURSIVE n(k) AS (SELECT 0 UNION ALL SELECT k + 1 FROM n WHERE k < 9999)
INSERT INTO contacts (id, name, type, phone, created_at)
SELECT 'c' || k, 'Party ' || k, CASE WHEN k >= 9000 THEN 'vendor' ELSE 'customer' END,
       CASE WHEN k >= 9000 THEN NULL ELSE '98' || k END, '2025-01-01T00:00:00.000' FROM n;
UPDATE invoices SET contact_id = 'c' || (rowid % 9000), customer_name = NULL,
       status = CASE rowid % 30 WHEN 3 THEN 'pending' WHEN 13 THEN 'partially_paid' ELSE 'overdue' END,
       paid_amount = CASE WHEN rowid % 30 = 13 THEN 150 ELSE 0 END,
       remaining_amount = CASE WHEN rowid % 30 = 13 THEN 250 ELSE 400 END
WHERE rowid % 10 = 3;
UPDATE products SET min_stock = 2000000 WHERE rowid % 40 = 0;
UPDATE products SET current_stock = 0 WHERE rowid % 100 = 7;
UPDATE products SET is_active = 0 WHERE rowid % 50 = 9;
INSERT INTO contacts (id, name, type, created_at) VALUES ('v1', 'Wholesaler', 'vendor', '2025-01-01T00:00:00.000');
WITH RECURSIVE n(k) AS (SELECT 0 UNION ALL SELECT k + 1 FROM n WHERE k < 399)
INSERT INTO purchases (id, supplier_id, date, status, tax_amount, total_amount, created_at)
SELECT 'pb' || k, 'v1', date('2025-04-01', '+' || (k % 365) || ' days') || 'T11:00:00.000',
       CASE WHEN k % 40 = 0 THEN 'cancelled' ELSE 'paid' END, 900, 10000, '2025-04-01T00:00:00.000' FROM n;
WITH RECURSIVE n(k) AS (SELECT 0 UNION ALL SELECT k + 1 FROM n WHERE k < 9)
INSERT INTO expense_categories (id, name) SELECT 'k' || k, 'Category ' || k FROM n;
WITH RECURSIVE n(k) AS (SELECT 0 UNION ALL SELECT k + 1 FROM n WHERE k < 3649)
INSERT INTO expenses (id, amount, date, payment_method, status, category_id, created_at)
SELECT 'e' || k, 100 + k % 50, date('2025-04-01', '+' || (k % 365) || ' days') || 'T09:00:00.000', 'Cash',
       CASE WHEN k % 20 = 0 THEN 'Rejected' ELSE NULL END, 'k' || (k % 11), '2025-04-01T00:00:00.000' FROM n;
ANALYZE;
PRAGMA wal_checkpoint(TRUNCATE);
)"));
        return shop;
    }();
    return db;
}

using bench::BareQuery;

// One row of the table below, filled by position, so the order of the fields matters. The name
// becomes part of the benchmark's name and heads its printed plans.
struct NamedAnswer
{
    const char *name;
    AiQueryResult (*handler)(const AiHandlerContext &);
    AiTimeframe timeframe = AiTimeframe::allTime;
    // The parsed customer name of a customer question.
    const char *customer = nullptr;
    // The answer's queries as it runs them; built when the benchmark runs, so that the
    // clock and the period are those of the answer.
    std::function<std::vector<BareQuery>(AiTimeframe)> queries;
};

// The owner comes first because the owner condition stands before the period in the SQL, and
// SQLite fills plain question marks from left to right. The values of `more` are added one by one,
// not as a nested list.
QVariantList ownerAnd(const QVariantList &more)
{
    QVariantList values { kOwner };
    values.append(more);
    return values;
}

// The column is given with its table alias where a query joins tables. The returned sql is glued
// straight onto a finished condition, so it brings its own AND; when it is empty there is no date
// condition and some queries turn to the kept totals instead.
AiPeriodFilter periodOf(AiTimeframe timeframe, const char *column)
{
    return ExecutionAiExecutor::_getPeriodFilter(timeframe, QString::fromLatin1(column));
}

// Gives three sums: profit on products with a purchase price, sales of those products, and sales
// of all joined products. A product without a purchase price adds nothing to the first two.
// Without a period the kept totals per product are enough: 10 pieces with gross 120 and cost 10
// give 120 - 10 * 10 = 20. With a period the lines themselves are read, and 10 * (12 - 10) gives
// the same 20.
BareQuery profitQuery(AiTimeframe timeframe)
{
    const AiPeriodFilter period = periodOf(timeframe, "i.date");
    if (period.sql.isEmpty())
        return { QStringLiteral(
                     "SELECT COALESCE(SUM(CASE WHEN COALESCE(p.purchase_price, 0) > 0 THEN s.gross - "
                     "s.quantity * p.purchase_price ELSE 0 END), 0), COALESCE(SUM(CASE WHEN "
                     "COALESCE(p.purchase_price, 0) > 0 THEN s.total ELSE 0 END), 0), COALESCE(SUM(s.total), "
                     "0) FROM sale_totals s JOIN products p ON p.id = s.product_id WHERE s.paid = 1 AND ")
                + aiOwnerScanFilter(QStringLiteral("s.")),
            { kOwner } };
    // SQLite does not reorder a CROSS JOIN, so the bills of the period are found first and then
    // their lines. INDEXED BY makes the statement fail to prepare if idx_products_line_figures is
    // missing, so a renamed index shows up here at once.
    return { QStringLiteral("SELECT COALESCE(SUM(CASE WHEN COALESCE(p.purchase_price, 0) > 0 "
                            "THEN ii.quantity * (ii.unit_price - p.purchase_price) ELSE 0 END), 0), "
                            "COALESCE(SUM(CASE WHEN COALESCE(p.purchase_price, 0) > 0 THEN ii.total ELSE 0 END), 0), "
                            "COALESCE(SUM(ii.total), 0) FROM invoices i "
                            "CROSS JOIN invoice_items ii ON ii.invoice_id = i.id JOIN products p INDEXED BY "
                            "idx_products_line_figures ON p.id = ii.product_id WHERE ")
            + aiOwnerScanFilter(QStringLiteral("i.")) + QStringLiteral(" AND LOWER(i.status) = 'paid'") + period.sql,
        ownerAnd(period.values) };
}

// Expenses without a status count. The IS NULL test is needed for them, since NULL != 'rejected'
// is itself NULL and would drop the row. There is no owner condition, so only the period's values
// are bound.
BareQuery expenseQuery(AiTimeframe timeframe)
{
    const AiPeriodFilter period = periodOf(timeframe, "date");
    return { QStringLiteral("SELECT COALESCE(SUM(amount), 0), COUNT(*) FROM expenses "
                            "WHERE (status IS NULL OR LOWER(status) != 'rejected')")
            + period.sql,
        period.values };
}

// One row: the amount still owed and the number of bills it is spread over. The owner condition
// holds the single question mark.
BareQuery owedQuery()
{
    return { QStringLiteral("SELECT COALESCE(SUM(") + aiRemainingAmountSql()
            + QStringLiteral("), 0), COUNT(*) FROM invoices WHERE ") + aiOwnerScanFilter() + QStringLiteral(" AND ")
            + aiOwedInvoiceCondition(),
        { kOwner } };
}

// At or under the minimum, or at most 5 pieces, with missing figures read as 0. Stock 30 with
// minimum 40 is low, stock 4 with no minimum is low, stock 6 with no minimum is not. The outer
// brackets matter because the text is joined to other conditions with AND.
const QString kRunningLow
    = QStringLiteral("(COALESCE(current_stock, 0) <= COALESCE(min_stock, 0) OR COALESCE(current_stock, 0) <= 5)");

// A row of the kept totals can stand for several bills, so they are counted with SUM(bills), where
// the invoices are counted with COUNT(*). Both forms put bills without a payment method under
// 'Cash'.
std::vector<BareQuery> salesQueries(AiTimeframe timeframe)
{
    const AiPeriodFilter period = periodOf(timeframe, "date");
    if (period.sql.isEmpty())
        return { { QStringLiteral("SELECT COALESCE(NULLIF(payment_method, X''), 'Cash') AS method, "
                                  "COALESCE(SUM(total), 0) AS amount, SUM(bills) FROM sale_totals_bills WHERE ")
                + aiOwnerScanFilter() + QStringLiteral(" GROUP BY method ORDER BY amount DESC, method"),
            { kOwner } } };
    return { { QStringLiteral("SELECT COALESCE(payment_method, 'Cash') AS method, COALESCE(SUM(total_amount), 0) AS "
                              "amount, COUNT(*) FROM invoices WHERE ")
            + aiOwnedSaleScanCondition() + period.sql + QStringLiteral(" GROUP BY method ORDER BY amount DESC, method"),
        ownerAnd(period.values) } };
}

// The total first, then the five largest categories. The left join keeps expenses whose category
// is not found: e10 in the shop points at k10 while the categories inserted run from k0 to k9, so
// it falls in the group with a null name.
std::vector<BareQuery> expensesQueries(AiTimeframe timeframe)
{
    const AiPeriodFilter period = periodOf(timeframe, "e.date");
    return {
        expenseQuery(timeframe),
        { QStringLiteral("SELECT c.name AS name, COALESCE(SUM(e.amount), 0) AS amount FROM expenses e LEFT JOIN "
                         "expense_categories c ON c.id = e.category_id WHERE (e.status IS NULL OR LOWER(e.status) != "
                         "'rejected')")
                + period.sql + QStringLiteral(" GROUP BY c.name ORDER BY amount DESC, name LIMIT 5"),
            period.values },
    };
}

// Tax on sales with the amounts it belongs to, then tax on purchases. Both tables have a column
// called date, so one period text serves both, but only the sales side binds the owner.
std::vector<BareQuery> gstQueries(AiTimeframe timeframe)
{
    const AiPeriodFilter period = periodOf(timeframe, "date");
    return {
        { QStringLiteral("SELECT COALESCE(SUM(tax_amount), 0), COALESCE(SUM(subtotal), 0), "
                         "COALESCE(SUM(total_amount), 0), COUNT(*) FROM invoices WHERE ")
                + aiOwnedSaleScanCondition() + period.sql,
            ownerAnd(period.values) },
        { QStringLiteral("SELECT COALESCE(SUM(tax_amount), 0) FROM purchases WHERE ") + postedPurchaseCondition()
                + period.sql,
            period.values },
    };
}

// The item's name falls back from the kept name to the product's present name and then to 'Item'.
// Grouping is by that final name, so products that share one are added together.
std::vector<BareQuery> topSellingQueries(AiTimeframe)
{
    return { { QStringLiteral("SELECT COALESCE(NULLIF(s.item_name, ''), (SELECT NULLIF(p.name, '') FROM products p "
                              "WHERE p.id = s.product_id), 'Item') AS item, COALESCE(SUM(s.quantity), 0) AS quantity, "
                              "COALESCE(SUM(s.total), 0) FROM sale_totals s WHERE ")
            + aiOwnerScanFilter(QStringLiteral("s."))
            + QStringLiteral(" GROUP BY item ORDER BY quantity DESC, item LIMIT 5"),
        { kOwner } } };
}

// The fallback party name is bound first because its question mark stands in the SELECT list,
// ahead of the owner's in the WHERE. SUM(SUM(...)) OVER () adds up the groups before LIMIT cuts
// them: with seven parties owing 250 each, five rows come back and each carries the full 1750.
std::vector<BareQuery> pendingQueries(AiTimeframe)
{
    const QString remaining = aiRemainingAmountSql(QStringLiteral("i."));
    return { { QStringLiteral("SELECT COALESCE(NULLIF(TRIM(c.name), ''), NULLIF(TRIM(i.customer_name), ''), ?) AS "
                              "party, c.id, c.phone, COALESCE(SUM(")
            + remaining + QStringLiteral("), 0) AS due, MAX(i.date), SUM(SUM(") + remaining
            + QStringLiteral(")) OVER (), SUM(COUNT(*)) OVER () FROM invoices i LEFT JOIN contacts c ON c.id = "
                             "i.contact_id WHERE ")
            + aiOwnerScanFilter(QStringLiteral("i.")) + QStringLiteral(" AND ")
            + aiOwedInvoiceCondition(QStringLiteral("i."))
            + QStringLiteral(" GROUP BY party, c.id, c.phone ORDER BY due DESC, party LIMIT 5"),
        { QStringLiteral("Walk-in Customer"), kOwner } } };
}

// The second query binds c8999 directly instead of using the id the first one finds. It is the id
// the shop gives to 'Party 8999', so both places here and the customer name in answers() must
// change together.
std::vector<BareQuery> customerQueries(AiTimeframe)
{
    return {
        { QStringLiteral("SELECT id, name, phone, email FROM contacts WHERE ") + aiOwnerScanFilter()
                + QStringLiteral(" AND LOWER(name) LIKE ? ESCAPE '\\' ORDER BY rowid LIMIT 1"),
            { kOwner, aiContainsPattern(QStringLiteral("Party 8999")) } },
        { QStringLiteral("SELECT COALESCE(SUM(") + aiRemainingAmountSql()
                + QStringLiteral("), 0), COUNT(*) FROM invoices WHERE contact_id = ? AND ") + aiOwedInvoiceCondition(),
            { QStringLiteral("c8999") } },
    };
}

// Missing stock is read as 0 and so sorts with the empty products, ahead of those with a few
// pieces left. Equal stocks are ordered by name, which fixes which eight are returned.
std::vector<BareQuery> lowStockQueries(AiTimeframe)
{
    return { { QStringLiteral("SELECT id, name, COALESCE(current_stock, 0) AS stock, min_stock, unit FROM products "
                              "WHERE ")
            + aiOwnerScanFilter() + QStringLiteral(" AND ") + aiActiveProductCondition() + QStringLiteral(" AND ")
            + kRunningLow + QStringLiteral(" ORDER BY stock, name LIMIT 8"),
        { kOwner } } };
}

// A comparison in SQLite yields 1 or 0, so summing it counts the rows where it holds. The
// running-low count also asks for stock above 0, which keeps an empty product out of it: stock 0
// adds to the first sum, stock 3 only to the second.
std::vector<BareQuery> healthQueries(AiTimeframe)
{
    return {
        profitQuery(AiTimeframe::allTime),
        expenseQuery(AiTimeframe::allTime),
        owedQuery(),
        { QStringLiteral("SELECT COUNT(*), COALESCE(SUM(COALESCE(current_stock, 0) <= 0), 0), "
                         "COALESCE(SUM(COALESCE(current_stock, 0) > 0 AND ")
                + kRunningLow + QStringLiteral("), 0) FROM products WHERE ") + aiOwnerScanFilter()
                + QStringLiteral(" AND ") + aiActiveProductCondition(),
            { kOwner } },
    };
}

// The list is static and const because the registered benchmarks keep pointers to its entries
// until the program ends. The query functions are only stored here; they run later, from
// BM_BareSql and printPlans.
const std::vector<NamedAnswer> &answers()
{
    static const std::vector<NamedAnswer> list = {
        { "sales/month", &detail::_executeSales, AiTimeframe::thisMonth, nullptr, &salesQueries },
        { "sales/all", &detail::_executeSales, AiTimeframe::allTime, nullptr, &salesQueries },
        { "profit/month", &detail::_executeProfit, AiTimeframe::thisMonth, nullptr,
            [](AiTimeframe timeframe) { return std::vector<BareQuery> { profitQuery(timeframe) }; } },
        { "profit/all", &detail::_executeProfit, AiTimeframe::allTime, nullptr,
            [](AiTimeframe timeframe) { return std::vector<BareQuery> { profitQuery(timeframe) }; } },
        { "expenses/month", &detail::_executeExpenses, AiTimeframe::thisMonth, nullptr, &expensesQueries },
        { "expenses/all", &detail::_executeExpenses, AiTimeframe::allTime, nullptr, &expensesQueries },
        { "gst/month", &detail::_executeGst, AiTimeframe::thisMonth, nullptr, &gstQueries },
        { "gst/all", &detail::_executeGst, AiTimeframe::allTime, nullptr, &gstQueries },
        { "topSelling", &detail::_executeTopSelling, AiTimeframe::allTime, nullptr, &topSellingQueries },
        { "pendingDues", &detail::_executePendingDues, AiTimeframe::allTime, nullptr, &pendingQueries },
        { "customer", &detail::_executeCustomerSpecific, AiTimeframe::allTime, "Party 8999", &customerQueries },
        { "lowStock", &detail::_executeLowStock, AiTimeframe::allTime, nullptr, &lowStockQueries },
        { "businessHealth", &detail::_executeBusinessHealth, AiTimeframe::allTime, nullptr, &healthQueries },
    };
    return list;
}

// The context is filled once, outside the timed loop, and handed unchanged to each call, so the
// figure covers the handler alone.
void BM_Answer(benchmark::State &state, const NamedAnswer *answer)
{
    const auto shop = largeShop();
    AiHandlerContext context;
    context.parsed.timeframe = answer->timeframe;
    if (answer->customer)
        context.parsed.customerName = QString::fromUtf8(answer->customer);
    context.database = shop;
    context.ownerId = kOwner;
    context.question = QStringLiteral("question");
    // Once before the timed runs, so that both sides start from the same warm pages.
    benchmark::DoNotOptimize(answer->handler(context));
    for (auto _ : state)
        benchmark::DoNotOptimize(answer->handler(context));
}

// The answer's SQL alone: each query prepared, bound and stepped through its rows.
void BM_BareSql(benchmark::State &state, const NamedAnswer *answer)
{
    const auto shop = largeShop();
    // Built before the timing starts, so the joining of the SQL text is not counted on this side.
    const std::vector<BareQuery> queries = answer->queries(answer->timeframe);
    bench::timeBareQueries(state, *shop, queries);
}

// The plan of every query, printed once before the runs.
void printPlans()
{
    // This runs before the benchmarks, so it is also what builds the shop, outside their time.
    const auto shop = largeShop();
    for (const NamedAnswer &answer : answers()) {
        bench::printQueryPlans(*shop, answer.name, answer.queries(answer.timeframe));
    }
    // Pushes the plans out before the benchmark library writes its own results, so that the two do
    // not mix when stdout is buffered.
    std::fflush(stdout);
}

// The constant exists for its initialiser, which registers the benchmarks before main hands over
// to the library. Names such as BM_Answer/sales/month let a filter on the command line pick one
// answer or a whole family. The iteration count is fixed at 10, so both sides of a pair run
// equally often.
const bool kRegistered = [] {
    for (const NamedAnswer &answer : answers()) {
        benchmark::RegisterBenchmark((std::string("BM_Answer/") + answer.name).c_str(), BM_Answer, &answer)
            ->Unit(benchmark::kMillisecond)
            ->Iterations(10);
        benchmark::RegisterBenchmark((std::string("BM_BareSql/") + answer.name).c_str(), BM_BareSql, &answer)
            ->Unit(benchmark::kMillisecond)
            ->Iterations(10);
    }
    return true;
}();

} // namespace

// An argument the library does not know ends the program with 1 before the plans are printed or
// the shop is built.
int main(int argc, char **argv)
{
    return bench::runBenchmarksAfter(argc, argv, printPlans);
}
