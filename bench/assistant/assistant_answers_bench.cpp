// How long the advisor's GST scan and the answers on sales, dues and cash take on the large
// shop (20,000 products, 100,000 invoices, 400,000 lines), with the scan beside one SQL pass
// that sums line tax per invoice and beside a walk that reads each invoice's lines apart.
#include "assistant/assistant_bench_shop.h"
#include "core/database/database_helper.h"
#include "core/platform/clock.h"
#include "core/platform/platform_services.h"
#include "core/services/ai/advisor/prakoria_predictive_service.h"
#include "features/assistant/services/answers/dues_and_cash_answers.h"
#include "features/assistant/services/answers/sales_pulse_answers.h"

#include <QtCore/QTemporaryDir>

#include <benchmark/benchmark.h>

#include <nlohmann/json.hpp>

namespace {

using namespace tarvello;

// Built once: the large shop, with one bill in ten open and owed by one of 2,000
// customers, 200 suppliers, and a year of expenses.
std::shared_ptr<sqlite::Database> largeShop()
{
    static QTemporaryDir folder;
    static std::shared_ptr<sqlite::Database> db = [] {
        std::shared_ptr<sqlite::Database> shop = bench::openAssistantShop(folder.filePath(QStringLiteral("shop.db")));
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
        return shop;
    }();
    return db;
}

PrakoriaPredictiveService advisor()
{
    return PrakoriaPredictiveService(
        { .database = [] { return largeShop(); }, .ownerId = [] { return QStringLiteral("local_default_user"); } });
}

// Each of the three runs once before its timed runs, so that all start from the same warm
// pages and a heap already grown to the result's size.
void BM_GstAnomalyScan(benchmark::State &state)
{
    largeShop(); // built before the clock starts, not inside the first scan
    PrakoriaPredictiveService scanner = advisor();
    benchmark::DoNotOptimize(scanner.scanGstAnomalies());
    for (auto _ : state)
        benchmark::DoNotOptimize(scanner.scanGstAnomalies());
}
BENCHMARK(BM_GstAnomalyScan)->Unit(benchmark::kMillisecond)->Iterations(5);

// The floor: one SQL pass that sums the line tax of every invoice.
void BM_LineTaxOnePass(benchmark::State &state)
{
    const auto db = largeShop();
    const auto pass = [&db] {
        sqlite::Statement rows = db->prepare(QStringLiteral(
            "SELECT i.id, i.tax_amount, COALESCE(SUM(ii.quantity * ii.unit_price * ii.tax_rate / 100.0), 0) "
            "FROM invoices i LEFT JOIN invoice_items ii ON ii.invoice_id = i.id "
            "WHERE LOWER(i.status) NOT IN ('cancelled', 'draft') GROUP BY i.id"));
        double sum = 0.0;
        while (rows.step())
            sum += rows.column(2).toDouble();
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
        const auto invoices = db->select(QStringLiteral("SELECT id FROM invoices ORDER BY date DESC"));
        benchmark::DoNotOptimize(db->select(QStringLiteral("SELECT id, hsn_code FROM products")));
        sqlite::Statement lines
            = db->prepare(QStringLiteral("SELECT product_id, item_name_snapshot, quantity, unit_price, tax_rate FROM "
                                         "invoice_items WHERE invoice_id = ?"));
        double sum = 0.0;
        for (const sqlite::Row &invoice : invoices) {
            lines.bindAll({ invoice.value(0) });
            while (lines.step())
                sum += lines.column(2).toDouble() * lines.column(3).toDouble();
            lines.reset();
        }
        return sum;
    };
    benchmark::DoNotOptimize(walk());
    for (auto _ : state)
        benchmark::DoNotOptimize(walk());
}
BENCHMARK(BM_GstScanPerInvoiceWalk)->Unit(benchmark::kMillisecond)->Iterations(3);

struct NamedAnswer
{
    const char *name;
    AiQueryResult (*handler)(const AiHandlerContext &);
    AiTimeframe timeframe;
};

const NamedAnswer kAnswers[] = {
    { "dailyPulse", &detail::_executeDailyPulse, AiTimeframe::today },
    { "dayEndSummary", &detail::_executeDayEndSummary, AiTimeframe::today },
    { "salesComparison/month", &detail::_executeSalesComparison, AiTimeframe::thisMonth },
    { "averageOrderValue/all", &detail::_executeAverageOrderValue, AiTimeframe::allTime },
    { "peakHours/all", &detail::_executePeakHours, AiTimeframe::allTime },
    { "overdueDues", &detail::_executeOverdueDues, AiTimeframe::today },
    { "customerStatement", &detail::_executeCustomerStatement, AiTimeframe::today },
    { "paymentRecovery", &detail::_executePaymentRecovery, AiTimeframe::today },
    { "recoveryScript", &detail::_executeRecoveryScript, AiTimeframe::today },
    { "remindCustomer", &detail::_executeRemindCustomer, AiTimeframe::today },
    { "badDebtProvision", &detail::_executeBadDebtProvisionAgingMatrix, AiTimeframe::today },
    { "creditLimit", &detail::_executeCreditLimitRecommendation, AiTimeframe::today },
    { "creditRiskScore", &detail::_executeCreditRiskScore, AiTimeframe::today },
    { "msmeInterest", &detail::_executeMsmeDelayedPaymentInterestCalculator, AiTimeframe::today },
    { "supplierDues/all", &detail::_executeSupplierDues, AiTimeframe::allTime },
    { "vendorNegotiation", &detail::_executeVendorNegotiation, AiTimeframe::today },
    { "creditTerms", &detail::_executeSupplierCreditPeriodExtensionNegotiator, AiTimeframe::today },
    { "earlyDiscount", &detail::_executeVendorPaymentEarlyDiscountOptimizer, AiTimeframe::today },
    { "cashFlowForecast", &detail::_executeCashFlowForecast, AiTimeframe::today },
    { "workingCapital", &detail::_executeWorkingCapitalCycle, AiTimeframe::today },
    { "cashDrawerAudit", &detail::_executeCashDrawerAudit, AiTimeframe::today },
    { "cashTally", &detail::_executeDailyCashRegisterTallyAudit, AiTimeframe::today },
    { "bankReconciliation", &detail::_executeBankReconciliationHelper, AiTimeframe::today },
    { "chequeClearance", &detail::_executeChequeClearanceFloatingAgingAudit, AiTimeframe::today },
};

void BM_Answer(benchmark::State &state, const NamedAnswer *answer)
{
    AiHandlerContext context;
    context.parsed.timeframe = answer->timeframe;
    context.parsed.customerName = QStringLiteral("party 42");
    context.database = largeShop();
    context.ownerId = QStringLiteral("local_default_user");
    context.question = QStringLiteral("question");
    for (auto _ : state)
        benchmark::DoNotOptimize(answer->handler(context));
}

const bool kRegistered = [] {
    for (const NamedAnswer &answer : kAnswers)
        benchmark::RegisterBenchmark((std::string("BM_Answer/") + answer.name).c_str(), BM_Answer, &answer)
            ->Unit(benchmark::kMillisecond)
            ->Iterations(5);
    return true;
}();

} // namespace

BENCHMARK_MAIN();
