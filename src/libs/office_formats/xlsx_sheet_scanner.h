// A worksheet read by a forward scan over its bytes, without an XML parser: for the sheets
// workbooks are made of, it hands over the same rows and texts as walkXlsxSheet, at a fraction of
// the cost. Whatever it does not read itself (a comment, a processing instruction, a document
// type, a byte order mark, a nested row or text run, malformed bytes or XML) it leaves to the
// parser: the scan gives up, and the sheet is read again with walkXlsxSheet.
#pragma once

#include "core/zip/memory_zip.h"
#include "libs/office_formats/xlsx_parts.h"

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tarvello {

// One row's cells in column order, each column once (a later cell of a column replaces an
// earlier one), with their text as UTF-8.
class XlsxRowCells
{
public:
    std::size_t size() const { return _cells.size(); }
    bool empty() const { return _cells.empty(); }
    int column(std::size_t i) const { return _cells[i].column; }
    std::string_view text(std::size_t i) const
    {
        return std::string_view(_text).substr(_cells[i].begin, _cells[i].size);
    }

    void clear()
    {
        _cells.clear();
        _text.clear();
    }
    // Sets the text of `column`, keeping the cells in column order.
    void set(int column, std::string_view text);

private:
    struct Cell
    {
        int column = 0;
        std::size_t begin = 0;
        std::size_t size = 0;
    };
    std::vector<Cell> _cells;
    std::string _text;
};

using XlsxRowCellsReceiver = std::function<void(qint64 rowNumber, const XlsxRowCells &cells)>;

// The scan over one worksheet's bytes, fed piece by piece (a piece may end anywhere, inside a
// tag, a reference or a character). Rows are numbered and kept as walkXlsxSheet keeps them.
// feed() and finish() return false once the scan has given up; rows handed over before then
// stand for nothing and the sheet is to be read again with the parser.
class XlsxSheetScanner
{
public:
    XlsxSheetScanner(const XlsxSharedStrings &strings, qint64 keptRows, const XlsxRowCellsReceiver &onRow);

    bool feed(std::string_view piece);
    bool finish();
    qint64 rowElements() const { return _rowElements; }

private:
    enum class Role : quint8 { other, keptRow, countedRow, cell, value, run };
    enum class CellType : quint8 { plain, sharedString, inlineString };
    enum class Step : quint8 { done, more, giveUp };
    struct Frame
    {
        std::size_t nameBegin = 0; // in _names
        std::size_t nameSize = 0;
        Role role = Role::other;
    };

    // feed() of a part of a piece; sets _given when the scan gives up.
    void feedPart(std::string_view piece);
    // Scans from `at` as far as whole pieces of markup go; `at` is left at the first one not
    // complete yet (Step::more).
    Step scan(const char *&at, const char *end, bool final);
    Step prolog(const char *&at, const char *end, bool final);
    Step declaration(const char *&at, const char *end);
    Step startTag(const char *&at, const char *end);
    Step endTag(const char *&at, const char *end);
    Step text(const char *&at, const char *end, bool final);
    Step cdata(const char *&at, const char *end, bool final);
    Step reference(const char *&at, const char *end);
    void endElement();
    void finishCell();
    // Adds character data to what the open cell keeps of it; false past the held-text limit.
    bool keepText(std::string_view text, bool lines);

    const XlsxSharedStrings &_strings;
    const qint64 _keptRows;
    const XlsxRowCellsReceiver &_onRow;
    std::string _carry; // the start of markup a piece cut
    bool _given = false;
    bool _declarationChecked = false;
    bool _prologDone = false;
    bool _rootClosed = false;
    bool _inCdata = false;
    std::vector<std::string_view> _attributeNames; // of the tag being read
    std::vector<Frame> _frames;
    std::string _names; // the open elements' names, for their end tags
    qint64 _rowElements = 0;
    bool _inRow = false;
    qint64 _rowNumber = 0;
    XlsxRowCells _row;
    bool _inCell = false;
    int _cellColumn = 0;
    CellType _cellType = CellType::plain;
    bool _valueSeen = false;
    bool _inValue = false;
    int _runs = 0; // open "t" elements of an inline-string cell
    std::string _raw; // the cell's first "v" element's text
    std::string _runText; // its runs' text
    std::size_t _held = 0; // text the open row holds
};

// Scans the worksheet `entry` with XlsxSheetScanner, inflating it on a second thread; the
// number of row elements, or nothing when the scan gave up (rows handed over before then stand
// for nothing). Throws what inflating the member throws.
std::optional<qint64> scanXlsxSheet(const MemoryZip &zip, const MemoryZip::Entry &entry,
    const XlsxSharedStrings &strings, qint64 keptRows, const XlsxRowCellsReceiver &onRow);

// walkXlsxSheet over a worksheet's bytes already in memory, for comparing the scan with it.
qint64 walkXlsxSheetBytes(QByteArrayView xml, const XlsxSharedStrings &strings, qint64 keptRows,
    const std::function<void(qint64 rowNumber, const XlsxRowValues &values)> &onRow);

} // namespace tarvello
