// Turning database rows into the objects of the backup file.
#include "features/backup/data/backup_row_fields.h"

#include "core/utils/date_text.h"
#include "core/utils/number_text.h"
#include "features/backup/data/backup_log.h"

#include <charconv>
#include <cmath>
#include <limits>

namespace tarvello::backup {

namespace {

// Turns database values into the values of the backup's keys and works out which columns those
// keys reproduce exactly. For each row, RowEncoder::write runs begin, then writeField or the
// caller's custom code for each field, then finish. A field's column passes through asText,
// asNumber or the time rule into a Written, and carriesUnchanged decides whether that column is
// marked in _carried. The columns still unmarked at the end go into `stored`, so a lossy
// conversion keeps its original value. Hour offsets and the set of logged columns live as long as
// the encoder; everything else about a row is reset by begin.
const QVariant kNull;

// Below this an integer is whole seconds; above it, milliseconds.
constexpr qint64 kLargestSeconds = 10000000000LL;

// Doubles hold every integer up to 2^53 exactly.
constexpr qint64 kExactIntegers = 9007199254740992LL;

bool isInteger(const QVariant &value)
{
    return value.typeId() == QMetaType::LongLong || value.typeId() == QMetaType::Int;
}

// Reads the whole text as one decimal number, whatever the user's locale: " +12.50 " gives 12.5,
// while "12,5" stops at the comma and gives nothing.
std::optional<double> parseDecimal(const QString &text)
{
    const QByteArray digits = text.trimmed().toLatin1();
    if (digits.isEmpty())
        return std::nullopt;
    const char *first = digits.constData();
    const char *last = first + digits.size();
    // std::from_chars takes a leading minus but no leading plus.
    if (*first == '+')
        ++first;
    double parsed = 0.0;
    const auto [end, error] = std::from_chars(first, last, parsed, std::chars_format::general);
    // A number followed by other characters leaves `end` short of `last`. The finite check is
    // needed because std::from_chars also accepts "inf" and "nan".
    if (error != std::errc() || end != last || !std::isfinite(parsed))
        return std::nullopt;
    return parsed;
}

// An empty optional never equals 1.0, so NULL and unreadable text count as false for EqualsOne.
// The text "1" does count as true.
std::optional<bool> flagValue(Source source, const QVariant &value)
{
    switch (source) {
    case Source::EqualsOne:
        return asNumber(value) == 1.0;
    case Source::NullOrOne:
        return value.isNull() || asNumber(value) == 1.0;
    case Source::NotNull:
        return !value.isNull();
    case Source::True:
        return true;
    case Source::False:
        return false;
    default:
        return std::nullopt;
    }
}

} // namespace

std::optional<QString> asText(const QVariant &value)
{
    switch (value.typeId()) {
    case QMetaType::QString:
        return value.toString();
    case QMetaType::LongLong:
    case QMetaType::Int:
        return QString::number(value.toLongLong());
    case QMetaType::Double:
        return numberText(value.toDouble());
    case QMetaType::QByteArray:
        return QString::fromUtf8(value.toByteArray());
    default:
        if (value.isNull() || !value.isValid())
            return std::nullopt;
        return value.toString();
    }
}

std::optional<double> asNumber(const QVariant &value, bool *malformed)
{
    if (malformed)
        *malformed = false;
    std::optional<double> number;
    switch (value.typeId()) {
    case QMetaType::LongLong:
    case QMetaType::Int:
        return double(value.toLongLong());
    case QMetaType::Double:
        if (std::isfinite(value.toDouble()))
            return value.toDouble();
        break;
    case QMetaType::QString:
        number = parseDecimal(value.toString());
        if (number)
            return number;
        break;
    default:
        // NULL returns before `malformed` is set, which lets callers take a default silently for
        // NULL and log only the values that are no number.
        if (value.isNull() || !value.isValid())
            return std::nullopt;
        break;
    }
    if (malformed)
        *malformed = true;
    return std::nullopt;
}

qint64 unixSeconds(const QVariant &value, qint64 now)
{
    return TimeRule(now).seconds(value);
}

qint64 TimeRule::seconds(const QVariant &value)
{
    if (value.isNull() || !value.isValid())
        return _now;
    if (isInteger(value)) {
        const qint64 stored = value.toLongLong();
        // 1700000000 is kept as it is and 1700000000000 is divided down to the same second.
        // Negative integers fall below the limit and so count as seconds.
        return stored <= kLargestSeconds ? stored : stored / 1000;
    }
    const QString text = asText(value).value_or(QString());
    std::optional<qint64> milliseconds = localMilliseconds(text);
    if (!milliseconds) {
        const std::optional<QDateTime> parsed = parseIsoDateTime(text);
        if (!parsed)
            return _now;
        milliseconds = parsed->toMSecsSinceEpoch();
    }
    // Division truncates toward zero, dropping the remainder as the rule asks.
    return *milliseconds / 1000;
}

namespace {

// An hour in which the local zone changes its distance from UTC.
constexpr int kUnsteady = std::numeric_limits<int>::min();
constexpr qint64 kUnixEpochJulianDay = 2440588;

// Does not check the length: callers must know that `from + count` lies within the text. Only
// ASCII digits pass, and `value` is written only on success.
bool digitsAt(QStringView text, qsizetype from, qsizetype count, int *value)
{
    int number = 0;
    for (qsizetype i = from; i < from + count; ++i) {
        const char16_t c = text[i].unicode();
        if (c < u'0' || c > u'9')
            return false;
        number = number * 10 + (c - u'0');
    }
    *value = number;
    return true;
}

} // namespace

// "yyyy-MM-dd", then optionally "THH:mm" (or a space for the T), ":ss" and a fraction:
// the forms parseIsoDateTime reads without a zone or white space. Anything else is left
// to it (nothing is returned), as is an hour in which the zone's offset changes.
std::optional<qint64> TimeRule::localMilliseconds(QStringView text)
{
    const qsizetype n = text.size();
    int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0, millisecond = 0;
    // The length test comes first, so that the short circuit keeps the later indexing within the
    // text.
    if (n < 10 || !digitsAt(text, 0, 4, &year) || text[4] != u'-' || !digitsAt(text, 5, 2, &month) || text[7] != u'-'
        || !digitsAt(text, 8, 2, &day))
        return std::nullopt;
    if (n > 10) {
        // A length of 11 to 15 cannot hold a full "HH:mm" and is refused before positions 11 to 15
        // are read.
        if ((text[10] != u'T' && text[10] != u' ') || n < 16 || !digitsAt(text, 11, 2, &hour) || text[13] != u':'
            || !digitsAt(text, 14, 2, &minute))
            return std::nullopt;
        if (n > 16) {
            if (n < 19 || text[16] != u':' || !digitsAt(text, 17, 2, &second))
                return std::nullopt;
            if (n > 19) {
                const qsizetype fraction = n - 20;
                if ((text[19] != u'.' && text[19] != u',') || fraction < 1 || fraction > 9)
                    return std::nullopt;
                int digits = 0;
                // Only the first three digits count; further ones must be digits but are dropped,
                // so ".1239" gives 123.
                if (!digitsAt(text, 20, std::min<qsizetype>(fraction, 3), &digits))
                    return std::nullopt;
                for (qsizetype i = 23; i < n; ++i) {
                    if (text[i] < u'0' || text[i] > u'9')
                        return std::nullopt;
                }
                // Scales a short fraction up to milliseconds: ".5" reads as 5 and becomes 500,
                // ".25" becomes 250.
                for (qsizetype i = fraction; i < 3; ++i)
                    digits *= 10;
                millisecond = digits;
            }
        }
    }
    const QDate date(year, month, day);
    const QTime time(hour, minute, second, millisecond);
    if (!date.isValid() || !time.isValid())
        return std::nullopt;

    // One number for each local hour: 05:00 to 05:59 on Julian day 2440588 share the key 58574117.
    const qint64 hourKey = date.toJulianDay() * 24 + hour;
    auto offset = _hourOffsets.constFind(hourKey);
    if (offset == _hourOffsets.cend()) {
        // The offset is asked for at both ends of the hour. Only when the two agree is it used for
        // every time in that hour.
        const int atStart = QDateTime(date, QTime(hour, 0)).offsetFromUtc();
        const int atEnd = QDateTime(date, QTime(hour, 59, 59, 999)).offsetFromUtc();
        offset = _hourOffsets.insert(hourKey, atStart == atEnd ? atStart : kUnsteady);
    }
    // No single offset fits this hour, so Qt works out each of its times separately.
    if (*offset == kUnsteady)
        return QDateTime(date, time).toMSecsSinceEpoch();
    // The offset counts seconds east of UTC, hence the subtraction: 1970-01-02 03:00 at offset
    // 3600 gives 86400 + 10800 - 3600 = 93600.
    const qint64 utcSeconds
        = (date.toJulianDay() - kUnixEpochJulianDay) * 86400 + hour * 3600 + minute * 60 + second - *offset;
    return utcSeconds * 1000 + millisecond;
}

// Compares the type as well as the value. The text "5" written as the integer 5 does not pass,
// because a restore from the key alone would change the column's type.
bool carriesUnchanged(const QVariant &stored, const Written &written)
{
    if (std::holds_alternative<std::monostate>(written))
        return stored.isNull() || !stored.isValid();
    if (const auto *text = std::get_if<QString>(&written))
        return stored.typeId() == QMetaType::QString && stored.toString() == *text;
    if (const auto *whole = std::get_if<qint64>(&written))
        return isInteger(stored) && stored.toLongLong() == *whole;
    // The 2^53 limit matters because a larger integer can compare equal after rounding:
    // 9007199254740993 becomes 9007199254740992 as a double.
    if (const auto *number = std::get_if<double>(&written)) {
        if (stored.typeId() == QMetaType::Double)
            return stored.toDouble() == *number;
        // An integer written as a real reads back as the same integer in the integer
        // columns that hold them.
        return isInteger(stored) && std::abs(stored.toLongLong()) <= kExactIntegers
            && double(stored.toLongLong()) == *number;
    }
    // Only the integers 1 and 0 survive as a flag. A NULL that NullOrOne writes as true fails here
    // and therefore stays in `stored`.
    const bool flag = std::get<bool>(written);
    return isInteger(stored) && stored.toLongLong() == (flag ? 1 : 0);
}

void writeWritten(BackupJsonWriter &out, const Written &value)
{
    if (std::holds_alternative<std::monostate>(value))
        out.null();
    else if (const auto *flag = std::get_if<bool>(&value))
        out.boolean(*flag);
    else if (const auto *whole = std::get_if<qint64>(&value))
        out.integer(*whole);
    else if (const auto *number = std::get_if<double>(&value))
        out.real(*number);
    else
        out.text(std::get<QString>(value));
}

std::vector<std::string> encodedKeys(const QStringList &columns)
{
    std::vector<std::string> keys;
    for (const QString &column : columns)
        keys.push_back(BackupJsonWriter::encodedKey(column));
    return keys;
}

// A row shorter than the column list gets null for its missing values, so the object still has
// every key.
void writeRawRow(BackupJsonWriter &out, const std::vector<std::string> &columnKeys, const QVariantList &row)
{
    out.beginObject();
    for (std::size_t i = 0; i < columnKeys.size(); ++i) {
        out.key(columnKeys[i]);
        out.storedValue(qsizetype(i) < row.size() ? row.at(qsizetype(i)) : kNull);
    }
    out.endObject();
}

// Column names are looked up once here, not for every row. A column the table lacks becomes -1,
// which value() answers with null, so such a field gets what NULL would give.
RowEncoder::RowEncoder(std::span<const Field> fields, const QStringList &columns, const QString &table, qint64 now)
    : _fields(fields)
    , _columns(columns)
    , _columnKeys(encodedKeys(columns))
    , _table(table)
    , _now(now)
    , _times(now)
    , _written(fields.size())
{
    for (const Field &field : fields) {
        _fieldColumns.push_back(field.column ? column(field.column) : -1);
        _otherColumns.push_back(field.otherColumn ? column(field.otherColumn) : -1);
    }
}

const QVariant &RowEncoder::value(int column) const
{
    return column >= 0 && column < _row->size() ? _row->at(column) : kNull;
}

void RowEncoder::carry(int column)
{
    if (column >= 0 && std::size_t(column) < _carried.size())
        _carried[std::size_t(column)] = true;
}

// The check and the write both need `written`, so it is moved into _written last. Custom code can
// then read it back through written().
void RowEncoder::put(BackupJsonWriter &out, std::size_t field, int column, Written written)
{
    if (column >= 0 && carriesUnchanged(value(column), written))
        carry(column);
    writeWritten(out, written);
    _written[field] = std::move(written);
}

// Logs a column once per encoder, however many of its rows hold bad values.
void RowEncoder::noteMalformed(int column)
{
    if (_logged.contains(column))
        return;
    _logged.insert(column);
    qCDebug(lcBackup).noquote() << QStringLiteral("ZipPackagingService::packageBackup: %1.%2 holds a value that is "
                                                  "no number; packed as the default, kept in \"stored\"")
                                       .arg(_table, _columns.value(column));
}

double RowEncoder::number(int column, double fallback)
{
    bool malformed = false;
    const std::optional<double> parsed = asNumber(value(column), &malformed);
    if (malformed)
        noteMalformed(column);
    return parsed.value_or(fallback);
}

// Keeps a pointer, not a copy, so the row must outlive the call to finish. Clearing _written means
// that custom code asking for a field not yet written sees null instead of the previous row's
// value.
void RowEncoder::begin(const QVariantList &row)
{
    _row = &row;
    _carried.assign(std::size_t(_columns.size()), false);
    std::fill(_written.begin(), _written.end(), Written());
}

void RowEncoder::writeField(BackupJsonWriter &out, std::size_t index)
{
    const Field &field = _fields[index];
    const int columnIndex = _fieldColumns[index];
    const QVariant &stored = value(columnIndex);
    Written written;
    switch (field.source) {
    // A fallback written for NULL is a text and so does not match the stored NULL; the column
    // stays unmarked and `stored` keeps the NULL.
    case Source::Text:
        if (auto text = asText(stored))
            written = std::move(*text);
        else
            written = QString::fromUtf16(field.fallbackText);
        break;
    case Source::TextOrNull:
        if (const auto text = asText(stored))
            written = *text;
        break;
    // Only text that is already in upper case is carried: "abc" is written as "ABC" and "abc" goes
    // into `stored`.
    case Source::UpperText:
        if (auto text = asText(stored))
            written = text->toUpper();
        else
            written = QString::fromUtf16(field.fallbackText).toUpper();
        break;
    case Source::Real:
        written = number(columnIndex, field.fallbackReal);
        break;
    case Source::RealOrNull: {
        bool malformed = false;
        if (const auto parsed = asNumber(stored, &malformed))
            written = *parsed;
        else if (malformed)
            noteMalformed(columnIndex);
        break;
    }
    case Source::Integer: {
        bool malformed = false;
        const std::optional<double> parsed = asNumber(stored, &malformed);
        // Stored integers skip the double, which would round large ones. A REAL 3.0 or the text
        // "3" gives 3, while 3.5 is logged and gives the fallback.
        if (isInteger(stored))
            written = stored.toLongLong();
        else if (parsed && std::trunc(*parsed) == *parsed && std::abs(*parsed) <= double(kExactIntegers))
            written = qint64(*parsed);
        else {
            if (!stored.isNull())
                noteMalformed(columnIndex);
            written = field.fallbackInteger;
        }
        break;
    }
    case Source::Seconds: {
        // The other column only supplies the time. The check after the switch still looks at the
        // field's own column, so its NULL is kept in `stored`.
        const QVariant &chosen = stored.isNull() && _otherColumns[index] >= 0 ? value(_otherColumns[index]) : stored;
        written = _times.seconds(chosen);
        break;
    }
    case Source::One:
        written = qint64(1);
        break;
    case Source::Custom:
        // Returns before the carried check: custom code has to mark its columns itself, through
        // put or carry.
        return;
    default:
        // The dereference relies on flagValue knowing each source without a case above. A new
        // Source needs a case in one of the two switches.
        written = *flagValue(field.source, stored);
        break;
    }
    if (columnIndex >= 0 && carriesUnchanged(stored, written))
        carry(columnIndex);
    writeWritten(out, written);
    _written[index] = std::move(written);
}

// Must come after all fields, since any of them may still mark a column. `stored` is written even
// when every column is carried, then as an empty object; the second endObject closes the row's own
// object.
void RowEncoder::finish(BackupJsonWriter &out)
{
    out.key(std::string_view("stored"));
    out.beginObject();
    for (qsizetype i = 0; i < _columns.size(); ++i) {
        if (_carried[std::size_t(i)])
            continue;
        out.key(_columnKeys[std::size_t(i)]);
        out.storedValue(value(int(i)));
    }
    out.endObject();
    out.endObject();
}

} // namespace tarvello::backup
