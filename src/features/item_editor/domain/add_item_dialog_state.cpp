// The item dialog's values and the rules that keep them consistent with the store type.
#include "features/item_editor/domain/add_item_dialog_state.h"

#include "core/models/unit_definition.h"

#include <QtCore/QLocale>

#include <cmath>

namespace tarvello {

namespace {

// A rate in its shortest decimal form with at least one decimal: 18.0, 12.5, 3.0.
QString rateText(double rate)
{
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
    if (value == std::floor(value) && std::abs(value) < 1e15)
        return QString::number(static_cast<qint64>(value));
    return QString::number(value, 'f', QLocale::FloatingPointShortest);
}

bool isNonNegativeNumber(const QString &text)
{
    const std::optional<double> value = AddItemDialogState::readNumber(text);
    return value && *value >= 0;
}

} // namespace

AddItemDialogState::AddItemDialogState(const StoreAdaptiveConfig &config, AddItemMode initialMode,
    std::optional<Product> productToEdit, const QDateTime &now)
    : supplierBillDate(now)
    , groceryQuickCategories(defaultGroceryQuickCategories())
    , categories(defaultCategories())
    , _initialMode(initialMode)
    , _productToEdit(std::move(productToEdit))
    , _config(config)
{
    currentMode = _productToEdit ? AddItemMode::manual : initialMode;
    if (_productToEdit)
        fillFromProduct(*_productToEdit);
    else
        applyAdaptiveDefaults(_config);
    _valuesAtOpen = typedValues();
}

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

const QList<double> &AddItemDialogState::gstSlabs()
{
    static const QList<double> slabs { 0, 5, 12, 18, 28 };
    return slabs;
}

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

ExpiryEdit AddItemDialogState::formatExpiryEdit(const QString &oldText, const QString &newText)
{
    QString edited = newText;
    // Deleting the slash after a group takes the digit before it too.
    if (newText.size() < oldText.size() && oldText.endsWith(QLatin1Char('/')) && !newText.endsWith(QLatin1Char('/'))
        && !edited.isEmpty())
        edited.chop(1);
    QString digits;
    for (const QChar ch : edited)
        if (ch.isDigit() && ch.unicode() < 128)
            digits.append(ch);
    digits.truncate(8);
    if (digits.isEmpty())
        return {};
    QString result;
    for (int i = 0; i < digits.size(); ++i) {
        if (i == 2 || i == 4)
            result.append(QLatin1Char('/'));
        result.append(digits.at(i));
    }
    if (digits.size() == 2 && newText.size() > oldText.size() && !result.endsWith(QLatin1Char('/')))
        result.append(QLatin1Char('/'));
    return { result, static_cast<int>(result.size()) };
}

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
    currentMode = mode;
}

void AddItemDialogState::applyAdaptiveDefaults(const StoreAdaptiveConfig &config)
{
    _config = config;
    appliedStoreType = config.storeType();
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
        trackBatchExpiry = true;
        enableWholesale = true;
        return;
    }
}

bool AddItemDialogState::isPharmacyMode() const
{
    return _config.category() == BusinessCategory::pharmacy || isMedicineCategory(categoryController)
        || enableSecondaryUnit;
}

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

void AddItemDialogState::syncPharmacyPackaging(const QString &unit, const std::optional<QString> &category)
{
    const QString code = UnitCatalog::normalize(unit);
    if (UnitCatalog::isPackOrStripUnit(code)) {
        enableSecondaryUnit = true;
        const QString itemCategory = category.value_or(categoryController);
        const std::optional<QString> sub = UnitCatalog::defaultSubUnitFor(itemCategory, nameController, code);
        const std::optional<QString> current = secondaryUnit();
        // A sub-unit the user typed stays; only our own proposals are replaced.
        if (sub && (!current || *current == QLatin1String("tablet") || *current == QLatin1String("pcs")))
            setSecondaryUnit(sub);
        return;
    }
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

void AddItemDialogState::onCategorySelected(const QString &category)
{
    const bool wasMedicine = isMedicineCategory(categoryController);
    categoryController = category;
    if (!isEditing())
        unitChosenByUser = false;
    if (isMedicineCategory(category)) {
        trackBatchExpiry = true;
    } else if (wasMedicine && !isEditing()) {
        selectedUnit = UnitCatalog::defaultFor(category, nameController, category);
        enableSecondaryUnit = false;
        setSecondaryUnit(std::nullopt);
        conversionRateController.clear();
    }
    if (!isEditing() && !unitChosenByUser)
        selectedUnit = UnitCatalog::defaultFor(category, nameController, category);
    syncPharmacyPackaging(selectedUnit, category);
}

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
    unitChosenByUser = true;
    syncPharmacyPackaging(unit);
}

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
    return ((row + step) % count + count) % count;
}

std::optional<QString> AddItemDialogState::shownCategory() const
{
    if (categoryController.isEmpty() || !categories.contains(categoryController))
        return std::nullopt;
    return categoryController;
}

int AddItemDialogState::gstSlabIndex() const
{
    const auto index = gstSlabs().indexOf(gstRate);
    return index < 0 ? 0 : static_cast<int>(index);
}

QString AddItemDialogState::title() const
{
    if (editingExtractedIndex)
        return QStringLiteral("Edit Extracted Item");
    return isEditing() ? QStringLiteral("Edit Item") : QStringLiteral("Add Item");
}

QString AddItemDialogState::subtitle() const
{
    if (editingExtractedIndex)
        return QStringLiteral("Modify details in manual format (#%1 of %2)")
            .arg(*editingExtractedIndex + 1)
            .arg(extractedItems.size());
    return isEditing() ? QStringLiteral("Update product details, pricing and stock")
                       : QStringLiteral("Fill product details, pricing and stock");
}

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

bool AddItemDialogState::showsWholesaleSwitch() const
{
    return _config.category() != BusinessCategory::grocery;
}

bool AddItemDialogState::showsSecondaryUnitSwitch() const
{
    return !isPharmacyMode();
}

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

void AddItemDialogState::onExpiryTyped(const QString &text)
{
    expiryController = text;
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty()) {
        expiryDate.reset();
        return;
    }
    const QStringList parts = trimmed.split(QLatin1Char('/'));
    bool ok = true;
    QList<int> numbers;
    for (const QString &part : parts) {
        bool partOk = false;
        numbers.append(part.toInt(&partOk));
        ok = ok && partOk && !part.isEmpty();
    }
    if (!ok)
        return;
    QDate date;
    if (parts.size() == 2 && parts.at(1).size() == 2) {
        const QDate first(2000 + numbers.at(1), numbers.at(0), 1);
        if (first.isValid())
            date = first.addMonths(1).addDays(-1);
    } else if (parts.size() == 3 && (parts.at(2).size() == 2 || parts.at(2).size() == 4)) {
        const int year = parts.at(2).size() == 2 ? 2000 + numbers.at(2) : numbers.at(2);
        date = QDate(year, numbers.at(1), numbers.at(0));
    }
    if (date.isValid())
        expiryDate = date;
}

void AddItemDialogState::setExpiryPicked(const QDate &date)
{
    expiryDate = date;
    expiryController = date.toString(QStringLiteral("dd/MM/yyyy"));
}

TaxNote AddItemDialogState::taxNote() const
{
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
        const double base = s / (1 + r / 100);
        const double gst = s - base;
        note.lines << QStringLiteral("• Sticker/MRP %1 = Base Goods Price %2 + GST (%3%) %4 (CGST %5 + SGST %5)")
                          .arg(rupees(s), rupees(base), rateText(r), rupees(gst), rupees(gst / 2));
    } else {
        note.lines << QStringLiteral(
            "• Enter Selling Price or MRP above to see exact GST back-calculation & base price.");
    }
    if (q > 0) {
        const double cost = q / (1 + r / 100);
        note.lines << QStringLiteral("• Purchase %1 = Base Cost %2 + Input Tax Credit %3")
                          .arg(rupees(q), rupees(cost), rupees(q - cost));
    }
    return note;
}

ProfitMargin AddItemDialogState::profitMargin(const QString &currencySymbol) const
{
    double s = readNumber(sellingPriceController).value_or(0);
    const double mrp = readNumber(mrpController).value_or(0);
    if (s <= 0 && mrp > 0)
        s = mrp;
    const double p = readNumber(purchasePriceController).value_or(0);
    const double gain = s - p;
    const double margin = s > 0 && s > p ? gain / s * 100 : 0;
    if (margin <= 0)
        return { false, QStringLiteral("0%") };
    const QString gainText
        = gain == std::floor(gain) ? QString::number(static_cast<qint64>(gain)) : QString::number(gain, 'f', 2);
    return { true, QStringLiteral("%1% (+%2%3)").arg(QString::number(margin, 'f', 1), currencySymbol, gainText) };
}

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
        const qint64 level = minStockController.trimmed().toLongLong(&whole);
        if (!whole || level < 0)
            errors.append({ QStringLiteral("minStock"), QStringLiteral("Invalid number") });
    }
    // The wholesale fields count only while their switch shows them.
    if (enableWholesale && showsWholesaleSwitch()) {
        price(QStringLiteral("wholesalePrice"), wholesalePriceController);
        if (!minWholesaleQtyController.trimmed().isEmpty() && !isNonNegativeNumber(minWholesaleQtyController))
            errors.append({ QStringLiteral("minWholesaleQty"), QStringLiteral("Invalid number") });
    }
    return errors;
}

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

bool AddItemDialogState::hasChanges() const
{
    return typedValues() != _valuesAtOpen;
}

void AddItemDialogState::fillFromProduct(const Product &product)
{
    appliedStoreType = _config.storeType();
    gstRate = product.taxRate;
    isTaxInclusive = product.isTaxInclusive();
    nameController = product.name;
    barcodeController = product.barcode.value_or(product.sku.value_or(QString()));
    brandController = product.brand.value_or(QString());

    const QString category = product.category.value_or(QString()).trimmed();
    if (!category.isEmpty()) {
        if (!categories.contains(category))
            categories.append(category);
        categoryController = category;
        if (isMedicineCategory(category)) {
            trackBatchExpiry = true;
            if (UnitCatalog::isPackOrStripUnit(product.unit)) {
                enableSecondaryUnit = true;
                if (!secondaryUnit())
                    setSecondaryUnit(category.toLower().contains(QLatin1String("capsule")) ? QStringLiteral("capsule")
                                                                                           : QStringLiteral("tablet"));
            }
        }
    }

    purchasePriceController = priceText(product.purchasePrice);
    sellingPriceController = priceText(product.sellingPrice);
    mrpController = priceText(product.mrp);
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
        for (const QString &rawPiece : product.tags->split(QLatin1Char(','))) {
            const QString piece = rawPiece.trimmed();
            for (const auto &kind : kinds) {
                if (piece.startsWith(kind.prefix) && piece.size() > kind.prefix.size()) {
                    *kind.field = piece.mid(kind.prefix.size());
                    break;
                }
            }
        }
    }
}

} // namespace tarvello
