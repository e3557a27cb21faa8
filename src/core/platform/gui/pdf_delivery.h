// Puts a PDF on the printer that a print dialog set up, or into its preview.
#pragma once

#include <QtCore/QString>

class QPrinter;

namespace tarvello {
class PrintablePdf;
}

namespace tarvello::pdf_delivery {

// Printers print exactly at this resolution; more only costs memory and time.
inline constexpr double kPrintDpi = 600.0;

// A print preview dialog paints through one signal twice: into its own pictures while it
// shows the pages, and onto the chosen printer when the user prints. True for the first.
bool isPreviewPass(QPrinter &printer);

// Prints `pdf` on `printer` as the dialog set it up. A PDF file gets the document's own
// bytes (its text stays text); a print service that takes PDF gets the same bytes and
// renders them at the printer's resolution; any other printer, and a PDF file of some
// pages only, gets the pages painted at up to kPrintDpi, a band at a time. False when
// nothing was printed: no file or printer chosen, the file could not be written, the
// service refused the job, or painting failed.
bool deliver(PrintablePdf &pdf, QPrinter &printer, const QString &jobName);

// Paints every page into a preview, at a resolution that keeps the preview's memory
// bounded however long the document is.
void paintPreview(PrintablePdf &pdf, QPrinter &printer);

} // namespace tarvello::pdf_delivery
