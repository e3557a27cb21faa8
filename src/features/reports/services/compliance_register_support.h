// What the register builders of the compliance service share: the read transaction, the
// order by stored date, the coarse period bound of a query, stored JSON values and lines,
// row building and the section prefix of the combined registers.
#pragma once

#include "core/database/sqlite/sqlite_database.h"
#include "core/utils/json_map.h"

#include <QtCore/QDateTime>
#include <QtCore/QHash>
#include <QtCore/QString>
#include <QtCore/QVariant>

#include <optional>
#include <vector>

namespace tarvello::compliance {

using Rows = std::vector<JsonMap>;

// Holds the connection and one deferred read transaction, so that several statements read
// one state of the database; ends it (nothing was written) when it goes out of scope. Inside
// a transaction that is already open it only holds the connection.
class ReadTransaction final
{
public:
    explicit ReadTransaction(sqlite::Database &db);
    ~ReadTransaction();
    ReadTransaction(const ReadTransaction &) = delete;
    ReadTransaction &operator=(const ReadTransaction &) = delete;

private:
    sqlite::Database &_db;
    bool _began = false;
};

// A stored value as text: text as is, numbers in their plain form, null as empty text,
// nested values as JSON.
QString storedText(const JsonMap &value);

// A stored date as ComplianceReportsService::date reads it, as local wall-clock
// milliseconds: the same order as the date-times, read without a time zone lookup for
// every value (zoned dates are converted to local time). Nothing when unreadable.
std::optional<qint64> dateKey(const JsonMap &value);

// The calendar day of a stored date as ComplianceReportsService::date reads it, in the zone
// it was written in, read without a time zone lookup. Nothing when unreadable.
std::optional<QDate> storedDay(const JsonMap &value);

enum class DateOrder { NewestFirst, EarliestFirst };

// Keeps the rows ComplianceReportsService::filter keeps for the bounds (with no query) and
// orders them by the date under `key` as ComplianceReportsService::date reads it, so a
// day-first date sorts among the ISO ones; rows whose date cannot be read come after all
// others. Rows with the same date keep their order.
void orderWithin(Rows &rows, const char *key, DateOrder order, const std::optional<QDateTime> &from,
    const std::optional<QDateTime> &to);

// The text bounds of a period on stored ISO dates, widened by two days (any zone offset
// fits in that); a side is open when absent or outside four-digit years.
struct TextBounds
{
    std::optional<QString> lower; // dates at or after it
    std::optional<QString> upper; // dates before it
};
TextBounds textBounds(const std::optional<QDateTime> &from, const std::optional<QDateTime> &to);

// A condition on the stored date `column` of `table` (aliased `alias` in the query) that
// keeps every row the period filter could keep: ISO texts within the bounds widened by two
// days (any zone offset fits in that), and every text that does not begin with an ISO date
// (day-first dates, blanks), which the filter decides after the rows are built. Empty
// without bounds. The names are the caller's constants, never data.
struct PeriodCondition
{
    QString sql; // " AND ...", or empty
    QVariantList values;
};
PeriodCondition periodCondition(const QString &table, const QString &alias, const QString &column,
    const std::optional<QDateTime> &from, const std::optional<QDateTime> &to);

// Whether the stored date `column` (unqualified) is anything but an ISO date, alone or
// followed by "T" or a blank: the rows a period bound cannot compare as text. On the sales
// a partial index serves it (ComplianceRecordStore::ensureUndatedSalesIndex).
QString notIsoDate(const QString &column);

// The rows of the shop's books in a register's WHERE clause, as every other report of the
// shop reads them: the shop's own rows, rows without an owner and rows kept before the shop
// signed in ("local_default_user"). It binds one value, the shop id. `alias` is the
// caller's table alias with its dot; with `planned` each term carries a unary plus, so
// the planner walks the statement's other index (a period's dates) instead of the owner's.
QString shopBooks(const QString &alias, bool planned = false);

// The values of one recorded line, one per key asked for, in the keys' order (null when absent).
using LineValues = std::vector<JsonMap>;

// The lines of snapshots read in the statement that reads them: its select list holds
// snapshotLinesSelect(column, keys) and its FROM clause snapshotLinesJoin(column), which
// gives one row per element of each snapshot's "lines" (a LEFT join also keeps snapshots
// without lines and rows without a snapshot). No ORDER BY is needed (it would sort
// every line through a temporary tree): json_each depends on the snapshot, so it is the
// inner loop and yields each list's elements in their order, one snapshot after another.
// `keys` names two values or more (json_extract gives one such value bare).
QString snapshotLinesSelect(const QString &jsonColumn, const std::vector<const char *> &keys);
QString snapshotLinesJoin(const QString &jsonColumn);
// The line of the current row, from the three columns at `firstColumn`; nothing when there
// is no list, a null one or (in a left join) no element. A list that is no array, or an
// element that is no object, throws DatabaseFormatError `wrongKind`.
std::optional<LineValues> snapshotLine(
    const sqlite::Statement &statement, int firstColumn, size_t keyCount, const QString &wrongKind);

// An empty row with room for `fields` keys.
JsonMap newRow(size_t fields);
// Adds `key` at the end of `row`, an object that does not hold it yet.
void appendField(JsonMap &row, const char *key, JsonMap value);

// `row` with `section` as its first key (a key "section" of its own takes that place).
JsonMap withSection(const char *section, JsonMap row);
// Appends `rows` to `into`, each with `section` as its first key; their values move over.
void appendWithSection(Rows &into, const char *section, Rows &&rows);

// Sums rupee amounts in whole paise, so the total carries no binary remainder.
class RupeeSum final
{
public:
    void add(double rupees);
    double rupees() const;

private:
    qint64 _paise = 0;
};

} // namespace tarvello::compliance
