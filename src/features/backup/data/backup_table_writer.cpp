// Writing restored rows into one table.
#include "features/backup/data/backup_table_writer.h"

#include "features/backup/data/backup_restore_errors.h"

#include <nlohmann/json.hpp>

namespace tarvello::backup {

namespace {

const QVariant kUnsetValue;

QString quoted(const QString &identifier)
{
    QString escaped = identifier;
    escaped.replace(QLatin1Char('"'), QLatin1String("\"\""));
    return QLatin1Char('"') + escaped + QLatin1Char('"');
}

[[noreturn]] void unknownColumn(const QString &table, std::string_view column)
{
    throw BackupFormatError(QStringLiteral("The backup file cannot be restored: it names a column \"%1\" that the "
                                           "table %2 does not have.")
                                .arg(QString::fromUtf8(column.data(), qsizetype(column.size())), table));
}

} // namespace

TableWriter::TableWriter(sqlite::Database &db, const QString &table)
    : _db(db)
    , _table(table)
{
    // PRAGMA arguments cannot be bound; the function form takes the name as a value.
    const auto rows = db.select(QStringLiteral("SELECT name FROM pragma_table_info(?) ORDER BY cid"), { table });
    if (rows.empty())
        throw BackupFormatError(
            QStringLiteral("The backup file cannot be restored: it holds rows of a table %1 that this database does "
                           "not have.")
                .arg(table));
    for (const sqlite::Row &row : rows) {
        const QString name = row.value(0).toString();
        _byName.emplace(name.toStdString(), int(_columns.size()));
        _columns.push_back(name);
    }
    _values.resize(_columns.size());
    _state.resize(_columns.size(), State::Unset);
}

int TableWriter::find(std::string_view column) const
{
    const auto found = _byName.find(std::string(column));
    return found == _byName.end() ? -1 : found->second;
}

int TableWriter::require(std::string_view column) const
{
    const int index = find(column);
    if (index < 0)
        unknownColumn(_table, column);
    return index;
}

void TableWriter::begin()
{
    std::fill(_state.begin(), _state.end(), State::Unset);
}

void TableWriter::fix(int column, QVariant value)
{
    if (column < 0)
        return;
    _values[std::size_t(column)] = std::move(value);
    _state[std::size_t(column)] = State::Fixed;
}

void TableWriter::put(int column, QVariant value)
{
    if (column < 0 || _state[std::size_t(column)] == State::Fixed)
        return;
    _values[std::size_t(column)] = std::move(value);
    _state[std::size_t(column)] = State::Set;
}

const QVariant &TableWriter::value(int column) const
{
    return column >= 0 && _state[std::size_t(column)] != State::Unset ? _values[std::size_t(column)] : kUnsetValue;
}

bool TableWriter::storedValue(const nlohmann::json &value, QVariant *out)
{
    switch (value.type()) {
    case nlohmann::json::value_t::null:
        *out = QVariant();
        return true;
    case nlohmann::json::value_t::string:
        *out = QString::fromStdString(value.get_ref<const std::string &>());
        return true;
    case nlohmann::json::value_t::boolean:
        *out = qint64(value.get<bool>() ? 1 : 0);
        return true;
    case nlohmann::json::value_t::number_integer:
        *out = value.get<qint64>();
        return true;
    case nlohmann::json::value_t::number_unsigned:
        // Beyond the largest signed integer SQLite stores it as a real.
        if (value.get<quint64>() > quint64(std::numeric_limits<qint64>::max()))
            *out = value.get<double>();
        else
            *out = value.get<qint64>();
        return true;
    case nlohmann::json::value_t::number_float:
        *out = value.get<double>();
        return true;
    case nlohmann::json::value_t::object:
        if (value.size() == 1 && value.contains("base64") && value["base64"].is_string()) {
            *out = QByteArray::fromBase64(QByteArray::fromStdString(value["base64"].get<std::string>()));
            return true;
        }
        return false;
    default:
        return false;
    }
}

void TableWriter::fixMembers(const nlohmann::json &object)
{
    for (const auto &[name, stored] : object.items()) {
        const int column = find(name);
        if (column < 0)
            unknownColumn(_table, name);
        QVariant value;
        if (!storedValue(stored, &value))
            throw BackupFormatError(QStringLiteral("The backup file cannot be restored: the value of %1.%2 is not a "
                                                   "value a table holds.")
                                        .arg(_table, QString::fromStdString(name)));
        fix(column, std::move(value));
    }
}

void TableWriter::insert()
{
    // The set of columns as a key, reused from row to row: a restore writes rows by the
    // hundred thousand with a handful of column sets.
    _signature.assign(_columns.size(), '0');
    for (std::size_t i = 0; i < _columns.size(); ++i) {
        if (_state[i] != State::Unset)
            _signature[i] = '1';
    }
    auto statement = _statements.find(_signature);
    if (statement == _statements.end()) {
        QStringList names;
        QStringList marks;
        for (std::size_t i = 0; i < _columns.size(); ++i) {
            if (_signature[i] == '1') {
                names << quoted(_columns[i]);
                marks << QStringLiteral("?");
            }
        }
        // Every name here is one of the table's own columns, read from the database.
        const QString sql = names.isEmpty()
            ? QStringLiteral("INSERT OR REPLACE INTO %1 DEFAULT VALUES").arg(quoted(_table))
            : QStringLiteral("INSERT OR REPLACE INTO %1 (%2) VALUES (%3)")
                  .arg(quoted(_table), names.join(QLatin1Char(',')), marks.join(QLatin1Char(',')));
        statement = _statements.emplace(_signature, _db.prepare(sql)).first;
    }
    sqlite::Statement &insert = statement->second;
    int position = 0;
    for (std::size_t i = 0; i < _columns.size(); ++i) {
        if (_state[i] != State::Unset)
            insert.bind(++position, _values[i]);
    }
    insert.step();
    insert.reset();
}

} // namespace tarvello::backup
