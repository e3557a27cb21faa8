// How long the advisor's GST scan and the answers on sales, dues and cash take on the large
// shop (20,000 products, 100,000 invoices, 400,000 lines), with the scan beside one SQL pass
// that sums line tax per invoice and beside a walk that reads each invoice's lines apart,
// and each answer beside the same SQL run as bare prepared statements: what an answer adds
// to its queries is the building of its card.
#include "assistant/assistant_bench_shop.h"
#include "assistant/bare_queries.h"
#include "core/database/database_helper.h"
#include "core/database/posted_invoice.h"
#include "core/platform/clock.h"
#include "core/platform/platform_services.h"
#include "core/services/ai/advisor/prakoria_predictive_service.h"
#include "core/utils/date_text.h"
#include "features/assistant/services/ai_answer_support.h"
#include "features/assistant/services/answers/dues_and_cash_answers.h"
#include "features/assistant/services/answers/sales_pulse_answers.h"

#include <QtCore/QTemporaryDir>

#include <benchmark/benchmark.h>

#include <nlohmann/json.hpp>

#include <cstdio>
#include <functional>
#include <vector>

namespace {

using namespace tarvello;

// Bound as the first value of the owner conditions below, and handed to the advisor and to each
// answer's context, so that both sides of a comparison read the same owner's rows.
const QString kOwner = QStringLiteral("local_default_user");
// The customer of the statement: the contact "Party 40" (c40), owing on fifty bills.
const QString kCustomer = QStringLiteral("party 40");

// Built once: the large shop, with one bill in ten open and owed by one of 2,000
// customers, 200 suppliers, and a year of expenses.
std::shared_ptr<sqlite::Database> largeShop()
{
    // Declared before the database handle, so it is destroyed after it: at exit the static handle
    // lets go of the file before the folder is removed.
    static QTemporaryDir folder;
    // The lambda runs on the first call alone; later calls hand out the same connection, so the
    // answers and the bare queries share one page cache.
    static std::shared_ptr<sqlite::Database> db = [] {
        std::shared_ptr<sqlite::Database> shop = bench::openAssistantShop(folder.filePath(QStringLiteral("shop.db")));
        // Contacts c0 to c1999 are customers and c2000 to c2199 vendors. A bill whose rowid is a
        // multiple of ten becomes pending with nothing paid: rowid 2040 gives 2040 % 10 = 0 and
        // goes to contact 2040 % 2000 = 40, as do 40, 4040 and so on. The product update leaves
        // one product in three with the code and rate it had. The 3,650 expenses fall ten to a day
        // from 2025-04-01 to 2026-03-31, and those with k % 20 = 0 are pending.
        shop->exec(QStringLiteral(R"(
WITH RECURSIVE n(k) AS (SELECT 0 UNION ALL SELECT k + 1 FROM n WHERE k < 2199)
INSERT INTO contacts (id, name, type, phone, opening_reridar, opening_reridar_type, created_at)
SELECT 'c' || k, 'Party ' || k, CASE WHEN k >= 2000 THEN 'vendor' ELSE 'customer' END, '98' || k, k % 7 * 100,
       CASE WHEN k >= 2000 THEN 'cr' ELSE 'dr' END, '2025-01-01T00:00:00.000' FROM n;
UPDATE invoices SET status = 'pending', paid_amount = 0, remaining_amount = total_amount,
       contact_id = 'c' || (rowid % 2000), payment_method = 'UPI' WHERE rowid % 10 = 0;
UPDATE invoices SET payment_method = 'Cash' WHERE rowid % 10 = 1;
UPDATE products SET hsn_code = '1006', tax_rate = 5 WHERE rowid % 3 != 0;
WITH RECURSIVE n(k) AS (SELECT 0 UNION ALL SELECT k + 1 FROM n WHERE k < 3649)
INSERT INTO expenses (id, amount, date, payment_method, status, created_at)
SELECT 'e' || k, 100 + k % 50, date('2025-04-01', '+' || (k % 365) || ' days') || 'T09:00:00.000', 'Cash',
       CASE WHEN k % 20 = 0 THEN 'pending' ELSE NULL END, '2025-04-01T00:00:00.000' FROM n;
PRAGMA wal_checkpoint(TRUNCATE);
)"));
        // The checkpoint that ends the script moves what was written from a write-ahead log into
        // the database file and empties the log, so timed reads need not look pages up in it.
        return shop;
    }();
    return db;
}

PrakoriaPredictiveService advisor()
{
    // The service gets functions, not values. The first call of the database function would build
    // the shop, which is why a benchmark has to call largeShop() itself before its timing loop.
    return PrakoriaPredictiveService({ .database = [] { return largeShop(); }, .ownerId = [] { return kOwner; } });
}

// Each of the three runs once before its timed runs, so that all start from the same warm
// pages and a heap already grown to the result's size.
void BM_GstAnomalyScan(benchmark::State &state)
{
    largeShop(); // built before the clock starts, not inside the first scan
    PrakoriaPredictiveService scanner = advisor();
    benchmark::DoNotOptimize(scanner.scanGstAnomalies(PredictiveAdvisor::kEveryAnomaly));
    for (auto _ : state)
        benchmark::DoNotOptimize(scanner.scanGstAnomalies(PredictiveAdvisor::kEveryAnomaly));
}
// A fixed count keeps the library from choosing the number of repeats by elapsed time, which for a
// scan of this size would make the length of a run hard to foresee.
BENCHMARK(BM_GstAnomalyScan)->Unit(benchmark::kMillisecond)->Iterations(5);

// The floor: one SQL pass that sums the line tax of every invoice.
void BM_LineTaxOnePass(benchmark::State &state)
{
    const auto db = largeShop();
    // Prepares the statement anew on each call, so preparing is part of the measured pass.
    const auto pass = [&db] {
        // The LEFT JOIN keeps an invoice that has no lines, and COALESCE turns its empty sum into
        // 0. A line of 2 units at 50 with a rate of 5 adds 2 * 50 * 5 / 100 = 5. An invoice with a
        // NULL status drops out, because NULL NOT IN (...) is not true.
        sqlite::Statement rows = db->prepare(QStringLiteral(
            "SELECT i.id, i.tax_amount, COALESCE(SUM(ii.quantity * ii.unit_price * ii.tax_rate / 100.0), 0) "
            "FROM invoices i LEFT JOIN invoice_items ii ON ii.invoice_id = i.id "
            "WHERE LOWER(i.status) NOT IN ('cancelled', 'draft') GROUP BY i.id"));
        double sum = 0.0;
        // Stepping to the end makes SQLite work out every group; a loop that stopped early would
        // time only part of the pass.
        while (rows.step())
            sum += rows.column(2).toDouble();
        // Returned so that DoNotOptimize has a result that depends on each row read.
        return sum;
    };
    benchmark::DoNotOptimize(pass());
    for (auto _ : state)
        benchmark::DoNotOptimize(pass());
}
BENCHMARK(BM_LineTaxOnePass)->Unit(benchmark::kMillisecond)->Iterations(5);

// The walk the scan replaced: every invoice's lines read with a query of its own.
void BM_GstScanPerInvoiceWalk(benchmark::State &state)
{
    const auto db = largeShop();
    const auto walk = [&db] {
        // Takes every invoice whatever its status, unlike the single pass above, which leaves out
        // cancelled and draft ones.
        const auto invoices = db->select(QStringLiteral("SELECT id FROM invoices ORDER BY date DESC"));
        // The product rows are read and dropped; reading them is part of the walk's cost.
        benchmark::DoNotOptimize(db->select(QStringLiteral("SELECT id, hsn_code FROM products")));
        // Prepared once per walk and bound again for each invoice, so the walk pays for many small
        // lookups and not for preparing the same text each time.
        sqlite::Statement lines
            = db->prepare(QStringLiteral("SELECT product_id, item_name_snapshot, quantity, unit_price, tax_rate FROM "
                                         "invoice_items WHERE invoice_id = ?"));
        double sum = 0.0;
        for (const sqlite::Row &invoice : invoices) {
            lines.bindAll({ invoice.value(0) });
            while (lines.step())
                sum += lines.column(2).toDouble() * lines.column(3).toDouble();
            // SQLite refuses new bindings on a statement that has been stepped and not reset, so
            // the reset has to come before the next invoice's bindAll.
            lines.reset();
        }
        return sum;
    };
    benchmark::DoNotOptimize(walk());
    for (auto _ : state)
        benchmark::DoNotOptimize(walk());
}
BENCHMARK(BM_GstScanPerInvoiceWalk)->Unit(benchmark::kMillisecond)->Iterations(3);

using bench::BareQuery;

// One answer and the SQL it is compared with. The benchmarks keep a pointer to an entry for the
// whole run, so entries must stay where they are once registered.
struct NamedAnswer
{
    // Becomes the part after the slash in the benchmark names, so it has to be unique for results
    // to be told apart; a suffix such as "/month" tells the timeframe used.
    const char *name;
    AiQueryResult (*handler)(const AiHandlerContext &);
    // Copied into the parsed question by contextOf. The queries do not read it, so changing the
    // period here means changing the dates in `queries` as well.
    AiTimeframe timeframe;
    // The answer's queries as it runs them; built when the benchmark runs, so that the
    // clock and the period are those of the answer. Empty for a card of fixed texts.
    std::function<std::vector<BareQuery>()> queries;
};

// Today's stored dates in `column`, with their two values after `before`.
BareQuery withToday(const QString &head, const QString &column, QVariantList before, const QString &tail = {})
{
    // The SQL is joined as head, day condition, tail, and the values follow in that order. So
    // `before` holds the values for the placeholders in `head`, and `tail` must have none, since
    // nothing is bound after the day's values. No text is put between the parts: the day condition
    // has to bring its own AND.
    const AiPeriodFilter day = aiDayFilter(platform::clock().now().date(), column);
    before.append(day.values);
    return { head + day.sql + tail, before };
}

QString remaining(const char *alias = "")
{
    // The alias is a prefix with its dot, as in "i."; the empty default suits queries over a
    // single table.
    return aiRemainingAmountSql(QString::fromLatin1(alias));
}

// The parties' computed balances, read as the party list reads them.
std::vector<BareQuery> partyBalanceQueries()
{
    // The order matters: the third statement is an UPDATE that fills empty supplier names from the
    // contacts, and the fourth then reads those names. Once filled, a row no longer matches, so
    // later rounds mostly pay for the search alone. The reads return plain rows without sums, as
    // adding up per party is not done in SQL. The last WHERE is a bare chain of ORs; a further AND
    // condition would need parentheses around it.
    return {
        { QStringLiteral("SELECT id, name, type, phone, opening_reridar, opening_reridar_type FROM contacts WHERE ")
                + aiOwnerFilter() + QStringLiteral(" ORDER BY name ASC"),
            { kOwner } },
        { QStringLiteral("SELECT contact_id, LOWER(customer_name), total_amount, paid_amount, remaining_amount, status "
                         "FROM invoices WHERE ")
                + aiOwnerScanFilter(),
            { kOwner } },
        { QStringLiteral(
              "UPDATE purchases SET supplier_name = (SELECT c.name FROM contacts c WHERE c.id = purchases.supplier_id) "
              "WHERE (supplier_name IS NULL OR supplier_name = '') "
              "AND EXISTS (SELECT 1 FROM contacts c WHERE c.id = purchases.supplier_id)"),
            {} },
        { QStringLiteral(
              "SELECT supplier_id, LOWER(supplier_name), total_amount, paid_amount, remaining_amount, status "
              "FROM purchases WHERE user_id = ? OR user_id IS NULL OR user_id = 'local_default_user' "
              "OR user_id = ''"),
            { kOwner } },
    };
}

BareQuery salesBetween(const QString &start, const QString &end)
{
    // Both ends are included. The owner condition stands first in the text, so kOwner is bound
    // before the two dates. With no matching sale the query still gives one row, 0 and 0.
    return { QStringLiteral("SELECT COALESCE(SUM(total_amount), 0), COUNT(*) FROM invoices WHERE ")
            + aiOwnedSaleScanCondition() + QStringLiteral(" AND date >= ? AND date <= ?"),
        { kOwner, start, end } };
}

QString dayStart(const QDate &day)
{
    // Dates are compared as text, so the bound is written in the form of the stored ones: 1 April
    // 2026 becomes 2026-04-01T00:00:00.000.
    return day.toString(Qt::ISODate) + QStringLiteral("T00:00:00.000");
}

QString dayEnd(const QDate &day)
{
    // The time part is needed: a bare 2026-04-01 sorts before 2026-04-01T10:00:00.000, so as an
    // upper bound it would leave out the day's timed entries.
    return day.toString(Qt::ISODate) + QStringLiteral("T23:59:59.000");
}

QString openDuesGroups(const QString &order, int limit)
{
    // The LEFT JOIN keeps bills without a contact; they are grouped by the customer name written
    // on them, or as walk-in. Grouping by c.id too keeps two contacts of the same name apart.
    // `order` is pasted in as SQL and may use the aliases `due` and `party`.
    QString sql
        = QStringLiteral("SELECT c.id, COALESCE(c.name, i.customer_name, 'Walk-in Customer') AS party, c.phone, "
                         "SUM(%1) AS due, MIN(i.date), MAX(i.date) FROM invoices i "
                         "LEFT JOIN contacts c ON c.id = i.contact_id WHERE ")
              .arg(remaining("i."))
        + aiOwnedSaleScanCondition(QStringLiteral("i.")) + QStringLiteral(" AND ")
        + aiOpenInvoiceCondition(QStringLiteral("i.")) + QStringLiteral(" GROUP BY party, c.id, c.phone ORDER BY ")
        + order;
    // A limit of 0 means every party: no LIMIT clause is added, since LIMIT 0 would return no
    // rows.
    if (limit > 0)
        sql += QStringLiteral(" LIMIT %1").arg(limit);
    return sql;
}

BareQuery todaysCashSales(const QString &methodCondition)
{
    // The method condition goes into the tail, behind the day's values, so it may hold no
    // placeholder. An OR in it needs its own parentheses, because AND binds tighter.
    return withToday(QStringLiteral("SELECT COALESCE(SUM(total_amount), 0), COUNT(*) FROM invoices WHERE ")
            + aiOwnedSaleScanCondition(),
        QStringLiteral("date"), { kOwner }, QStringLiteral(" AND ") + methodCondition);
}

BareQuery todaysCashExpenses(const QString &methodCondition)
{
    // There is no owner condition here, so the day's values are the first bound. NULL statuses are
    // let in by name because LOWER(NULL) != 'rejected' is NULL, which would drop those expenses.
    return withToday(QStringLiteral("SELECT COALESCE(SUM(amount), 0) FROM expenses WHERE ") + methodCondition,
        QStringLiteral("date"), {}, QStringLiteral(" AND (status IS NULL OR LOWER(status) != 'rejected')"));
}

const std::vector<NamedAnswer> &answers()
{
    // Filled on the first call, which kRegistered makes before main. The lambdas are only stored
    // then; none reads the clock or touches the shop until a benchmark or the plan printing calls
    // it.
    static const std::vector<NamedAnswer> list = {
        { "dailyPulse", &detail::_executeDailyPulse, AiTimeframe::today,
            [] {
                return std::vector<BareQuery> {
                    withToday(QStringLiteral("SELECT COALESCE(SUM(total_amount), 0), COUNT(id) FROM invoices WHERE ")
                            + aiOwnedSaleScanCondition(),
                        QStringLiteral("date"), { kOwner }),
                    { QStringLiteral("SELECT COALESCE(SUM(") + remaining()
                            + QStringLiteral("), 0) FROM invoices WHERE ") + aiOwnedSaleScanCondition()
                            + QStringLiteral(" AND ") + aiOpenInvoiceCondition(),
                        { kOwner } },
                };
            } },
        { "dayEndSummary", &detail::_executeDayEndSummary, AiTimeframe::today,
            [] {
                // A missing payment method counts as cash through the COALESCE. The outer
                // parentheses keep the OR together wherever the text is inserted.
                const QString cash = QStringLiteral("(LOWER(COALESCE(payment_method, 'cash')) LIKE '%cash%' OR "
                                                    "LOWER(payment_method) LIKE '%rokad%')");
                // Read once, so that the sales and the expenses cover the same day even if
                // midnight passes in between.
                const QDate today = platform::clock().now().date();
                // The first query gets all five sales figures in one pass over the day. A bill
                // falls on either the cash or the other side, since both CASEs test the same
                // condition. The three texts go in through one arg() call, which puts %1 in both
                // places and does not look for markers inside the inserted text.
                return std::vector<BareQuery> {
                    { QStringLiteral("SELECT COALESCE(SUM(total_amount), 0), COUNT(*), "
                                     "COALESCE(SUM(CASE WHEN %1 THEN total_amount ELSE 0 END), 0), "
                                     "COALESCE(SUM(CASE WHEN %1 THEN 0 ELSE total_amount END), 0), "
                                     "COALESCE(SUM(CASE WHEN %2 THEN %3 ELSE 0 END), 0) FROM invoices WHERE ")
                                .arg(cash, aiOpenInvoiceCondition(), remaining())
                            + aiOwnedSaleScanCondition() + QStringLiteral(" AND date >= ? AND date <= ?"),
                        { kOwner, dayStart(today), dayEnd(today) } },
                    { QStringLiteral("SELECT COALESCE(SUM(amount), 0) FROM expenses WHERE (status IS NULL OR status != "
                                     "'Rejected') AND date >= ? AND date <= ?"),
                        { dayStart(today), dayEnd(today) } },
                };
            } },
        { "salesComparison/month", &detail::_executeSalesComparison, AiTimeframe::thisMonth,
            [] {
                const QDate today = platform::clock().now().date();
                // On 15 April the first query covers 1 to 15 April and the second 1 to 31 March:
                // the month so far against the whole month before. In January, addMonths(-1) goes
                // back to December of the previous year.
                const QDate first(today.year(), today.month(), 1);
                return std::vector<BareQuery> { salesBetween(dayStart(first), dayEnd(today)),
                    salesBetween(dayStart(first.addMonths(-1)), dayEnd(first.addDays(-1))) };
            } },
        { "averageOrderValue/all", &detail::_executeAverageOrderValue, AiTimeframe::allTime,
            [] {
                return std::vector<BareQuery> { { QStringLiteral(
                                                      "SELECT COUNT(*), COALESCE(SUM(total_amount), 0), "
                                                      "COALESCE(AVG(total_amount), 0), COALESCE(MAX(total_amount), 0), "
                                                      "COALESCE(MIN(total_amount), 0) FROM invoices WHERE ")
                        + aiOwnedSaleScanCondition(),
                    { kOwner } } };
            } },
        { "peakHours/all", &detail::_executePeakHours, AiTimeframe::allTime,
            [] {
                // The hour comes out as two digits, so at most 24 groups result, plus one for
                // dates SQLite cannot read.
                return std::vector<BareQuery> {
                    { QStringLiteral("SELECT strftime('%H', date) AS hour_str, COUNT(*) AS bill_count, "
                                     "COALESCE(SUM(total_amount), 0) AS hour_sales FROM invoices WHERE ")
                            + aiOwnedSaleScanCondition()
                            + QStringLiteral(" GROUP BY hour_str ORDER BY bill_count DESC"),
                        { kOwner } }
                };
            } },
        { "overdueDues", &detail::_executeOverdueDues, AiTimeframe::today,
            [] {
                // Every party with an open bill, the one with the oldest bill first.
                return std::vector<BareQuery> { { openDuesGroups(QStringLiteral("MIN(i.date) ASC"), 0), { kOwner } } };
            } },
        { "customerStatement", &detail::_executeCustomerStatement, AiTimeframe::today,
            [] {
                const QString pattern = aiContainsPattern(kCustomer);
                // Finds bills linked to the contact as well as those that only carry the name. The
                // C++ escape leaves a single backslash as the LIKE escape character.
                const QString where = aiOwnedSaleScanCondition()
                    + QStringLiteral(" AND (contact_id = ? OR LOWER(customer_name) LIKE ? ESCAPE '\\')");
                // The order follows the placeholders in `where`. The id c40 belongs to the name in
                // kCustomer, so the two must be changed together.
                const QVariantList values { kOwner, QStringLiteral("c40"), pattern };
                // The OVER () sums run over all matching bills before LIMIT applies, so each of
                // the five rows carries the totals of the whole statement and no second query is
                // needed.
                return std::vector<BareQuery> {
                    { QStringLiteral("SELECT id, name, phone FROM contacts WHERE ") + aiOwnerFilter()
                            + QStringLiteral(" AND LOWER(name) LIKE ? ESCAPE '\\' LIMIT 1"),
                        { kOwner, pattern } },
                    { QStringLiteral("SELECT invoice_number, date, total_amount, status, COUNT(*) OVER (), "
                                     "COALESCE(SUM(total_amount) OVER (), 0), "
                                     "COALESCE(SUM(CASE WHEN %1 THEN %2 ELSE 0 END) OVER (), 0), "
                                     "COALESCE(SUM(paid_amount) OVER (), 0) FROM invoices WHERE ")
                                .arg(aiOpenInvoiceCondition(), remaining())
                            + where + QStringLiteral(" ORDER BY date DESC LIMIT 5"),
                        values },
                };
            } },
        { "paymentRecovery", &detail::_executePaymentRecovery, AiTimeframe::today,
            [] {
                // The cut-off is 2,592,000 seconds back, which is 30 days. The inner join leaves
                // out bills without a contact, and what remains to be paid is tested directly
                // instead of through the open-bill condition.
                return std::vector<BareQuery> {
                    { QStringLiteral("SELECT c.id, c.name, c.phone, MIN(i.date), COUNT(i.id), SUM(%1) AS overdue FROM "
                                     "contacts c JOIN invoices i ON c.id = i.contact_id WHERE ")
                                .arg(remaining("i."))
                            + aiOwnerFilter(QStringLiteral("c.")) + QStringLiteral(" AND ")
                            + postedInvoiceCondition(QStringLiteral("i."))
                            + QStringLiteral(" AND %1 > 0 AND i.date < ? GROUP BY c.id, c.name, c.phone ORDER BY "
                                             "overdue DESC LIMIT 5")
                                  .arg(remaining("i.")),
                        { kOwner, isoDateTimeText(platform::clock().now().addSecs(-2592000)) } },
                };
            } },
        { "recoveryScript", &detail::_executeRecoveryScript, AiTimeframe::today,
            [] {
                // Bills without a contact are grouped by customer name. MAX picks the invoice
                // number that sorts last as text, which need not be the latest bill.
                return std::vector<BareQuery> {
                    { QStringLiteral("SELECT COALESCE(c.name, i.customer_name, 'Valued Customer'), c.phone, SUM(%1) "
                                     "AS due, MAX(i.invoice_number) FROM invoices i LEFT JOIN contacts c ON c.id = "
                                     "i.contact_id WHERE ")
                                .arg(remaining("i."))
                            + aiOwnedSaleScanCondition(QStringLiteral("i.")) + QStringLiteral(" AND ")
                            + aiOpenInvoiceCondition(QStringLiteral("i."))
                            + QStringLiteral(
                                " GROUP BY COALESCE(i.contact_id, i.customer_name) ORDER BY due DESC LIMIT 1"),
                        { kOwner } },
                };
            } },
        { "remindCustomer", &detail::_executeRemindCustomer, AiTimeframe::today,
            [] {
                return std::vector<BareQuery> { { openDuesGroups(QStringLiteral("due DESC"), 5), { kOwner } } };
            } },
        { "badDebtProvision", &detail::_executeBadDebtProvisionAgingMatrix, AiTimeframe::today, &partyBalanceQueries },
        { "creditLimit", &detail::_executeCreditLimitRecommendation, AiTimeframe::today,
            [] {
                // The sale condition belongs in the ON clause: a contact without sales then keeps
                // its row with zeros, while in the WHERE it would vanish. The owner is bound
                // twice, once for the join and once for the contacts.
                return std::vector<BareQuery> {
                    { QStringLiteral("SELECT c.id, c.name, c.phone, COUNT(i.id), COALESCE(SUM(i.total_amount), 0) AS "
                                     "purchased, COALESCE(SUM(CASE WHEN %1 THEN %2 ELSE 0 END), 0) FROM contacts c "
                                     "LEFT JOIN invoices i ON i.contact_id = c.id AND %3 WHERE ")
                                .arg(aiOpenInvoiceCondition(QStringLiteral("i.")), remaining("i."),
                                    aiOwnedSaleCondition(QStringLiteral("i.")))
                            + aiOwnerFilter(QStringLiteral("c."))
                            + QStringLiteral(" GROUP BY c.id, c.name, c.phone ORDER BY purchased DESC LIMIT 6"),
                        { kOwner, kOwner } },
                };
            } },
        { "creditRiskScore", &detail::_executeCreditRiskScore, AiTimeframe::today,
            [] {
                return std::vector<BareQuery> {
                    { QStringLiteral("SELECT COALESCE(c.name, i.customer_name, 'Valued Customer'), c.phone, SUM(%1) "
                                     "AS pending, MIN(i.date), COUNT(i.id) FROM invoices i LEFT JOIN contacts c ON "
                                     "c.id = i.contact_id WHERE ")
                                .arg(remaining("i."))
                            + aiOwnedSaleScanCondition(QStringLiteral("i.")) + QStringLiteral(" AND ")
                            + aiOpenInvoiceCondition(QStringLiteral("i."))
                            + QStringLiteral(
                                " GROUP BY COALESCE(i.contact_id, i.customer_name) ORDER BY pending DESC LIMIT 20"),
                        { kOwner } },
                };
            } },
        { "msmeInterest", &detail::_executeMsmeDelayedPaymentInterestCalculator, AiTimeframe::today,
            [] {
                // 3,888,000 seconds are 45 days, and left(10) keeps just the date. As text, a bill
                // with a time on the cut-off day sorts after that bare date, so it is not counted;
                // earlier days are.
                return std::vector<BareQuery> {
                    { QStringLiteral("SELECT COALESCE(SUM(%1), 0) FROM invoices WHERE ").arg(remaining())
                            + aiOwnedSaleScanCondition() + QStringLiteral(" AND ") + aiOpenInvoiceCondition()
                            + QStringLiteral(" AND date <= ?"),
                        { kOwner, isoDateTimeText(platform::clock().now().addSecs(-3888000)).left(10) } },
                };
            } },
        { "supplierDues/all", &detail::_executeSupplierDues, AiTimeframe::allTime,
            [] {
                // A purchase with a NULL status is counted, as COALESCE makes it an empty text.
                // The suppliers are ordered by the size of their opening amount whatever its sign.
                return std::vector<BareQuery> {
                    { QStringLiteral("SELECT COALESCE(SUM(total_amount), 0), COUNT(*) FROM purchases WHERE "
                                     "LOWER(COALESCE(status, '')) != 'cancelled'"),
                        {} },
                    { QStringLiteral("SELECT name, phone, company, opening_reridar FROM contacts WHERE ")
                            + aiOwnerFilter()
                            + QStringLiteral(" AND LOWER(type) IN ('supplier', 'vendor') ORDER BY "
                                             "ABS(COALESCE(opening_reridar, 0)) DESC LIMIT 5"),
                        { kOwner } },
                };
            } },
        { "vendorNegotiation", &detail::_executeVendorNegotiation, AiTimeframe::today,
            [] {
                return std::vector<BareQuery> {
                    { QStringLiteral("SELECT COALESCE(ec.name, 'General') AS category, COUNT(*), SUM(e.amount) AS "
                                     "spent, AVG(e.amount) FROM expenses e LEFT JOIN expense_categories ec ON ec.id = "
                                     "e.category_id GROUP BY category ORDER BY spent DESC LIMIT 5"),
                        {} },
                };
            } },
        { "creditTerms", &detail::_executeSupplierCreditPeriodExtensionNegotiator, AiTimeframe::today,
            &partyBalanceQueries },
        { "earlyDiscount", &detail::_executeVendorPaymentEarlyDiscountOptimizer, AiTimeframe::today, {} },
        { "cashFlowForecast", &detail::_executeCashFlowForecast, AiTimeframe::today,
            [] {
                // One reading of the clock, so that the three horizons are measured from the same
                // moment.
                const QDateTime now = platform::clock().now();
                // The horizons of 7, 14 and 30 days overlap: a bill due in 5 days is in all three
                // sums and in the total, while one without a due date is in the total alone. The
                // dates are bound before the owner because their placeholders stand in the SELECT
                // list.
                return std::vector<BareQuery> {
                    { QStringLiteral("SELECT COALESCE(SUM(CASE WHEN due_date <= ? THEN %1 ELSE 0 END), 0), "
                                     "COALESCE(SUM(CASE WHEN due_date <= ? THEN %1 ELSE 0 END), 0), "
                                     "COALESCE(SUM(CASE WHEN due_date <= ? THEN %1 ELSE 0 END), 0), "
                                     "COALESCE(SUM(%1), 0) FROM invoices WHERE ")
                                .arg(remaining())
                            + aiOwnedSaleScanCondition() + QStringLiteral(" AND ") + remaining()
                            + QStringLiteral(" > 0"),
                        { isoDateTimeText(now.addSecs(604800)), isoDateTimeText(now.addSecs(1209600)),
                            isoDateTimeText(now.addSecs(2592000)), kOwner } },
                    { QStringLiteral("SELECT COALESCE(SUM(amount), 0) FROM expenses WHERE LOWER(status) = 'pending'"),
                        {} },
                };
            } },
        { "workingCapital", &detail::_executeWorkingCapitalCycle, AiTimeframe::today,
            [] {
                // Starts from the party queries in their order, with the name update ahead of the
                // purchase read, and adds two sums after them.
                std::vector<BareQuery> queries = partyBalanceQueries();
                queries.push_back({ QStringLiteral("SELECT COALESCE(SUM(total_amount), 0) FROM invoices WHERE ")
                        + aiOwnedSaleScanCondition(),
                    { kOwner } });
                queries.push_back(
                    { QStringLiteral("SELECT COALESCE(SUM(purchase_price * current_stock), 0) FROM products WHERE ")
                            + aiOwnerScanFilter() + QStringLiteral(" AND current_stock > 0 AND purchase_price > 0"),
                        { kOwner } });
                return queries;
            } },
        { "cashDrawerAudit", &detail::_executeCashDrawerAudit, AiTimeframe::today,
            [] {
                // An exact match: a NULL method or a longer text containing "cash" is left out on
                // both the sales and the expenses side.
                const QString cash = QStringLiteral("LOWER(payment_method) = 'cash'");
                return std::vector<BareQuery> { todaysCashSales(cash), todaysCashExpenses(cash) };
            } },
        { "cashTally", &detail::_executeDailyCashRegisterTallyAudit, AiTimeframe::today,
            [] {
                // Wider than the drawer audit: sales match any method containing "cash", and
                // expenses without a method count too. That second condition has its own
                // parentheses because more conditions are added to it with AND.
                return std::vector<BareQuery> { todaysCashSales(QStringLiteral("LOWER(payment_method) LIKE '%cash%'")),
                    todaysCashExpenses(QStringLiteral("(payment_method IS NULL OR LOWER(payment_method) = 'cash')")) };
            } },
        { "bankReconciliation", &detail::_executeBankReconciliationHelper, AiTimeframe::today,
            [] {
                // The open bills were set to UPI with nothing paid, so where the sale condition
                // keeps them they raise the count but not the sum.
                return std::vector<BareQuery> {
                    { QStringLiteral("SELECT COALESCE(SUM(paid_amount), 0), COUNT(*) FROM invoices WHERE ")
                            + aiOwnedSaleScanCondition() + QStringLiteral(" AND LOWER(payment_method) LIKE '%upi%'"),
                        { kOwner } },
                };
            } },
        { "chequeClearance", &detail::_executeChequeClearanceFloatingAgingAudit, AiTimeframe::today, {} },
    };
    return list;
}

AiHandlerContext contextOf(const NamedAnswer &answer)
{
    // Each answer gets the same customer and question text, whether or not it uses them; only the
    // timeframe differs between entries.
    AiHandlerContext context;
    context.parsed.timeframe = answer.timeframe;
    context.parsed.customerName = kCustomer;
    context.database = largeShop();
    context.ownerId = kOwner;
    context.question = QStringLiteral("question");
    return context;
}

void BM_Answer(benchmark::State &state, const NamedAnswer *answer)
{
    // Built outside the loop, so neither opening the shop nor filling the context is timed.
    const AiHandlerContext context = contextOf(*answer);
    // Once before the timed runs, so that both sides start from the same warm pages.
    benchmark::DoNotOptimize(answer->handler(context));
    for (auto _ : state)
        benchmark::DoNotOptimize(answer->handler(context));
}

// The answer's SQL alone: each query prepared, bound and stepped through its rows.
void BM_BareSql(benchmark::State &state, const NamedAnswer *answer)
{
    const auto shop = largeShop();
    // Calling an empty std::function throws, so this benchmark is registered only for entries that
    // have queries. The dates are fixed here, before timing, while a handler is free to read the
    // clock on each run.
    const std::vector<BareQuery> queries = answer->queries();
    bench::timeBareQueries(state, *shop, queries);
}

// The plan of every query, printed once before the runs.
void printPlans()
{
    const auto shop = largeShop();
    for (const NamedAnswer &answer : answers()) {
        if (!answer.queries)
            continue;
        bench::printQueryPlans(*shop, answer.name, answer.queries());
    }
    // Pushes the plans out of the buffer before the benchmark results start to print.
    std::fflush(stdout);
}

// Its initialiser does the registering, before main, so the benchmarks are known by the time the
// runner starts. The pointers passed on stay valid because they lead into the static list, which
// is not changed afterwards.
const bool kRegistered = [] {
    for (const NamedAnswer &answer : answers()) {
        // The answer and its bare SQL are registered one after the other with the same number of
        // iterations, so the two rows to compare stand together in the output.
        benchmark::RegisterBenchmark((std::string("BM_Answer/") + answer.name).c_str(), BM_Answer, &answer)
            ->Unit(benchmark::kMillisecond)
            ->Iterations(5);
        if (answer.queries)
            benchmark::RegisterBenchmark((std::string("BM_BareSql/") + answer.name).c_str(), BM_BareSql, &answer)
                ->Unit(benchmark::kMillisecond)
                ->Iterations(5);
    }
    return true;
}();

} // namespace

int main(int argc, char **argv)
{
    return bench::runBenchmarksAfter(argc, argv, printPlans);
}
