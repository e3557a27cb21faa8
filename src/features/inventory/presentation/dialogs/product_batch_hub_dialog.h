// The batch hub of one product: every batch with its stock, rates, expiry, supplier and
// what was returned to suppliers from it; restock, product edit and batch edit from here.
#pragma once

#include "core/models/product.h"
#include "core/models/product_batch.h"
#include "core/utils/json_map.h"
#include "features/inventory/presentation/dialogs/dialog_frame.h"

#include <QtCore/QPointer>
#include <QtWidgets/QDialog>

#include <functional>
#include <memory>
#include <vector>

class QLabel;
class QVBoxLayout;

namespace tarvello {

class InventoryStore;
class ProductBloc;

class ProductBatchHubDialog final : public QDialog
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ProductBatchHubDialog)

public:
    static constexpr int kDialogBreakpoint = 720;
    static constexpr int kWidth = 680;

    struct Options
    {
        ProductBloc *products = nullptr;
        std::shared_ptr<InventoryStore> store; // the business database when empty
        QString currencySymbol = QStringLiteral("₹");
        // Opens the item editor for the product (after the hub closed).
        std::function<void(QWidget *context, const Product &product)> editProduct;
        // Opens quick restock (after the hub closed); QuickRestockDialog when empty.
        std::function<void(QWidget *context, const Product &product)> restock;
    };

    // Opens over `context` (a dialog on windows at least 720 wide, else a bottom sheet)
    // and deletes itself when closed.
    static ProductBatchHubDialog *show(QWidget *context, const Product &product, Options options);

    ProductBatchHubDialog(QWidget *parent, Product product, Options options);

    bool isLoading() const { return _loading; }
    dialog_frame::Presentation presentation() const { return _presentation; }
    const Product &currentProduct() const { return _product; }
    const QList<ProductBatch> &batches() const { return _batches; }
    // The returned quantity the card of that batch shows.
    double returnedQuantityFor(const QString &batchNumber) const;

protected:
    void changeEvent(QEvent *event) override;

private:
    void buildHeader();
    void load();
    void showBody();
    QWidget *batchCard(const ProductBatch &batch);
    void editBatch(const ProductBatch &batch);
    void fit();

    Product _product;
    Options _options;
    dialog_frame::Presentation _presentation = dialog_frame::Presentation::dialog;
    bool _dark = false;
    bool _loading = true;
    QList<ProductBatch> _batches;
    std::vector<JsonMap> _returns;
    QWidget *_header = nullptr;
    QVBoxLayout *_headerLayout = nullptr;
    QVBoxLayout *_body = nullptr;
    QPointer<QWidget> _context;
};

// Changes one batch's rates and expiry; only the batch is written.
class BatchEditDialog final : public QDialog
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(BatchEditDialog)

public:
    // `saved` is told after the write succeeded.
    static BatchEditDialog *show(QWidget *context, const Product &product, const ProductBatch &batch,
        std::shared_ptr<InventoryStore> store, std::function<void()> saved = {});
    BatchEditDialog(QWidget *parent, Product product, ProductBatch batch, std::shared_ptr<InventoryStore> store);

    void save();
    bool isSaving() const { return _saving; }

private:
    Product _product;
    ProductBatch _batch;
    std::shared_ptr<InventoryStore> _store;
    std::function<void()> _saved;
    bool _saving = false;
    class QLineEdit *_mrp = nullptr;
    class QLineEdit *_selling = nullptr;
    class QLineEdit *_purchase = nullptr;
    class QLineEdit *_expiry = nullptr;
    class QPushButton *_saveButton = nullptr;
    QLabel *_error = nullptr;
};

} // namespace tarvello
