// The helpers the register builders share.
#include "features/reports/services/compliance_register_support.h"

#include "core/database/compliance_record_store.h"
#include "core/database/database_errors.h"
#include "core/database/database_rows.h"
#include "core/utils/date_text.h"
#include "core/utils/money.h"
#include "features/reports/services/compliance_reports_service.h"

#include <algorithm>
#include <utility>

namespace tarvello::compliance {

ReadTransaction::ReadTransaction(sqlite::Database &db)
    : _db(db)
{
    _db.lock().lock();
    try {
        if (!_db.inTransaction()) {
            _db.execute(QStringLiteral("BEGIN DEFERRED"));
            _began = true;
        }
    } catch (...) {
        _db.lock().unlock();
        throw;
    }
}

ReadTransaction::~ReadTransaction()
{
    if (_began) {
        try {
            _db.execute(QStringLiteral("COMMIT"));
        } catch (const sqlite::SqliteError &) {
            // A read leaves nothing to keep; the connection ends the transaction itself.
        }
    }
    _db.lock().unlock();
}

TextBounds textBounds(const std::optional<QDateTime> &from, const std::optional<QDateTime> &to)
{
    // Text comparison holds only for four-digit years; other bounds leave that side open.
    const auto bound = [](const std::optional<QDateTime> &when, int days) -> std::optional<QString> {
        if (!when || !when->isValid())
            return std::nullopt;
        const QDate day = when->toLocalTime().date().addDays(days);
        if (day.year() < 1000 || day.year() > 9999)
            return std::nullopt;
        return isoDateText(day);
    };
    return { bound(from, -2), bound(to, 2) };
}

PeriodCondition periodCondition(const QString &table, const QString &alias, const QString &column,
    const std::optional<QDateTime> &from, const std::optional<QDateTime> &to)
{
    const auto [lower, upper] = textBounds(from, to);
    PeriodCondition condition;
    if (!lower && !upper)
        return condition;
    QString range;
    if (lower) {
        range = column + QStringLiteral(" >= ?");
        condition.values.append(*lower);
    }
    if (upper) {
        range += (range.isEmpty() ? QString() : QStringLiteral(" AND ")) + column + QStringLiteral(" < ?");
        condition.values.append(*upper);
    }
    // Two selections of row ids, so that an index serves each: a range for the texts the date
    // rule reads as ISO, and every other value (on the sales, through their partial index).
    // The range keeps a few texts that are no date, which the filter drops.
    condition.sql = QStringLiteral(" AND ") + alias + QStringLiteral(".rowid IN (SELECT rowid FROM ") + table
        + QStringLiteral(" WHERE ") + range + QStringLiteral(" UNION ALL SELECT rowid FROM ") + table
        + QStringLiteral(" WHERE ") + notIsoDate(column) + QLatin1Char(')');
    return condition;
}

QString notIsoDate(const QString &column)
{
    return QStringLiteral("NOT ") + ComplianceRecordStore::isoDateText(column);
}

QString snapshotLinesSelect(const QString &jsonColumn, const std::vector<const char *> &keys)
{
    QStringList paths;
    for (const char *key : keys)
        paths.append(QStringLiteral("'$.") + QString::fromLatin1(key) + QLatin1Char('\''));
    const QString document = QStringLiteral("NULLIF(") + jsonColumn + QStringLiteral(", '')");
    return QStringLiteral("json_type(") + document
        + QStringLiteral(", '$.lines'), l.type,"
                         " CASE WHEN l.type = 'object' THEN json_extract(l.value, ")
        + paths.join(QStringLiteral(", ")) + QStringLiteral(") END");
}

QString snapshotLinesJoin(const QString &jsonColumn)
{
    return QStringLiteral(" JOIN json_each(NULLIF(") + jsonColumn + QStringLiteral(", ''), '$.lines') l");
}

std::optional<LineValues> snapshotLine(
    const sqlite::Statement &statement, int firstColumn, size_t keyCount, const QString &wrongKind)
{
    // No list, a null list, or (in a left join) no element of an empty one.
    const QVariant list = statement.column(firstColumn);
    const QVariant element = statement.column(firstColumn + 1);
    if (list.isNull() || list.toString() == QLatin1String("null")
        || (element.isNull() && list.toString() == QLatin1String("array")))
        return std::nullopt;
    if (list.toString() != QLatin1String("array") || element.toString() != QLatin1String("object"))
        throw DatabaseFormatError(wrongKind);
    JsonMap values = JsonMap::parse(statement.column(firstColumn + 2).toString().toStdString());
    LineValues line;
    line.reserve(keyCount);
    for (JsonMap &value : values)
        line.push_back(std::move(value));
    line.resize(keyCount, JsonMap(nullptr));
    return line;
}

JsonMap newRow(size_t fields)
{
    JsonMap row = JsonMap::object();
    row.get_ref<JsonMap::object_t &>().reserve(fields);
    return row;
}

void appendField(JsonMap &row, const char *key, JsonMap value)
{
    row.get_ref<JsonMap::object_t &>().emplace_back(key, std::move(value));
}

JsonMap withSection(const char *section, JsonMap row)
{
    JsonMap copy = newRow(row.size() + 1);
    appendField(copy, "section", section);
    // The source's keys are distinct, so each is appended without a search; only a source
    // key "section" replaces the prefix. The values are moved: the source is the caller's
    // own copy, and a register row holds many texts.
    if (row.is_object()) {
        for (auto &[key, value] : row.get_ref<JsonMap::object_t &>()) {
            if (key == "section")
                copy["section"] = std::move(value);
            else
                appendField(copy, key.c_str(), std::move(value));
        }
        return copy;
    }
    for (const auto &entry : row.items())
        appendField(copy, entry.key().c_str(), entry.value());
    return copy;
}

void appendWithSection(Rows &into, const char *section, Rows &&rows)
{
    into.reserve(into.size() + rows.size());
    for (JsonMap &row : rows)
        into.push_back(withSection(section, std::move(row)));
    rows.clear();
}

void RupeeSum::add(double rupees)
{
    _paise += rupeesToPaise(rupees);
}

double RupeeSum::rupees() const
{
    return paiseToRupees(_paise);
}

QString shopBooks(const QString &alias, bool planned)
{
    const QString column = (planned ? QStringLiteral("+") : QString()) + alias + QStringLiteral("user_id");
    return QStringLiteral("(%1 = ? OR %2user_id IS NULL OR %1 = 'local_default_user')").arg(column, alias);
}

} // namespace tarvello::compliance
