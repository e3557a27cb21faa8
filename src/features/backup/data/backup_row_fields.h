// How the objects of the backup file are made from database rows: a table of fields per
// kind of object (key, source column, conversion, default), and the encoder that writes
// one object per row. The encoder also keeps what a restore needs beyond the keys: every
// column of the row that the keys do not carry unchanged goes, with its stored value, into
// the object's last key, `stored`.
#pragma once

#include "features/backup/data/backup_json_writer.h"

#include <QtCore/QHash>
#include <QtCore/QSet>
#include <QtCore/QString>
#include <QtCore/QStringList>
#include <QtCore/QVariant>

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace tarvello::backup {

// How a key's value is made from its row.
enum class Source {
    Text, // the column as text; NULL gives the fallback text
    TextOrNull, // the column as text, or null
    UpperText, // the column as text in upper case; NULL gives the fallback text
    Real, // the column as a number; NULL or text that is no number gives the fallback
    RealOrNull, // the column as a number, or null
    Integer, // the column as a whole number; anything else gives the fallback
    Seconds, // the column by the time rule; NULL falls back to `otherColumn` first
    EqualsOne, // true when the column equals 1
    NullOrOne, // true when the column is NULL or equals 1
    NotNull, // true when the column is not NULL
    True, // always true
    False, // always false
    One, // always 1
    Custom, // written by the entry's own code
};

struct Field
{
    std::string_view key;
    Source source;
    const char *column = nullptr;
    const char *otherColumn = nullptr;
    const char16_t *fallbackText = nullptr;
    double fallbackReal = 0.0;
    qint64 fallbackInteger = 0;
};

constexpr Field text(std::string_view key, const char *column, const char16_t *fallback)
{
    return { key, Source::Text, column, nullptr, fallback };
}
constexpr Field textOrNull(std::string_view key, const char *column)
{
    return { key, Source::TextOrNull, column };
}
constexpr Field upperText(std::string_view key, const char *column, const char16_t *fallback)
{
    return { key, Source::UpperText, column, nullptr, fallback };
}
constexpr Field real(std::string_view key, const char *column, double fallback)
{
    return { key, Source::Real, column, nullptr, nullptr, fallback };
}
constexpr Field realOrNull(std::string_view key, const char *column)
{
    return { key, Source::RealOrNull, column };
}
constexpr Field integer(std::string_view key, const char *column, qint64 fallback)
{
    return { key, Source::Integer, column, nullptr, nullptr, 0.0, fallback };
}
constexpr Field seconds(std::string_view key, const char *column, const char *otherColumn = nullptr)
{
    return { key, Source::Seconds, column, otherColumn };
}
constexpr Field flag(std::string_view key, Source source, const char *column = nullptr)
{
    return { key, source, column };
}
constexpr Field custom(std::string_view key)
{
    return { key, Source::Custom };
}

// The position of `key` in `fields` (for reading back what a row wrote).
constexpr std::size_t fieldIndex(std::span<const Field> fields, std::string_view key)
{
    for (std::size_t i = 0; i < fields.size(); ++i) {
        if (fields[i].key == key)
            return i;
    }
    return fields.size();
}

// A value as the file holds it.
using Written = std::variant<std::monostate, bool, qint64, double, QString>;

// Stored values read the way the file's keys need them.
std::optional<QString> asText(const QVariant &value);
// A number: INTEGER and REAL as they are, text that is a decimal number as that number.
// Nothing for NULL; `malformed` is set for anything else (text that is no number, BLOB,
// a non-finite REAL).
std::optional<double> asNumber(const QVariant &value, bool *malformed = nullptr);
// Whole seconds since the epoch by the backup's time rule; `now` stands for a missing
// or unreadable time.
qint64 unixSeconds(const QVariant &value, qint64 now);

// The time rule for many values: the stored form ("yyyy-MM-ddTHH:mm:ss.zzz", local) is
// read by hand and each local hour's distance from UTC is asked for once, since asking
// the system's zone for every time of a large shop costs more than the rest together.
class TimeRule
{
public:
    explicit TimeRule(qint64 now)
        : _now(now)
    { }
    qint64 seconds(const QVariant &value);

private:
    std::optional<qint64> localMilliseconds(QStringView text);

    qint64 _now;
    QHash<qint64, int> _hourOffsets; // local hour -> seconds east of UTC, or kUnsteady
};
// True when writing `written` for `stored` loses nothing a restore needs.
bool carriesUnchanged(const QVariant &stored, const Written &written);

// Writes the objects of one table's rows.
class RowEncoder
{
public:
    RowEncoder(std::span<const Field> fields, const QStringList &columns, const QString &table, qint64 now);

    // The index of a column of the table, or -1.
    int column(const char *name) const { return int(_columns.indexOf(QLatin1String(name))); }

    // Writes one object for `row`: its keys in field order, then `stored`. For a Custom
    // field, `custom(fieldIndex)` is called after the key to write the value.
    template<typename CustomWriter> void write(BackupJsonWriter &out, const QVariantList &row, CustomWriter &&custom)
    {
        begin(row);
        out.beginObject();
        for (std::size_t i = 0; i < _fields.size(); ++i) {
            out.key(_fields[i].key);
            if (_fields[i].source == Source::Custom)
                custom(i);
            else
                writeField(out, i);
        }
        finish(out);
    }

    // For custom code: a column's value in the current row (null when the table lacks it),
    // marking a column as carried, and recording what a custom field wrote.
    const QVariant &value(int column) const;
    void carry(int column);
    // Writes a custom field's value, records it, and marks `column` (when not -1) as
    // carried if the value holds it unchanged.
    void put(BackupJsonWriter &out, std::size_t field, int column, Written written);
    // What each field wrote for the current row.
    const Written &written(std::size_t field) const { return _written[field]; }

    // A number of a column, with the malformed-value log; `fallback` for NULL or bad text.
    double number(int column, double fallback);

private:
    void begin(const QVariantList &row);
    void writeField(BackupJsonWriter &out, std::size_t field);
    void finish(BackupJsonWriter &out);
    void noteMalformed(int column);

    std::span<const Field> _fields;
    QStringList _columns;
    std::vector<std::string> _columnKeys;
    QString _table;
    qint64 _now;
    TimeRule _times;
    std::vector<int> _fieldColumns;
    std::vector<int> _otherColumns;
    std::vector<Written> _written;
    std::vector<bool> _carried;
    const QVariantList *_row = nullptr;
    QSet<int> _logged;
};

void writeWritten(BackupJsonWriter &out, const Written &value);

// Writes every row of a statement's table as a raw object: every column, in order, with
// its stored value.
void writeRawRow(BackupJsonWriter &out, const std::vector<std::string> &columnKeys, const QVariantList &row);

// The keys of a table's columns as the writer takes them (BackupJsonWriter::encodedKey).
std::vector<std::string> encodedKeys(const QStringList &columns);

} // namespace tarvello::backup
