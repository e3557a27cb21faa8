// The stored business beyond sales and purchases: catalogue, stock inward, supplier
// returns, parties, doctors, expenses, quotations and the report queries.
//
// Each class is a set of operations over one BooksContext; DatabaseHelper owns the
// context and forwards its methods here. Write operations run in one transaction
// (unless stated otherwise), throw std::runtime_error with a user-facing sentence on
// refusal or failure, write nothing then, and raise the change signal after the commit.
#pragma once

#include "core/database/books_support.h"

#include <QtCore/QDate>
#include <QtCore/QDateTime>
#include <QtCore/QHash>

#include <map>
#include <optional>

namespace tarvello::books {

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
    // Writes the given columns of a stored product. The stock unit and pack cannot
    // change once the product has stock or history; `current_stock` is never written
    // from the map (stock changes only through the stock operations).
    void updateProduct(const RowMap &product);
    // Deletes a product with its batches and its stock history; sold lines stay.
    void deleteProduct(const QString &productId);

    // The owned, active products, with `calculated_stock`, expiring ones first.
    RowList getProducts();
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
    const BooksContext &_ctx;
};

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
    // New products with their opening stock and batch, then restock lines converted
    // into each product's stock unit. A bad row rolls back the whole import; the
    // error names it ("New product 2: …", "Line 4: …").
    void executeBatchRestockDirect(const std::vector<RowMap> &newProducts, const std::vector<RowMap> &lines);

private:
    const BooksContext &_ctx;
};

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

// Customers and suppliers, doctors, expenses and quotations.
class PartiesBook
{
public:
    explicit PartiesBook(const BooksContext &context)
        : _ctx(context)
    { }

    // Every owned party by name with `pending_due`, `total_invoices`,
    // `total_purchases` and `total_paid`. Reading never merges or deletes parties.
    RowList getContacts();
    void insertContact(const RowMap &contact);
    void updateContact(const RowMap &contact);

    RowList getDoctors();
    void insertDoctor(const RowMap &doctor);
    void updateDoctor(const RowMap &doctor);
    void deleteDoctor(const QString &doctorId);

    RowList getExpenses();
    void insertExpense(const RowMap &expense);
    void deleteExpense(const QString &expenseId);

    // Quotation rows (column maps; `items_json` holds the lines).
    RowList getQuotations();
    qint64 insertQuotation(const RowMap &quotation);
    int updateQuotation(const RowMap &quotation);
    int deleteQuotation(const QString &quotationId);
    // "QUO-YYMM-NNN", one above the highest number in use.
    QString getNextQuotationNumber();

private:
    const BooksContext &_ctx;
};

// Financial statements and analytic reports. Reads only; database errors reach the
// caller. Date bounds: `from` and `to` each bound their own side when given.
class ReportsBook
{
public:
    explicit ReportsBook(const BooksContext &context)
        : _ctx(context)
    { }

    RowMap getDayBookReport(const QDateTime &day);
    RowMap getTarvelloSheetReport();
    RowMap getProfitAndLossReport(const std::optional<QDateTime> &from, const std::optional<QDateTime> &to);
    RowMap getFinancePageData();
    RowMap getComparativeReport();

    RowList getGstRateWiseSummaryReport(const std::optional<QDateTime> &from, const std::optional<QDateTime> &to);
    RowMap getItemProfitabilityReport(const std::optional<QDateTime> &from, const std::optional<QDateTime> &to);
    RowMap getAgingReport();

    // The seller's home state code for the GST split: from the business GSTIN
    // setting, else the business state setting, else "21".
    QString homeStateCode();

private:
    const BooksContext &_ctx;
};

} // namespace tarvello::books
