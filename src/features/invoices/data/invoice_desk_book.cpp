// The invoice desk's sales list from the business database.
#include "features/invoices/data/invoice_desk_book.h"

#include "core/database/database_helper.h"
#include "core/database/database_rows.h"
#include "core/database/sqlite/sqlite_database.h"
#include "core/utils/date_text.h"
#include "core/utils/json_map.h"
#include "features/invoices/data/desk_search_match.h"

#include <QtCore/QMutex>
#include <QtCore/QMutexLocker>
#include <QtCore/QSet>
#include <QtCore/QTimeZone>

#include <nlohmann/json.hpp>
#include <sqlite3.h>

#include <algorithm>
#include <array>
#include <atomic>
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

// The owner's rows, the owner bound as ?1. The owner's column is read through "+", so that
// SQLite walks the dates' index in the desk's order and stops at the page's end, instead
// of gathering the owner's rows by their index and sorting all of them.
QString ownerFilter()
{
    return DatabaseHelper::ownerFilter(QStringLiteral("+user_id")).replace(QLatin1Char('?'), QStringLiteral("?1"));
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

// What a connection's books were when last looked at: equal stamps, no change between
// (every write of this connection counts, and every commit of another).
struct BooksStamp
{
    qint64 connection = 0; // the number connectionNumber() gave it
    sqlite3_int64 changes = -1;
    qint64 version = -1;

    bool operator==(const BooksStamp &other) const = default;
};

void numberOfConnection(sqlite3_context *context, int, sqlite3_value **)
{
    sqlite3_result_int64(context, *static_cast<const qint64 *>(sqlite3_user_data(context)));
}

// A number for the connection, given on first asking and never to another one in this
// process: kept in a function of the connection, which goes with it.
qint64 connectionNumber(sqlite::Database &db)
{
    try {
        return db.scalar(QStringLiteral("SELECT tarvello_desk_connection()")).toLongLong();
    } catch (const std::exception &) {
        // not given yet
    }
    static std::atomic<qint64> last { 0 };
    auto *number = new qint64(++last);
    const int rc = sqlite3_create_function_v2(db.handle(), "tarvello_desk_connection", 0, SQLITE_UTF8, number,
        &numberOfConnection, nullptr, nullptr, [](void *given) { delete static_cast<qint64 *>(given); });
    if (rc != SQLITE_OK)
        throw std::runtime_error(std::string("Could not number the connection: ") + sqlite3_errstr(rc));
    return *number;
}

// Under the connection's lock.
BooksStamp stampOf(sqlite::Database &db)
{
    return { connectionNumber(db), sqlite3_total_changes64(db.handle()),
        db.scalar(QStringLiteral("PRAGMA data_version")).toLongLong() };
}

// What the desk's reads learn of an owner's books by reading every bill, kept until they
// change: whether the dates sort as they read, and the stored statuses that read as
// cancelled and as paid (JSON arrays).
struct OwnersBills
{
    bool datesSortAsRead = false;
    QString cancelled;
    QString paid;
};

OwnersBills ownersBills(sqlite::Database &db, const QString &userId)
{
    static QMutex guard;
    static BooksStamp keptStamp;
    static QString keptOwner;
    static OwnersBills kept;
    const QMutexLocker lock(&db.lock());
    const BooksStamp stamp = stampOf(db);
    {
        const QMutexLocker keep(&guard);
        if (stamp == keptStamp && keptOwner == userId)
            return kept;
    }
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
    const auto text = [](const JsonMap &values) {
        return QString::fromStdString(values.dump(-1, ' ', false, JsonMap::error_handler_t::replace));
    };
    OwnersBills read { datesSortAsRead(db, userId), text(cancelled), text(paid) };
    const QMutexLocker keep(&guard);
    keptStamp = stamp;
    keptOwner = userId;
    kept = read;
    return read;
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
    const OwnersBills bills = ownersBills(db, userId);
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
    sql.values = { userId, bills.cancelled, bills.paid };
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

namespace {

// Stops the connection's statements once `abandoned` says so, while it lives; taken with
// the connection's lock held, so that no other thread's statement feels it.
class Abandoning
{
public:
    Abandoning(sqlite::Database &db, const std::function<bool()> &abandoned)
        : _db(abandoned ? &db : nullptr)
    {
        if (_db)
            _db->setProgressHandler(4000, abandoned);
    }
    ~Abandoning()
    {
        if (_db)
            _db->setProgressHandler(0, {});
    }
    Abandoning(const Abandoning &) = delete;
    Abandoning &operator=(const Abandoning &) = delete;

private:
    sqlite::Database *_db;
};

// Of the owner's bills that pass the chip `filter` and the condition `also` (SQL over the
// invoices), the figures (with `withFigures`) and `count` of them from `offset` on in the
// desk's order, read whole with their lines in brief.
invoice_desk::DeskPage readPageWhere(sqlite::Database &db, const QString &userId, const QString &filter,
    const QString &also, bool newestFirst, int offset, int count, bool withFigures,
    const std::function<bool()> &abandoned)
{
    invoice_desk::DeskPage page;
    QHash<QString, std::size_t> byId;
    {
        const QMutexLocker lock(&db.lock());
        const Abandoning abandoning(db, abandoned);
        defineDeskFunctions(db);
        const DeskSql sql = deskSql(db, userId, filter);
        const QString where = QStringLiteral(" FROM invoices WHERE ") + ownerFilter() + QStringLiteral(" AND ")
            + sql.filter + QStringLiteral(" AND (") + also + QStringLiteral(")");
        const std::vector<sqlite::Row> figures = !withFigures
            ? std::vector<sqlite::Row>()
            : db.select(QStringLiteral("SELECT count(*), total(CASE WHEN NOT %1 THEN %2 END), total(CASE WHEN NOT %1 "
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
        if (count > 0) {
            // Where the stored dates sort as they read, they are sorted as stored (no date is
            // read); else by each date as read.
            const QString byDate = ownersBills(db, userId).datesSortAsRead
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
    if (byId.isEmpty())
        return page;
    const QMutexLocker lock(&db.lock());
    const Abandoning abandoning(db, abandoned);
    sqlite::Statement lines = db.prepare(QStringLiteral("SELECT invoice_id, item_name_snapshot, quantity FROM "
                                                        "invoice_items WHERE invoice_id IN (SELECT value FROM "
                                                        "json_each(?)) ORDER BY rowid"));
    lines.bindAll({ QString::fromStdString(ids.dump()) });
    readLines(lines, byId, page.bills);
    return page;
}

} // namespace

invoice_desk::DeskPage readDeskPage(
    sqlite::Database &db, const QString &userId, const QString &filter, bool newestFirst, int offset, int count)
{
    return readPageWhere(db, userId, filter, QStringLiteral("1"), newestFirst, offset, count, true, {});
}

invoice_desk::DeskPage readDeskPage(const QString &filter, bool newestFirst, int offset, int count)
{
    const std::shared_ptr<sqlite::Database> db = DatabaseHelper::instance().database();
    return readDeskPage(*db, DatabaseHelper::_currentUserId(), filter, newestFirst, offset, count);
}

namespace {

// A stored value as the holder reads a text field; none for null.
std::optional<QString> heldText(const QVariant &value)
{
    const JsonMap read = db::jsonValue(value);
    if (read.is_null())
        return std::nullopt;
    return toQString(read);
}

// Whether the name of some line of the books, as the holder reads it, holds the query. The
// distinct names are read once and kept while the connection sees no change.
bool someLineNameHolds(sqlite::Database &db, const invoice_desk::StoredTextSearch &find)
{
    static QMutex guard;
    static BooksStamp keptStamp;
    static std::vector<QString> kept;
    const QMutexLocker lock(&db.lock());
    const BooksStamp stamp = stampOf(db);
    const QMutexLocker keep(&guard);
    if (!(stamp == keptStamp)) {
        kept.clear();
        keptStamp = {};
        sqlite::Statement names = db.prepare(QStringLiteral("SELECT DISTINCT item_name_snapshot FROM invoice_items"));
        while (names.step()) {
            JsonMap line = JsonMap::object();
            line["n"] = db::jsonValue(names.column(0));
            kept.push_back(readString(line, "n", QStringLiteral("Item")).toLower());
        }
        keptStamp = stamp;
    }
    return std::any_of(
        kept.cbegin(), kept.cend(), [&find](const QString &name) { return name.contains(find.query()); });
}

} // namespace

invoice_desk::DeskSearch readDeskSearch(
    sqlite::Database &db, const QString &userId, const invoice_desk::DeskSearchQuery &query)
{
    using namespace invoice_desk;
    DeskSearch found;
    const StoredTextSearch find(query.query);
    const DeskParties parties(query.contacts);
    DeskSearchContext context(find, parties);
    const SearchOnThisThread running(context);
    const auto column = [&db](const char *name) {
        const QString wanted = QLatin1String(name);
        return db.cachedColumnNames(QStringLiteral("invoices")).contains(wanted) ? wanted : QStringLiteral("NULL");
    };
    const QString contactIds = QStringLiteral("contact_id, ") + column("customer_id");

    // The customer groups that may match: each bill whose contact, name or party may make
    // its group match names its group; the groups are then read whole and matched as the
    // index matches them.
    {
        const QMutexLocker lock(&db.lock());
        const Abandoning abandoning(db, query.abandoned);
        defineSearchFunctions(db.handle());
        sqlite::Statement candidates = db.prepare(QStringLiteral("SELECT id, ") + contactIds
            + QStringLiteral(", customer_name FROM invoices WHERE ") + ownerFilter()
            + QStringLiteral(" AND tarvello_desk_party(") + contactIds + QStringLiteral(", customer_name)"));
        candidates.bindAll({ userId });
        while (candidates.step()) {
            const std::optional<QString> id = heldText(candidates.column(0));
            if (!id)
                continue; // a bill the holder cannot read is in no group
            std::optional<QString> contactId = heldText(candidates.column(1));
            if (!contactId)
                contactId = heldText(candidates.column(2));
            context.keys.insert(parties.identityKey(*id, contactId, heldText(candidates.column(3))));
        }
    }
    if (!context.keys.isEmpty()) {
        auto members = std::make_shared<DeskList>();
        QHash<QString, std::size_t> byId;
        {
            const QMutexLocker lock(&db.lock());
            const Abandoning abandoning(db, query.abandoned);
            sqlite::Statement invoices = db.prepare(QStringLiteral("SELECT * FROM invoices WHERE ")
                + DatabaseHelper::ownerFilter() + QStringLiteral(" AND tarvello_desk_member(id, ") + contactIds
                + QStringLiteral(", customer_name) ORDER BY date DESC"));
            invoices.bindAll({ userId });
            readBills(invoices, byId, *members);
        }
        if (!byId.isEmpty()) {
            JsonMap ids = JsonMap::array();
            for (auto it = byId.cbegin(); it != byId.cend(); ++it)
                ids.push_back(it.key().toStdString());
            const QMutexLocker lock(&db.lock());
            const Abandoning abandoning(db, query.abandoned);
            sqlite::Statement lines = db.prepare(QStringLiteral("SELECT invoice_id, item_name_snapshot, quantity FROM "
                                                                "invoice_items WHERE invoice_id IN (SELECT value FROM "
                                                                "json_each(?)) ORDER BY rowid"));
            lines.bindAll({ QString::fromStdString(ids.dump()) });
            readLines(lines, byId, *members);
        }
        const InvoiceDeskIndex index(members, query.contacts);
        const bool matched = std::any_of(index.groups().cbegin(), index.groups().cend(),
            [&query](const InvoiceDeskIndex::Group &group) { return group.matchText.contains(query.query); });
        if (matched) {
            found.parties = std::move(members);
            return found;
        }
    }

    // The bills whose own texts, or the name of one of whose lines, hold the query.
    QString also = QStringLiteral("tarvello_desk_text(invoice_number, customer_name, ") + contactIds
        + QStringLiteral(", ") + column("doctor_name") + QStringLiteral(", ") + column("custom_field_value")
        + QStringLiteral(")");
    if (someLineNameHolds(db, find)) {
        // A line belongs to the bill whose id, as text, it names.
        also += QStringLiteral(" OR (typeof(invoices.id) = 'text' AND EXISTS (SELECT 1 FROM invoice_items WHERE "
                               "invoice_items.invoice_id = invoices.id AND "
                               "tarvello_desk_line(invoice_items.item_name_snapshot)))");
    }
    {
        const QMutexLocker lock(&db.lock());
        defineSearchFunctions(db.handle());
    }
    found.page = readPageWhere(
        db, userId, query.filter, also, query.newestFirst, query.offset, query.count, query.figures, query.abandoned);
    return found;
}

invoice_desk::DeskSearch readDeskSearch(const invoice_desk::DeskSearchQuery &query)
{
    const std::shared_ptr<sqlite::Database> db = DatabaseHelper::instance().database();
    return readDeskSearch(*db, DatabaseHelper::_currentUserId(), query);
}

} // namespace tarvello