// The streaming DBF reader: header and field descriptors, then one record per row.
#include "more/data/migration_dbf_extractor.h"

#include "more/data/migration_dbf_code_page.h"
#include "more/data/migration_reader_errors.h"
#include "more/data/migration_streaming_support.h"

#include <QtCore/QFile>
#include <QtCore/QRegularExpression>
#include <QtCore/QSet>
#include <QtCore/QtEndian>

#include <nlohmann/json.hpp>

namespace tarvello {

namespace {

constexpr int kDbfChunkRows = 500;
const QString recordType = QStringLiteral("dbf_rows");

struct DbfField
{
    QString name;
    QString type;
    int length = 0;
};

bool isMemoLike(const QString &type)
{
    return type == QLatin1String("M") || type == QLatin1String("G") || type == QLatin1String("P")
        || type == QLatin1String("W");
}

// A name already taken (by a real field or by an earlier generated one) gets the field's
// position appended, and further suffixes until it is unique.
QString uniqueFieldName(const QString &name, int position, QSet<QString> &used)
{
    if (!used.contains(name)) {
        used.insert(name);
        return name;
    }
    QString candidate = name + QLatin1Char('_') + QString::number(position);
    for (int suffix = 2; used.contains(candidate); ++suffix)
        candidate = name + QLatin1Char('_') + QString::number(position) + QLatin1Char('_') + QString::number(suffix);
    used.insert(candidate);
    return candidate;
}

JsonMap::object_t::Container &storage(JsonMap &object)
{
    return static_cast<JsonMap::object_t::Container &>(object.get_ref<JsonMap::object_t &>());
}

JsonMap sizedObject(std::size_t size)
{
    JsonMap object = JsonMap::object();
    storage(object).reserve(size);
    return object;
}

} // namespace

quint16 _u16(QByteArrayView bytes, qsizetype offset)
{
    if (offset < 0 || offset + 2 > bytes.size())
        return 0;
    return qFromLittleEndian<quint16>(bytes.constData() + offset);
}

quint32 _u32(QByteArrayView bytes)
{
    if (bytes.size() < 8)
        return 0;
    return qFromLittleEndian<quint32>(bytes.constData() + 4);
}

namespace {

// The typed value of one field's trimmed text: null when empty; numbers for N and F; true or
// false for L; YYYY-MM-DD for an eight-digit D; the text otherwise.
JsonMap _dbfDecodeValue(const QString &text, const QString &type)
{
    if (text.isEmpty())
        return JsonMap();
    if (type == QLatin1String("N") || type == QLatin1String("F")) {
        static const QRegularExpression integer(QStringLiteral("^[+-]?\\d+$"));
        static const QRegularExpression decimal(QStringLiteral("^[+-]?(\\d+\\.?\\d*|\\.\\d+)([eE][+-]?\\d+)?$"));
        bool ok = false;
        if (integer.match(text).hasMatch()) {
            const qint64 value = text.toLongLong(&ok);
            if (ok)
                return JsonMap(value);
        }
        if (decimal.match(text).hasMatch()) {
            const double value = text.toDouble(&ok);
            if (ok && std::isfinite(value))
                return JsonMap(value);
        }
        return toJson(text);
    }
    if (type == QLatin1String("L")) {
        const QString upper = text.toUpper();
        if (upper == QLatin1String("Y") || upper == QLatin1String("T"))
            return JsonMap(true);
        if (upper == QLatin1String("N") || upper == QLatin1String("F"))
            return JsonMap(false);
        return toJson(text);
    }
    if (type == QLatin1String("D")) {
        static const QRegularExpression eightDigits(QStringLiteral("^\\d{8}$"));
        if (eightDigits.match(text).hasMatch())
            return toJson(
                QString(text.left(4) + QLatin1Char('-') + text.mid(4, 2) + QLatin1Char('-') + text.mid(6, 2)));
        return toJson(text);
    }
    return toJson(text);
}

} // namespace

MigrationStreamingResult extractDbfFileStreaming(const MigrationPersistChunk &persistChunk, const QString &relativePath,
    const QString &filePath, qint64 startRecordOffset)
{
    detail::_checkChunkSize(kDbfChunkRows);
    QFile file(filePath);
    const qint64 fileLength = file.size();
    if (fileLength < 33)
        throw MigrationFormatError(QStringLiteral("DBF header is incomplete."));
    if (!file.open(QIODevice::ReadOnly))
        throw std::runtime_error(
            QString(QStringLiteral("Cannot open ") + filePath + QStringLiteral(": ") + file.errorString())
                .toStdString());
    // QFile closes itself when it goes out of scope, so every throw below leaves the file closed.

    const QByteArray header = file.read(32);
    if (header.size() < 32)
        throw MigrationFormatError(QStringLiteral("DBF header is incomplete."));
    const qint64 declaredRows = _u32(header);
    const qint64 headerLength = _u16(header, 8);
    const qint64 recordLength = _u16(header, 10);
    if (headerLength < 33 || headerLength > fileLength || recordLength < 1)
        throw MigrationFormatError(QStringLiteral("DBF header lengths are invalid."));
    // Text is read in the code page the table names; the raw hexadecimal keeps the bytes.
    const DbfTextDecoder codePage(quint8(header.at(29)));

    MigrationWarningList warnings;
    std::vector<DbfField> fields;
    QSet<QString> usedNames;
    qint64 fieldBytes = 0;
    for (qint64 offset = 32;; offset += 32) {
        // Real tables end the descriptors with a single 0D byte as the header's last byte, so
        // the terminator is looked for before asking whether a whole descriptor still fits.
        if (offset < headerLength) {
            if (!file.seek(offset))
                throw MigrationFormatError(QStringLiteral("DBF field descriptor is incomplete."));
            const QByteArray first = file.peek(1);
            if (first.size() == 1 && quint8(first.at(0)) == 0x0D)
                break;
        }
        if (offset + 32 > headerLength) {
            warnings.add(QStringLiteral("DBF field descriptor terminator was missing; schema may be incomplete."));
            break;
        }
        const QByteArray descriptor = file.read(32);
        if (descriptor.size() < 32)
            throw MigrationFormatError(QStringLiteral("DBF field descriptor is incomplete."));
        qsizetype nameEnd = descriptor.indexOf('\0');
        if (nameEnd < 0 || nameEnd > 11)
            nameEnd = 11;
        const QString name = codePage.decode(QByteArrayView(descriptor.constData(), nameEnd)).trimmed();
        const QString type = QString(QChar(char16_t(quint8(descriptor.at(11))))).toUpper();
        const int length = quint8(descriptor.at(16));
        if (name.isEmpty() || length == 0)
            throw MigrationFormatError(QStringLiteral("DBF field descriptor is invalid."));
        fields.push_back(DbfField { uniqueFieldName(name, int(fields.size()) + 1, usedNames), type, length });
        fieldBytes += length;
    }
    if (fields.empty() || recordLength < fieldBytes + 1)
        throw MigrationFormatError(QStringLiteral("DBF has no usable fields or invalid row length."));
    for (const DbfField &field : fields) {
        if (isMemoLike(field.type)) {
            warnings.add(QStringLiteral(
                "DBT/FPT memo sidecar values are not decoded; memo fields retain only their DBF pointer text."));
            break;
        }
    }
    const qint64 bodyBytes = fileLength - headerLength;
    if (bodyBytes < declaredRows * recordLength)
        warnings.add(QStringLiteral(
            "DBF file is shorter than its declared row count; available complete rows only will be read."));
    const qint64 available = qMin(declaredRows, bodyBytes > 0 ? bodyBytes / recordLength : 0);
    const qint64 startRow = qBound<qint64>(0, startRecordOffset, available);

    std::vector<std::string> keys;
    keys.reserve(fields.size());
    for (const DbfField &field : fields)
        keys.push_back(toStdString(field.name));
    JsonMap fieldList = JsonMap::array();
    JsonMap fieldNames = JsonMap::array();
    for (const DbfField &field : fields) {
        JsonMap entry = JsonMap::object();
        entry["name"] = toJson(field.name);
        entry["type"] = toJson(field.type);
        entry["length"] = field.length;
        fieldList.push_back(std::move(entry));
        fieldNames.push_back(toJson(field.name));
    }

    MigrationChunkBuffer buffer(persistChunk, startRecordOffset);
    const qint64 stagedBudget = migrationStagedBytesBudget(fileLength);
    bool overBudget = false;
    qint64 offset = startRow;
    buffer.setNextRecordOffset(startRecordOffset);
    bool truncated = false;
    if (startRow < available && !file.seek(headerLength + recordLength * startRow))
        throw std::runtime_error(QString(QStringLiteral("Cannot seek in ") + filePath).toStdString());
    for (qint64 row = startRow; row < available; ++row) {
        const qint64 n = row + 1;
        const QByteArray bytes = file.read(recordLength);
        if (bytes.size() < recordLength) {
            warnings.add(QStringLiteral("DBF row ") + QString::number(n) + QStringLiteral(" was truncated."));
            truncated = true;
            break;
        }
        const bool deleted = quint8(bytes.at(0)) == 0x2A;
        // Field names are unique, so entries are appended to storage sized up front (the ordered
        // map's own insert searches every key already held, which a wide table pays per field).
        JsonMap rawFields = sizedObject(fields.size());
        JsonMap values = sizedObject(fields.size());
        qsizetype at = 1;
        for (std::size_t f = 0; f < fields.size(); ++f) {
            const DbfField &field = fields[f];
            const QByteArrayView fieldBytesView(bytes.constData() + at, field.length);
            at += field.length;
            const QString rawText = codePage.decode(fieldBytesView);
            JsonMap value = _dbfDecodeValue(rawText.trimmed(), field.type);
            JsonMap rawField = sizedObject(3);
            storage(rawField).emplace_back("raw_text", toJson(rawText));
            storage(rawField).emplace_back("raw_bytes_hex", fieldBytesView.toByteArray().toHex().toStdString());
            storage(rawField).emplace_back("typed_candidate", value);
            storage(rawFields).emplace_back(keys[f], std::move(rawField));
            storage(values).emplace_back(keys[f], std::move(value));
        }
        JsonMap raw = JsonMap::object();
        raw["source_path"] = toJson(relativePath);
        raw["source_row_index"] = n;
        raw["byte_offset"] = headerLength + recordLength * row;
        raw["deleted_record"] = deleted;
        // The field list is the same for every row: it is staged once, with the first row.
        if (n == 1)
            raw["fields"] = fieldList;
        raw["raw_fields"] = std::move(rawFields);
        raw["values"] = values;
        JsonMap normalized = JsonMap::object();
        normalized["source_format"] = "DBF";
        normalized["field_names"] = fieldNames;
        normalized["values"] = std::move(values);
        normalized["deleted_record"] = deleted;
        normalized["mapping_confidence"] = "unmapped";
        normalized["requires_schema_review"] = true;
        const QString number = QString::number(n);
        MigrationStagedRecord record = makeStagedRecord(toJson(QString(QStringLiteral("record:") + number)),
            QStringLiteral("dbf-record:") + number, std::move(raw), std::move(normalized));
        const qint64 size = approximateJsonSize(record);
        buffer.addRecord(recordType, std::move(record), size);
        offset = n;
        buffer.setNextRecordOffset(offset);
        if (buffer.pendingRecords() >= kDbfChunkRows || buffer.pendingBytes() >= kMigrationChunkBytesTrigger)
            buffer.flush();
        if (buffer.stagedBytes() > stagedBudget && n < available) {
            // A table of many narrow fields stages a hundred times its size.
            warnings.add(QStringLiteral("DBF staging stopped at the staged-data safety limit of ")
                + QString::number(stagedBudget / 1048576) + QStringLiteral(" MiB after row ") + number
                + QStringLiteral("; the remaining rows were not staged."));
            overBudget = true;
            break;
        }
    }
    if (buffer.pendingRecords() > 0)
        buffer.flush();

    const bool partial = truncated || overBudget || available < declaredRows;
    if (partial)
        warnings.add(QStringLiteral("DBF extraction is partial: ") + QString::number(offset) + QStringLiteral(" of ")
            + QString::number(declaredRows) + QStringLiteral(" declared rows were available/read."));
    file.close();

    MigrationStreamingResult result;
    result.recordsFound = buffer.recordsFound();
    result.recordsSkipped = 0;
    result.nextRecordOffset = offset;
    result.partial = partial;
    result.warnings = warnings.list();
    return result;
}

} // namespace tarvello
