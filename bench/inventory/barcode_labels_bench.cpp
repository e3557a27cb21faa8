// Time and size of barcode label documents: 1,000 labels in each layout.
#include "features/inventory/domain/barcode_labels.h"

#include <benchmark/benchmark.h>

namespace tarvello {
namespace {

// Times turning 1,000 labels into a PDF for each of three print modes. labelDocument builds the
// labels before the timed loop and reports the size of the last PDF in KiB. Barcodes have 13
// digits, and a label whose index divides by 3 leaves out its optional number.
QList<BarcodeLabelData> thousandLabels()
{
    QList<BarcodeLabelData> labels;
    for (int i = 0; i < 1000; ++i)
        labels << BarcodeLabelData { QStringLiteral("Parle-G Biscuit 100g pack %1").arg(i),
            QStringLiteral("890%1").arg(1000000000 + i), i % 3 ? std::optional<double>(10 + i % 90) : std::nullopt,
            QStringLiteral("₹") };
    return labels;
}

void labelDocument(benchmark::State &state, BarcodePrintMode mode)
{
    const QList<BarcodeLabelData> labels = thousandLabels();
    qsizetype bytes = 0;
    for (auto _ : state) {
        const QByteArray pdf = barcode_labels::generateBarcodePdf(labels, mode);
        bytes = pdf.size();
        benchmark::DoNotOptimize(pdf.constData());
    }
    state.counters["pdf_kib"] = double(bytes) / 1024.0;
}

// The captured mode is passed as an extra argument, so one function serves the three layouts under
// separate names.
BENCHMARK_CAPTURE(labelDocument, sticker_sheet_1000, BarcodePrintMode::stickerSheet)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(labelDocument, cut_guides_1000, BarcodePrintMode::scissorsCut)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(labelDocument, thermal_roll_1000, BarcodePrintMode::thermalRoll)->Unit(benchmark::kMillisecond);

} // namespace
} // namespace tarvello

BENCHMARK_MAIN();
