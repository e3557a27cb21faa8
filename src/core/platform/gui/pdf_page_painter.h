// Paints the pages of a PDF onto a printer or a print preview, a band of rows at a time.
#pragma once

#include <QtCore/QList>

class QPdfDocument;
class QPrinter;

namespace tarvello::pdf_painting {

struct PaintPlan
{
    // The pages to paint, counted from 0, in order.
    QList<int> pages;
    // Pixels are rendered at no more than this resolution (and never more than the
    // printer's own): printers print exactly at 600 dpi, a preview needs far less.
    double maxDpi = 600.0;
    // Band images in 16-bit colour: a preview keeps every image it is given until it
    // closes, at half the memory of full colour.
    bool compactColour = false;
};

// Rows rendered per band: memory stays near width × this × 4 bytes whatever the page
// size, resolution and page count.
inline constexpr int kBandRows = 256;

// Every page of `document`, at most `maxDpi`.
PaintPlan allPages(const QPdfDocument &document, double maxDpi);

// The pages the user chose in the print dialog (a page range), else every page.
PaintPlan chosenPages(const QPdfDocument &document, const QPrinter &printer, double maxDpi);

// The resolution of a preview of `document`: 150 dpi while the whole preview fits in
// 96 MiB of 16-bit colour, lower for longer documents, never below 48 dpi.
double previewDpi(const QPdfDocument &document);

// Paints the planned pages on the whole paper, each at its own size from the paper's
// corner, scaled down only when it is larger than the paper. False when a page cannot be
// rendered or the printer fails or is aborted; the painter is always ended.
bool paintPages(QPdfDocument &document, QPrinter &printer, const PaintPlan &plan);

} // namespace tarvello::pdf_painting
