// Supplier return rules.
#include "features/inventory/domain/supplier_return_rules.h"

#include <QtCore/QLocale>
#include <QtCore/QSet>
#include <QtCore/QUuid>

#include <nlohmann/json.hpp>

#include <cmath>

namespace tarvello::supplier_returns {
namespace {

// Prepares goods for return to a supplier, from the lookup list to the record and item to be
// stored. Source rows are loose JSON: at() yields null for a missing key, and the readers number,
// firstText and parseDate turn that into a default or nothing. Stock without a purchase row is
// found by unlinkedProducts and given the same shape by syntheticSourceRow, so both kinds pass
// through prepare and buildReturn. prepare works out the names, limits and proposed quantity;
// buildReturn then takes its result with the chosen quantity and rate.
const QLocale &english()
{
    static const QLocale locale(QLocale::English, QLocale::UnitedStates);
    return locale;
}

// Static, because at() returns a reference to it that must outlive the call.
const JsonMap &nullValue()
{
    static const JsonMap value;
    return value;
}

// The reference points into `row`, so it may be used only while the row exists and is not changed.
// A row that is not an object reads as if every key were missing.
const JsonMap &at(const JsonMap &row, const char *key)
{
    if (!row.is_object())
        return nullValue();
    const auto found = row.find(key);
    return found == row.end() ? nullValue() : *found;
}

QString valueText(const JsonMap &value)
{
    if (value.is_null())
        return {};
    return toQString(value);
}

QString newUuid()
{
    return QUuid::createUuid().toString(QUuid::WithoutBraces);
}

} // namespace

// Text counts only if all of it, once trimmed, is a number: " 12.5 " gives 12.5, "12 pcs" gives 0.
// The finite test also turns text such as "nan" into 0, so sums and limits stay usable.
double number(const JsonMap &value)
{
    if (value.is_number()) {
        const double v = value.get<double>();
        return std::isfinite(v) ? v : 0.0;
    }
    if (value.is_string()) {
        bool ok = false;
        const double v = fromStdString(value.get<std::string>()).trimmed().toDouble(&ok);
        return ok && std::isfinite(v) ? v : 0.0;
    }
    return 0.0;
}

double number(const JsonMap &row, const char *key)
{
    return number(at(row, key));
}

QString formatQty(double value, const QString &unit)
{
    QString text = english().toString(value, 'f', 2);
    // Zeros are cut only behind a decimal point, otherwise 100 would shrink to 1. 1250.5 goes from
    // "1,250.50" to "1,250.5", and 12 from "12.00" through "12." to "12".
    if (text.contains(u'.')) {
        while (text.endsWith(u'0'))
            text.chop(1);
        if (text.endsWith(u'.'))
            text.chop(1);
    }
    // A tiny negative such as -0.001 rounds to "-0.00" and is cut down to "-0", which would look
    // like a real shortfall.
    if (text == QLatin1String("-0"))
        text = QStringLiteral("0");
    const QString trimmedUnit = unit.trimmed();
    return trimmedUnit.isEmpty() ? text : text + u' ' + trimmedUnit;
}

QString money(double value)
{
    return QStringLiteral("₹") + english().toString(value, 'f', 2);
}

std::optional<QString> firstText(std::initializer_list<const JsonMap *> values)
{
    for (const JsonMap *value : values) {
        if (!value)
            continue;
        const QString text = valueText(*value).trimmed();
        // The word "null" stored as text counts as missing, so the next candidate gets its turn.
        if (!text.isEmpty() && text.compare(QLatin1String("null"), Qt::CaseInsensitive) != 0)
            return text;
    }
    return std::nullopt;
}

std::optional<QString> firstText(const JsonMap &row, std::initializer_list<const char *> keys)
{
    for (const char *key : keys) {
        if (auto text = firstText({ &at(row, key) }))
            return text;
    }
    return std::nullopt;
}

std::optional<QDateTime> parseDate(const JsonMap &value)
{
    const QString text = valueText(value).trimmed();
    if (text.isEmpty())
        return std::nullopt;
    // The formats are tried from the most precise down; a bare date ends up as local midnight.
    QDateTime parsed = QDateTime::fromString(text, Qt::ISODateWithMs);
    if (!parsed.isValid())
        parsed = QDateTime::fromString(text, Qt::ISODate);
    if (!parsed.isValid()) {
        const QDate date = QDate::fromString(text, Qt::ISODate);
        if (date.isValid())
            parsed = QDateTime(date, QTime(0, 0));
    }
    if (!parsed.isValid())
        return std::nullopt;
    return parsed;
}

QString quantityFieldText(double value)
{
    if (value == std::floor(value))
        return QString::number(value, 'f', 0);
    return QString::number(value, 'f', 2);
}

bool sourcePassesFilter(const JsonMap &row, ReturnLookupFilter filter)
{
    // Linked means a non-blank supplier_id. A supplier name alone does not count, so a synthetic
    // row, which has a name but an empty id, passes as sourceMissing.
    const bool linked = !valueText(at(row, "supplier_id")).trimmed().isEmpty();
    switch (filter) {
    case ReturnLookupFilter::all:
        return true;
    case ReturnLookupFilter::supplierLinked:
        return linked;
    case ReturnLookupFilter::sourceMissing:
        return !linked;
    }
    return true;
}

bool sourcePassesSearch(const JsonMap &row, const QString &query)
{
    if (query.isEmpty())
        return true;
    QStringList parts;
    for (const char *key : { "supplier_name", "supplier_gstin", "supplier_phone", "catalog_product_name",
             "item_name_snapshot", "barcode", "sku", "batch_number", "bill_number" }) {
        const JsonMap &value = at(row, key);
        if (!value.is_null())
            parts << valueText(value);
    }
    // Only the fields are lower-cased here, so the query must already have gone through
    // normalisedQuery; one with capitals would find nothing.
    return parts.join(u' ').toLower().contains(query);
}

bool unlinkedPasses(const Product &product, ReturnLookupFilter filter, const QString &query)
{
    // These products come without a purchase row and so without a supplier; the other two filters
    // let them through to the search.
    if (filter == ReturnLookupFilter::supplierLinked)
        return false;
    if (query.isEmpty())
        return true;
    QStringList parts { product.name };
    for (const auto &part : { product.barcode, product.sku, product.category }) {
        if (part)
            parts << *part;
    }
    return parts.join(u' ').toLower().contains(query);
}

QString normalisedQuery(const QString &typed)
{
    return typed.trimmed().toLower();
}

QList<Product> unlinkedProducts(const std::vector<JsonMap> &rows, const QList<Product> &products)
{
    // A product counts as linked here once any purchase row names it, even if that row has no
    // supplier_id.
    QSet<QString> linked;
    for (const JsonMap &row : rows) {
        const QString id = valueText(at(row, "product_id"));
        if (!id.isEmpty())
            linked.insert(id);
    }
    QList<Product> result;
    for (const Product &product : products) {
        // Without stock there is nothing to send back, so such products are not offered.
        if (product.currentStock > 0 && !linked.contains(product.id))
            result << product;
    }
    return result;
}

Summary summarise(const std::vector<JsonMap> &rows, const QList<Product> &products)
{
    Summary summary;
    summary.purchaseLines = int(rows.size());
    // The set counts each supplier once: ten lines from the same supplier add one.
    QSet<QString> suppliers;
    for (const JsonMap &row : rows) {
        const QString id = valueText(at(row, "supplier_id")).trimmed();
        if (!id.isEmpty())
            suppliers.insert(id);
    }
    summary.linkedSuppliers = int(suppliers.size());
    summary.unlinkedProducts = int(unlinkedProducts(rows, products).size());
    return summary;
}

JsonMap syntheticSourceRow(const Product &product)
{
    JsonMap row = JsonMap::object();
    row["product_id"] = toStdString(product.id);
    row["catalog_product_name"] = toStdString(product.name);
    row["item_name_snapshot"] = toStdString(product.name);
    row["supplier_name"] = "Supplier";
    row["supplier_id"] = "";
    row["batch_number"] = toStdString(product.batchNumber.value_or(QString()));
    // Without a purchase price the MRP stands in, so the proposed unit cost may be higher than
    // what was paid.
    row["unit_cost"] = product.purchasePrice > 0 ? product.purchasePrice : product.mrp;
    row["catalog_unit"] = toStdString(product.unit);
    row["purchase_unit"] = toStdString(product.unit);
    // All three quantities carry the current stock, so prepare finds the same limit whether or not
    // the product has a batch number.
    row["purchased_quantity"] = product.currentStock;
    row["current_batch_stock"] = product.currentStock;
    row["product_current_stock"] = product.currentStock;
    row["bill_number"] = "Manual";
    if (product.expiryDate)
        row["expiry_date"] = toStdString(product.expiryDate->toString(Qt::ISODate));
    else
        row["expiry_date"] = nullptr;
    return row;
}

const QList<Reason> &reasons()
{
    static const QList<Reason> list {
        { QStringLiteral("expired"), QStringLiteral("Expired Medicine / Stock") },
        { QStringLiteral("near_expiry"), QStringLiteral("Near Expiry Agreement") },
        { QStringLiteral("damaged"), QStringLiteral("Damaged / Broken Pack") },
        { QStringLiteral("wrong_item"), QStringLiteral("Wrong Item Received") },
        { QStringLiteral("excess"), QStringLiteral("Excess / Slow Moving Stock") },
    };
    return list;
}

Preparation prepare(const JsonMap &row, const std::optional<Product> &product)
{
    Preparation p;
    p.itemName = firstText(row, { "item_name_snapshot", "catalog_product_name" }).value_or(QStringLiteral("Item"));
    p.supplierName = firstText(row, { "supplier_name" }).value_or(QStringLiteral("Supplier"));
    p.batchNumber = firstText(row, { "batch_number" }).value_or(QString());
    p.unitCost = number(row, "unit_cost");
    // The row's purchase unit wins over its catalogue unit, then comes the product's unit, and
    // "pcs" only when all are blank.
    if (auto unit = firstText(row, { "purchase_unit", "catalog_unit" }))
        p.unit = *unit;
    else if (product && !product->unit.isEmpty())
        p.unit = product->unit;
    else
        p.unit = QStringLiteral("pcs");
    p.billQuantity = number(row, "purchased_quantity");
    // With a batch number only that batch's stock can go back; without one the limit is the stock
    // of the whole product.
    p.availableQuantity
        = p.batchNumber.isEmpty() ? number(row, "product_current_stock") : number(row, "current_batch_stock");
    p.billNumber = firstText(row, { "bill_number" }).value_or(QStringLiteral("N/A"));
    p.expiry = parseDate(at(row, "expiry_date"));
    p.inward = parseDate(at(row, "purchase_date"));
    // Stock on hand sets the limit, and the billed quantity serves only when no stock is recorded.
    // With 0 available and 24 billed the maximum is 24; with neither it is 1.
    if (p.availableQuantity > 0)
        p.maximum = p.availableQuantity;
    else if (p.billQuantity > 0)
        p.maximum = p.billQuantity;
    else
        p.maximum = 1;
    // The same order of cases as for the maximum, capped at 10, so the proposal never exceeds it:
    // 24 gives 10, 4 gives 4.
    if (p.availableQuantity > 0)
        p.firstQuantity = std::min(p.availableQuantity, 10.0);
    else if (p.billQuantity > 0)
        p.firstQuantity = std::min(p.billQuantity, 10.0);
    else
        p.firstQuantity = 1;
    return p;
}

QString returnNumber(const QDateTime &now)
{
    // Dropping the first five digits of the millisecond count shortens the number: 1700000012345
    // becomes "DN-00012345".
    return QStringLiteral("DN-") + QString::number(now.toMSecsSinceEpoch()).mid(5);
}

Draft buildReturn(const JsonMap &row, const std::optional<Product> &product, const Preparation &prep,
    const QString &status, double quantity, double rate, const QString &reason, const QString &notes,
    const QDateTime &now)
{
    Draft draft;
    // Kept in a variable because the item's return_id has to repeat it; that is what ties the item
    // to its record.
    const QString id = newUuid();
    JsonMap &r = draft.record;
    r = JsonMap::object();
    r["id"] = toStdString(id);
    r["return_number"] = toStdString(returnNumber(now));
    // The supplier fields are copied as JSON values, so a null in the source row stays null and
    // does not turn into the fallback name from prepare.
    r["supplier_id"] = at(row, "supplier_id");
    r["supplier_name"] = at(row, "supplier_name");
    r["supplier_phone"] = at(row, "supplier_phone");
    r["supplier_gstin"] = at(row, "supplier_gstin");
    r["date"] = toStdString(now.toString(Qt::ISODateWithMs));
    r["status"] = toStdString(status);
    // Uses the quantity and rate as passed in, without checking them against prep. The draft has a
    // single item, so this total must equal the item's own.
    r["total_amount"] = quantity * rate;
    r["notes"] = toStdString(notes.trimmed());
    r["settlement_type"] = "credit_note";

    JsonMap &i = draft.item;
    i = JsonMap::object();
    i["id"] = toStdString(newUuid());
    i["return_id"] = toStdString(id);
    QString productId = valueText(at(row, "product_id"));
    // The product's id steps in only when the row has none or a null; an empty text in the row is
    // kept.
    if (at(row, "product_id").is_null() && product)
        productId = product->id;
    i["product_id"] = toStdString(productId);
    i["product_name"] = toStdString(prep.itemName);
    i["purchase_id"] = at(row, "purchase_id");
    i["purchase_item_id"] = at(row, "purchase_item_id");
    // Taken from the row and not from prep, where a missing batch number has already become empty
    // text.
    i["batch_number"] = at(row, "batch_number");
    i["expiry_date"] = at(row, "expiry_date");
    i["quantity"] = quantity;
    i["unit_cost"] = rate;
    i["total"] = quantity * rate;
    i["reason"] = toStdString(reason);
    return draft;
}

bool isDispatched(const JsonMap &registerRow)
{
    // The case of the stored status does not matter, and a row without a status counts as not
    // dispatched.
    return valueText(at(registerRow, "status")).toLower() == QLatin1String("dispatched");
}

} // namespace tarvello::supplier_returns
