// How long the answers on GST, statutory limits, goods movement, UPI, overheads, discounts,
// the payment split, dead stock, restocking, margins and customers take on the large shop (20,000 products with
// two batches each, 100,000 invoices), most beside the same SQL run as bare prepared
// statements: what an answer adds to its queries is the building of its card.
#include "assistant/assistant_bench_shop.h"
#include "assistant/bare_queries.h"
#include "core/database/books_support.h"
#include "core/database/database_helper.h"
#include "core/database/posted_invoice.h"
#include "core/database/reports_book.h"
#include "core/platform/clock.h"
#include "core/platform/platform_services.h"
#include "core/services/ai/advisor/prakoria_predictive_service.h"
#include "core/utils/date_text.h"
#include "features/assistant/services/ai_answer_support.h"
#include "features/assistant/services/answers/customer_answers.h"
#include "features/assistant/services/answers/margin_answers.h"
#include "features/assistant/services/answers/stock_answers.h"
#include "features/assistant/services/answers/tax_and_money_answers.h"
#include "features/assistant/services/execution_ai_executor.h"

#include <QtCore/QTemporaryDir>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <functional>
#include <string_view>
#include <vector>

namespace {

using namespace tarvello;

// Runs the tax, money, stock, margin and customer answers against one prepared shop, and for those
// with queries listed, the same SQL without the answer around it. The table in answers() is the
// centre: kRegistered walks it before main to register the benchmarks, and printPlans walks it
// again to show query plans from the dead-stock entry onwards. Queries are built only when a
// benchmark or the plan printing asks for them, through queriesOf. The shared shop comes from
// largeShop, which builds it on its first call. SQL changed in a handler must be changed here too
// for the comparison to hold.
const QString kOwner = QStringLiteral("local_default_user");

// Built once: the large shop with a year of bills in mixed payment methods, one in fifty of
// e-way value and one in five discounted, 400 purchase bills with tax, HSN codes on two
// products in three, two batches of every product expiring over the next year, minimum
// stocks above the stock of one product in forty, and a year of expenses, one in twenty
// rejected.
std::shared_ptr<sqlite::Database> largeShop()
{
    // Destroyed after db because it is declared before it, so the database is let go before its
    // folder is deleted.
    static QTemporaryDir folder;
    static std::shared_ptr<sqlite::Database> db = [] {
        std::shared_ptr<sqlite::Database> shop = bench::openAssistantShop(folder.filePath(QStringLiteral("shop.db")));
        // The remainders of rowid spread the cases. Bill 50 is paid by card, carries a discount of
        // 20 and has its total raised to 65000; bill 97 is cancelled. Each product gets a batch of
        // 10 and a batch of 5 whose expiry days differ: product row 100 has them 100 and 335 days
        // after 2026-03-31, the second from 700 % 365. Purchases and expenses start at 2025-04-01
        // and wrap after 365 days, which puts ten expenses on each day. The closing checkpoint
        // moves the log into the database file, so timed reads do not have to go through it.
        shop->exec(QStringLiteral(R"(
UPDATE invoices SET payment_method = CASE rowid % 4 WHEN 0 THEN 'UPI' WHEN 1 THEN 'Cash' WHEN 2 THEN 'Card'
       ELSE NULL END, tax_amount = 19, discount_amount = CASE WHEN rowid % 5 = 0 THEN 20 ELSE 0 END;
UPDATE invoices SET total_amount = 65000 WHERE rowid % 50 = 0;
UPDATE invoices SET status = 'cancelled' WHERE rowid % 97 = 0;
UPDATE products SET hsn_code = '1006', tax_rate = 5 WHERE rowid % 3 != 0;
INSERT INTO contacts (id, name, type, created_at) VALUES ('v1', 'Wholesaler', 'vendor', '2025-01-01T00:00:00.000');
WITH RECURSIVE n(k) AS (SELECT 0 UNION ALL SELECT k + 1 FROM n WHERE k < 399)
INSERT INTO purchases (id, supplier_id, date, status, tax_amount, total_amount, created_at)
SELECT 'pb' || k, 'v1', date('2025-04-01', '+' || (k % 365) || ' days') || 'T11:00:00.000',
       CASE WHEN k % 40 = 0 THEN 'cancelled' ELSE 'paid' END, 900, 10000, '2025-04-01T00:00:00.000' FROM n;
WITH RECURSIVE n(k) AS (SELECT 0 UNION ALL SELECT k + 1 FROM n WHERE k < 3649)
INSERT INTO expenses (id, amount, date, payment_method, status, created_at)
SELECT 'e' || k, 100 + k % 50, date('2025-04-01', '+' || (k % 365) || ' days') || 'T09:00:00.000', 'Cash',
       CASE WHEN k % 20 = 0 THEN 'Rejected' ELSE NULL END, '2025-04-01T00:00:00.000' FROM n;
INSERT INTO product_batches (id, product_id, batch_number, quantity, expiry_date, created_at)
SELECT 'b1' || id, id, 'B1', 10, date('2026-03-31', '+' || (rowid % 365) || ' days'), '2025-04-01T00:00:00.000'
FROM products;
INSERT INTO product_batches (id, product_id, batch_number, quantity, expiry_date, created_at)
SELECT 'b2' || id, id, 'B2', 5, date('2026-03-31', '+' || ((rowid * 7) % 365) || ' days'), '2025-04-01T00:00:00.000'
FROM products;
UPDATE products SET min_stock = 2000000 WHERE rowid % 40 = 0;
PRAGMA wal_checkpoint(TRUNCATE);
)"));
        return shop;
    }();
    return db;
}

// The kept bill totals with each bill's party, as the customer answers read them.
const QString kKeptBills
    = QStringLiteral("sale_totals_bills s LEFT JOIN contacts c ON c.id = NULLIF(s.contact_id, X'')");

using bench::BareQuery;

// One row of the table below, filled by position. An entry that stops after its handler takes the
// defaults: today, the plain question and an empty `queries`, which leaves it without a bare SQL
// benchmark and without a printed plan.
struct NamedAnswer
{
    const char *name;
    AiQueryResult (*handler)(const AiHandlerContext &);
    AiTimeframe timeframe = AiTimeframe::today;
    const char *question = "question";
    // The answer's queries as it runs them; built when the benchmark runs, so that the
    // clock and the period are those of the answer.
    std::function<std::vector<BareQuery>()> queries;
};

// The year is written out and does not follow the clock; it is the year in which the shop's
// purchases and expenses fall. Dates are compared as text, which gives the order of time because
// year, month and day have fixed widths and come in that sequence.
QString fyStart()
{
    return QStringLiteral("2025-04-01T00:00:00.000");
}
// Compared with <=, so a bill at any earlier hour of 31 March still belongs to the year.
QString fyEnd()
{
    return QStringLiteral("2026-03-31T23:59:59.000");
}

// The financial year's turnover, which each of the three turnover cards reads.
std::vector<BareQuery> yearTurnoverQueries()
{
    // Three question marks, filled in the order owner, first day, last day. The sum and the count
    // come from one pass over the year's bills.
    return { { QStringLiteral("SELECT COALESCE(SUM(total_amount), 0), COUNT(*) FROM invoices WHERE ")
            + aiOwnedSaleScanCondition() + QStringLiteral(" AND date >= ? AND date <= ?"),
        { kOwner, fyStart(), fyEnd() } } };
}

// For queries on invoices alone, since the date column is named without an alias. `head` must end
// in WHERE, because the sale condition follows directly, and `tail` takes the grouping and order,
// after the period. The tail cannot hold a question mark of its own: only the owner and the
// period's values are bound.
std::vector<BareQuery> periodQuery(const QString &head, const QString &tail, AiTimeframe timeframe)
{
    const AiPeriodFilter period = ExecutionAiExecutor::_getPeriodFilter(timeframe, QStringLiteral("date"));
    QVariantList values { kOwner };
    values.append(period.values);
    return { { head + aiOwnedSaleScanCondition() + period.sql + tail, values } };
}

// A query over the owner's active products: `columns`, then `tail` with its one value.
std::vector<BareQuery> productQuery(const QString &columns, const QString &tail, int limit)
{
    // The owner is bound first and `limit` last, so `tail` must hold exactly one question mark,
    // the one after LIMIT. Further conditions in the tail start with AND, as they follow the
    // active-product test.
    return { { QStringLiteral("SELECT ") + columns + QStringLiteral(" FROM products WHERE ") + aiOwnerScanFilter()
            + QStringLiteral(" AND ") + aiActiveProductCondition() + tail,
        { kOwner, limit } } };
}

// The four reads of the advisor's GST scan, which the audit answer runs: the owner's active
// products, the owner's posted bills in stored order, every bill newest first, every line.
std::vector<BareQuery> gstAuditQueries()
{
    // Four separate reads with no join between them. The last two have no owner condition and bind
    // nothing; they step through the whole invoices and invoice_items tables, so their cost grows
    // with the books and not with the number of bills shown.
    return {
        { QStringLiteral("SELECT id, hsn_code FROM products WHERE ") + books::ownerScanFilter()
                + QStringLiteral(" AND (is_active = 1 OR is_active IS NULL)"),
            { kOwner } },
        { QStringLiteral("SELECT i.rowid, i.id, i.invoice_number, i.customer_name, i.contact_id, i.date, "
                         "i.total_amount, i.subtotal, i.tax_amount FROM invoices i WHERE ")
                + books::ownerScanFilter(QStringLiteral("i.")) + QStringLiteral(" AND ")
                + postedInvoiceCondition(QStringLiteral("i.")) + QStringLiteral(" ORDER BY i.rowid"),
            { kOwner } },
        { QStringLiteral("SELECT rowid FROM invoices ORDER BY date DESC, rowid DESC"), {} },
        { QStringLiteral("SELECT invoice_id, product_id, item_name_snapshot, quantity, unit_price, tax_rate FROM "
                         "invoice_items ORDER BY rowid"),
            {} },
    };
}

std::vector<BareQuery> deadStockQueries()
{
    // The inner SELECT adds up the quantity sold for each product; one that never sold gives NULL,
    // which COALESCE turns into 0 so that it is read as unsold. Among equal sales the larger stock
    // comes first: unsold products with 80 and 50 pieces precede one that sold 3 and holds 500.
    return { { QStringLiteral("SELECT p.id, p.name, p.current_stock, p.unit, COALESCE(p.purchase_price, 0), "
                              "COALESCE(p.selling_price, 0), COALESCE((SELECT SUM(s.quantity) FROM sale_totals s WHERE "
                              "s.product_id = p.id), 0) AS total_sold FROM products p WHERE ")
            + aiOwnerScanFilter(QStringLiteral("p.")) + QStringLiteral(" AND ")
            + aiActiveProductCondition(QStringLiteral("p."))
            + QStringLiteral(" AND p.current_stock > 0 ORDER BY total_sold ASC, p.current_stock DESC LIMIT ?"),
        { kOwner, 6 } } };
}

std::vector<BareQuery> nearExpiryQueries()
{
    // Expiry dates are compared as text, so the last day gets the latest time of day. With the
    // clock at 2026-03-31 the limit is 2026-06-29T23:59:59.999, and both a plain 2026-06-29 and
    // the same date with a time sort at or before it.
    const QString lastDay = isoDateText(platform::clock().now().date().addDays(90)) + QStringLiteral("T23:59:59.999");
    // Used in both halves of the union. Each use brings its own question mark, which is why the
    // owner and the last day are each bound twice.
    const QString owned = aiOwnerScanFilter(QStringLiteral("p.")) + QStringLiteral(" AND ")
        + aiActiveProductCondition(QStringLiteral("p."));
    // Batches are read first, then the products' own expiry dates, but only for products with no
    // batch row, so that stock is not listed twice. In this shop each product has two batches, so
    // the second half adds no rows, though SQLite still has to work that out. ORDER BY and LIMIT
    // apply to the union as a whole: the six earliest dates from both halves.
    return { { QStringLiteral("SELECT p.name, p.unit, COALESCE(p.purchase_price, 0), COALESCE(p.selling_price, 0), "
                              "b.quantity AS stock, b.expiry_date AS expiry FROM product_batches b JOIN products p ON "
                              "p.id = b.product_id WHERE ")
            + owned
            + QStringLiteral(" AND b.quantity > 0 AND TRIM(COALESCE(b.expiry_date, '')) != '' AND b.expiry_date <= ? "
                             "UNION ALL SELECT p.name, p.unit, COALESCE(p.purchase_price, 0), "
                             "COALESCE(p.selling_price, 0), p.current_stock, p.expiry_date FROM products p WHERE ")
            + owned
            + QStringLiteral(
                " AND p.current_stock > 0 AND TRIM(COALESCE(p.expiry_date, '')) != '' AND p.expiry_date <= "
                "? AND NOT EXISTS (SELECT 1 FROM product_batches b WHERE b.product_id = p.id) "
                "ORDER BY expiry ASC LIMIT ?"),
        { kOwner, lastDay, kOwner, lastDay, 6 } } };
}

std::vector<BareQuery> volumeTrapQueries()
{
    // The inner join leaves out products without kept sales, and the price tests leave out those
    // with a price missing. Grouping by p.id lets the name and both prices stand in the SELECT
    // without an aggregate, since they are the same throughout a group. Rows are ranked by
    // quantity alone; the prices are returned beside it for the margin to be worked out from.
    return { { QStringLiteral("SELECT p.name, p.purchase_price, p.selling_price, SUM(s.quantity) AS sold_qty, "
                              "COALESCE(SUM(s.total), 0) FROM products p JOIN sale_totals s ON s.product_id = p.id "
                              "WHERE ")
            + aiOwnerScanFilter(QStringLiteral("p."))
            + QStringLiteral(" AND p.purchase_price > 0 AND p.selling_price > 0 GROUP BY p.id ORDER BY sold_qty DESC "
                             "LIMIT ?"),
        { kOwner, 20 } } };
}

std::vector<BareQuery> inactiveCustomerQueries()
{
    // Thirty days back, as 30 * 86,400 seconds is 2,592,000.
    const QString cutOff = isoDateTimeText(platform::clock().now().addSecs(-2'592'000));
    // The date test stands in HAVING because it concerns a customer's latest bill. A customer with
    // bills 60 and 5 days old has a MAX of 5 days ago and is left out; a test in WHERE would only
    // hide the recent bill and list them as inactive. It also keeps the count and the spend over
    // the full history.
    return { { QStringLiteral("SELECT c.name, c.phone, MAX(i.date) AS last_order_date, COUNT(i.id), "
                              "COALESCE(SUM(i.total_amount), 0) AS lifetime_spend FROM contacts c JOIN invoices i ON "
                              "i.contact_id = c.id WHERE ")
            + aiOwnerScanFilter(QStringLiteral("c.")) + QStringLiteral(" AND ")
            + postedInvoiceCondition(QStringLiteral("i."))
            + QStringLiteral(" GROUP BY c.id, c.name, c.phone HAVING MAX(i.date) < ? ORDER BY lifetime_spend DESC "
                             "LIMIT ?"),
        { kOwner, cutOff, 5 } } };
}

std::vector<BareQuery> categoryQueries(AiTimeframe timeframe)
{
    // The period is asked for on i.date because the query with a period joins invoices under that
    // alias. When the period is empty the alias is never used, and the kept totals can be read
    // instead.
    const AiPeriodFilter period = ExecutionAiExecutor::_getPeriodFilter(timeframe, QStringLiteral("i.date"));
    QVariantList values { kOwner };
    values.append(period.values);
    values.append(6);
    // Without a period the kept totals per product answer the question; with one, the bills are
    // read first and then their lines, an order CROSS JOIN holds SQLite to. The left join keeps
    // sales whose product is not found, and they count under 'General' with the products that have
    // no category. QString(...) gives both branches of the choice the same type, whatever type the
    // + produces.
    const QString sales = period.sql.isEmpty()
        ? QString(QStringLiteral(
                      "SELECT COALESCE(p.category, 'General') AS category_name, COALESCE(SUM(s.total), 0) AS "
                      "total_revenue, COALESCE(SUM(s.quantity), 0) FROM sale_totals s LEFT JOIN products p ON p.id "
                      "= s.product_id WHERE ")
            + aiOwnerScanFilter(QStringLiteral("s.")))
        : QString(QStringLiteral(
                      "SELECT COALESCE(p.category, 'General') AS category_name, COALESCE(SUM(ii.total), 0) AS "
                      "total_revenue, COALESCE(SUM(ii.quantity), 0) FROM invoices i CROSS JOIN invoice_items ii ON "
                      "ii.invoice_id = i.id LEFT JOIN products p INDEXED BY idx_products_line_figures ON p.id = "
                      "ii.product_id WHERE ")
            + aiOwnedSaleScanCondition(QStringLiteral("i.")) + period.sql);
    return { { sales + QStringLiteral(" GROUP BY category_name ORDER BY total_revenue DESC LIMIT ?"), values } };
}

// Static and const, because the registered benchmarks keep pointers to the entries. The order
// matters as well: printPlans starts at the entry named deadStock, so an answer placed above it
// gets no printed plan.
const std::vector<NamedAnswer> &answers()
{
    static const std::vector<NamedAnswer> list = {
        { "hsnCoverage", &detail::_executeHsnSacCodeRateValidator, AiTimeframe::today, "question",
            [] {
                // Counts the products and those whose code has at least 4 characters once trimmed;
                // the shop's '1006' just passes. SQLite's TRIM takes off only spaces unless told
                // otherwise, so tab, line feed, vertical tab, form feed and carriage return (9 to
                // 13) are named. A missing code makes the comparison NULL, which SUM skips.
                return std::vector<BareQuery> { { QStringLiteral(
                                                      "SELECT COUNT(*), COALESCE(SUM(LENGTH(TRIM(hsn_code, ' ' || "
                                                      "char(9, 10, 11, 12, 13))) >= ?), 0) FROM products"),
                    { 4 } } };
            } },
        { "gstRateFinder", &detail::_executeHsnGstRateFinder, AiTimeframe::today, "gst rate on mustard oil",
            [] {
                // The LIMIT is inside the inner SELECT, so reading stops at the tenth active
                // product and the count is at most 10. A LIMIT outside would act on the single row
                // of the count and save nothing.
                return std::vector<BareQuery> { { QStringLiteral("SELECT COUNT(*) FROM (SELECT 1 FROM products WHERE ")
                        + aiOwnerScanFilter() + QStringLiteral(" AND (is_active = 1 OR is_active IS NULL) LIMIT ?)"),
                    { kOwner, 10 } } };
            } },
        { "itcMaximizer", &detail::_executeItcMaximizer, AiTimeframe::today, "question",
            [] {
                // Tax charged on sales, then tax paid on purchases, as two statements that each
                // bind the owner. Purchases without a status are counted; the IS NULL test is
                // there because a comparison with NULL would drop them.
                return std::vector<BareQuery> {
                    { QStringLiteral("SELECT COALESCE(SUM(tax_amount), 0) FROM invoices WHERE ")
                            + aiOwnedSaleScanCondition(),
                        { kOwner } },
                    { QStringLiteral("SELECT COALESCE(SUM(tax_amount), 0) FROM purchases WHERE ") + aiOwnerScanFilter()
                            + QStringLiteral(" AND (status IS NULL OR LOWER(status) != 'cancelled')"),
                        { kOwner } },
                };
            } },
        { "turnoverCushion", &detail::_executeTurnoverThresholdGstCompositionAlert, AiTimeframe::today, "question",
            &yearTurnoverQueries },
        { "turnoverTracker", &detail::_executeTurnoverTaxThresholdTracker, AiTimeframe::today, "question",
            &yearTurnoverQueries },
        { "compositionAudit", &detail::_executeCompositeSchemeTaxAudit, AiTimeframe::today, "question",
            &yearTurnoverQueries },
        { "eWayBillEligibility", &detail::_executeEWayBillEligibility, AiTimeframe::today, "question",
            [] {
                // The least total is bound as 50000.0, so the shop's bills raised to 65000 pass
                // unless cancelled. Sorting by date comes before the limit, which returns the five
                // newest of them.
                return std::vector<BareQuery> { { QStringLiteral("SELECT id, invoice_number, total_amount, date, "
                                                                 "customer_name FROM invoices WHERE ")
                        + aiOwnedSaleScanCondition()
                        + QStringLiteral(" AND total_amount >= ? ORDER BY date DESC LIMIT ?"),
                    { kOwner, 50000.0, 5 } } };
            } },
        { "upiCollections", &detail::_executeUpiMdrZeroCostAudit, AiTimeframe::today, "question",
            [] {
                // LIKE '%upi%' on the lowered text finds the word anywhere in the payment method.
                // A bill without a method gives NULL and is left out, here the bills whose rowid
                // leaves 3 on division by 4.
                return std::vector<BareQuery> { { QStringLiteral(
                                                      "SELECT COALESCE(SUM(total_amount), 0), COUNT(*) FROM invoices "
                                                      "WHERE ")
                        + aiOwnedSaleScanCondition() + QStringLiteral(" AND LOWER(payment_method) LIKE '%upi%'"),
                    { kOwner } } };
            } },
        { "overheadRatio", &detail::_executeMonthlyOverheadRatio, AiTimeframe::today, "question",
            [] {
                // The first query has no owner condition and binds nothing. Its OR needs no
                // brackets only because it is the whole condition; anything added with AND would
                // bind to the second test alone.
                return std::vector<BareQuery> {
                    { QStringLiteral("SELECT COALESCE(SUM(amount), 0) FROM expenses WHERE status IS NULL OR "
                                     "LOWER(status) != 'rejected'"),
                        {} },
                    { QStringLiteral("SELECT COALESCE(SUM(total_amount), 0) FROM invoices WHERE ")
                            + aiOwnedSaleScanCondition(),
                        { kOwner } },
                };
            } },
        { "profitLeaks", &detail::_executeDailyProfitLeakDetector, AiTimeframe::today, "question",
            [] {
                // Rejected expenses are left out in whatever case the word is written, as the shop
                // stores 'Rejected'. The second query adds up the discounts given on sales, 20 on
                // one bill in five here.
                return std::vector<BareQuery> {
                    { QStringLiteral("SELECT COALESCE(SUM(amount), 0) FROM expenses WHERE status IS NULL OR "
                                     "LOWER(status) != 'rejected'"),
                        {} },
                    { QStringLiteral("SELECT COALESCE(SUM(discount_amount), 0) FROM invoices WHERE ")
                            + aiOwnedSaleScanCondition(),
                        { kOwner } },
                };
            } },
        { "discounts/month", &detail::_executeDiscountReport, AiTimeframe::thisMonth, "question",
            [] {
                // SUM(discount_amount > 0) counts the discounted bills, since the comparison is 1
                // or 0. Five bills of which one has a discount of 20 give a sum of 20, a count of
                // 5 and 1 discounted. The tail is empty because a single row is wanted.
                return periodQuery(QStringLiteral("SELECT COALESCE(SUM(discount_amount), 0), "
                                                  "COALESCE(SUM(total_amount), 0), COUNT(*), "
                                                  "COALESCE(SUM(discount_amount > 0), 0) FROM invoices WHERE "),
                    {}, AiTimeframe::thisMonth);
            } },
        { "discounts/all", &detail::_executeDiscountReport, AiTimeframe::allTime, "question",
            [] {
                return periodQuery(QStringLiteral("SELECT COALESCE(SUM(discount_amount), 0), "
                                                  "COALESCE(SUM(total_amount), 0), COUNT(*), "
                                                  "COALESCE(SUM(discount_amount > 0), 0) FROM invoices WHERE "),
                    {}, AiTimeframe::allTime);
            } },
        { "paymentModes/month", &detail::_executePaymentModes, AiTimeframe::thisMonth, "question",
            [] {
                // Grouping is by the alias, so after COALESCE the bills without a method join
                // those marked 'Cash'. In this shop that is two of the four remainders of rowid.
                // Equal totals are ordered by name, which keeps the list the same from run to run.
                return periodQuery(QStringLiteral("SELECT COALESCE(payment_method, 'Cash') AS method, "
                                                  "COALESCE(SUM(total_amount), 0) AS total, COUNT(*) FROM invoices "
                                                  "WHERE "),
                    QStringLiteral(" GROUP BY method ORDER BY total DESC, method"), AiTimeframe::thisMonth);
            } },
        { "paymentModes/all", &detail::_executePaymentModes, AiTimeframe::allTime, "question",
            [] {
                return periodQuery(QStringLiteral("SELECT COALESCE(payment_method, 'Cash') AS method, "
                                                  "COALESCE(SUM(total_amount), 0) AS total, COUNT(*) FROM invoices "
                                                  "WHERE "),
                    QStringLiteral(" GROUP BY method ORDER BY total DESC, method"), AiTimeframe::allTime);
            } },
        { "gstAudit", &detail::_executeGstAudit, AiTimeframe::today, "question", &gstAuditQueries },
        { "buyerCreditGuidance", &detail::_executeCustomerGstInputClaimMismatchPreventer },
        { "gstinGuidance", &detail::_executeB2bCustomerGstValidationCheck },
        { "purchaseTdsGuidance", &detail::_executeTdsTcsSection194QAudit },
        { "cashLimitGuidance", &detail::_executeB2cCashTransactionLimitSection269ST },
        { "eWayValidityGuidance", &detail::_executeEWayBillDistanceComplianceCheck },
        { "jobWorkGuidance", &detail::_executeJobWorkChallanAgingMonitor },
        { "bankHolidayGuidance", &detail::_executeRbiBankHolidaySettlementPlanner },
        { "deadStock", &detail::_executeDeadStock, AiTimeframe::today, "question", &deadStockQueries },
        { "deadStockCombo", &detail::_executeDeadStockCombo, AiTimeframe::today, "question",
            [] {
                // The count that sizes the list, then the matrix (the ten names shown are read by rowid).
                const books::ItemMatrixQuery matrix = books::allTimeItemMatrixQuery(kOwner);
                // Text and values of the matrix are taken from the same object, so its question
                // marks and what fills them stay in step when the query in books changes.
                return std::vector<BareQuery> {
                    { QStringLiteral("SELECT COUNT(*) FROM products p WHERE ")
                            + aiOwnerScanFilter(QStringLiteral("p.")),
                        { kOwner } },
                    { matrix.sql, matrix.values },
                };
            } },
        { "markdownLadder", &detail::_executeDeadStockMarkdownPlanner, AiTimeframe::today, "question",
            [] {
                // Only stock with a known cost is taken, largest holdings first, and 10 fills the
                // LIMIT at the end of the tail.
                return productQuery(QStringLiteral("name, purchase_price, selling_price, current_stock"),
                    QStringLiteral(" AND current_stock > 0 AND purchase_price > 0 ORDER BY current_stock DESC LIMIT ?"),
                    10);
            } },
        { "flashSale", &detail::_executeDeadInventoryClearanceFlashSale, AiTimeframe::today, "question",
            [] {
                // Unlike the markdown ladder there is no condition on the purchase price, so
                // products without a cost can be among the eight.
                return productQuery(QStringLiteral("name, current_stock, purchase_price, selling_price"),
                    QStringLiteral(" AND current_stock > 0 ORDER BY current_stock DESC LIMIT ?"), 8);
            } },
        { "nearExpiry", &detail::_executeStockExpiryLiquidation, AiTimeframe::today, "question", &nearExpiryQueries },
        { "shrinkage", &detail::_executeShrinkageLossDetector },
        { "smartReorder", &detail::_executeSmartReorder, AiTimeframe::today, "question",
            [] {
                // The 5 stands in for a missing minimum and is bound between the owner and the
                // limit. Stock 4 with no minimum is listed, as 4 <= 5; stock 4 with a minimum of 3
                // is not. Products with no stock figure count as 0 and come first, because SQLite
                // sorts NULL before numbers.
                return std::vector<BareQuery> {
                    { QStringLiteral("SELECT name, current_stock, min_stock, unit FROM products WHERE ")
                            + aiOwnerScanFilter() + QStringLiteral(" AND ") + aiActiveProductCondition()
                            + QStringLiteral(" AND COALESCE(current_stock, 0) <= COALESCE(min_stock, ?) ORDER BY "
                                             "current_stock ASC LIMIT ?"),
                        { kOwner, 5, 6 } }
                };
            } },
        { "restockUrgency", &detail::_executeRestockUrgency, AiTimeframe::today, "question",
            [] {
                // The minimum is returned but not tested here: these are the 15 lowest stocks
                // among active products, whether or not they are under their minimum.
                return productQuery(QStringLiteral("name, current_stock, min_stock, category"),
                    QStringLiteral(" ORDER BY current_stock ASC LIMIT ?"), 15);
            } },
        { "festivalForecast", &detail::_executeFestivalForecast, AiTimeframe::today, "question",
            [] {
                // There is no LIMIT, so every matching product is stepped through after the sort.
                // The CASE puts products with an expiry date first; sorted by the date alone,
                // missing and blank dates would lead, as SQLite places NULL and empty text before
                // other text.
                return std::vector<BareQuery> { { QStringLiteral(
                                                      "SELECT id, name, category, current_stock FROM products WHERE ")
                        + aiOwnerFilter()
                        + QStringLiteral(" AND (is_active = 1 OR is_active IS NULL) ORDER BY CASE WHEN expiry_date IS "
                                         "NOT NULL AND TRIM(expiry_date) != '' THEN 0 ELSE 1 END, expiry_date ASC, "
                                         "name ASC"),
                    { kOwner } } };
            } },
        { "festivePreorder", &detail::_executeFestiveStockPreorder, AiTimeframe::today, "question",
            [] {
                // The five largest holdings in stock, whatever their prices; both prices are
                // returned with them.
                return productQuery(QStringLiteral("name, current_stock, unit, purchase_price, selling_price"),
                    QStringLiteral(" AND current_stock > 0 ORDER BY current_stock DESC LIMIT ?"), 5);
            } },
        { "supplierEarlyPayment", &detail::_executeSupplierDiscountPlanner, AiTimeframe::today, "question",
            [] {
                // MAX with two arguments is SQLite's per-row form, so each purchase is held at 0
                // or more before SUM adds them and an overpaid one does not lower the rest. With
                // nothing in remaining_amount, 10000 less 4000 paid gives 6000, while 1000 less
                // 1200 gives 0. COALESCE on the status keeps purchases without one, since NULL NOT
                // IN (...) is not true. The second query reads opening_reridar from the contacts
                // alone, so a contact may appear in both results.
                return std::vector<BareQuery> {
                    { QStringLiteral("SELECT c.name, c.phone, SUM(MAX(CASE WHEN p.remaining_amount > "
                                     "0 THEN p.remaining_amount ELSE COALESCE(p.total_amount, 0) - "
                                     "COALESCE(p.paid_amount, 0) END, 0)) AS total_payable FROM "
                                     "purchases p JOIN contacts c ON c.id = p.supplier_id WHERE "
                                     "LOWER(COALESCE(p.status, '')) NOT IN ('paid', 'cancelled') "
                                     "GROUP BY c.id, c.name, c.phone HAVING total_payable > 0 ORDER BY "
                                     "total_payable DESC LIMIT ?"),
                        { 15 } },
                    { QStringLiteral("SELECT name, phone, opening_reridar FROM contacts WHERE LOWER(type) IN "
                                     "('supplier', 'vendor') AND opening_reridar > 0 ORDER BY opening_reridar DESC "
                                     "LIMIT ?"),
                        { 10 } }
                };
            } },
        { "highMargin", &detail::_executeHighMargin, AiTimeframe::today, "question",
            [] {
                // The margin is a share of the selling price: cost 80 and price 100 give 20.
                // Because the selling price must exceed a purchase price above 0, the division
                // never meets a zero.
                return productQuery(QStringLiteral("name, unit, purchase_price, selling_price, (selling_price - "
                                                   "purchase_price) / selling_price * 100.0 AS margin_pct, "
                                                   "selling_price - purchase_price"),
                    QStringLiteral(" AND purchase_price > 0 AND selling_price > purchase_price ORDER BY margin_pct "
                                   "DESC LIMIT ?"),
                    6);
            } },
        { "marginDoctor", &detail::_executeMarginOptimizer, AiTimeframe::today, "question",
            [] {
                // Weakest margins first. The CASE divides by 1 when there is no selling price, so
                // the row stays in the order with a figure: cost 50 and price 0 give -50, which
                // sorts ahead of cost 90 and price 100 at -0.1 turned round to 0.1.
                return productQuery(QStringLiteral("name, purchase_price, selling_price, current_stock"),
                    QStringLiteral(" AND purchase_price > 0 ORDER BY (selling_price - purchase_price) / (CASE WHEN "
                                   "selling_price > 0 THEN selling_price ELSE 1 END) ASC LIMIT ?"),
                    25);
            } },
        { "starProducts", &detail::_executeFastMovingHighMarginStars, AiTimeframe::today, "question",
            [] {
                // The SQL ranks by selling price alone and takes six; the purchase price comes
                // along so that a margin can be worked out from the row.
                return productQuery(QStringLiteral("name, purchase_price, selling_price"),
                    QStringLiteral(" AND selling_price > 0 ORDER BY selling_price DESC LIMIT ?"), 6);
            } },
        { "volumeTraps", &detail::_executeVolumeTrapDetector, AiTimeframe::today, "question", &volumeTrapQueries },
        { "costCreep", &detail::_executeSupplierPriceVariance, AiTimeframe::today, "question",
            [] {
                // Written out in full because productQuery would add the active-product test,
                // which this query does not have. The share of the price taken up by cost decides
                // the order: 95 of 100 gives 0.95 and precedes 60 of 100. Both prices must be
                // above 0, which also keeps the divisor from being zero.
                return std::vector<BareQuery> { { QStringLiteral(
                                                      "SELECT name, purchase_price, selling_price FROM products WHERE ")
                        + aiOwnerScanFilter()
                        + QStringLiteral(" AND purchase_price > 0 AND selling_price > 0 ORDER BY purchase_price / "
                                         "selling_price DESC LIMIT ?"),
                    { kOwner, 15 } } };
            } },
        { "wholesaleMatrix", &detail::_executeBulkDiscountBreakEvenMatrix },
        { "inactiveCustomers", &detail::_executeInactiveCustomers, AiTimeframe::today, "question",
            &inactiveCustomerQueries },
        { "topCustomers", &detail::_executeTopCustomers, AiTimeframe::today, "question",
            [] {
                // The name comes from the contact, then from the bill, then the walk-in text.
                // Grouping by contact_id as well keeps two contacts of the same name apart. Kept
                // rows can stand for several bills, so the bills are summed and the rows are not
                // counted.
                return std::vector<BareQuery> { { QStringLiteral(
                                                      "SELECT COALESCE(c.name, NULLIF(s.customer_name, X''), "
                                                      "'Walk-in Customer') AS buyer_name, c.phone, "
                                                      "COALESCE(SUM(s.total), 0) AS total_spent, "
                                                      "SUM(s.bills) FROM ")
                        + kKeptBills + QStringLiteral(" WHERE ") + aiOwnerScanFilter(QStringLiteral("s."))
                        + QStringLiteral(
                            " GROUP BY buyer_name, s.contact_id, c.phone ORDER BY total_spent DESC LIMIT ?"),
                    { kOwner, 5 } } };
            } },
        { "repeatBuyers", &detail::_executeCustomerRetention, AiTimeframe::today, "question",
            [] {
                // The key is the contact, or the name on the bill where there is no contact; bills
                // with neither share one group under a null key. With no LIMIT all groups are
                // returned and stepped through, so this read grows with the number of customers.
                return std::vector<BareQuery> { { QStringLiteral(
                                                      "SELECT COALESCE(NULLIF(s.contact_id, X''), "
                                                      "NULLIF(s.customer_name, X'')) AS cust_key, COALESCE(c.name, "
                                                      "NULLIF(s.customer_name, X''), 'Walk-in Customer') AS "
                                                      "cust_name, c.phone, SUM(s.bills) AS order_count, "
                                                      "COALESCE(SUM(s.total), 0) AS total_spend FROM ")
                        + kKeptBills + QStringLiteral(" WHERE ") + aiOwnerScanFilter(QStringLiteral("s."))
                        + QStringLiteral(
                            " GROUP BY cust_key, cust_name, c.phone ORDER BY order_count DESC, total_spend DESC"),
                    { kOwner } } };
            } },
        { "lifetimeValue", &detail::_executeCustomerLifetimeValue, AiTimeframe::today, "question",
            [] {
                // Grouped by the name written on the bill, with no join to contacts. Two tests are
                // needed to leave out nameless bills, because in SQLite a blob never equals a
                // text: X'' and '' are different values. A NULL name fails both tests and is left
                // out as well.
                return std::vector<BareQuery> { { QStringLiteral("SELECT customer_name, SUM(bills), "
                                                                 "COALESCE(SUM(total), 0) AS ltv FROM "
                                                                 "sale_totals_bills WHERE ")
                        + aiOwnerScanFilter()
                        + QStringLiteral(" AND customer_name != X'' AND customer_name != '' GROUP BY customer_name "
                                         "ORDER BY ltv DESC LIMIT ?"),
                    { kOwner, 8 } } };
            } },
        { "categorySales/month", &detail::_executeCategoryBreakdown, AiTimeframe::thisMonth, "question",
            [] { return categoryQueries(AiTimeframe::thisMonth); } },
        { "categorySales/all", &detail::_executeCategoryBreakdown, AiTimeframe::allTime, "question",
            [] { return categoryQueries(AiTimeframe::allTime); } },
    };
    return list;
}

// The two turnover answers that share the cushion's query run it as well.
std::vector<BareQuery> queriesOf(const NamedAnswer &answer)
{
    // An entry with its own queries builds them afresh on each call, so dates reckoned from the
    // clock are those of the moment.
    if (answer.queries)
        return answer.queries();
    if (answer.handler == &detail::_executeTurnoverTaxThresholdTracker
        || answer.handler == &detail::_executeCompositeSchemeTaxAudit)
        return answers()[3].queries();
    return {};
}

// Sets up the advisor and the context once, then times the handler alone. The setup is the same
// for each answer, whether or not it uses the advisor.
void BM_Answer(benchmark::State &state, const NamedAnswer *answer)
{
    const auto shop = largeShop();
    // The advisor is reached through one shared instance, so it is replaced before the first call
    // of the handler. Its source returns this shop and this owner, which makes the GST audit read
    // the same database as its bare queries. largeShop inside the lambda only returns the shop
    // built above.
    PredictiveAdvisor::setInstance(std::make_shared<PrakoriaPredictiveService>(PrakoriaPredictiveService::Source {
        .database = [] { return largeShop(); }, .ownerId = [] { return kOwner; } }));
    AiHandlerContext context;
    context.parsed.timeframe = answer->timeframe;
    context.database = shop;
    context.ownerId = kOwner;
    // The question is kept as plain characters in the table and read as UTF-8 here, so an entry
    // may hold text beyond ASCII.
    context.question = QString::fromUtf8(answer->question);
    // Once before the timed runs, so that both sides start from the same warm pages.
    benchmark::DoNotOptimize(answer->handler(context));
    for (auto _ : state)
        benchmark::DoNotOptimize(answer->handler(context));
}

// The answer's SQL alone: each query prepared, bound and stepped through its rows.
void BM_BareSql(benchmark::State &state, const NamedAnswer *answer)
{
    const auto shop = largeShop();
    // Built outside the timed runs: the bare figure covers preparing, binding and stepping, not
    // the joining of the SQL text.
    const std::vector<BareQuery> queries = queriesOf(*answer);
    bench::timeBareQueries(state, *shop, queries);
}

// Runs while the program's constants are set up, before main, and the constant itself is of no
// further use. The list it walks is created by this first call of answers(). With 10 iterations
// fixed on both sides, a slow answer runs as often as its queries.
const bool kRegistered = [] {
    for (const NamedAnswer &answer : answers()) {
        benchmark::RegisterBenchmark((std::string("BM_Answer/") + answer.name).c_str(), BM_Answer, &answer)
            ->Unit(benchmark::kMillisecond)
            ->Iterations(10);
        // Answers without queries, such as the guidance cards, get only the BM_Answer half, since
        // there would be no SQL to time beside them.
        if (answer.queries || answer.handler == &detail::_executeTurnoverTaxThresholdTracker
            || answer.handler == &detail::_executeCompositeSchemeTaxAudit)
            benchmark::RegisterBenchmark((std::string("BM_BareSql/") + answer.name).c_str(), BM_BareSql, &answer)
                ->Unit(benchmark::kMillisecond)
                ->Iterations(10);
    }
    return true;
}();

// The plans of the dead-stock, restock, margin and customer queries, printed once before the runs.
void printPlans()
{
    // Called before the benchmarks, so the shop is built here and its building falls in none of
    // their times.
    const auto shop = largeShop();
    bool printing = false;
    for (const NamedAnswer &answer : answers()) {
        // Once the entry named deadStock is met the flag stays true, so that entry and those after
        // it are printed. If it were renamed without changing the text here, no plan would appear.
        printing = printing || std::string_view(answer.name) == "deadStock";
        if (!printing)
            continue;
        // The heading is printed per query, so an answer with two queries shows its name twice and
        // one with none leaves no trace.
        bench::printQueryPlans(*shop, answer.name, queriesOf(answer));
    }
    // Sends the plans out before the results follow, so that they stay in order when stdout goes
    // to a file.
    std::fflush(stdout);
}

} // namespace

// Unknown arguments end the run with 1 before printPlans is called; otherwise the plans are
// printed even when the command line selects a single benchmark.
int main(int argc, char **argv)
{
    return bench::runBenchmarksAfter(argc, argv, printPlans);
}
