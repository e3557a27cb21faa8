// The inventory store over the business database.
#include "features/inventory/data/inventory_store.h"

#include "core/database/database_helper.h"

namespace tarvello {
namespace {

// Gives the inventory screens one shared, stateless adapter over the business database. Callers
// get it through databaseInventoryStore() and hold it as an InventoryStore. Calls go straight to
// the DatabaseHelper singleton, and whatever it throws passes through unchanged; the one answer
// worked out here is whether creating a return also produced a dispatch outcome.
class DatabaseInventoryStore final : public InventoryStore
{
public:
    std::vector<JsonMap> getProductBatches(const QString &productId) override
    {
        return db().getProductBatches(productId);
    }
    std::vector<JsonMap> getContacts() override { return db().getContacts(); }
    std::optional<JsonMap> getProductById(const QString &productId) override { return db().getProductById(productId); }
    std::vector<JsonMap> getBatchReturnHistory(const QString &productId) override
    {
        return db().getBatchReturnHistory(productId);
    }
    std::vector<JsonMap> getSupplierReturnSourceRows() override { return db().getSupplierReturnSourceRows(); }
    std::vector<JsonMap> getPurchaseReturns() override { return db().getPurchaseReturns(); }
    std::vector<JsonMap> getPurchaseReturnItems(const QString &returnId) override
    {
        return db().getPurchaseReturnItems(returnId);
    }
    std::optional<ReturnDispatch> createPurchaseReturn(
        const std::vector<JsonMap> &items, const JsonMap &header) override
    {
        ReturnDispatch dispatch;
        // The database fills `dispatch` through the pointer, but only the header's status decides
        // below whether the caller sees it.
        db().createPurchaseReturn(items, header, &dispatch);
        // Tested left to right, so a missing, null or numeric status counts as not dispatched and
        // never reaches get<std::string>(). The match is exact: "Dispatched" would answer nothing.
        const bool dispatched = header.contains("status") && header["status"].is_string()
            && header["status"].get<std::string>() == "dispatched";
        return dispatched ? std::optional<ReturnDispatch>(dispatch) : std::nullopt;
    }
    ReturnDispatch dispatchPurchaseReturn(const QString &returnId) override
    {
        return db().dispatchPurchaseReturn(returnId);
    }
    void updateProductBatch(const QString &batchId, const std::optional<double> &mrp,
        const std::optional<double> &sellingPrice, const std::optional<double> &purchasePrice,
        const std::optional<QDateTime> &expiryDate) override
    {
        db().updateProductBatch(batchId, mrp, sellingPrice, purchasePrice, expiryDate);
    }

private:
    static DatabaseHelper &db() { return DatabaseHelper::instance(); }
};

} // namespace

std::shared_ptr<InventoryStore> databaseInventoryStore()
{
    // Built on the first call, with thread-safe initialisation; later calls share the same object.
    static const auto store = std::make_shared<DatabaseInventoryStore>();
    return store;
}

} // namespace tarvello
