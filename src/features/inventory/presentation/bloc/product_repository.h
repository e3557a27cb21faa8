// What the product store and the inventory screens read and write of the catalogue.
#pragma once

#include "core/utils/json_map.h"

#include <QtCore/QDateTime>
#include <QtCore/QHash>
#include <QtCore/QString>
#include <QtCore/QStringList>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace tarvello {

// One restock of a product as a new batch.
struct RestockRequest
{
    QString productId;
    double quantity = 0; // stock units, above 0
    QString batchNumber;
    std::optional<QString> supplierName;
    std::optional<QDateTime> expiryDate;
    std::optional<double> purchasePrice;
    std::optional<double> mrp;
    std::optional<double> sellingPrice;
    std::optional<QString> note;
};

// The catalogue operations behind the product store. Synchronous and callable from any
// thread; writes throw an exception whose what() is the user-facing sentence. Rows are
// column maps as Product::toMap writes them and Product::fromMap reads them.
class ProductRepository
{
public:
    virtual ~ProductRepository() = default;

    // Active products of the signed-in account, dated ones first by expiry, then by name.
    virtual std::vector<JsonMap> getProducts() = 0;
    // The same rows handed to `take` one at a time, after `expect` is told how many come:
    // a large catalogue is then never held as maps all at once. By default, getProducts()'s.
    virtual void forEachProduct(
        const std::function<void(qsizetype count)> &expect, const std::function<void(const JsonMap &row)> &take);
    // Sold quantity per product id; empty on its own failure.
    virtual QHash<QString, double> getProductSalesQuantities() = 0;
    virtual void insertProduct(const JsonMap &product, double initialStock) = 0;
    virtual void insertProductsBatch(const std::vector<JsonMap> &products, const std::vector<double> &initialStocks)
        = 0;
    // Never writes the stock from the map.
    virtual void updateProduct(const JsonMap &product) = 0;
    // Erases a product without history; one with sales, purchases or movements is
    // deactivated and keeps its history.
    virtual void deleteProduct(const QString &productId) = 0;
    virtual void insertStockAdjustment(const QString &productId, double change, const QString &note) = 0;
    // The stored stock of the product now (throws when it is not found).
    virtual double storedStock(const QString &productId) = 0;
    // The product edit and, when `stockTarget` is set, an adjustment to that stock against
    // the stock stored at that moment, as one whole: nothing is written when either fails.
    virtual void updateProductWithStock(
        const JsonMap &product, const std::optional<double> &stockTarget, const QString &note)
        = 0;
    virtual void restockProductBatch(const RestockRequest &request) = 0;

    // Reads for the screens. They throw on failure; the screens decide what that shows.
    virtual std::vector<JsonMap> getProductBatchesForProducts(const QStringList &productIds) = 0;
    virtual std::vector<JsonMap> getStockMovements(const QString &productId) = 0;
    virtual std::vector<JsonMap> getSupplierReturnSourceRows() = 0;
};

// The repository of the business database (DatabaseHelper::instance()).
std::shared_ptr<ProductRepository> databaseProductRepository();
// A repository with no products whose writes refuse, for a root view built without one.
std::shared_ptr<ProductRepository> emptyProductRepository();

} // namespace tarvello
