// The spreadsheet bill reader: the first worksheet of an XLSX workbook, a legacy .xls
// workbook, or comma-, tab- or semicolon-separated text, read into a grid of cell texts and
// then into one extracted line per data row.
#pragma once

#include "core/models/smart_extracted_item.h"
#include "core/services/document/bill_extraction_error.h"

#include <QtCore/QByteArray>
#include <QtCore/QList>
#include <QtCore/QString>
#include <QtCore/QStringList>

#include <optional>
#include <vector>

namespace tarvello {

// A sheet past the rows or cells a bill reader holds (250,000 rows, 4,000,000 cells).
class SheetTooLargeError : public BillExtractionError
{
public:
    SheetTooLargeError()
        : BillExtractionError(QStringLiteral("This sheet is too large to read as a bill: it has more than 250,000 "
                                             "rows or 4,000,000 cells. Split it into smaller files."))
    { }
};

class ExcelExtractor
{
public:
    using Grid = std::vector<QStringList>;

    // The lines of the sheet, in row order; the heading row is looked for in the first 15
    // rows. An empty list is a valid result. Throws BillExtractionError "Excel file contains
    // no data or could not be read." when no reader yields a row, SheetTooLargeError past
    // the budgets.
    static QList<SmartExtractedItem> extractItemsFromExcel(const QByteArray &bytes, const QString &fileName);

    // Each row with some text as its cells joined with " | ", one per line; empty when no
    // reader yields a row or the sheet is too large. Never throws.
    static QString extractTextFromExcel(const QByteArray &bytes, const QString &fileName);

    // The grid: delimited text for ".csv", ".tsv" and ".txt"; otherwise a legacy workbook for
    // compound-file bytes, an XLSX workbook for a ZIP package (a damaged one gives no rows),
    // and delimited text for anything else. Throws SheetTooLargeError past the budgets;
    // nothing else (damage gives no rows).
    static Grid parseGrid(const QByteArray &bytes, const QString &fileName);

    // One line split at `delimiter`, double quotes grouping and "" standing for one quote;
    // every field trimmed.
    static QStringList splitCsvLine(const QString &line, QChar delimiter);

    // The zero-based column of a cell reference ("C7" is 2, "AA1" is 26); nothing without
    // leading letters or beyond the last column a sheet can have (XFD).
    static std::optional<int> colRefToIndex(const QString &reference);

    // The lines read from a grid.
    static QList<SmartExtractedItem> extractItemsFromGrid(const Grid &grid);
};

} // namespace tarvello
