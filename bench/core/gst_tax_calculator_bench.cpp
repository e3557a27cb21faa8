// Time to compute the GST breakdown of a large bill, as the billing counter does on every change.

// GCC 12 at -O2 reports the disengaged std::optional<QString> members of InvoiceItem as
// "maybe uninitialized" when lines are built in a loop (GCC bug 80635, a false positive).
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif

#include "core/models/invoice.h"
#include "core/services/gst_tax_calculator.h"

#include <benchmark/benchmark.h>

using namespace tarvello;

namespace {

QList<GstTaxLineInput> billLines(int count)
{
    static const double rates[] = { 0, 5, 12, 18, 28, 40 };
    QList<GstTaxLineInput> lines;
    lines.reserve(count);
    for (int i = 0; i < count; ++i)
        lines.append({ 12.5 + (i * 37 % 1000) * 1.37, rates[i % 6] });
    return lines;
}

void BM_IntraStateBill(benchmark::State &state)
{
    const QList<GstTaxLineInput> lines = billLines(static_cast<int>(state.range(0)));
    const QString maharashtra = QStringLiteral("27");
    for (auto _ : state) {
        auto result = GstInvoiceTaxBreakdown::calculate(lines, maharashtra, false, maharashtra, true, 1234.56);
        benchmark::DoNotOptimize(result);
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_IntraStateBill)->Arg(500)->Arg(5)->Unit(benchmark::kMicrosecond);

void BM_InterStateBill(benchmark::State &state)
{
    const QList<GstTaxLineInput> lines = billLines(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        auto result = GstInvoiceTaxBreakdown::calculate(
            lines, QStringLiteral("29"), false, QStringLiteral("27"), true, 1234.56);
        benchmark::DoNotOptimize(result);
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_InterStateBill)->Arg(500)->Unit(benchmark::kMicrosecond);

// An older invoice of 500 lines printed with its tax split filled in.
void BM_ReconcileInvoice(benchmark::State &state)
{
    Invoice fields;
    fields.id = QStringLiteral("inv");
    fields.invoiceNumber = QStringLiteral("1");
    fields.placeOfSupplyStateCode = QStringLiteral("27");
    fields.supplierStateCode = QStringLiteral("27");
    fields.discountAmount = 250;
    fields.taxAmount = 1;
    for (int i = 0; i < state.range(0); ++i) {
        InvoiceItem &item = fields.items.emplace_back();
        item.id = QString::number(i);
        item.quantity = 1 + i % 4;
        item.unitPrice = 10 + i % 90;
        item.taxRate = 18;
        item.isTaxInclusive = i % 2 == 0;
    }
    const Invoice invoice = Invoice::create(fields);
    for (auto _ : state) {
        auto result = invoice.withReconciledTaxBreakdown();
        benchmark::DoNotOptimize(result);
    }
}
BENCHMARK(BM_ReconcileInvoice)->Arg(500)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
