// Quantity text for screens and printed documents: whole packs and loose sub-units,
// kilograms and grams, litres and millilitres.
#pragma once

#include <QtCore/QString>

#include <optional>

namespace tarvello {

class QuantityFormatter
{
public:
    QuantityFormatter() = delete;

    // The text of `quantity` in `unit`.
    //
    // Invoice style (`isInvoice`, printed documents): kilograms and litres split into
    // "1 kg 250 gm" / "1 L 250 ml"; grams and millilitres of 10 or more likewise ("1 kg
    // 500 gm", "250 gm", "12.5 gm"); any other unit prints the number alone ("2.5").
    // Stock style (stock displays): a pack splits into "2 strip + 5 tablet" when
    // `secondaryUnit` is set and `conversionRate` is above 1; kilograms and litres as
    // above; otherwise the number with two decimals (none when whole) and the unit as
    // passed ("2.50 pcs").
    //
    // Rounding the remainder never prints a full next unit: 1.9996 kg is "2 kg", not
    // "1 kg 1000 gm", and 2.96 strips of 10 are "3 strip". Negative quantities print as
    // zero in the split forms; non-finite quantities print as zero.
    static QString formatQuantity(const QString &unit, std::optional<double> conversionRate,
        const std::optional<QString> &secondaryUnit, double quantity, bool isInvoice = true);

    // The formatter's own unit families (narrower than the unit catalogue's spellings).
    static bool isWeightUnit(const QString &unit); // kg, kilo, kilogram, kgs
    static bool isVolumeUnit(const QString &unit); // l, ltr, litre, liter, litres
    static bool isGramUnit(const QString &unit); // g, gm, gms, gram, grams
    static bool isMlUnit(const QString &unit); // ml, milliliter, millilitre, mls
};

} // namespace tarvello
