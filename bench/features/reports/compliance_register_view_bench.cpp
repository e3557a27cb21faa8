// The register viewer over 50,000 loaded rows of 20 columns: a search keystroke up to the
// first page of the table model, and a page change.
#include "features/reports/domain/compliance_register_view_model.h"
#include "support/bench_main.h"

#include <QtCore/QCoreApplication>

#include <benchmark/benchmark.h>

#include <nlohmann/json.hpp>

using namespace tarvello;

namespace {

// Returns a new set of rows on each call, so both benchmarks call it before their timed loops.
// Five named fields and fifteen amounts make up the 20 columns.
ComplianceRegisterRows::Rows bigRegister()
{
    ComplianceRegisterRows::Rows rows;
    rows.reserve(50000);
    for (int i = 0; i < 50000; ++i) {
        JsonMap row = JsonMap::object();
        row["invoice_id"] = "inv-" + std::to_string(i);
        row["invoice_number"] = "TV/" + std::to_string(100000 + i);
        row["date"] = "2026-12-" + std::to_string(10 + i % 18);
        // There are 997 different names, so each one recurs on about 50 rows.
        row["customer_name"] = "Customer " + std::to_string(i % 997);
        row["customer_gstin"] = i % 3 == 0 ? "29AABCN1234F1Z8" : "";
        for (int column = 0; column < 15; ++column)
            row["amount_" + std::to_string(column)] = 100.25 + i + column;
        rows.push_back(std::move(row));
    }
    return rows;
}

void searchKeystroke(benchmark::State &state)
{
    ComplianceRegisterRows rows;
    rows.setRows(bigRegister());
    ComplianceRegisterTableModel model;
    const QString queries[] = { QStringLiteral("customer 4"), QStringLiteral("customer 42") };
    int turn = 0;
    for (auto _ : state) {
        // The two queries alternate, starting with the shorter one, so no iteration sets the query
        // that is already active. The refresh comes afterwards because the model takes its page
        // from the rows.
        rows.setQuery(queries[turn++ % 2]);
        model.refresh(rows);
        benchmark::DoNotOptimize(model.rowCount());
    }
}
BENCHMARK(searchKeystroke)->Unit(benchmark::kMillisecond);

void pageChange(benchmark::State &state)
{
    ComplianceRegisterRows rows;
    rows.setRows(bigRegister());
    ComplianceRegisterTableModel model;
    int page = 0;
    for (auto _ : state) {
        // The increment comes first and the remainder wraps around: with 3 pages the order is 1,
        // 2, 0, 1. The page count must not be zero here, which the loaded rows provide for.
        rows.setPage(++page % rows.pageCount());
        model.refresh(rows);
        benchmark::DoNotOptimize(model.rowCount());
    }
}
BENCHMARK(pageChange)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    return bench::runBenchmarks(argc, argv);
}
