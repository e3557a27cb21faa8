// How long the answers on GST, statutory limits, goods movement, UPI, overheads, discounts,
// the payment split, dead stock, restocking, margins and customers take on the large shop (20,000 products with
// two batches each, 100,000 invoices), most beside the same SQL run as bare prepared
// statements: what an answer adds to its queries is the building of its card.
#include "assistant/assistant_bench_shop.h"
#include "core/database/database_helper.h"
#include "core/platform/clock.h"
#include "core/platform/platform_services.h"
#include "core/services/ai/advisor/prakoria_predictive_service.h"
#include "features/assistant/services/ai_answer_support.h"
#include "features/assistant/services/answers/customer_answers.h"
#include "features/assistant/services/answers/margin_answers.h"
#include "features/assistant/services/answers/stock_answers.h"
#include "features/assistant/services/answers/tax_and_money_answers.h"
#include "features/assistant/services/execution_ai_executor.h"

#include <QtCore/QTemporaryDir>

#include <benchmark/benchmark.h>

#include <functional>
#include <vector>

namespace {

using namespace tarvello;

const QString kOwner = QStringLiteral("local_default_user");

// Built once: the large shop with a year of bills in mixed payment methods, one in fifty of
// e-way value and one in five discounted, 400 purchase bills with tax, HSN codes on two
// products in three, two batches of every product expiring over the next year, minimum
// stocks above the stock of one product in forty, and a year of expenses, one in twenty
// rejected.
std::shared_ptr<sqlite::Database> largeShop()
{
    static QTemporaryDir folder;
    static std::shared_ptr<sqlite::Database> db = [] {
        std::shared_ptr<sqlite::Database> shop = bench::openAssistantShop(folder.filePath(QStringLiteral("shop.db")));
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

struct BareQuery
{
    QString sql;
    QVariantList values;
};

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

QString fyStart()
{
    return QStringLiteral("2025-04-01T00:00:00.000");
}
QString fyEnd()
{
    return QStringLiteral("2026-03-31T23:59:59.000");
}

std::vector<BareQuery> periodQuery(const QString &head, const QString &tail, AiTimeframe timeframe)
{
    const AiPeriodFilter period = ExecutionAiExecutor::_getPeriodFilter(timeframe, QStringLiteral("date"));
    QVariantList values { kOwner };
    values.append(period.values);
    return { { head + aiOwnedSaleScanCondition() + period.sql + tail, values } };
}

const std::vector<NamedAnswer> &answers()
{
    static const std::vector<NamedAnswer> list = {
        { "hsnCoverage", &detail::_executeHsnSacCodeRateValidator, AiTimeframe::today, "question",
            [] {
                return std::vector<BareQuery> { { QStringLiteral(
                                                      "SELECT COUNT(*), COALESCE(SUM(LENGTH(TRIM(hsn_code, ' ' || "
                                                      "char(9, 10, 11, 12, 13))) >= ?), 0) FROM products"),
                    { 4 } } };
            } },
        { "gstRateFinder", &detail::_executeHsnGstRateFinder, AiTimeframe::today, "gst rate on mustard oil",
            [] {
                return std::vector<BareQuery> { { QStringLiteral("SELECT COUNT(*) FROM (SELECT 1 FROM products WHERE ")
                        + aiOwnerScanFilter() + QStringLiteral(" AND (is_active = 1 OR is_active IS NULL) LIMIT ?)"),
                    { kOwner, 10 } } };
            } },
        { "itcMaximizer", &detail::_executeItcMaximizer, AiTimeframe::today, "question",
            [] {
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
            [] {
                return std::vector<BareQuery> { { QStringLiteral(
                                                      "SELECT COALESCE(SUM(total_amount), 0), COUNT(*) FROM invoices "
                                                      "WHERE ")
                        + aiOwnedSaleScanCondition() + QStringLiteral(" AND date >= ? AND date <= ?"),
                    { kOwner, fyStart(), fyEnd() } } };
            } },
        { "turnoverTracker", &detail::_executeTurnoverTaxThresholdTracker },
        { "compositionAudit", &detail::_executeCompositeSchemeTaxAudit },
        { "eWayBillEligibility", &detail::_executeEWayBillEligibility, AiTimeframe::today, "question",
            [] {
                return std::vector<BareQuery> { { QStringLiteral("SELECT id, invoice_number, total_amount, date, "
                                                                 "customer_name FROM invoices WHERE ")
                        + aiOwnedSaleScanCondition()
                        + QStringLiteral(" AND total_amount >= ? ORDER BY date DESC LIMIT ?"),
                    { kOwner, 50000.0, 5 } } };
            } },
        { "upiCollections", &detail::_executeUpiMdrZeroCostAudit, AiTimeframe::today, "question",
            [] {
                return std::vector<BareQuery> { { QStringLiteral(
                                                      "SELECT COALESCE(SUM(total_amount), 0), COUNT(*) FROM invoices "
                                                      "WHERE ")
                        + aiOwnedSaleScanCondition() + QStringLiteral(" AND LOWER(payment_method) LIKE '%upi%'"),
                    { kOwner } } };
            } },
        { "overheadRatio", &detail::_executeMonthlyOverheadRatio, AiTimeframe::today, "question",
            [] {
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
        { "gstAudit", &detail::_executeGstAudit },
        { "buyerCreditGuidance", &detail::_executeCustomerGstInputClaimMismatchPreventer },
        { "gstinGuidance", &detail::_executeB2bCustomerGstValidationCheck },
        { "purchaseTdsGuidance", &detail::_executeTdsTcsSection194QAudit },
        { "cashLimitGuidance", &detail::_executeB2cCashTransactionLimitSection269ST },
        { "eWayValidityGuidance", &detail::_executeEWayBillDistanceComplianceCheck },
        { "jobWorkGuidance", &detail::_executeJobWorkChallanAgingMonitor },
        { "bankHolidayGuidance", &detail::_executeRbiBankHolidaySettlementPlanner },
        { "deadStock", &detail::_executeDeadStock },
        { "deadStockCombo", &detail::_executeDeadStockCombo },
        { "markdownLadder", &detail::_executeDeadStockMarkdownPlanner },
        { "flashSale", &detail::_executeDeadInventoryClearanceFlashSale },
        { "nearExpiry", &detail::_executeStockExpiryLiquidation },
        { "shrinkage", &detail::_executeShrinkageLossDetector },
        { "smartReorder", &detail::_executeSmartReorder },
        { "restockUrgency", &detail::_executeRestockUrgency },
        { "festivalForecast", &detail::_executeFestivalForecast },
        { "festivePreorder", &detail::_executeFestiveStockPreorder },
        { "supplierEarlyPayment", &detail::_executeSupplierDiscountPlanner },
        { "highMargin", &detail::_executeHighMargin },
        { "marginDoctor", &detail::_executeMarginOptimizer },
        { "starProducts", &detail::_executeFastMovingHighMarginStars },
        { "volumeTraps", &detail::_executeVolumeTrapDetector },
        { "costCreep", &detail::_executeSupplierPriceVariance },
        { "wholesaleMatrix", &detail::_executeBulkDiscountBreakEvenMatrix },
        { "inactiveCustomers", &detail::_executeInactiveCustomers },
        { "topCustomers", &detail::_executeTopCustomers },
        { "repeatBuyers", &detail::_executeCustomerRetention },
        { "lifetimeValue", &detail::_executeCustomerLifetimeValue },
        { "categorySales/month", &detail::_executeCategoryBreakdown, AiTimeframe::thisMonth },
        { "categorySales/all", &detail::_executeCategoryBreakdown, AiTimeframe::allTime },
    };
    return list;
}

// The two turnover answers that share the cushion's query run it as well.
std::vector<BareQuery> queriesOf(const NamedAnswer &answer)
{
    if (answer.queries)
        return answer.queries();
    if (answer.handler == &detail::_executeTurnoverTaxThresholdTracker
        || answer.handler == &detail::_executeCompositeSchemeTaxAudit)
        return answers()[3].queries();
    return {};
}

void BM_Answer(benchmark::State &state, const NamedAnswer *answer)
{
    const auto shop = largeShop();
    PredictiveAdvisor::setInstance(std::make_shared<PrakoriaPredictiveService>(PrakoriaPredictiveService::Source {
        .database = [] { return largeShop(); }, .ownerId = [] { return kOwner; } }));
    AiHandlerContext context;
    context.parsed.timeframe = answer->timeframe;
    context.database = shop;
    context.ownerId = kOwner;
    context.question = QString::fromUtf8(answer->question);
    for (auto _ : state)
        benchmark::DoNotOptimize(answer->handler(context));
}

// The answer's SQL alone: each query prepared, bound and stepped through its rows.
void BM_BareSql(benchmark::State &state, const NamedAnswer *answer)
{
    const auto shop = largeShop();
    const std::vector<BareQuery> queries = queriesOf(*answer);
    for (auto _ : state) {
        qint64 cells = 0;
        for (const BareQuery &query : queries) {
            sqlite::Statement statement = shop->prepare(query.sql);
            statement.bindAll(query.values);
            while (statement.step())
                cells += statement.column(0).isNull() ? 0 : 1;
        }
        benchmark::DoNotOptimize(cells);
    }
}

const bool kRegistered = [] {
    for (const NamedAnswer &answer : answers()) {
        benchmark::RegisterBenchmark((std::string("BM_Answer/") + answer.name).c_str(), BM_Answer, &answer)
            ->Unit(benchmark::kMillisecond)
            ->Iterations(10);
        if (answer.queries || answer.handler == &detail::_executeTurnoverTaxThresholdTracker
            || answer.handler == &detail::_executeCompositeSchemeTaxAudit)
            benchmark::RegisterBenchmark((std::string("BM_BareSql/") + answer.name).c_str(), BM_BareSql, &answer)
                ->Unit(benchmark::kMillisecond)
                ->Iterations(10);
    }
    return true;
}();

} // namespace

BENCHMARK_MAIN();
