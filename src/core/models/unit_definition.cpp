// The unit catalogue and its rules.
#include "core/models/unit_definition.h"

#include <QtCore/QHash>
#include <QtCore/QRegularExpression>

#include <cmath>

namespace tarvello {

namespace {

// One row of the constant table, held as plain UTF-16 literals until Catalogue turns them into
// strings. A row has room for five aliases, and a sixth does not compile.
struct UnitRow
{
    const char16_t *code;
    const char16_t *name;
    const char16_t *symbol; // nullptr: the same as the code
    UnitDimension dimension;
    double factor; // 0: no factor
    const char16_t *aliases[5]; // unused places are null
};

using D = UnitDimension;

// Listing order of the picker. Factors are in the dimension's base unit.
const UnitRow unitRows[] = {
    { u"pcs", u"Piece", u"pcs", D::count, 1, { u"pc", u"piece", u"pieces" } },
    { u"unit", u"Unit", u"unit", D::count, 1, { u"units" } },
    { u"pair", u"Pair", u"pair", D::count, 2, { u"pairs" } },
    { u"dozen", u"Dozen", u"dozen", D::count, 12, { u"doz" } },
    { u"score", u"Score (20 pieces)", u"score", D::count, 20, {} },

    { u"tonne", u"Tonne", u"t", D::mass, 1000000, { u"metric ton", u"metric tonne" } },
    { u"quintal", u"Quintal", u"q", D::mass, 100000, { u"quintals" } },
    { u"kg", u"Kilogram", u"kg", D::mass, 1000, { u"kilo", u"kilogram", u"kilograms", u"kgs" } },
    { u"g", u"Gram", u"g", D::mass, 1, { u"gm", u"gms", u"gram", u"grams" } },
    { u"mg", u"Milligram", u"mg", D::mass, 0.001, { u"milligram", u"milligrams" } },
    { u"lb", u"Pound", u"lb", D::mass, 453.59237, { u"lbs", u"pound", u"pounds" } },

    { u"kl", u"Kilolitre", u"kL", D::volume, 1000000, { u"kiloliter", u"kilolitre" } },
    { u"ltr", u"Litre", u"L", D::volume, 1000, { u"l", u"litre", u"liter", u"litres", u"liters" } },
    { u"ml", u"Millilitre", u"ml", D::volume, 1, { u"millilitre", u"milliliter", u"mls" } },
    { u"cc", u"Cubic centimetre", u"cc", D::volume, 1, { u"cm3", u"cm³" } },
    { u"drop", u"Drop", nullptr, D::package, 0, { u"drops" } },

    { u"km", u"Kilometre", u"km", D::length, 1000000, { u"kilometer", u"kilometre" } },
    { u"m", u"Metre", u"m", D::length, 1000, { u"meter", u"metre", u"meters", u"metres" } },
    { u"cm", u"Centimetre", u"cm", D::length, 10, { u"centimeter", u"centimetre" } },
    { u"mm", u"Millimetre", u"mm", D::length, 1, { u"millimeter", u"millimetre" } },
    { u"inch", u"Inch", u"in", D::length, 25.4, { u"inches", u"in" } },
    { u"ft", u"Foot", u"ft", D::length, 304.8, { u"feet" } },

    { u"sqm", u"Square metre", u"m²", D::area, 10000, { u"sq m", u"square meter", u"square metre" } },
    { u"sqft", u"Square foot", u"ft²", D::area, 929.0304, { u"sq ft", u"square feet", u"square foot" } },

    { u"seconds", u"Second", u"sec", D::time, 1, { u"second", u"s" } },
    { u"minutes", u"Minute", u"min", D::time, 60, { u"minute", u"mins" } },
    { u"hours", u"Hour", u"hr", D::time, 3600, { u"hour", u"hrs" } },
    { u"day", u"Day", u"day", D::time, 86400, { u"days" } },

    { u"job", u"Job", nullptr, D::service, 0, { u"jobs" } },
    { u"visit", u"Visit", nullptr, D::service, 0, { u"visits" } },
    { u"fixed", u"Fixed charge", nullptr, D::service, 0, {} },
    { u"service", u"Service", nullptr, D::service, 0, { u"services" } },
    { u"session", u"Session", nullptr, D::service, 0, { u"sessions" } },

    { u"box", u"Box", nullptr, D::package, 0, { u"boxes" } },
    { u"carton", u"Carton", nullptr, D::package, 0, { u"cartons", u"case" } },
    { u"pack", u"Pack", nullptr, D::package, 0, { u"packs" } },
    { u"packet", u"Packet", nullptr, D::package, 0, { u"packets", u"pkt" } },
    { u"bag", u"Bag", nullptr, D::package, 0, { u"bags" } },
    { u"strip", u"Strip", nullptr, D::package, 0, { u"strips" } },
    { u"tablet", u"Tablet", nullptr, D::package, 0, { u"tab", u"tabs", u"tablets" } },
    { u"capsule", u"Capsule", nullptr, D::package, 0, { u"cap", u"caps", u"capsules" } },
    { u"bottle", u"Bottle", nullptr, D::package, 0, { u"bottles" } },
    { u"vial", u"Vial", nullptr, D::package, 0, { u"vials" } },
    { u"ampoule", u"Ampoule", nullptr, D::package, 0, { u"amp", u"amps", u"ampoules" } },
    { u"tube", u"Tube", nullptr, D::package, 0, { u"tubes" } },
    { u"jar", u"Jar", nullptr, D::package, 0, { u"jars" } },
    { u"sachet", u"Sachet", nullptr, D::package, 0, { u"sachets" } },
    { u"pouch", u"Pouch", nullptr, D::package, 0, { u"pouches" } },
    { u"set", u"Set", nullptr, D::package, 0, { u"sets" } },
    { u"roll", u"Roll", nullptr, D::package, 0, { u"rolls" } },
    { u"can", u"Can", nullptr, D::package, 0, { u"cans" } },
    { u"crate", u"Crate", nullptr, D::package, 0, { u"crates" } },
    { u"blister", u"Blister", nullptr, D::package, 0, { u"blisters" } },
    { u"tray", u"Tray", nullptr, D::package, 0, { u"trays" } },
};

QString fromUtf16(const char16_t *text)
{
    return QString::fromUtf16(text);
}

// The table in its usable form: the units in listing order, plus an index from each accepted
// spelling to a position in that list. It is filled once by the constructor and then only read.
struct Catalogue
{
    QList<UnitDefinition> units;
    QHash<QString, qsizetype> bySpelling; // lower-case spelling -> first row that has it

    Catalogue()
    {
        for (const UnitRow &row : unitRows) {
            UnitDefinition unit;
            unit.code = fromUtf16(row.code);
            unit.name = fromUtf16(row.name);
            unit.symbol = row.symbol ? fromUtf16(row.symbol) : unit.code;
            unit.dimension = row.dimension;
            // Rows with factor 0 leave baseFactor unset, which is how convert() knows that a box
            // or a job has no fixed size. It also keeps a zero out of the division there.
            if (row.factor > 0)
                unit.baseFactor = row.factor;
            for (const char16_t *alias : row.aliases) {
                if (alias)
                    unit.aliases.append(fromUtf16(alias));
            }
            units.append(unit);
        }
        // The index is built from list positions in a second pass, not from pointers taken while
        // appending, because a growing list may move its elements.
        for (qsizetype i = 0; i < units.size(); ++i) {
            const UnitDefinition &unit = units.at(i);
            // Code, name and symbol are all accepted as input, lower-cased to match the lookup in
            // find(). The litre row, for example, answers to "ltr", "litre" and, from its symbol
            // "L", "l".
            QStringList spellings { unit.code.toLower(), unit.name.toLower(), unit.symbol.toLower() };
            for (const QString &alias : unit.aliases)
                spellings.append(alias.toLower());
            for (const QString &spelling : std::as_const(spellings)) {
                // The first row to claim a spelling keeps it, so a row added later in the table
                // cannot take over an existing spelling. Repeats within a row, such as code and
                // symbol both "kg", are dropped here too.
                if (!bySpelling.contains(spelling))
                    bySpelling.insert(spelling, i);
            }
        }
    }
};

const Catalogue &catalogue()
{
    // Built on first use, with initialisation that is thread-safe by the language. Since it is
    // const and lives until the program ends, the references and pointers handed out by units()
    // and find() stay valid.
    static const Catalogue instance;
    return instance;
}

// Expects a code that normalize() has already produced: the comparison is exact, so "Boxes" or
// "case" would not match here.
bool isPackCode(const QString &code)
{
    static const QStringList packCodes { QStringLiteral("strip"), QStringLiteral("box"), QStringLiteral("carton"),
        QStringLiteral("pack"), QStringLiteral("blister"), QStringLiteral("tray"), QStringLiteral("crate") };
    return packCodes.contains(code);
}

// One rule tying a pattern to the units offered for it, the preferred unit first. The patterns are
// lower case and case-sensitive, so the text must be lower-cased before matching.
struct Suggestion
{
    bool onNameToo; // matched on "category name" rather than the category alone
    QRegularExpression pattern;
    QStringList codes;
};

QStringList codes(std::initializer_list<const char *> list)
{
    QStringList result;
    for (const char *code : list)
        result.append(QLatin1String(code));
    return result;
}

// Order is part of the meaning, as suggestedFor() takes the first rule that matches. "medicine
// cough syrup" hits the syrup rule before the tablet rule and so offers bottle first. The patterns
// match anywhere in the text, not only whole words. Each list must keep at least one code, because
// defaultFor() takes the first.
const QList<Suggestion> &suggestions()
{
    static const QList<Suggestion> list {
        { true,
            QRegularExpression(QStringLiteral("face\\s*wash|lotion|cream|ointment|gel|shampoo|conditioner|toothpaste")),
            codes({ "pcs", "bottle", "tube", "jar", "g", "ml" }) },
        { true, QRegularExpression(QStringLiteral("syrup|eye\\s*drop|ear\\s*drop|injection|solution|suspension|drops")),
            codes({ "bottle", "ml", "vial", "ampoule", "drop", "pcs" }) },
        { true, QRegularExpression(QStringLiteral("tablet|capsule|medicine|pharma|drug")),
            codes({ "strip", "tablet", "capsule", "box", "bottle", "pcs" }) },
        { false, QRegularExpression(QStringLiteral("personal\\s*care|cosmetic|beauty")),
            codes({ "pcs", "bottle", "tube", "jar", "g", "ml" }) },
        { false, QRegularExpression(QStringLiteral("pharmacy|medical")),
            codes({ "pcs", "strip", "tablet", "bottle", "ml", "g", "box" }) },
        { false, QRegularExpression(QStringLiteral("grocery|grain|pulse|spice|oil|dairy|bakery|beverage|snack")),
            codes({ "kg", "g", "pcs", "packet", "bag", "box", "ltr", "ml" }) },
        { false, QRegularExpression(QStringLiteral("electronic|mobile|laptop|accessor|appliance|hardware")),
            codes({ "pcs", "unit", "box", "set", "pair" }) },
        { false, QRegularExpression(QStringLiteral("cloth|apparel|footwear|fashion")),
            codes({ "pcs", "pair", "set", "dozen" }) },
        { false, QRegularExpression(QStringLiteral("service|consult|repair|install|mainten|labor|labour")),
            codes({ "job", "hours", "visit", "fixed", "session" }) },
    };
    return list;
}

// Indexes into suggestions() that defaultFor() consults, and the unit each gives.
struct DefaultRule
{
    // A zero-based position, so inserting, removing or moving a rule in suggestions() means
    // changing these numbers too.
    int suggestion;
    const char *unit;
};
// Index 5 is the grocery rule and 8 the service rule. The rules left out are still reached through
// suggestedFor() at the end of defaultFor().
const DefaultRule defaultRules[] = { { 0, "pcs" }, { 1, "bottle" }, { 2, "strip" }, { 5, "kg" }, { 8, "job" } };

// Plain case-sensitive substring search, so the caller passes lower-case text. "inject" also finds
// "injection".
bool containsAny(const QString &text, std::initializer_list<const char *> words)
{
    for (const char *word : words) {
        if (text.contains(QLatin1String(word)))
            return true;
    }
    return false;
}

} // namespace

QString unitDimensionName(UnitDimension dimension)
{
    switch (dimension) {
    case UnitDimension::count:
        return QStringLiteral("count");
    case UnitDimension::mass:
        return QStringLiteral("mass");
    case UnitDimension::volume:
        return QStringLiteral("volume");
    case UnitDimension::length:
        return QStringLiteral("length");
    case UnitDimension::area:
        return QStringLiteral("area");
    case UnitDimension::time:
        return QStringLiteral("time");
    case UnitDimension::package:
        return QStringLiteral("package");
    case UnitDimension::service:
        return QStringLiteral("service");
    }
    // Reached only for a value that none of the cases names. Leaving out a default label lets
    // compilers warn when an enumerator has no case.
    return QStringLiteral("count");
}

QString unitDimensionText(UnitDimension dimension)
{
    return QStringLiteral("UnitDimension.") + unitDimensionName(dimension);
}

const QList<UnitDefinition> &UnitCatalog::units()
{
    return catalogue().units;
}

// Trims and lower-cases before the lookup, so " KGS " finds the kg row. Gives null for blank or
// unknown text. The pointer refers into the shared catalogue, so callers must not delete it.
const UnitDefinition *UnitCatalog::find(const QString &unit)
{
    const QString spelling = unit.trimmed().toLower();
    if (spelling.isEmpty())
        return nullptr;
    const Catalogue &all = catalogue();
    const auto it = all.bySpelling.constFind(spelling);
    return it == all.bySpelling.constEnd() ? nullptr : &all.units.at(*it);
}

QString UnitCatalog::normalize(const QString &unit)
{
    const UnitDefinition *found = find(unit);
    // An unknown unit is kept in trimmed lower case instead of being rejected, so "Bundle "
    // becomes "bundle" and two spellings that differ only in case still compare equal.
    return found ? found->code : unit.trimmed().toLower();
}

// Scales through the dimension's base unit, without rounding. It gives nothing when either unit is
// unknown, when the dimensions differ, or when a unit has no factor. Box to strip therefore gives
// nothing although both are packages, and so does drop to ml.
std::optional<double> UnitCatalog::convert(const QString &from, const QString &to, double quantity)
{
    const UnitDefinition *source = find(from);
    const UnitDefinition *target = find(to);
    // The null checks must stay first, since the later conditions dereference both pointers.
    if (!source || !target || source->dimension != target->dimension || !source->baseFactor || !target->baseFactor)
        return std::nullopt;
    // Multiplying by the source factor gives base units, and dividing by the target factor leaves
    // them. 500 g to kg is 500 * 1 / 1000 = 0.5, and 2 dozen to pcs is 2 * 12 / 1 = 24.
    return quantity * *source->baseFactor / *target->baseFactor;
}

// Returns the message to show, or nothing when the input is acceptable. The checks run in order
// and the first failure decides, so only one message comes back at a time.
std::optional<QString> UnitCatalog::validatePackConversion(
    const QString &packQuantity, const QString &subUnit, const QString &stockUnit)
{
    const QString quantityText = packQuantity.trimmed();
    // The pack quantity is optional. When it is blank, the units are not looked at.
    if (quantityText.isEmpty())
        return std::nullopt;
    bool ok = false;
    const double quantity = quantityText.toDouble(&ok);
    if (!ok || !std::isfinite(quantity) || quantity <= 1)
        return QStringLiteral("Enter a finite pack quantity greater than 1, or leave it blank.");
    if (subUnit.trimmed().isEmpty())
        return QStringLiteral("Choose the contained/sub-unit before entering a pack quantity.");
    // Comparing normalised codes catches different spellings of one unit, such as "Strips" and
    // "strip". It runs before the conversion check because kg to kg also converts and would
    // otherwise get the less fitting message below.
    if (normalize(stockUnit) == normalize(subUnit))
        return QStringLiteral("Stock unit and sub-unit must be different.");
    // The quantity 1 is only a probe: what counts is whether a result exists, not its value. kg
    // with g is refused because the factor 1000 is already known, while box with strip passes.
    if (convert(stockUnit, subUnit, 1))
        return QStringLiteral("These units already have a standard conversion. Leave pack quantity blank.");
    return std::nullopt;
}

// Normalising first lets aliases count, so "case" becomes carton and gives true.
bool UnitCatalog::isPackOrStripUnit(const QString &unit)
{
    return isPackCode(normalize(unit));
}

// Picks the units to offer for an item, from the first matching rule. The item's own category
// takes precedence over the business category, which is used only when the former is blank.
QStringList UnitCatalog::suggestedFor(
    const std::optional<QString> &businessCategory, const QString &itemCategory, const QString &itemName)
{
    const QString category = itemCategory.trimmed().isEmpty() ? businessCategory.value_or(QString()) : itemCategory;
    const QString c = category.toLower();
    // The item name joins in only for rules marked onNameToo. The others see the category alone,
    // so an item named "Mobile cover" in the category "Gifts" does not match the electronics rule.
    const QString cn = c + QLatin1Char(' ') + itemName.toLower();
    for (const Suggestion &suggestion : suggestions()) {
        if (suggestion.pattern.match(suggestion.onNameToo ? cn : c).hasMatch())
            return suggestion.codes;
    }
    // The general list for items no rule recognises. Its first code makes pcs the final default in
    // defaultFor().
    return codes({ "pcs", "kg", "g", "ltr", "ml", "packet", "box", "unit" });
}

// Picks one unit in two stages: first the fixed rules on the item's own category and name, then
// the first unit of suggestedFor(). With no category, the name "Rice" and the business category
// "Grocery", no fixed rule matches, and the second stage gives kg.
QString UnitCatalog::defaultFor(
    const QString &itemCategory, const QString &itemName, const std::optional<QString> &businessCategory)
{
    // The business category is left out here on purpose of order: the item's own texts get the
    // first say, and the business category counts only in the fallback below.
    const QString c = itemCategory.toLower();
    const QString cn = c + QLatin1Char(' ') + itemName.toLower();
    for (const DefaultRule &rule : defaultRules) {
        const Suggestion &suggestion = suggestions().at(rule.suggestion);
        if (suggestion.pattern.match(suggestion.onNameToo ? cn : c).hasMatch())
            return QLatin1String(rule.unit);
    }
    // constFirst() needs a non-empty list, which holds because both the rule lists and the general
    // list have entries.
    return suggestedFor(businessCategory, itemCategory, itemName).constFirst();
}

// Guesses what a pack contains, from its unit and from words in the item's category and name.
// Gives nothing for units that are not packs, such as kg or bottle.
std::optional<QString> UnitCatalog::defaultSubUnitFor(
    const QString &itemCategory, const QString &itemName, const QString &unit)
{
    const QString code = normalize(unit);
    if (!isPackCode(code))
        return std::nullopt;
    // Category and name are searched as one text, so a word in either decides.
    const QString t = (itemCategory + QLatin1Char(' ') + itemName).toLower();
    // A strip or blister holds tablets unless the text contains "cap", which covers "caps" and
    // "capsules" alike.
    if (code == QLatin1String("strip") || code == QLatin1String("blister"))
        return t.contains(QLatin1String("cap")) ? QStringLiteral("capsule") : QStringLiteral("tablet");
    // The tests run from top to bottom and the first hit wins, so a box of "Injection suspension"
    // gives bottle, not vial.
    if (code == QLatin1String("box") || code == QLatin1String("carton") || code == QLatin1String("pack")) {
        if (containsAny(t, { "syrup", "liquid", "suspension", "drop" }))
            return QStringLiteral("bottle");
        if (containsAny(t, { "inject", "vial" }))
            return QStringLiteral("vial");
        if (containsAny(t, { "ointment", "cream", "gel" }))
            return QStringLiteral("tube");
        if (t.contains(QLatin1String("capsule")))
            return QStringLiteral("capsule");
        // With no telling word, an outer pack is taken to hold strips. Calling this again with
        // strip then leads to tablet or capsule.
        return QStringLiteral("strip");
    }
    return QStringLiteral("pcs"); // tray and crate
}

} // namespace tarvello
