// Reading product lines out of a Word bill or the text of a photo for the smart add screen.
// Widget-free and thread-free: the screen runs these off the UI thread.
#pragma once

#include "core/models/smart_extracted_item.h"

#include <QtCore/QByteArray>
#include <QtCore/QList>
#include <QtCore/QString>

#include <exception>
#include <optional>
#include <stdexcept>

namespace tarvello::smart_add {

// What an extraction hands to the review: the lines and, for a Word bill whose tables were
// read, its header.
struct Extraction
{
    QList<SmartExtractedItem> items;
    std::optional<DocxInvoiceMetadata> metadata;
};

// A file that gave no product line. what() is the sentence shown.
class NothingFoundError : public std::runtime_error
{
public:
    NothingFoundError();
};

// The sentence of NothingFoundError.
QString nothingFoundText();

// A Word bill: its tables and paragraphs with the header first (none when nothing of it was
// found); when that finds no line (or fails), the plain-text line parser over the
// document's text, without a header.
// Throws NothingFoundError without lines (also when the text holds none), and the reader's
// own error when the document cannot be read at all.
Extraction readWordBill(const QByteArray &bytes);

// The recognised text of a photo: the bill-line heuristics first, the plain-text line
// parser when they find nothing (its failures name the image). There is no header.
Extraction readPhotoText(const QString &text);

// Every line takes the bill-wide tax mode the user chose.
void applyTaxMode(QList<SmartExtractedItem> &items, bool taxInclusive);

// The size line of a chosen file: bytes / 1024 with one decimal, " KB ready for analysis".
QString sizeLine(qint64 bytes);

// A failure as the error dialog shows it: its text with the first "Exception: " removed.
QString shownFailure(const std::exception_ptr &failure);

} // namespace tarvello::smart_add
