// Each book is a set of operations over one BooksContext; DatabaseHelper owns the context
// and forwards its methods here. Write operations run in one transaction (unless stated
// otherwise), throw std::runtime_error with a user-facing sentence on refusal or failure,
// write nothing then, and raise the change signal after the commit.
#pragma once

#include "core/database/books_support.h"

#include <QtCore/QHash>

#include <optional>

namespace tarvello::books {

// Stock added to a stored product by an import, in its stock unit.
struct StockAddition
{
    QString productId;
    double change = 0.0;
};

// Products, batches and their stock history.
class CatalogueBook
{
public:
    explicit CatalogueBook(const BooksContext &context)
        : _ctx(context)
    { }

    // Stores a product with its opening stock (which overrides the map's
    // `current_stock`); an opening stock above 0 writes the two ledger rows.
    void insertProduct(const RowMap &product, double initialStock);
    // Many products in one transaction; `initialStocks` runs parallel to `products`
    // and may be shorter (the rest take their own `current_stock`). One refused or
    // failing product stores none: the error names its row ("Row 3: …").
    void insertProductsBatch(const std::vector<RowMap> &products, const std::vector<double> &initialStocks);
    // A bill's import as one posting: the new products as insertProductsBatch stores them,
    // then each addition as a "manual_adjustment" movement noted `note` with its ledger
    // row. An addition to a product that is not stored (or not the account's), or one that
    // is not a finite number above 0, refuses the whole import ("Addition 2: …"); any
    // failure stores nothing. One change signal after the commit.
    void importStock(const std::vector<RowMap> &products, const std::vector<double> &initialStocks,
        const std::vector<StockAddition> &additions, const QString &note);
    // Writes the given columns of a stored product. The stock unit and pack cannot
    // change once the product has stock or history; `current_stock` is never written
    // from the map (stock changes only through the stock operations).
    void updateProduct(const RowMap &product);
    // Deletes a product with its batches and its stock history; sold lines stay.
    void deleteProduct(const QString &productId);

    // The owned, active products, with `calculated_stock`, expiring ones first.
    RowList getProducts();
    // The same rows in the same order, handed to `take` one at a time as they are read (a
    // large catalogue is never held as maps all at once); `expect` first receives how
    // many there are. The connection stays locked until the last row has been taken.
    void forEachProduct(
        const std::function<void(qsizetype count)> &expect, const std::function<void(const RowMap &row)> &take);
    // The same rows in the same order, less those that home's stock alerts can never
    // list: services (a numeric `track_stock` of 0), and products whose numeric stock
    // stands above their reorder level (`min_stock` when above 0, else 5). Rows with a
    // column that is not a number come along, so the caller's checks still see them.
    RowList getStockAlertCandidates();
    std::optional<RowMap> getProductById(const QString &productId);
    // Quantity sold per product over posted invoices (each line in its own unit).
    QHash<QString, double> getProductSalesQuantities();
    // Batch rows of a product, newest first; a product with only its own batch
    // number gets that batch stored and returned.
    RowList getProductBatches(const QString &productId);
    // Batch rows of many products, read at most 900 ids per statement.
    RowList getProductBatchesForProducts(const QStringList &productIds);
    RowList getStockMovements(const QString &productId);

private:
    // Products back in stock lose the supplier-return tag (a tidying write: no signal).
    void clearStaleReturnTags();
    // The rows of insertProductsBatch, inside the caller's transaction.
    void insertProductRows(sqlite::Database &db, const std::vector<RowMap> &products,
        const std::vector<double> &initialStocks, const QString &now);

    const BooksContext &_ctx;
};

} // namespace tarvello::books
