// Row maps of the business database.
#include "core/database/database_rows.h"

#include "core/database/database_errors.h"
#include "core/platform/clock.h"
#include "core/platform/platform_services.h"
#include "core/utils/date_text.h"

#include <QtCore/QHash>
#include <QtCore/QMutex>
#include <QtCore/QUuid>

#include <nlohmann/json.hpp>

namespace tarvello::db {

// Turns query rows into JSON objects and JSON objects into bound SQL statements, so that postings
// can work on maps keyed by column name. Reading goes from the connection's select through
// rowToMap and jsonValue. Writing goes through checkedColumns, which tests the keys against the
// table's columns, and then through this function for each value, so column names become statement
// text while values are bound. The readers has, optText and num treat an absent key and a null
// alike.
QVariant bindValue(const JsonMap &value)
{
    if (value.is_null())
        return {};
    if (value.is_boolean())
        return QVariant(qint64(value.get<bool>() ? 1 : 0));
    if (value.is_number_integer())
        return QVariant(qint64(value.get<qint64>()));
    if (value.is_number_unsigned())
        return QVariant(qint64(value.get<quint64>()));
    if (value.is_number_float())
        return QVariant(value.get<double>());
    if (value.is_string())
        return QVariant(QString::fromStdString(value.get<std::string>()));
    return QVariant(QString::fromStdString(value.dump()));
}

// SQLite has no boolean type, so a flag bound as true comes back as the integer 1 and not as a
// JSON bool.
JsonMap jsonValue(const QVariant &value)
{
    if (!value.isValid() || value.isNull())
        return nullptr;
    switch (value.typeId()) {
    case QMetaType::LongLong:
    case QMetaType::Int:
        return value.toLongLong();
    case QMetaType::Double:
        return value.toDouble();
    case QMetaType::QByteArray:
        return value.toByteArray().toStdString();
    default:
        return value.toString().toStdString();
    }
}

// A row without a column list gives an empty object, not null. If a join returns two columns of
// the same name, the later one wins.
JsonMap rowToMap(const sqlite::Row &row)
{
    JsonMap map = JsonMap::object();
    if (!row.columns)
        return map;
    for (int i = 0; i < row.columns->size(); ++i)
        map[row.columns->at(i).toStdString()] = jsonValue(row.value(i));
    return map;
}

std::vector<JsonMap> rowsToMaps(const std::vector<sqlite::Row> &rows)
{
    std::vector<JsonMap> maps;
    maps.reserve(rows.size());
    for (const sqlite::Row &row : rows)
        maps.push_back(rowToMap(row));
    return maps;
}

// The whole result is read before the first row is kept, so a query that may match many rows
// should carry its own LIMIT.
std::optional<JsonMap> selectOne(sqlite::Database &db, const QString &sql, const QVariantList &values)
{
    const std::vector<sqlite::Row> rows = db.select(sql, values);
    if (rows.empty())
        return std::nullopt;
    return rowToMap(rows.front());
}

std::vector<JsonMap> selectMaps(sqlite::Database &db, const QString &sql, const QVariantList &values)
{
    return rowsToMaps(db.select(sql, values));
}

// An empty list runs no query. An ORDER BY in the tail sorts within one chunk only, and an id
// repeated across chunks delivers its rows twice. The tail cannot have placeholders of its own,
// since only the ids are bound.
void selectMapsOfIds(sqlite::Database &db, const QString &head, const QStringList &ids, const QString &tail,
    const std::function<void(JsonMap &row)> &take)
{
    // With 2000 ids this gives queries of 900, 900 and 200.
    constexpr qsizetype kChunk = 900;
    for (qsizetype start = 0; start < ids.size(); start += kChunk) {
        const QStringList chunk = ids.mid(start, kChunk);
        QVariantList values;
        values.reserve(chunk.size());
        for (const QString &id : chunk)
            values.append(id);
        const QString marks = QStringList(QList<QString>(chunk.size(), QStringLiteral("?"))).join(u',');
        std::vector<JsonMap> rows = selectMaps(db, head + u'(' + marks + u')' + tail, values);
        for (JsonMap &row : rows)
            take(row);
    }
}

bool has(const JsonMap &map, const char *key)
{
    if (!map.is_object())
        return false;
    const auto it = map.find(key);
    return it != map.end() && !it->is_null();
}

// An empty string is still a value here; only an absent or null key gives nothing.
std::optional<QString> optText(const JsonMap &map, const char *key)
{
    if (!has(map, key))
        return std::nullopt;
    const JsonMap &value = map.at(key);
    if (value.is_string())
        return QString::fromStdString(value.get<std::string>());
    if (value.is_object() || value.is_array())
        return QString::fromStdString(value.dump());
    return toQString(value);
}

double num(const JsonMap &map, const char *key, double fallback)
{
    return readDouble(map, key, fallback);
}

namespace {

QString quoted(const QString &identifier)
{
    return QLatin1Char('"') + identifier + QLatin1Char('"');
}

// One unknown key refuses the whole row before any SQL is built, so callers must drop helper
// fields first, as saleLineRow does.
QStringList checkedColumns(sqlite::Database &db, const QString &table, const JsonMap &row)
{
    const QStringList known = tableColumns(db, table);
    QStringList columns;
    for (auto it = row.begin(); it != row.end(); ++it) {
        const QString column = QString::fromStdString(it.key());
        if (!known.contains(column))
            throw DatabaseArgumentError(QStringLiteral("table %1 has no column named %2").arg(table, column));
        columns.append(column);
    }
    return columns;
}

} // namespace

QStringList tableColumns(sqlite::Database &db, const QString &table)
{
    return db.cachedColumnNames(table);
}

// A column left out of the row gets the table's default, while a key holding null stores NULL.
// With Conflict::Replace SQLite deletes the clashing row first, so columns that are not given do
// not keep their old values.
void insertRow(sqlite::Database &db, const QString &table, const JsonMap &row, Conflict conflict)
{
    const QStringList columns = checkedColumns(db, table, row);
    if (columns.isEmpty())
        throw DatabaseArgumentError(QStringLiteral("nothing to insert into %1").arg(table));
    QStringList names;
    QStringList marks;
    QVariantList values;
    // Names, marks and values grow in the same pass, which keeps each value at the position of its
    // column.
    for (const QString &column : columns) {
        names.append(quoted(column));
        marks.append(QStringLiteral("?"));
        values.append(bindValue(row.at(column.toStdString())));
    }
    const QString verb
        = conflict == Conflict::Replace ? QStringLiteral("INSERT OR REPLACE INTO ") : QStringLiteral("INSERT INTO ");
    db.execute(verb + quoted(table) + QStringLiteral(" (") + names.join(QLatin1Char(',')) + QStringLiteral(") VALUES (")
            + marks.join(QLatin1Char(',')) + QLatin1Char(')'),
        values);
}

// Keys name and unit with key column id give SET "name" = ?,"unit" = ? WHERE "id" = ?, with three
// bound values.
int updateRow(sqlite::Database &db, const QString &table, const JsonMap &values, const QString &keyColumn,
    const QVariant &keyValue)
{
    const QStringList columns = checkedColumns(db, table, values);
    // The key column becomes statement text as well, so it is checked like the others, even when
    // there is nothing to set.
    if (!tableColumns(db, table).contains(keyColumn))
        throw DatabaseArgumentError(QStringLiteral("table %1 has no column named %2").arg(table, keyColumn));
    if (columns.isEmpty())
        return 0;
    QStringList sets;
    QVariantList bound;
    for (const QString &column : columns) {
        sets.append(quoted(column) + QStringLiteral(" = ?"));
        bound.append(bindValue(values.at(column.toStdString())));
    }
    // Must come last, because its placeholder stands after those of the SET list.
    bound.append(keyValue);
    return db.execute(QStringLiteral("UPDATE ") + quoted(table) + QStringLiteral(" SET ") + sets.join(QLatin1Char(','))
            + QStringLiteral(" WHERE ") + quoted(keyColumn) + QStringLiteral(" = ?"),
        bound);
}

QString newId()
{
    return QUuid::createUuid().toString(QUuid::WithoutBraces);
}

QString nowText()
{
    return isoDateTimeText(platform::clock().now());
}

} // namespace tarvello::db
