// The application-wide product store: its events, states and the holder.
#pragma once

#include "core/models/product.h"
#include "features/inventory/presentation/bloc/product_repository.h"

#include <QtCore/QHash>
#include <QtCore/QList>
#include <QtCore/QLoggingCategory>
#include <QtCore/QObject>

#include <functional>
#include <memory>
#include <variant>

Q_DECLARE_LOGGING_CATEGORY(lcProducts)

namespace tarvello {

class ChangeWatch;
class MutationNotifier;

// Told once when a write event has finished: `error` is empty on success (the reload it
// starts may still be running), else the same text the error state carries.
using ProductCompletion = std::function<void(const QString &error)>;

struct LoadProducts
{
};
struct AddProduct
{
    Product product;
    double initialStock = 0; // stock units
    ProductCompletion done;
};
struct AddProductsBatch
{
    QList<Product> products;
    QList<double> initialStocks; // parallel to products
    ProductCompletion done;
};
struct UpdateProduct
{
    Product product; // with its id; its stock is never written
    // When set, the stock is brought to this level after the update, by an adjustment of
    // the difference to the stock stored at that moment (so sales made meanwhile count).
    std::optional<double> stockTarget;
    QString stockNote = QStringLiteral("Manual Adjustment (Edit)");
    ProductCompletion done;
};
struct DeleteProduct
{
    QString productId;
    ProductCompletion done;
};
struct AddStockAdjustment
{
    QString productId;
    double quantityChange = 0; // signed, stock units
    QString note;
    ProductCompletion done;
};
struct RestockProductBatchEvent
{
    RestockRequest request;
    ProductCompletion done;
};

using ProductEvent = std::variant<LoadProducts, AddProduct, AddProductsBatch, UpdateProduct, DeleteProduct,
    AddStockAdjustment, RestockProductBatchEvent>;

struct ProductInitial
{
};
struct ProductLoading
{
};
struct ProductsLoaded
{
    QList<Product> products; // in the order the catalogue gives them
    QHash<QString, double> soldQuantities; // by product id; never sold: no entry
    double soldOf(const QString &productId) const { return soldQuantities.value(productId, 0.0); }
};
struct ProductError
{
    QString message;
};

using ProductState = std::variant<ProductInitial, ProductLoading, ProductsLoaded, ProductError>;

// Events in, states out. Every database call runs on a worker thread; states change only
// on the holder's thread. Handlers run concurrently (the database serialises its own
// transactions); of several loads only the newest one started publishes its outcome.
// Each successful write adds LoadProducts; a failed one publishes ProductError with its
// prefix ("Failed to add product: " ...) and does not reload. ProductLoading is published
// only while no catalogue is loaded: a reload over a loaded one keeps it until the new
// one arrives, so screens refresh in place.
class ProductBloc final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ProductBloc)

public:
    explicit ProductBloc(std::shared_ptr<ProductRepository> repository, QObject *parent = nullptr);
    ~ProductBloc() override;

    const ProductState &state() const { return _state; }
    // The loaded state, or null while none is current.
    const ProductsLoaded *loaded() const { return std::get_if<ProductsLoaded>(&_state); }
    ProductRepository &repository() const { return *_repository; }
    std::shared_ptr<ProductRepository> sharedRepository() const { return _repository; }

    void add(ProductEvent event);
    // Reloads whenever a committed write touches products, batches or sales, also
    // writes made elsewhere (the purchase screen, the counter, an import, a restore).
    void followChanges(MutationNotifier &notifier);

Q_SIGNALS:
    void stateChanged(const tarvello::ProductState &state);
    // No handler is running any more (for tests and screens that wait for quiet).
    void idle();

private:
    void load();
    void write(const QString &prefix, std::function<void()> work, ProductCompletion done);
    void emitState(ProductState state);
    void finished();

    std::shared_ptr<ProductRepository> _repository;
    ChangeWatch *_changes = nullptr;
    ProductState _state;
    quint64 _loadGeneration = 0;
    int _running = 0;
};

} // namespace tarvello

Q_DECLARE_METATYPE(tarvello::ProductState)
