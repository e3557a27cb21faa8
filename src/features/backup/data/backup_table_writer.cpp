// Writing restored rows into one table.
#include "features/backup/data/backup_table_writer.h"

#include "features/backup/data/backup_restore_errors.h"

#include <nlohmann/json.hpp>

#include <limits>

namespace tarvello::backup {

namespace {

QString quoted(const QString &identifier)
{
    QString escaped = identifier;
    escaped.replace(QLatin1Char('"'), QLatin1String("\"\""));
    return QLatin1Char('"') + escaped + QLatin1Char('"');
}

QString fromUtf8(std::string_view text)
{
    return QString::fromUtf8(text.data(), qsizetype(text.size()));
}

// A column value from a JSON value kept as stored: text, integer, real, null, a boolean
// as 1 or 0, and {"base64": …} as a BLOB (decoded into `blob`). Anything else is not a
// stored value.
bool storedCellOfTree(const nlohmann::json &value, Cell *out, std::string &blob)
{
    switch (value.type()) {
    case nlohmann::json::value_t::null:
        *out = Cell();
        return true;
    case nlohmann::json::value_t::string:
        *out = Cell::text(value.get_ref<const std::string &>());
        return true;
    case nlohmann::json::value_t::boolean:
        *out = Cell::whole(value.get<bool>() ? 1 : 0);
        return true;
    case nlohmann::json::value_t::number_integer:
        *out = Cell::whole(value.get<qint64>());
        return true;
    // nlohmann's parser gives this type to every integer without a minus sign, so ordinary values
    // such as 5 come through here too.
    case nlohmann::json::value_t::number_unsigned:
        // Beyond the largest signed integer SQLite stores it as a real.
        if (value.get<quint64>() > quint64(std::numeric_limits<qint64>::max()))
            *out = Cell::number(value.get<double>());
        else
            *out = Cell::whole(value.get<qint64>());
        return true;
    case nlohmann::json::value_t::number_float:
        *out = Cell::number(value.get<double>());
        return true;
    case nlohmann::json::value_t::object:
        // The object must have this one member and nothing else; any other object is refused
        // instead of being stored in part.
        if (value.size() == 1 && value.contains("base64") && value["base64"].is_string()) {
            blob = QByteArray::fromBase64(QByteArray::fromStdString(value["base64"].get<std::string>())).toStdString();
            *out = Cell::blob(blob);
            return true;
        }
        return false;
    default:
        return false;
    }
}

} // namespace

// Null gives an empty string, so the result alone does not tell null from empty text.
std::string Cell::toText() const
{
    switch (kind) {
    case Kind::Null:
        return {};
    case Kind::Integer:
        return std::to_string(integer);
    case Kind::Real:
        return QVariant(real).toString().toStdString();
    case Kind::Text:
        return std::string(bytes);
    case Kind::Blob:
        return QVariant(QByteArray(bytes.data(), qsizetype(bytes.size()))).toString().toStdString();
    }
    return {};
}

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
        // A column's position here is also its index in _slots and in the signature.
        _byName.emplace(name.toStdString(), int(_columns.size()));
        _columns.push_back(name);
    }
    _slots.resize(_columns.size());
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
        refuseMember(column, false);
    return index;
}

// Throws on both paths. `isColumn` tells a known column with an unusable value from a name the
// table does not have.
void TableWriter::refuseMember(std::string_view name, bool isColumn) const
{
    if (!isColumn)
        throw BackupFormatError(QStringLiteral("The backup file cannot be restored: it names a column \"%1\" that the "
                                               "table %2 does not have.")
                                    .arg(fromUtf8(name), _table));
    throw BackupFormatError(
        QStringLiteral("The backup file cannot be restored: the value of %1.%2 is not a value a table holds.")
            .arg(_table, fromUtf8(name)));
}

// Only the state is reset. Old values stay in the slots, so any reader must check the state first.
void TableWriter::begin()
{
    for (Slot &slot : _slots)
        slot.state = State::Unset;
}

void TableWriter::set(int column, const Cell &value, State state)
{
    Slot &slot = _slots[std::size_t(column)];
    slot.state = state;
    slot.kind = value.kind;
    slot.integer = value.integer;
    slot.real = value.real;
    // For other kinds the slot keeps its earlier bytes; they are read only when the kind is text
    // or blob.
    if (value.kind == Cell::Kind::Text || value.kind == Cell::Kind::Blob)
        slot.bytes.assign(value.bytes);
}

// Replaces whatever the slot holds, including an earlier put. An index of -1 is ignored, so the
// result of find can be passed straight in.
void TableWriter::fix(int column, const Cell &value)
{
    if (column >= 0)
        set(column, value, State::Fixed);
}

// Gives way to a fixed value, so after fix(2, a) a put(2, b) leaves a in place.
void TableWriter::put(int column, const Cell &value)
{
    if (column >= 0 && _slots[std::size_t(column)].state != State::Fixed)
        set(column, value, State::Set);
}

// An unset column and one set to null both come back as a null cell.
Cell TableWriter::value(int column) const
{
    if (column < 0 || _slots[std::size_t(column)].state == State::Unset)
        return {};
    const Slot &slot = _slots[std::size_t(column)];
    Cell cell;
    cell.kind = slot.kind;
    cell.integer = slot.integer;
    cell.real = slot.real;
    if (slot.kind == Cell::Kind::Text || slot.kind == Cell::Kind::Blob)
        cell.bytes = slot.bytes;
    return cell;
}

// A null member is fixed as well, which stops a later put from filling that column. `blob` is
// reused from member to member; fix copies its bytes into the slot before the next one is decoded.
void TableWriter::fixMembers(const nlohmann::json &object)
{
    std::string blob;
    for (const auto &[name, stored] : object.items()) {
        const int column = find(name);
        if (column < 0)
            refuseMember(name, false);
        Cell value;
        if (!storedCellOfTree(stored, &value, blob))
            refuseMember(name, true);
        fix(column, value);
    }
}

sqlite::Statement &TableWriter::statementForSignature()
{
    // The set of columns as a key, reused from row to row: a restore writes rows by the
    // hundred thousand with a handful of column sets, most often the last one again.
    _signature.assign(_columns.size(), '0');
    // With four columns of which the first and third are set, the signature is "1010".
    for (std::size_t i = 0; i < _columns.size(); ++i) {
        if (_slots[i].state != State::Unset)
            _signature[i] = '1';
    }
    // _lastStatement points into _statements, so entries there must keep their address while
    // others are added.
    if (_lastStatement && _signature == _lastSignature)
        return *_lastStatement;
    auto statement = _statements.find(_signature);
    if (statement == _statements.end()) {
        QStringList names;
        QStringList marks;
        // Names are listed in column order, the order in which insert binds the values.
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
    _lastSignature = _signature;
    _lastStatement = &statement->second;
    return statement->second;
}

void TableWriter::insert()
{
    sqlite::Statement &insert = statementForSignature();
    int position = 0;
    for (const Slot &slot : _slots) {
        // Skipped without using up a position, since the statement has no mark for it. A slot set
        // to null does have one and is bound as NULL, which overrides the column's default.
        if (slot.state == State::Unset)
            continue;
        ++position;
        switch (slot.kind) {
        case Cell::Kind::Null:
            insert.bindNull(position);
            break;
        case Cell::Kind::Integer:
            insert.bindInteger(position, slot.integer);
            break;
        case Cell::Kind::Real:
            insert.bindReal(position, slot.real);
            break;
        case Cell::Kind::Text:
            insert.bindTextView(position, QByteArrayView(slot.bytes.data(), qsizetype(slot.bytes.size())));
            break;
        case Cell::Kind::Blob:
            insert.bindBlobView(position, QByteArrayView(slot.bytes.data(), qsizetype(slot.bytes.size())));
            break;
        }
    }
    insert.step();
    // The statement stays in _statements and must be reset before it can be bound and run for
    // another row.
    insert.reset();
}

} // namespace tarvello::backup
