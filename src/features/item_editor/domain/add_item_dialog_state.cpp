// The item dialog's values and the rules that keep them consistent with the store type.
#include "features/item_editor/domain/add_item_dialog_state.h"

#include "core/models/unit_definition.h"
#include "core/utils/date_text.h"
#include "core/utils/money.h"

#include <QtCore/QLocale>

#include <QtCore/QRegularExpression>

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cmath>

namespace tarvello {

namespace {

// A rate in its shortest decimal form with at least one decimal: 18.0, 12.5, 3.0.
QString rateText(double rate)
{
    // The 'f' format writes no exponent, so a text without a point is a whole number and appending
    // ".0" below keeps its value.
    QString text = QString::number(rate, 'f', QLocale::FloatingPointShortest);
    if (!text.contains(QLatin1Char('.')))
        text += QStringLiteral(".0");
    return text;
}

QString rupees(double amount)
{
    return QStringLiteral("₹") + QString::number(amount, 'f', 2);
}

// Whole numbers without decimals, others in their shortest decimal form.
QString shortestText(double value)
{
    // The bound keeps the cast to qint64 in range, and a double still holds every whole number of
    // that size exactly. Infinity equals its own floor but fails the bound, so it takes the last
    // line instead of an undefined cast.
    if (value == std::floor(value) && std::abs(value) < 1e15)
        return QString::number(static_cast<qint64>(value));
    return QString::number(value, 'f', QLocale::FloatingPointShortest);
}

} // namespace

// Whether a paid amount is more than a paisa above the bill total (compared in paise).
bool exceedsBill(double paid, double total)
{
    // The extra paisa absorbs rounding between a typed payment and a computed total. For a total
    // of 100.00 the limit is 10001 paise: 100.01 still passes, 100.02 is too much.
    return rupeesToPaise(paid) > rupeesToPaise(total) + 1;
}

namespace {

// A blank text gives false here, because readNumber has no value for it. Callers for which an
// empty field is allowed test for blank first.
bool isNonNegativeNumber(const QString &text)
{
    const std::optional<double> value = AddItemDialogState::readNumber(text);
    return value && *value >= 0;
}

} // namespace

// Fills the form either from the product or from the store type's defaults, never both. The
// category lists are set in the initialisers because fillFromProduct may append the product's own
// category to them.
AddItemDialogState::AddItemDialogState(const StoreAdaptiveConfig &config, AddItemMode initialMode,
    std::optional<Product> productToEdit, const QDateTime &now)
    : supplierBillDate(now)
    , groceryQuickCategories(defaultGroceryQuickCategories())
    , categories(defaultCategories())
    , _initialMode(initialMode)
    , _productToEdit(std::move(productToEdit))
    , _config(config)
{
    // Editing goes straight to the manual form whatever mode was asked for. _initialMode keeps the
    // requested mode, since hasBackButton needs to know where the dialog started after currentMode
    // has moved on.
    currentMode = _productToEdit ? AddItemMode::manual : initialMode;
    if (_productToEdit)
        fillFromProduct(*_productToEdit);
    else
        applyAdaptiveDefaults(_config);
    // The snapshot has to come last: taken before the form is filled, it would make hasChanges
    // report the pre-filled values as the user's own input.
    _valuesAtOpen = typedValues();
}

// The names are built once and shared. The constructor copies them into categories, so a category
// appended for one product does not reach the next dialog.
const QStringList &AddItemDialogState::defaultCategories()
{
    static const QStringList names { QStringLiteral("Grocery"), QStringLiteral("Grains & Pulses"),
        QStringLiteral("Spices & Oil"), QStringLiteral("Dairy & Bakery"), QStringLiteral("Medicine"),
        QStringLiteral("Tablets"), QStringLiteral("Syrups"), QStringLiteral("Injections"), QStringLiteral("Capsules"),
        QStringLiteral("Ointments"), QStringLiteral("Medical Devices"), QStringLiteral("Electronics"),
        QStringLiteral("Mobiles"), QStringLiteral("Laptops"), QStringLiteral("Accessories"), QStringLiteral("Audio"),
        QStringLiteral("Appliances"), QStringLiteral("Hardware"), QStringLiteral("Clothing"), QStringLiteral("Men"),
        QStringLiteral("Women"), QStringLiteral("Kids"), QStringLiteral("Footwear"), QStringLiteral("Ethnic Wear"),
        QStringLiteral("Consulting"), QStringLiteral("Repair"), QStringLiteral("Installation"),
        QStringLiteral("Maintenance"), QStringLiteral("Labor"), QStringLiteral("FMCG"), QStringLiteral("Stationery"),
        QStringLiteral("Beverages"), QStringLiteral("Personal Care"), QStringLiteral("Dairy"), QStringLiteral("Bakery"),
        QStringLiteral("Other") };
    return names;
}

const QStringList &AddItemDialogState::defaultGroceryQuickCategories()
{
    static const QStringList names { QStringLiteral("Grocery"), QStringLiteral("Grains & Pulses"),
        QStringLiteral("Spices & Oil"), QStringLiteral("Dairy & Bakery"), QStringLiteral("Beverages"),
        QStringLiteral("Snacks"), QStringLiteral("Personal Care"), QStringLiteral("Other") };
    return names;
}

// Ascending order matters: stepGst takes the neighbouring entry as the next lower or higher rate,
// and gstSlabIndex falls back to the first entry. The rates are whole numbers, which a double
// holds exactly, so indexOf can compare them directly.
const QList<double> &AddItemDialogState::gstSlabs()
{
    static const QList<double> slabs { 0, 5, 12, 18, 28 };
    return slabs;
}

// Spells out the half-and-half split into CGST and SGST. The last line answers for rate 0 and for
// a rate that matches none of the four above, in step with gstSlabIndex, which shows such a rate
// as the first slab.
QString AddItemDialogState::gstSlabText(double rate)
{
    if (rate == 5)
        return QStringLiteral("5% GST (2.5% CGST + 2.5% SGST)");
    if (rate == 12)
        return QStringLiteral("12% GST (6% CGST + 6% SGST)");
    if (rate == 18)
        return QStringLiteral("18% GST (9% CGST + 9% SGST)");
    if (rate == 28)
        return QStringLiteral("28% GST (14% CGST + 14% SGST)");
    return QStringLiteral("0% (Exempt / Nil)");
}

// Zero, negative and non-finite values become an empty field rather than a "0" the user has to
// delete first. 120 gives "120" and 49.50 gives "49.5".
QString AddItemDialogState::priceText(double value)
{
    if (!std::isfinite(value) || value <= 0)
        return {};
    return shortestText(value);
}

std::optional<double> AddItemDialogState::readNumber(const QString &text)
{
    bool ok = false;
    // "NaN" and "Infinity" parse as doubles but are no amount anyone means.
    const double value = text.trimmed().toDouble(&ok);
    if (!ok || !std::isfinite(value))
        return std::nullopt;
    return value;
}

// Rebuilds the whole text from its digits on each edit, so slashes typed or pasted in odd places
// do not matter. Typing "8" after "0" gives "08/", and "15082027" comes out as "15/08/2027".
ExpiryEdit AddItemDialogState::formatExpiryEdit(const QString &oldText, const QString &newText)
{
    QString edited = newText;
    // Deleting the slash after a group takes the digit before it too.
    if (newText.size() < oldText.size() && oldText.endsWith(QLatin1Char('/')) && !newText.endsWith(QLatin1Char('/'))
        && !edited.isEmpty())
        edited.chop(1);
    QString digits;
    // Digits of other scripts also satisfy isDigit; the ASCII bound drops them.
    for (const QChar ch : edited)
        if (ch.isDigit() && ch.unicode() < 128)
            digits.append(ch);
    // Eight digits are a full day, month and four-digit year; anything typed beyond that is
    // dropped.
    digits.truncate(8);
    if (digits.isEmpty())
        return {};
    // Six digits with "20" as the month can only be a month and a four-digit year:
    // "082027" is 08/2027, never the 20th month.
    if (digits.size() == 6 && digits.mid(2, 2) == QLatin1String("20")) {
        const QString result = digits.left(2) + QLatin1Char('/') + digits.mid(2);
        return { result, static_cast<int>(result.size()) };
    }
    QString result;
    // The slashes go before the third and the fifth digit, so "0827" becomes "08/27" and a fifth
    // digit turns it into the day, month and year form, "08/27/2".
    for (int i = 0; i < digits.size(); ++i) {
        if (i == 2 || i == 4)
            result.append(QLatin1Char('/'));
        result.append(digits.at(i));
    }
    // The slash is offered ahead of the third digit only while the text grows. Deleting the 2 from
    // "08/2" leaves "08" here; without the length test the slash would come straight back.
    if (digits.size() == 2 && newText.size() > oldText.size() && !result.endsWith(QLatin1Char('/')))
        result.append(QLatin1Char('/'));
    return { result, static_cast<int>(result.size()) };
}

// Decides by the trimmed, lower-case name whether an item is treated as medicine, which switches
// on pharmacy mode and batch tracking elsewhere in this class.
bool AddItemDialogState::isMedicineCategory(const QString &category)
{
    const QString text = category.trimmed().toLower();
    if (text.isEmpty())
        return false;
    static const QStringList exact { QStringLiteral("medicine"), QStringLiteral("tablets"), QStringLiteral("capsules"),
        QStringLiteral("syrups"), QStringLiteral("injections"), QStringLiteral("ointments"),
        QStringLiteral("medical devices") };
    if (exact.contains(text))
        return true;
    // Fragments catch the user's own names, such as "Homeopathic Medicines" through "medicin".
    // "Medical Devices", "Injections" and "Ointments" contain none of the fragments and match only
    // through the exact list above, so they must stay in it.
    static const QStringList parts { QStringLiteral("medicin"), QStringLiteral("pharma"), QStringLiteral("tablet"),
        QStringLiteral("capsule"), QStringLiteral("syrup"), QStringLiteral("drug") };
    for (const QString &part : parts)
        if (text.contains(part))
            return true;
    return false;
}

void AddItemDialogState::switchMode(AddItemMode mode)
{
    // Cancelling the edit of an extracted line belongs to the review of a bill; without
    // one the switch is a plain change of mode.
    editingExtractedIndex.reset();
    // The form fields keep what they hold, unlike in cancelEditExtractedItem, which clears them
    // before it leaves the line.
    currentMode = mode;
}

// Sets unit, category, tax rate and the batch and sub-unit switches for a trade. It does not clear
// the other fields; clearManualForm does that before calling it.
void AddItemDialogState::applyAdaptiveDefaults(const StoreAdaptiveConfig &config)
{
    _config = config;
    appliedStoreType = config.storeType();
    // Only a pharmacy keeps the recommended unit. The other trades go through reset, which puts
    // their own fixed unit over it.
    const QStringList recommended = config.recommendedUnits();
    if (!recommended.isEmpty())
        selectedUnit = UnitCatalog::normalize(recommended.constFirst().toLower());
    auto reset = [this](const QString &unit, const QString &category) {
        selectedUnit = unit;
        trackBatchExpiry = false;
        enableSecondaryUnit = false;
        categoryController = category;
        gstRate = 0;
    };
    switch (config.category()) {
    case BusinessCategory::pharmacy:
        trackBatchExpiry = true;
        categoryController = QStringLiteral("Medicine");
        gstRate = 0;
        // Runs last because it reads the unit set above: a pack or strip unit switches the
        // sub-unit on and proposes its name, while another unit clears the packaging of a new
        // item.
        syncPharmacyPackaging(selectedUnit, QStringLiteral("Medicine"));
        return;
    case BusinessCategory::electronics:
        reset(QStringLiteral("pcs"), QStringLiteral("Electronics"));
        return;
    case BusinessCategory::apparel:
        reset(QStringLiteral("pcs"), QStringLiteral("Clothing"));
        return;
    case BusinessCategory::services:
        reset(QStringLiteral("job"), QStringLiteral("Repair"));
        return;
    case BusinessCategory::grocery:
        reset(QStringLiteral("pcs"), QStringLiteral("Grocery"));
        // reset has just turned batch tracking off, so it has to be switched on after that call.
        trackBatchExpiry = true;
        // The other trades leave this flag as it was, which is why clearManualForm sets it for
        // them before it calls this method.
        enableWholesale = true;
        return;
    }
}

// Any one of the three is enough, so a medicine in a grocery shop, or a sub-unit switched on for
// any other item, turns the form to the pharmacy labels and details too.
bool AddItemDialogState::isPharmacyMode() const
{
    return _config.category() == BusinessCategory::pharmacy || isMedicineCategory(categoryController)
        || enableSecondaryUnit;
}

// One text field stands for both the name and its absence: blank means no sub-unit.
// setSecondaryUnit writes the empty text for none, so the two agree.
std::optional<QString> AddItemDialogState::secondaryUnit() const
{
    const QString text = secondaryUnitController.trimmed();
    if (text.isEmpty())
        return std::nullopt;
    return text;
}

void AddItemDialogState::setSecondaryUnit(const std::optional<QString> &unit)
{
    secondaryUnitController = unit.value_or(QString());
}

// Brings the packaging fields in line with the unit. It is called after each change of unit, name
// or category, so it must leave alone what the user typed or what an edited product brought along.
void AddItemDialogState::syncPharmacyPackaging(const QString &unit, const std::optional<QString> &category)
{
    const QString code = UnitCatalog::normalize(unit);
    if (UnitCatalog::isPackOrStripUnit(code)) {
        enableSecondaryUnit = true;
        const QString itemCategory = category.value_or(categoryController);
        const std::optional<QString> sub = UnitCatalog::defaultSubUnitFor(itemCategory, nameController, code);
        // "tablet" and "pcs" are the names this class fills in itself, so they count as
        // replaceable. A field holding "capsule" is kept even when the catalogue would now propose
        // another sub-unit.
        const std::optional<QString> current = secondaryUnit();
        // A sub-unit the user typed stays; only our own proposals are replaced.
        if (sub && (!current || *current == QLatin1String("tablet") || *current == QLatin1String("pcs")))
            setSecondaryUnit(sub);
        return;
    }
    // An edited product keeps its sub-unit and pack quantity when its unit changes to one that is
    // no pack. For a new item both are dropped, so that a quantity typed for a strip is not
    // carried over to a single piece.
    if (isEditing())
        return;
    enableSecondaryUnit = false;
    setSecondaryUnit(std::nullopt);
    conversionRateController.clear();
}

QStringList AddItemDialogState::unitSuggestions() const
{
    return UnitCatalog::suggestedFor(_config.storeType(), categoryController, nameController);
}

// Changes the category and lets the unit and packaging follow it. For an edited product the unit
// stays, and only batch tracking and the packaging of a pack unit can change.
void AddItemDialogState::onCategorySelected(const QString &category)
{
    // Has to be read before the next line overwrites the old category; it tells whether the item
    // is leaving the medicines.
    const bool wasMedicine = isMedicineCategory(categoryController);
    categoryController = category;
    // Picking a category for a new item withdraws an earlier unit choice. The category's default
    // unit then applies, and later changes of the name may propose units again.
    if (!isEditing())
        unitChosenByUser = false;
    if (isMedicineCategory(category)) {
        trackBatchExpiry = true;
    } else if (wasMedicine && !isEditing()) {
        selectedUnit = UnitCatalog::defaultFor(category, nameController, category);
        // Clearing the sub-unit first lets syncPharmacyPackaging propose a fresh one if the new
        // default unit is itself a pack. A left-over name such as "capsule" would otherwise be
        // taken for the user's own and kept.
        enableSecondaryUnit = false;
        setSecondaryUnit(std::nullopt);
        conversionRateController.clear();
    }
    if (!isEditing() && !unitChosenByUser)
        selectedUnit = UnitCatalog::defaultFor(category, nameController, category);
    syncPharmacyPackaging(selectedUnit, category);
}

// Proposes a unit from the name while it is being typed. That stops once the user has picked a
// unit, and it does not happen for an edited product, whose unit is already decided.
void AddItemDialogState::onNameChanged(const QString &name)
{
    nameController = name;
    if (isEditing() || unitChosenByUser)
        return;
    selectedUnit = UnitCatalog::defaultFor(categoryController, nameController);
    syncPharmacyPackaging(selectedUnit);
}

void AddItemDialogState::onUnitChosen(const QString &unit)
{
    selectedUnit = unit;
    // From here on onNameChanged leaves the unit alone, until a category is picked for a new item
    // or clearManualForm resets the flag. resetForNextItem does not reset it, so a chosen unit
    // also holds for the next item.
    unitChosenByUser = true;
    syncPharmacyPackaging(unit);
}

// The names offered for the four trades listed here all occur in defaultCategories as well. Keep
// it so when adding one: shownCategory treats a name missing from categories as no choice. Grocery
// uses the list held by the object instead.
QStringList AddItemDialogState::quickCategories() const
{
    switch (_config.category()) {
    case BusinessCategory::pharmacy:
        return { QStringLiteral("Tablets"), QStringLiteral("Syrups"), QStringLiteral("Injections"),
            QStringLiteral("Capsules"), QStringLiteral("Ointments"), QStringLiteral("Medical Devices"),
            QStringLiteral("Other") };
    case BusinessCategory::electronics:
        return { QStringLiteral("Mobiles"), QStringLiteral("Laptops"), QStringLiteral("Accessories"),
            QStringLiteral("Audio"), QStringLiteral("Appliances"), QStringLiteral("Hardware"),
            QStringLiteral("Other") };
    case BusinessCategory::apparel:
        return { QStringLiteral("Men"), QStringLiteral("Women"), QStringLiteral("Kids"), QStringLiteral("Footwear"),
            QStringLiteral("Accessories"), QStringLiteral("Ethnic Wear"), QStringLiteral("Other") };
    case BusinessCategory::services:
        return { QStringLiteral("Consulting"), QStringLiteral("Repair"), QStringLiteral("Installation"),
            QStringLiteral("Maintenance"), QStringLiteral("Labor"), QStringLiteral("Other") };
    case BusinessCategory::grocery:
        break;
    }
    return groceryQuickCategories;
}

// A category that is not in the list starts the picker at its first row instead of at -1.
int AddItemDialogState::categoryPickerStart() const
{
    const auto row = categories.indexOf(categoryController);
    return row < 0 ? 0 : static_cast<int>(row);
}

int AddItemDialogState::categoryPickerStep(int row, int step) const
{
    const int count = static_cast<int>(categories.size());
    if (count == 0)
        return 0;
    // The remainder of a negative number is negative in C++, so count is added before the second
    // remainder. With 36 categories, one step up from row 0 gives -1, then 35, the last row.
    return ((row + step) % count + count) % count;
}

// The text itself stays in categoryController; only the picker is told there is no choice, because
// it can show no more than the names in its list.
std::optional<QString> AddItemDialogState::shownCategory() const
{
    if (categoryController.isEmpty() || !categories.contains(categoryController))
        return std::nullopt;
    return categoryController;
}

// A rate outside the slabs is shown as the first one, while gstRate keeps its value until a slab
// is chosen.
int AddItemDialogState::gstSlabIndex() const
{
    const auto index = gstSlabs().indexOf(gstRate);
    return index < 0 ? 0 : static_cast<int>(index);
}

// Walks tax mode and slab with one pair of keys. The first step right turns "with GST" on and the
// following ones raise the slab; the first step left turns it off and the following ones lower the
// slab. From 12% without GST, two steps right give 12% with GST, then 18% with GST. The result is
// false when nothing changed.
bool AddItemDialogState::stepGst(bool right)
{
    const QList<double> &slabs = gstSlabs();
    const qsizetype position = slabs.indexOf(gstRate);
    if (!right) {
        if (isTaxInclusive) {
            isTaxInclusive = false;
            return true;
        }
        // The position is -1 for a rate outside the slabs and 0 for the lowest one; neither has a
        // lower neighbour to go to.
        if (position >= 1) {
            gstRate = slabs.at(position - 1);
            return true;
        }
        return false;
    }
    if (!isTaxInclusive) {
        isTaxInclusive = true;
        return true;
    }
    if (position >= 0 && position + 1 < slabs.size()) {
        gstRate = slabs.at(position + 1);
        return true;
    }
    return false;
}

DetailsVariant AddItemDialogState::detailsVariant() const
{
    // Asked before the trade, so a medicine sold by an electronics shop gets the batch and strip
    // details rather than the device fields.
    if (isPharmacyMode())
        return DetailsVariant::pharmacy;
    switch (_config.category()) {
    case BusinessCategory::electronics:
        return DetailsVariant::electronics;
    case BusinessCategory::apparel:
        return DetailsVariant::apparel;
    case BusinessCategory::services:
        return DetailsVariant::services;
    case BusinessCategory::pharmacy:
    case BusinessCategory::grocery:
        break;
    }
    return DetailsVariant::grocery;
}

QString AddItemDialogState::detailsTitle() const
{
    switch (detailsVariant()) {
    case DetailsVariant::pharmacy:
        return UnitCatalog::isPackOrStripUnit(selectedUnit) ? QStringLiteral("Pharmacy, Batch & Strip Details")
                                                            : QStringLiteral("Pharmacy & Batch Details");
    case DetailsVariant::electronics:
        return QStringLiteral("Electronics & Device Details");
    case DetailsVariant::apparel:
        return QStringLiteral("Apparel Size, Color & Style Details");
    case DetailsVariant::services:
        return QStringLiteral("Service, SAC Code & Warranty Details");
    case DetailsVariant::grocery:
        break;
    }
    return QStringLiteral("Grocery Batch, Expiry & Wholesale Details");
}

bool AddItemDialogState::showsPackagingBlock() const
{
    return isPharmacyMode() && (UnitCatalog::isPackOrStripUnit(selectedUnit) || enableSecondaryUnit);
}

// With a pack or strip unit the block shows whatever the sub-unit switch says, so removing it
// would have no effect. The user has to change the unit first.
bool AddItemDialogState::showsPackagingRemove() const
{
    return showsPackagingBlock() && !UnitCatalog::isPackOrStripUnit(selectedUnit);
}

// Offered for a new pharmacy item without a packaging block; the last two conditions keep it from
// standing next to the block it would open, and away from an edited product.
bool AddItemDialogState::showsAddPackaging() const
{
    return isPharmacyMode() && !showsPackagingBlock() && !isEditing();
}

void AddItemDialogState::addPackaging()
{
    enableSecondaryUnit = true;
    // "pcs" is one of the names syncPharmacyPackaging may replace, so choosing a strip later can
    // still turn it into the catalogue's proposal.
    setSecondaryUnit(QStringLiteral("pcs"));
}

// Switch, name and quantity go together; a quantity left behind would reappear when packaging is
// added again.
void AddItemDialogState::removePackaging()
{
    enableSecondaryUnit = false;
    setSecondaryUnit(std::nullopt);
    conversionRateController.clear();
}

QString AddItemDialogState::conversionLabel() const
{
    return QStringLiteral("Units per ") + unitName();
}

QString AddItemDialogState::subUnitLabel() const
{
    const std::optional<QString> sub = secondaryUnit();
    return QStringLiteral("Sub-Unit (Loose Sale") + (sub ? QStringLiteral(" · ") + *sub : QString())
        + QStringLiteral(")");
}

QString AddItemDialogState::looseRateLabel() const
{
    return QStringLiteral("Loose Rate / ") + secondaryUnit().value_or(QStringLiteral("Sub-Unit"));
}

// Divides the MRP of a pack by its quantity: 120 for 10 tablets shows 12, and 125 shows 12.50. It
// is only a display, and nothing is stored.
QString AddItemDialogState::looseRateText(const QString &currencySymbol) const
{
    const double mrp = readNumber(mrpController).value_or(0);
    const double packQuantity = readNumber(conversionRateController).value_or(0);
    // A blank or unreadable quantity counts as 0 and ends here with 0 and 1, so the division below
    // cannot meet a zero and a pack of one gets no loose rate.
    if (!(packQuantity > 1))
        return QStringLiteral("Enter the verified quantity to calculate");
    const double rate = mrp / packQuantity;
    const QString shown = rate == std::floor(rate) ? QString::number(rate, 'f', 0) : QString::number(rate, 'f', 2);
    return currencySymbol + shown + QStringLiteral(" / ") + secondaryUnit().value_or(QStringLiteral("sub-unit"));
}

const QStringList &AddItemDialogState::apparelSizes()
{
    static const QStringList sizes { QStringLiteral("6"), QStringLiteral("7"), QStringLiteral("8"), QStringLiteral("9"),
        QStringLiteral("10"), QStringLiteral("S"), QStringLiteral("M"), QStringLiteral("L"), QStringLiteral("XL") };
    return sizes;
}

bool AddItemDialogState::showsDetailBatchField() const
{
    const DetailsVariant variant = detailsVariant();
    return variant == DetailsVariant::pharmacy || variant == DetailsVariant::grocery;
}

bool AddItemDialogState::showsDescriptionField() const
{
    const DetailsVariant variant = detailsVariant();
    return variant == DetailsVariant::pharmacy || variant == DetailsVariant::apparel
        || variant == DetailsVariant::services;
}

// True when the item has a batch and the form also has a field for it, either in the details
// section or under the batch switch. A service has neither place, so the answer is false for it
// even while trackBatchExpiry is on.
bool AddItemDialogState::chainHasBatch() const
{
    const bool onScreen = showsDetailBatchField() || (showsBatchSwitch() && trackBatchExpiry);
    return (isPharmacyMode() || trackBatchExpiry) && onScreen;
}

bool AddItemDialogState::chainHasConversion() const
{
    return (isPharmacyMode() || enableSecondaryUnit) && showsPackagingBlock();
}

bool AddItemDialogState::chainHasDescription() const
{
    return showsDescriptionField();
}

QString AddItemDialogState::title() const
{
    // Asked first, here and in the subtitle and main button, because editing a line of a bill uses
    // the same manual form as adding an item.
    if (editingExtractedIndex)
        return QStringLiteral("Edit Extracted Item");
    return isEditing() ? QStringLiteral("Edit Item") : QStringLiteral("Add Item");
}

QString AddItemDialogState::subtitle() const
{
    // The index counts from 0 and the text from 1: index 0 of five lines reads "#1 of 5".
    if (editingExtractedIndex)
        return QStringLiteral("Modify details in manual format (#%1 of %2)")
            .arg(*editingExtractedIndex + 1)
            .arg(extractedItems.size());
    return isEditing() ? QStringLiteral("Update product details, pricing and stock")
                       : QStringLiteral("Fill product details, pricing and stock");
}

// Looks at the mode the dialog was opened with, since currentMode no longer says "select" once the
// user has made a choice there.
bool AddItemDialogState::hasBackButton() const
{
    return editingExtractedIndex.has_value() || _initialMode == AddItemMode::select;
}

QString AddItemDialogState::backTooltip() const
{
    return editingExtractedIndex ? QStringLiteral("Back to Smart Import") : QStringLiteral("Back to choices");
}

QString AddItemDialogState::primaryLabel() const
{
    if (isSaving)
        return QStringLiteral("Saving...");
    if (editingExtractedIndex)
        return QStringLiteral("Update Item in List");
    return isEditing() ? QStringLiteral("✓ Update Item") : QStringLiteral("Save Item");
}

bool AddItemDialogState::showsSaveAndAddAnother(bool wide) const
{
    return wide && !isEditing() && !editingExtractedIndex;
}

bool AddItemDialogState::showsBillTotals() const
{
    return !isEditing() && !editingExtractedIndex;
}

// A unit the catalogue does not know is shown by its own code, so the labels built from this name
// are not left with a gap.
QString AddItemDialogState::unitName() const
{
    const UnitDefinition *unit = UnitCatalog::find(selectedUnit);
    return unit ? unit->name : selectedUnit;
}

QString AddItemDialogState::mrpLabel() const
{
    return isPharmacyMode() ? QStringLiteral("MRP per %1 (Max Retail)").arg(unitName())
                            : QStringLiteral("MRP (Max Retail)");
}

QString AddItemDialogState::sellingPriceLabel() const
{
    return isPharmacyMode() ? QStringLiteral("Selling Price per %1").arg(unitName()) : QStringLiteral("Selling Price");
}

QString AddItemDialogState::purchasePriceLabel() const
{
    return isPharmacyMode() ? QStringLiteral("Purchase Price per %1").arg(unitName())
                            : QStringLiteral("Purchase Price");
}

QString AddItemDialogState::stockLabel() const
{
    return isPharmacyMode() ? QStringLiteral("Initial Stock (%1)").arg(unitName()) : QStringLiteral("Initial Stock");
}

QString AddItemDialogState::minStockLabel(bool wide)
{
    return wide ? QStringLiteral("Min Stock Alert") : QStringLiteral("Min Stock");
}

QString AddItemDialogState::modeBanner() const
{
    return _config.storeType() + QStringLiteral(" Mode Active");
}

// Grocery starts with wholesale switched on by applyAdaptiveDefaults and therefore offers no
// switch for it.
bool AddItemDialogState::showsWholesaleSwitch() const
{
    return _config.category() != BusinessCategory::grocery;
}

// Switching the sub-unit on is itself enough for pharmacy mode, so this switch disappears once
// used. The packaging block takes over, with its own way to remove the sub-unit.
bool AddItemDialogState::showsSecondaryUnitSwitch() const
{
    return !isPharmacyMode();
}

// Pharmacy and grocery have their batch field in the details section without a switch, and
// services carry no batch at all.
bool AddItemDialogState::showsBatchSwitch() const
{
    return !isPharmacyMode() && _config.category() != BusinessCategory::grocery
        && _config.category() != BusinessCategory::services;
}

QString AddItemDialogState::expiryHint() const
{
    if (!expiryDate)
        return QStringLiteral("MM/YY or DD/MM/YYYY");
    return expiryDate->toString(QStringLiteral("dd/MM/yyyy"));
}

// Reads a month with a year or a full date and gives no value for anything else, including
// half-typed text such as "08/2". It is used while typing, in validate and when a form is reset,
// so all of them agree on what counts as a date.
std::optional<QDate> AddItemDialogState::parseTypedExpiry(const QString &text)
{
    static const QRegularExpression monthYear(QStringLiteral("^(\\d{1,2})/(\\d{2}|\\d{4})$"));
    static const QRegularExpression dayMonthYear(QStringLiteral("^(\\d{1,2})/(\\d{1,2})/(\\d{2}|\\d{4})$"));
    const QString trimmed = text.trimmed();
    // Two digits mean this century: "27" is 2027 and "99" is 2099.
    auto yearOf = [](const QString &digits) { return digits.size() == 2 ? 2000 + digits.toInt() : digits.toInt(); };
    // Steps to the first of the next month and one day back, which leaves month lengths and leap
    // years to QDate: February 2028 gives 29 February.
    auto lastDay = [](int year, int month) { return QDate(year, month, 1).addMonths(1).addDays(-1); };
    if (const QRegularExpressionMatch m = monthYear.match(trimmed); m.hasMatch()) {
        const int month = m.captured(1).toInt();
        if (month < 1 || month > 12)
            return std::nullopt;
        // Goods marked with only a month last until its end, so "08/27" is 31 August 2027.
        return lastDay(yearOf(m.captured(2)), month);
    }
    if (const QRegularExpressionMatch m = dayMonthYear.match(trimmed); m.hasMatch()) {
        const int day = m.captured(1).toInt();
        const int month = m.captured(2).toInt();
        if (day < 1 || month < 1 || month > 12)
            return std::nullopt;
        const QDate last = lastDay(yearOf(m.captured(3)), month);
        // A day beyond the end of the month is pulled back instead of refused: "31/02/2027"
        // becomes 28 February 2027. The min also keeps QDate from being built with a day that does
        // not exist.
        return QDate(last.year(), month, std::min(day, last.day()));
    }
    return std::nullopt;
}

void AddItemDialogState::onExpiryTyped(const QString &text)
{
    expiryController = text;
    // The date always follows the whole text: a text that is not (yet) a date has none.
    expiryDate = parseTypedExpiry(text);
}

void AddItemDialogState::setExpiryPicked(const QDate &date)
{
    expiryDate = date;
    // Written in a form parseTypedExpiry reads back to the same date, so validate accepts a picked
    // date and resetForNextItem can derive it again from the text.
    expiryController = date.toString(QStringLiteral("dd/MM/yyyy"));
}

TaxNote AddItemDialogState::taxNote() const
{
    // The MRP stands in only when the selling price is blank or unreadable. A typed 0 remains 0
    // and leads to the request for a price below. profitMargin differs here and uses the MRP for 0
    // as well.
    const double s = readNumber(sellingPriceController).value_or(readNumber(mrpController).value_or(0));
    const double q = readNumber(purchasePriceController).value_or(0);
    const double r = gstRate;
    TaxNote note;
    if (!isTaxInclusive) {
        note.kind = TaxNote::Kind::exclusive;
        note.lines << QStringLiteral("Without GST: Entered prices are base prices. %1% GST will be added on top during "
                                     "billing.")
                          .arg(rateText(r));
        return note;
    }
    if (r <= 0) {
        note.kind = TaxNote::Kind::inclusiveNil;
        note.lines << QStringLiteral("With GST active. Tax slab is 0% (Nil / Exempted Goods).");
        return note;
    }
    note.kind = TaxNote::Kind::inclusiveBreakdown;
    note.heading = QStringLiteral("With GST (Inclusive) Breakdown (%1% Slab):").arg(rateText(r));
    if (s > 0) {
        // The price already contains the tax, so it is divided out rather than taken off as a
        // percentage: 118 at 18% is 118 / 1.18 = 100 of goods and 18 of GST, or 9.00 each for CGST
        // and SGST.
        const double base = s / (1 + r / 100);
        const double gst = s - base;
        note.lines << QStringLiteral("• Sticker/MRP %1 = Base Goods Price %2 + GST (%3%) %4 (CGST %5 + SGST %5)")
                          .arg(rupees(s), rupees(base), rateText(r), rupees(gst), rupees(gst / 2));
    } else {
        note.lines << QStringLiteral(
            "• Enter Selling Price or MRP above to see exact GST back-calculation & base price.");
    }
    if (q > 0) {
        // Same division for the purchase: 59 at 18% is a cost of 50.00 and a tax credit of 9.00.
        // This part appears on its own, even if no selling price has been entered.
        const double cost = q / (1 + r / 100);
        note.lines << QStringLiteral("• Purchase %1 = Base Cost %2 + Input Tax Credit %3")
                          .arg(rupees(q), rupees(cost), rupees(q - cost));
    }
    return note;
}

// The margin is a share of the selling price, not of the cost: selling at 120 and buying at 90
// gives 30 / 120, shown as 25.0% with a gain of 30. A blank purchase price counts as 0 and gives
// 100.0%.
ProfitMargin AddItemDialogState::profitMargin(const QString &currencySymbol) const
{
    double s = readNumber(sellingPriceController).value_or(0);
    const double mrp = readNumber(mrpController).value_or(0);
    if (s <= 0 && mrp > 0)
        s = mrp;
    const double p = readNumber(purchasePriceController).value_or(0);
    const double gain = s - p;
    // The first test avoids a division by zero and the second turns a loss into 0, which the next
    // lines show as a plain "0%" without an amount.
    const double margin = s > 0 && s > p ? gain / s * 100 : 0;
    if (margin <= 0)
        return { false, QStringLiteral("0%") };
    const QString gainText
        = gain == std::floor(gain) ? QString::number(static_cast<qint64>(gain)) : QString::number(gain, 'f', 2);
    return { true, QStringLiteral("%1% (+%2%3)").arg(QString::number(margin, 'f', 1), currencySymbol, gainText) };
}

// Collects every problem instead of stopping at the first, so the form can mark all fields at
// once. Blank fields pass, apart from the name and whatever the pack check asks for.
QList<FieldError> AddItemDialogState::validate() const
{
    QList<FieldError> errors;
    if (nameController.trimmed().isEmpty())
        errors.append({ QStringLiteral("name"), QStringLiteral("Product name is required") });
    auto price = [&errors](const QString &field, const QString &text) {
        if (!text.trimmed().isEmpty() && !isNonNegativeNumber(text))
            errors.append({ field, QStringLiteral("Invalid price") });
    };
    price(QStringLiteral("mrp"), mrpController);
    price(QStringLiteral("sellingPrice"), sellingPriceController);
    price(QStringLiteral("purchasePrice"), purchasePriceController);
    if (!stockController.trimmed().isEmpty() && !isNonNegativeNumber(stockController))
        errors.append({ QStringLiteral("stock"), QStringLiteral("Invalid stock") });
    if (!minStockController.trimmed().isEmpty()) {
        bool whole = false;
        // Unlike the stock, which may be 2.5, the alert level has to be a whole number: toLongLong
        // refuses "5.5" and also "5.0".
        const qint64 level = minStockController.trimmed().toLongLong(&whole);
        if (!whole || level < 0)
            errors.append({ QStringLiteral("minStock"), QStringLiteral("Invalid number") });
    }
    // A typed expiry must be a date: the saved one is the one the field shows.
    if (!expiryController.trimmed().isEmpty() && !parseTypedExpiry(expiryController))
        errors.append({ QStringLiteral("expiry"), QStringLiteral("Enter a valid date (MM/YY or DD/MM/YYYY)") });
    // The trade details are kept as comma-separated tags: a comma would split one.
    const std::pair<const char *, const QString *> details[] = { { "imei", &imeiController },
        { "warranty", &warrantyController }, { "size", &sizeController }, { "color", &colorController } };
    // All four texts are checked whether or not the current details show their field, because
    // buildProductTags writes each one that is not blank.
    for (const auto &[field, text] : details)
        if (text->contains(QLatin1Char(',')))
            errors.append({ QString::fromLatin1(field), QStringLiteral("Remove the comma (,)") });
    // A pack quantity typed for a new item must describe a real pack.
    if (!isEditing() && showsPackagingBlock()) {
        if (std::optional<QString> problem = UnitCatalog::validatePackConversion(
                conversionRateController, secondaryUnit().value_or(QString()), selectedUnit))
            errors.append({ QStringLiteral("conversionRate"), *problem });
    }
    // The paid amount of the supplier bill.
    const QString paidText = paidAmountController.trimmed().isEmpty() ? QStringLiteral("0") : paidAmountController;
    const std::optional<double> paid = readNumber(paidText);
    if (!paid || *paid < 0) {
        errors.append({ QStringLiteral("paidAmount"), QStringLiteral("Amount sahi enter karein") });
    } else {
        const double quantity = stockQuantity();
        // Without stock the computed total is 0 and almost any payment would exceed it, so the
        // limit waits for a quantity. purchaseAmounts is asked so that a total corrected by hand
        // sets the limit.
        if (quantity > 0 && exceedsBill(*paid, purchaseAmounts(quantity).total))
            errors.append({ QStringLiteral("paidAmount"), QStringLiteral("Bill total se zyada nahi") });
    }
    // The wholesale fields count only while their switch shows them.
    if (enableWholesale && showsWholesaleSwitch()) {
        price(QStringLiteral("wholesalePrice"), wholesalePriceController);
        if (!minWholesaleQtyController.trimmed().isEmpty() && !isNonNegativeNumber(minWholesaleQtyController))
            errors.append({ QStringLiteral("minWholesaleQty"), QStringLiteral("Invalid number") });
    }
    return errors;
}

// Lists what hasChanges compares. A new form field has to be added here or its edits go unnoticed;
// the order is free, as both sides come from this method. Extracted lines enter only through their
// number.
QStringList AddItemDialogState::typedValues() const
{
    auto flag = [](bool on) { return on ? QStringLiteral("1") : QStringLiteral("0"); };
    return { nameController, barcodeController, brandController, categoryController, purchasePriceController,
        sellingPriceController, stockController, minStockController, descriptionController, supplierNameController,
        supplierPhoneController, supplierGstinController, supplierBillNumberController, paidAmountController,
        paymentReferenceController, paymentMethod, selectedUnit, expiryController, mrpController,
        wholesalePriceController, minWholesaleQtyController, conversionRateController, batchNumberController,
        imeiController, warrantyController, sizeController, colorController, secondaryUnitController,
        QString::number(gstRate), flag(isTaxInclusive), flag(enableWholesale), flag(enableSecondaryUnit),
        flag(trackBatchExpiry), selectedFileName.value_or(QString()), QString::number(extractedItems.size()) };
}

// Compares values instead of remembering that something was touched, so typing a letter and
// deleting it again counts as no change.
bool AddItemDialogState::hasChanges() const
{
    return typedValues() != _valuesAtOpen;
}

// Loads an existing product into the form. The steps depend on their order: the sub-unit guessed
// from the category gives way to the product's own further down, and the tags come last.
void AddItemDialogState::fillFromProduct(const Product &product)
{
    // An edited product skips applyAdaptiveDefaults, which otherwise records the store type.
    appliedStoreType = _config.storeType();
    gstRate = product.taxRate;
    isTaxInclusive = product.isTaxInclusive();
    nameController = product.name;
    barcodeController = product.barcode.value_or(product.sku.value_or(QString()));
    brandController = product.brand.value_or(QString());

    const QString category = product.category.value_or(QString()).trimmed();
    if (!category.isEmpty()) {
        // A category of the shop's own is added to the list; without that shownCategory would
        // report no choice for the product.
        if (!categories.contains(category))
            categories.append(category);
        categoryController = category;
        if (isMedicineCategory(category)) {
            trackBatchExpiry = true;
            if (UnitCatalog::isPackOrStripUnit(product.unit)) {
                enableSecondaryUnit = true;
                // Only a starting proposal for products without a sub-unit: "Capsules" gives
                // "capsule", other medicines "tablet".
                if (!secondaryUnit())
                    setSecondaryUnit(category.toLower().contains(QLatin1String("capsule")) ? QStringLiteral("capsule")
                                                                                           : QStringLiteral("tablet"));
            }
        }
    }

    purchasePriceController = priceText(product.purchasePrice);
    sellingPriceController = priceText(product.sellingPrice);
    mrpController = priceText(product.mrp);
    // A stock of 0 leaves the field blank, and stockQuantity reads the blank as 0 again.
    stockController = priceText(product.currentStock);
    minStockController
        = product.minStock && *product.minStock >= 1 ? QString::number(*product.minStock) : QStringLiteral("5");
    descriptionController = product.description.value_or(QString());
    if (!product.unit.trimmed().isEmpty())
        selectedUnit = product.unit.trimmed().toLower();
    if (product.expiryDate) {
        expiryDate = product.expiryDate->date();
        expiryController = expiryDate->toString(QStringLiteral("dd/MM/yyyy"));
    }
    if (product.wholesalePrice > 0) {
        wholesalePriceController = priceText(product.wholesalePrice);
        enableWholesale = true;
    }
    if (product.minWholesaleQty > 0)
        minWholesaleQtyController = priceText(product.minWholesaleQty);
    if (product.secondaryUnit && !product.secondaryUnit->isEmpty()) {
        setSecondaryUnit(*product.secondaryUnit);
        conversionRateController
            = std::isfinite(product.conversionRate) ? shortestText(product.conversionRate) : QString();
        enableSecondaryUnit = true;
    }
    if (product.batchNumber && !product.batchNumber->isEmpty()) {
        // Electronics keep the device number in the product's batch field, so it goes to the IMEI
        // field there. An "imei:" tag read further down replaces it.
        if (_config.category() == BusinessCategory::electronics) {
            imeiController = *product.batchNumber;
        } else {
            batchNumberController = *product.batchNumber;
            trackBatchExpiry = true;
        }
    }
    if (product.tags && !product.tags->isEmpty()) {
        const struct
        {
            QLatin1String prefix;
            QString *field;
        } kinds[] = { { QLatin1String("imei:"), &imeiController }, { QLatin1String("warranty:"), &warrantyController },
            { QLatin1String("size:"), &sizeController }, { QLatin1String("color:"), &colorController } };
        // Takes apart what buildProductTags joins: "size:M,color:Red,organic" fills size and
        // colour. A tag without a known prefix is passed over here and kept by buildProductTags
        // when saving.
        for (const QString &rawPiece : product.tags->split(QLatin1Char(','))) {
            const QString piece = rawPiece.trimmed();
            for (const auto &kind : kinds) {
                // The length test skips a bare prefix such as "size:", which would otherwise blank
                // a field that already has a value.
                if (piece.startsWith(kind.prefix) && piece.size() > kind.prefix.size()) {
                    *kind.field = piece.mid(kind.prefix.size());
                    break;
                }
            }
        }
    }
}

QMap<QString, double> PurchaseAmounts::toMap() const
{
    // The keys for subtotal, cgst, sgst and total are the ones setPurchaseSummaryOverride reads,
    // so a map from here can be edited and handed back. Renaming one means changing both.
    return { { QStringLiteral("subtotal"), subtotal }, { QStringLiteral("tax"), tax }, { QStringLiteral("cgst"), cgst },
        { QStringLiteral("sgst"), sgst }, { QStringLiteral("total"), total },
        { QStringLiteral("line_total"), lineTotal }, { QStringLiteral("unit_cost"), unitCost } };
}

double AddItemDialogState::stockQuantity() const
{
    return readNumber(stockController).value_or(0);
}

PurchaseAmounts AddItemDialogState::computedPurchaseAmounts(double quantity) const
{
    PurchaseAmounts amounts;
    amounts.unitCost = readNumber(purchasePriceController).value_or(0);
    // 18% becomes 1800 and 2.5% becomes 250, which keeps the tax sums in integers; a negative rate
    // counts as 0.
    const qint64 rateBasis = rupeesToPaise(std::max(0.0, gstRate)); // the rate in hundredths of a percent
    const qint64 gross = rupeesToPaise(amounts.unitCost * quantity);
    qint64 taxable = gross;
    qint64 tax = 0;
    if (isTaxInclusive) {
        // Takes the tax out of a price that contains it: 11800 paise at 18% is 11800 * 10000 /
        // 11800 = 10000 taxable. The tax is then the remainder, so the total remains the amount
        // entered. At rate 0 all of it is taxable.
        if (rateBasis > 0)
            taxable = divideRoundHalfAwayFromZero(gross * 10000, 10000 + rateBasis);
        tax = gross - taxable;
    } else {
        tax = divideRoundHalfAwayFromZero(taxable * rateBasis, 10000);
    }
    // Only CGST is rounded and SGST takes the rest, so the halves add up to the tax: 1801 paise
    // split into 901 and 900. Rounding both would give 1802.
    const qint64 cgst = divideRoundHalfAwayFromZero(tax, 2);
    amounts.subtotal = paiseToRupees(taxable);
    amounts.tax = paiseToRupees(tax);
    amounts.cgst = paiseToRupees(cgst);
    amounts.sgst = paiseToRupees(tax - cgst);
    amounts.total = paiseToRupees(taxable + tax);
    amounts.lineTotal = amounts.total;
    return amounts;
}

PurchaseAmounts AddItemDialogState::purchaseAmounts(double quantity) const
{
    PurchaseAmounts amounts = computedPurchaseAmounts(quantity);
    // Figures corrected by hand hold only for the inputs they were typed for. When quantity,
    // price, rate or tax mode changes, the signatures differ and the computed amounts return;
    // going back to the old inputs brings the typed ones back.
    if (purchaseSummaryOverride && purchaseSummaryOverrideKey == purchaseSummarySignature(quantity)) {
        const QMap<QString, double> &typed = *purchaseSummaryOverride;
        amounts.subtotal = roundMoney(typed.value(QStringLiteral("subtotal")));
        amounts.cgst = roundMoney(typed.value(QStringLiteral("cgst")));
        amounts.sgst = roundMoney(typed.value(QStringLiteral("sgst")));
        amounts.total = roundMoney(typed.value(QStringLiteral("total")));
        // The tax follows from the two typed halves, added in paise. The total is taken as typed,
        // and unit cost and line total stay as computed.
        amounts.tax = paiseToRupees(rupeesToPaise(amounts.cgst) + rupeesToPaise(amounts.sgst));
    }
    return amounts;
}

// Fixed decimals make equal inputs give equal text however they were typed: 10 pieces at 59 and
// 18% with GST give "10.0000|59.0000|18.0000|true".
QString AddItemDialogState::purchaseSummarySignature(double quantity) const
{
    auto four = [](double value) { return QString::number(value, 'f', 4); };
    return QStringList { four(quantity), four(readNumber(purchasePriceController).value_or(0)), four(gstRate),
        isTaxInclusive ? QStringLiteral("true") : QStringLiteral("false") }
        .join(QLatin1Char('|'));
}

void AddItemDialogState::setPurchaseSummaryOverride(const QMap<QString, double> &figures)
{
    QMap<QString, double> kept;
    // Other keys are ignored, and a missing one is stored as 0.
    for (const QString &key :
        { QStringLiteral("subtotal"), QStringLiteral("cgst"), QStringLiteral("sgst"), QStringLiteral("total") })
        kept.insert(key, figures.value(key));
    purchaseSummaryOverride = kept;
    // Tied to the stock entered now, so purchaseAmounts must be asked with that same quantity for
    // the typed figures to apply.
    purchaseSummaryOverrideKey = purchaseSummarySignature(stockQuantity());
}

// Finds vendors whose name, company, phone or GSTIN contains the text. A blank text finds nobody,
// since an empty search would otherwise match the whole list.
QList<Contact> AddItemDialogState::matchingSuppliers(const QString &text) const
{
    const QString q = text.trimmed().toLower();
    if (q.isEmpty())
        return {};
    auto holds = [&q](const std::optional<QString> &value) { return value && value->toLower().contains(q); };
    QList<Contact> found;
    for (const Contact &vendor : supplierContacts) {
        if (vendor.type == ContactType::vendor
            && (vendor.name.toLower().contains(q) || holds(vendor.company) || holds(vendor.phone)
                || holds(vendor.gstin)))
            found.append(vendor);
    }
    // Names that begin with the text come first, then the rest, each group by alphabet: for "ra",
    // "Ram Traders" stands before "Extra Mart".
    std::stable_sort(found.begin(), found.end(), [&q](const Contact &a, const Contact &b) {
        const QString left = a.name.toLower();
        const QString right = b.name.toLower();
        const bool leftFirst = left.startsWith(q);
        const bool rightFirst = right.startsWith(q);
        if (leftFirst != rightFirst)
            return leftFirst;
        return left < right;
    });
    return found;
}

// Says that the typed name is new. It stays silent while the name could still become a known one:
// "Ram" gets no note as long as "Ram Traders" turns up in the search.
bool AddItemDialogState::showsNewVendorNote() const
{
    const QString typed = supplierNameController.trimmed().toLower();
    if (typed.isEmpty() || selectedSupplier)
        return false;
    for (const Contact &vendor : supplierContacts)
        if (vendor.name.trimmed().toLower() == typed)
            return false;
    return matchingSuppliers(supplierNameController).isEmpty();
}

void AddItemDialogState::setSupplierContacts(const QList<Contact> &contacts)
{
    QList<Contact> vendors;
    for (const Contact &contact : contacts)
        if (contact.type == ContactType::vendor)
            vendors.append(contact);
    std::stable_sort(vendors.begin(), vendors.end(),
        [](const Contact &a, const Contact &b) { return a.name.toLower() < b.name.toLower(); });
    supplierContacts = vendors;
}

void AddItemDialogState::onSupplierNameChanged(const QString &text)
{
    supplierNameController = text;
    // Differences in case or outer spaces keep the link to the chosen supplier. Any other edit
    // drops it, but phone and GSTIN stay in their fields.
    if (selectedSupplier && text.trimmed().toLower() != selectedSupplier->name.trimmed().toLower())
        selectedSupplier.reset();
}

// Replaces all three fields, also with blanks, so that no phone or GSTIN of the previous supplier
// remains under the new name.
void AddItemDialogState::pickSupplier(const Contact &vendor)
{
    selectedSupplier = vendor;
    supplierNameController = vendor.name;
    supplierPhoneController = vendor.phone.value_or(QString());
    supplierGstinController = vendor.gstin.value_or(QString());
}

// Fills in the supplier bill stored with a product. Name, phone, GSTIN and bill number only go
// into empty fields, so what the user has typed by then is kept.
void AddItemDialogState::applyLinkedSupplier(const JsonMap &row)
{
    auto text = [&row](const char *key) -> std::optional<QString> {
        const auto it = row.find(key);
        if (it == row.end() || it->is_null())
            return std::nullopt;
        if (it->is_string())
            return QString::fromStdString(it->get<std::string>());
        // A value stored as a number or another JSON type is taken as its JSON text, so a bill
        // number saved as 1042 still arrives as "1042".
        return QString::fromStdString(it->dump());
    };
    auto fill = [](QString &field, const std::optional<QString> &value) {
        if (value && field.isEmpty())
            field = *value;
    };
    fill(supplierNameController, text("supplier_name"));
    fill(supplierPhoneController, text("supplier_phone"));
    fill(supplierGstinController, text("supplier_gstin"));
    fill(supplierBillNumberController, text("bill_number"));
    if (const std::optional<QString> date = text("bill_date")) {
        // A date that cannot be read leaves the bill date as it was.
        if (const std::optional<QDateTime> parsed = parseIsoDateTime(*date))
            supplierBillDate = *parsed;
    }
    const auto paid = row.find("paid_amount");
    // "0" is what the reset methods put in this field, so it counts as not filled in; any other
    // amount is left alone.
    if (paid != row.end() && paid->is_number() && (paidAmountController.isEmpty() || paidAmountController == u"0")) {
        const double value = paid->get<double>();
        QString shown = QString::number(value, 'f', QLocale::FloatingPointShortest);
        if (!shown.contains(QLatin1Char('.')) && !shown.contains(QLatin1Char('e')))
            shown += QStringLiteral(".0");
        paidAmountController = shown;
    }
    if (const std::optional<QString> method = text("payment_method"); method && !method->isEmpty())
        paymentMethod = *method;
    // Recorded after the fields are filled, in the trimmed form supplierChanged compares with.
    // Recorded earlier, the stored supplier itself would look like a change.
    linkedSupplier = { true, supplierNameController.trimmed(), supplierPhoneController.trimmed(),
        supplierGstinController.trimmed() };
}

bool AddItemDialogState::supplierChanged() const
{
    return supplierNameController.trimmed().compare(linkedSupplier.name, Qt::CaseInsensitive) != 0
        || supplierPhoneController.trimmed() != linkedSupplier.phone
        || supplierGstinController.trimmed() != linkedSupplier.gstin;
}

double AddItemDialogState::paidAmount() const
{
    return readNumber(paidAmountController).value_or(0);
}

// Keeps the product's foreign tags and writes the form's own anew, so an emptied field loses its
// tag and none appears twice. "organic,size:M,tax_exclusive" with size L and GST included becomes
// "organic,size:L,tax_inclusive". The texts must be free of commas, which validate checks.
QString AddItemDialogState::buildProductTags() const
{
    QStringList entries;
    if (_productToEdit && _productToEdit->tags) {
        static const QLatin1String ours[]
            = { QLatin1String("imei:"), QLatin1String("warranty:"), QLatin1String("size:"), QLatin1String("color:") };
        for (const QString &raw : _productToEdit->tags->split(QLatin1Char(','))) {
            const QString entry = raw.trimmed();
            if (entry.isEmpty() || entry == QLatin1String("tax_inclusive") || entry == QLatin1String("tax_exclusive"))
                continue;
            if (std::any_of(
                    std::begin(ours), std::end(ours), [&entry](QLatin1String p) { return entry.startsWith(p); }))
                continue;
            entries.append(entry);
        }
    }
    const std::pair<QLatin1String, const QString *> details[]
        = { { QLatin1String("imei:"), &imeiController }, { QLatin1String("warranty:"), &warrantyController },
              { QLatin1String("size:"), &sizeController }, { QLatin1String("color:"), &colorController } };
    for (const auto &[prefix, field] : details)
        if (!field->trimmed().isEmpty())
            entries.append(prefix + field->trimmed());
    entries.append(isTaxInclusive ? QStringLiteral("tax_inclusive") : QStringLiteral("tax_exclusive"));
    return entries.join(QLatin1Char(','));
}

// Prepares the form for another item of the same kind: category, unit, GST rate, tax mode and
// expiry text stay, while the rest goes back to blank or to the trade's default.
void AddItemDialogState::resetForNextItem()
{
    for (QString *field :
        { &nameController, &barcodeController, &brandController, &descriptionController, &purchasePriceController,
            &sellingPriceController, &mrpController, &wholesalePriceController, &minWholesaleQtyController,
            &supplierNameController, &supplierPhoneController, &supplierGstinController, &supplierBillNumberController,
            &paymentReferenceController, &conversionRateController, &batchNumberController, &imeiController,
            &warrantyController, &sizeController, &colorController, &stockController, &minStockController })
        field->clear();
    paidAmountController = QStringLiteral("0");
    selectedSupplier.reset();
    paymentMethod = QStringLiteral("UPI");
    supplierBillDate = QDateTime::currentDateTime();
    const BusinessCategory category = _config.category();
    secondaryUnitController = category == BusinessCategory::pharmacy ? QStringLiteral("tablet") : QString();
    enableWholesale = category == BusinessCategory::grocery;
    enableSecondaryUnit = category == BusinessCategory::pharmacy;
    trackBatchExpiry = category == BusinessCategory::pharmacy || category == BusinessCategory::grocery;
    // The kept expiry text gives the next item the same date.
    expiryDate = parseTypedExpiry(expiryController);
    // Taken again after the reset, so the values carried over do not count as unsaved changes of
    // the next item.
    _valuesAtOpen = typedValues();
}

// Empties the form completely, including the category, expiry and unit choice that
// resetForNextItem keeps. It leaves the snapshot for hasChanges as it is.
void AddItemDialogState::clearManualForm(const StoreAdaptiveConfig &config)
{
    unitChosenByUser = false;
    for (QString *field : { &nameController, &barcodeController, &brandController, &categoryController,
             &descriptionController, &supplierNameController, &supplierPhoneController, &supplierGstinController,
             &supplierBillNumberController, &paymentReferenceController, &purchasePriceController,
             &sellingPriceController, &mrpController, &wholesalePriceController, &minWholesaleQtyController,
             &conversionRateController, &batchNumberController, &imeiController, &warrantyController, &sizeController,
             &colorController, &stockController, &minStockController, &expiryController })
        field->clear();
    paidAmountController = QStringLiteral("0");
    selectedSupplier.reset();
    paymentMethod = QStringLiteral("UPI");
    supplierBillDate = QDateTime::currentDateTime();
    const BusinessCategory category = config.category();
    secondaryUnitController = category == BusinessCategory::pharmacy ? QStringLiteral("tablet") : QString();
    enableWholesale = category == BusinessCategory::grocery;
    enableSecondaryUnit = category == BusinessCategory::pharmacy;
    trackBatchExpiry = category == BusinessCategory::pharmacy || category == BusinessCategory::grocery;
    expiryDate.reset();
    isTaxInclusive = true;
    // Must follow the clearing: it writes the default category into a field emptied above, and for
    // a pharmacy its packaging proposal reads the name, which must no longer be that of the old
    // item.
    applyAdaptiveDefaults(config);
}

// Reduces a code to upper-case ASCII letters and digits, so spelling variants compare equal:
// "27-abc 12" and "27ABC12" both give "27ABC12".
QString AddItemDialogState::normalizeIdentifier(const QString &text)
{
    QString kept;
    for (const QChar ch : text)
        if (ch.unicode() < 128 && ch.isLetterOrNumber())
            kept.append(ch.toUpper());
    return kept;
}

// Unlike QChar::isDigit, the range test accepts no digits of other scripts; "12-34 x5" gives
// "12345".
QString AddItemDialogState::digitsOf(const QString &text)
{
    QString kept;
    for (const QChar ch : text)
        if (ch >= u'0' && ch <= u'9')
            kept.append(ch);
    return kept;
}

void AddItemDialogState::clearFormAfterExtractedEdit(const StoreAdaptiveConfig &config)
{
    // The tax mode is the bill's answer to the tax question, which the next scan gives
    // every line; clearing the form must not turn it back to the default.
    const bool billTaxInclusive = isTaxInclusive;
    clearManualForm(config);
    isTaxInclusive = billTaxInclusive;
}

void AddItemDialogState::beginExtraction()
{
    isExtracting = true;
    extractionStatus = QStringLiteral("Scanning document...");
    // Dropped at the start, so a scan that brings no result does not leave the previous bill's
    // details on display.
    extractedMetadata.reset();
}

void AddItemDialogState::applyPickedFile(
    SmartImportKind kind, const QString &name, QByteArray bytes, std::optional<QString> mimeType)
{
    selectedInputType = kind;
    selectedFileName = name;
    selectedFileBytes = std::move(bytes);
    selectedMimeType = std::move(mimeType);
    // The review of the previous file is closed along with its lines; they would otherwise stand
    // under the new file's name.
    showExtractedReview = false;
    extractedItems.clear();
    // A new file is a new bill: its lines must not show under the old bill's supplier.
    extractedMetadata.reset();
}

// Lets go of the file only. Lines already extracted from it stay in the list.
void AddItemDialogState::clearSelectedFile()
{
    selectedFileBytes.reset();
    selectedFileName.reset();
    selectedInputType.reset();
}

void AddItemDialogState::applyExtraction(QList<SmartExtractedItem> items, std::optional<DocxInvoiceMetadata> metadata)
{
    // The user's answer to the tax question applies to the whole bill and replaces whatever the
    // scan put in each line. A line keeps this value when it is edited later.
    for (SmartExtractedItem &item : items)
        item.isTaxInclusive = isTaxInclusive;
    extractedItems = std::move(items);
    extractedMetadata = std::move(metadata);
    showExtractedReview = true;
}

// Goes back from the review with the file still selected. The bill's details stay until
// beginExtraction drops them.
void AddItemDialogState::rescan()
{
    showExtractedReview = false;
    extractedItems.clear();
}

bool AddItemDialogState::removeExtractedItem(int index)
{
    if (index < 0 || index >= extractedItems.size())
        return false;
    extractedItems.removeAt(index);
    return true;
}

void AddItemDialogState::setExtractedTotals(const QMap<QString, double> &figures)
{
    // A scan may have found no bill details; an empty record is then made to hold the totals
    // entered by hand. Figures missing from the map are stored as 0.
    if (!extractedMetadata)
        extractedMetadata = DocxInvoiceMetadata {};
    extractedMetadata->taxableAmount = figures.value(QStringLiteral("subtotal"));
    extractedMetadata->cgstAmount = figures.value(QStringLiteral("cgst"));
    extractedMetadata->sgstAmount = figures.value(QStringLiteral("sgst"));
    extractedMetadata->totalAmount = figures.value(QStringLiteral("total"));
}

// Copies an extracted line into the manual form. The line itself does not change until
// saveEditedExtractedItem replaces it, which is what makes cancelling possible. An index outside
// the list changes nothing and gives false.
bool AddItemDialogState::startEditingExtractedItem(int index)
{
    if (index < 0 || index >= extractedItems.size())
        return false;
    const SmartExtractedItem &item = extractedItems.at(index);
    auto optionalPrice = [](const std::optional<double> &value) { return value ? priceText(*value) : QString(); };
    nameController = item.name;
    barcodeController = item.barcode.value_or(item.sku.value_or(QString()));
    brandController = item.brand.value_or(QString());
    const QString category = item.category.value_or(QString()).trimmed();
    if (!category.isEmpty()) {
        if (!categories.contains(category))
            categories.append(category);
        if (isMedicineCategory(category)) {
            enableSecondaryUnit = true;
            trackBatchExpiry = true;
            if (!secondaryUnit())
                secondaryUnitController = QStringLiteral("tablet");
        }
    }
    // Set even when blank, so the category of whatever the form held before does not pass to this
    // line.
    categoryController = category;
    purchasePriceController = optionalPrice(item.purchasePrice);
    sellingPriceController = optionalPrice(item.sellingPrice);
    mrpController = optionalPrice(item.mrp);
    // A line without a usable quantity starts at 1, the same value saveEditedExtractedItem uses
    // for a blank field.
    stockController = item.quantity > 0 ? priceText(item.quantity) : QStringLiteral("1");
    minStockController = item.lowStockThreshold && *item.lowStockThreshold >= 1
        ? QString::number(*item.lowStockThreshold)
        : QStringLiteral("5");
    descriptionController = item.description.value_or(QString());
    if (!item.unit.trimmed().isEmpty())
        selectedUnit = item.unit.trimmed().toLower();
    gstRate = item.taxRate.value_or(0);
    if (item.expiryDate) {
        expiryDate = item.expiryDate->date();
        expiryController = item.expiryDate->date().toString(QStringLiteral("dd/MM/yyyy"));
    } else {
        // Without this a line that has no expiry would take over the date left from the item
        // before it.
        expiryDate.reset();
        expiryController.clear();
    }
    batchNumberController = item.batchNumber.value_or(QString());
    if (!batchNumberController.trimmed().isEmpty())
        trackBatchExpiry = true;
    editingExtractedIndex = index;
    currentMode = AddItemMode::manual;
    return true;
}

// Turns the form back into a line, puts it in the old one's place and returns to the review.
// Without a valid line being edited it gives no value and leaves the list alone.
std::optional<SmartExtractedItem> AddItemDialogState::saveEditedExtractedItem(const StoreAdaptiveConfig &config)
{
    if (!expiryDate && !expiryController.trimmed().isEmpty())
        expiryDate = parseTypedExpiry(expiryController);
    if (!editingExtractedIndex || *editingExtractedIndex < 0 || *editingExtractedIndex >= extractedItems.size())
        return std::nullopt;
    // A reference into the list, so extractedItems must not change until the last use of it below.
    const SmartExtractedItem &line = extractedItems.at(*editingExtractedIndex);
    auto textOrAbsent = [](const QString &text) {
        const QString trimmed = text.trimmed();
        return trimmed.isEmpty() ? std::nullopt : std::optional<QString>(trimmed);
    };
    // Built again from every field so that an emptied field leaves the line without that
    // value; the record's own rules (one code for barcode and SKU, the selling price
    // falling back to the MRP) apply to the result.
    SmartExtractedItemInput input;
    // The id and the values the form does not hand back, such as the split tax rates, the HSN code
    // and the confidence, are carried over from the old line; leaving one out here would lose it.
    input.id = line.id;
    input.name = nameController.trimmed();
    input.quantity = readNumber(stockController).value_or(1);
    // An empty unit falls back to the line's old one, then to "pcs".
    input.unit = !selectedUnit.isEmpty() ? selectedUnit : (!line.unit.isEmpty() ? line.unit : QStringLiteral("pcs"));
    input.secondaryUnit = line.secondaryUnit;
    input.conversionRate = line.conversionRate;
    input.barcode = textOrAbsent(barcodeController);
    input.sku = input.barcode;
    input.category = textOrAbsent(categoryController);
    input.brand = textOrAbsent(brandController);
    input.description = textOrAbsent(descriptionController);
    input.purchasePrice = readNumber(purchasePriceController);
    input.sellingPrice = readNumber(sellingPriceController);
    input.mrp = readNumber(mrpController);
    input.taxRate = gstRate;
    input.cgstRate = line.cgstRate;
    input.sgstRate = line.sgstRate;
    input.igstRate = line.igstRate;
    input.hsnCode = line.hsnCode;
    input.batchNumber = textOrAbsent(batchNumberController);
    if (expiryDate)
        input.expiryDate = QDateTime(*expiryDate, QTime(0, 0));
    input.lowStockThreshold = line.lowStockThreshold;
    input.confidence = line.confidence;
    // The user has gone through the line, so it no longer asks for attention; the reason it was
    // flagged stays on record.
    input.needsReview = false;
    input.reviewReason = line.reviewReason;
    input.isTaxInclusive = line.isTaxInclusive;
    SmartExtractedItem updated(std::move(input));
    const int index = *editingExtractedIndex;
    // Comes after the line is built, since it empties the fields the line is read from. The index
    // was copied before and still names the place to write to.
    clearFormAfterExtractedEdit(config);
    extractedItems[index] = updated;
    editingExtractedIndex.reset();
    currentMode = AddItemMode::smart;
    return updated;
}

// The edits lived only in the form, so clearing it is enough to discard them; the line in the list
// is as it was before.
void AddItemDialogState::cancelEditExtractedItem(const StoreAdaptiveConfig &config)
{
    clearFormAfterExtractedEdit(config);
    editingExtractedIndex.reset();
    currentMode = AddItemMode::smart;
}

} // namespace tarvello
