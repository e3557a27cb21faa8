// The assistant's last-resort PDF text reader over a 20 MB bill whose page is compressed:
// the case that froze the panel when the reader searched its text arrays by regular
// expression.
#include "features/assistant/services/pdf_text_fallback.h"

#include <QtCore/QRandomGenerator>

#include <benchmark/benchmark.h>
#include <zlib.h>

using namespace tarvello;

namespace {
// A PDF of one page whose content stream is deflated: 20 MB in all.
QByteArray compressedPdf()
{
    QByteArray text;
    QRandomGenerator random(11);
    // Noise does not deflate: the stream ends up about as large as its input.
    text.resize(20 * 1024 * 1024 - 4096);
    for (char &byte : text)
        byte = char(random.bounded(256U));
    uLongf size = compressBound(uLong(text.size()));
    QByteArray packed(qsizetype(size), '\0');
    compress2(reinterpret_cast<Bytef *>(packed.data()), &size, reinterpret_cast<const Bytef *>(text.constData()),
        uLong(text.size()), Z_BEST_SPEED);
    packed.truncate(qsizetype(size));
    QByteArray pdf = "%PDF-1.4\n1 0 obj << /Type /Catalog /Pages 2 0 R >> endobj\n"
                     "2 0 obj << /Type /Pages /Kids [3 0 R] /Count 1 >> endobj\n"
                     "3 0 obj << /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Contents 4 0 R >> endobj\n";
    pdf += "4 0 obj << /Length " + QByteArray::number(packed.size()) + " /Filter /FlateDecode >>\nstream\n" + packed
        + "\nendstream endobj\ntrailer << /Root 1 0 R >>\n%%EOF\n";
    return pdf;
}

void BM_PdfFallbackOn20MbCompressedPdf(benchmark::State &state)
{
    const QByteArray pdf = compressedPdf();
    for (auto _ : state)
        benchmark::DoNotOptimize(extractTextFromPdfBytes(pdf));
    state.counters["file_mb"] = double(pdf.size()) / (1024.0 * 1024.0);
    state.SetBytesProcessed(state.iterations() * pdf.size());
}
BENCHMARK(BM_PdfFallbackOn20MbCompressedPdf)->Unit(benchmark::kMillisecond)->Iterations(5);

} // namespace

BENCHMARK_MAIN();
