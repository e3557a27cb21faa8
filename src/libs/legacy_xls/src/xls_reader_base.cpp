// The legacy workbook reader: workbook globals and sheets of a BIFF8 stream.
#include "libs/legacy_xls/src/xls_reader_base.h"

#include "libs/legacy_xls/src/biff/biff_records.h"

#include <algorithm>
#include <iterator>

namespace tarvello::legacy_xls {

// Value cells are looked up before blank runs, so a value written after a MULBLANK over the same
// column is found; putBlankRun covers the opposite order by erasing the cells.
std::optional<XlsCell> XlsSheet::cell(int row, int column) const
{
    const auto rowIt = cells.find(row);
    if (rowIt != cells.end()) {
        const auto it = rowIt->second.find(column);
        if (it != rowIt->second.end())
            return it->second;
    }
    const auto runs = blankRuns.find(row);
    if (runs == blankRuns.end())
        return std::nullopt;
    // The runs are disjoint, so only the last one starting at or before the column can hold it.
    // With runs 2-5 and 9-12, column 4 steps back to 2-5 and is blank, column 7 steps back to the
    // same run but lies past 5, and column 1 has no run before it.
    auto run = runs->second.upper_bound(column);
    if (run == runs->second.begin())
        return std::nullopt;
    --run;
    if (column > run->second)
        return std::nullopt;
    return XlsCell { row, column, std::monostate {} };
}

namespace {

// Marks columns first..last of `row` blank: the cells there go, and the run joins the runs it
// meets, so the runs of a row stay disjoint.
void putBlankRun(XlsSheet &sheet, int row, int first, int last)
{
    // Needs first <= last, so that the two bounds enclose a forward range to erase.
    if (const auto rowIt = sheet.cells.find(row); rowIt != sheet.cells.end()) {
        auto &columns = rowIt->second;
        columns.erase(columns.lower_bound(first), columns.upper_bound(last));
        if (columns.empty())
            sheet.cells.erase(rowIt);
    }
    auto &runs = sheet.blankRuns[row];
    auto it = runs.upper_bound(first);
    // A run that merely touches the new one is joined as well. With 2-5 stored, a new 6-8 steps
    // back because 5 >= 6 - 1, and the loop merges both into 2-8.
    if (it != runs.begin() && std::prev(it)->second >= first - 1)
        --it;
    // The test follows last as it grows, and erase hands back the next run, so the iterator stays
    // valid.
    while (it != runs.end() && it->first <= last + 1) {
        first = std::min(first, it->first);
        last = std::max(last, it->second);
        it = runs.erase(it);
    }
    runs.emplace(first, last);
}

} // namespace

QString XlsSheet::toString() const
{
    // The subtraction is done in qint64 because the unsigned bounds would wrap: first row 5 and
    // last row 0 give -5, not 4294967291.
    return QStringLiteral("XlsSheet(\"") + name + QStringLiteral("\", rows: ")
        + QString::number(qint64(lastRow) - qint64(firstRow)) + QStringLiteral(", cols: ")
        + QString::number(qint64(lastColumn) - qint64(firstColumn)) + QLatin1Char(')');
}

XlsReader XlsReader::fromBytes(const QByteArray &bytes)
{
    XlsReader reader;
    reader.open(bytes);
    return reader;
}

// Reads only the globals. It has to fill _sst before sheet() runs, because LABELSST cells are
// resolved against that table.
void XlsReader::open(const QByteArray &bytes)
{
    _ole.openBytes(bytes);
    std::optional<DirectoryEntry> entry = _ole.findEntry(QStringLiteral("Workbook"));
    if (!entry)
        entry = _ole.findEntry(QStringLiteral("Book"));
    if (!entry)
        throw XlsFormatError(QStringLiteral("No Workbook stream found in the file"));
    _workbookStream = _ole.readEntry(*entry);

    BiffParser parser(_workbookStream);
    while (parser.hasHeader()) {
        // A shared string table too long for one BIFF record goes on in CONTINUE records, so the
        // globals are read with those joined in.
        std::optional<BiffRecord> record = parser.nextRecordWithContinue();
        if (!record)
            break;
        if (record->type == biff::boundSheet) {
            const BoundSheetRecord sheet = BoundSheetRecord::fromRecord(*record);
            _sheets.push_back(SheetInfo { sheet.name, sheet.position });
        } else if (record->type == biff::sst) {
            _sst.parse(*record);
        } else if (record->type == biff::eof) {
            break;
        }
    }
    // Set last, so an exception on the way leaves the reader unopened.
    _opened = true;
}

int XlsReader::sheetCount() const
{
    return int(_sheets.size());
}

QString XlsReader::sheetName(int index) const
{
    if (index < 0 || index >= sheetCount())
        throw XlsRangeError(QStringLiteral("Sheet index out of range: ") + QString::number(index));
    return _sheets[std::size_t(index)].name;
}

quint32 XlsReader::sheetPosition(int index) const
{
    if (index < 0 || index >= sheetCount())
        throw XlsRangeError(QStringLiteral("Sheet index out of range: ") + QString::number(index));
    return _sheets[std::size_t(index)].position;
}

// Each call runs its own parser over the kept stream and changes nothing in the reader, so sheets
// can be read in any order and more than once.
XlsSheet XlsReader::sheet(int index, qint64 maxCells) const
{
    if (!_opened)
        throw XlsStateError(QStringLiteral("XlsReader is not initialized"));
    if (index < 0 || index >= sheetCount())
        throw XlsRangeError(QStringLiteral("Sheet index out of range: ") + QString::number(index));
    const SheetInfo &info = _sheets[std::size_t(index)];
    XlsSheet sheet;
    sheet.name = info.name;

    // A cell past the limit marks the sheet truncated and ends the parse.
    const auto room = [&sheet, maxCells] {
        // With maxCells 2, a sheet of exactly two cells stays whole; a third sets truncated, and
        // the record loop stops on its next turn.
        if (sheet.cellsRead < maxCells)
            return true;
        sheet.truncated = true;
        return false;
    };
    auto put = [&sheet, &room](const XlsCell &cell) {
        if (!room())
            return;
        // Cells mostly come row by row and left to right: those go in at the end without a search.
        auto &cells = sheet.cells;
        if (cells.empty() || cells.rbegin()->first < cell.row)
            cells.emplace_hint(cells.end(), cell.row, std::map<int, XlsCell>());
        // The last row is now the cell's own or a later one, so only a row that comes out of order
        // costs a lookup. A repeated column overwrites the earlier cell but still counts in
        // cellsRead.
        auto &row = cells.rbegin()->first == cell.row ? cells.rbegin()->second : cells[cell.row];
        if (row.empty() || row.rbegin()->first < cell.column)
            row.emplace_hint(row.end(), cell.column, cell);
        else
            row[cell.column] = cell;
        ++sheet.cellsRead;
    };
    // A formula with a text result waits for the STRING record that comes before the next formula.
    std::optional<std::pair<int, int>> pendingFormula;

    BiffParser parser(_workbookStream, qsizetype(info.position));
    while (parser.hasHeader()) {
        if (sheet.truncated)
            break;
        std::optional<BiffRecord> record = parser.nextRecord();
        if (!record || record->type == biff::eof)
            break;
        switch (record->type) {
        case biff::dimensions:
            sheet.firstRow = record->readUint32(0);
            sheet.lastRow = record->readUint32(4);
            sheet.firstColumn = record->readUint16(8);
            sheet.lastColumn = record->readUint16(10);
            break;
        case biff::labelSst:
            if (auto cell = CellParser::parseLabelSst(*record, _sst))
                put(*cell);
            break;
        case biff::label:
            if (auto cell = CellParser::parseLabel(*record))
                put(*cell);
            break;
        case biff::number:
            if (auto cell = CellParser::parseNumber(*record))
                put(*cell);
            break;
        case biff::blank:
            if (auto cell = CellParser::parseBlank(*record))
                put(*cell);
            break;
        case biff::rk:
            if (auto cell = CellParser::parseRk(*record))
                put(*cell);
            break;
        case biff::mulRk:
            for (const XlsCell &cell : CellParser::parseMulRk(*record))
                put(cell);
            break;
        case biff::mulBlank:
            if (const auto run = CellParser::mulBlankRun(*record); run && room()) {
                putBlankRun(sheet, run->row, run->firstColumn, run->lastColumn);
                ++sheet.cellsRead;
            }
            break;
        case biff::boolErr:
            if (auto cell = CellParser::parseBoolErr(*record))
                put(*cell);
            break;
        case biff::formula: {
            bool textResult = false;
            // A new formula ends the wait of the one before, so a later STRING cannot land in the
            // older cell.
            pendingFormula.reset();
            if (auto cell = CellParser::parseFormula(*record, &textResult)) {
                put(*cell);
                if (textResult)
                    pendingFormula = std::make_pair(cell->row, cell->column);
            }
            break;
        }
        case biff::string:
            // The text starts with a two-byte length and a flags byte, hence the minimum of 3. It
            // replaces the value of a cell that put has already stored and counted, so cellsRead
            // stays as it is.
            if (pendingFormula && record->data.size() >= 3) {
                sheet.cells[pendingFormula->first][pendingFormula->second].value
                    = BiffStringReader::readString(record->data, 0);
                pendingFormula.reset();
            }
            break;
        default:
            break;
        }
    }
    return sheet;
}

} // namespace tarvello::legacy_xls
