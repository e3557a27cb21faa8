// The item dialog without its widgets: every value the dialog shows, the store-type rules
// that change them, and the texts derived from them (labels, tax note, margin, expiry mask).
#pragma once

#include "core/models/contact.h"
#include "core/models/product.h"
#include "core/models/smart_extracted_item.h"
#include "core/services/store_adaptive_config.h"
#include "core/utils/json_map.h"
#include "features/item_editor/domain/smart_import.h"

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
// "purchasePrice", "stock", "minStock", "wholesalePrice", "minWholesaleQty", "expiry",
// "imei", "warranty", "size", "color", "conversionRate", "paidAmount").
struct FieldError
{
    QString field;
    QString message;
    bool operator==(const FieldError &other) const = default;
};

// The figures of the supplier bill one manual item brings, in rupees; all but the unit
// cost in whole paise.
struct PurchaseAmounts
{
    double subtotal = 0; // taxable amount
    double tax = 0;
    double cgst = 0;
    double sgst = 0;
    double total = 0;
    double lineTotal = 0; // the computed total, which typed bill totals never replace
    double unitCost = 0;

    // "subtotal", "tax", "cgst", "sgst", "total", "line_total", "unit_cost".
    QMap<QString, double> toMap() const;
    bool operator==(const PurchaseAmounts &other) const = default;
};

// Whether a paid amount is more than a paisa above the bill total (compared in paise).
bool exceedsBill(double paid, double total);

// What the supplier section showed once the latest purchase of an edited item was read:
// the save compares the fields with it to know whether the user changed the supplier.
struct LinkedSupplier
{
    bool found = false; // the item has a purchase to move
    QString name;
    QString phone;
    QString gstin;
};

// Which trade details the form shows under the stock row.
enum class DetailsVariant { pharmacy, electronics, apparel, services, grocery };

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

    // Left and Right on the GST selector: Left first makes the price exclusive, then lowers
    // the slab; Right first makes it inclusive, then raises it. A rate that is no slab only
    // flips the mode. False when nothing changed.
    bool stepGst(bool right);

    // The store-type details section: its variant (pharmacy mode first), title and the
    // packaging block of the pharmacy variant.
    DetailsVariant detailsVariant() const;
    QString detailsTitle() const;
    bool showsPackagingBlock() const;
    // The "Remove" link: packaging switched on for a unit that is no pack.
    bool showsPackagingRemove() const;
    // The add-packaging button: pharmacy mode, no packaging yet, a new item.
    bool showsAddPackaging() const;
    // "Add Multi-Pack": packaging on with the sub-unit "pcs".
    void addPackaging();
    // "Remove": packaging off, no sub-unit, no conversion.
    void removePackaging();
    QString conversionLabel() const;
    QString subUnitLabel() const;
    QString looseRateLabel() const;
    // The MRP of one sub-unit, or the request for a pack quantity above 1.
    QString looseRateText(const QString &currencySymbol) const;
    // The apparel size chips.
    static const QStringList &apparelSizes();
    // Which of the detail fields are on screen.
    bool showsDetailBatchField() const;
    bool showsDescriptionField() const;

    // The field chain Enter and the arrows follow: a batch entry counts while the form is
    // in pharmacy mode or tracks batches, the pack conversion while packaging may be set,
    // and each only while its field is on screen.
    bool chainHasBatch() const;
    bool chainHasConversion() const;
    bool chainHasDescription() const;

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
    // Follows a typed expiry text: `expiryDate` becomes its date (parseTypedExpiry), and
    // nothing while the text is empty or not a date.
    void onExpiryTyped(const QString &text);
    void setExpiryPicked(const QDate &date);

    // A typed expiry as a date: MM/YY or MM/YYYY give the month's last day, DD/MM/YY and
    // DD/MM/YYYY that day (a day past the month's end gives its last day); anything else,
    // a month outside 1 to 12 or a day of 0 gives nothing.
    static std::optional<QDate> parseTypedExpiry(const QString &text);

    // The supplier receipt. The stock quantity is the stock field's number (0 when blank
    // or unreadable); the amounts are those of that quantity at the purchase price, GST
    // rate and tax mode, replaced by typed bill totals while those four inputs are still
    // the ones the totals were typed for.
    double stockQuantity() const;
    PurchaseAmounts computedPurchaseAmounts(double quantity) const;
    PurchaseAmounts purchaseAmounts(double quantity) const;
    QString purchaseSummarySignature(double quantity) const;
    // Keeps typed bill totals ("subtotal", "cgst", "sgst", "total") for the inputs as they are.
    void setPurchaseSummaryOverride(const QMap<QString, double> &figures);
    // The saved vendors whose name, company, phone or GSTIN holds the typed text, those
    // whose name starts with it first, then by name.
    QList<Contact> matchingSuppliers(const QString &text) const;
    // Whether the typed supplier is no saved vendor and will be created with the stock.
    bool showsNewVendorNote() const;
    // The saved vendors shown as suggestions: vendors only, by name ignoring case.
    void setSupplierContacts(const QList<Contact> &contacts);
    // A typed supplier name; a picked vendor whose name it no longer is, is let go.
    void onSupplierNameChanged(const QString &text);
    void pickSupplier(const Contact &vendor);
    // Fills the empty supplier fields from the latest purchase of the edited item.
    void applyLinkedSupplier(const JsonMap &row);
    // Whether the supplier fields differ from what the latest purchase filled in (for a
    // new item, or an edited one without a purchase: whether any of them was typed).
    bool supplierChanged() const;
    // The paid field's number (0 when blank or unreadable).
    double paidAmount() const;

    // The item's tag text: an edited item's own entries, then the trade details typed and
    // exactly one tax-mode entry.
    QString buildProductTags() const;
    // "Save & Add Another": clears the item and its supplier, keeps category, unit, GST,
    // tax mode, expiry text and typed bill totals.
    void resetForNextItem();
    // Resets the form to the store type's defaults.
    void clearManualForm(const StoreAdaptiveConfig &config);
    // Letters and digits of a GSTIN, upper-cased.
    static QString normalizeIdentifier(const QString &text);
    static QString digitsOf(const QString &text);

    TaxNote taxNote() const;
    ProfitMargin profitMargin(const QString &currencySymbol) const;

    // Smart import. A pick replaces the selected file and starts a new bill: the lines,
    // their header and the review go with the old file.
    void applyPickedFile(SmartImportKind kind, const QString &name, QByteArray bytes, std::optional<QString> mimeType);
    // The selected-file card's close control: the file goes; lines, header and review stay.
    void clearSelectedFile();
    // An extraction starts: busy, its first status line, and no header of an earlier bill.
    void beginExtraction();
    // The lines of a finished extraction, each carrying the bill's tax mode, with their
    // header (nothing from the paths that read none); the review shows them.
    void applyExtraction(QList<SmartExtractedItem> items, std::optional<DocxInvoiceMetadata> metadata);
    // "Rescan": the review ends and the lines go; the file stays selected.
    void rescan();
    // Removes one line; removing the last ends the review. False for an index outside.
    bool removeExtractedItem(int index);
    // The bill totals editor's figures ("subtotal", "cgst", "sgst", "total") into the
    // bill header, which is made when there is none.
    void setExtractedTotals(const QMap<QString, double> &figures);
    // Fills the manual form from line `index` and opens it in the editing state; false
    // (nothing changed) for an index outside the list.
    bool startEditingExtractedItem(int index);
    // Writes the form into the line being edited: an emptied field clears that value of the
    // line; the tax mode, pack, split rates and HSN code stay the line's. The form is then
    // cleared for `config` and the review shows again. The updated line, or nothing (and no
    // change) when no line is being edited. Call only with a form that validates.
    std::optional<SmartExtractedItem> saveEditedExtractedItem(const StoreAdaptiveConfig &config);
    // Back to the review with the line unchanged; the form is cleared for `config`.
    void cancelEditExtractedItem(const StoreAdaptiveConfig &config);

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
    std::optional<SmartImportKind> selectedInputType;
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
    LinkedSupplier linkedSupplier;

private:
    void fillFromProduct(const Product &product);
    void clearFormAfterExtractedEdit(const StoreAdaptiveConfig &config);
    QStringList typedValues() const;

    AddItemMode _initialMode;
    std::optional<Product> _productToEdit;
    StoreAdaptiveConfig _config;
    QStringList _valuesAtOpen;
};

} // namespace tarvello
