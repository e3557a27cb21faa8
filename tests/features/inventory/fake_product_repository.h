// An in-memory catalogue for the product store and the inventory screens, with switches
// for failures and a gate that holds a load until the test opens it.
#pragma once

#include "features/inventory/presentation/bloc/product_repository.h"

#include <QtCore/QMutex>
#include <QtCore/QSemaphore>

#include <nlohmann/json.hpp>

#include <atomic>
#include <functional>
#include <stdexcept>

namespace tarvello::test {

// Keeps a small working catalogue in rows, so that a product inserted, edited, restocked or
// deleted shows up in the next getProducts. Successful writes also add a line to log, which lets a
// test check both the result and the calls that led to it. The mutex guards the data and is not
// recursive, so a method that holds it must not call another that takes it. Failure switches are
// checked before anything is changed, and the gate can hold one chosen load while other calls go
// on.
class FakeProductRepository final : public ProductRepository
{
public:
    std::vector<JsonMap> getProducts() override
    {
        // fetch_add returns the count before the increment, so the first load is call 0 and
        // matches a holdLoad of 0. Failed loads are counted as well.
        const int call = loads.fetch_add(1);
        if (holdLoad >= 0 && call == holdLoad)
            gate.acquire();
        QMutexLocker lock(&mutex);
        if (failLoad)
            throw std::runtime_error("disk I/O error");
        return rows;
    }
    QHash<QString, double> getProductSalesQuantities() override
    {
        QMutexLocker lock(&mutex);
        // A failure shows as an empty result here, not as an exception.
        return failSales ? QHash<QString, double>() : sold;
    }
    void insertProduct(const JsonMap &product, double initialStock) override
    {
        QMutexLocker lock(&mutex);
        failIfAsked();
        JsonMap row = product;
        // The stock comes from the argument and replaces any current_stock in the map.
        row["current_stock"] = initialStock;
        rows.push_back(row);
        log.append(QStringLiteral("insert %1 %2")
                       .arg(QString::fromStdString(product["id"].get<std::string>()))
                       .arg(initialStock));
        // Runs while the mutex is still held, so the callback must not call this repository on the
        // same thread, or it would deadlock.
        if (afterWrite)
            afterWrite();
    }
    void insertProductsBatch(const std::vector<JsonMap> &products, const std::vector<double> &initialStocks) override
    {
        QMutexLocker lock(&mutex);
        failIfAsked();
        for (size_t i = 0; i < products.size(); ++i) {
            JsonMap row = products[i];
            // A stock list shorter than the products is filled up with zero: three products with
            // stocks 5 and 2 are stored with 5, 2 and 0. The whole batch makes one log line and
            // does not run afterWrite.
            row["current_stock"] = i < initialStocks.size() ? initialStocks[i] : 0.0;
            rows.push_back(row);
        }
        log.append(QStringLiteral("batch %1").arg(products.size()));
    }
    void updateProduct(const JsonMap &product) override
    {
        QMutexLocker lock(&mutex);
        failIfAsked();
        for (JsonMap &row : rows) {
            if (row["id"] == product["id"]) {
                // Copied out first, because the assignment below replaces the whole row.
                const JsonMap stock = row["current_stock"];
                row = product;
                row["current_stock"] = stock; // the stock is never written from the map
            }
        }
        // Recorded even when no row has the id, so an entry here shows that the call was made, not
        // that a row changed.
        updates.push_back(product);
        log.append(QStringLiteral("update %1").arg(QString::fromStdString(product["id"].get<std::string>())));
    }
    void deleteProduct(const QString &productId) override
    {
        QMutexLocker lock(&mutex);
        failIfAsked();
        std::erase_if(rows, [&](const JsonMap &row) { return row["id"] == productId.toStdString(); });
        log.append(QStringLiteral("delete ") + productId);
    }
    // The change is signed and added to the stock. An unknown id alters no row but is still
    // logged, and nothing is added to movements.
    void insertStockAdjustment(const QString &productId, double change, const QString &note) override
    {
        QMutexLocker lock(&mutex);
        failIfAsked();
        for (JsonMap &row : rows) {
            if (row["id"] == productId.toStdString())
                row["current_stock"] = row["current_stock"].get<double>() + change;
        }
        log.append(QStringLiteral("adjust %1 %2 %3").arg(productId).arg(change).arg(note));
    }
    // As the books do it, less the transaction: the edit, then the difference to the stock.
    void updateProductWithStock(
        const JsonMap &product, const std::optional<double> &stockTarget, const QString &note) override
    {
        // No lock is taken in this method, since each call below takes the mutex itself.
        // updateProduct keeps the stored stock, so the difference is measured from the real
        // figure: with 10 stored and a target of 7, the change is -3. A target equal to the stock
        // logs no adjustment.
        updateProduct(product);
        if (!stockTarget)
            return;
        const QString id = QString::fromStdString(product["id"].get<std::string>());
        const double change = *stockTarget - storedStock(id);
        if (change != 0)
            insertStockAdjustment(id, change, note);
    }
    // An unknown product throws, so it cannot be mistaken for a stock of zero.
    double storedStock(const QString &productId) override
    {
        QMutexLocker lock(&mutex);
        for (const JsonMap &row : rows) {
            if (row["id"] == productId.toStdString())
                return row["current_stock"].get<double>();
        }
        throw std::runtime_error("The product was not found.");
    }
    void restockProductBatch(const RestockRequest &request) override
    {
        QMutexLocker lock(&mutex);
        failIfAsked();
        log.append(
            QStringLiteral("restock %1 %2 %3").arg(request.productId).arg(request.quantity).arg(request.batchNumber));
        // As the books do: the stock rises and the batch is stored.
        for (JsonMap &row : rows) {
            if (row["id"] == request.productId.toStdString())
                row["current_stock"] = row["current_stock"].get<double>() + request.quantity;
        }
        JsonMap batch = JsonMap::object();
        // The id joins both parts, so p1 and lot-a give "p1lot-a". Restocking the same number
        // again adds a second row with the same id.
        batch["id"] = QString(request.productId + request.batchNumber).toStdString();
        batch["product_id"] = request.productId.toStdString();
        batch["batch_number"] = request.batchNumber.toStdString();
        batch["quantity"] = request.quantity;
        batch["created_at"] = "2026-01-02T09:00:00.000";
        batches.push_back(batch);
    }
    std::vector<JsonMap> getProductBatchesForProducts(const QStringList &productIds) override
    {
        QMutexLocker lock(&mutex);
        if (failBatches)
            throw std::runtime_error("no batches");
        std::vector<JsonMap> result;
        for (const JsonMap &batch : batches) {
            // The result keeps the order in which the batches were stored, not the order of the
            // ids asked for.
            if (productIds.contains(QString::fromStdString(batch["product_id"].get<std::string>())))
                result.push_back(batch);
        }
        return result;
    }
    std::vector<JsonMap> getStockMovements(const QString &productId) override
    {
        QMutexLocker lock(&mutex);
        // A product with no entry gets an empty list.
        return movements.value(productId);
    }
    std::vector<JsonMap> getSupplierReturnSourceRows() override
    {
        QMutexLocker lock(&mutex);
        if (failReturnSources)
            throw std::runtime_error("no sources");
        // The rows are empty objects, so only their number tells a caller anything. returnSources
        // must not be negative, as it is cast to an unsigned size.
        return std::vector<JsonMap>(size_t(returnSources), JsonMap::object());
    }

    QMutex mutex;
    std::vector<JsonMap> rows;
    std::vector<JsonMap> updates;
    std::vector<JsonMap> batches;
    QHash<QString, std::vector<JsonMap>> movements;
    QHash<QString, double> sold;
    QStringList log;
    int returnSources = 0;
    bool failLoad = false;
    bool failSales = false;
    bool failWrites = false;
    // Run after a stored insert, on the writing thread (as the books raise their change).
    std::function<void()> afterWrite;
    bool failBatches = false;
    bool failReturnSources = false;
    std::atomic<int> loads { 0 };
    int holdLoad = -1; // this load (0 = first) waits for the gate
    QSemaphore gate;

private:
    // Takes no lock, because its callers already hold the mutex. They call it before touching rows
    // or log, so a refused write leaves both unchanged.
    void failIfAsked()
    {
        if (failWrites)
            throw std::runtime_error("database is locked");
    }
};

} // namespace tarvello::test
