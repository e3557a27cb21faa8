// The XLSX workbook reader of the generic migration dispatch. The archive is judged by its
// central directory first; then the shared strings are read and each worksheet is walked as a
// stream, so a sheet of any length within the archive limits is read in bounded memory: the
// first 25,000 data rows of a sheet become records and the rest are counted.
#include "more/data/migration_generic_extractor_internal.h"

#include "core/zip/memory_zip.h"
#include "libs/office_formats/xlsx_parts.h"
#include "libs/office_formats/xlsx_sheet_scanner.h"
#include "more/data/migration_streaming_support.h"

#include <QtCore/QHash>
#include <QtCore/QRegularExpression>

#include <nlohmann/json.hpp>

#include <algorithm>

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

} // namespace

GenericMigrationExtractionResult _extractXlsx(
    const QString &sourcePath, QByteArrayView bytes, MigrationBuildBudget limits)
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
    MigrationRecordList records;
    qint64 rowsRead = 0;
    qint64 skipped = 0;
    qint64 valuesBuilt = 0;
    bool cellLimitReached = false;
    const std::string formatText = utf8(format);
    const std::string pathText = utf8(sourcePath);
    for (const QString &sheet : std::as_const(sheets)) {
        const std::string locatorPrefix = utf8(sheet) + "!row:";
        int headerWidth = 0;
        QStringList headers;
        // By column, from 1 (index 0 is unused): its key, its place among the distinct keys (a
        // header that repeats an earlier one shares that one's value), how many distinct keys
        // columns 1 to it have and the length of their keys; and the shape of the records
        // that many columns wide. All are made once for a sheet's rows.
        std::vector<std::string> keys;
        std::vector<std::size_t> slots;
        std::vector<std::size_t> distinctKeys;
        std::vector<qint64> keyBytes;
        QStringList distinctKeyNames;
        QHash<QString, std::size_t> slotOfKey;
        QHash<int, MigrationRecordShape> shapes;
        const auto widenTo = [&](int lastColumn) {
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
        };
        const auto onRow = [&](qint64 n, const XlsxRowCells &cells) {
            if (n == 1) {
                headerWidth = cells.empty() ? 0 : cells.column(cells.size() - 1);
                std::size_t i = 0;
                for (int column = 1; column <= headerWidth; ++column) {
                    const bool present = i < cells.size() && cells.column(i) == column;
                    headers << (present ? fromUtf8View(cells.text(i++)).trimmed() : QString());
                }
                return;
            }
            bool blank = true;
            for (std::size_t i = 0; i < cells.size() && blank; ++i)
                blank = isBlankText(cells.text(i));
            if (blank)
                return;
            ++rowsRead;
            if (qint64(records.size()) >= limits.records || cellLimitReached) {
                ++skipped;
                return;
            }
            // The header's width, and past it as far as the cells run without a gap.
            std::size_t past = 0;
            while (past < cells.size() && cells.column(past) <= headerWidth)
                ++past;
            int lastColumn = headerWidth;
            while (past < cells.size() && cells.column(past) == lastColumn + 1) {
                ++lastColumn;
                ++past;
            }
            widenTo(lastColumn);
            qint64 textBytes = 0;
            for (std::size_t i = 0; i < past; ++i)
                textBytes += utf16Length(cells.text(i));
            const qint64 cost = _tableRecordValues(lastColumn, keyBytes[std::size_t(lastColumn)], textBytes);
            if (valuesBuilt + cost > limits.values) {
                // This row and every later one are counted, not built.
                warnings.add(_cellLimitWarning(QStringLiteral("Workbook")));
                cellLimitReached = true;
                ++skipped;
                return;
            }
            valuesBuilt += cost;
            JsonMap value = JsonMap::object();
            auto &storage = static_cast<JsonMap::object_t::Container &>(value.get_ref<JsonMap::object_t &>());
            storage.reserve(distinctKeys[std::size_t(lastColumn)]);
            std::size_t i = 0;
            for (int column = 1; column <= lastColumn; ++column) {
                std::string cellText;
                if (i < past && cells.column(i) == column)
                    cellText = cells.text(i++);
                const std::size_t slot = slots[std::size_t(column)];
                if (slot < storage.size())
                    storage[slot].second = std::move(cellText);
                else
                    storage.emplace_back(keys[std::size_t(column)], std::move(cellText));
            }
            auto shape = shapes.constFind(lastColumn);
            if (shape == shapes.cend())
                shape = shapes.insert(lastColumn,
                    _recordShape(distinctKeyNames.mid(0, qsizetype(distinctKeys[std::size_t(lastColumn)]))));
            records.push_back(
                _record(formatText, locatorPrefix + std::to_string(n), pathText, std::move(value), *shape));
        };
        const auto startSheet = [&] {
            headerWidth = 0;
            headers.clear();
            keys.assign(1, std::string());
            slots.assign(1, 0);
            distinctKeys.assign(1, 0);
            keyBytes.assign(1, 0);
            distinctKeyNames.clear();
            slotOfKey.clear();
            shapes.clear();
        };
        // The scan reads the sheet unless it meets what only the parser reads; then what the
        // scan added is taken back and the parser reads the sheet from its start.
        const std::size_t recordsBefore = records.size();
        const qint64 rowsReadBefore = rowsRead;
        const qint64 skippedBefore = skipped;
        const qint64 valuesBefore = valuesBuilt;
        const bool cellLimitBefore = cellLimitReached;
        const MigrationWarningList warningsBefore = warnings;
        startSheet();
        std::optional<qint64> rowElements
            = scanXlsxSheet(zip, *files.value(sheet), sharedStrings, kRowElementLimit, onRow);
        if (!rowElements) {
            records.resize(recordsBefore);
            rowsRead = rowsReadBefore;
            skipped = skippedBefore;
            valuesBuilt = valuesBefore;
            cellLimitReached = cellLimitBefore;
            warnings = warningsBefore;
            startSheet();
            XlsxRowCells cells;
            rowElements = walkXlsxSheet(
                zip, *files.value(sheet), sharedStrings, kRowElementLimit, [&](qint64 n, const XlsxRowValues &values) {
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
                QStringLiteral("Sheet \"") + sheet + QStringLiteral("\" exceeded the 25,000-row safety limit."));
        }
    }
    if (records.empty())
        warnings.add(QStringLiteral("Workbook sheets were readable, but no non-empty data rows were found."));
    if (qint64(records.size()) >= limits.records)
        warnings.add(QStringLiteral("Workbook review-record safety limit (100,000) was reached."));
    GenericMigrationExtractionResult result = _result(format, std::move(records), rowsRead, skipped, warnings.list());
    result.valuesBuilt = valuesBuilt;
    return result;
}

} // namespace tarvello
