// Each book is a set of operations over one BooksContext; DatabaseHelper owns the context
// and forwards its methods here. Write operations run in one transaction (unless stated
// otherwise), throw std::runtime_error with a user-facing sentence on refusal or failure,
// write nothing then, and raise the change signal after the commit.
#pragma once

#include "core/database/books_support.h"

namespace tarvello {

// What a dispatch did. `dispatched` is false when the return was already dispatched (or
// not found), in which case nothing changed. Quantities above the stock on hand are cut
// to what left the shelf, and the debit note is valued on that (`capped` tells).
struct ReturnDispatch
{
    bool dispatched = false;
    bool capped = false;
    double total = 0.0; // the debit note's value after any cut
    double offsetApplied = 0.0; // taken off the supplier's open bills
    bool offsetFailed = false;
    QString offsetError;
};

} // namespace tarvello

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
    QString createPurchaseReturn(
        const std::vector<RowMap> &items, const RowMap &header, ReturnDispatch *dispatch = nullptr);
    ReturnDispatch dispatchPurchaseReturn(const QString &returnId);
    RowList getPurchaseReturns();
    RowList getPurchaseReturnItems(const QString &returnId);
    RowList getSupplierReturnSourceRows();
    // Only dispatched returns count as returned; drafts have not left the shop.
    RowList getProductReturnsForProducts(const QStringList &productIds);
    RowList getBatchReturnHistory(const QString &productId);

private:
    const BooksContext &_ctx;
};

} // namespace tarvello::books
