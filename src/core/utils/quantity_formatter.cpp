// Quantity text in the invoice and stock styles.
#include "core/utils/quantity_formatter.h"

#include "core/utils/money.h"

#include <QtCore/QStringList>

#include <cmath>

namespace tarvello {

namespace {

bool isOneOf(const QString &unit, std::initializer_list<const char *> spellings)
{
    const QString u = unit.trimmed().toLower();
    for (const char *spelling : spellings) {
        if (u == QLatin1String(spelling))
            return true;
    }
    return false;
}

// A whole number in plain decimal form (no grouping, no exponent).
QString wholeText(double value)
{
    const QString text = QString::number(value, 'f', 0);
    return text == QLatin1String("-0") ? QStringLiteral("0") : text;
}

bool isWhole(double value)
{
    return value == std::floor(value);
}

// `decimals` places after rounding halves away from zero; never "-0.00".
QString fixedText(double value, int decimals)
{
    double rounded = roundToDecimals(value, decimals);
    if (rounded == 0)
        rounded = 0;
    return QString::number(rounded, 'f', decimals);
}

// A quantity split into whole big units and the rounded remainder in small units,
// carrying into the next big unit when the remainder rounds up to a whole one.
struct Split
{
    double whole = 0;
    double rest = 0;
};

Split splitQuantity(double value, double smallPerBig)
{
    Split split;
    split.whole = std::floor(value);
    split.rest = roundHalfAwayFromZero((value - split.whole) * smallPerBig);
    if (split.rest >= smallPerBig) {
        split.whole += 1;
        split.rest -= smallPerBig;
    }
    return split;
}

// "1 kg 250 gm", "2 kg", "500 gm", else "0 kg" (also for negative values).
QString bigSmallText(double value, const char *big, const char *small)
{
    const Split split = splitQuantity(value, 1000);
    const QString bigUnit = QLatin1Char(' ') + QLatin1String(big);
    const QString smallUnit = QLatin1Char(' ') + QLatin1String(small);
    if (split.whole > 0 && split.rest > 0)
        return wholeText(split.whole) + bigUnit + QLatin1Char(' ') + wholeText(split.rest) + smallUnit;
    if (split.whole > 0)
        return wholeText(split.whole) + bigUnit;
    if (split.whole == 0 && split.rest > 0)
        return wholeText(split.rest) + smallUnit;
    return QStringLiteral("0") + bigUnit;
}

// Grams (or millilitres) of 10 or more on a printed document.
QString smallUnitInvoiceText(double q, const char *big, const char *small)
{
    const QString smallUnit = QLatin1Char(' ') + QLatin1String(small);
    // Below 1000 the text keeps one decimal; a value that rounds to 1000.0 belongs to
    // the big unit.
    const double shown = isWhole(q) ? q : roundToDecimals(q, 1);
    if (shown >= 1000) {
        double whole = std::floor(q / 1000);
        double rest = roundHalfAwayFromZero(std::fmod(q, 1000));
        if (rest >= 1000) {
            whole += 1;
            rest -= 1000;
        }
        const QString bigText = wholeText(whole) + QLatin1Char(' ') + QLatin1String(big);
        return rest > 0 ? bigText + QLatin1Char(' ') + wholeText(rest) + smallUnit : bigText;
    }
    return (isWhole(q) ? wholeText(q) : fixedText(q, 1)) + smallUnit;
}

// The number alone: whole as an integer, else two decimals without a final ".00" or
// final zero ("2.5", "2.25", "10").
QString plainNumberText(double q)
{
    if (isWhole(q))
        return wholeText(q);
    QString text = fixedText(q, 2);
    if (text.endsWith(QLatin1String(".00")))
        return text.left(text.size() - 3);
    if (text.endsWith(QLatin1Char('0')))
        text.chop(1);
    return text;
}

} // namespace

QString QuantityFormatter::formatQuantity(const QString &unit, std::optional<double> conversionRate,
    const std::optional<QString> &secondaryUnit, double quantity, bool isInvoice)
{
    const double q = std::isfinite(quantity) ? quantity : 0.0;
    if (isInvoice) {
        if (isWeightUnit(unit))
            return bigSmallText(q, "kg", "gm");
        if (isVolumeUnit(unit))
            return bigSmallText(q, "L", "ml");
        if (isGramUnit(unit) && q >= 10)
            return smallUnitInvoiceText(q, "kg", "gm");
        if (isMlUnit(unit) && q >= 10)
            return smallUnitInvoiceText(q, "L", "ml");
        return plainNumberText(q);
    }

    const double rate = conversionRate.value_or(1.0);
    if (secondaryUnit && !secondaryUnit->trimmed().isEmpty() && std::isfinite(rate) && rate > 1) {
        const Split split = splitQuantity(q, rate);
        const QString packs = wholeText(split.whole) + QLatin1Char(' ') + unit;
        const QString loose = wholeText(split.rest) + QLatin1Char(' ') + *secondaryUnit;
        if (split.whole > 0 && split.rest > 0)
            return packs + QStringLiteral(" + ") + loose;
        if (split.whole > 0)
            return packs;
        if (split.whole == 0 && split.rest > 0)
            return loose;
        return QStringLiteral("0 ") + unit;
    }
    if (isWeightUnit(unit))
        return bigSmallText(q, "kg", "gm");
    if (isVolumeUnit(unit))
        return bigSmallText(q, "L", "ml");
    return (isWhole(q) ? wholeText(q) : fixedText(q, 2)) + QLatin1Char(' ') + unit;
}

bool QuantityFormatter::isWeightUnit(const QString &unit)
{
    return isOneOf(unit, { "kg", "kilo", "kilogram", "kgs" });
}

bool QuantityFormatter::isVolumeUnit(const QString &unit)
{
    return isOneOf(unit, { "l", "ltr", "litre", "liter", "litres" });
}

bool QuantityFormatter::isGramUnit(const QString &unit)
{
    return isOneOf(unit, { "g", "gm", "gms", "gram", "grams" });
}

bool QuantityFormatter::isMlUnit(const QString &unit)
{
    return isOneOf(unit, { "ml", "milliliter", "millilitre", "mls" });
}

} // namespace tarvello
