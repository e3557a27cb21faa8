// The product repository over the business database service.
#include "core/database/catalogue_book.h"
#include "core/database/database_helper.h"
#include "features/inventory/presentation/bloc/product_repository.h"

#include <nlohmann/json.hpp>

#include <stdexcept>

namespace tarvello {

// Serves the product catalogue through two repositories behind one interface. One passes its calls
// to the shared DatabaseHelper instance; the other answers list reads with nothing and throws on
// writes and on storedStock. Callers reach either through the two factory functions at the end and
// see only ProductRepository. Walking rows has a default built on getProducts(), which the
// database repository replaces with a direct walk of the catalogue book and the empty one
// inherits.
void ProductRepository::forEachProduct(
    const std::function<void(qsizetype count)> &expect, const std::function<void(const JsonMap &row)> &take)
{
    const std::vector<JsonMap> rows = getProducts();
    // The count comes before the first row so that a caller can reserve room. With no rows it is
    // told 0 and `take` is not called.
    expect(qsizetype(rows.size()));
    for (const JsonMap &row : rows)
        take(row);
}

namespace {

class DatabaseProductRepository final : public ProductRepository
{
public:
    std::vector<JsonMap> getProducts() override { return db().getProducts(); }
    void forEachProduct(const std::function<void(qsizetype count)> &expect,
        const std::function<void(const JsonMap &row)> &take) override
    {
        // Kept in a local until the walk ends, because the helper context is built from what it
        // points to.
        const auto database = db().database();
        books::CatalogueBook(books::helperContext(*database)).forEachProduct(expect, take);
    }
    QHash<QString, double> getProductSalesQuantities() override { return db().getProductSalesQuantities(); }
    void insertProduct(const JsonMap &product, double initialStock) override
    {
        db().insertProduct(product, initialStock);
    }
    void insertProductsBatch(const std::vector<JsonMap> &products, const std::vector<double> &initialStocks) override
    {
        db().insertProductsBatch(products, initialStocks);
    }
    void updateProduct(const JsonMap &product) override { db().updateProduct(product); }
    void deleteProduct(const QString &productId) override { db().deleteProduct(productId); }
    void insertStockAdjustment(const QString &productId, double change, const QString &note) override
    {
        // The helper takes the note before the change, the reverse of this interface.
        db().insertStockAdjustment(productId, note, change);
    }
    void updateProductWithStock(
        const JsonMap &product, const std::optional<double> &stockTarget, const QString &note) override
    {
        db().updateProductWithStock(product, stockTarget, note);
    }
    double storedStock(const QString &productId) override
    {
        const auto row = db().getProductById(productId);
        if (!row)
            throw std::runtime_error("The product was not found.");
        // Only a missing product throws. A stock column that is absent, null or text reads as 0.
        const auto it = row->find("current_stock");
        return it != row->end() && it->is_number() ? it->get<double>() : 0.0;
    }
    void restockProductBatch(const RestockRequest &r) override
    {
        // Passed by position, with the mrp before the purchase price, unlike the order in
        // RestockRequest. Both are optional doubles, so swapping them would still compile.
        db().restockProductBatch(r.productId, r.quantity, r.batchNumber, r.expiryDate, r.mrp, r.purchasePrice,
            r.sellingPrice, r.supplierName, r.note);
    }
    std::vector<JsonMap> getProductBatchesForProducts(const QStringList &productIds) override
    {
        return db().getProductBatchesForProducts(productIds);
    }
    std::vector<JsonMap> getStockMovements(const QString &productId) override
    {
        return db().getStockMovements(productId);
    }
    std::vector<JsonMap> getSupplierReturnSourceRows() override { return db().getSupplierReturnSourceRows(); }

private:
    static DatabaseHelper &db() { return DatabaseHelper::instance(); }
};

// Inherits the default forEachProduct, so a load over it is told 0 rows and ends as a loaded,
// empty catalogue, not as an error.
class EmptyProductRepository final : public ProductRepository
{
public:
    std::vector<JsonMap> getProducts() override { return {}; }
    QHash<QString, double> getProductSalesQuantities() override { return {}; }
    void insertProduct(const JsonMap &, double) override { refuse(); }
    void insertProductsBatch(const std::vector<JsonMap> &, const std::vector<double> &) override { refuse(); }
    void updateProduct(const JsonMap &) override { refuse(); }
    void deleteProduct(const QString &) override { refuse(); }
    void insertStockAdjustment(const QString &, double, const QString &) override { refuse(); }
    void updateProductWithStock(const JsonMap &, const std::optional<double> &, const QString &) override { refuse(); }
    double storedStock(const QString &) override
    {
        refuse();
        // Not reached, since refuse() does not return.
        return 0;
    }
    void restockProductBatch(const RestockRequest &) override { refuse(); }
    std::vector<JsonMap> getProductBatchesForProducts(const QStringList &) override { return {}; }
    std::vector<JsonMap> getStockMovements(const QString &) override { return {}; }
    std::vector<JsonMap> getSupplierReturnSourceRows() override { return {}; }

private:
    // The text reaches the user behind the store's prefix, as in "Failed to add product: No
    // product catalogue is open."
    [[noreturn]] static void refuse() { throw std::runtime_error("No product catalogue is open."); }
};

} // namespace

std::shared_ptr<ProductRepository> databaseProductRepository()
{
    // Built on the first call and shared by all later ones; the initialisation of a local static
    // is thread-safe.
    static const auto repository = std::make_shared<DatabaseProductRepository>();
    return repository;
}

std::shared_ptr<ProductRepository> emptyProductRepository()
{
    return std::make_shared<EmptyProductRepository>();
}

} // namespace tarvello
