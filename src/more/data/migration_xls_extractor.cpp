// The legacy workbook adapter: sheets to staged records, with the sheet, row and record limits.
#include "more/data/migration_xls_extractor.h"

#include "libs/legacy_xls/src/xls_reader_base.h"
#include "more/data/migration_csv_extractor.h"

#include <QtCore/QSet>

namespace tarvello {

namespace {

// Turns the cells of a legacy workbook into records, one for each non-empty row, and plugs that
// reader and the CSV register reader into the generic hooks. Each sheet's rows are walked twice:
// once to find how far the cells reach, then to take the keys from the first non-empty row and
// build the records. Reaching a limit cuts the work short with a warning and does not fail the
// file.
constexpr int maxSheets = 100;
// Counts positions in the sheet's row range, so blank rows and the header row use it up too.
constexpr qint64 maxRowsPerSheet = 25000;
// Shared by all sheets: four sheets with 25,000 non-empty rows each fill it.
constexpr qsizetype maxRecords = 100000;

JsonMap toJsonValue(const legacy_xls::XlsValue &value)
{
    if (const auto *text = std::get_if<QString>(&value))
        return toJson(*text);
    if (const auto *number = std::get_if<double>(&value))
        return JsonMap(*number);
    if (const auto *flag = std::get_if<bool>(&value))
        return JsonMap(*flag);
    // An empty cell becomes a JSON null, so its key still appears in the record.
    return JsonMap();
}

// Zero and false are values, not blanks: a row holding only a 0 is kept, one holding only spaces
// is not.
bool isBlank(const legacy_xls::XlsValue &value)
{
    if (std::holds_alternative<std::monostate>(value))
        return true;
    if (const auto *text = std::get_if<QString>(&value))
        return text->trimmed().isEmpty();
    return false;
}

} // namespace

GenericMigrationExtractionResult _extractXls(const QString &sourcePath, QByteArrayView bytes)
{
    // The reader gets its own copy of the bytes. Its exceptions are not caught here and pass to
    // the caller.
    const legacy_xls::XlsReader reader = legacy_xls::XlsReader::fromBytes(bytes.toByteArray());
    QStringList warnings;
    auto warn = [&warnings](const QString &warning) {
        if (!warnings.contains(warning))
            warnings << warning;
    };

    const int sheetCount = reader.sheetCount();
    if (sheetCount > maxSheets)
        warn(QStringLiteral("Workbook sheet safety limit (100) was reached."));

    MigrationRecordList records;
    qint64 nonEmptyRows = 0;
    qint64 skipped = 0;
    for (int s = 0; s < qMin(sheetCount, maxSheets); ++s) {
        const legacy_xls::XlsSheet sheet = reader.sheet(s);
        // lastRow is exclusive, so equal bounds mean an empty sheet; past this check the range is
        // at least 1.
        if (sheet.lastRow <= sheet.firstRow)
            continue;
        const qint64 range = qint64(sheet.lastRow) - qint64(sheet.firstRow);
        const qint64 rowsLooked = qMin(range, maxRowsPerSheet);
        if (range > maxRowsPerSheet) {
            // With firstRow 10 and lastRow 30010 the range is 30000: 5000 rows are added here
            // unseen, blank or not, and rowEnd becomes 25010.
            skipped += range - maxRowsPerSheet;
            warn(QStringLiteral("Sheet \"") + sheet.name + QStringLiteral("\" exceeded the ") + QString::number(maxRowsPerSheet)
                 + QStringLiteral("-row safety limit."));
        }
        const qint64 rowEnd = qint64(sheet.firstRow) + rowsLooked;

        // Columns past the last one that holds a cell would only add empty "column_N" values to
        // every record; a forged DIMENSIONS record must not multiply a small file into millions.
        qint64 usedColumnEnd = sheet.firstColumn;
        // The clamp keeps the row number within int before the lookup. Rows without an entry in
        // the map are never visited.
        for (auto it = sheet.cells.lower_bound(int(qMin<qint64>(sheet.firstRow, INT_MAX))); it != sheet.cells.end() && it->first < rowEnd; ++it) {
            if (!it->second.empty())
                usedColumnEnd = qMax<qint64>(usedColumnEnd, qint64(it->second.rbegin()->first) + 1);
        }
        // A sheet declaring 256 columns whose cells end at column index 4 is read up to 5,
        // exclusive. The end is fixed per sheet, so all its rows have equally many values.
        const qint64 columnEnd = qMin<qint64>(sheet.lastColumn, usedColumnEnd);

        // Reset for each sheet, so one sheet's header never names another's columns.
        std::optional<QStringList> keys;
        QStringList headerTexts;
        for (auto it = sheet.cells.lower_bound(int(qMin<qint64>(sheet.firstRow, INT_MAX))); it != sheet.cells.end() && it->first < rowEnd; ++it) {
            const int row = it->first;
            std::vector<legacy_xls::XlsValue> values;
            bool empty = true;
            for (qint64 column = sheet.firstColumn; column < columnEnd; ++column) {
                const auto cell = it->second.find(int(column));
                values.push_back(cell == it->second.end() ? legacy_xls::XlsValue{} : cell->second.value);
                if (!isBlank(values.back()))
                    empty = false;
            }
            if (empty)
                continue;
            ++nonEmptyRows;
            if (!keys) {
                keys = QStringList();
                for (std::size_t l = 0; l < values.size(); ++l) {
                    // The keys take the header text untrimmed. A blank one is numbered from the
                    // sheet's first column, so with firstColumn 2 a blank first header gives
                    // "column_1".
                    const QString text = legacy_xls::xlsValueText(values[l]);
                    headerTexts << text;
                    *keys << (text.trimmed().isEmpty() ? QStringLiteral("column_%1").arg(l + 1) : text);
                }
            }
            // The walk goes on after the limit, through later sheets too, so that the remaining
            // non-empty rows are still counted.
            if (qsizetype(records.size()) >= maxRecords) {
                ++skipped;
                continue;
            }
            JsonMap value = JsonMap::object();
            for (std::size_t l = 0; l < values.size(); ++l) {
                const QString key = l < std::size_t(keys->size()) ? keys->at(qsizetype(l)) : QStringLiteral("column_%1").arg(l + 1);
                // Columns with the same header share one key, and the rightmost value wins, even
                // when it is null.
                value[toStdString(key)] = toJsonValue(values[l]);
            }
            // Row indexes start at 0, so index 0 reads "!row:1".
            const QString locator = sheet.name + QStringLiteral("!row:") + QString::number(qint64(row) + 1);
            records.push_back(_record(QStringLiteral("XLS"), locator, sourcePath, value, std::nullopt, headerTexts));
        }
    }

    if (records.empty())
        warn(QStringLiteral("Legacy workbook was readable, but no non-empty rows were found."));
    if (skipped > 0 && qsizetype(records.size()) >= maxRecords)
        warn(QStringLiteral("Workbook review-record safety limit (100,000) was reached."));
    return _result(QStringLiteral("XLS"), std::move(records), nonEmptyRows + skipped, skipped, warnings);
}

void installMigrationBinaryReaders()
{
    // Starts from the installed hooks, so those not set here stay as they are.
    MigrationGenericReaderHooks hooks = migrationGenericReaderHooks();
    hooks.extractXls = [](const QString &sourcePath, QByteArrayView bytes) { return _extractXls(sourcePath, bytes); };
    hooks.extractCsvRegister = [](const QString &text, const QString &sourceName,
                                  const QString &sourcePath) -> std::optional<GenericMigrationExtractionResult> {
        MigrationCsvExtractionResult csv = extractMigrationCsv(text, sourceName, sourcePath);
        // Text of unknown kind or without records gives no result at all, not an empty one.
        if (csv.kind == MigrationDataKind::unknown || csv.records.empty())
            return std::nullopt;
        GenericMigrationExtractionResult result;
        result.format = QStringLiteral("Delimited text");
        result.recordType = csv.recordType;
        result.records = std::move(csv.records);
        result.rowsRead = csv.rowsRead;
        result.skipped = csv.rowsSkipped;
        result.warnings = csv.warnings;
        return result;
    };
    setMigrationGenericReaderHooks(std::move(hooks));
}

} // namespace tarvello
