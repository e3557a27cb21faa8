// The Word bill reader: a .docx file's body read paragraph by paragraph and table by table
// into extracted lines and a bill header, and the same body as plain text.
#pragma once

#include "core/models/smart_extracted_item.h"
#include "core/services/document/bill_extraction_error.h"
#include "core/services/document/docx_field_readers.h"

#include <QtCore/QByteArray>
#include <QtCore/QList>
#include <QtCore/QString>

#include <optional>

namespace tarvello {
struct OfficeXmlNode;
}

namespace tarvello::DocxExtractor {

// The lines and the header of a Word bill, in document order. Tables are read by their
// heading row (one of the first five rows) or, without one, by what their columns hold; a
// short paragraph ending in ":" names the category of what follows; other paragraphs are read
// as free text. Throws BillExtractionError with the sentence to show: "DOCX file is empty.",
// "Failed to read DOCX file. The file may be corrupted or not a valid Word document." (also
// for a document part over 32 MiB or one that inflates beyond its declared size), "Invalid
// Word document: missing word/document.xml.", "Empty document body in Word file.", "No
// inventory items or stock quantities could be detected in this Word document.", or the XML
// reader's own sentence for a document part that is not UTF-8 or not well-formed XML.
DocxPackageResult extractPackageFromDocx(const QByteArray &bytes);

// The lines of extractPackageFromDocx, with the same failures.
QList<SmartExtractedItem> extractItemsFromDocx(const QByteArray &bytes);

// The body as plain text: each paragraph on a line, each table between "[TABLE START]" and
// "[TABLE END]" lines with its cells joined by " | ", trimmed at both ends. Empty for a
// document without a body. Throws BillExtractionError as extractPackageFromDocx does for an
// empty, unreadable or malformed file.
QString extractTextFromDocx(const QByteArray &bytes);

// The lines of one table element, each taking `category` unless its row names one.
QList<SmartExtractedItem> extractItemsFromTable(const OfficeXmlNode &table, const std::optional<QString> &category);

// The text of every "w:t" inside `node`, joined without separator and trimmed.
QString extractParagraphText(const OfficeXmlNode &node);

// The rows of a table that hold some text, cells joined with " | ", rows with "\n".
QString extractTableRawText(const OfficeXmlNode &table);

// Fills the still-absent supplier name, GSTIN, phone, bill number and bill date of
// `metadata` from one line of a bill. A date that does not exist (31/02/2025) gives none.
void inspectMetadataLine(const QString &line, DocxInvoiceMetadata &metadata);

} // namespace tarvello::DocxExtractor
