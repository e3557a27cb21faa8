// Store-type adaptation: keyword normalisation and the per-category answers.
#include "core/services/store_adaptive_config.h"

#include <array>

namespace tarvello {
namespace {

// Turns free text about a shop into one of five categories and answers questions about wording,
// units and icons from it. The text is searched for keywords, the category found becomes a fixed
// label, and category() reads that label back into a category whenever an answer is needed. Text
// without a keyword counts as grocery. The keyword table, the labels and the checks in category()
// therefore have to agree with each other.
struct KeywordGroup
{
    BusinessCategory category;
    std::initializer_list<const char *> keywords;
};

// Tested group by group, keyword by keyword; the first hit decides.
const std::array<KeywordGroup, 5> &keywordGroups()
{
    // The order settles texts that fit several groups: "Mobile Repair" hits "mobile" under
    // electronics before "repair" under services is tried. Keywords must be lower case, as the
    // text is lowered before the search.
    static const std::array<KeywordGroup, 5> groups { {
        { BusinessCategory::pharmacy, { "pharma", "medical", "chemist", "drug", "clinic", "health", "hospital" } },
        { BusinessCategory::electronics,
            { "electronic", "mobile", "gadget", "appliance", "hardware", "computer", "laptop", "auto parts", "garage",
                "electrical" } },
        { BusinessCategory::apparel,
            { "apparel", "garment", "cloth", "fashion", "wear", "footwear", "boutique", "textile", "jewel" } },
        { BusinessCategory::services,
            { "service", "repair", "consult", "agency", "freelanc", "software", "education", "coaching" } },
        { BusinessCategory::grocery,
            { "grocery", "kirana", "fmcg", "supermarket", "provision", "restaurant", "cafe", "dairy", "bakery" } },
    } };
    return groups;
}

// Matches parts of words, so "Menswear" hits "wear" and "freelanc" covers both freelance and
// freelancer. No hit gives nullopt rather than grocery, which lets the caller go on to its next
// text.
std::optional<BusinessCategory> categoryByKeyword(const QString &text)
{
    const QString lower = text.toLower();
    for (const KeywordGroup &group : keywordGroups()) {
        for (const char *keyword : group.keywords) {
            if (lower.contains(QLatin1String(keyword)))
                return group.category;
        }
    }
    return std::nullopt;
}

} // namespace

// Each label must contain a keyword of its own group and none of an earlier group, because labels
// are normalised again later. "General Services", for example, passes the first three groups and
// hits "service".
QString StoreAdaptiveConfig::labelFor(BusinessCategory category)
{
    switch (category) {
    case BusinessCategory::pharmacy:
        return QStringLiteral("Pharmacy & Medical");
    case BusinessCategory::electronics:
        return QStringLiteral("Electronics & Mobile");
    case BusinessCategory::apparel:
        return QStringLiteral("Apparel & Garments");
    case BusinessCategory::services:
        return QStringLiteral("General Services");
    case BusinessCategory::grocery:
        break;
    }
    return QStringLiteral("Retail & Grocery");
}

QString StoreAdaptiveConfig::normalizeStoreType(
    const std::optional<QString> &categoryText, const std::optional<QString> &typeText)
{
    // The category text goes first, and the type text counts only when the first is absent, blank
    // or without a keyword. With "Other" and "Mobile shop" the first finds nothing and the second
    // gives "Electronics & Mobile".
    for (const std::optional<QString> &text : { categoryText, typeText }) {
        const QString trimmed = text.value_or(QString()).trimmed();
        if (trimmed.isEmpty())
            continue;
        if (const auto category = categoryByKeyword(trimmed))
            return labelFor(*category);
    }
    return labelFor(BusinessCategory::grocery);
}

StoreAdaptiveConfig StoreAdaptiveConfig::fromType(const QString &typeText)
{
    // Passed as the type text with no category text, so "Chemist shop" is already "Pharmacy &
    // Medical" when the object is built.
    return StoreAdaptiveConfig(normalizeStoreType(std::nullopt, typeText));
}

BusinessCategory StoreAdaptiveConfig::category() const
{
    // Normalising first leaves one of the five labels, so these few checks are enough to tell them
    // apart and the last return stands for "Retail & Grocery". A reworded label in labelFor()
    // needs its check here changed as well.
    const QString label = normalizeStoreType(_storeType).toLower();
    if (label.contains(QLatin1String("pharma")) || label.contains(QLatin1String("medical")))
        return BusinessCategory::pharmacy;
    if (label.contains(QLatin1String("electronic")) || label.contains(QLatin1String("mobile")))
        return BusinessCategory::electronics;
    if (label.contains(QLatin1String("apparel")) || label.contains(QLatin1String("garment")))
        return BusinessCategory::apparel;
    if (label.contains(QLatin1String("service")))
        return BusinessCategory::services;
    return BusinessCategory::grocery;
}

QString StoreAdaptiveConfig::displayCategoryName() const
{
    // Shows the fixed label, not the text as stored: "Corner Kirana" reads "Retail & Grocery".
    return normalizeStoreType(_storeType);
}

namespace {

// Answers in the order grocery, pharmacy, electronics, apparel, services.
QString pick(BusinessCategory category, const std::array<const char *, 5> &values)
{
    // The enumerator's number is the index and is not range-checked, so a new or moved category
    // means changing every list passed in. A list with fewer than five entries still compiles; its
    // missing ones are null pointers and give an empty string.
    return QString::fromUtf8(values[static_cast<size_t>(category)]);
}

} // namespace

QString StoreAdaptiveConfig::itemFieldLabel() const
{
    // For a "Medical" shop category() gives pharmacy, the second place in the list, hence
    // "Medicine / Drug Name".
    return pick(category(),
        { "Grocery / Product Name", "Medicine / Drug Name", "Device / Product Model", "Garment / Article Name",
            "Service / Work Name" });
}

QString StoreAdaptiveConfig::itemFieldHint() const
{
    return pick(category(),
        { "e.g. Aashirvaad Atta 10kg, Tata Salt", "e.g. Paracetamol 650mg Dolo", "e.g. Samsung Galaxy S24 Ultra 256GB",
            "e.g. Cotton Formal Shirt, Denim Jeans", "e.g. AC Servicing, Screen Replacement" });
}

QString StoreAdaptiveConfig::brandFieldLabel() const
{
    return pick(category(),
        { "Brand / Company", "Pharma Company", "Brand / Make", "Brand / Label", "Service Provider / Dept" });
}

QString StoreAdaptiveConfig::brandFieldHint() const
{
    return pick(category(),
        { "e.g. Parle, Amul, Tata", "e.g. Cipla, Sun Pharma", "e.g. Samsung, Apple, Sony", "e.g. Raymond, Levi's",
            "e.g. In-House, Express" });
}

QStringList StoreAdaptiveConfig::recommendedUnits() const
{
    switch (category()) {
    case BusinessCategory::pharmacy:
        return { QStringLiteral("Strip"), QStringLiteral("Box"), QStringLiteral("Tablet"), QStringLiteral("Bottle"),
            QStringLiteral("Vial"), QStringLiteral("Tube"), QStringLiteral("Pcs") };
    case BusinessCategory::electronics:
        return { QStringLiteral("Pcs"), QStringLiteral("Box"), QStringLiteral("Set"), QStringLiteral("Unit") };
    case BusinessCategory::apparel:
        return { QStringLiteral("Pcs"), QStringLiteral("Pair"), QStringLiteral("Set"), QStringLiteral("Dozen") };
    case BusinessCategory::services:
        return { QStringLiteral("Hours"), QStringLiteral("Fixed"), QStringLiteral("Job"), QStringLiteral("Visit") };
    case BusinessCategory::grocery:
        break;
    }
    // Grocery leaves the switch to end here. Without a default case, the compiler can warn when a
    // new category is not handled.
    return { QStringLiteral("kg"), QStringLiteral("gm"), QStringLiteral("Litre"), QStringLiteral("ml"),
        QStringLiteral("Packet"), QStringLiteral("Bag"), QStringLiteral("Pcs"), QStringLiteral("Box") };
}

QString StoreAdaptiveConfig::secondaryUnitLabel() const
{
    return isPharmacy() ? QStringLiteral("Sub-Unit (e.g. Tablet / Capsule)") : QStringLiteral("Loose Sub-Unit");
}

QString StoreAdaptiveConfig::industryIcon() const
{
    // Icon names rather than text to show, in the same category order as the other lists.
    return pick(category(), { "shopping_basket", "medical_services", "phone_android", "checkroom", "build" });
}

} // namespace tarvello
