// Quick restock: inward stock for one product as a new batch (or a top-up of the batch
// of the same number), with batch numbers, supplier suggestions and a keyboard path.
// Callers: the product list and cards, the batch hub, the home screen, the item editor.
#pragma once

#include "core/models/product.h"
#include "core/models/product_batch.h"
#include "features/inventory/presentation/dialogs/dialog_frame.h"

#include <QtCore/QDate>
#include <QtWidgets/QDialog>

#include <functional>
#include <memory>
#include <optional>

class QCompleter;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QStringListModel;
class QToolButton;
class QVBoxLayout;

namespace tarvello {

class InventoryStore;
class ProductBloc;

class QuickRestockDialog final : public QDialog
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(QuickRestockDialog)

public:
    static constexpr int kDialogBreakpoint = 600; // window width from which it is a dialog
    static constexpr int kMaxWidth = 520;
    static constexpr int kMaxHeight = 720;

    // Asks for an expiry date between `first` and `last`, starting at `initial`; nothing
    // when the picker is dismissed.
    using DatePicker = std::function<void(
        QWidget *parent, QDate initial, QDate first, QDate last, std::function<void(QDate)> picked)>;

    struct Options
    {
        // The batches and parties; the business database when empty.
        std::shared_ptr<InventoryStore> store;
        // A calendar dialog when empty.
        DatePicker pickDate;
    };

    // Opens the restock of `product` over `context`: a dialog on windows at least 600 wide,
    // a sheet along the bottom edge on narrower ones. `done` is told once: true after the
    // restock was stored, nothing when the dialog was dismissed. The dialog deletes itself.
    static QuickRestockDialog *show(QWidget *context, const Product &product, ProductBloc *products,
        std::function<void(std::optional<bool> restocked)> done = {}, Options options = {});

    QuickRestockDialog(QWidget *parent, Product product, ProductBloc *products, Options options);
    ~QuickRestockDialog() override;

    dialog_frame::Presentation presentation() const { return _presentation; }
    bool isLoadingBatches() const { return _loading; }
    bool isSubmitting() const { return _submitting; }
    QStringList supplierSuggestions() const { return _suggestions; }
    const QList<ProductBatch> &batches() const { return _batches; }
    std::optional<QDate> expiry() const { return _expiry; }
    // Runs the submit as its button does.
    void submit();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    // Shows every supplier suggestion under the empty supplier field.
    void offerAllSuppliers();
    void build();
    void loadBatches();
    void showBatches();
    void refresh();
    void applyQuickQty(double delta);
    void generateBatchNumber();
    void pickExpiry();
    void send();
    void finishWith(std::optional<bool> result);
    void setSubmitting(bool submitting);

    Product _product;
    ProductBloc *_products = nullptr;
    Options _options;
    std::function<void(std::optional<bool>)> _done;
    dialog_frame::Presentation _presentation = dialog_frame::Presentation::dialog;
    bool _dark = false;
    bool _loading = true;
    bool _submitting = false;
    bool _finished = false;
    std::optional<QDate> _expiry;
    QList<ProductBatch> _batches;
    QStringList _suggestions;

    QLineEdit *_quantity = nullptr;
    QLineEdit *_batchNumber = nullptr;
    QLineEdit *_supplier = nullptr;
    QLineEdit *_mrp = nullptr;
    QLineEdit *_selling = nullptr;
    QLineEdit *_purchase = nullptr;
    QPushButton *_submit = nullptr;
    QPushButton *_cancel = nullptr;
    QPushButton *_expiryBox = nullptr;
    QLabel *_quantityError = nullptr;
    QLabel *_batchError = nullptr;
    QLabel *_priceError = nullptr;
    QLabel *_projection = nullptr;
    QLabel *_projectionNote = nullptr;
    QProgressBar *_progress = nullptr;
    QVBoxLayout *_batchArea = nullptr;
    QCompleter *_completer = nullptr;
    QStringListModel *_suggestionModel = nullptr;
    QWidget *_bodyWidget = nullptr;

    friend class QuickRestockDialogProbe;
};

} // namespace tarvello
