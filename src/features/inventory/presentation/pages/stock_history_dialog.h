// A product's stock history ("Audit Ledger"): its stock movements, newest first.
#pragma once

#include "core/models/product.h"

#include <QtWidgets/QDialog>

#include <memory>

class QVBoxLayout;

namespace tarvello {

class ProductRepository;

class StockHistoryDialog final : public QDialog
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(StockHistoryDialog)

public:
    // Opens over `context` (580 x 600 on wide windows, three quarters of the height
    // otherwise) and deletes itself when closed.
    static StockHistoryDialog *show(
        QWidget *context, const Product &product, std::shared_ptr<ProductRepository> repository);

    StockHistoryDialog(QWidget *parent, Product product, std::shared_ptr<ProductRepository> repository);

    bool isLoading() const { return _loading; }

private:
    void load();

    Product _product;
    std::shared_ptr<ProductRepository> _repository;
    QVBoxLayout *_rows = nullptr;
    bool _loading = false;
};

} // namespace tarvello
