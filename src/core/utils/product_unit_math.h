// Per-unit price, stock and unit choices of a product sold in other units than its stock
// unit: the kg/g and ltr/ml partners, catalogue conversions and the sub-unit of a pack.
#pragma once

#include <QtCore/QString>
#include <QtCore/QStringList>

#include <optional>

namespace tarvello {

struct Product;

class ProductUnitMath
{
public:
    ProductUnitMath() = delete;

    // Stock units in one `unit`: 1 for the stock unit itself, the catalogue conversion
    // (0.001 for "g" of a product kept in "kg"), 1 ÷ rate for the pack's sub-unit;
    // nothing when the unit cannot be used for this product.
    static std::optional<double> stockUnitsPerUnit(const Product &product, const QString &unit);

    // `pricePerStockUnit` expressed per `unit`; nothing when the unit cannot be used.
    static std::optional<double> stockPriceInUnit(
        const Product &product, const QString &unit, double pricePerStockUnit);

    // The selling price per `unit`, taking the MRP when the product has no selling
    // price, and 0 when it has neither.
    static std::optional<double> sellingPrice(const Product &product, const QString &unit);

    // The stock expressed in `unit`; nothing when the unit cannot be used.
    static std::optional<double> availableQuantity(const Product &product, const QString &unit);

    // The units a line of this product may be sold in: the stock unit, its kg/g or
    // ltr/ml partner, then the pack's sub-unit. Never empty.
    static QStringList saleUnits(const Product &product);

    // A rate for an editable field: two decimals when it has at most two ("12.50"),
    // else up to six without trailing zeros ("0.333333"). Non-finite gives "0.00".
    static QString displayRate(double rate);

    // A quantity for an editable field: "3" for 3.0, else the shortest text that reads
    // back as the same number ("2.5"). Non-finite gives "0".
    static QString editableQuantity(double quantity);
};

} // namespace tarvello
