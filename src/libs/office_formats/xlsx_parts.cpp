// The streamed workbook parts: the shared-string table and the worksheet walk. Both follow
// the element tree as a walk over it would, without building it: a text is joined in the
// order its elements start, and rows nested in rows come out in that order too.
#include "libs/office_formats/xlsx_parts.h"

#include "libs/office_formats/office_format_error.h"
#include "libs/office_formats/office_xml_event_stream.h"
#include "libs/office_formats/xlsx_sheet_scanner.h"

#include <QtCore/QScopeGuard>

#include <condition_variable>
#include <deque>
#include <exception>
#include <mutex>
#include <thread>

namespace tarvello {

namespace {

// Each piece is up to 262,144 bytes. At most four pieces are queued or being filled while a fifth
// is parsed, so a part of any size needs about 1.25 MiB of buffers.
constexpr qint64 kPartPieceBytes = 1 << 18;

[[noreturn]] void refuseHeldText(const QString &what)
{
    throw OfficeFormatError(what + QStringLiteral(" hold more than ") + QString::number(kXlsxHeldTextLimit >> 20)
        + QStringLiteral(" MiB of text."));
}

// The text of every "t" element below one element, joined in the order they start. The text of
// a "t" inside another counts for both.
class JoinedRuns
{
public:
    // The strings in _nested stay allocated for the next use; startRun() empties each one before
    // it takes it again.
    void clear()
    {
        _text.clear();
        _open.clear();
        _nestedCount = 0;
    }

    // The outermost run writes straight into _text, and runs inside it get a slot in _nested. For
    // "a", then a nested run "b", then "c", _text becomes "abc" and the slot "b", so the joined
    // result is "abcb".
    void startRun()
    {
        if (_open.empty()) {
            _open.push_back(0);
            return;
        }
        if (_nestedCount == _nested.size())
            _nested.emplace_back();
        _nested[_nestedCount].clear();
        _open.push_back(++_nestedCount);
    }

    void endRun()
    {
        _open.pop_back();
        if (!_open.empty())
            return;
        // Nested texts wait until the outermost run closes, because only then is its own text,
        // which started first, complete in _text.
        for (std::size_t i = 0; i < _nestedCount; ++i)
            _text += _nested[i];
        _nestedCount = 0;
    }

    // Returns the bytes it now holds more.
    std::size_t characters(std::string_view text)
    {
        if (_open.empty())
            return 0;
        // The outermost run goes first, so it is written in place.
        _text += text;
        // Starts at 1 because _open[0] is the outermost run, whose text was added above. The count
        // returned covers one copy for each open run.
        for (std::size_t i = 1; i < _open.size(); ++i)
            _nested[_open[i] - 1] += text;
        return text.size() * _open.size();
    }

    // Complete once no run is open.
    const std::string &text() const { return _text; }

private:
    std::string _text;
    std::vector<std::string> _nested; // runs inside the outermost one, by start
    std::size_t _nestedCount = 0;
    std::vector<std::size_t> _open; // 0 for the outermost, else 1 + its place in _nested
};

// Turns each "si" element into one entry of the string table. Open strings collect their text in
// _pending and move to the table together when the outermost "si" closes, so that an entry's index
// follows the order in which the elements started.
class SharedStringsReader final : public OfficeXmlEventHandler
{
public:
    explicit SharedStringsReader(XlsxSharedStrings &strings)
        : _strings(strings)
    { }

    void startElement(std::string_view name, const OfficeXmlAttributes &) override
    {
        const bool isRun = name == "t";
        const bool isString = name == "si";
        _roles.push_back(isRun ? Role::run : isString ? Role::string : Role::other);
        if (isRun) {
            // A run belongs to every "si" open around it. Elements close in reverse order, so the
            // same strings are open when the run ends and each startRun() gets its endRun().
            for (const std::size_t open : _openStrings)
                _pending[open].startRun();
        } else if (isString) {
            if (_pendingCount == _pending.size())
                _pending.emplace_back();
            _pending[_pendingCount].clear();
            _openStrings.push_back(_pendingCount++);
        }
    }

    void endElement() override
    {
        const Role role = _roles.back();
        _roles.pop_back();
        if (role == Role::run) {
            for (const std::size_t open : _openStrings)
                _pending[open].endRun();
        } else if (role == Role::string) {
            _openStrings.pop_back();
            // An inner "si" closes before the one around it but must come after it in the table,
            // so nothing is appended until no string is open. A string without text is appended
            // too, since leaving it out would shift the index of all later ones.
            if (_openStrings.empty()) {
                for (std::size_t i = 0; i < _pendingCount; ++i)
                    _strings.append(_pending[i].text());
                _pendingCount = 0;
                _held = 0;
            }
        }
    }

    void characters(std::string_view text) override
    {
        for (const std::size_t open : _openStrings)
            _held += _pending[open].characters(text);
        // Counts the finished strings together with the pending ones. _held returns to 0 once the
        // pending texts are in the table, or they would be counted twice.
        if (_held + _strings.textBytes() > kXlsxHeldTextLimit)
            refuseHeldText(QStringLiteral("Workbook shared strings"));
    }

private:
    enum class Role : quint8 { other, string, run };

    XlsxSharedStrings &_strings;
    std::vector<Role> _roles;
    std::vector<JoinedRuns> _pending; // the strings of the outermost open "si", by start
    std::size_t _pendingCount = 0;
    std::vector<std::size_t> _openStrings;
    std::size_t _held = 0;
};

// Hands the first _keptRows rows to _onRow and only counts the rest. _roles has one entry for each
// open element, recording what startElement() made of it, so endElement() undoes just that. _rows
// and _cells are reused slots, of which only the first _rowCount and _openCells are in use.
class SheetWalk final : public OfficeXmlEventHandler
{
public:
    using RowReceiver = std::function<void(qint64, const XlsxRowValues &)>;

    SheetWalk(const XlsxSharedStrings &strings, qint64 keptRows, const RowReceiver &onRow)
        : _strings(strings)
        , _keptRows(keptRows)
        , _onRow(onRow)
    { }

    qint64 rowElements() const { return _rowElements; }

    void startElement(std::string_view name, const OfficeXmlAttributes &attributes) override
    {
        const Role parent = _roles.empty() ? Role::other : _roles.back();
        Role role = Role::other;
        if (name == "row") {
            ++_openRows;
            // Every row raises the count, and that count is the row's number; its own attributes
            // are not read. With _keptRows at 2, the third row becomes a countedRow, and its cells
            // are ignored because their parent is not a keptRow.
            role = ++_rowElements > _keptRows ? Role::countedRow : Role::keptRow;
            if (role == Role::keptRow) {
                if (_rowCount == _rows.size())
                    _rows.emplace_back();
                _rows[_rowCount].number = _rowElements;
                _rows[_rowCount].values.clear();
                _openKeptRows.push_back(_rowCount++);
            }
        } else if (name == "c") {
            // Only a cell directly inside a kept row counts. One refused by startCell() keeps the
            // role other, so a "v" below it is ignored as well.
            if (parent == Role::keptRow && startCell(attributes))
                role = Role::cell;
        } else if (name == "v") {
            // A parent with the role cell is the innermost open cell, so the last open slot is the
            // right one. Later "v" elements of the same cell are skipped.
            if (parent == Role::cell && !_cells[_openCells - 1].valueSeen) {
                _cells[_openCells - 1].valueSeen = true;
                _cells[_openCells - 1].inValue = true;
                role = Role::value;
            }
        } else if (name == "t") {
            role = Role::run;
            for (std::size_t i = 0; i < _openCells; ++i) {
                if (_cells[i].type == CellType::inlineString)
                    _cells[i].runs.startRun();
            }
        }
        _roles.push_back(role);
    }

    void endElement() override
    {
        const Role role = _roles.back();
        _roles.pop_back();
        switch (role) {
        case Role::other:
            break;
        case Role::value:
            _cells[_openCells - 1].inValue = false;
            break;
        case Role::run:
            for (std::size_t i = 0; i < _openCells; ++i) {
                if (_cells[i].type == CellType::inlineString)
                    _cells[i].runs.endRun();
            }
            break;
        // Lowering _openCells frees the slot, but its contents stay intact until another cell
        // starts, so finishCell() can still read them.
        case Role::cell:
            finishCell(_cells[--_openCells]);
            break;
        case Role::keptRow:
            _openKeptRows.pop_back();
            endRow();
            break;
        case Role::countedRow:
            endRow();
            break;
        }
    }

    void characters(std::string_view text) override
    {
        for (std::size_t i = 0; i < _openCells; ++i) {
            Cell &cell = _cells[i];
            // The flag stays set until the "v" closes, so text of elements inside it is added too.
            // Text that no open cell keeps is not counted in _held.
            if (cell.inValue) {
                cell.raw += text;
                _held += text.size();
            }
            if (cell.type == CellType::inlineString)
                _held += cell.runs.characters(text);
        }
        if (_held > kXlsxHeldTextLimit)
            refuseHeldText(QStringLiteral("Worksheet rows"));
    }

private:
    enum class Role : quint8 { other, keptRow, countedRow, cell, value, run };
    enum class CellType : quint8 { plain, sharedString, inlineString };

    struct Cell
    {
        int column = 0;
        CellType type = CellType::plain;
        bool valueSeen = false;
        bool inValue = false;
        std::size_t row = 0; // in _rows
        std::string raw; // the first "v" element's text
        JoinedRuns runs;
    };

    struct Row
    {
        qint64 number = 0;
        XlsxRowValues values;
    };

    // Returns false, taking no slot, for a cell without an "r" attribute or with one that names no
    // valid column. Reused slots carry the last cell's state, so each field is set again here.
    bool startCell(const OfficeXmlAttributes &attributes)
    {
        const char *reference = attributes.value("r");
        if (!reference)
            return false;
        const int column = xlsxColumnNumber(QString::fromUtf8(reference));
        if (column == 0)
            return false;
        if (_openCells == _cells.size())
            _cells.emplace_back();
        Cell &cell = _cells[_openCells++];
        // A std::string_view must not be made from a null pointer, so a missing "t" attribute
        // becomes an empty type, which is read as plain.
        const std::string_view type = attributes.value("t") ? attributes.value("t") : "";
        cell.column = column;
        cell.type = type == "s"   ? CellType::sharedString
            : type == "inlineStr" ? CellType::inlineString
                                  : CellType::plain;
        cell.valueSeen = false;
        cell.inValue = false;
        // Kept as an index, because a row nested in this one may grow _rows and move its elements.
        cell.row = _openKeptRows.back();
        cell.raw.clear();
        cell.runs.clear();
        return true;
    }

    // A shared string cell holds an index into the table; text that is no number, or an index
    // outside the table, gives an empty value. A cell without a value still gets an entry in its
    // row, and of two cells in one column the one that closes last wins.
    void finishCell(const Cell &cell)
    {
        QString value;
        if (cell.type == CellType::sharedString) {
            bool ok = false;
            const qint64 index = QString::fromUtf8(cell.raw).toLongLong(&ok);
            if (ok && index >= 0 && index < _strings.size())
                value = _strings.at(qsizetype(index));
        } else if (cell.type == CellType::inlineString) {
            value = QString::fromUtf8(cell.runs.text());
        } else {
            value = QString::fromUtf8(cell.raw);
        }
        _rows[cell.row].values[cell.column] = std::move(value);
    }

    // Rows nested in a row are handed over, in the order they started, once the outermost ends.
    void endRow()
    {
        // For a row nested in a row, _openRows goes from 2 to 1 at the inner end, and nothing is
        // handed over. At the outer end it reaches 0, and the outer row goes out first, then the
        // inner one.
        if (--_openRows > 0)
            return;
        for (std::size_t i = 0; i < _rowCount; ++i)
            _onRow(_rows[i].number, _rows[i].values);
        _rowCount = 0;
        _held = 0;
    }

    const XlsxSharedStrings &_strings;
    const qint64 _keptRows;
    // A reference, so the caller's function must outlive the walk.
    const RowReceiver &_onRow;
    std::vector<Role> _roles;
    qint64 _rowElements = 0;
    qint64 _openRows = 0;
    std::vector<Row> _rows; // the kept rows of the outermost open row, by start
    std::size_t _rowCount = 0;
    std::vector<std::size_t> _openKeptRows;
    std::vector<Cell> _cells; // the open cells, outermost first
    std::size_t _openCells = 0;
    std::size_t _held = 0; // text bytes the open rows hold
};

// Inflates `entry` on a second thread while `consume` works on the piece before it, so that
// inflating and parsing overlap. A few pieces are held at most, and their buffers are reused.
// A failure of either side ends both; the inflater's reaches the consumer after the pieces
// before it, as a read on one thread would.
void readAhead(const MemoryZip &zip, const MemoryZip::Entry &entry, const std::function<void(QByteArrayView)> &consume)
{
    constexpr std::size_t kPiecesAhead = 4;
    std::mutex mutex;
    std::condition_variable changed;
    std::deque<QByteArray> ready;
    std::vector<QByteArray> spare;
    bool finished = false;
    bool cancelled = false;
    std::exception_ptr failure;
    std::thread inflater([&] {
        try {
            MemoryZip::Reader reader(zip, entry);
            for (;;) {
                QByteArray buffer;
                {
                    std::unique_lock lock(mutex);
                    // Waiting for cancelled as well as for room lets this thread end when the
                    // consumer has stopped and will never empty the queue.
                    changed.wait(lock, [&] { return cancelled || ready.size() < kPiecesAhead; });
                    if (cancelled)
                        break;
                    if (!spare.empty()) {
                        buffer = std::move(spare.back());
                        spare.pop_back();
                    }
                }
                // Resizing and reading happen without the lock, so the consumer can take and parse
                // pieces meanwhile. A reused buffer may have been shortened and needs its full
                // length back.
                buffer.resize(qsizetype(kPartPieceBytes));
                const qint64 size = reader.read(buffer.data(), buffer.size());
                if (size == 0)
                    break;
                buffer.truncate(qsizetype(size));
                const std::lock_guard lock(mutex);
                ready.push_back(std::move(buffer));
                changed.notify_all();
            }
        } catch (...) {
            // An exception leaving a thread's function would end the program, so it is stored for
            // the consumer. This lock is released before the next one is taken, as a std::mutex
            // must not be locked twice by one thread.
            const std::lock_guard lock(mutex);
            failure = std::current_exception();
        }
        const std::lock_guard lock(mutex);
        finished = true;
        changed.notify_all();
    });
    // Runs on a normal return and when consume throws. The thread uses this function's locals and
    // must be joined before they go. The lock is released before join(), because the inflater
    // needs the mutex to finish.
    const auto joinInflater = qScopeGuard([&] {
        {
            const std::lock_guard lock(mutex);
            cancelled = true;
        }
        changed.notify_all();
        inflater.join();
    });
    QByteArray piece;
    for (;;) {
        {
            std::unique_lock lock(mutex);
            // The piece is null only before the first one arrives; after that it is the buffer
            // just consumed, given back for reuse.
            if (!piece.isNull())
                spare.push_back(std::move(piece));
            changed.wait(lock, [&] { return !ready.empty() || finished; });
            // The queue is emptied before finished or failure matters, so pieces read before an
            // error are still consumed. Leaving this block releases the lock before joinInflater
            // takes it.
            if (ready.empty()) {
                if (failure)
                    std::rethrow_exception(failure);
                return;
            }
            piece = std::move(ready.front());
            ready.pop_front();
            changed.notify_all();
        }
        // Called without the lock, on the caller's thread, so handlers need no locking. The view
        // is valid only during the call, since the buffer is then reused.
        consume(piece);
    }
}

void streamPart(const MemoryZip &zip, const MemoryZip::Entry &entry, OfficeXmlEventHandler &handler)
{
    OfficeXmlEventStream stream(handler);
    readAhead(zip, entry, [&](QByteArrayView piece) { stream.feed(piece); });
    // Only finish() tells the parser that the document has ended, so this is where a part cut
    // short is refused.
    stream.finish();
}

} // namespace

// Reads the leading letters as a number in base 26 with digits 1 to 26: "AB12" gives 1 * 26 + 2 =
// 28. The result is 0 when there is no leading letter. Checking the limit at each letter also
// keeps a long run of letters from overflowing.
int xlsxColumnNumber(const QString &reference)
{
    const QString upper = reference.toUpper();
    int number = 0;
    for (const QChar c : upper) {
        if (c < QLatin1Char('A') || c > QLatin1Char('Z'))
            break;
        number = number * 26 + (c.unicode() - 64);
        // References past the sheet's last column (XFD) are not cells of any workbook.
        if (number > kXlsxMaxColumn)
            return 0;
    }
    return number;
}

QString XlsxSharedStrings::at(qsizetype index) const
{
    const std::string_view text = view(index);
    return QString::fromUtf8(text.data(), qsizetype(text.size()));
}

// _ends holds the offset just past each string. For "ab", "" and "c" it is 2, 2, 3, so index 2
// starts at 2 and has length 1. The index must be below size(), and the view lasts only until the
// next append().
std::string_view XlsxSharedStrings::view(qsizetype index) const
{
    const std::size_t begin = index == 0 ? 0 : _ends[std::size_t(index) - 1];
    return std::string_view(_text).substr(begin, _ends[std::size_t(index)] - begin);
}

void XlsxSharedStrings::append(std::string_view text)
{
    _text += text;
    _ends.push_back(_text.size());
}

XlsxSharedStrings readXlsxSharedStrings(const MemoryZip &zip, const MemoryZip::Entry &entry)
{
    XlsxSharedStrings strings;
    SharedStringsReader reader(strings);
    streamPart(zip, entry, reader);
    return strings;
}

// Returns the number of all row elements, including those past keptRows. Rows are handed over
// while the part is being read, so onRow may already have been called when a later error throws.
qint64 walkXlsxSheet(const MemoryZip &zip, const MemoryZip::Entry &entry, const XlsxSharedStrings &strings,
    qint64 keptRows, const std::function<void(qint64 rowNumber, const XlsxRowValues &values)> &onRow)
{
    SheetWalk walk(strings, keptRows, onRow);
    streamPart(zip, entry, walk);
    return walk.rowElements();
}

// The same walk over XML already in memory, fed as one piece on the calling thread.
qint64 walkXlsxSheetBytes(QByteArrayView xml, const XlsxSharedStrings &strings, qint64 keptRows,
    const std::function<void(qint64 rowNumber, const XlsxRowValues &values)> &onRow)
{
    SheetWalk walk(strings, keptRows, onRow);
    OfficeXmlEventStream stream(walk);
    stream.feed(xml);
    stream.finish();
    return walk.rowElements();
}

std::optional<qint64> scanXlsxSheet(const MemoryZip &zip, const MemoryZip::Entry &entry,
    const XlsxSharedStrings &strings, qint64 keptRows, const XlsxRowCellsReceiver &onRow)
{
    XlsxSheetScanner scanner(strings, keptRows, onRow);
    // Giving up stops the inflating too: the parser reads the member again from its start.
    struct GaveUp
    {
    };
    // Throwing is how the consumer leaves readAhead() early, and its scope guard then stops and
    // joins the inflater. Other exceptions are not caught here and reach the caller.
    try {
        readAhead(zip, entry, [&](QByteArrayView piece) {
            if (!scanner.feed(std::string_view(piece.data(), std::size_t(piece.size()))))
                throw GaveUp();
        });
    } catch (const GaveUp &) {
        return std::nullopt;
    }
    // The scanner can also give up at the end, after accepting every piece, so both cases return
    // no value.
    if (!scanner.finish())
        return std::nullopt;
    return scanner.rowElements();
}

} // namespace tarvello
