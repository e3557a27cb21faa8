// Puts a PDF on the printer that a print dialog set up, or into its preview.
#include "core/platform/gui/pdf_delivery.h"

#include "core/platform/gui/pdf_page_painter.h"
#include "core/platform/gui/print_submission.h"
#include "core/platform/gui/printable_pdf.h"

#include <QtCore/QLoggingCategory>
#include <QtCore/QSaveFile>
#include <QtGui/QPageRanges>
#include <QtGui/QPaintEngine>
#include <QtPrintSupport/QPrinter>

namespace tarvello::pdf_delivery {

namespace {

// Decides how a document leaves the application once a dialog has set up the printer. deliver()
// first tries to pass on the document's own bytes, to a file or to the print service, and paints
// pages only where that does not apply. paintPreview() paints at a resolution chosen from the
// document's total page area, and isPreviewPass() tells a caller which of the two a pass needs.
Q_LOGGING_CATEGORY(lcDelivery, "tarvello.platform.printing")

bool writeFile(const QByteArray &pdf, const QString &path)
{
    QSaveFile file(path);
    // QSaveFile writes to a temporary file and replaces the target only on commit(), so a failed
    // or short write leaves an existing file as it was.
    if (!file.open(QIODevice::WriteOnly) || file.write(pdf) != pdf.size() || !file.commit()) {
        qCDebug(lcDelivery) << "pdf_delivery::deliver: could not write" << path << file.errorString();
        return false;
    }
    return true;
}

} // namespace

bool isPreviewPass(QPrinter &printer)
{
    const QPaintEngine *engine = printer.paintEngine();
    return engine && engine->type() == QPaintEngine::Picture;
}

bool deliver(PrintablePdf &pdf, QPrinter &printer, const QString &jobName)
{
    const bool everyPage = printer.printRange() != QPrinter::PageRange || printer.pageRanges().isEmpty();
    if (printer.outputFormat() == QPrinter::PdfFormat) {
        if (printer.outputFileName().isEmpty())
            return false;
        // Pages 2-3 of a longer document cannot use the whole file's bytes, so that case goes on
        // to the painter below.
        if (everyPage)
            return writeFile(pdf.bytes(), printer.outputFileName());
    } else {
        switch (print_submission::submit(
            pdf.bytes(), printer.printerName(), print_submission::jobOptions(printer), jobName)) {
        case print_submission::Submission::accepted:
            return true;
        case print_submission::Submission::refused:
            return false;
        case print_submission::Submission::unsupported:
            break;
        }
    }
    return pdf_painting::paintPages(
        pdf.document(), printer, pdf_painting::chosenPages(pdf.document(), printer, kPrintDpi));
}

void paintPreview(PrintablePdf &pdf, QPrinter &printer)
{
    pdf_painting::PaintPlan plan = pdf_painting::allPages(pdf.document(), pdf_painting::previewDpi(pdf.document()));
    // previewDpi() budgets two bytes per pixel; full colour would take twice the memory it allowed
    // for.
    plan.compactColour = true;
    if (!pdf_painting::paintPages(pdf.document(), printer, plan))
        qCDebug(lcDelivery) << "pdf_delivery::paintPreview: the preview could not be painted";
}

} // namespace tarvello::pdf_delivery
