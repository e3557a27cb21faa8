// The streaming reader of foreign SQLite files.
#include "more/data/migration_sqlite_extractor.h"

#include "core/database/sqlite/sqlite_database.h"
#include "more/data/migration_raw_artifact_store.h"
#include "more/data/migration_reader_errors.h"
#include "more/data/migration_streaming_support.h"

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QLoggingCategory>
#include <QtCore/QTemporaryDir>
#include <QtCore/QUrl>

#include <nlohmann/json.hpp>

#include <algorithm>

namespace tarvello {

Q_LOGGING_CATEGORY(lcMigrationSqlite, "tarvello.migration.sqlite")

namespace {

constexpr int kSqliteChunkRows = 250;
constexpr qsizetype maxTextBytes = 131072;
constexpr qsizetype maxBlobBytes = 131072;
constexpr qsizetype blobPrefixBytes = 256;
constexpr int progressInterval = 10000;
constexpr int sqliteInterrupt = 9; // SQLITE_INTERRUPT
constexpr int sqliteTooBig = 18; // SQLITE_TOOBIG
// Bytes copied of a long text: enough for its first 131,072 UTF-16 units whatever its script.
constexpr qsizetype textCopyBytes = 4 * maxTextBytes;
// SQLite builds no value longer than its length limit. Per object the limit shares this much
// among the columns of a row, so a view of computed values cannot make gigabytes for one row.
constexpr qint64 rowValueBytes = 128 * 1048576;
constexpr qint64 valueLimitFloor = 163840;
constexpr qint64 valueLimitCeiling = 64 * 1048576;
// The largest row staged, as its JSON text (values appear in raw and normalized).
constexpr qint64 rowStagedLimit = 16 * 1048576;

const QByteArray sqliteHeader("SQLite format 3\0", 16);

QString quoted(const QString &name)
{
    QString inner = name;
    inner.replace(QLatin1Char('"'), QStringLiteral("\"\""));
    return QLatin1Char('"') + inner + QLatin1Char('"');
}

QString uriFor(const QString &path, bool immutable)
{
    const QString absolute = QFileInfo(path).absoluteFilePath();
    QString uri = QStringLiteral("file:") + QString::fromLatin1(QUrl::toPercentEncoding(absolute, "/"));
    uri += immutable ? QStringLiteral("?mode=ro&immutable=1") : QStringLiteral("?mode=ro");
    return uri;
}

void addWarning(QStringList &warnings, const QString &warning)
{
    if (!warnings.contains(warning))
        warnings << warning;
}

} // namespace

QString migrationSqliteRecordType(const QString &table)
{
    const QString lower = table.toLower();
    QString out = QStringLiteral("sqlite_");
    bool inRun = false;
    for (const QChar c : lower) {
        if ((c >= QLatin1Char('a') && c <= QLatin1Char('z')) || (c >= QLatin1Char('0') && c <= QLatin1Char('9'))) {
            out.append(c);
            inRun = false;
        } else if (!inRun) {
            out.append(QLatin1Char('_'));
            inRun = true;
        }
    }
    return out;
}

namespace {

// A value as staged: null, numbers and short text unchanged; long text cut to 131,072 UTF-16
// units; blobs as Base64 maps (a 256-byte prefix past 131,072 bytes). `value` may be the
// copied prefix of a text or blob whose whole length is `byteLength` (-1: the value's own).
// Adds the warning to `warnings` when a value is cut.
JsonMap _sqliteSafeValue(
    const QVariant &value, qint64 byteLength, QStringList &warnings, const QString &table, const QString &column)
{
    if (!value.isValid() || value.isNull())
        return JsonMap();
    switch (value.typeId()) {
    case QMetaType::LongLong:
    case QMetaType::Int:
        return JsonMap(value.toLongLong());
    case QMetaType::Double:
        return JsonMap(value.toDouble());
    case QMetaType::QByteArray: {
        const QByteArray blob = value.toByteArray();
        const qint64 length = byteLength < 0 ? blob.size() : byteLength;
        JsonMap out = JsonMap::object();
        out["binary_length"] = length;
        if (length <= maxBlobBytes) {
            out["binary_base64"] = blob.toBase64().toStdString();
        } else {
            out["base64_prefix"] = blob.left(blobPrefixBytes).toBase64().toStdString();
            out["truncated"] = true;
            addWarning(warnings,
                table + QLatin1Char('.') + column
                    + QStringLiteral(" has an oversized binary value; only a prefix was retained."));
        }
        return out;
    }
    default: {
        QString text = value.toString();
        const qint64 length = byteLength < 0 ? text.toUtf8().size() : byteLength;
        if (length > maxTextBytes) {
            addWarning(warnings,
                table + QLatin1Char('.') + column
                    + QStringLiteral(" has an oversized text value; staged preview was truncated."));
            if (text.size() > maxTextBytes) {
                text.truncate(maxTextBytes);
                // A cut between the halves of a surrogate pair would leave half a character.
                if (text.at(text.size() - 1).isHighSurrogate())
                    text.chop(1);
            }
        }
        return toJson(text);
    }
    }
}

} // namespace

namespace {

// The bytes of a value copied out of SQLite: whole when it is staged whole, else the prefix
// that its staged form needs.
qsizetype copyBytes(int typeId, qint64 length)
{
    if (typeId == QMetaType::QByteArray)
        return length <= maxBlobBytes ? qsizetype(length) : blobPrefixBytes;
    return length <= maxTextBytes ? qsizetype(length) : textCopyBytes;
}

// What a value adds to its record's JSON text, judged from its type and length alone.
qint64 stagedEstimate(int typeId, qint64 length)
{
    if (typeId == QMetaType::QByteArray)
        return length <= maxBlobBytes ? length * 4 / 3 + 40 : 400;
    if (typeId == QMetaType::QString)
        return qMin<qint64>(length, 3 * maxTextBytes) + 2;
    return 12;
}

} // namespace

MigrationStreamingResult extractSqliteFileStreaming(const MigrationPersistChunk &persistChunk,
    const QString &relativePath, const QString &filePath, qint64 startRecordOffset, const MigrationSqliteLimits &limits)
{
    detail::_checkChunkSize(kSqliteChunkRows);
    {
        QFile file(filePath);
        QByteArray head;
        if (file.open(QIODevice::ReadOnly))
            head = file.read(16);
        if (head != sqliteHeader)
            throw MigrationFormatError(QStringLiteral("SQLite file signature was not found."));
    }

    // A database with a write-ahead log beside it needs a shared-memory file to be read; that
    // file would be created next to the source. Such a pair is read from a private copy instead,
    // so the source folder never changes. Without a log the file is opened immutable: no locks,
    // no journal, nothing written anywhere.
    std::optional<QTemporaryDir> copyDir;
    QString openPath = uriFor(filePath, true);
    const QString walPath = filePath + QStringLiteral("-wal");
    if (QFileInfo(walPath).size() > 0) {
        // The copy goes to the temporary folder, which is on the system disk as often as not.
        MigrationRawArtifactStore::requireFreeSpace(
            QDir::tempPath(), QFileInfo(filePath).size() + QFileInfo(walPath).size(), filePath);
        copyDir.emplace();
        if (!copyDir->isValid())
            throw std::runtime_error(
                "Cannot create a private folder to read the SQLite file with its write-ahead log.");
        const QString copy = copyDir->filePath(QStringLiteral("source.sqlite"));
        if (!QFile::copy(filePath, copy) || !QFile::copy(walPath, copy + QStringLiteral("-wal")))
            throw std::runtime_error("Cannot copy the SQLite file with its write-ahead log.");
        openPath = uriFor(copy, false);
    }

    std::unique_ptr<sqlite::Database> database = sqlite::DatabaseFactory::open(openPath, sqlite::OpenMode::ReadOnly);
    database->exec(QStringLiteral("PRAGMA query_only = ON"));
    database->exec(QStringLiteral("PRAGMA trusted_schema = OFF"));
    database->setLengthLimit(int(valueLimitCeiling));
    qint64 stepsLeft = limits.stepsPerObject;
    database->setProgressHandler(progressInterval, [&stepsLeft] { return (stepsLeft -= progressInterval) < 0; });

    QStringList warnings;
    bool partial = false;
    const std::vector<sqlite::Row> catalogue = database->select(QStringLiteral(
        "SELECT name, type FROM sqlite_master WHERE type IN ('table','view') AND name NOT LIKE 'sqlite_%' "
        "ORDER BY type,name"));
    const qsizetype objectCount = qsizetype(catalogue.size());
    if (objectCount > kMigrationSqliteObjectLimit) {
        addWarning(warnings,
            QStringLiteral("Only the first ") + QString::number(kMigrationSqliteObjectLimit) + QStringLiteral(" of ")
                + QString::number(objectCount) + QStringLiteral(" SQLite tables/views were inspected."));
        partial = true;
    }

    MigrationChunkBuffer buffer(persistChunk, startRecordOffset);
    qint64 units = 0;
    bool totalCapReached = false;
    const qint64 stagedBudget = migrationStagedBytesBudget(QFileInfo(filePath).size() + QFileInfo(walPath).size());
    for (qsizetype o = 0; o < qMin<qsizetype>(objectCount, kMigrationSqliteObjectLimit) && !totalCapReached; ++o) {
        const QString name = catalogue[std::size_t(o)].value(0).toString();
        const QString objectType = catalogue[std::size_t(o)].value(1).toString();
        if (name.isEmpty())
            continue;
        stepsLeft = limits.stepsPerObject;
        QStringList columns;
        for (const sqlite::Row &info :
            database->select(QStringLiteral("PRAGMA table_info(") + quoted(name) + QLatin1Char(')'))) {
            const QString column = info.value(QStringLiteral("name")).toString();
            if (!column.isEmpty())
                columns << column;
        }
        if (columns.isEmpty())
            continue;
        JsonMap columnsJson = JsonMap::array();
        for (const QString &column : std::as_const(columns))
            columnsJson.push_back(toJson(column));
        const QString recordType = migrationSqliteRecordType(name);
        const qint64 valueLimit = qBound(valueLimitFloor, rowValueBytes / columns.size(), valueLimitCeiling);
        database->setLengthLimit(int(valueLimit));

        // One statement stepped row by row reads the same rows in the same order as pages of
        // LIMIT/OFFSET, without re-running a view or re-skipping rows for every page.
        const qint64 objectCap = qMin(limits.rowsPerObject, limits.rowsTotal - units);
        sqlite::Statement statement = database->prepare(QStringLiteral("SELECT * FROM ") + quoted(name)
            + QStringLiteral(" LIMIT ") + QString::number(objectCap + 1));
        QStringList resultColumns;
        for (int c = 0; c < statement.columnCount(); ++c)
            resultColumns << statement.columnName(c);
        qint64 i = 0;
        try {
            while (statement.step()) {
                if (i >= objectCap) {
                    partial = true;
                    if (units >= limits.rowsTotal) {
                        totalCapReached = true;
                        addWarning(warnings,
                            QStringLiteral("SQLite reading stopped at the safety limit of ")
                                + QString::number(limits.rowsTotal)
                                + QStringLiteral(" rows; the remaining tables and rows were not staged."));
                    } else {
                        addWarning(warnings,
                            name + QStringLiteral(" has more rows than the safety limit of ")
                                + QString::number(limits.rowsPerObject)
                                + QStringLiteral("; the remaining rows were not staged."));
                    }
                    break;
                }
                const qint64 position = i++;
                ++units;
                if (units <= startRecordOffset)
                    continue;
                // The row is judged from its values' types and lengths before any is copied.
                const int count = int(resultColumns.size());
                std::vector<std::pair<int, qint64>> shapes; // type and byte length per column
                shapes.reserve(std::size_t(count));
                qint64 estimate = 0;
                for (int c = 0; c < count; ++c) {
                    qint64 length = 0;
                    const int typeId = statement.columnPrefix(c, 0, &length).typeId();
                    shapes.emplace_back(typeId, length);
                    estimate += 2 * stagedEstimate(typeId, length);
                }
                if (estimate > rowStagedLimit) {
                    partial = true;
                    addWarning(warnings,
                        name + QStringLiteral(" has a row larger than the safety limit of ")
                            + QString::number(rowStagedLimit / 1048576)
                            + QStringLiteral(" MiB; the remaining rows were not staged."));
                    break;
                }
                JsonMap values = JsonMap::object();
                auto &valueStorage = static_cast<JsonMap::object_t::Container &>(values.get_ref<JsonMap::object_t &>());
                valueStorage.reserve(std::size_t(count));
                for (int c = 0; c < count; ++c) {
                    const QString &column = resultColumns.at(c);
                    const auto [typeId, length] = shapes[std::size_t(c)];
                    qint64 copied = 0;
                    const QVariant value = statement.columnPrefix(c, copyBytes(typeId, length), &copied);
                    JsonMap staged = _sqliteSafeValue(value, length, warnings, name, column);
                    // Result column names can repeat; the later value wins at the first place.
                    const std::string key = toStdString(column);
                    const auto same = std::find_if(valueStorage.begin(), valueStorage.end(),
                        [&](const auto &entry) { return entry.first == key; });
                    if (same != valueStorage.end())
                        same->second = std::move(staged);
                    else
                        valueStorage.emplace_back(key, std::move(staged));
                }
                JsonMap raw = JsonMap::object();
                raw["source_path"] = toJson(relativePath);
                raw["source_table"] = toJson(name);
                raw["source_object_type"] = toJson(objectType);
                raw["source_row_index"] = position;
                raw["source_columns"] = columnsJson;
                raw["values"] = values;
                JsonMap normalized = JsonMap::object();
                normalized["source_format"] = "sqlite";
                normalized["source_table"] = toJson(name);
                normalized["source_object_type"] = toJson(objectType);
                normalized["column_names"] = columnsJson;
                normalized["values"] = std::move(values);
                normalized["mapping_confidence"] = "unmapped";
                normalized["requires_schema_review"] = true;
                const QString index = QString::number(position);
                MigrationStagedRecord record = makeStagedRecord(toJson(QString(name + QLatin1Char(':') + index)),
                    QStringLiteral("sqlite-table:") + name + QStringLiteral(":row:") + index, std::move(raw),
                    std::move(normalized));
                const qint64 size = approximateJsonSize(record);
                buffer.addRecord(recordType, std::move(record), size);
                buffer.setNextRecordOffset(units);
                if (buffer.pendingRecords() >= kSqliteChunkRows || buffer.pendingBytes() >= kMigrationChunkBytesTrigger)
                    buffer.flush();
                if (buffer.stagedBytes() > stagedBudget) {
                    partial = true;
                    totalCapReached = true;
                    addWarning(warnings,
                        QStringLiteral("SQLite reading stopped at the staged-data safety limit of ")
                            + QString::number(stagedBudget / 1048576)
                            + QStringLiteral(" MiB; the remaining tables and rows were not staged."));
                    break;
                }
            }
        } catch (const sqlite::SqliteError &error) {
            if (error.code() == sqliteTooBig) {
                qCDebug(lcMigrationSqlite) << "extractSqliteFileStreaming: a value of" << name << "is over the limit";
                partial = true;
                addWarning(warnings,
                    name + QStringLiteral(" holds a value larger than the safety limit of ")
                        + QString::number(valueLimit) + QStringLiteral(" bytes; the remaining rows were not staged."));
                continue;
            }
            if (error.code() != sqliteInterrupt)
                throw;
            qCDebug(lcMigrationSqlite) << "extractSqliteFileStreaming: stopped reading" << name << "at its step budget";
            partial = true;
            addWarning(warnings, name + QStringLiteral(" took too long to read; the remaining rows were not staged."));
        }
    }
    buffer.setNextRecordOffset(units);
    if (buffer.pendingRecords() > 0)
        buffer.flush();
    database->setProgressHandler(0, {});
    database.reset();

    MigrationStreamingResult result;
    result.recordsFound = buffer.recordsFound();
    result.recordsSkipped = 0;
    result.nextRecordOffset = units;
    result.partial = partial;
    result.warnings = warnings;
    return result;
}

} // namespace tarvello
