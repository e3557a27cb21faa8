// Stock-unit conversion for postings: a bill line's unit against the product's stock unit,
// and the stored form of a product's unit configuration.
#include "core/database/database_helper.h"

#include "core/database/database_errors.h"
#include "core/database/database_rows.h"
#include "core/models/unit_definition.h"
#include "core/utils/number_text.h"

#include <nlohmann/json.hpp>

#include <cmath>

namespace tarvello {

namespace {

// Gives back the unit as stored, not trimmed or normalized, so callers compare it through
// UnitCatalog::normalize. A missing or blank unit counts as "pcs".
QString stockUnitOf(const JsonMap &product)
{
    const std::optional<QString> unit = db::optText(product, "unit");
    return unit && !unit->trimmed().isEmpty() ? *unit : QStringLiteral("pcs");
}

QString nameOf(const JsonMap &product)
{
    return db::optText(product, "name").value_or(QStringLiteral("this item"));
}

// An absent rate counts as 1.0, which packRate does not accept as a pack. A rate held as text
// throws here, whereas _normalizeAndValidateUnitConfiguration parses it into a number before the
// product is stored.
double rateOf(const JsonMap &product)
{
    if (!db::has(product, "conversion_rate"))
        return 1.0;
    const JsonMap &rate = product.at("conversion_rate");
    if (!rate.is_number())
        throw DatabaseFormatError(QStringLiteral("conversion_rate of \"%1\" is not a number").arg(nameOf(product)));
    return rate.get<double>();
}

// The pack rule: the line is in the product's sub-unit and the pack holds more than one.
std::optional<double> packRate(const JsonMap &product, const QString &unit)
{
    const QString subUnit = db::optText(product, "secondary_unit").value_or(QString()).trimmed();
    // The rate is read before the units are compared, so a malformed rate throws even when the
    // line's unit is not the sub-unit.
    const double rate = rateOf(product);
    // Requiring a rate above 1.0 also keeps callers from dividing by zero, a negative number or
    // NaN.
    if (!subUnit.isEmpty() && UnitCatalog::normalize(subUnit) == UnitCatalog::normalize(unit) && rate > 1.0)
        return rate;
    return std::nullopt;
}

QString quoted(const QString &text)
{
    return QLatin1Char('"') + text + QLatin1Char('"');
}

} // namespace

// Tries the same unit, then the general catalog, then the product's own pack, so a catalog
// conversion wins over the pack rate. With stock unit "strip", sub-unit "tablet" and rate 10, 25
// tablets become 25 / 10 = 2.5 strips. If no step fits it throws, so a quantity is never posted
// unconverted in a foreign unit.
double DatabaseHelper::_quantityInStockUnit(const JsonMap &product, const QString &unit, double quantity)
{
    const QString stockUnit = stockUnitOf(product);
    if (UnitCatalog::normalize(unit) == UnitCatalog::normalize(stockUnit))
        return quantity;
    if (const auto converted = UnitCatalog::convert(unit, stockUnit, quantity))
        return *converted;
    if (const auto rate = packRate(product, unit))
        return quantity / *rate;
    throw DatabaseFormatError(QStringLiteral("Cannot convert ") + quoted(unit) + QStringLiteral(" to the stock unit ")
        + quoted(stockUnit) + QStringLiteral(" for ") + quoted(nameOf(product))
        + QStringLiteral(". Use a matching unit or configure the correct product-specific pack "
                         "conversion."));
}

// A cost per unit scales the opposite way to a quantity: with 10 tablets to a strip, 2 per tablet
// becomes 2 * 10 = 20 per strip.
double DatabaseHelper::_unitCostInStockUnit(const JsonMap &product, const QString &unit, double cost)
{
    const QString stockUnit = stockUnitOf(product);
    if (UnitCatalog::normalize(unit) == UnitCatalog::normalize(stockUnit))
        return cost;
    // Asks how many line units make one stock unit, so the arguments are swapped compared with
    // _quantityInStockUnit.
    if (const auto perStockUnit = UnitCatalog::convert(stockUnit, unit, 1.0))
        return cost * *perStockUnit;
    if (const auto rate = packRate(product, unit))
        return cost * *rate;
    throw DatabaseFormatError(QStringLiteral("Cannot price ") + quoted(unit)
        + QStringLiteral(" against the stock unit ") + quoted(stockUnit) + QStringLiteral(" for ")
        + quoted(nameOf(product)) + QLatin1Char('.'));
}

// The inverse of _unitCostInStockUnit: 20 per strip at rate 10 gives 20 / 10 = 2 per tablet.
double DatabaseHelper::_unitCostInTransactionUnit(const JsonMap &product, const QString &unit, double cost)
{
    const QString stockUnit = stockUnitOf(product);
    if (UnitCatalog::normalize(unit) == UnitCatalog::normalize(stockUnit))
        return cost;
    if (const auto perTransactionUnit = UnitCatalog::convert(unit, stockUnit, 1.0))
        return cost * *perTransactionUnit;
    if (const auto rate = packRate(product, unit))
        return cost / *rate;
    throw DatabaseFormatError(QStringLiteral("Cannot price ") + quoted(unit) + QStringLiteral(" from the stock unit ")
        + quoted(stockUnit) + QStringLiteral(" for ") + quoted(nameOf(product)) + QLatin1Char('.'));
}

// Rewrites the three unit fields in place, but only after every check has passed, so a refused
// product is left as it came in.
void DatabaseHelper::_normalizeAndValidateUnitConfiguration(JsonMap &product)
{
    const QString notFinite = QStringLiteral("Pack conversion must be a finite number.");
    const QString stockUnit = UnitCatalog::normalize(stockUnitOf(product));

    double rate = 1.0;
    if (db::has(product, "conversion_rate")) {
        const JsonMap &value = product.at("conversion_rate");
        if (value.is_number()) {
            rate = value.get<double>();
        } else {
            // A rate typed as text is accepted; blank text leaves the default of 1.0.
            const QString text = db::optText(product, "conversion_rate").value_or(QString()).trimmed();
            if (!text.isEmpty()) {
                bool ok = false;
                rate = text.toDouble(&ok);
                if (!ok) {
                    const QString word = text.toLower();
                    if (word == QLatin1String("infinity") || word == QLatin1String("-infinity")
                        || word == QLatin1String("nan"))
                        ok = true, rate = std::nan("");
                }
                if (!ok)
                    throw DatabaseFormatError(notFinite);
            }
        }
    }
    // NaN must be caught here, because it fails the "> 1.0" tests below and would be stored
    // silently as 1.0.
    if (!std::isfinite(rate))
        throw DatabaseFormatError(notFinite);

    const QString subUnit = UnitCatalog::normalize(db::optText(product, "secondary_unit").value_or(QString()));
    // Rates of 1.0 or less skip the pack check and are stored as 1.0, meaning no pack, so 0.5 or 0
    // is not refused.
    if (rate > 1.0) {
        if (const auto message = UnitCatalog::validatePackConversion(numberText(rate), subUnit, stockUnit))
            throw DatabaseFormatError(*message);
    }

    product["unit"] = stockUnit.toStdString();
    product["secondary_unit"] = subUnit.isEmpty() ? JsonMap(nullptr) : JsonMap(subUnit.toStdString());
    product["conversion_rate"] = rate > 1.0 ? rate : 1.0;
}

} // namespace tarvello
