// Product unit math.
#include "core/utils/product_unit_math.h"

#include "core/models/product.h"
#include "core/models/unit_definition.h"
#include "core/utils/number_text.h"

#include <cmath>

namespace tarvello {

namespace {

// Works out prices, stock and unit choices for a product sold in units other than its stock unit.
// stockUnitsPerUnit gives the factor on which the rest builds: prices are multiplied by it and
// stock is divided by it, and an unusable unit passes through as nothing. The sub-unit of a pack
// counts only when the conversion rate is finite and above 1. The last two methods stand apart and
// only format numbers for editable fields.
bool hasPack(const Product &product)
{
    return std::isfinite(product.conversionRate) && product.conversionRate > 1;
}

QString normalizedSubUnit(const Product &product)
{
    return product.secondaryUnit ? UnitCatalog::normalize(*product.secondaryUnit) : QString();
}

} // namespace

std::optional<double> ProductUnitMath::stockUnitsPerUnit(const Product &product, const QString &unit)
{
    const QString code = UnitCatalog::normalize(unit);
    if (code == UnitCatalog::normalize(product.unit))
        return 1.0;
    // The catalogue is asked before the pack, so where both know the unit the catalogue's factor
    // wins over the product's conversion rate.
    if (const auto converted = UnitCatalog::convert(unit, product.unit, 1))
        return converted;
    const QString subUnit = normalizedSubUnit(product);
    // With 10 tablets to a strip and stock kept in strips, one tablet is 1 / 10 = 0.1 stock units.
    if (!subUnit.isEmpty() && code == subUnit && hasPack(product))
        return 1.0 / product.conversionRate;
    return std::nullopt;
}

std::optional<double> ProductUnitMath::stockPriceInUnit(
    const Product &product, const QString &unit, double pricePerStockUnit)
{
    const auto perUnit = stockUnitsPerUnit(product, unit);
    if (!perUnit)
        return std::nullopt;
    // At 500 per kg, one g is 0.001 kg and so costs 500 * 0.001 = 0.5.
    return pricePerStockUnit * *perUnit;
}

std::optional<double> ProductUnitMath::sellingPrice(const Product &product, const QString &unit)
{
    const double price = product.sellingPrice > 0 ? product.sellingPrice : product.mrp > 0 ? product.mrp : 0.0;
    return stockPriceInUnit(product, unit, price);
}

std::optional<double> ProductUnitMath::availableQuantity(const Product &product, const QString &unit)
{
    const auto perUnit = stockUnitsPerUnit(product, unit);
    if (!perUnit || *perUnit == 0)
        return std::nullopt;
    // A stock of 2.5 kg asked for in g is 2.5 / 0.001 = 2500.
    return product.currentStock / *perUnit;
}

QStringList ProductUnitMath::saleUnits(const Product &product)
{
    const QString stockUnit = UnitCatalog::normalize(product.unit);
    QStringList units { stockUnit };
    if (stockUnit == QLatin1String("kg"))
        units.append(QStringLiteral("g"));
    else if (stockUnit == QLatin1String("g"))
        units.append(QStringLiteral("kg"));
    else if (stockUnit == QLatin1String("ltr"))
        units.append(QStringLiteral("ml"));
    else if (stockUnit == QLatin1String("ml"))
        units.append(QStringLiteral("ltr"));

    const QString subUnit = normalizedSubUnit(product);
    // The contains() check keeps a sub-unit already listed, such as "g" for a product kept in
    // "kg", from appearing twice.
    if (hasPack(product) && !subUnit.isEmpty() && !units.contains(subUnit) && stockUnitsPerUnit(product, subUnit))
        units.append(subUnit);
    return units;
}

QString ProductUnitMath::displayRate(double rate)
{
    if (!std::isfinite(rate))
        return QStringLiteral("0.00");
    if (rate == 0)
        rate = 0; // no "-0.00"
    const double hundredths = rate * 100;
    // The tolerance absorbs binary error: 0.29 * 100 comes out slightly below 29 but still counts
    // as two decimals.
    if (std::abs(hundredths - std::round(hundredths)) < 1e-8)
        return QString::number(rate, 'f', 2);
    QString text = QString::number(rate, 'f', 6);
    while (text.endsWith(QLatin1Char('0')))
        text.chop(1);
    // A rate such as 2.0000001 prints as "2.000000" and is stripped to "2.", so the bare point has
    // to go too.
    if (text.endsWith(QLatin1Char('.')))
        text.chop(1);
    return text;
}

QString ProductUnitMath::editableQuantity(double quantity)
{
    if (!std::isfinite(quantity))
        return QStringLiteral("0");
    // From 1e21 on, whole numbers go to numberText for its exponent form. Smaller ones stay here,
    // since numberText would write 3 as "3.0".
    if (quantity == std::floor(quantity) && std::abs(quantity) < 1e21) {
        const QString text = QString::number(quantity, 'f', 0);
        return text == QLatin1String("-0") ? QStringLiteral("0") : text;
    }
    return numberText(quantity);
}

} // namespace tarvello
