// The store-adaptive form of the item dialog's manual mode.
#pragma once

#include "core/models/product.h"

#include <QtCore/QHash>
#include <QtCore/QMultiHash>
#include <QtWidgets/QWidget>

#include <functional>
#include <optional>

class QCheckBox;
class QComboBox;
class QGridLayout;
class QKeyEvent;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QToolButton;
class QVBoxLayout;

namespace tarvello {

class AddItemDialogState;
class UnitPickerField;

// One column of labelled fields over the dialog's state: every edit goes into the state
// through its rule operations and the form then follows the state (labels, sections,
// tax note, margin). The layout is fixed at construction: the dialog builds a new form
// when the window crosses 720 pixels.
class ManualItemForm final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ManualItemForm)

public:
    ManualItemForm(AddItemDialogState &state, bool wide, bool dark, QString currencySymbol, QWidget *parent = nullptr);

    bool isWide() const { return _wide; }
    // Shows the state: texts that differ, labels, sections, note and margin.
    void refresh();
    // Shows each validation message under its field and focuses the first failing field;
    // true when there was none.
    bool showValidation();
    // Gives the item name field the focus.
    void focusName();
    // Puts the fields in column order for Tab; called once the form is in its window.
    void applyTabOrder();

    // Opens the category picker, as Enter or Space on the category selector does.
    void openCategoryPicker();
    // Whether the form shows the field `name` (as FieldError names it).
    bool hasField(const QString &name) const { return _errors.contains(name); }
    // Shows the supplier section (hidden while an extracted line is corrected).
    void setSupplierSectionVisible(bool visible);

    // The loaded item the typed name already belongs to, asked at every refresh; none
    // while the form edits an item.
    using DuplicateFinder = std::function<std::optional<Product>(const QString &typedName)>;
    void setDuplicateFinder(DuplicateFinder finder);
    const std::optional<Product> &duplicate() const { return _duplicate; }

    // The field chain: Enter and the arrows move along it; past its last field the form
    // is saved. `node` is the field the move starts from.
    void navNext(QWidget *node);
    void navPrev(QWidget *node);
    // Focuses a field, its text selected so that Left and Right leave it at once.
    void focusField(QWidget *node);
    // The fields of the chain as they stand now, in order.
    QList<QWidget *> fieldChain() const;

Q_SIGNALS:
    // Enter in the last field of a block: the dialog saves.
    void saveRequested();
    // "Restock Batch" of an edited item.
    void restockRequested();
    // "Restock This" on the duplicate notice (the item is duplicate()).
    void restockDuplicateRequested();
    // The barcode section's buttons.
    void scanRequested();
    void generateRequested();
    void previewRequested();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QWidget *buildExtractedNotice();
    QPushButton *extractedUpdateButton(const QString &name, const QString &text);
    QWidget *labeled(QWidget *control, const QString &name, const QString &label, bool required = false,
        QWidget *trailing = nullptr, const QString &errorField = {});
    QLineEdit *lineEdit(const QString &name, const QString &hint, const QString &icon = {});
    QLineEdit *amountEdit(const QString &name);
    QCheckBox *advancedSwitch(const QString &name, const QString &label);
    QWidget *row(const QList<QWidget *> &cells, const QList<int> &stretches = {});
    void bindText(QLineEdit *edit, QString AddItemDialogState::*field);
    void setText(QLineEdit *edit, const QString &text);
    void setLabel(const QString &name, const QString &text);
    void chooseCategory(const QString &category);
    void pickExpiryDate();
    QLineEdit *expiryEdit(const QString &name);
    QWidget *buildBarcodeSection();
    QWidget *buildDuplicateNotice();
    QWidget *buildDetailsSection();
    void refreshBarcodeSection();
    void refreshDuplicateNotice();
    void refreshDetailsSection();
    // The arrow keys of the form's grid; true when the key was used.
    bool handleGridKey(QObject *watched, QKeyEvent *key);
    // Enter in a field; true when the key was used.
    bool handleEnter(QObject *watched);
    // The widget of a chain field that changes place with the variant.
    QLineEdit *batchField() const;
    QLineEdit *expiryField() const;
    QLineEdit *descriptionField() const;
    bool isBatchField(const QObject *object) const;
    bool isExpiryField(const QObject *object) const;
    bool isDescriptionField(const QObject *object) const;
    void moveTo(QWidget *target);
    QWidget *buildSupplierSection();
    void refreshSupplierSection();
    void refreshSuggestions();
    void pickSuggestion(int row);
    void pickSupplierBillDate();

    AddItemDialogState &_state;
    const bool _wide;
    const bool _dark;
    const QString _currency;
    bool _refreshing = false;
    QVBoxLayout *_column = nullptr;
    QHash<QString, QLabel *> _labels;
    QMultiHash<QString, QLabel *> _errors;
    QHash<QLabel *, QWidget *> _errorControls;
    QLabel *_banner = nullptr;
    QLineEdit *_name = nullptr;
    QLabel *_nameCounter = nullptr;
    QComboBox *_category = nullptr;
    QLineEdit *_barcode = nullptr;
    QToolButton *_previewBarcode = nullptr;
    QToolButton *_clearBarcode = nullptr;
    QLabel *_barcodeIdle = nullptr;
    QPushButton *_scanButton = nullptr;
    QPushButton *_generateButton = nullptr;
    QWidget *_duplicateNotice = nullptr;
    QLabel *_duplicateText = nullptr;
    QPushButton *_restockThis = nullptr;
    DuplicateFinder _findDuplicate;
    std::optional<Product> _duplicate;
    QWidget *_details = nullptr;
    QLabel *_detailsIcon = nullptr;
    QLabel *_detailsTitle = nullptr;
    QWidget *_pharmacyPart = nullptr;
    QWidget *_electronicsPart = nullptr;
    QWidget *_apparelPart = nullptr;
    QWidget *_servicesPart = nullptr;
    QWidget *_groceryPart = nullptr;
    QLineEdit *_rxBatch = nullptr;
    QLineEdit *_rxExpiry = nullptr;
    QWidget *_packagingBlock = nullptr;
    QWidget *_packagingCaption = nullptr;
    QLineEdit *_conversion = nullptr;
    QLineEdit *_subUnit = nullptr;
    QLabel *_looseRate = nullptr;
    QPushButton *_addPackaging = nullptr;
    QPushButton *_removePackaging = nullptr;
    QLineEdit *_rxDescription = nullptr;
    QLineEdit *_imei = nullptr;
    QLineEdit *_deviceWarranty = nullptr;
    QLineEdit *_size = nullptr;
    QList<QPushButton *> _sizeChips;
    QLineEdit *_color = nullptr;
    QLineEdit *_styleNotes = nullptr;
    QLineEdit *_sacCode = nullptr;
    QLineEdit *_serviceWarranty = nullptr;
    QLineEdit *_serviceScope = nullptr;
    QLineEdit *_groceryBatch = nullptr;
    QLineEdit *_groceryExpiry = nullptr;
    QLineEdit *_groceryWholesale = nullptr;
    QLineEdit *_groceryMinQty = nullptr;
    QLineEdit *_mrp = nullptr;
    QLineEdit *_selling = nullptr;
    QLineEdit *_purchase = nullptr;
    QLabel *_margin = nullptr;
    QComboBox *_gst = nullptr;
    QPushButton *_exclusiveTab = nullptr;
    QPushButton *_inclusiveTab = nullptr;
    QLabel *_taxNote = nullptr;
    QLineEdit *_stock = nullptr;
    QLineEdit *_minStock = nullptr;
    UnitPickerField *_unit = nullptr;
    QLineEdit *_brand = nullptr;
    QCheckBox *_wholesaleSwitch = nullptr;
    QWidget *_wholesaleRow = nullptr;
    QLineEdit *_wholesalePrice = nullptr;
    QLineEdit *_minWholesaleQty = nullptr;
    QCheckBox *_secondarySwitch = nullptr;
    QCheckBox *_batchSwitch = nullptr;
    QWidget *_restockNote = nullptr;
    QWidget *_batchRow = nullptr;
    QLineEdit *_batchNumber = nullptr;
    QLineEdit *_expiry = nullptr;
    QWidget *_supplierSection = nullptr;
    QLabel *_supplierBusy = nullptr;
    QLineEdit *_supplierName = nullptr;
    QLabel *_supplierRequired = nullptr;
    QListWidget *_suggestions = nullptr;
    QLabel *_newVendorNote = nullptr;
    QLineEdit *_supplierPhone = nullptr;
    QLineEdit *_supplierGstin = nullptr;
    QLineEdit *_billNumber = nullptr;
    QPushButton *_billDate = nullptr;
    QLineEdit *_paid = nullptr;
    QComboBox *_paymentMode = nullptr;
    QLineEdit *_paymentReference = nullptr;
    QLabel *_billTotalLabel = nullptr;
    QLabel *_paidLabel = nullptr;
    QLabel *_dueLabel = nullptr;
    QLabel *_receiptLabel = nullptr;
    bool _picking = false;
    QList<QWidget *> _order;
};

} // namespace tarvello
