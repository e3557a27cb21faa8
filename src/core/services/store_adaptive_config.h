// Store-type adaptation: turns what a shop calls itself into one of five store types and
// answers the item-form labels, hints and units for that type.
#pragma once

#include <QtCore/QString>
#include <QtCore/QStringList>

#include <optional>

namespace tarvello {

enum class BusinessCategory { grocery, pharmacy, electronics, apparel, services };

// An immutable value. `storeType` is the text it was made from; every answer normalises
// it again, so any text works.
class StoreAdaptiveConfig
{
public:
    explicit StoreAdaptiveConfig(QString storeType = {})
        : _storeType(std::move(storeType))
    { }

    // One of the five labels ("Retail & Grocery", "Pharmacy & Medical", "Electronics & Mobile",
    // "Apparel & Garments", "General Services"). The category text decides first; a text with
    // no keyword passes the decision to the type text; neither deciding gives "Retail & Grocery".
    static QString normalizeStoreType(
        const std::optional<QString> &categoryText, const std::optional<QString> &typeText = std::nullopt);
    static StoreAdaptiveConfig fromType(const QString &typeText);
    static QString labelFor(BusinessCategory category);

    const QString &storeType() const { return _storeType; }
    BusinessCategory category() const;
    bool isPharmacy() const { return category() == BusinessCategory::pharmacy; }
    bool isGrocery() const { return category() == BusinessCategory::grocery; }
    bool isServices() const { return category() == BusinessCategory::services; }
    bool isApparel() const { return category() == BusinessCategory::apparel; }
    bool isElectronics() const { return category() == BusinessCategory::electronics; }

    QString displayCategoryName() const;
    QString itemFieldLabel() const;
    QString itemFieldHint() const;
    QString brandFieldLabel() const;
    QString brandFieldHint() const;
    QStringList recommendedUnits() const;
    QString secondaryUnitLabel() const;
    // Name of the industry symbol ("shopping_basket", "medical_services", "phone_android",
    // "checkroom", "build"), resolved to an image by the screens.
    QString industryIcon() const;

private:
    QString _storeType;
};

} // namespace tarvello
