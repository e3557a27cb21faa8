// Report queries, the product list and the party list on three years of a busy shop:
// 100,000 invoices with 500,000 lines, 50,000 products with batches, 10,000 parties.
//
// The database is generated once into the temp folder (TARVELLO_BENCH_DB overrides the
// path) and reused by later runs.
#include "core/database/database_books.h"
#include "core/database/database_helper.h"
#include "reports_bench_shop.h"

#include <benchmark/benchmark.h>

#include <nlohmann/json.hpp>

using namespace tarvello;
using namespace tarvello::bench;

namespace {

// The first call opens the database and, if its file is new, fills it, which can take long. The
// benchmarks below call it while setting up their book, before the timed loop.
ReportsShop &shop()
{
    return reportsShop();
}

// The generated data runs for 1,095 days from 15 December 2023, 09:00, and so ends just before
// 09:00 on this day. It is the last day with invoices; a later date would give the day book
// nothing to add up.
const QDateTime kLastDay(QDate(2026, 12, 14), QTime(12, 0));
// The year range covers the last calendar year of the data, roughly a third of it, to set beside
// the reports over all dates.
const QDateTime kYearStart(QDate(2026, 1, 1), QTime(0, 0));
const QDateTime kYearEnd(QDate(2026, 12, 31), QTime(23, 59, 59));

// Defines and registers one benchmark. The expression is pasted into the loop and so runs anew on
// each iteration; it must use the name reports, which exists only inside the macro. DoNotOptimize
// keeps the compiler from dropping a result nobody reads. Commas are fine inside the call's
// parentheses, as in (kYearStart, kYearEnd).
#define REPORT_BENCH(name, expression)                                                                                 \
    void name(benchmark::State &state)                                                                                 \
    {                                                                                                                  \
        books::ReportsBook reports(shop().context);                                                                    \
        for (auto _ : state)                                                                                           \
            benchmark::DoNotOptimize(expression);                                                                      \
    }                                                                                                                  \
    BENCHMARK(name)->Unit(benchmark::kMillisecond)

REPORT_BENCH(BM_DayBook, reports.getDayBookReport(kLastDay));
REPORT_BENCH(BM_ReridarSheet, reports.getTarvelloSheetReport());
REPORT_BENCH(BM_ProfitAndLossAllDates, reports.getProfitAndLossReport(std::nullopt, std::nullopt));
REPORT_BENCH(BM_ProfitAndLossOneYear, reports.getProfitAndLossReport(kYearStart, kYearEnd));
REPORT_BENCH(BM_FinancePage, reports.getFinancePageData());
REPORT_BENCH(BM_MonthComparison, reports.getComparativeReport());
REPORT_BENCH(BM_GstSlabsAllDates, reports.getGstRateWiseSummaryReport(std::nullopt, std::nullopt));
REPORT_BENCH(BM_GstSlabsOneYear, reports.getGstRateWiseSummaryReport(kYearStart, kYearEnd));
REPORT_BENCH(BM_ItemProfitabilityAllDates, reports.getItemProfitabilityReport(std::nullopt, std::nullopt));
REPORT_BENCH(BM_Ageing, reports.getAgingReport());
// What the ageing tab reads at first: every bucket's total and the first bills it lists.
constexpr books::AgingRows kAgingFirstRows { 0, 200 };
REPORT_BENCH(BM_AgeingFirstRows, reports.getAgingReport(kAgingFirstRows));

// What the reports screen loads at once.
void BM_WholeReportsScreen(benchmark::State &state)
{
    // The eight reports run one after another on one book, so the time is their sum. The ranged
    // ones take the year 2026 and the ageing report only its first rows, so compare with those
    // single benchmarks and not with the all-dates ones.
    books::ReportsBook reports(shop().context);
    for (auto _ : state) {
        benchmark::DoNotOptimize(reports.getDayBookReport(kLastDay));
        benchmark::DoNotOptimize(reports.getTarvelloSheetReport());
        benchmark::DoNotOptimize(reports.getProfitAndLossReport(kYearStart, kYearEnd));
        benchmark::DoNotOptimize(reports.getFinancePageData());
        benchmark::DoNotOptimize(reports.getComparativeReport());
        benchmark::DoNotOptimize(reports.getGstRateWiseSummaryReport(kYearStart, kYearEnd));
        benchmark::DoNotOptimize(reports.getItemProfitabilityReport(kYearStart, kYearEnd));
        benchmark::DoNotOptimize(reports.getAgingReport(kAgingFirstRows));
    }
}
BENCHMARK(BM_WholeReportsScreen)->Unit(benchmark::kMillisecond);

void BM_GetProducts(benchmark::State &state)
{
    books::CatalogueBook catalogue(shop().context);
    for (auto _ : state)
        benchmark::DoNotOptimize(catalogue.getProducts());
}
BENCHMARK(BM_GetProducts)->Unit(benchmark::kMillisecond);

void BM_GetProductBatchesForAllProducts(benchmark::State &state)
{
    books::CatalogueBook catalogue(shop().context);
    // The ids are built once, outside the timed loop, and follow the generator's "p%1" pattern.
    // Only products with an even number have a batch row, so half of the ids asked for find
    // nothing.
    QStringList ids;
    for (int i = 0; i < kProducts; ++i)
        ids << QStringLiteral("p%1").arg(i);
    for (auto _ : state)
        benchmark::DoNotOptimize(catalogue.getProductBatchesForProducts(ids));
}
BENCHMARK(BM_GetProductBatchesForAllProducts)->Unit(benchmark::kMillisecond);

void BM_GetContacts(benchmark::State &state)
{
    books::PartiesBook parties(shop().context);
    for (auto _ : state)
        benchmark::DoNotOptimize(parties.getContacts());
}
BENCHMARK(BM_GetContacts)->Unit(benchmark::kMillisecond);

} // namespace

// Nothing here creates a widget, so the library's own main is enough.
BENCHMARK_MAIN();
