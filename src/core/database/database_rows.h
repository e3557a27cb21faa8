// Row maps of the business database: JSON values to bound SQL values and back, and
// inserts/updates whose column names come from a map (checked against the table's columns).
#pragma once

#include "core/database/sqlite/sqlite_database.h"
#include "core/utils/json_map.h"

#include <QtCore/QString>
#include <QtCore/QStringList>
#include <QtCore/QVariant>

#include <functional>
#include <optional>
#include <vector>

namespace tarvello::db {

// Creates purchase_payments in files written before the table joined the schema (as
// those files had it: without the foreign key). Run before the table is read.
inline constexpr const char *kEnsurePurchasePayments = R"(CREATE TABLE IF NOT EXISTS purchase_payments (
  id TEXT PRIMARY KEY, user_id TEXT DEFAULT 'local_default_user', purchase_id TEXT NOT NULL, supplier_id TEXT,
  supplier_name TEXT, amount REAL NOT NULL, payment_method TEXT DEFAULT 'Cash', reference_number TEXT, note TEXT,
  date TEXT NOT NULL, created_at TEXT NOT NULL))";

// A JSON value as a value to bind: null binds NULL, bools 1/0, objects and arrays their
// JSON text.
QVariant bindValue(const JsonMap &value);
// A stored value as JSON (integers, reals, text; blobs as text).
JsonMap jsonValue(const QVariant &value);

JsonMap rowToMap(const sqlite::Row &row);
std::vector<JsonMap> rowsToMaps(const std::vector<sqlite::Row> &rows);

// The first row of a query as a map, or nothing.
std::optional<JsonMap> selectOne(sqlite::Database &db, const QString &sql, const QVariantList &values = {});
std::vector<JsonMap> selectMaps(sqlite::Database &db, const QString &sql, const QVariantList &values = {});
// The rows of `head` + "(?, …)" + `tail` for every id of `ids`, read in chunks under SQLite's
// limit of bound values; each chunk's rows go to `take` before the next chunk is read.
void selectMapsOfIds(sqlite::Database &db, const QString &head, const QStringList &ids, const QString &tail,
    const std::function<void(JsonMap &row)> &take);

// True when `key` is present and not null.
bool has(const JsonMap &map, const char *key);
// The value as text when present and not null.
std::optional<QString> optText(const JsonMap &map, const char *key);
// Lenient number (numbers and numeric text), `fallback` when absent, null or not a number.
double num(const JsonMap &map, const char *key, double fallback = 0.0);

enum class Conflict { Abort, Replace };

// INSERT [OR REPLACE] INTO `table` with every key of `row` as a column. Keys that are no
// column of the table are refused with an error naming them (nothing is spliced into SQL
// that is not a known column).
void insertRow(sqlite::Database &db, const QString &table, const JsonMap &row, Conflict conflict = Conflict::Abort);
// UPDATE `table` SET every key of `values` WHERE `keyColumn` = keyValue; returns changed rows.
int updateRow(sqlite::Database &db, const QString &table, const JsonMap &values, const QString &keyColumn,
    const QVariant &keyValue);

// The columns of a table (cached on the connection until its next schema step).
QStringList tableColumns(sqlite::Database &db, const QString &table);

QString newId(); // random version-4 UUID text
QString nowText(); // the clock's local time as ISO-8601 text

} // namespace tarvello::db
