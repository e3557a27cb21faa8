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

// One column value of a restored row. Text and BLOB bytes are only seen: a writer copies
// them when the value is set.
struct Cell
{
    enum class Kind : unsigned char { Null, Integer, Real, Text, Blob };
    Kind kind = Kind::Null;
    qint64 integer = 0;
    double real = 0;
    std::string_view bytes; // Text (UTF-8) and Blob

    static Cell whole(qint64 value)
    {
        Cell cell;
        cell.kind = Kind::Integer;
        cell.integer = value;
        return cell;
    }
    static Cell number(double value)
    {
        Cell cell;
        cell.kind = Kind::Real;
        cell.real = value;
        return cell;
    }
    static Cell text(std::string_view utf8)
    {
        Cell cell;
        cell.kind = Kind::Text;
        cell.bytes = utf8;
        return cell;
    }
    static Cell blob(std::string_view bytes)
    {
        Cell cell;
        cell.kind = Kind::Blob;
        cell.bytes = bytes;
        return cell;
    }
    bool isNull() const { return kind == Kind::Null; }
    // The value as text the way QVariant::toString() gives it (null as empty text).
    std::string toText() const;
};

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
    void fix(int column, const Cell &value);
    // Sets a column unless it is fixed.
    void put(int column, const Cell &value);
    void put(int column, std::string_view text) { put(column, Cell::text(text)); }
    void put(int column, double value) { put(column, Cell::number(value)); }
    void put(int column, qint64 value) { put(column, Cell::whole(value)); }
    // True when the column is set and fixed, so computing its value is wasted work.
    bool isFixed(int column) const { return column >= 0 && _slots[std::size_t(column)].state == State::Fixed; }
    // The column's value so far (null when unset); its bytes last until the column is set again.
    Cell value(int column) const;

    // Sets every member of `object` (a stored row: member name to stored value) as a fixed
    // column. Throws BackupFormatError naming the table and the member when a member is no
    // column of the table or holds a value that is no stored value.
    void fixMembers(const nlohmann::json &object);
    // The errors of fixMembers for a stored member `name`: no such column when `isColumn`
    // is false, else a value that is no stored value.
    [[noreturn]] void refuseMember(std::string_view name, bool isColumn) const;

    // Writes the row (INSERT OR REPLACE of its set columns); throws sqlite::SqliteError.
    void insert();

private:
    enum class State : unsigned char { Unset, Set, Fixed };
    struct Slot
    {
        State state = State::Unset;
        Cell::Kind kind = Cell::Kind::Null;
        qint64 integer = 0;
        double real = 0;
        std::string bytes;
    };

    void set(int column, const Cell &value, State state);
    sqlite::Statement &statementForSignature();

    sqlite::Database &_db;
    QString _table;
    std::vector<QString> _columns;
    std::unordered_map<std::string, int> _byName;
    std::vector<Slot> _slots;
    std::unordered_map<std::string, sqlite::Statement> _statements;
    std::string _signature;
    std::string _lastSignature;
    sqlite::Statement *_lastStatement = nullptr;
};

} // namespace tarvello::backup
