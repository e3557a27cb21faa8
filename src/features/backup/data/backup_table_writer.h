// Writing restored rows into one table: column names checked against the table's own
// columns before any statement is built, identifiers quoted, every value bound, and one
// prepared insert-or-replace per set of columns.
#pragma once

#include "core/database/sqlite/sqlite_database.h"

#include <QtCore/QString>
#include <QtCore/QVariant>

#include <nlohmann/json_fwd.hpp>

#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace tarvello::backup {

class TableWriter
{
public:
    // Reads the table's columns (PRAGMA table_info). Throws BackupFormatError when the
    // database has no such table.
    TableWriter(sqlite::Database &db, const QString &table);

    const QString &table() const { return _table; }
    // The position of a column, or -1 when the table has none of that name.
    int find(std::string_view column) const;
    // As find(), but a column the restore writes by its own name must exist: throws
    // BackupFormatError naming the table and column otherwise.
    int require(std::string_view column) const;

    // Starts a new row with no column set.
    void begin();
    // Sets a column that the rules below may not change (a stored value).
    void fix(int column, QVariant value);
    // Sets a column unless it is fixed.
    void put(int column, QVariant value);
    // True when the column is set and fixed, so computing its value is wasted work.
    bool isFixed(int column) const { return column >= 0 && _state[std::size_t(column)] == State::Fixed; }
    // The column's value so far (null when unset).
    const QVariant &value(int column) const;

    // Sets every member of `object` (a stored row: member name to stored value) as a fixed
    // column. Throws BackupFormatError naming the table and the member when a member is no
    // column of the table or holds a value that is no stored value.
    void fixMembers(const nlohmann::json &object);

    // Writes the row (INSERT OR REPLACE of its set columns); throws sqlite::SqliteError.
    void insert();

    // A column value from a JSON value kept as stored: text, integer, real, null, a boolean
    // as 1 or 0, and {"base64": …} as a BLOB. Anything else is not a stored value.
    static bool storedValue(const nlohmann::json &value, QVariant *out);

private:
    enum class State : unsigned char { Unset, Set, Fixed };

    sqlite::Database &_db;
    QString _table;
    std::vector<QString> _columns;
    std::unordered_map<std::string, int> _byName;
    std::vector<QVariant> _values;
    std::vector<State> _state;
    std::unordered_map<std::string, sqlite::Statement> _statements;
    std::string _signature;
};

} // namespace tarvello::backup
