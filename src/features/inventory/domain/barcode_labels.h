// Barcode label documents: a list of labels laid out as an A4 sticker sheet, plain A4
// with cut guides, or a 58 mm thermal strip, and their hand-over to the print dialog.
#pragma once

#include "core/services/barcode/barcode_service.h"

#include <QtCore/QByteArray>
#include <QtCore/QList>
#include <QtCore/QString>

namespace tarvello {

enum class BarcodePrintMode { stickerSheet, scissorsCut, thermalRoll };

namespace barcode_labels {

// Printable ASCII only, with the usual symbols spelt out (₹ → "Rs. ", ★ → "*", ℓ → "L",
// curly quotes and dashes made straight).
QString cleanPdfText(const QString &text);
// "MRP: Rs. 121": the label's MRP, rounded, with its currency word; empty when none.
QString mrpLine(const BarcodeLabelData &label, bool a4);
// The job title suffix of a mode: " (Sticker Sheet)", " (Cut Guides)", " (Thermal Roll)".
QString jobSuffix(BarcodePrintMode mode);

// The PDF of the labels. Throws std::runtime_error when the document cannot be built.
QByteArray generateBarcodePdf(const QList<BarcodeLabelData> &labels, BarcodePrintMode mode);

enum class PrintOutcome { printed, cancelled, failed };
struct PrintReport
{
    PrintOutcome outcome = PrintOutcome::failed;
    QString error; // why it failed
};
// Builds the document and opens the print dialog under `jobName` with A4 proposed.
PrintReport printLabels(const QString &jobName, const QList<BarcodeLabelData> &labels, BarcodePrintMode mode);

} // namespace barcode_labels
} // namespace tarvello
