// Each book is a set of operations over one BooksContext; DatabaseHelper owns the context
// and forwards its methods here. Write operations run in one transaction (unless stated
// otherwise), throw std::runtime_error with a user-facing sentence on refusal or failure,
// write nothing then, and raise the change signal after the commit.
#pragma once

#include "core/database/books_support.h"

namespace tarvello::books {

// Returns to suppliers (debit notes).
class ReturnsBook
{
public:
    explicit ReturnsBook(const BooksContext &context)
        : _ctx(context)
    { }

    // Stores a draft (no change signal); a header with status "dispatched" is then
    // dispatched at once. Returns the return's id.
    QString createPurchaseReturn(const std::vector<RowMap> &items, const RowMap &header);
    void dispatchPurchaseReturn(const QString &returnId);
    RowList getPurchaseReturns();
    RowList getPurchaseReturnItems(const QString &returnId);
    RowList getSupplierReturnSourceRows();
    RowList getProductReturnsForProducts(const QStringList &productIds);
    RowList getBatchReturnHistory(const QString &productId);

private:
    const BooksContext &_ctx;
};

} // namespace tarvello::books
