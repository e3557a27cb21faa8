// The parts of an XLSX workbook read as streams: its shared strings, held compactly, and a walk
// over one worksheet that hands over its rows one at a time, never holding the sheet.
#pragma once

#include "core/zip/memory_zip.h"

#include <QtCore/QString>

#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace tarvello {

// A sheet has at most this many columns (A to XFD).
inline constexpr int kXlsxMaxColumn = 16384;

// Column number of a cell reference (A = 1, XFD = 16384); 0 without leading letters or past XFD.
int xlsxColumnNumber(const QString &reference);

// The text of every shared string, in one UTF-8 buffer.
class XlsxSharedStrings
{
public:
    qsizetype size() const { return qsizetype(_ends.size()); }
    QString at(qsizetype index) const;
    std::string_view view(qsizetype index) const;
    void append(std::string_view text);
    std::size_t textBytes() const { return _text.size(); }

private:
    std::string _text;
    std::vector<std::size_t> _ends; // where each string ends in _text
};

// A row's cells by column number (1 = A), as the reader keeps them.
using XlsxRowValues = std::map<int, QString>;

// Shared strings or one row hold at most this much text (as UTF-8). Only nested text elements,
// which count their text once per level, or replaced malformed bytes can reach it from a part
// within the archive limits.
inline constexpr std::size_t kXlsxHeldTextLimit = 33554432;

// Reads the shared-string table of `entry`. Every "si" element is one string: the text of the
// "t" elements below it, joined.
XlsxSharedStrings readXlsxSharedStrings(const MemoryZip &zip, const MemoryZip::Entry &entry);

// Walks the worksheet `entry`. Every "row" element counts, wherever it is, numbered from 1 in
// document order; the first `keptRows` are handed to `onRow` with their cells (the "c" elements
// directly inside, by their "r" reference; a later cell of one column replaces an earlier one),
// the rest only counted. A cell's text is its first "v" element's text, a shared string when its
// type is "s", or the joined "t" elements below it when its type is "inlineStr".
// Returns the number of row elements. Throws OfficeFormatError for a malformed sheet.
qint64 walkXlsxSheet(const MemoryZip &zip, const MemoryZip::Entry &entry, const XlsxSharedStrings &strings,
    qint64 keptRows, const std::function<void(qint64 rowNumber, const XlsxRowValues &values)> &onRow);

} // namespace tarvello
