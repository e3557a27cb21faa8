// The legacy workbook reader: an Excel 97-2003 (.xls, BIFF8) workbook read from its compound file.
#pragma once

#include "libs/legacy_xls/src/biff/cell_parser.h"
#include "libs/legacy_xls/src/biff/sst_parser.h"
#include "libs/legacy_xls/src/ole2/ole2_reader.h"
#include "libs/legacy_xls/src/xls_errors.h"

#include <QtCore/QByteArray>
#include <QtCore/QString>

#include <map>
#include <optional>
#include <vector>

namespace tarvello::legacy_xls {

struct XlsSheet
{
    QString name;
    quint32 firstRow = 0; // 0-based, from DIMENSIONS; 0 without it
    quint32 lastRow = 0; // one past the last used row
    quint32 firstColumn = 0;
    quint32 lastColumn = 0; // one past the last used column
    std::map<int, std::map<int, XlsCell>> cells; // row -> column -> cell
    // Blank cells written by MULBLANK, as runs: row -> first column -> last column (disjoint).
    // A run of thousands of blanks costs one entry, not one cell each.
    std::map<int, std::map<int, int>> blankRuns;
    qint64 cellsRead = 0; // cell records' cells parsed (a MULBLANK run counts once)
    bool truncated = false; // parsing stopped at the cell limit

    // The cell at (row, column): a value cell, a blank one, or nothing.
    std::optional<XlsCell> cell(int row, int column) const;
    // `XlsSheet("name", rows: n, cols: m)`
    QString toString() const;
};

// A sheet of the format holds at most 65,536 rows by 256 columns; a reader that keeps every
// cell of a damaged or hostile sheet could hold millions, so parsing stops at this many.
inline constexpr qint64 kXlsSheetCellLimit = 1000000;

// Reads values only: no formats, styles, formula expressions, merged cells, names or charts.
class XlsReader
{
public:
    // Opens the compound file and the workbook globals (sheet list and shared strings).
    // Throws XlsFormatError ("No Workbook stream found in the file", the compound-file errors)
    // or XlsRangeError (a damaged BOUNDSHEET record).
    static XlsReader fromBytes(const QByteArray &bytes);

    int sheetCount() const;
    // The sheet at `index`, parsed afresh from the workbook stream; parsing stops (and the sheet
    // is marked truncated) once `maxCells` cells were read. Throws XlsRangeError
    // "Sheet index out of range: N" outside 0..sheetCount()-1.
    XlsSheet sheet(int index, qint64 maxCells = kXlsSheetCellLimit) const;
    QString sheetName(int index) const;
    // The stream offset where the sheet's records begin (its BOUNDSHEET position).
    quint32 sheetPosition(int index) const;
    const SstParser &sharedStrings() const { return _sst; }

private:
    struct SheetInfo
    {
        QString name;
        quint32 position = 0;
    };

    XlsReader() = default;
    void open(const QByteArray &bytes);

    Ole2Reader _ole;
    SstParser _sst;
    std::vector<SheetInfo> _sheets;
    QByteArray _workbookStream;
    bool _opened = false;
};

} // namespace tarvello::legacy_xls
