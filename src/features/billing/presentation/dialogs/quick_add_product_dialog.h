// "Quick Add & Bill": a code the catalogue does not know becomes a product, stored with
// its opening stock and billed at once.
#pragma once

#include "core/models/product.h"
#include "features/billing/domain/counter_scan.h"

#include <QtWidgets/QDialog>

#include <functional>

class QLabel;
class QLineEdit;
class QPushButton;

namespace tarvello {

class BillingCart;
class ValidatedForm;

class QuickAddProductDialog final : public QDialog
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(QuickAddProductDialog)

public:
    // Stores the product with its opening stock and calls `done` on the dialog's thread
    // with an empty text on success, else the error text.
    using Store = std::function<void(const Product &product, double openingStock, std::function<void(QString)> done)>;

    QuickAddProductDialog(QString code, Store store, QWidget *parent = nullptr);
    ~QuickAddProductDialog() override;

    QuickAddInput input() const;

Q_SIGNALS:
    // The product is stored (the dialog closes right after).
    void productStored(const tarvello::Product &product, double quantity);

private:
    void submit();

    QString _code;
    Store _store;
    std::unique_ptr<ValidatedForm> _form;
    QLineEdit *_name = nullptr;
    QLineEdit *_price = nullptr;
    QLineEdit *_quantity = nullptr;
    QLineEdit *_cost = nullptr; // none for staff who may not see purchase rates
    QLabel *_error = nullptr;
    QPushButton *_save = nullptr;
    bool _saving = false;
};

// The store of the business database: DatabaseHelper::insertProduct off the UI thread,
// answered on `context`'s thread.
QuickAddProductDialog::Store databaseQuickAddStore(QObject *context);

// What the counter does around the dialog: shows it for `code` and, once the product is
// stored, asks for the product list to reload, bills the quantity, beeps and reports the
// message to show ("✓ "Name" added to Inventory & Bill!"). Returns the shown dialog.
struct QuickAddHooks
{
    QuickAddProductDialog::Store store;
    std::function<void()> reloadProducts;
    std::function<void(const QString &message)> showSuccess;
};
QuickAddProductDialog *showQuickAddProductDialog(
    QWidget *context, const QString &code, BillingCart &cart, QuickAddHooks hooks);

} // namespace tarvello
