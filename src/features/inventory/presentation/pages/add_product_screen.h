// The full-page product form: a new item at /items/add, an existing one at /items/edit.
#pragma once

#include "core/models/product.h"
#include "core/presentation/widgets/validated_form.h"
#include "core/services/store_adaptive_config.h"

#include <QtCore/QSet>
#include <QtWidgets/QWidget>

#include <functional>
#include <optional>

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QVBoxLayout;

namespace tarvello {

class ProductBloc;
class SettingsBloc;
class UnitChoiceField;

class AddProductScreen final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(AddProductScreen)

public:
    struct Deps
    {
        ProductBloc *products = nullptr;
        SettingsBloc *settings = nullptr;
        std::function<bool()> canPop;
        std::function<void()> pop;
        std::function<void(const QString &location)> go;
        std::function<void(const QString &text, bool isError)> showMessage;
        // The barcode numbering; BarcodeService when empty. Both run off the UI thread.
        std::function<bool(
            const QString &code, const std::optional<QString> &excludedId, const QSet<QString> &reserved)>
            isBarcodeUsed;
        std::function<QString(const QSet<QString> &existing)> generateBarcode;
    };

    AddProductScreen(Deps deps, QString productId, bool editMode, QWidget *parent = nullptr);
    ~AddProductScreen() override;

    bool isUnavailable() const { return _unavailable; }
    const std::optional<Product> &editedProduct() const { return _editing; }
    QString stockUnit() const { return _unit; }
    bool isPackEnabled() const { return _packEnabled; }
    std::optional<QString> subUnit() const { return _subUnit; }
    // Runs the save (as "SAVE" and "Add Product" do).
    void submit();
    bool isSaving() const { return _saving; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

Q_SIGNALS:
    // The events went to the product store and the page is leaving.
    void saved();

private:
    void buildUnavailable();
    void buildForm();
    void initEmptyForm();
    void populate(const Product &product);
    void deriveUnit();
    void refreshPackFields();
    void hideCostUnlessAllowed();
    QLineEdit *addField(QVBoxLayout *into, const QString &name, const QString &label, const QString &hint,
        ValidatedForm::Rule rule = {}, const QString &help = {}, const QString &prefix = {});
    // Says which item holds the typed code and hands the field back for another one.
    void refuseTakenCode(const QString &code);
    void finishSave(const QString &code);
    void leave();

    Deps _deps;
    QString _productId;
    bool _editMode = false;
    bool _unavailable = false;
    bool _saving = false;
    bool _costHidden = false; // the person at the counter may not see purchase rates
    StoreAdaptiveConfig _config;
    QString _symbol;
    std::optional<Product> _editing;
    QString _unit = QStringLiteral("pcs");
    bool _unitPickedByHand = false;
    bool _packEnabled = false;
    std::optional<QString> _subUnit;
    std::optional<QDateTime> _expiry;
    QString _loadedStockText;
    ValidatedForm _form;

    QLineEdit *_name = nullptr;
    QLineEdit *_code = nullptr;
    QLineEdit *_brand = nullptr;
    QLineEdit *_hsn = nullptr;
    QString _description;
    QLineEdit *_purchase = nullptr;
    QLineEdit *_selling = nullptr;
    QLineEdit *_tax = nullptr;
    QLineEdit *_category = nullptr;
    QLineEdit *_stock = nullptr;
    QLineEdit *_minStock = nullptr;
    QLineEdit *_maxStock = nullptr;
    QLineEdit *_imei = nullptr;
    QLineEdit *_warranty = nullptr;
    QLineEdit *_batch = nullptr;
    QLineEdit *_size = nullptr;
    QLineEdit *_color = nullptr;
    QLineEdit *_wholesale = nullptr;
    QString _minWholesaleQty;
    QLineEdit *_packQuantity = nullptr;
    QLineEdit *_subUnitField = nullptr;
    QLabel *_subUnitLabel = nullptr;
    QLabel *_packQuantityLabel = nullptr;
    QWidget *_packBox = nullptr;
    QWidget *_subUnitBox = nullptr;
    QCheckBox *_packSwitch = nullptr;
    UnitChoiceField *_unitField = nullptr;
    UnitChoiceField *_secondaryUnitField = nullptr;
    QPushButton *_saveButton = nullptr;
};

} // namespace tarvello
