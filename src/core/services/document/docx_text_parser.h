// The free-text line parser: loose bill or stock-list text (a Word document's plain text,
// pasted text, text read from a photo) turned into extracted lines, one line at a time.
#pragma once

#include "core/models/smart_extracted_item.h"
#include "core/services/document/bill_extraction_error.h"
#include "core/services/document/docx_field_readers.h"

#include <QtCore/QDateTime>
#include <QtCore/QList>
#include <QtCore/QString>

#include <optional>

namespace tarvello::DocxExtractor {

// The labelled prices and codes of one line ("MRP 120", "Purchase 95", "Batch B12",
// "Exp Mar-2026", "CGST 6% SGST 6%"); each absent when the line does not say it. The selling
// price falls back to the MRP, then to the purchase price.
struct LineFields
{
    std::optional<QString> barcode;
    std::optional<QString> batch;
    std::optional<double> cgstRate;
    std::optional<QDateTime> expiry;
    std::optional<double> mrp;
    std::optional<double> purchasePrice;
    std::optional<double> sellingPrice;
    std::optional<double> sgstRate;
    std::optional<double> taxRate;
};

// The product lines of `text`, in text order, never empty. A short line ending in ":" names
// the category of the lines after it. Each line is read as a bill row, else as "name — 10
// strips", "name: 5", "name  20 bags" or "name 24"; only when no line reads so, a looser
// second pass takes any line with a count in it and flags what it finds for review.
// Throws BillExtractionError "No readable text found in image." for blank text and "No
// recognizable product names and quantities found in this image." when nothing reads.
// Lines longer than bill_text::kLongestLine are passed over.
QList<SmartExtractedItem> extractItemsFromText(const QString &text);

// One line naming an item and then its quantity, with `category`; nothing for headings,
// lines over 200 characters and lines holding ";", "?" or "!". Never throws.
std::optional<SmartExtractedItem> parseItemLine(const QString &line, const std::optional<QString> &category);

// The labelled prices, codes and rates of `line`. Never throws.
LineFields extractPricesAndFieldsFromLine(const QString &line);

} // namespace tarvello::DocxExtractor
