// Supplier bills and the links between products and their suppliers.
//
// Each book is a set of operations over one BooksContext; DatabaseHelper owns the context
// and forwards its methods here. Write operations run in one transaction, throw the
// errors of database_errors.h with a user-facing sentence on refusal or failure, write
// nothing then, and raise the change signal after the commit.
#pragma once

#include "core/database/books_support.h"

#include <QtCore/QDate>
#include <QtCore/QDateTime>

// The optional maps of a bill's extras need the whole type.
#include <nlohmann/json.hpp>

#include <optional>

namespace tarvello::books {

// What a supplier bill brings besides its lines: products it creates and the supplier
// it creates or updates.
struct PurchaseExtras
{
    std::vector<RowMap> newProducts;
    std::optional<RowMap> newSupplier;
    std::optional<RowMap> updatedSupplier;
    // Codes for stored products the bill restocks that had none.
    std::vector<std::pair<QString, QString>> productCodes;
};

class PurchasesBook
{
public:
    explicit PurchasesBook(const BooksContext &context)
        : _ctx(context)
    { }

    void insertPurchaseWithItems(
        const JsonMap &purchase, const std::vector<JsonMap> &items, const PurchaseExtras &extras);
    std::vector<JsonMap> getPurchases(const std::optional<QDateTime> &from, const std::optional<QDateTime> &to);
    std::vector<JsonMap> getPurchaseItems(const QString &purchaseId);
    void linkProductToSupplier(const QDate &billDate, const QString &billNumber, const QString &paymentMethod,
        const QString &productId, const std::optional<QString> &supplierGstin, double amountPaid, double unitCost,
        double quantity, const QString &supplierName, const std::optional<QString> &supplierPhone);
    std::optional<JsonMap> getSupplierForProduct(const QString &productId);

private:
    const BooksContext &_ctx;
};

} // namespace tarvello::books
