// Printing our own documents at 600 dpi: a 10-page A4 invoice and a 100-line 80 mm receipt,
// by each route a chosen printer takes, beside poppler's pdftoppm -r 600 over the same
// bytes. Each case reports its peak resident growth (MiB) beside its time.
#include "core/platform/gui/pdf_delivery.h"
#include "core/platform/gui/pdf_page_painter.h"
#include "core/platform/gui/printable_pdf.h"
#include "core/services/pdf_service/pdf_service.h"
#include "support/gui_bench_main.h"
#include "support/peak_memory.h"

#include <QtCore/QFile>
#include <QtCore/QTemporaryDir>
#include <QtGui/QPdfWriter>
#include <QtPdf/QPdfDocument>
#include <QtPdf/QPdfDocumentRenderOptions>
#include <QtPrintSupport/QPrintPreviewWidget>
#include <QtPrintSupport/QPrinter>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>

namespace tarvello {
namespace {

constexpr int kDpi = 600;

Invoice invoiceOfLines(int lines)
{
    Invoice invoice;
    invoice.id = QStringLiteral("bench");
    invoice.invoiceNumber = QStringLiteral("INV-2627-0042");
    invoice.date = QDateTime(QDate(2026, 12, 17), QTime(10, 30));
    invoice.customerName = QStringLiteral("City Medicals");
    for (int i = 1; i <= lines; ++i) {
        InvoiceItem item;
        item.id = QStringLiteral("l%1").arg(i);
        item.invoiceId = invoice.id;
        item.itemNameSnapshot = QStringLiteral("Line item %1 of the bill").arg(i);
        item.quantity = 1;
        item.unitPrice = 100;
        item.taxRate = 18;
        item.taxAmount = 18;
        item.total = 118;
        invoice.items.append(item);
    }
    invoice.subtotal = 100.0 * lines;
    invoice.taxAmount = 18.0 * lines;
    invoice.totalAmount = 118.0 * lines;
    invoice.paidAmount = invoice.totalAmount;
    invoice.status = InvoiceStatus::paid;
    return invoice;
}

// An A4 invoice of exactly `pages` pages (the fewest lines that fill them).
const QByteArray &a4Invoice(int pages)
{
    static QByteArray pdf;
    if (pdf.isEmpty()) {
        DocumentRequest request;
        request.templateId = QStringLiteral("corporate_gst_audit");
        for (int lines = 30 * pages;; lines += 5) {
            request.invoice = invoiceOfLines(lines);
            pdf = PdfService().generateInvoicePdf(request);
            const auto printable = PrintablePdf::load(pdf);
            if (printable && printable->pageCount() >= pages)
                break;
        }
    }
    return pdf;
}

const QByteArray &receipt(int lines)
{
    static QByteArray pdf;
    if (pdf.isEmpty()) {
        DocumentRequest request;
        request.templateId = QStringLiteral("thermal_80mm");
        request.invoice = invoiceOfLines(lines);
        pdf = PdfService().generatePurjaReceiptPdf(request);
    }
    return pdf;
}

const QByteArray &document(int which)
{
    return which == 0 ? a4Invoice(10) : receipt(100);
}

// Forgets the process's peak so far; the next peakResidentMiB() is this case's own.
double resetPeak()
{
    std::ofstream("/proc/self/clear_refs") << "5";
    return bench::peakResidentMiB();
}

void report(benchmark::State &state, double before, int which)
{
    state.counters["peak_growth_MiB"] = bench::peakResidentMiB() - before;
    state.SetLabel(which == 0 ? "A4, 10 pages" : "80 mm, 100 lines");
}

QPrinter *filePrinter(QPrinter &printer, const QString &path)
{
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(path);
    printer.setResolution(kDpi);
    return &printer;
}

// What a file printer gets through the service: the document's own bytes.
void BM_PrintToFilePrinter(benchmark::State &state)
{
    const int which = int(state.range(0));
    const QByteArray &pdf = document(which);
    QTemporaryDir folder;
    const double before = resetPeak();
    for (auto _ : state) {
        const auto printable = PrintablePdf::load(pdf);
        QPrinter printer(QPrinter::HighResolution);
        filePrinter(printer, folder.filePath(QStringLiteral("out.pdf")));
        benchmark::DoNotOptimize(pdf_delivery::deliver(*printable, printer, QStringLiteral("bench")));
    }
    report(state, before, which);
}
BENCHMARK(BM_PrintToFilePrinter)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// What a printer that takes no PDF gets: every page painted at 600 dpi, a band at a
// time, here onto Qt's PDF printer (which also compresses each band it is given).
void BM_PaintedPrint(benchmark::State &state)
{
    const int which = int(state.range(0));
    const QByteArray &pdf = document(which);
    QTemporaryDir folder;
    const double before = resetPeak();
    for (auto _ : state) {
        const auto printable = PrintablePdf::load(pdf);
        QPrinter printer(QPrinter::HighResolution);
        filePrinter(printer, folder.filePath(QStringLiteral("painted.pdf")));
        // The paper the print dialog proposes: the document's own (A4, or the roll as long
        // as the receipt).
        printer.setPageSize(
            QPageSize(printable->document().pagePointSize(0), QPageSize::Point, QString(), QPageSize::ExactMatch));
        benchmark::DoNotOptimize(pdf_painting::paintPages(
            printable->document(), printer, pdf_painting::allPages(printable->document(), kDpi)));
    }
    report(state, before, which);
}
BENCHMARK(BM_PaintedPrint)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(2);

// The painted route's own work: rendering every band at 600 dpi, without a printer's
// engine behind it (as a system driver that takes bitmaps gets them).
void BM_RenderBandsOnly(benchmark::State &state)
{
    const int which = int(state.range(0));
    const QByteArray &pdf = document(which);
    const double before = resetPeak();
    for (auto _ : state) {
        const auto printable = PrintablePdf::load(pdf);
        QPdfDocument &doc = printable->document();
        for (int page = 0; page < doc.pageCount(); ++page) {
            const QSizeF points = doc.pagePointSize(page);
            const QSize full = (points * (kDpi / 72.0)).toSize();
            for (int top = 0; top < full.height(); top += pdf_painting::kBandRows) {
                const int rows = std::min(pdf_painting::kBandRows, full.height() - top);
                QPdfDocumentRenderOptions options;
                options.setScaledSize(full);
                options.setScaledClipRect(QRect(0, top, full.width(), rows));
                benchmark::DoNotOptimize(doc.render(page, QSize(full.width(), rows), options));
            }
        }
    }
    report(state, before, which);
}
BENCHMARK(BM_RenderBandsOnly)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(2);

// The print preview's pages, as the preview dialog asks for them.
void BM_PreviewPages(benchmark::State &state)
{
    const int which = int(state.range(0));
    const QByteArray &pdf = document(which);
    const double before = resetPeak();
    for (auto _ : state) {
        const auto printable = PrintablePdf::load(pdf);
        QPrinter printer(QPrinter::HighResolution);
        QPrintPreviewWidget preview(&printer);
        QObject::connect(&preview, &QPrintPreviewWidget::paintRequested, &preview,
            [&](QPrinter *target) { pdf_delivery::paintPreview(*printable, *target); });
        preview.updatePreview();
        benchmark::DoNotOptimize(preview.pageCount());
    }
    report(state, before, which);
}
BENCHMARK(BM_PreviewPages)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(3);

// poppler over the same bytes, for comparison: pdftoppm -r 600 to PPM files. Its peak is
// the child's own.
void BM_PdftoppmAt600(benchmark::State &state)
{
    const int which = int(state.range(0));
    QTemporaryDir folder;
    const QString input = folder.filePath(QStringLiteral("in.pdf"));
    {
        QFile file(input);
        file.open(QIODevice::WriteOnly);
        file.write(document(which));
    }
    const QByteArray inputPath = input.toLocal8Bit();
    const QByteArray outputBase = folder.filePath(QStringLiteral("page")).toLocal8Bit();
    long peakKb = 0;
    for (auto _ : state) {
        const pid_t child = fork();
        if (child == 0) {
            execlp("pdftoppm", "pdftoppm", "-r", "600", inputPath.constData(), outputBase.constData(),
                static_cast<char *>(nullptr));
            _exit(127);
        }
        int status = 0;
        rusage usage {};
        wait4(child, &status, 0, &usage);
        peakKb = std::max(peakKb, usage.ru_maxrss);
    }
    state.counters["peak_growth_MiB"] = double(peakKb) / 1024.0;
    state.SetLabel(which == 0 ? "A4, 10 pages" : "80 mm, 100 lines");
}
BENCHMARK(BM_PdftoppmAt600)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(2);

} // namespace
} // namespace tarvello

int main(int argc, char **argv)
{
    return tarvello::bench::runWidgetBenchmarks(argc, argv);
}
