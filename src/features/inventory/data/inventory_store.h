// The reads and writes of the restock, batch hub and supplier return screens that go
// past the product store: batches, parties, return registers and batch edits.
#pragma once

#include "core/database/returns_book.h"
#include "core/utils/json_map.h"

#include <QtCore/QDateTime>
#include <QtCore/QString>

#include <memory>
#include <optional>
#include <vector>

namespace tarvello {

// Synchronous and callable from any thread; every call throws on failure with a
// user-facing what(). Rows are the column maps of the business database.
class InventoryStore
{
public:
    virtual ~InventoryStore() = default;

    virtual std::vector<JsonMap> getProductBatches(const QString &productId) = 0; // newest first
    virtual std::vector<JsonMap> getContacts() = 0;
    virtual std::optional<JsonMap> getProductById(const QString &productId) = 0;
    virtual std::vector<JsonMap> getBatchReturnHistory(const QString &productId) = 0;
    virtual std::vector<JsonMap> getSupplierReturnSourceRows() = 0;
    virtual std::vector<JsonMap> getPurchaseReturns() = 0;
    virtual std::vector<JsonMap> getPurchaseReturnItems(const QString &returnId) = 0;
    // Stores the return; one stored as dispatched is dispatched at once and its outcome
    // answered (nothing for a draft).
    virtual std::optional<ReturnDispatch> createPurchaseReturn(const std::vector<JsonMap> &items, const JsonMap &header)
        = 0;
    virtual ReturnDispatch dispatchPurchaseReturn(const QString &returnId) = 0;
    virtual void updateProductBatch(const QString &batchId, const std::optional<double> &mrp,
        const std::optional<double> &sellingPrice, const std::optional<double> &purchasePrice,
        const std::optional<QDateTime> &expiryDate)
        = 0;
};

// The store of the business database (DatabaseHelper::instance()).
std::shared_ptr<InventoryStore> databaseInventoryStore();

} // namespace tarvello
