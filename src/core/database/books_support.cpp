// Shared plumbing of the stored-business operations.
#include "core/database/books_support.h"

#include "core/database/database_helper.h"
#include "core/database/database_rows.h"
#include "core/models/unit_definition.h"
#include "core/utils/indian_gst_utils.h"

#include <nlohmann/json.hpp>

#include <cmath>

namespace tarvello::books {

Q_LOGGING_CATEGORY(lcBooks, "tarvello.database")

BooksContext helperContext(sqlite::Database &db)
{
    BooksContext context;
    // The context keeps only a pointer, so the database must outlive it.
    context.db = &db;
    // The owner is asked for at each call and not stored here, so a context made before a change
    // of user still gives the current one.
    context.currentUserId = [] { return DatabaseHelper::_currentUserId(); };
    context.notifyMutation = [](const QStringList &tables) { DatabaseHelper::notifyChanged(tables); };
    context.units.normalizeAndValidate
        = [](RowMap &product) { DatabaseHelper::_normalizeAndValidateUnitConfiguration(product); };
    context.units.normalizeUnit = [](const QString &unit) { return UnitCatalog::normalize(unit); };
    context.units.quantityInStockUnit = [](const RowMap &product, const QString &unit, double quantity) {
        return DatabaseHelper::_quantityInStockUnit(product, unit, quantity);
    };
    context.units.unitCostInStockUnit = [](const RowMap &product, const QString &unit, double cost) {
        return DatabaseHelper::_unitCostInStockUnit(product, unit, cost);
    };
    context.stateCodeFromGstin = [](const QString &gstin) { return IndianGstUtils::extractStateCodeFromGstin(gstin); };
    context.stateCodeFromPincode = [](const QString &pincode) -> std::optional<QString> {
        if (const auto state = IndianGstUtils::resolveStateFromPincode(pincode))
            return state->code;
        return std::nullopt;
    };
    return context;
}

// The alias carries its own dot: "p." gives "(p.user_id = ? OR ...", and every %1 is filled by the
// one arg call. It becomes part of the SQL text, so it must be a fixed name from the code and
// never a stored or typed value.
QString ownerFilter(const QString &alias)
{
    return QStringLiteral("(%1user_id = ? OR %1user_id IS NULL OR %1user_id = 'local_default_user')").arg(alias);
}

// SQLite can answer an OR through indexes only when each of its terms can use one, so the plus on
// two terms is enough and the IS NULL term needs none.
QString ownerScanFilter(const QString &alias)
{
    return QStringLiteral("(+%1user_id = ? OR %1user_id IS NULL OR +%1user_id = 'local_default_user')").arg(alias);
}

QString nowText()
{
    return db::nowText();
}

QString newId()
{
    return db::newId();
}

JsonMap fromVariant(const QVariant &value)
{
    if (!value.isValid() || value.isNull())
        return nullptr;
    switch (value.typeId()) {
    case QMetaType::LongLong:
    case QMetaType::Int:
    case QMetaType::Long:
    case QMetaType::Short:
        return value.toLongLong();
    case QMetaType::UInt:
    case QMetaType::ULong:
    case QMetaType::ULongLong:
    case QMetaType::UShort:
        // Unsigned values keep their own type, since those above the signed 64-bit maximum would
        // turn negative in the branch above.
        return value.toULongLong();
    case QMetaType::Double:
    case QMetaType::Float:
        return value.toDouble();
    case QMetaType::Bool:
        // SQLite has no boolean type, so a truth value becomes 1 or 0, as it would be stored.
        return value.toBool() ? 1 : 0;
    case QMetaType::QByteArray:
        // The bytes are copied unchanged and need not be UTF-8; by default the JSON library's
        // dump() throws on such a string.
        return value.toByteArray().toStdString();
    default:
        return value.toString().toStdString();
    }
}

RowMap rowToMap(const sqlite::Row &row)
{
    RowMap map = RowMap::object();
    // A row without column names gives an empty object, not a JSON null, so callers can look up
    // keys in it.
    if (!row.columns)
        return map;
    for (int i = 0; i < row.columns->size() && i < row.values.size(); ++i)
        map[row.columns->at(i).toStdString()] = fromVariant(row.values.at(i));
    return map;
}

RowList rowsToMaps(const std::vector<sqlite::Row> &rows)
{
    RowList maps;
    maps.reserve(rows.size());
    // Rows of one result share their column names: convert those once.
    const QStringList *columns = nullptr;
    std::vector<std::string> names;
    for (const auto &row : rows) {
        if (!row.columns) {
            // An empty object keeps the place, so the result has one map for each row, in the same
            // order.
            maps.push_back(RowMap::object());
            continue;
        }
        // Comparing the pointers is enough to see that the names are the same list; a row with
        // another list has its names converted anew. The raw pointer stays valid because the rows
        // hold the list throughout the loop.
        if (row.columns.get() != columns) {
            columns = row.columns.get();
            names.clear();
            for (const QString &name : *columns)
                names.push_back(name.toStdString());
        }
        RowMap map = RowMap::object();
        // emplace does not overwrite: when two columns share a name the first value stays, while
        // rowToMap keeps the last. A join should give such columns different aliases.
        for (size_t i = 0; i < names.size() && i < size_t(row.values.size()); ++i)
            map.emplace(names[i], fromVariant(row.values.at(qsizetype(i))));
        maps.push_back(std::move(map));
    }
    return maps;
}

QVariant toVariant(const JsonMap &value)
{
    return db::bindValue(value);
}

double number(const RowMap &row, const char *key, double fallback)
{
    return optionalNumber(row, key).value_or(fallback);
}

std::optional<double> optionalNumber(const RowMap &row, const char *key)
{
    return readOptionalDouble(row, key);
}

QString text(const RowMap &row, const char *key)
{
    if (!row.is_object())
        return {};
    const auto it = row.find(key);
    if (it == row.end() || it->is_null())
        return {};
    return toQString(*it);
}

// A stored empty text comes back as an empty string and not as nothing, so use this where null and
// empty differ; text() gives "" for both.
std::optional<QString> optionalText(const RowMap &row, const char *key)
{
    if (!row.is_object())
        return std::nullopt;
    const auto it = row.find(key);
    if (it == row.end() || it->is_null())
        return std::nullopt;
    return toQString(*it);
}

bool isBlank(const RowMap &row, const char *key)
{
    return text(row, key).trimmed().isEmpty();
}

QString ownerFor(const QString &currentUserId, const std::optional<QString> &candidate)
{
    // The candidate is trimmed only for the test and returned as it stands.
    if (candidate && !candidate->trimmed().isEmpty() && *candidate != QLatin1String(kLocalDefaultUser))
        return *candidate;
    return currentUserId;
}

std::optional<QString> tagsWithoutReturned(const QString &tags)
{
    QStringList kept;
    // For example "new, returned_to_supplier ,sale" gives "new,sale". Only a piece equal to the
    // mark in the same case is dropped; a longer tag that contains it stays.
    for (const QString &piece : tags.split(u',')) {
        const QString trimmed = piece.trimmed();
        if (!trimmed.isEmpty() && trimmed != QLatin1String(kReturnedTag))
            kept.append(trimmed);
    }
    if (kept.isEmpty())
        return std::nullopt;
    return kept.join(u',');
}

bool tagsContainReturned(const QString &tags)
{
    return tags.contains(QLatin1String(kReturnedTag), Qt::CaseInsensitive);
}

QStringList tableColumns(sqlite::Database &db, const QString &table)
{
    return db::tableColumns(db, table);
}

namespace {

// Builds and runs the statement for the keys of `map` found in `columns`.
int writeRow(
    sqlite::Database &db, const QString &verb, const QString &table, const QStringList &columns, const RowMap &map)
{
    // The three lists grow together, so the nth mark takes the nth value; a skipped key must add
    // to none of them.
    QStringList names;
    QStringList marks;
    QVariantList values;
    for (auto it = map.begin(); it != map.end(); ++it) {
        const QString key = QString::fromStdString(it.key());
        // Only names that are columns of the table reach the SQL text.
        if (!columns.contains(key)) {
            qCDebug(lcBooks) << "DatabaseHelper::insert: skipping unknown column" << key << "of" << table;
            continue;
        }
        names.append(key);
        marks.append(QStringLiteral("?"));
        values.append(toVariant(it.value()));
    }
    // The map needs at least one known column, since SQLite does not accept an empty column list.
    return db.execute(verb + QStringLiteral(" INTO ") + table + QStringLiteral(" (") + names.join(u',')
            + QStringLiteral(") VALUES (") + marks.join(u',') + u')',
        values);
}

} // namespace

void insertRowWithColumns(
    sqlite::Database &db, const QString &table, const QStringList &columns, const RowMap &map, bool replace)
{
    // On a conflict, INSERT OR REPLACE deletes the stored row and writes a new one, so columns
    // absent from the map fall back to their defaults. To keep them, use updateRow.
    writeRow(db, replace ? QStringLiteral("INSERT OR REPLACE") : QStringLiteral("INSERT"), table, columns, map);
}

bool insertRowOrIgnore(sqlite::Database &db, const QString &table, const QStringList &columns, const RowMap &map)
{
    // An ignored row changes nothing, so the count is 0 and the answer false. SQLite's OR IGNORE
    // also skips a row that breaks a NOT NULL or CHECK rule, so false does not prove that the row
    // was already there.
    return writeRow(db, QStringLiteral("INSERT OR IGNORE"), table, columns, map) > 0;
}

void insertRow(sqlite::Database &db, const QString &table, const RowMap &map, bool replace)
{
    // The column names are looked up for each row here; a bulk insert looks them up once and calls
    // insertRowWithColumns itself.
    insertRowWithColumns(db, table, tableColumns(db, table), map, replace);
}

int updateRow(sqlite::Database &db, const QString &table, const QString &id, const RowMap &map)
{
    const QStringList columns = tableColumns(db, table);
    QStringList sets;
    QVariantList values;
    for (auto it = map.begin(); it != map.end(); ++it) {
        const QString key = QString::fromStdString(it.key());
        // A map read from the table holds the id as well; it only selects the row and is never
        // rewritten. Columns absent from the map keep their stored values.
        if (key == QLatin1String("id") || !columns.contains(key))
            continue;
        sets.append(key + QStringLiteral(" = ?"));
        values.append(toVariant(it.value()));
    }
    // With nothing to set, the statement would have an empty SET list and fail in SQLite.
    if (sets.isEmpty())
        return 0;
    // The id goes last because its mark follows those of the SET list: for name and price the
    // values are name, price, id.
    values.append(id);
    return db.execute(QStringLiteral("UPDATE ") + table + QStringLiteral(" SET ") + sets.join(QStringLiteral(", "))
            + QStringLiteral(" WHERE id = ?"),
        values);
}

namespace {

QVariant optionalValue(const std::optional<QString> &value)
{
    // An empty QVariant stands for a missing value, which keeps it apart from an empty text.
    return value ? QVariant(*value) : QVariant();
}

} // namespace

void insertStockMovement(sqlite::Database &db, const StockMovement &m)
{
    // Ten values fill the marks in the order of the columns, and the last two columns are fixed in
    // the SQL. A new column must be added at the same place in the names, the marks and the
    // values.
    db.execute(QStringLiteral("INSERT INTO stock_movements (id, user_id, item_id, type, quantity, reference_id, "
                              "previous_quantity, new_quantity, created_at, note, sync_status, sync_version) "
                              "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, 'local_only', 1)"),
        { newId(), m.userId, m.productId, m.type, m.quantity, optionalValue(m.referenceId), m.previousQuantity,
            m.newQuantity, m.createdAt, optionalValue(m.note) });
}

void writeMissingProductCodes(sqlite::Database &db, const std::vector<ProductCode> &codes, const QString &now)
{
    for (const auto &[productId, code] : codes) {
        // The blank test is part of the UPDATE itself, so a code stored since the list was made is
        // not overwritten. A product with only one of the two fields filled is left alone as well.
        db.execute(QStringLiteral("UPDATE products SET barcode = ?, sku = ?, updated_at = ? WHERE id = ? "
                                  "AND TRIM(COALESCE(barcode, '')) = '' AND TRIM(COALESCE(sku, '')) = ''"),
            { code, code, now, productId });
    }
}

void insertInventoryTransaction(sqlite::Database &db, const InventoryEntry &e)
{
    // Adds the ledger row only; this statement does not change the product's stock figure. A unit
    // cost of 0 is passed as 0, and only an absent one as an empty value.
    db.execute(QStringLiteral("INSERT INTO inventory_transactions (id, product_id, quantity, type, date, reference, "
                              "unit_cost, batch_number, expiry_date) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?)"),
        { newId(), e.productId, e.quantity, e.type, e.date, optionalValue(e.reference),
            e.unitCost ? QVariant(*e.unitCost) : QVariant(), optionalValue(e.batchNumber),
            optionalValue(e.expiryDate) });
}

} // namespace tarvello::books
