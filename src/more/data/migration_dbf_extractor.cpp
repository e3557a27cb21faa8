// The streaming DBF reader: header and field descriptors, then one record per row.
#include "more/data/migration_dbf_extractor.h"

#include "more/data/migration_dbf_code_page.h"
#include "more/data/migration_reader_errors.h"
#include "more/data/migration_streaming_support.h"

#include <QtCore/QFile>
#include <QtCore/QSet>
#include <QtCore/QtEndian>

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cmath>
#include <string>
#include <string_view>

namespace tarvello {

namespace {

// Reads a DBF table from disk and hands its rows over in chunks, with each field kept as text, as
// hexadecimal bytes and as a typed value. extractDbfRows() checks the header, gathers the field
// descriptors into a layout the rows share, then reads blocks of rows into one reused chunk, which
// goes to the callback when it is full by row count or by estimated size. The chunk can build a
// row's staged record or only estimate its size, so those two methods must list the same keys.
// extractDbfFileStreaming() is the same run with each chunk turned into records.
constexpr int kDbfChunkRows = 500;
const QString recordType = QStringLiteral("dbf_rows");

// One column as the header describes it: the name decoded, trimmed and made unique, the type
// upper-cased, and the width in bytes. The width is 1 to 255, as it comes from a single byte and
// zero is refused.
struct DbfField
{
    QString name;
    QString type;
    int length = 0;
};

// Types whose cells hold a pointer into a separate memo file. The answer only decides whether a
// warning is given; decodeValue() has no case for these letters, so the pointer is kept as text.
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
    // With AMT read twice, the second, at position 2, becomes AMT_2. If the third column is really
    // named AMT_2, it finds that name taken and becomes AMT_2_3. MigrationDbfRowChunk::record()
    // relies on this uniqueness.
    QString candidate = name + QLatin1Char('_') + QString::number(position);
    for (int suffix = 2; used.contains(candidate); ++suffix)
        candidate = name + QLatin1Char('_') + QString::number(position) + QLatin1Char('_') + QString::number(suffix);
    used.insert(candidate);
    return candidate;
}

// Reaches the vector of pairs beneath the ordered map, so that entries can be reserved and
// appended without a key search. Nothing here refuses a second entry with the same key; the caller
// must not add one.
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

// An offset that does not fit gives 0, which the header check in extractDbfRows() refuses for
// either length.
quint16 _u16(QByteArrayView bytes, qsizetype offset)
{
    if (offset < 0 || offset + 2 > bytes.size())
        return 0;
    return qFromLittleEndian<quint16>(bytes.constData() + offset);
}

// Reads at the fixed offset 4, where a DBF header keeps its row count, hence the need for eight
// bytes.
quint32 _u32(QByteArrayView bytes)
{
    if (bytes.size() < 8)
        return 0;
    return qFromLittleEndian<quint32>(bytes.constData() + 4);
}

namespace {

// The code point that starts at `at` of valid UTF-8, and its length.
char32_t codePointAt(std::string_view text, std::size_t at, std::size_t &length)
{
    // Goes through quint8 because a plain char may be signed, and a byte above 7F would then widen
    // to a huge code point.
    const auto byte = [&](std::size_t i) { return char32_t(quint8(text[at + i])); };
    const char32_t first = byte(0);
    // A lead byte cut off at the end of the text counts as one character of length 1, so the
    // caller still moves forward.
    if (first < 0x80 || at + 1 >= text.size()) {
        length = 1;
        return first;
    }
    if (first < 0xE0) {
        length = 2;
        // C2 A0 gives (2 << 6) | 20 hex, which is U+00A0, the no-break space.
        return ((first & 0x1F) << 6) | (byte(1) & 0x3F);
    }
    if (first < 0xF0 && at + 2 < text.size()) {
        length = 3;
        return ((first & 0x0F) << 12) | ((byte(1) & 0x3F) << 6) | (byte(2) & 0x3F);
    }
    length = qMin<std::size_t>(4, text.size() - at);
    return length == 4 ? ((first & 0x07) << 18) | ((byte(1) & 0x3F) << 12) | ((byte(2) & 0x3F) << 6) | (byte(3) & 0x3F)
                       : first;
}

// The text without the white space QString::trimmed() takes off its ends.
std::string_view trimmedUtf8(std::string_view text)
{
    std::size_t begin = 0;
    while (begin < text.size()) {
        std::size_t length = 1;
        if (!QChar::isSpace(codePointAt(text, begin, length)))
            break;
        begin += length;
    }
    std::size_t end = text.size();
    while (end > begin) {
        // Steps back over continuation bytes to the character's first byte, so that it is judged
        // and removed whole. Byte FF of page 437 is a no-break space, held as C2 A0: from A0 the
        // loop moves to C2, and both bytes go.
        std::size_t start = end - 1;
        while (start > begin && (quint8(text[start]) & 0xC0) == 0x80)
            --start;
        std::size_t length = 1;
        if (!QChar::isSpace(codePointAt(text, start, length)))
            break;
        end = start;
    }
    return text.substr(begin, end - begin);
}

bool isAsciiDigit(char c)
{
    return c >= '0' && c <= '9';
}

// [+-]?\d+
bool isIntegerText(std::string_view text)
{
    const std::size_t digitsFrom = !text.empty() && (text[0] == '+' || text[0] == '-') ? 1 : 0;
    // Refuses the empty text and a lone sign alike.
    if (text.size() == digitsFrom)
        return false;
    return std::all_of(text.begin() + qsizetype(digitsFrom), text.end(), isAsciiDigit);
}

// [+-]?(\d+\.?\d*|\.\d+)([eE][+-]?\d+)?
bool isDecimalText(std::string_view text)
{
    std::size_t at = 0;
    // Moves past a run of digits and tells how many there were; zero is what refuses "." and "1e"
    // below.
    const auto digits = [&] {
        const std::size_t from = at;
        while (at < text.size() && isAsciiDigit(text[at]))
            ++at;
        return at - from;
    };
    if (at < text.size() && (text[at] == '+' || text[at] == '-'))
        ++at;
    // Digits before the point make those after it optional, so "5." passes; without them at least
    // one must follow, so ".5" passes and "." does not.
    if (digits() > 0) {
        if (at < text.size() && text[at] == '.') {
            ++at;
            digits();
        }
    } else {
        if (at >= text.size() || text[at] != '.')
            return false;
        ++at;
        if (digits() == 0)
            return false;
    }
    if (at < text.size() && (text[at] == 'e' || text[at] == 'E')) {
        ++at;
        if (at < text.size() && (text[at] == '+' || text[at] == '-'))
            ++at;
        if (digits() == 0)
            return false;
    }
    // Anything left over, as in "12 5", means the text is no number.
    return at == text.size();
}

// The typed value of one field's trimmed text: null when empty; numbers for N and F; true or
// false for L; YYYY-MM-DD for an eight-digit D; the text otherwise.
void decodeValue(std::string_view text, char type, MigrationDbfCell &cell)
{
    // Cells are used again from row to row, so what the last row left must go before any of the
    // returns below.
    cell.typedText.clear();
    if (text.empty()) {
        cell.kind = MigrationDbfCell::Kind::null;
        return;
    }
    const QByteArrayView bytes(text.data(), qsizetype(text.size()));
    if (type == 'N' || type == 'F') {
        bool ok = false;
        // A whole number too large for 64 bits, such as 99999999999999999999, fails the conversion
        // and is tried as a real number next, giving 1e20 with less precision.
        if (isIntegerText(text)) {
            cell.integer = bytes.toLongLong(&ok);
            if (ok) {
                cell.kind = MigrationDbfCell::Kind::integer;
                return;
            }
        }
        if (isDecimalText(text)) {
            cell.real = bytes.toDouble(&ok);
            // A number beyond the range of double, such as 1e999, is not taken as a value and
            // stays text.
            if (ok && std::isfinite(cell.real)) {
                cell.kind = MigrationDbfCell::Kind::real;
                return;
            }
        }
    } else if (type == 'L') {
        // No other character upper-cases to one of these letters.
        if (text.size() == 1) {
            // Clearing bit 20 hex upper-cases a letter: y, 79, becomes Y, 59. A "?" matches none
            // of the four letters and stays text.
            const char upper = char(text[0] & ~0x20);
            if (upper == 'Y' || upper == 'T' || upper == 'N' || upper == 'F') {
                cell.kind = MigrationDbfCell::Kind::boolean;
                cell.flag = upper == 'Y' || upper == 'T';
                return;
            }
        }
    } else if (type == 'D' && text.size() == 8 && std::all_of(text.begin(), text.end(), isAsciiDigit)) {
        cell.kind = MigrationDbfCell::Kind::text;
        // 20240331 becomes 2024-03-31, ten characters.
        cell.typedText.reserve(10);
        cell.typedText.append(text.substr(0, 4))
            .append(1, '-')
            .append(text.substr(4, 2))
            .append(1, '-')
            .append(text.substr(6, 2));
        return;
    }
    // Whatever fitted no typed form ends here unchanged, for example a numeric field filled with
    // asterisks, so no content is lost to a failed conversion.
    cell.kind = MigrationDbfCell::Kind::text;
    cell.typedText.assign(text);
}

void appendHex(QByteArrayView bytes, std::string &out)
{
    static constexpr char digits[] = "0123456789abcdef";
    const std::size_t at = out.size();
    // Grows the string once and writes into the new part; the bytes 41 20 add "4120". The pointer
    // is taken after the resize because growing may move the text.
    out.resize(at + std::size_t(bytes.size()) * 2);
    char *hex = out.data() + at;
    for (const char byte : bytes) {
        *hex++ = digits[quint8(byte) >> 4];
        *hex++ = digits[quint8(byte) & 0x0F];
    }
}

} // namespace

JsonMap MigrationDbfCell::value() const
{
    switch (kind) {
    case Kind::null:
        return JsonMap();
    case Kind::integer:
        return JsonMap(integer);
    case Kind::real:
        return JsonMap(real);
    case Kind::boolean:
        return JsonMap(flag);
    case Kind::text:
        break;
    }
    return JsonMap(typedText);
}

// Cells lie in one flat array, row after row: with three fields, the chunk's third row starts at
// cell 6. The array is only enlarged here when too small, so a cell may still hold an earlier
// row's content and the caller must fill each one. The returned pointer is good until the next
// call, as a resize may move the array.
MigrationDbfCell *MigrationDbfRowChunk::addRow(const Row &row)
{
    const std::size_t width = _layout->keys.size();
    const std::size_t first = _rows.size() * width;
    if (_cells.size() < first + width)
        _cells.resize(first + width);
    _rows.push_back(row);
    return _cells.data() + first;
}

MigrationStagedRecord MigrationDbfRowChunk::record(std::size_t i) const
{
    const Row &at = _rows[i];
    const std::vector<std::string> &keys = _layout->keys;
    // Field names are unique, so entries are appended to storage sized up front (the ordered
    // map's own insert searches every key already held, which a wide table pays per field).
    JsonMap rawFields = sizedObject(keys.size());
    JsonMap rawValues = sizedObject(keys.size());
    JsonMap values = sizedObject(keys.size());
    // The typed value is staged three times: beside its raw text, in the raw values and in the
    // normalized values. stagedSize() counts it in the same three places.
    for (std::size_t f = 0; f < keys.size(); ++f) {
        const MigrationDbfCell &field = cell(i, f);
        JsonMap rawField = sizedObject(3);
        storage(rawField).emplace_back("raw_text", field.text);
        storage(rawField).emplace_back("raw_bytes_hex", field.hex);
        storage(rawField).emplace_back("typed_candidate", field.value());
        storage(rawFields).emplace_back(keys[f], std::move(rawField));
        storage(rawValues).emplace_back(keys[f], field.value());
        storage(values).emplace_back(keys[f], field.value());
    }
    // Sized for the entries that follow: six, and a seventh for the field list. A run resumed
    // after row 1 does not stage that list again.
    JsonMap raw = sizedObject(at.number == 1 ? 7 : 6);
    storage(raw).emplace_back("source_path", _layout->sourcePath);
    storage(raw).emplace_back("source_row_index", at.number);
    storage(raw).emplace_back("byte_offset", at.byteOffset);
    storage(raw).emplace_back("deleted_record", at.deleted);
    // The field list is the same for every row: it is staged once, with the first row.
    if (at.number == 1)
        storage(raw).emplace_back("fields", _layout->fieldList);
    storage(raw).emplace_back("raw_fields", std::move(rawFields));
    storage(raw).emplace_back("values", std::move(rawValues));
    JsonMap normalized = sizedObject(6);
    storage(normalized).emplace_back("source_format", "DBF");
    storage(normalized).emplace_back("field_names", _layout->fieldNames);
    storage(normalized).emplace_back("values", std::move(values));
    storage(normalized).emplace_back("deleted_record", at.deleted);
    storage(normalized).emplace_back("mapping_confidence", "unmapped");
    storage(normalized).emplace_back("requires_schema_review", true);
    // The number is the row's place in the table, not in the run, so a resumed run names a row as
    // a full run would: row 12 is "record:12" at "dbf-record:12".
    const std::string number = std::to_string(at.number);
    return makeStagedRecord(JsonMap("record:" + number), QString::fromStdString("dbf-record:" + number), std::move(raw),
        std::move(normalized));
}

namespace {

// approximateJsonSize of a typed value.
qint64 valueSize(const MigrationDbfCell &cell)
{
    switch (cell.kind) {
    case MigrationDbfCell::Kind::null:
        return 4;
    case MigrationDbfCell::Kind::boolean:
        return 5;
    case MigrationDbfCell::Kind::text:
        return qint64(cell.typedText.size()) + 2;
    default:
        // Integers and reals count as a flat 12, whatever their digits.
        return 12;
    }
}

// approximateJsonSize's share of an object entry: its key, its quotes and colon, its value.
constexpr qint64 entry(qint64 keyLength, qint64 valueSize)
{
    return keyLength + 4 + valueSize;
}

constexpr qint64 keyLength(std::string_view key)
{
    return qint64(key.size());
}

} // namespace

// Adds up the size of what record() would build without making any JSON, since it runs for each
// row read. A key added to or dropped from record() must be changed here too, or the chunk trigger
// and the staging budget work from a wrong size.
qint64 MigrationDbfRowChunk::stagedSize(std::size_t i) const
{
    const Row &at = _rows[i];
    const std::vector<std::string> &keys = _layout->keys;
    qint64 rawFields = 2;
    qint64 values = 2;
    for (std::size_t f = 0; f < keys.size(); ++f) {
        const MigrationDbfCell &field = cell(i, f);
        const qint64 value = valueSize(field);
        // A four-byte numeric field holding 12 counts 2 for the braces, 8 + 4 + 6 for the text, 13
        // + 4 + 10 for the hexadecimal and 15 + 4 + 12 for the number: 78 in all.
        const qint64 rawField = 2 + entry(keyLength("raw_text"), qint64(field.text.size()) + 2)
            + entry(keyLength("raw_bytes_hex"), qint64(field.hex.size()) + 2)
            + entry(keyLength("typed_candidate"), value);
        rawFields += entry(qint64(keys[f].size()), rawField);
        values += entry(qint64(keys[f].size()), value);
    }
    qint64 raw = 2 + entry(keyLength("source_path"), qint64(_layout->sourcePath.size()) + 2)
        + entry(keyLength("source_row_index"), 12) + entry(keyLength("byte_offset"), 12)
        + entry(keyLength("deleted_record"), 5) + entry(keyLength("raw_fields"), rawFields)
        + entry(keyLength("values"), values);
    if (at.number == 1)
        raw += entry(keyLength("fields"), _layout->fieldListSize);
    const qint64 normalized = 2 + entry(keyLength("source_format"), 5)
        + entry(keyLength("field_names"), _layout->fieldNamesSize) + entry(keyLength("values"), values)
        + entry(keyLength("deleted_record"), 5) + entry(keyLength("mapping_confidence"), 10)
        + entry(keyLength("requires_schema_review"), 5);
    // 7 and 11 are the lengths of "record:" and "dbf-record:", and the 2 is for quotes: row 12
    // gives 7 + 2 + 2 = 11 for its key.
    const qint64 digits = qint64(std::to_string(at.number).size());
    return 2 + entry(keyLength(staged_keys::sourceKey), 7 + digits + 2)
        + entry(keyLength(staged_keys::sourceLocator), 11 + digits + 2) + entry(keyLength(staged_keys::raw), raw)
        + entry(keyLength(staged_keys::normalized), normalized);
}

MigrationStreamingResult extractDbfRows(const MigrationPersistDbfRows &persistRows, const QString &relativePath,
    const QString &filePath, qint64 startRecordOffset)
{
    detail::_checkChunkSize(kDbfChunkRows);
    QFile file(filePath);
    const qint64 fileLength = file.size();
    // 32 fixed bytes and at least one more for the descriptor terminator.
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
    // Held in 64 bits, so that multiplying a 32-bit row count by a 16-bit row length further down
    // cannot overflow.
    const qint64 declaredRows = _u32(header);
    const qint64 headerLength = _u16(header, 8);
    const qint64 recordLength = _u16(header, 10);
    // Later arithmetic leans on this: the body length cannot be negative and the division by the
    // row length cannot be by zero.
    if (headerLength < 33 || headerLength > fileLength || recordLength < 1)
        throw MigrationFormatError(QStringLiteral("DBF header lengths are invalid."));
    // Text is read in the code page the table names; the raw hexadecimal keeps the bytes.
    const DbfTextDecoder codePage(quint8(header.at(29)));

    MigrationWarningList warnings;
    std::vector<DbfField> fields;
    QSet<QString> usedNames;
    qint64 fieldBytes = 0;
    // A table with one field has a 65-byte header: its descriptor at 32 and the terminator at 64.
    // Testing the fit first would find 64 + 32 > 65 and warn of a terminator that is there.
    for (qint64 offset = 32;; offset += 32) {
        // Real tables end the descriptors with a single 0D byte as the header's last byte, so
        // the terminator is looked for before asking whether a whole descriptor still fits.
        if (offset < headerLength) {
            if (!file.seek(offset))
                throw MigrationFormatError(QStringLiteral("DBF field descriptor is incomplete."));
            // Peeking leaves the position alone, so the descriptor read below still starts at this
            // byte.
            const QByteArray first = file.peek(1);
            if (first.size() == 1 && quint8(first.at(0)) == 0x0D)
                break;
        }
        // Also ends the loop once the offset has passed the header. The fields found so far are
        // kept.
        if (offset + 32 > headerLength) {
            warnings.add(QStringLiteral("DBF field descriptor terminator was missing; schema may be incomplete."));
            break;
        }
        const QByteArray descriptor = file.read(32);
        if (descriptor.size() < 32)
            throw MigrationFormatError(QStringLiteral("DBF field descriptor is incomplete."));
        // The name fills at most 11 bytes. A first zero further on belongs to the rest of the
        // descriptor, so the name is cut at 11.
        qsizetype nameEnd = descriptor.indexOf('\0');
        if (nameEnd < 0 || nameEnd > 11)
            nameEnd = 11;
        const QString name = codePage.decode(QByteArrayView(descriptor.constData(), nameEnd)).trimmed();
        // Upper-cased so that a type written as n is read like N.
        const QString type = QString(QChar(char16_t(quint8(descriptor.at(11))))).toUpper();
        const int length = quint8(descriptor.at(16));
        if (name.isEmpty() || length == 0)
            throw MigrationFormatError(QStringLiteral("DBF field descriptor is invalid."));
        fields.push_back(DbfField { uniqueFieldName(name, int(fields.size()) + 1, usedNames), type, length });
        fieldBytes += length;
    }
    // The extra byte is the deletion mark that opens each row. This check also keeps the field
    // reads below inside their row; a row longer than its fields is accepted and the rest ignored.
    if (fields.empty() || recordLength < fieldBytes + 1)
        throw MigrationFormatError(QStringLiteral("DBF has no usable fields or invalid row length."));
    for (const DbfField &field : fields) {
        if (isMemoLike(field.type)) {
            // One warning serves the whole table, however many memo fields it has.
            warnings.add(QStringLiteral(
                "DBT/FPT memo sidecar values are not decoded; memo fields retain only their DBF pointer text."));
            break;
        }
    }
    const qint64 bodyBytes = fileLength - headerLength;
    if (bodyBytes < declaredRows * recordLength)
        warnings.add(QStringLiteral(
            "DBF file is shorter than its declared row count; available complete rows only will be read."));
    // Only whole rows count: 1,000 declared rows of 50 bytes with a body of 20,030 bytes give 400.
    // Bytes after the declared rows are not read as rows.
    const qint64 available = qMin(declaredRows, bodyBytes > 0 ? bodyBytes / recordLength : 0);
    // A resume point beyond the last available row leaves the loop below nothing to do.
    const qint64 startRow = qBound<qint64>(0, startRecordOffset, available);

    // What every row shares, made once: the field names as keys, the list of fields staged with
    // the first row, the names every row's normalized map lists, and the one-letter types.
    MigrationDbfLayout layout;
    std::vector<char> types;
    layout.sourcePath = toStdString(relativePath);
    layout.fieldList = JsonMap::array();
    layout.fieldNames = JsonMap::array();
    for (const DbfField &field : fields) {
        layout.keys.push_back(toStdString(field.name));
        // A type that is not one ASCII character becomes a zero byte, which decodeValue() reads as
        // text. The length is tested because upper-casing can give two characters, as the German
        // sharp s does.
        types.push_back(
            field.type.size() == 1 && field.type.at(0).unicode() < 0x80 ? char(field.type.at(0).unicode()) : '\0');
        JsonMap entry = JsonMap::object();
        entry["name"] = toJson(field.name);
        entry["type"] = toJson(field.type);
        entry["length"] = field.length;
        layout.fieldList.push_back(std::move(entry));
        layout.fieldNames.push_back(toJson(field.name));
    }
    layout.fieldListSize = approximateJsonSize(layout.fieldList);
    layout.fieldNamesSize = approximateJsonSize(layout.fieldNames);

    MigrationDbfRowChunk chunk;
    // The chunk keeps a pointer, so the layout must outlive it; being declared first, it is
    // destroyed last.
    chunk.setLayout(&layout);
    MigrationHandOverCounts counts(startRecordOffset);
    qint64 pendingBytes = 0;
    qint64 stagedBytes = 0;
    const auto flush = [&] {
        if (!counts.anythingPending(qint64(chunk.size())))
            return;
        // The counts are marked as handed over only after the callback returns. If it throws, the
        // exception leaves this function with the rows still pending.
        persistRows(chunk, counts.nextRecordOffset(), counts.foundDelta(), counts.skippedDelta());
        chunk.clear();
        pendingBytes = 0;
        counts.handedOver();
    };
    const qint64 stagedBudget = migrationStagedBytesBudget(fileLength);
    bool overBudget = false;
    qint64 offset = startRow;
    bool truncated = false;
    // Reading the descriptors left the position in the header, so even a run from row 0 must seek.
    // With no rows to read the seek is skipped.
    if (startRow < available && !file.seek(headerLength + recordLength * startRow))
        throw std::runtime_error(QString(QStringLiteral("Cannot seek in ") + filePath).toStdString());
    // Rows are read a block at a time.
    constexpr qint64 kBlockRows = 256;
    QByteArray block;
    qint64 blockFirstRow = startRow;
    qint64 blockRows = 0;
    bool shortRead = false;
    for (qint64 row = startRow; row < available; ++row) {
        const qint64 n = row + 1;
        // 600 rows are read as blocks of 256, 256 and 88. If a read for 256 rows brings only 100
        // whole ones, those are decoded first; row 101 then finds the short-read flag set and is
        // reported as truncated.
        if (row >= blockFirstRow + blockRows) {
            // A short read ends the rows where the first one that was not read whole begins.
            const qint64 wanted = qMin(kBlockRows, available - row);
            if (!shortRead) {
                blockFirstRow = row;
                block = file.read(recordLength * wanted);
                blockRows = block.size() / recordLength;
                shortRead = blockRows < wanted;
            } else {
                blockRows = 0;
            }
            if (blockRows == 0) {
                warnings.add(QStringLiteral("DBF row ") + QString::number(n) + QStringLiteral(" was truncated."));
                truncated = true;
                break;
            }
        }
        const char *bytes = block.constData() + (row - blockFirstRow) * recordLength;
        // A first byte of 2A, an asterisk, marks a deleted row. It is staged like the others, with
        // the flag set.
        MigrationDbfCell *cells = chunk.addRow({ n, headerLength + recordLength * row, quint8(bytes[0]) == 0x2A });
        qsizetype at = 1;
        for (std::size_t f = 0; f < fields.size(); ++f) {
            const QByteArrayView fieldView(bytes + at, fields[f].length);
            at += fields[f].length;
            MigrationDbfCell &cell = cells[f];
            cell.text.clear();
            codePage.appendUtf8(fieldView, cell.text);
            cell.hex.clear();
            appendHex(fieldView, cell.hex);
            // Only the typed value comes from the trimmed text; the cell's own text and
            // hexadecimal keep the padding.
            decodeValue(trimmedUtf8(cell.text), types[f], cell);
        }
        // Measured after the cells are filled, since the size depends on their content.
        const qint64 size = chunk.stagedSize(chunk.size() - 1);
        pendingBytes += size;
        // Unlike the pending bytes, this total is not reset by a hand-over; it measures the whole
        // run against the budget.
        stagedBytes += size;
        counts.addFound();
        // The number of rows done is also the zero-based index of the next one: after row 12 a run
        // resumes at offset 12. It is set before the flush, which reports it to the callback.
        offset = n;
        counts.setNextRecordOffset(offset);
        if (qint64(chunk.size()) >= kDbfChunkRows || pendingBytes >= kMigrationChunkBytesTrigger)
            flush();
        // Passing the budget on the last available row leaves nothing out, so that does not stop
        // the run or make it partial.
        if (stagedBytes > stagedBudget && n < available) {
            // A table of many narrow fields stages a hundred times its size.
            warnings.add(QStringLiteral("DBF staging stopped at the staged-data safety limit of ")
                + QString::number(stagedBudget / 1048576) + QStringLiteral(" MiB after row ") + QString::number(n)
                + QStringLiteral("; the remaining rows were not staged."));
            overBudget = true;
            break;
        }
    }
    // Hands over the rows left since the last full chunk, also after a truncated row or the budget
    // ended the loop.
    if (!chunk.empty())
        flush();

    // A table with fewer whole rows than it declares is partial even when each of those rows was
    // read.
    const bool partial = truncated || overBudget || available < declaredRows;
    if (partial)
        warnings.add(QStringLiteral("DBF extraction is partial: ") + QString::number(offset) + QStringLiteral(" of ")
            + QString::number(declaredRows) + QStringLiteral(" declared rows were available/read."));
    file.close();

    MigrationStreamingResult result;
    result.recordsFound = counts.recordsFound();
    // Deleted rows are staged and counted as found, so there is nothing to count as skipped.
    result.recordsSkipped = 0;
    result.nextRecordOffset = offset;
    result.partial = partial;
    result.warnings = warnings.list();
    return result;
}

MigrationStreamingResult extractDbfFileStreaming(const MigrationPersistChunk &persistChunk, const QString &relativePath,
    const QString &filePath, qint64 startRecordOffset)
{
    MigrationRecordGroups records;
    return extractDbfRows(
        [&](const MigrationDbfRowChunk &rows, qint64 nextRecordOffset, qint64 found, qint64 skipped) {
            // One set of groups serves the whole run and is emptied for each chunk, so the
            // callback must take what it needs before it returns.
            records.clear();
            for (std::size_t i = 0; i < rows.size(); ++i)
                records.add(recordType, rows.record(i), rows.size());
            persistChunk(records, nextRecordOffset, found, skipped);
        },
        relativePath, filePath, startRecordOffset);
}

} // namespace tarvello
