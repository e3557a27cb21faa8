// The unit catalogue: every unit the system knows, its spellings, conversions, pack rules
// and the units it suggests for a new item.
#pragma once

#include <QtCore/QList>
#include <QtCore/QString>
#include <QtCore/QStringList>

#include <optional>

namespace tarvello {

// Physical dimensions, in the order the unit picker shows its filters.
enum class UnitDimension { count, mass, volume, length, area, time, package, service };

// The value name ("mass") and the text form ("UnitDimension.mass").
QString unitDimensionName(UnitDimension dimension);
QString unitDimensionText(UnitDimension dimension);

// One unit of the catalogue.
struct UnitDefinition
{
    QString code; // canonical, lower case: what normalize() returns and products store
    QString name; // display name, "Kilogram"
    QString symbol; // short symbol, "kg", "L", "m²"
    UnitDimension dimension = UnitDimension::count;
    // How many base units of the dimension one of this unit is (piece, gram, millilitre,
    // millimetre, square centimetre, second). Absent for package and service units,
    // which never convert.
    std::optional<double> baseFactor;
    QStringList aliases; // further spellings, lower case
};

// The catalogue. All functions are pure and may be called from any thread.
class UnitCatalog
{
public:
    UnitCatalog() = delete;

    // The 54 units in listing order.
    static const QList<UnitDefinition> &units();

    // The unit whose code, name, symbol or alias equals the trimmed text, ignoring
    // letter case; nullptr for blank or unknown text. The pointer stays valid for the
    // life of the program.
    static const UnitDefinition *find(const QString &unit);

    // The code of the recognised unit, else the text trimmed and lower-cased.
    static QString normalize(const QString &unit);

    // `quantity` of `from` expressed in `to`; nothing when either is unknown, the
    // dimensions differ, or either unit has no factor (a box converts to nothing, not
    // even to a box).
    static std::optional<double> convert(const QString &from, const QString &to, double quantity);

    // Checks a pack definition (one stock unit holding `packQuantity` sub-units).
    // Returns the sentence to show, or nothing when the definition is acceptable; a
    // blank pack quantity is always acceptable.
    static std::optional<QString> validatePackConversion(
        const QString &packQuantity, const QString &subUnit, const QString &stockUnit);

    // Whether the unit is one of the pack units that may hold sub-units (strip, box,
    // carton, pack, blister, tray, crate).
    static bool isPackOrStripUnit(const QString &unit);

    // Units to offer for a new item, best first; never empty. A blank item category is
    // replaced by the business category.
    static QStringList suggestedFor(
        const std::optional<QString> &businessCategory, const QString &itemCategory, const QString &itemName);

    // The stock unit to preset for a new item.
    static QString defaultFor(const QString &itemCategory, const QString &itemName,
        const std::optional<QString> &businessCategory = std::nullopt);

    // The sub-unit to preset when the stock unit is a pack unit; nothing otherwise.
    static std::optional<QString> defaultSubUnitFor(
        const QString &itemCategory, const QString &itemName, const QString &unit);
};

} // namespace tarvello
