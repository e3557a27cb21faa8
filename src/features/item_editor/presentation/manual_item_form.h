// The store-adaptive form of the item dialog's manual mode.
#pragma once

#include <QtCore/QHash>
#include <QtWidgets/QWidget>

class QCheckBox;
class QComboBox;
class QGridLayout;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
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

Q_SIGNALS:
    // Enter in the last field of a block: the dialog saves.
    void saveRequested();
    // "Restock Batch" of an edited item.
    void restockRequested();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QWidget *labeled(QWidget *control, const QString &name, const QString &label, bool required = false,
        QWidget *trailing = nullptr);
    QLineEdit *lineEdit(const QString &name, const QString &hint, const QString &icon = {});
    QLineEdit *amountEdit(const QString &name);
    QCheckBox *advancedSwitch(const QString &name, const QString &label);
    QWidget *row(const QList<QWidget *> &cells, const QList<int> &stretches = {});
    void bindText(QLineEdit *edit, QString AddItemDialogState::*field);
    void setText(QLineEdit *edit, const QString &text);
    void setLabel(const QString &name, const QString &text);
    void chooseCategory(const QString &category);
    void pickExpiryDate();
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
    QHash<QString, QLabel *> _errors;
    QLabel *_banner = nullptr;
    QLineEdit *_name = nullptr;
    QLabel *_nameCounter = nullptr;
    QComboBox *_category = nullptr;
    QLineEdit *_barcode = nullptr;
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
