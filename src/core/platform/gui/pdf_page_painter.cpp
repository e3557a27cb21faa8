// Paints the pages of a PDF onto a printer or a print preview, a band of rows at a time.
#include "core/platform/gui/pdf_page_painter.h"

#include <QtCore/QLoggingCategory>
#include <QtGui/QImage>
#include <QtGui/QPageRanges>
#include <QtGui/QPainter>
#include <QtPdf/QPdfDocument>
#include <QtPdf/QPdfDocumentRenderOptions>
#include <QtPrintSupport/QPrinter>

#include <algorithm>
#include <cmath>

namespace tarvello::pdf_painting {

namespace {

Q_LOGGING_CATEGORY(lcPainting, "tarvello.platform.printing")

constexpr double kPointsPerInch = 72.0;
constexpr double kPreviewDpi = 150.0;
constexpr double kLowestPreviewDpi = 48.0;
constexpr double kPreviewBudgetBytes = 96.0 * 1024 * 1024;
constexpr double kCompactBytesPerPixel = 2.0;

// One page: rendered in bands at `renderScale` pixels per point, each band drawn into the
// device rectangle it covers at `deviceScale` device pixels per point.
bool paintPage(
    QPdfDocument &document, int page, QPainter &painter, double deviceScale, double renderScale, bool compactColour)
{
    const QSizeF points = document.pagePointSize(page);
    const QSize full(std::max(1, int(std::ceil(points.width() * renderScale))),
        std::max(1, int(std::ceil(points.height() * renderScale))));
    const double toDevice = deviceScale / renderScale;
    for (int top = 0; top < full.height(); top += kBandRows) {
        const int rows = std::min(kBandRows, full.height() - top);
        QPdfDocumentRenderOptions options;
        options.setScaledSize(full);
        // Qt Pdf scales a clipped render by the clip's right and bottom edges, which QRect
        // counts inclusively: a clip one pixel wider and taller than the band renders it
        // at exactly the page's scale (the band image cuts off the extra pixel).
        options.setScaledClipRect(QRect(0, top, full.width() + 1, rows + 1));
        const QImage rendered = document.render(page, QSize(full.width(), rows), options);
        if (rendered.isNull()) {
            qCDebug(lcPainting) << "pdf_painting::paintPage: page" << page + 1 << "could not be rendered";
            return false;
        }
        // Qt Pdf leaves unpainted paper transparent; the band goes out on white paper,
        // without an alpha channel for the printer to blend.
        QImage band(rendered.size(), compactColour ? QImage::Format_RGB16 : QImage::Format_RGB32);
        band.fill(Qt::white);
        QPainter(&band).drawImage(0, 0, rendered);
        painter.drawImage(QRectF(0, top * toDevice, full.width() * toDevice, rows * toDevice), band);
    }
    return true;
}

} // namespace

PaintPlan allPages(const QPdfDocument &document, double maxDpi)
{
    PaintPlan plan;
    plan.maxDpi = maxDpi;
    for (int page = 0; page < document.pageCount(); ++page)
        plan.pages.append(page);
    return plan;
}

PaintPlan chosenPages(const QPdfDocument &document, const QPrinter &printer, double maxDpi)
{
    const QPageRanges ranges = printer.pageRanges();
    if (printer.printRange() != QPrinter::PageRange || ranges.isEmpty())
        return allPages(document, maxDpi);
    PaintPlan plan;
    plan.maxDpi = maxDpi;
    for (int page = 0; page < document.pageCount(); ++page)
        if (ranges.contains(page + 1))
            plan.pages.append(page);
    return plan;
}

double previewDpi(const QPdfDocument &document)
{
    double squarePoints = 0;
    for (int page = 0; page < document.pageCount(); ++page) {
        const QSizeF size = document.pagePointSize(page);
        squarePoints += size.width() * size.height();
    }
    if (squarePoints <= 0)
        return kPreviewDpi;
    const double pixelsPerPoint = std::sqrt(kPreviewBudgetBytes / kCompactBytesPerPixel / squarePoints);
    return std::clamp(pixelsPerPoint * kPointsPerInch, kLowestPreviewDpi, kPreviewDpi);
}

bool paintPages(QPdfDocument &document, QPrinter &printer, const PaintPlan &plan)
{
    if (plan.pages.isEmpty())
        return false;
    // Pages go on the paper at their own place and size, as they do where the document
    // itself is handed over (a file, a print service); the paper's margins only suggest.
    printer.setFullPage(true);
    QPainter painter;
    if (!painter.begin(&printer)) {
        qCDebug(lcPainting) << "pdf_painting::paintPages: the printer did not start";
        return false;
    }
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    const QRect target = painter.viewport();
    const double physicalScale = printer.resolution() / kPointsPerInch;
    bool painted = true;
    for (qsizetype n = 0; n < plan.pages.size() && painted; ++n) {
        if (n > 0 && !printer.newPage()) {
            painted = false;
            break;
        }
        const int page = plan.pages.at(n);
        const QSizeF points = document.pagePointSize(page);
        if (points.isEmpty()) {
            painted = false;
            break;
        }
        // A page prints at its own size; only a page larger than the paper shrinks to
        // fit it.
        const double fit = std::min(target.width() / points.width(), target.height() / points.height());
        const double deviceScale = std::min(physicalScale, fit);
        const double renderScale = std::min(deviceScale, plan.maxDpi / kPointsPerInch);
        painted = paintPage(document, page, painter, deviceScale, renderScale, plan.compactColour);
    }
    const bool ended = painter.end();
    const QPrinter::PrinterState state = printer.printerState();
    return painted && ended && state != QPrinter::Error && state != QPrinter::Aborted;
}

} // namespace tarvello::pdf_painting
