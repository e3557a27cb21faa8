// The item dialog without its widgets: every value the dialog shows, the store-type rules
// that change them, and the texts derived from them (labels, tax note, margin, expiry mask).
#pragma once

#include "core/models/contact.h"
#include "core/models/product.h"
#include "core/models/smart_extracted_item.h"
#include "core/services/store_adaptive_config.h"

#include <QtCore/QDate>
#include <QtCore/QDateTime>
#include <QtCore/QMap>
#include <QtCore/QString>
#include <QtCore/QStringList>

#include <optional>

namespace tarvello {

// The three faces of the item dialog: the chooser, one item typed in the form, a bill file.
enum class AddItemMode { select, manual, smart };

// The panel under the GST slab selector.
struct TaxNote
{
    enum class Kind { inclusiveBreakdown, inclusiveNil, exclusive };
    Kind kind = Kind::exclusive;
    QString heading; // the breakdown's heading; empty for the other two kinds
    QStringList lines; // the bullet lines, or the one sentence of the other kinds
};

// The profit margin box.
struct ProfitMargin
{
    bool positive = false; // green with the gain; otherwise a grey "0%"
    QString text;
};

// What an expiry field shows after one edit, and where its cursor stands.
struct ExpiryEdit
{
    QString text;
    int cursor = 0;
};

// One validation message, under the field `field` names ("name", "mrp", "sellingPrice",
// "purchasePrice", "stock", "minStock", "wholesalePrice", "minWholesaleQty").
struct FieldError
{
    QString field;
    QString message;
    bool operator==(const FieldError &other) const = default;
};

// The state of one item dialog. Text fields hold what their inputs show; the widgets bind
// to them and call the rule operations below, which change several fields at once as one
// update. Keyboard focus handles belong to the widgets and are not kept here.
class AddItemDialogState
{
public:
    // `config` is the store type read once when the dialog opens; with `productToEdit` the
    // form is filled from it and the dialog opens in manual mode, else the store type's
    // defaults are applied. `now` stamps the supplier bill date.
    AddItemDialogState(const StoreAdaptiveConfig &config, AddItemMode initialMode,
        std::optional<Product> productToEdit = std::nullopt, const QDateTime &now = QDateTime::currentDateTime());

    // The 36 categories every dialog starts with, and the grocery quick categories.
    static const QStringList &defaultCategories();
    static const QStringList &defaultGroceryQuickCategories();
    // The five GST slabs in selector order, and their texts.
    static const QList<double> &gstSlabs();
    static QString gstSlabText(double rate);

    // The price text rule of a loaded item: above 0 and whole gives "120", above 0 and
    // fractional its shortest decimal text ("12.5"), anything else an empty text.
    static QString priceText(double value);
    // A number as a user typed it: trimmed, finite; nothing for blank or other text.
    static std::optional<double> readNumber(const QString &text);
    // The expiry input mask: the text to show after an edit from `oldText` to `newText`.
    static ExpiryEdit formatExpiryEdit(const QString &oldText, const QString &newText);
    // Whether a category names medicines.
    static bool isMedicineCategory(const QString &category);

    // The dialog itself.
    AddItemMode initialMode() const { return _initialMode; }
    const std::optional<Product> &productToEdit() const { return _productToEdit; }
    bool isEditing() const { return _productToEdit.has_value(); }
    const StoreAdaptiveConfig &config() const { return _config; }

    // Mode switching: leaves every typed field as it is.
    void switchMode(AddItemMode mode);

    // Store-type rules. Each is one update of the fields; applying the defaults also makes
    // `config` the store type the form follows.
    void applyAdaptiveDefaults(const StoreAdaptiveConfig &config);
    bool isPharmacyMode() const;
    void syncPharmacyPackaging(const QString &unit, const std::optional<QString> &category = std::nullopt);
    QStringList unitSuggestions() const;
    void onCategorySelected(const QString &category);
    void onNameChanged(const QString &name);
    void onUnitChosen(const QString &unit);
    QStringList quickCategories() const;
    std::optional<QString> secondaryUnit() const;
    void setSecondaryUnit(const std::optional<QString> &unit);

    // The category picker's first highlighted row, and the row after or before `row`,
    // wrapping at both ends.
    int categoryPickerStart() const;
    int categoryPickerStep(int row, int step) const;
    // The category the selector shows: the text when it is one of the choices, else none.
    std::optional<QString> shownCategory() const;
    // The slab the selector shows: `gstRate` when it is a slab, else 0.
    int gstSlabIndex() const;

    // Texts of the frame and the form.
    QString title() const;
    QString subtitle() const;
    bool hasBackButton() const;
    QString backTooltip() const;
    QString primaryLabel() const;
    bool showsSaveAndAddAnother(bool wide) const;
    bool showsBillTotals() const;
    QString unitName() const;
    QString mrpLabel() const;
    QString sellingPriceLabel() const;
    QString purchasePriceLabel() const;
    QString stockLabel() const;
    static QString minStockLabel(bool wide);
    QString modeBanner() const;
    bool showsWholesaleSwitch() const;
    bool showsSecondaryUnitSwitch() const;
    bool showsBatchSwitch() const;
    // The expiry field's hint: the date when one is set, else the accepted shapes.
    QString expiryHint() const;
    // Follows a typed expiry text: a full date (dd/MM/yyyy, dd/MM/yy) or a month (MM/YY,
    // the month's last day) sets `expiryDate`; an empty text clears it; others keep it.
    void onExpiryTyped(const QString &text);
    void setExpiryPicked(const QDate &date);

    TaxNote taxNote() const;
    ProfitMargin profitMargin(const QString &currencySymbol) const;

    // The form's validation messages in field order; empty when it may be saved.
    QList<FieldError> validate() const;
    // Whether anything was typed or chosen since the dialog opened.
    bool hasChanges() const;

    // The values, in the order the dialog declares them. Text fields hold the texts of
    // their inputs; "Controller" is kept in their names so they read as in the form.
    AddItemMode currentMode = AddItemMode::select;
    QString nameController;
    QString barcodeController;
    QString brandController;
    QString categoryController;
    QString purchasePriceController;
    QString sellingPriceController;
    QString stockController;
    QString minStockController;
    QString descriptionController;
    QString supplierNameController;
    QString supplierPhoneController;
    QString supplierGstinController;
    QString supplierBillNumberController;
    QString paidAmountController = QStringLiteral("0");
    QString paymentReferenceController;
    QList<Contact> supplierContacts;
    std::optional<Contact> selectedSupplier;
    QString paymentMethod = QStringLiteral("UPI");
    QDateTime supplierBillDate;
    bool isLoadingSuppliers = false;
    bool suppliersRequested = false;
    bool isSaving = false;
    std::optional<QDate> expiryDate;
    QString selectedUnit = QStringLiteral("pcs");
    bool unitChosenByUser = false;
    QString expiryController;
    QStringList groceryQuickCategories;
    QStringList categories;
    QString mrpController;
    QString wholesalePriceController;
    QString minWholesaleQtyController;
    QString conversionRateController;
    QString batchNumberController;
    QString imeiController;
    QString warrantyController;
    QString sizeController;
    QString colorController;
    QString secondaryUnitController;
    double gstRate = 0;
    bool isTaxInclusive = true;
    bool enableWholesale = false;
    bool enableSecondaryUnit = false;
    bool trackBatchExpiry = false;
    std::optional<QString> appliedStoreType;
    std::optional<SmartInputType> selectedInputType;
    std::optional<QString> selectedFileName;
    std::optional<QByteArray> selectedFileBytes;
    std::optional<QString> selectedMimeType;
    bool isExtracting = false;
    QString extractionStatus = QStringLiteral("Ready");
    QList<SmartExtractedItem> extractedItems;
    std::optional<DocxInvoiceMetadata> extractedMetadata;
    bool showExtractedReview = false;
    std::optional<int> editingExtractedIndex;
    std::optional<QMap<QString, double>> purchaseSummaryOverride;
    std::optional<QString> purchaseSummaryOverrideKey;
    bool isGeneratingBarcode = false;

private:
    void fillFromProduct(const Product &product);
    QStringList typedValues() const;

    AddItemMode _initialMode;
    std::optional<Product> _productToEdit;
    StoreAdaptiveConfig _config;
    QStringList _valuesAtOpen;
};

} // namespace tarvello
