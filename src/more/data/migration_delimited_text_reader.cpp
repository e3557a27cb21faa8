// The streaming delimited text reader: UTF-8 bytes straight into a chunk's cell text, with no
// record map made per row.
#include "more/data/migration_delimited_rows.h"
#include "more/data/migration_reader_errors.h"
#include "more/data/migration_streaming_support.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <array>
#include <cstring>

namespace tarvello {

namespace {

// A chunk is handed over when it holds this many rows, or when this many blank rows have been
// skipped since the last hand-over.
constexpr std::size_t kDelimitedRowsPerChunk = 500;
// Bounds one cell and, separately, the folded text of one row. Exactly 1048576 units still pass.
constexpr qsizetype kDelimitedCellCharacterLimit = 1048576;
// Cells kept apart per row (as the register reader's 512); the rest of a row is folded into
// one text, so a header of 200,000 columns cannot make every record 200,000 values wide.
constexpr std::size_t kDelimitedKeptColumns = 512;

// Characters counted as UTF-16 units, as the limits always were.
qsizetype utf16Units(const char *bytes, qsizetype size)
{
    // Continuation bytes count nothing, each other byte counts one, and a four-byte lead counts
    // one more for its surrogate pair. So C3 A9 gives 1 and F0 9F 98 80 gives 2.
    qsizetype units = 0;
    for (qsizetype i = 0; i < size; ++i) {
        const auto b = static_cast<unsigned char>(bytes[i]);
        units += (b & 0xC0) != 0x80 ? 1 : 0;
        units += b >= 0xF0 ? 1 : 0;
    }
    return units;
}

// Expects the first byte of a valid character; a continuation byte would be taken for a two-byte
// lead.
int utf8Width(unsigned char lead)
{
    return lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
}

// The code point of the complete character at `bytes`.
char32_t codePointAt(const char *bytes)
{
    const auto *b = reinterpret_cast<const unsigned char *>(bytes);
    switch (utf8Width(b[0])) {
    case 1:
        return b[0];
    case 2:
        // For C3 A9 this is 3 shifted left by 6, plus 0x29, which gives 0xE9.
        return char32_t(b[0] & 0x1F) << 6 | (b[1] & 0x3F);
    case 3:
        return char32_t(b[0] & 0x0F) << 12 | char32_t(b[1] & 0x3F) << 6 | (b[2] & 0x3F);
    default:
        return char32_t(b[0] & 0x07) << 18 | char32_t(b[1] & 0x3F) << 12 | char32_t(b[2] & 0x3F) << 6 | (b[3] & 0x3F);
    }
}

bool isAsciiBlank(unsigned char c)
{
    return c == ' ' || (c >= '\t' && c <= '\r');
}

// Blank as the reader always judged it: every character a Unicode space.
bool isBlankText(std::string_view utf8)
{
    // Plain ASCII is judged byte by byte, and the first byte past it sends the whole text through
    // QString. An empty text is blank.
    for (const char c : utf8) {
        const auto b = static_cast<unsigned char>(c);
        if (b >= 0x80) {
            const QString text = QString::fromUtf8(utf8.data(), qsizetype(utf8.size()));
            return std::all_of(text.cbegin(), text.cend(), [](QChar ch) { return ch.isSpace(); });
        }
        if (!isAsciiBlank(b))
            return false;
    }
    return true;
}

// A state machine fed piece by piece: consume() may stop anywhere in a row or a quoted cell, and
// the fields carry that state into the next call. Closed cells gather in _rows, finishRow()
// decides what becomes of them, and flush() hands them over. finish() must be called once after
// the last piece, or the final row and the pending counts are lost.
class DelimitedTextParser
{
public:
    // The hand-over function is kept by reference, so it must outlive the parser. The delimiter
    // must not be empty, as its first byte is read below.
    DelimitedTextParser(const QString &delimiter, const MigrationPersistDelimitedRows &persistRows,
        const QString &relativePath, qint64 startRecordOffset)
        : _delimiter(delimiter.toStdString())
        , _persistRows(persistRows)
        , _sourcePath(relativePath.toStdString())
        , _startRecordOffset(startRecordOffset)
        , _counts(startRecordOffset)
    {
        // For a delimiter of several bytes only the first is marked; delimiterAt() then compares
        // the rest, since other characters can share that lead byte.
        for (const char c : { '"', '\r', '\n', _delimiter.front() })
            _special[static_cast<unsigned char>(c)] = true;
    }

    void consume(QByteArrayView piece);
    MigrationStreamingResult finish();

private:
    std::string &text() { return _rows.text(); }
    std::string_view currentCell() { return std::string_view(text()).substr(_cellStart); }
    bool delimiterAt(const char *bytes, qsizetype left) const
    {
        // The length test comes first so that the comparison stays inside the piece. A delimiter
        // cut between two pieces would not be found, so pieces must end on whole characters.
        return qsizetype(_delimiter.size()) <= left && std::memcmp(bytes, _delimiter.data(), _delimiter.size()) == 0;
    }
    void checkCellLimit() const
    {
        // Tested while the cell grows, so an overlong cell stops the read without waiting for its
        // end.
        if (_cellUnits > kDelimitedCellCharacterLimit)
            throw MigrationFormatError(
                QStringLiteral("Delimited record exceeds the per-cell safety limit (1048576 characters)."));
    }
    // Text that is neither a quote, a line end nor the delimiter.
    void plainText(const char *bytes, qsizetype size);
    void finishCell();
    void foldCell();
    void finishRow(qint64 lastLine);
    void takeHeader(bool wide);
    void dropRow();
    void flush();

    const std::string _delimiter;
    const MigrationPersistDelimitedRows &_persistRows;
    const std::string _sourcePath;
    const qint64 _startRecordOffset;
    // Marks the bytes that consume() must look at; runs of the others are copied whole.
    std::array<bool, 256> _special {};

    MigrationDelimitedRowChunk _rows;
    MigrationHandOverCounts _counts;
    MigrationWarningList _warnings;
    std::shared_ptr<MigrationDelimitedLayout> _layout; // set by the header row

    // The row being read: its first cell in the chunk, its kept cells, the cell being read
    // (its start in the chunk's text and its length in UTF-16 units), and the fields past the
    // 512th as delimited text with that text's length.
    std::size_t _rowFirstCell = 0;
    std::size_t _rowCells = 0;
    std::size_t _cellStart = 0;
    qsizetype _cellUnits = 0;
    std::string _folded;
    qsizetype _foldedUnits = 0;
    // Holds while the cells finished so far in this row are blank; finishRow() sets it back for
    // the next row.
    bool _rowBlank = true;

    // Data rows finished so far, blank ones included; the header and blank rows before it are not
    // counted.
    qint64 _rowIndex = 0;
    // The line being read, from 1. Line ends inside quotes raise it too, so a quoted cell may
    // spread a row over several lines.
    qint64 _physicalLine = 1;
    bool _inQuotes = false;
    bool _afterClosingQuote = false;
    // A quote opens a quoted cell only while this holds; later in the cell it is plain text.
    bool _atCellStart = true;
    // Set by a carriage return so that the line feed of a CRLF pair is not taken as a second line
    // end, even when it opens the next piece.
    bool _skipLineFeed = false;
    bool _partial = false;
    // A quote inside quotes ended the last piece: whether it is doubled shows in the next.
    bool _carriedQuote = false;
};

// The bytes must begin with a complete character, because codePointAt() may read all of it.
void DelimitedTextParser::plainText(const char *bytes, qsizetype size)
{
    if (!_inQuotes) {
        // Only the first character after a closing quote is looked at.
        if (_afterClosingQuote && !QChar::isSpace(codePointAt(bytes))) {
            _warnings.add(QStringLiteral("Unexpected characters followed a quoted CSV field."));
            _partial = true;
        }
        _afterClosingQuote = false;
        _atCellStart = false;
    }
    text().append(bytes, std::size_t(size));
    _cellUnits += utf16Units(bytes, size);
    checkCellLimit();
    _skipLineFeed = false;
}

void DelimitedTextParser::consume(QByteArrayView piece)
{
    const char *const p = piece.data();
    const qsizetype length = piece.size();
    qsizetype k = 0;
    // Settles the quote that ended the last piece. If this piece opens with another, the two make
    // one quote in the cell; otherwise the quoted part is over and this piece's first byte is read
    // normally.
    if (_carriedQuote) {
        _carriedQuote = false;
        if (length > 0 && p[0] == '"') {
            text().push_back('"');
            ++_cellUnits;
            k = 1;
        } else {
            _inQuotes = false;
            _afterClosingQuote = true;
        }
        checkCellLimit();
        _skipLineFeed = false;
    }
    while (k < length) {
        const auto c = static_cast<unsigned char>(p[k]);
        if (!_special[c]) {
            qsizetype end = k + 1;
            while (end < length && !_special[static_cast<unsigned char>(p[end])])
                ++end;
            plainText(p + k, end - k);
            k = end;
            continue;
        }
        // With no next byte to look at, a closing quote and the first half of a doubled one look
        // the same, so the decision waits for the next piece or finish().
        if (_inQuotes && c == '"' && k == length - 1) {
            _carriedQuote = true;
            break;
        }
        // Must come before the line end test, or each CRLF would also end an empty row and raise
        // the row and line counts twice.
        if (_skipLineFeed && c == '\n') {
            _skipLineFeed = false;
            ++k;
            continue;
        }
        if (c == '\r' || c == '\n') {
            _skipLineFeed = c == '\r';
            if (_inQuotes) {
                text().push_back(char(c));
                ++_cellUnits;
                ++_physicalLine;
            } else {
                const qint64 lastLine = _physicalLine++;
                finishRow(lastLine);
                _afterClosingQuote = false;
                _atCellStart = true;
            }
            ++k;
            continue;
        }
        if (_inQuotes && c == '"') {
            // A doubled quote stands for one, so both bytes are passed: one here and one below.
            if (k + 1 < length && p[k + 1] == '"') {
                text().push_back('"');
                ++_cellUnits;
                ++k;
            } else {
                _inQuotes = false;
                _afterClosingQuote = true;
            }
            checkCellLimit();
            _skipLineFeed = false;
            ++k;
        } else if (!_inQuotes && delimiterAt(p + k, length - k)) {
            finishCell();
            _afterClosingQuote = false;
            _atCellStart = true;
            _skipLineFeed = false;
            k += qsizetype(_delimiter.size());
        } else if (!_inQuotes && c == '"' && _atCellStart) {
            _inQuotes = true;
            _atCellStart = false;
            _skipLineFeed = false;
            ++k;
        } else {
            // A quote inside a cell, or a character that only begins like the delimiter.
            const qsizetype width = c == '"' ? 1 : utf8Width(c);
            // A delimiter inside quotes also ends up here and is kept as text. Stepping by a whole
            // character keeps the next look at a first byte.
            plainText(p + k, width);
            k += width;
        }
    }
}

void DelimitedTextParser::finishCell()
{
    // Must be judged before the cell is closed or folded, since folding cuts its bytes from the
    // text. Once one cell is not blank, the rest of the row is not examined.
    _rowBlank = _rowBlank && isBlankText(currentCell());
    if (_rowCells < kDelimitedKeptColumns) {
        _rows.endCell();
        ++_rowCells;
    } else {
        foldCell();
    }
    _cellStart = text().size();
    _cellUnits = 0;
}

// Adds the cell being read to the folded rest of the row, quoted where needed so that it
// reads back as the same cells, and takes it out of the chunk's text.
void DelimitedTextParser::foldCell()
{
    const std::string_view cell = currentCell();
    std::string piece;
    // With a comma as delimiter, the cell a"b is written as "a""b": 3 units, 1 for the doubled
    // quote and 2 for the outer ones, 6 in all.
    qsizetype units = _cellUnits;
    if (cell.find(_delimiter) != std::string_view::npos || cell.find_first_of("\"\r\n") != std::string_view::npos) {
        piece.push_back('"');
        for (const char c : cell) {
            if (c == '"') {
                piece.push_back('"');
                ++units;
            }
            piece.push_back(c);
        }
        piece.push_back('"');
        units += 2;
    } else {
        piece = cell;
    }
    // Nothing separates an empty first folded field from the next: the text keeps only
    // characters, as it always has.
    if (_foldedUnits > 0) {
        piece.insert(0, _delimiter);
        // The delimiter counts as one unit, which holds because extractDelimitedTextRows() accepts
        // only a single UTF-16 unit.
        ++units;
    }
    _foldedUnits += units;
    if (_foldedUnits > kDelimitedCellCharacterLimit)
        throw MigrationFormatError(QStringLiteral("Delimited record has more text past its 512th field than "
                                                  "the safety limit allows (1048576 characters)."));
    _folded += piece;
    // The view above points into this text, so it is cut only after the cell has been copied. The
    // next cell then starts at the same place.
    text().resize(_cellStart);
}

// Takes back the row's cells and leaves the earlier rows of the chunk alone. It does not touch
// _folded, which callers clear themselves.
void DelimitedTextParser::dropRow()
{
    _rows.dropCellsFrom(_rowFirstCell);
    _rowFirstCell = _rows.cellsHeld();
    _rowCells = 0;
    _cellStart = text().size();
}

// Reads the names from the chunk's cells, so it must run before dropRow() removes them. Setting
// _layout also tells finishRow() that later rows are data.
void DelimitedTextParser::takeHeader(bool wide)
{
    if (wide)
        _warnings.add(QStringLiteral("The header row has more than 512 fields; the fields after the 512th "
                                     "have no column names and are kept together in \"_extra_columns\"."));
    QStringList names;
    names.reserve(qsizetype(_rowCells));
    for (std::size_t c = 0; c < _rowCells; ++c) {
        const std::string_view cell = _rows.cell(_rowFirstCell + c);
        names << QString::fromUtf8(cell.data(), qsizetype(cell.size()));
    }
    _layout = std::make_shared<MigrationDelimitedLayout>();
    _layout->sourcePath = _sourcePath;
    _layout->headerCells = names;
    for (const QString &name : detail::_uniqueHeaders(names)) {
        _layout->headers.push_back(name.toStdString());
        if (_layout->headers.back() == "_extra_columns")
            _layout->extraColumnsHeader = _layout->headers.size() - 1;
    }
    // The key and list texts are made from the finished names, so this follows the loop and
    // precedes the first data row.
    _layout->prepare();
    _rows.setLayout(_layout);
}

// `lastLine` is the row's last physical line.
void DelimitedTextParser::finishRow(qint64 lastLine)
{
    // The last cell has no delimiter after it and is closed here, so a line of one comma gives two
    // empty cells.
    finishCell();
    // Taken and reset at once, so that each early return below leaves the next row a fresh start.
    const bool blank = _rowBlank;
    _rowBlank = true;
    // Judged by text, not by field count: a row whose only field past the 512th is empty has 0
    // units and is treated as having 512.
    const bool wide = _foldedUnits > 0;
    _foldedUnits = 0;
    // The first row that is not blank becomes the header; blank rows before it are dropped
    // uncounted.
    if (!_layout) {
        if (!blank)
            takeHeader(wide);
        _folded.clear();
        dropRow();
        return;
    }
    const qint64 i = _rowIndex;
    const qint64 n = ++_rowIndex;
    // Rows before the offset are still parsed, which keeps quoting and line numbers right. With an
    // offset of 2 the rows numbered 1 and 2 are dropped and row 3 is the first taken.
    if (i < _startRecordOffset) {
        _folded.clear();
        dropRow();
        return;
    }
    // Set before a possible flush below, so that the hand-over names the position after this row,
    // whether it is kept or skipped.
    _counts.setNextRecordOffset(n);
    if (blank) {
        _counts.addSkipped();
        _folded.clear();
        dropRow();
        // Without this, a long run of blank rows would hand over no progress until enough filled
        // rows came.
        if (std::size_t(_counts.skippedDelta()) >= kDelimitedRowsPerChunk)
            flush();
        return;
    }

    if (wide) {
        // Folding left the text ending with the last kept cell, so the folded text lands directly
        // behind it, where record() and the text writers look for it.
        text() += _folded;
        _rows.endCell();
        _folded.clear();
    }
    const std::size_t headerCount = _layout->headers.size();
    if (_rowCells > headerCount || wide) {
        if (wide)
            _warnings.add(QStringLiteral("Rows with more than 512 fields keep the fields after the 512th together, "
                                         "as delimited text, in the last entry of \"_extra_columns\"."));
        _warnings.add(QStringLiteral("Some rows have more fields than the header row."));
    } else if (_rowCells < headerCount) {
        _warnings.add(QStringLiteral("Some rows have fewer fields than the header row."));
    }
    _rows.addRow({ n, lastLine, _rowFirstCell, _rowCells, wide });
    _counts.addFound();
    // The next row begins behind all cells held, including the folded one that _rowCells does not
    // count.
    _rowFirstCell = _rows.cellsHeld();
    _rowCells = 0;
    _cellStart = text().size();
    if (_rows.size() >= kDelimitedRowsPerChunk)
        flush();
}

void DelimitedTextParser::flush()
{
    if (!_counts.anythingPending(qint64(_rows.size())))
        return;
    // The chunk is lent for this call and emptied afterwards, so the receiver must copy what it
    // wants to keep. It may hold no rows when only skipped ones are pending.
    _persistRows(_rows, _counts.nextRecordOffset(), _counts.foundDelta(), _counts.skippedDelta());
    // Flushes come between rows: no cell of a row in progress is held.
    _rows.clear();
    _rowFirstCell = 0;
    _cellStart = 0;
    _counts.handedOver();
}

MigrationStreamingResult DelimitedTextParser::finish()
{
    // A quote as the file's last byte is still waiting for a successor; with none to come it
    // closes the cell, so the row counts as complete.
    if (_carriedQuote || !_inQuotes) {
        // A file that ends with a line end has no open cell and no cells here, so no extra row is
        // made.
        if (!currentCell().empty() || _rowCells > 0)
            finishRow(_physicalLine);
    } else {
        _counts.addSkippedTotalOnly();
        _warnings.add(QStringLiteral("The final CSV record has an unterminated quoted field."));
        _partial = true;
    }
    // Hands over the rows left since the last full chunk, before the result is made.
    flush();
    return MigrationStreamingResult { _counts.recordsFound(), _counts.recordsSkipped(), _counts.nextRecordOffset(),
        _partial, _warnings.list() };
}

} // namespace

MigrationStreamingResult extractDelimitedTextRows(const QString &delimiter,
    const MigrationPersistDelimitedRows &persistRows, const QString &relativePath, const QString &filePath,
    qint64 startRecordOffset)
{
    // A lone surrogate is no character either.
    if (delimiter.size() != 1 || delimiter == QLatin1String("\r") || delimiter == QLatin1String("\n")
        || delimiter.front().isSurrogate())
        throw MigrationArgumentError(QStringLiteral("delimiter"), delimiter, QStringLiteral("Expected one character."));
    detail::_checkChunkSize(int(kDelimitedRowsPerChunk));
    Utf8FileBytes reader(filePath);
    DelimitedTextParser parser(delimiter, persistRows, relativePath, startRecordOffset);
    QByteArrayView piece;
    while (reader.next(piece))
        parser.consume(piece);
    // Reached only if reading and parsing did not throw; after an exception, rows gathered since
    // the last flush are not handed over.
    return parser.finish();
}

MigrationStreamingResult extractDelimitedTextFile(const QString &delimiter, const MigrationPersistChunk &persistChunk,
    const QString &relativePath, const QString &filePath, qint64 startRecordOffset)
{
    const QString recordType = QStringLiteral("delimited_rows");
    MigrationRecordGroups records;
    const MigrationPersistDelimitedRows persistRows
        = [&](const MigrationDelimitedRowChunk &rows, qint64 nextRecordOffset, qint64 found, qint64 skipped) {
              // The same groups serve every chunk. A chunk without rows still reaches
              // persistChunk, with empty groups, so that the offset and the skipped count are
              // passed on.
              records.clear();
              for (std::size_t i = 0; i < rows.size(); ++i)
                  records.add(recordType, rows.record(i), i == 0 ? rows.size() : 0);
              persistChunk(records, nextRecordOffset, found, skipped);
          };
    return extractDelimitedTextRows(delimiter, persistRows, relativePath, filePath, startRecordOffset);
}

} // namespace tarvello
