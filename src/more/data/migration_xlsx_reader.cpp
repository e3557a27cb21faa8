// The XLSX workbook reader of the generic migration dispatch. The archive is judged by its
// central directory first; then the shared strings are read and each worksheet is walked as a
// stream, so a sheet of any length within the archive limits is read in bounded memory: the
// first 25,000 data rows of a sheet are kept and the rest are counted. Kept rows are held packed
// and made into records sheet by sheet, or one at a time as the staging store takes them.
#include "more/data/migration_generic_extractor_internal.h"

#include "core/zip/memory_zip.h"
#include "libs/office_formats/xlsx_parts.h"
#include "libs/office_formats/xlsx_sheet_scanner.h"
#include "more/data/migration_streaming_support.h"

#include <QtCore/QHash>
#include <QtCore/QRegularExpression>
#include <QtCore/QSet>

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cstring>
#include <map>
#include <memory>

namespace tarvello {

namespace {

QString fromUtf8View(std::string_view text)
{
    return QString::fromUtf8(text.data(), qsizetype(text.size()));
}

// The length of valid UTF-8 text as a QString's.
qint64 utf16Length(std::string_view text)
{
    qint64 length = 0;
    for (const char c : text) {
        const auto byte = quint8(c);
        length += (byte & 0xC0) != 0x80; // a character
        length += byte >= 0xF0; // and the second half of its surrogate pair
    }
    return length;
}

// True when QString::trimmed() would leave nothing of the text (valid UTF-8).
bool isBlankText(std::string_view text)
{
    for (std::size_t i = 0; i < text.size(); ++i) {
        const auto byte = quint8(text[i]);
        if (byte < 0x80) {
            if (!QChar::isSpace(byte))
                return false;
            continue;
        }
        // Every white space character lies in the basic plane; a longer sequence is none.
        if (byte >= 0xF0)
            return false;
        const bool three = byte >= 0xE0;
        if (i + (three ? 2 : 1) >= text.size())
            return false;
        const char32_t code = three
            ? ((byte & 0x0F) << 12) | ((quint8(text[i + 1]) & 0x3F) << 6) | (quint8(text[i + 2]) & 0x3F)
            : ((byte & 0x1F) << 6) | (quint8(text[i + 1]) & 0x3F);
        if (!QChar::isSpace(code))
            return false;
        i += three ? 2 : 1;
    }
    return true;
}

QString oversizedPartWarning(const QString &part)
{
    return QStringLiteral("Workbook part \"") + part + QStringLiteral("\" exceeds the ")
        + QString::number(kOfficeZipMemberLimit / 1048576) + QStringLiteral(" MiB safe parser limit and was not read.");
}

// A workbook's kept rows as the sheet scan gave them, each row's record made from its cells when
// asked for: the cells are held as one text, and a row's keys and shape are its sheet's.
class XlsxTypedRows final : public MigrationDeferredRecords
{
public:
    // What the rows of one sheet share, made from its header row and widened as rows run past it.
    struct Sheet
    {
        std::string locatorPrefix; // "<part>!row:"
        int headerWidth = 0;
        QStringList headers;
        // By column, from 1 (index 0 is unused): its key, its place among the distinct keys (a
        // header that repeats an earlier one shares that one's value), how many distinct keys
        // columns 1 to it have and the length of their keys.
        std::vector<std::string> keys { std::string() };
        std::vector<std::size_t> slots { 0 };
        std::vector<std::size_t> distinctKeys { 0 };
        std::vector<qint64> keyBytes { 0 };
        QStringList distinctKeyNames;
        QHash<QString, std::size_t> slotOfKey;
        // The shape of the records that many columns wide; a map, so rows may point at them.
        std::map<int, MigrationRecordShape> shapes;

        void widenTo(int lastColumn)
        {
            for (int column = int(keys.size()); column <= lastColumn; ++column) {
                const QString header = column <= headers.size() ? headers.at(column - 1) : QString();
                const QString key = header.isEmpty() ? QStringLiteral("column_") + QString::number(column) : header;
                const auto seen = slotOfKey.constFind(key);
                slots.push_back(seen != slotOfKey.cend() ? *seen : std::size_t(distinctKeyNames.size()));
                if (seen == slotOfKey.cend()) {
                    slotOfKey.insert(key, std::size_t(distinctKeyNames.size()));
                    distinctKeyNames << key;
                }
                keys.push_back(utf8(key));
                distinctKeys.push_back(std::size_t(distinctKeyNames.size()));
                keyBytes.push_back(keyBytes.back() + key.size());
            }
        }

        // Makes the shape of records `lastColumn` wide, once.
        void makeShape(int lastColumn)
        {
            if (!shapes.contains(lastColumn))
                shapes.emplace(lastColumn,
                    _recordShape(distinctKeyNames.mid(0, qsizetype(distinctKeys[std::size_t(lastColumn)]))));
        }
    };

    explicit XlsxTypedRows(const QString &sourcePath)
        : _path(utf8(sourcePath))
    { }

    std::size_t size() const override { return _rows.size(); }

    MigrationStagedRecord record(std::size_t index) const override
    {
        static const std::string format = "XLSX";
        const char *at = _rows[index];
        const Sheet &sheet = *sheets[std::size_t(readNumber(at))];
        const auto number = qint64(readNumber(at));
        const int lastColumn = int(readNumber(at));
        std::size_t cellsLeft = std::size_t(readNumber(at));
        JsonMap value = JsonMap::object();
        auto &storage = static_cast<JsonMap::object_t::Container &>(value.get_ref<JsonMap::object_t &>());
        storage.reserve(sheet.distinctKeys[std::size_t(lastColumn)]);
        int cellColumn = cellsLeft > 0 ? int(readNumber(at)) : 0;
        for (int column = 1; column <= lastColumn; ++column) {
            std::string cellText;
            if (cellsLeft > 0 && cellColumn == column) {
                const auto size = std::size_t(readNumber(at));
                cellText.assign(at, size);
                at += size;
                if (--cellsLeft > 0)
                    cellColumn = int(readNumber(at));
            }
            const std::size_t slot = sheet.slots[std::size_t(column)];
            if (slot < storage.size())
                storage[slot].second = std::move(cellText);
            else
                storage.emplace_back(sheet.keys[std::size_t(column)], std::move(cellText));
        }
        return _record(format, sheet.locatorPrefix + std::to_string(number), _path, std::move(value),
            sheet.shapes.find(lastColumn)->second);
    }

    // Keeps row `number` of the last sheet: its first `count` cells, which lie in columns 1 to
    // `lastColumn` (whose shape the sheet has made).
    void add(qint64 number, int lastColumn, const XlsxRowCells &cells, std::size_t count)
    {
        std::size_t size = 4 * kMaxNumberBytes;
        for (std::size_t i = 0; i < count; ++i)
            size += 2 * kMaxNumberBytes + cells.text(i).size();
        char *at = reserve(size);
        _rows.push_back(at);
        writeNumber(at, sheets.size() - 1);
        writeNumber(at, quint64(number));
        writeNumber(at, quint64(lastColumn));
        writeNumber(at, count);
        for (std::size_t i = 0; i < count; ++i) {
            const std::string_view text = cells.text(i);
            writeNumber(at, quint64(cells.column(i)));
            writeNumber(at, text.size());
            std::memcpy(at, text.data(), text.size());
            at += text.size();
        }
        _used = std::size_t(at - _blocks.back().data.get());
    }

    // Where the kept rows stand, to take back the rows kept after it.
    struct Mark
    {
        std::size_t rows = 0;
        std::size_t blocks = 0;
        std::size_t used = 0; // of the last block
    };
    Mark mark() const { return { _rows.size(), _blocks.size(), _used }; }
    void takeBackTo(const Mark &to)
    {
        _rows.resize(to.rows);
        _blocks.resize(to.blocks);
        _used = to.used;
    }
    void clear() { takeBackTo({}); }

    // The sheets the rows belong to, by index.
    std::vector<std::unique_ptr<Sheet>> sheets;

private:
    // Rows are held packed, each a run of numbers (7 bits a byte, low first) and cell texts, in
    // blocks that never move: a sheet's rows take little more than their text, and growing
    // them copies nothing, where a struct a cell took several times the text of short cells.
    static constexpr std::size_t kMaxNumberBytes = 10;
    static constexpr std::size_t kBlockBytes = 65536;

    static void writeNumber(char *&at, quint64 number)
    {
        while (number >= 0x80) {
            *at++ = char(quint8(number) | 0x80);
            number >>= 7;
        }
        *at++ = char(number);
    }
    static quint64 readNumber(const char *&at)
    {
        quint64 number = 0;
        for (int shift = 0;; shift += 7) {
            const auto byte = quint8(*at++);
            number |= quint64(byte & 0x7F) << shift;
            if (byte < 0x80)
                return number;
        }
    }
    // Room for `size` bytes at the end of the last block, or in a new one.
    char *reserve(std::size_t size)
    {
        if (_blocks.empty() || _blocks.back().size - _used < size) {
            const std::size_t blockSize = std::max(size, kBlockBytes);
            _blocks.push_back(Block { std::make_unique_for_overwrite<char[]>(blockSize), blockSize });
            _used = 0;
        }
        return _blocks.back().data.get() + _used;
    }

    struct Block
    {
        std::unique_ptr<char[]> data;
        std::size_t size = 0;
    };
    std::string _path;
    std::vector<const char *> _rows; // where each row starts
    std::vector<Block> _blocks;
    std::size_t _used = 0; // of the last block
};

} // namespace

GenericMigrationExtractionResult _extractXlsx(
    const QString &sourcePath, QByteArrayView bytes, MigrationBuildBudget limits, bool deferRecords)
{
    const QString format = QStringLiteral("XLSX");
    const QString invalid = QStringLiteral("Workbook has an invalid, ZIP64, or unreadable archive directory.");
    const QString overLimits = QStringLiteral("Workbook exceeds the safe archive-entry or expanded-content limit.");
    const std::optional<_ZipBudget> budget = _zipExpansionBudget(bytes);
    if (!budget)
        return _unsupported(format, invalid);
    if (_exceedsArchiveLimits(budget->entryCount, budget->expandedBytes))
        return _unsupported(format, overLimits);
    if (!_zipLayoutIsSound(bytes))
        return _unsupported(format, invalid);
    const MemoryZip zip(bytes);
    if (_exceedsArchiveLimits(zip))
        return _unsupported(format, overLimits);
    if (qint64(zip.entries().size()) > budget->entryCount)
        return _unsupported(format, QStringLiteral("Workbook has too many archive entries to inspect safely."));

    QHash<QString, const MemoryZip::Entry *> files;
    for (const auto &entry : zip.entries()) {
        if (entry.isFile && !files.contains(entry.name))
            files.insert(entry.name, &entry);
    }

    // The shared strings are held while the sheets are read, so their part is capped like an
    // archive member: one larger than 32 MiB is not inflated. Without them every text cell
    // would read empty, so the workbook is refused. Sheets are streamed and not capped.
    const QString sharedStringsPart = QStringLiteral("xl/sharedStrings.xml");
    XlsxSharedStrings sharedStrings;
    if (const auto found = files.constFind(sharedStringsPart); found != files.cend()) {
        if ((*found)->declaredSize > kOfficeZipMemberLimit)
            return _unsupported(format, oversizedPartWarning(sharedStringsPart));
        sharedStrings = readXlsxSharedStrings(zip, **found);
    }
    static const QRegularExpression sheetPattern(QStringLiteral("^xl/worksheets/sheet[0-9]+\\.xml$"));
    QStringList sheets;
    for (auto it = files.cbegin(); it != files.cend(); ++it) {
        if (sheetPattern.match(it.key()).hasMatch())
            sheets << it.key();
    }
    if (sheets.isEmpty())
        return _unsupported(format, QStringLiteral("No worksheet XML was found in the workbook."));
    std::sort(sheets.begin(), sheets.end());
    MigrationWarningList warnings;
    if (sheets.size() > 100) {
        warnings.add(QStringLiteral("Workbook sheet safety limit (100) was reached."));
        sheets = sheets.mid(0, 100);
    }

    // The header row and 25,000 data rows.
    constexpr qint64 kRowElementLimit = 25001;
    auto typed = std::make_shared<XlsxTypedRows>(sourcePath);
    MigrationRecordList records;
    qint64 kept = 0; // rows kept as records, made or still to be made
    qint64 rowsRead = 0;
    qint64 skipped = 0;
    qint64 valuesBuilt = 0;
    bool cellLimitReached = false;
    QSet<QString> hints; // of the kept rows, while their records are still to be made
    for (const QString &sheetPart : std::as_const(sheets)) {
        XlsxTypedRows::Sheet *sheet = nullptr;
        const auto startSheet = [&] {
            typed->sheets.push_back(std::make_unique<XlsxTypedRows::Sheet>());
            sheet = typed->sheets.back().get();
            sheet->locatorPrefix = utf8(sheetPart) + "!row:";
        };
        const auto onRow = [&](qint64 n, const XlsxRowCells &cells) {
            if (n == 1) {
                sheet->headerWidth = cells.empty() ? 0 : cells.column(cells.size() - 1);
                std::size_t i = 0;
                for (int column = 1; column <= sheet->headerWidth; ++column) {
                    const bool present = i < cells.size() && cells.column(i) == column;
                    sheet->headers << (present ? fromUtf8View(cells.text(i++)).trimmed() : QString());
                }
                return;
            }
            bool blank = true;
            for (std::size_t i = 0; i < cells.size() && blank; ++i)
                blank = isBlankText(cells.text(i));
            if (blank)
                return;
            ++rowsRead;
            if (kept >= limits.records || cellLimitReached) {
                ++skipped;
                return;
            }
            // The header's width, and past it as far as the cells run without a gap.
            const int headerWidth = sheet->headerWidth;
            std::size_t past = 0;
            while (past < cells.size() && cells.column(past) <= headerWidth)
                ++past;
            int lastColumn = headerWidth;
            while (past < cells.size() && cells.column(past) == lastColumn + 1) {
                ++lastColumn;
                ++past;
            }
            sheet->widenTo(lastColumn);
            qint64 textBytes = 0;
            for (std::size_t i = 0; i < past; ++i)
                textBytes += utf16Length(cells.text(i));
            const qint64 cost = _tableRecordValues(lastColumn, sheet->keyBytes[std::size_t(lastColumn)], textBytes);
            if (valuesBuilt + cost > limits.values) {
                // This row and every later one are counted, not built.
                warnings.add(_cellLimitWarning(QStringLiteral("Workbook")));
                cellLimitReached = true;
                ++skipped;
                return;
            }
            valuesBuilt += cost;
            ++kept;
            sheet->makeShape(lastColumn);
            typed->add(n, lastColumn, cells, past);
        };
        // The scan reads the sheet unless it meets what only the parser reads; then what the
        // scan added is taken back and the parser reads the sheet from its start.
        const XlsxTypedRows::Mark rowsBefore = typed->mark();
        const qint64 keptBefore = kept;
        const qint64 rowsReadBefore = rowsRead;
        const qint64 skippedBefore = skipped;
        const qint64 valuesBefore = valuesBuilt;
        const bool cellLimitBefore = cellLimitReached;
        const MigrationWarningList warningsBefore = warnings;
        startSheet();
        std::optional<qint64> rowElements
            = scanXlsxSheet(zip, *files.value(sheetPart), sharedStrings, kRowElementLimit, onRow);
        if (!rowElements) {
            typed->takeBackTo(rowsBefore);
            kept = keptBefore;
            rowsRead = rowsReadBefore;
            skipped = skippedBefore;
            valuesBuilt = valuesBefore;
            cellLimitReached = cellLimitBefore;
            warnings = warningsBefore;
            typed->sheets.pop_back();
            startSheet();
            XlsxRowCells cells;
            rowElements = walkXlsxSheet(zip, *files.value(sheetPart), sharedStrings, kRowElementLimit,
                [&](qint64 n, const XlsxRowValues &values) {
                    cells.clear();
                    for (const auto &[column, text] : values)
                        cells.set(column, utf8(text));
                    onRow(n, cells);
                });
        }
        if (*rowElements > kRowElementLimit) {
            // Rows past the limit are counted, not read.
            rowsRead += *rowElements - kRowElementLimit;
            skipped += *rowElements - kRowElementLimit;
            warnings.add(
                QStringLiteral("Sheet \"") + sheetPart + QStringLiteral("\" exceeded the 25,000-row safety limit."));
        }
        if (typed->mark().rows == rowsBefore.rows) {
            typed->sheets.pop_back(); // no row of it is kept
            continue;
        }
        for (const auto &[lastColumn, shape] : sheet->shapes) {
            if (shape.kind)
                hints.insert(migrationDataKindName(*shape.kind));
        }
        if (!deferRecords) {
            // The sheet's records are made now and its rows let go.
            for (std::size_t i = 0; i < typed->size(); ++i)
                records.push_back(typed->record(i));
            typed->clear();
            typed->sheets.clear();
        }
    }
    if (kept == 0)
        warnings.add(QStringLiteral("Workbook sheets were readable, but no non-empty data rows were found."));
    if (kept >= limits.records)
        warnings.add(QStringLiteral("Workbook review-record safety limit (100,000) was reached."));
    GenericMigrationExtractionResult result = _result(format, std::move(records), rowsRead, skipped, warnings.list());
    result.valuesBuilt = valuesBuilt;
    if (deferRecords) {
        // As _result reads it from the records' hints.
        result.recordType = _recordTypeOfHints(hints);
        result.deferredRecords = std::move(typed);
    }
    return result;
}

} // namespace tarvello
