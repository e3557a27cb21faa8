// The invoice desk's sales list from the business database.
#include "features/invoices/data/invoice_desk_book.h"

#include "core/database/database_helper.h"
#include "core/database/database_rows.h"
#include "core/database/sqlite/sqlite_database.h"
#include "core/utils/date_text.h"
#include "core/utils/json_map.h"

#include <QtCore/QMutexLocker>
#include <QtCore/QSet>
#include <QtCore/QTimeZone>

#include <nlohmann/json.hpp>
#include <sqlite3.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <stdexcept>

namespace tarvello {

namespace {

using Type = sqlite::Statement::ColumnType;

// The invoice columns the desk keeps (see DeskInvoice), and those its reading depends on
// (the status decides a missing paid or remaining amount; customer_id stands in for a
// missing contact_id in older files).
constexpr std::array kColumns { "id", "invoice_number", "date", "status", "total_amount", "paid_amount",
    "remaining_amount", "tax_amount", "contact_id", "customer_id", "customer_name", "doctor_name", "custom_field_label",
    "custom_field_value" };

// The invoices `invoices` steps through (a SELECT * of the table), of each only the desk's
// columns, each read by the holder's reader; appended to `list`, and those whose stored id
// is text to `byId`, as the holder matches lines. With `rowids`, the statement's first
// column is the row's rowid, kept there in the order read.
void readBills(sqlite::Statement &invoices, QHash<QString, std::size_t> &byId, invoice_desk::DeskList &list,
    std::vector<qint64> *rowids = nullptr)
{
    std::vector<std::pair<int, const char *>> read;
    for (int c = 0; c < invoices.columnCount(); ++c) {
        const QString name = invoices.columnName(c);
        for (const char *wanted : kColumns) {
            if (name == QLatin1String(wanted))
                read.emplace_back(c, wanted);
        }
    }
    while (invoices.step()) {
        JsonMap row = JsonMap::object();
        for (const auto &[column, name] : read)
            row[name] = db::jsonValue(invoices.column(column));
        const Invoice invoice = Invoice::fromMap(row, {});
        const auto id = row.find("id");
        if (id != row.end() && id->is_string())
            byId.insert(invoice.id, list.invoices.size());
        list.append(invoice, {});
        if (rowids)
            rowids->push_back(invoices.integer(0));
    }
}

// The date as the holder reads it, in milliseconds since the epoch; null where it reads
// none (the holder then takes the time of reading).
void deskTime(sqlite3_context *context, int, sqlite3_value **values)
{
    const int type = sqlite3_value_type(values[0]);
    if (type != SQLITE_TEXT && type != SQLITE_BLOB) {
        sqlite3_result_null(context);
        return;
    }
    const auto *bytes = static_cast<const char *>(
        type == SQLITE_TEXT ? static_cast<const void *>(sqlite3_value_text(values[0])) : sqlite3_value_blob(values[0]));
    const std::optional<QDateTime> when = parseIsoDateTime(QString::fromUtf8(bytes, sqlite3_value_bytes(values[0])));
    if (when && when->isValid())
        sqlite3_result_int64(context, when->toMSecsSinceEpoch());
    else
        sqlite3_result_null(context);
}

// An amount as the holder reads it; null where it reads none.
void deskNumber(sqlite3_context *context, int, sqlite3_value **values)
{
    const int type = sqlite3_value_type(values[0]);
    JsonMap value;
    if (type == SQLITE_INTEGER) {
        value = qint64(sqlite3_value_int64(values[0]));
    } else if (type == SQLITE_FLOAT) {
        value = sqlite3_value_double(values[0]);
    } else if (type == SQLITE_TEXT || type == SQLITE_BLOB) {
        const auto *bytes
            = static_cast<const char *>(type == SQLITE_TEXT ? static_cast<const void *>(sqlite3_value_text(values[0]))
                                                            : sqlite3_value_blob(values[0]));
        value = std::string(bytes ? bytes : "", std::size_t(sqlite3_value_bytes(values[0])));
    }
    JsonMap map = JsonMap::object();
    map["v"] = std::move(value);
    if (const std::optional<double> number = readOptionalDouble(map, "v"))
        sqlite3_result_double(context, *number);
    else
        sqlite3_result_null(context);
}

// Makes the desk's functions known to the connection. Where a statement in use holds one
// already, SQLite refuses to define it again (SQLITE_BUSY): it is there.
void defineDeskFunctions(sqlite::Database &db)
{
    for (const auto &[name, function] :
        { std::pair { "tarvello_desk_time", &deskTime }, std::pair { "tarvello_desk_number", &deskNumber } }) {
        const int rc = sqlite3_create_function_v2(
            db.handle(), name, 1, SQLITE_UTF8 | SQLITE_DETERMINISTIC, nullptr, function, nullptr, nullptr, nullptr);
        if (rc != SQLITE_OK && rc != SQLITE_BUSY)
            throw std::runtime_error(std::string("Could not define the desk's functions: ") + sqlite3_errstr(rc));
    }
}

// The owner's rows, the owner bound as ?1.
QString ownerFilter()
{
    return DatabaseHelper::ownerFilter().replace(QLatin1Char('?'), QStringLiteral("?1"));
}

// Whether the owner's stored dates, in the order SQL sorts them, are the order of the dates
// as the holder reads them: every one a local date and time written as the program writes
// them ("2026-03-01T10:00:00", milliseconds or not), a real day and time, and the system's
// zone without daylight saving (local times then run with the clock).
bool datesSortAsRead(sqlite::Database &db, const QString &userId)
{
    if (QTimeZone::systemTimeZone().hasDaylightTime())
        return false;
    const QString written = QStringLiteral(
        "typeof(date) = 'text' AND (length(date) = 19 OR (length(date) = 23 AND substr(date, 20, 1) = '.' AND "
        "substr(date, 21, 3) GLOB '[0-9][0-9][0-9]')) AND substr(date, 1, 19) GLOB "
        "'[0-9][0-9][0-9][0-9]-[0-9][0-9]-[0-9][0-9]T[0-9][0-9]:[0-9][0-9]:[0-9][0-9]' AND substr(date, 12, 2) < '24' "
        "AND substr(date, 15, 2) < '60' AND substr(date, 18, 2) < '60'");
    if (!db.select(QStringLiteral("SELECT 1 FROM invoices WHERE ") + ownerFilter() + QStringLiteral(" AND NOT (")
                   + written + QStringLiteral(") LIMIT 1"),
               { userId })
             .empty())
        return false;
    for (const sqlite::Row &row : db.select(
             QStringLiteral("SELECT DISTINCT substr(date, 1, 10) FROM invoices WHERE ") + ownerFilter(), { userId })) {
        if (!QDate::fromString(row.value(0).toString(), Qt::ISODate).isValid())
            return false;
    }
    return true;
}

// The SQL of one chip over the invoices, and of the amounts the figures sum, each read as
// the holder reads it (see Invoice::fromMap and passesFilter). The texts use ?1 for the
// owner, ?2 for the statuses that read as cancelled and ?3 for those that read as paid.
struct DeskSql
{
    QString cancelled;
    QString total;
    QString paid;
    QString remaining;
    QString filter;
    QVariantList values; // ?1, ?2 and ?3
};

DeskSql deskSql(sqlite::Database &db, const QString &userId, const QString &chip)
{
    QSet<QString> columns;
    for (const sqlite::Row &row : db.select(QStringLiteral("SELECT name FROM pragma_table_info('invoices')")))
        columns.insert(row.value(0).toString());
    const auto number = [&columns](const char *column) {
        const QString name = QLatin1String(column);
        if (!columns.contains(name))
            return QStringLiteral("NULL");
        return QStringLiteral("(CASE WHEN typeof(%1) = 'integer' OR (typeof(%1) = 'real' AND %1 BETWEEN "
                              "-1.7976931348623157e308 AND 1.7976931348623157e308) THEN %1 ELSE "
                              "tarvello_desk_number(%1) END)")
            .arg(name);
    };
    // Each stored status read once: which of them read as cancelled, which as paid.
    JsonMap cancelled = JsonMap::array();
    JsonMap paid = JsonMap::array();
    for (const sqlite::Row &row : db.select(QStringLiteral("SELECT DISTINCT status FROM invoices WHERE ")
                 + ownerFilter() + QStringLiteral(" AND status IS NOT NULL"),
             { userId })) {
        const JsonMap stored = db::jsonValue(row.value(0));
        JsonMap map = JsonMap::object();
        map["status"] = stored;
        const InvoiceStatus status = invoiceStatusFromString(readString(map, "status"));
        if (status == InvoiceStatus::cancelled)
            cancelled.push_back(stored);
        else if (status == InvoiceStatus::paid)
            paid.push_back(stored);
    }
    // A status stored as bytes reads as their text.
    const auto among = [](int mark) {
        return QStringLiteral("(status IN (SELECT value FROM json_each(?%1)) OR (typeof(status) = 'blob' AND "
                              "CAST(status AS TEXT) IN (SELECT value FROM json_each(?%1))))")
            .arg(mark);
    };
    DeskSql sql;
    const QString isPaid = among(3);
    sql.cancelled = among(2);
    sql.total = QStringLiteral("COALESCE(%1, 0)").arg(number("total_amount"));
    sql.paid
        = QStringLiteral("COALESCE(%1, CASE WHEN %2 THEN %3 ELSE 0 END)").arg(number("paid_amount"), isPaid, sql.total);
    sql.remaining = QStringLiteral("COALESCE(%1, CASE WHEN %2 THEN 0 ELSE %3 END)")
                        .arg(number("remaining_amount"), isPaid, sql.total);
    const QString tax = QStringLiteral("COALESCE(%1, 0)").arg(number("tax_amount"));
    const QString open = QStringLiteral("NOT ") + sql.cancelled;
    if (chip == QLatin1String("paid"))
        sql.filter = open + QStringLiteral(" AND NOT (") + sql.remaining + QStringLiteral(" > 0)");
    else if (chip == QLatin1String("partial"))
        sql.filter = open + QStringLiteral(" AND ") + sql.remaining + QStringLiteral(" > 0 AND ") + sql.paid
            + QStringLiteral(" > 0");
    else if (chip == QLatin1String("unpaid"))
        sql.filter = open + QStringLiteral(" AND NOT (") + sql.paid + QStringLiteral(" > 0)");
    else if (chip == QLatin1String("cancelled"))
        sql.filter = sql.cancelled;
    else if (chip == QLatin1String("with_gst"))
        sql.filter = tax + QStringLiteral(" > 0");
    else if (chip == QLatin1String("without_gst"))
        sql.filter = QStringLiteral("NOT (") + tax + QStringLiteral(" > 0)");
    else
        sql.filter = QStringLiteral("1");
    const auto text = [](const JsonMap &values) {
        return QString::fromStdString(values.dump(-1, ' ', false, JsonMap::error_handler_t::replace));
    };
    sql.values = { userId, text(cancelled), text(paid) };
    return sql;
}

// The lines `lines` steps through (invoice id, name, quantity) that belong to an invoice of
// `byId`, kept in `list` by invoice in the order read, each read as the holder reads a line
// in brief.
void readLines(sqlite::Statement &lines, const QHash<QString, std::size_t> &byId, invoice_desk::DeskList &list)
{
    struct Line
    {
        std::size_t owner;
        int name;
        double quantity;
    };
    std::vector<Line> read;
    {
        QByteArray lastId;
        bool lastText = false;
        std::optional<std::size_t> owner;
        while (lines.step()) {
            const Type idType = lines.columnType(0);
            if (idType != Type::Text && idType != Type::Blob)
                continue; // the holder matches a line by a textual invoice id only
            const QByteArrayView idBytes = idType == Type::Text ? lines.utf8(0) : QByteArrayView();
            const bool sameId = lastText && idType == Type::Text && idBytes.size() == lastId.size()
                && std::equal(idBytes.begin(), idBytes.end(), lastId.cbegin());
            if (!sameId) {
                const QString id = idType == Type::Text
                    ? lines.text(0)
                    : QString::fromStdString(db::jsonValue(lines.column(0)).get<std::string>());
                const auto found = byId.constFind(id);
                owner = found == byId.cend() ? std::nullopt : std::optional<std::size_t>(*found);
                lastText = idType == Type::Text;
                lastId = lastText ? idBytes.toByteArray() : QByteArray();
            }
            if (!owner)
                continue;
            const Type nameType = lines.columnType(1);
            const Type quantityType = lines.columnType(2);
            if (nameType == Type::Text && (quantityType == Type::Integer || quantityType == Type::Real)) {
                double quantity = quantityType == Type::Integer ? double(lines.integer(2)) : lines.real(2);
                if (!std::isfinite(quantity))
                    quantity = 0;
                read.push_back({ *owner, list.nameNumber(lines.text(1)), quantity });
                continue;
            }
            // Any other stored form is read as the sales holder reads a line in brief.
            JsonMap line = JsonMap::object();
            line["item_name_snapshot"] = db::jsonValue(lines.column(1));
            line["quantity"] = db::jsonValue(lines.column(2));
            read.push_back({ *owner, list.nameNumber(readString(line, "item_name_snapshot", QStringLiteral("Item"))),
                readDouble(line, "quantity") });
        }
    }
    // Each invoice's lines stand together, in stored order.
    for (const Line &line : read)
        ++list.invoices[line.owner].lineCount;
    std::size_t next = 0;
    for (invoice_desk::DeskInvoice &invoice : list.invoices) {
        invoice.firstLine = next;
        next += std::size_t(invoice.lineCount);
    }
    list.lineNames.resize(read.size());
    list.lineQuantities.resize(read.size());
    std::vector<std::size_t> placed(list.invoices.size(), 0);
    for (const Line &line : read) {
        const std::size_t at = list.invoices[line.owner].firstLine + placed[line.owner]++;
        list.lineNames[at] = line.name;
        list.lineQuantities[at] = line.quantity;
    }
}

} // namespace

invoice_desk::DeskList readDeskList(sqlite::Database &db, const QString &userId)
{
    invoice_desk::DeskList list;
    QHash<QString, std::size_t> byId; // of the invoices whose stored id is text, as the holder matches lines
    {
        // The holder's own statement, so that equal dates come in its order; of each row only
        // the desk's columns are read.
        const QMutexLocker lock(&db.lock());
        sqlite::Statement invoices = db.prepare(QStringLiteral("SELECT * FROM invoices WHERE ")
            + DatabaseHelper::ownerFilter() + QStringLiteral(" ORDER BY date DESC"));
        invoices.bindAll({ userId });
        readBills(invoices, byId, list);
    }

    // Every line of a listed invoice, read in stored order (a plain pass over the table, no
    // sort), then put together by invoice keeping that order.
    {
        const QMutexLocker lock(&db.lock());
        sqlite::Statement lines = db.prepare(
            QStringLiteral("SELECT invoice_id, item_name_snapshot, quantity FROM invoice_items ORDER BY rowid"));
        readLines(lines, byId, list);
    }
    return list;
}

invoice_desk::DeskList readDeskList()
{
    const std::shared_ptr<sqlite::Database> db = DatabaseHelper::instance().database();
    return readDeskList(*db, DatabaseHelper::_currentUserId());
}

invoice_desk::DeskPage readDeskPage(
    sqlite::Database &db, const QString &userId, const QString &filter, bool newestFirst, int offset, int count)
{
    invoice_desk::DeskPage page;
    QHash<QString, std::size_t> byId;
    {
        const QMutexLocker lock(&db.lock());
        defineDeskFunctions(db);
        const DeskSql sql = deskSql(db, userId, filter);
        const QString where
            = QStringLiteral(" FROM invoices WHERE ") + ownerFilter() + QStringLiteral(" AND ") + sql.filter;
        const std::vector<sqlite::Row> figures
            = db.select(QStringLiteral("SELECT count(*), total(CASE WHEN NOT %1 THEN %2 END), total(CASE WHEN NOT %1 "
                                       "THEN %3 END), total(CASE WHEN NOT %1 THEN %4 END)")
                            .arg(sql.cancelled, sql.total, sql.paid, sql.remaining)
                    + where,
                sql.values);
        if (!figures.empty()) {
            page.figures.count = int(figures.front().value(0).toLongLong());
            page.figures.totalInvoiced = figures.front().value(1).toDouble();
            page.figures.collected = figures.front().value(2).toDouble();
            page.figures.due = figures.front().value(3).toDouble();
        }
        // The holder lists the owner's bills by their stored dates, newest first, and the desk
        // puts them in the order of the dates as read, keeping that order among equal ones;
        // a date that reads as none is the time of reading. Oldest first is the reverse.
        // (The holder's statement gives equal stored dates in the order the rows were stored.)
        // The page's rows are found first, and read whole after.
        const QString direction = newestFirst ? QStringLiteral(" DESC") : QStringLiteral(" ASC");
        std::vector<qint64> order;
        {
            // Where the stored dates sort as they read, they are sorted as stored (no date is
            // read); else by each date as read.
            const QString byDate = datesSortAsRead(db, userId)
                ? QStringLiteral(" ORDER BY date")
                : QStringLiteral(" ORDER BY COALESCE(tarvello_desk_time(date), ?4)") + direction
                    + QStringLiteral(", date");
            sqlite::Statement rows = db.prepare(QStringLiteral("SELECT rowid") + where + byDate + direction
                + QStringLiteral(", rowid") + (newestFirst ? QStringLiteral(" ASC") : QStringLiteral(" DESC"))
                + QStringLiteral(" LIMIT ?5 OFFSET ?6"));
            rows.bindAll(sql.values
                + QVariantList {
                    QDateTime::currentDateTime().toMSecsSinceEpoch(), std::max(0, count), std::max(0, offset) });
            while (rows.step())
                order.push_back(rows.integer(0));
        }
        JsonMap rowids = JsonMap::array();
        for (const qint64 rowid : order)
            rowids.push_back(rowid);
        invoice_desk::DeskList unordered;
        QHash<QString, std::size_t> unorderedIds;
        std::vector<qint64> readOrder;
        {
            sqlite::Statement invoices = db.prepare(QStringLiteral(
                "SELECT rowid AS desk_rowid, * FROM invoices WHERE rowid IN (SELECT value FROM json_each(?))"));
            invoices.bindAll({ QString::fromStdString(rowids.dump()) });
            readBills(invoices, unorderedIds, unordered, &readOrder);
        }
        // In the page's order.
        QHash<qint64, std::size_t> at;
        for (std::size_t i = 0; i < readOrder.size(); ++i)
            at.insert(readOrder[i], i);
        for (const qint64 rowid : order) {
            const auto found = at.constFind(rowid);
            if (found == at.cend())
                continue;
            const invoice_desk::DeskInvoice &bill = unordered.invoices[*found];
            if (unorderedIds.contains(bill.id) && unorderedIds.value(bill.id) == *found)
                byId.insert(bill.id, page.bills.invoices.size());
            page.bills.invoices.push_back(bill);
        }
    }
    // The lines of those bills, in stored order.
    JsonMap ids = JsonMap::array();
    for (auto it = byId.cbegin(); it != byId.cend(); ++it)
        ids.push_back(it.key().toStdString());
    const QMutexLocker lock(&db.lock());
    sqlite::Statement lines = db.prepare(QStringLiteral("SELECT invoice_id, item_name_snapshot, quantity FROM "
                                                        "invoice_items WHERE invoice_id IN (SELECT value FROM "
                                                        "json_each(?)) ORDER BY rowid"));
    lines.bindAll({ QString::fromStdString(ids.dump()) });
    readLines(lines, byId, page.bills);
    return page;
}

invoice_desk::DeskPage readDeskPage(const QString &filter, bool newestFirst, int offset, int count)
{
    const std::shared_ptr<sqlite::Database> db = DatabaseHelper::instance().database();
    return readDeskPage(*db, DatabaseHelper::_currentUserId(), filter, newestFirst, offset, count);
}

} // namespace tarvello