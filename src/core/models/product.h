// One catalogue item as the products table keeps it.
#pragma once

#include "core/utils/json_map.h"

#include <QtCore/QDateTime>
#include <QtCore/QString>

#include <optional>

namespace tarvello {

// The fields Product::copyWith may replace; unset ones are kept.
struct ProductChanges
{
    std::optional<QString> id;
    std::optional<QString> name;
    std::optional<QString> sku;
    std::optional<QString> barcode;
    std::optional<QString> category;
    std::optional<QString> brand;
    std::optional<QString> description;
    std::optional<QString> unit;
    std::optional<QString> tags;
    std::optional<double> purchasePrice;
    std::optional<double> sellingPrice;
    std::optional<double> mrp;
    std::optional<double> taxRate;
    std::optional<QDateTime> expiryDate;
    std::optional<qint64> minStock;
    std::optional<double> currentStock;
    std::optional<double> wholesalePrice;
    std::optional<double> minWholesaleQty;
    std::optional<QString> secondaryUnit;
    std::optional<double> conversionRate;
    std::optional<QString> batchNumber;
};

struct Product
{
    QString id;
    QString userId = QStringLiteral("local_default_user");
    QString name = QStringLiteral("Unnamed Item");
    std::optional<QString> sku;
    std::optional<QString> barcode;
    std::optional<QString> category;
    std::optional<QString> brand;
    std::optional<QString> description;
    QString unit = QStringLiteral("pcs"); // the stock unit of stock and prices
    std::optional<QString> tags; // comma-separated
    double purchasePrice = 0; // rupees per stock unit
    double sellingPrice = 0;
    double mrp = 0;
    double taxRate = 0; // percent
    std::optional<QString> hsnCode;
    std::optional<QDateTime> expiryDate;
    std::optional<qint64> minStock;
    std::optional<qint64> maxStock;
    double currentStock = 0; // stock units
    bool trackStock = true;
    std::optional<QString> imagePath;
    QDateTime createdAt;
    QDateTime updatedAt;
    bool isActive = true;
    double wholesalePrice = 0;
    double minWholesaleQty = 0;
    std::optional<QString> secondaryUnit; // the sub-unit of a pack
    double conversionRate = 1; // sub-units in one stock unit; a pack when above 1
    std::optional<QString> batchNumber;
    QString syncStatus = QStringLiteral("local_only");
    qint64 syncVersion = 1;
    std::optional<QDateTime> lastSyncedAt;
    std::optional<QDateTime> serverUpdatedAt;
    std::optional<QDateTime> deletedAt;

    // Reads a row leniently: missing values take defaults, text keys accept any kind of
    // value (blobs decode as UTF-8), the stock comes from `calculated_stock`, else
    // `current_stock`, else `quantity`, and a product back in stock drops its
    // "returned_to_supplier" tag. Numeric keys must hold numbers: a text there raises
    // RecordFormatError (non-finite numbers read as absent). Dates that do not read fall
    // back, `created_at` to `now`.
    // A record without a creation time takes `now`; the one-argument form reads the clock
    // only for such a record.
    static Product fromMap(const JsonMap &map);
    static Product fromMap(const JsonMap &map, const QDateTime &now);

    // The 34 columns in table order; flags as 1/0, absent values as null.
    JsonMap toMap() const;

    // A copy with the given fields replaced and `updatedAt` set to `now`.
    Product copyWith(const ProductChanges &changes, const QDateTime &now = QDateTime::currentDateTime()) const;

    // Whether the selling price includes tax: tagged "tax_inclusive", or priced at or
    // above a positive MRP (or not priced, with an MRP).
    bool isTaxInclusive() const;

    // The stock in the stock style of QuantityFormatter ("2 strip + 5 tablet").
    QString formattedStockDisplay() const;

    bool operator==(const Product &other) const = default;

private:
    static Product fromMapAt(const JsonMap &map, const QDateTime *now);
};

} // namespace tarvello
