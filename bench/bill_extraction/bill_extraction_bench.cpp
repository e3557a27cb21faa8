// Time of the local bill text readers: bills of 1,000, 10,000 and 50,000 lines through the
// photographed-bill walk and the free-text parser, and the hostile inputs (one line of
// 200,000 characters, 1 MB of digits and spaces).
//
// Budgets: at most 50 µs per line, and linear: 50,000 lines in at most 60x the time of
// 1,000. Each hostile input in under a second.
#include "core/services/document/docx_text_parser.h"
#include "core/services/document/universal_extraction_heuristics.h"

#include <benchmark/benchmark.h>

namespace {

using namespace tarvello;

// A supplier bill as text, cycling through the line forms the readers meet: GST table rows,
// tabular rows, separator lines, spaced columns, category and furniture lines.
QString billText(int lines)
{
    const QStringList forms = {
        QStringLiteral("%1 | Dairy Butter 500g | 0405 | 2 pcs | ₹245.00 | 12% | ₹490.00"),
        QStringLiteral("Basmati Rice 5kg 1006 %1 bag 450 5% 4410"),
        QStringLiteral("Paracetamol 500 — %1 strips"),
        QStringLiteral("Tea Powder: %1 pkt MRP 120 Purchase 95 Batch B12 Exp Mar-2026"),
        QStringLiteral("Sugar 1kg  %1 bags"),
        QStringLiteral("Cold and Flu Tablets:"),
        QStringLiteral("Soap Bar %1 pcs 30 18% 10% 324"),
        QStringLiteral("Grand Total %1,240.00"),
    };
    QString text;
    for (int i = 0; i < lines; ++i) {
        const QString &form = forms[i % forms.size()];
        text += form.contains(QLatin1String("%1")) ? form.arg(1 + i % 97) : form;
        text += QLatin1Char('\n');
    }
    return text;
}

void BM_OcrTextWalk(benchmark::State &state)
{
    const int lines = int(state.range(0));
    const QString text = billText(lines);
    qsizetype found = 0;
    for (auto _ : state) {
        const QList<SmartExtractedItem> items = UniversalExtractionHeuristics::extractItemsFromOcrText(text);
        found = items.size();
        benchmark::DoNotOptimize(found);
    }
    state.counters["items"] = double(found);
    state.counters["us_per_line"] = benchmark::Counter(
        double(lines) * 1e-6, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_OcrTextWalk)->Arg(1000)->Arg(10000)->Arg(50000)->ArgName("lines")->Unit(benchmark::kMillisecond);

void BM_FreeTextParser(benchmark::State &state)
{
    const int lines = int(state.range(0));
    const QString text = billText(lines);
    qsizetype found = 0;
    for (auto _ : state) {
        const QList<SmartExtractedItem> items = DocxExtractor::extractItemsFromText(text);
        found = items.size();
        benchmark::DoNotOptimize(found);
    }
    state.counters["items"] = double(found);
    state.counters["us_per_line"] = benchmark::Counter(
        double(lines) * 1e-6, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_FreeTextParser)->Arg(1000)->Arg(10000)->Arg(50000)->ArgName("lines")->Unit(benchmark::kMillisecond);

QString hostileText(int kind)
{
    QString text;
    if (kind == 0) {
        text = QStringLiteral("Rice ");
        while (text.size() < 200000)
            text += QStringLiteral("cp  :  MRP   12 pcs CGST 5% ");
    } else {
        while (text.size() < (1 << 20))
            text += QStringLiteral("12 345 ");
    }
    return text;
}

void BM_HostileInput(benchmark::State &state)
{
    const QString text = hostileText(int(state.range(0)));
    for (auto _ : state) {
        benchmark::DoNotOptimize(UniversalExtractionHeuristics::extractItemsFromOcrText(text));
        try {
            benchmark::DoNotOptimize(DocxExtractor::extractItemsFromText(text));
        } catch (const BillExtractionError &) { }
        // The cell readers see such text whole.
        benchmark::DoNotOptimize(UniversalExtractionHeuristics::parseTaxRate(text));
        benchmark::DoNotOptimize(UniversalExtractionHeuristics::extractMetadataAndCleanName(text));
        benchmark::DoNotOptimize(DocxExtractor::extractPricesAndFieldsFromLine(text));
        benchmark::DoNotOptimize(DocxExtractor::extractPackDetailsAndTax(text));
    }
    state.counters["chars"] = double(text.size());
}
BENCHMARK(BM_HostileInput)->Arg(0)->Arg(1)->ArgName("digits")->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
