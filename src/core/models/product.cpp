// The product record.
#include "core/models/product.h"

#include "core/models/product_batch.h"
#include "core/models/record_fields.h"
#include "core/utils/quantity_formatter.h"

#include <QtCore/QStringList>

#include <nlohmann/json.hpp>

namespace tarvello {

namespace {

// Turns rows of the products table into Product values and back, and answers questions about a
// product's price and stock. Both public readers go through one private reader, which settles
// defaults, picks the stock figure and cleans the tags in the same pass. Writing is a plain
// column-by-column dump, so what reading inferred is stored as fact on the next save. Edits work
// on copies, and a product holds no link to the row it came from.
constexpr const char *kProductRecord = "product";
const QLatin1String returnedTag("returned_to_supplier");

// Compares whole trimmed tags, so a longer tag that merely contains the text survives. Blank
// entries go too: "a, returned_to_supplier,,b" becomes "a,b".
std::optional<QString> withoutReturnedTag(const QString &tags)
{
    QStringList kept;
    for (const QString &part : tags.split(QLatin1Char(','))) {
        const QString tag = part.trimmed();
        if (!tag.isEmpty() && tag != returnedTag)
            kept.append(tag);
    }
    // None rather than an empty text, the same form the reader gives to empty tags.
    if (kept.isEmpty())
        return std::nullopt;
    return kept.join(QLatin1Char(','));
}

// Expiry dates go through the batch parser, unlike the timestamps of the record, which are read as
// ISO date-times. An absent value gives none.
std::optional<QDateTime> safeDate(const JsonMap &map, const char *key)
{
    const JsonMap *value = fields::valueOf(map, key);
    return value ? ProductBatch::parseDateSafe(*value) : std::nullopt;
}

// For fields that always hold a value. Type deduction picks between the two overloads: an optional
// field cannot match this one, a plain field cannot match the other.
template<typename T> void replace(T &field, const std::optional<T> &change)
{
    if (change)
        field = *change;
}

// For fields that may be absent. An unset change means "keep", so a field that holds a value
// cannot be put back to none this way.
template<typename T> void replace(std::optional<T> &field, const std::optional<T> &change)
{
    if (change)
        field = change;
}

} // namespace

Product Product::fromMap(const JsonMap &map)
{
    // The null pointer tells the reader to ask the clock itself, and only if the row has no usable
    // creation time.
    return fromMapAt(map, nullptr);
}

Product Product::fromMap(const JsonMap &map, const QDateTime &now)
{
    return fromMapAt(map, &now);
}

// The order of steps matters in two places: the stock must be known before the tags are cleaned,
// and the creation time before the update time that falls back on it.
Product Product::fromMapAt(const JsonMap &map, const QDateTime *now)
{
    Product product;
    product.id = fields::text(map, "id", QString());
    product.userId = fields::text(map, "user_id", QStringLiteral("local_default_user"));
    product.name = fields::text(map, "name", QStringLiteral("Unnamed Item"));
    product.sku = fields::text(map, "sku");
    product.barcode = fields::text(map, "barcode");
    product.category = fields::text(map, "category");
    product.brand = fields::text(map, "brand");
    product.description = fields::text(map, "description");
    product.unit = fields::text(map, "unit", QStringLiteral("pcs"));
    product.purchasePrice = fields::strictNumber(map, "purchase_price", kProductRecord).value_or(0);
    product.sellingPrice = fields::strictNumber(map, "selling_price", kProductRecord).value_or(0);
    product.mrp = fields::strictNumber(map, "mrp", kProductRecord).value_or(0);
    product.taxRate = fields::strictNumber(map, "tax_rate", kProductRecord).value_or(0);
    product.hsnCode = fields::text(map, "hsn_code");
    product.expiryDate = safeDate(map, "expiry_date");
    // Both limits stay optional, so a row without a limit remains distinct from one whose limit is
    // 0.
    product.minStock = fields::strictInteger(map, "min_stock", kProductRecord);
    product.maxStock = fields::strictInteger(map, "max_stock", kProductRecord);

    // All three keys are read before one is chosen, so a text in any of them raises the error even
    // when another key supplies the stock.
    const auto calculated = fields::strictNumber(map, "calculated_stock", kProductRecord);
    const auto current = fields::strictNumber(map, "current_stock", kProductRecord);
    const auto quantity = fields::strictNumber(map, "quantity", kProductRecord);
    // Presence decides, not size: a calculated stock of 0 wins over a current stock of 5.
    product.currentStock = calculated ? *calculated : current ? *current : quantity.value_or(0);

    product.tags = fields::text(map, "tags");
    if (product.tags && product.tags->isEmpty())
        product.tags.reset();
    // The substring test only decides whether the list is rebuilt; the helper's whole-tag
    // comparison decides what is dropped. At zero or negative stock the tag stays.
    if (product.tags && product.currentStock > 0 && product.tags->contains(returnedTag))
        product.tags = withoutReturnedTag(*product.tags);

    // An absent flag reads as true, while a present one must be the number 1, so 0 turns tracking
    // off. The active flag below follows the same rule.
    product.trackStock = !fields::valueOf(map, "track_stock") || fields::isNumberOne(map, "track_stock");
    product.imagePath = fields::text(map, "image_path");
    if (const std::optional<QDateTime> created = fields::isoDateTime(map, "created_at"))
        product.createdAt = *created;
    else
        product.createdAt = now ? *now : QDateTime::currentDateTime();
    product.updatedAt = fields::isoDateTime(map, "updated_at").value_or(product.createdAt);
    product.isActive = !fields::valueOf(map, "is_active") || fields::isNumberOne(map, "is_active");
    product.wholesalePrice = fields::strictNumber(map, "wholesale_price", kProductRecord).value_or(0);
    product.minWholesaleQty = fields::strictNumber(map, "min_wholesale_qty", kProductRecord).value_or(0);
    product.secondaryUnit = fields::text(map, "secondary_unit");
    // The fallback is 1, not 0 as for the prices: one sub-unit per stock unit means the product is
    // not a pack.
    product.conversionRate = fields::strictNumber(map, "conversion_rate", kProductRecord).value_or(1);
    product.batchNumber = fields::text(map, "batch_number");
    product.syncStatus = fields::text(map, "sync_status", QStringLiteral("local_only"));
    product.syncVersion = fields::strictInteger(map, "sync_version", kProductRecord).value_or(1);
    product.lastSyncedAt = fields::isoDateTime(map, "last_synced_at");
    product.serverUpdatedAt = fields::isoDateTime(map, "server_updated_at");
    product.deletedAt = fields::isoDateTime(map, "deleted_at");
    return product;
}

// The stock is written under current_stock alone, whichever key supplied it: a row read with
// calculated_stock 7 and current_stock 5 is written with 7.
JsonMap Product::toMap() const
{
    JsonMap map = JsonMap::object();
    map["id"] = toJson(id);
    map["user_id"] = toJson(userId);
    map["name"] = toJson(name);
    map["sku"] = toJson(sku);
    map["barcode"] = toJson(barcode);
    map["category"] = toJson(category);
    map["brand"] = toJson(brand);
    map["description"] = toJson(description);
    map["unit"] = toJson(unit);
    map["tags"] = toJson(tags);
    map["purchase_price"] = fields::numberJson(purchasePrice);
    map["selling_price"] = fields::numberJson(sellingPrice);
    map["mrp"] = fields::numberJson(mrp);
    map["tax_rate"] = fields::numberJson(taxRate);
    map["hsn_code"] = toJson(hsnCode);
    map["expiry_date"] = fields::dateTimeJson(expiryDate);
    map["current_stock"] = fields::numberJson(currentStock);
    map["min_stock"] = fields::integerJson(minStock);
    map["max_stock"] = fields::integerJson(maxStock);
    map["track_stock"] = fields::flagJson(trackStock);
    map["image_path"] = toJson(imagePath);
    map["wholesale_price"] = fields::numberJson(wholesalePrice);
    map["min_wholesale_qty"] = fields::numberJson(minWholesaleQty);
    map["secondary_unit"] = toJson(secondaryUnit);
    map["conversion_rate"] = fields::numberJson(conversionRate);
    map["batch_number"] = toJson(batchNumber);
    map["created_at"] = fields::dateTimeJson(createdAt);
    map["updated_at"] = fields::dateTimeJson(updatedAt);
    map["is_active"] = fields::flagJson(isActive);
    map["sync_status"] = toJson(syncStatus);
    map["sync_version"] = JsonMap(syncVersion);
    map["last_synced_at"] = fields::dateTimeJson(lastSyncedAt);
    map["server_updated_at"] = fields::dateTimeJson(serverUpdatedAt);
    map["deleted_at"] = fields::dateTimeJson(deletedAt);
    return map;
}

// Fields that ProductChanges does not list, such as the HSN code, maximum stock and sync state,
// carry over unchanged. Tags are not cleaned here: raising the stock leaves a returned tag in
// place until the record is next read from a row.
Product Product::copyWith(const ProductChanges &changes, const QDateTime &now) const
{
    Product copy = *this;
    replace(copy.id, changes.id);
    replace(copy.name, changes.name);
    replace(copy.sku, changes.sku);
    replace(copy.barcode, changes.barcode);
    replace(copy.category, changes.category);
    replace(copy.brand, changes.brand);
    replace(copy.description, changes.description);
    replace(copy.unit, changes.unit);
    replace(copy.tags, changes.tags);
    replace(copy.purchasePrice, changes.purchasePrice);
    replace(copy.sellingPrice, changes.sellingPrice);
    replace(copy.mrp, changes.mrp);
    replace(copy.taxRate, changes.taxRate);
    replace(copy.expiryDate, changes.expiryDate);
    replace(copy.minStock, changes.minStock);
    replace(copy.currentStock, changes.currentStock);
    replace(copy.wholesalePrice, changes.wholesalePrice);
    replace(copy.minWholesaleQty, changes.minWholesaleQty);
    replace(copy.secondaryUnit, changes.secondaryUnit);
    replace(copy.conversionRate, changes.conversionRate);
    replace(copy.batchNumber, changes.batchNumber);
    // Set even when no change was given.
    copy.updatedAt = now;
    return copy;
}

bool Product::isTaxInclusive() const
{
    if (tags && tags->contains(QLatin1String("tax_inclusive")))
        return true;
    // With an MRP of 100, a price of 100 or 0 counts as inclusive and 90 does not. Without a
    // positive MRP only the tag can make it so.
    return mrp > 0 && (sellingPrice <= 0 || sellingPrice >= mrp);
}

// The stock counts stock units and may be fractional: at 10 tablets a strip, 2.5 stands for two
// strips and five tablets.
QString Product::formattedStockDisplay() const
{
    return QuantityFormatter::formatQuantity(unit, conversionRate, secondaryUnit, currentStock, false);
}

} // namespace tarvello
