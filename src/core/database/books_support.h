// Shared plumbing of the stored-business operations: their context, row maps and helpers.
//
// Every operation of DatabaseHelper on the stored business (the books) is
// written against this small context so that each reads as plain SQL over one
// connection: the connection, the current owner id, the change signal and the unit
// rules that stock postings need.
#pragma once

#include "core/database/data_change.h"
#include "core/database/database_errors.h"
#include "core/database/sqlite/sqlite_database.h"
#include "core/utils/json_map.h"

#include <QtCore/QLoggingCategory>

#include <functional>
#include <vector>

namespace tarvello::books {

Q_DECLARE_LOGGING_CATEGORY(lcBooks)

// A stored row or a record's column map: column name to value.
using RowMap = JsonMap;
using RowList = std::vector<RowMap>;

// The unit rules that stock postings apply to product maps (stock-unit conversion).
// Every function may throw std::runtime_error with the user-facing message.
struct UnitRules
{
    // Rewrites `unit`, `secondary_unit` and `conversion_rate` of a product map into
    // their stored form; throws when the pack is invalid.
    std::function<void(RowMap &product)> normalizeAndValidate;
    // The catalogue code of a unit text ("Kgs" -> "kg"), or the text trimmed and
    // lower-cased when the catalogue does not know it.
    std::function<QString(const QString &unit)> normalizeUnit;
    // A line quantity in `unit`, expressed in the product's stock unit.
    std::function<double(const RowMap &product, const QString &unit, double quantity)> quantityInStockUnit;
    // A cost per `unit`, expressed per stock unit.
    std::function<double(const RowMap &product, const QString &unit, double cost)> unitCostInStockUnit;
};

struct BooksContext;
// The context of the one business database: DatabaseHelper's owner id, change signal,
// unit rules and GST state rules over `db`.
BooksContext helperContext(sqlite::Database &db);

struct BooksContext
{
    sqlite::Database *db = nullptr;
    // The current owner id, read at the moment of each call.
    std::function<QString()> currentUserId;
    // The change signal, raised after a committed write with the tables it touched.
    std::function<void(const QStringList &tables)> notifyMutation;
    UnitRules units;
    // The state code inside a GSTIN, and the state of a postal PIN code (nothing when
    // unknown); used for the seller's home state.
    std::function<std::optional<QString>(const QString &gstin)> stateCodeFromGstin;
    std::function<std::optional<QString>(const QString &pincode)> stateCodeFromPincode;

    sqlite::Database &database() const { return *db; }
    QString userId() const { return currentUserId ? currentUserId() : QStringLiteral("local_default_user"); }
    void notify(std::initializer_list<const char *> tables) const
    {
        if (notifyMutation)
            notifyMutation(DataChange::of(tables).tables);
    }
};

inline constexpr const char *kLocalDefaultUser = "local_default_user";
inline constexpr const char *kReturnedTag = "returned_to_supplier";

// "(user_id = ? OR user_id IS NULL OR user_id = 'local_default_user')" for `alias`
// ("" or "p."): the usual owner filter, taking the current user id as its one value.
QString ownerFilter(const QString &alias = {});
// The same rows, with the owner terms kept off the user index (a unary plus): for reads
// over most of a table, where SQLite would otherwise merge the index over each term of
// the OR and sort, instead of walking the index of the ORDER BY.
QString ownerScanFilter(const QString &alias = {});

// The current local time as stored ISO-8601 text (from the platform clock).
QString nowText();
// A new random version-4 UUID text.
QString newId();

// Conversions between stored values and map values.
RowMap rowToMap(const sqlite::Row &row);
RowList rowsToMaps(const std::vector<sqlite::Row> &rows);
QVariant toVariant(const JsonMap &value);
JsonMap fromVariant(const QVariant &value);

// Lenient reads of a row value.
double number(const RowMap &row, const char *key, double fallback = 0.0);
std::optional<double> optionalNumber(const RowMap &row, const char *key);
QString text(const RowMap &row, const char *key); // null -> ""
std::optional<QString> optionalText(const RowMap &row, const char *key);
bool isBlank(const RowMap &row, const char *key); // null, missing or only white space

// The owner for a new row: `candidate` unless it is null, blank or "local_default_user".
QString ownerFor(const QString &currentUserId, const std::optional<QString> &candidate);

// Removes every "returned_to_supplier" piece from comma-separated tags, trimming the
// rest; nothing left gives an empty optional.
std::optional<QString> tagsWithoutReturned(const QString &tags);
bool tagsContainReturned(const QString &tags); // LIKE-style: ignores ASCII case

// Inserts (or, with `replace`, inserts-or-replaces) the keys of `map` that are columns
// of `table`; keys that are not columns are left out. `table` must be one of ours.
void insertRow(sqlite::Database &db, const QString &table, const RowMap &map, bool replace);
// Updates the row of `table` whose `id` is `id` with the keys of `map` that are
// columns (except `id`). Returns the number of changed rows.
int updateRow(sqlite::Database &db, const QString &table, const QString &id, const RowMap &map);
// Column names of one of our tables.
QStringList tableColumns(sqlite::Database &db, const QString &table);
// Like insertRow, with the table's columns already known (bulk inserts).
void insertRowWithColumns(
    sqlite::Database &db, const QString &table, const QStringList &columns, const RowMap &map, bool replace);
// INSERT OR IGNORE: a row whose id (or another unique key) is already stored stays as it
// is. Returns whether the row was written.
bool insertRowOrIgnore(sqlite::Database &db, const QString &table, const QStringList &columns, const RowMap &map);

// The two stock ledger rows every stock change writes.
struct StockMovement
{
    QString userId;
    QString productId;
    QString type;
    double quantity = 0.0;
    std::optional<QString> referenceId;
    double previousQuantity = 0.0;
    double newQuantity = 0.0;
    QString createdAt;
    std::optional<QString> note;
};
void insertStockMovement(sqlite::Database &db, const StockMovement &movement);

// A code for a stored product that has none: (product id, code). Written as its barcode,
// and as its SKU, only while both are still blank.
using ProductCode = std::pair<QString, QString>;
void writeMissingProductCodes(sqlite::Database &db, const std::vector<ProductCode> &codes, const QString &now);

struct InventoryEntry
{
    QString productId;
    double quantity = 0.0;
    QString type;
    QString date;
    std::optional<QString> reference;
    std::optional<double> unitCost;
    std::optional<QString> batchNumber;
    std::optional<QString> expiryDate;
};
void insertInventoryTransaction(sqlite::Database &db, const InventoryEntry &entry);

} // namespace tarvello::books

namespace tarvello::books {

// One write: holds the connection's lock and an open transaction; commit() or roll back.
class WriteScope
{
public:
    explicit WriteScope(sqlite::Database &db)
        : _lock(&db.lock())
        , _transaction(db)
    { }
    void commit() { _transaction.commit(); }

private:
    QMutexLocker<QRecursiveMutex> _lock;
    sqlite::Transaction _transaction;
};

// A refusal or failure of a stored-business operation; what() is the sentence shown.
class BooksError : public DatabaseException
{
public:
    explicit BooksError(const std::string &message)
        : DatabaseException(QString::fromStdString(message))
    { }
};

// Prefixes the message of a failure inside a bulk operation with the row it came from.
class RowError : public BooksError
{
public:
    using BooksError::BooksError;
};

} // namespace tarvello::books
