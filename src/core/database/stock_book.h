// Each book is a set of operations over one BooksContext; DatabaseHelper owns the context
// and forwards its methods here. Write operations run in one transaction (unless stated
// otherwise), throw std::runtime_error with a user-facing sentence on refusal or failure,
// write nothing then, and raise the change signal after the commit.
#pragma once

#include "core/database/books_support.h"

#include <QtCore/QDateTime>

#include <optional>

namespace tarvello::books {

// Quick restock into a batch, manual adjustments and bill imports without supplier.
class StockBook
{
public:
    explicit StockBook(const BooksContext &context)
        : _ctx(context)
    { }

    struct Restock
    {
        QString productId;
        double quantity = 0.0; // in the stock unit
        QString batchNumber;
        std::optional<QDateTime> expiryDate;
        std::optional<double> mrp;
        std::optional<double> purchasePrice;
        std::optional<double> sellingPrice;
        std::optional<QString> supplierName;
        std::optional<QString> note;
    };
    void restockProductBatch(const Restock &restock);
    void insertStockAdjustment(const QString &productId, const std::optional<QString> &note, double change);
    // Changes the rates (those given) and the expiry (cleared when none) of one batch of the
    // signed-in account; its quantity and the product stay as they are. Throws when the
    // batch is not found.
    void updateProductBatch(const QString &batchId, const std::optional<double> &mrp,
        const std::optional<double> &sellingPrice, const std::optional<double> &purchasePrice,
        const std::optional<QDateTime> &expiryDate);
    // New products with their opening stock and batch, then restock lines converted
    // into each product's stock unit. A bad row rolls back the whole import; the
    // error names it ("New product 2: …", "Line 4: …").
    // `productCodes` gives stored products without a code their new one (see
    // writeMissingProductCodes), in the same transaction.
    void executeBatchRestockDirect(const std::vector<RowMap> &newProducts, const std::vector<RowMap> &lines,
        const std::vector<std::pair<QString, QString>> &productCodes = {});

private:
    const BooksContext &_ctx;
};

} // namespace tarvello::books
