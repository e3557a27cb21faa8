// The business database service: the one connection to the signed-in account's database,
// its schema, the change signal and shadow vault, settings, and the postings and reads
// that the screens and services call.
//
// DatabaseHelper::instance() is the single entry point. Its API is synchronous and
// thread-safe: calls are serialised on the one connection (a posting holds it for its
// whole transaction). Screens keep the UI thread free by calling it through
// QtConcurrent::run. Postings throw the errors of database_errors.h (what() is the
// user-facing sentence), write nothing on failure, and raise the change signal only
// after their commit.
#pragma once

#include "core/database/data_change.h"
#include "core/database/purchases_book.h"
#include "core/database/returns_book.h"
#include "core/database/sale_totals_fill_worker.h"
#include "core/database/sqlite/sqlite_database.h"
#include "core/utils/json_map.h"

#include <QtCore/QDateTime>
#include <QtCore/QHash>
#include <QtCore/QMutex>
#include <QtCore/QObject>
#include <QtCore/QString>
#include <QtCore/QStringList>
#include <QtCore/QThreadPool>

// The optional maps of the invoice operations default to nothing, which needs the whole type.
#include <nlohmann/json.hpp>

#include <atomic>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace tarvello {

class DatabaseHelper final
{
public:
    static DatabaseHelper &instance();
    DatabaseHelper(const DatabaseHelper &) = delete;
    DatabaseHelper &operator=(const DatabaseHelper &) = delete;

    // ---------------------------------------------------------------------------------
    // Location, opening and lifecycle (database_helper.cpp)
    // ---------------------------------------------------------------------------------

    // The open connection to the signed-in account's file, opening it at first use, after
    // every reset and whenever the signed-in account's folder is no longer the one the
    // connection was opened in (so a call that races a sign-in or sign-out never
    // reaches the other account's books). Callers that arrive during an open wait for that one open (at most
    // 15 seconds) and all get the same connection or the same error. Throws
    // DatabaseTimeoutError, sqlite::SqliteError or the schema's errors.
    std::shared_ptr<sqlite::Database> database();

    // Full path of the current account's database file; creates its folder, heals the
    // file from the shadow vault when it is missing, empty or damaged, and inherits a
    // legacy file (once per installation) when there is none.
    static QString getDatabaseFilePath();
    // Full path of the current account's shadow vault; creates its folder.
    static QString getShadowVaultFilePath();
    // The vault of the account whose database file is `databasePath` (creates its folder).
    static QString _shadowVaultPathFor(const QString &databasePath);
    // The account's folder name ("default_store" when nobody is signed in).
    static QString _scopedUserFolder();

    // Forgets a pending open (its result is never published) and the open connection;
    // the next database() opens the file of whoever is signed in then. Stops the fill of
    // the kept sale totals between two of its steps. Never throws.
    void closeAndReset();
    // An older file's first open leaves the fill of its kept sale totals (sale_totals.h) to
    // a worker with a connection of its own, which raises the change signal on the bills
    // and lines once it is done. For tests and benchmarks: waits until it is.
    void waitForSaleTotalsFill();
    // PRAGMA wal_checkpoint(FULL) on the connection; never throws.
    void checkpoint();

    // Where the account folders live. Unset: the user's data folders (data_folders.h),
    // never the working directory. Tests point both at a temp folder.
    static void setBaseFolders(const QString &localBase, const QString &roamingBase);
    static void clearBaseFolders();
    // For tests: a shorter open time-out, and a step run inside every open (to slow it).
    void setOpenTimeoutMs(int ms);
    void setOpenHookForTesting(std::function<void()> hook);

    // ---------------------------------------------------------------------------------
    // Change signal, shadow vault, settings and record ownership (database_signal.cpp)
    // ---------------------------------------------------------------------------------

    // The change signal: bumps mutationNotifier with the tables a committed write touched
    // (none named: the whole database may differ), calls dataChangeHook, starts a vault
    // copy in the background. Never throws.
    static void notifyChanged(const QStringList &tables);
    static void notifyChanged(std::initializer_list<const char *> tables);
    // The change signal for a write that does not say what it touched.
    static void notifyMutation();
    static MutationNotifier &mutationNotifier();
    // Set once by application entry (to the sync coordinator); takes nothing.
    static void setDataChangeHook(std::function<void()> hook);

    // One guarded copy of the open database to its shadow vault (skipped while one runs,
    // within 2 s of the last copy, when no connection is open, when the database is empty,
    // or when it would shrink a fuller vault). The copy goes through the backup API to a
    // temporary file and an atomic rename, so a vault is never torn. Synchronous; never throws.
    static void syncShadowVault();
    // Starts replacing the shadow vault with a copy of the open database, without the
    // throttle and the shrink guard: for when the books were replaced on purpose (a
    // restore), so that a later heal brings back these books and not the old ones. Runs in
    // the background after the copies started before it; a failure is logged.
    static void refreshShadowVault();
    // Waits until background vault copies (the change signal's, the refresh) are done.
    static void waitForBackgroundWork();

    // True when the account holds no business data (false on any error).
    bool isDatabaseEmpty();
    // Deletes all business rows (settings and compliance set-up are kept) and the vault.
    void clearAllData();
    // Writes one setting; an unchanged value writes nothing and raises no signal.
    void saveSetting(const QString &key, const QString &value);
    std::optional<QString> getSetting(const QString &key);

    // The owner of the current account's rows (see record_owner.h).
    static QString _currentUserId();
    // SQL of the usual owner filter on `user_id`, with one bound value: the current user id.
    static QString ownerFilter(const QString &column = QStringLiteral("user_id"));

    // ---------------------------------------------------------------------------------
    // Stock-unit conversion for postings (database_units.cpp). Pure; throw
    // DatabaseFormatError when the units do not meet.
    // ---------------------------------------------------------------------------------
    static double _quantityInStockUnit(const JsonMap &product, const QString &unit, double quantity);
    static double _unitCostInStockUnit(const JsonMap &product, const QString &unit, double cost);
    static double _unitCostInTransactionUnit(const JsonMap &product, const QString &unit, double cost);
    static void _normalizeAndValidateUnitConfiguration(JsonMap &product);

    // ---------------------------------------------------------------------------------
    // Sales and invoice reads (sales_book.cpp)
    // ---------------------------------------------------------------------------------
    void insertInvoice(const JsonMap &invoice, const std::vector<JsonMap> &items,
        const std::optional<JsonMap> &prescription = std::nullopt);
    std::vector<JsonMap> getInvoices();
    // Every invoice's listed columns, no lines (see SalesBook::getInvoiceSummaries).
    std::vector<JsonMap> getInvoiceSummaries();
    // What home's figures read of the sales (see SalesBook::getInvoiceFigureRows).
    std::vector<JsonMap> getInvoiceFigureRows(const std::optional<QString> &fromDate);
    std::vector<JsonMap> getRecentInvoices(int limit);
    std::vector<JsonMap> getInvoiceItems(const QString &invoiceId);
    // The lines of many invoices in a few queries (chunks of 900 ids), by invoice id.
    QHash<QString, std::vector<JsonMap>> getInvoiceItemsForInvoices(const QStringList &invoiceIds);
    bool isImeiAlreadySold(const QString &imei, const QString &excludedInvoiceId = {});

    // ---------------------------------------------------------------------------------
    // Invoice edit, status change, cancel and delete (invoice_changes_book.cpp)
    // ---------------------------------------------------------------------------------
    void updateInvoice(const JsonMap &invoice, const std::vector<JsonMap> &items,
        const std::optional<JsonMap> &prescription = std::nullopt);
    void updateInvoiceStatus(const QString &invoiceId, const QString &status);
    void cancelInvoice(const QString &invoiceId);
    void deleteInvoice(const QString &invoiceId);

    // ---------------------------------------------------------------------------------
    // Purchases and supplier links (purchases_book.cpp)
    // ---------------------------------------------------------------------------------
    using PurchaseExtras = books::PurchaseExtras;
    void insertPurchaseWithItems(
        const JsonMap &purchase, const std::vector<JsonMap> &items, const PurchaseExtras &extras = {});
    std::vector<JsonMap> getPurchases(
        const std::optional<QDateTime> &from = std::nullopt, const std::optional<QDateTime> &to = std::nullopt);
    std::vector<JsonMap> getPurchaseItems(const QString &purchaseId);
    void linkProductToSupplier(const QDate &billDate, const QString &billNumber, const QString &paymentMethod,
        const QString &productId, const std::optional<QString> &supplierGstin, double amountPaid, double unitCost,
        double quantity, const QString &supplierName, const std::optional<QString> &supplierPhone);
    std::optional<JsonMap> getSupplierForProduct(const QString &productId);

    // ---------------------------------------------------------------------------------
    // Customer and supplier payments (payments_book.cpp)
    // ---------------------------------------------------------------------------------
    // Returns the change to hand back.
    double recordInvoicePayment(
        const QString &invoiceId, const std::optional<QString> &note, const QString &paymentMethod, double amount);
    void recordPurchasePayment(const std::optional<QString> &note, const QString &paymentMethod,
        const QString &purchaseId, const std::optional<QString> &reference, double amount);
    void updatePurchasePaymentStatus(const std::optional<QString> &notes, const QString &paymentMethod,
        const QString &purchaseId, double paidAmount);
    std::vector<JsonMap> getInvoicePayments(const QString &contactId, const QString &customerName);
    std::vector<JsonMap> getPurchasePayments(const QString &supplierId, const QString &supplierName);

    // ---------------------------------------------------------------------------------
    // Product catalogue storage (catalogue_book.cpp). Rows are column maps;
    // batches are `product_batches` rows (ProductBatch::fromMap reads them).
    // ---------------------------------------------------------------------------------
    void insertProduct(const JsonMap &product, double initialStock);
    void insertProductsBatch(const std::vector<JsonMap> &products, const std::vector<double> &initialStocks);
    // Never writes `current_stock` from the map; refuses a unit change after stock or history.
    void updateProduct(const JsonMap &product);
    void deleteProduct(const QString &productId);
    std::vector<JsonMap> getProducts();
    // What home's stock alerts read (see CatalogueBook::getStockAlertCandidates).
    std::vector<JsonMap> getStockAlertCandidates();
    std::optional<JsonMap> getProductById(const QString &productId);
    QHash<QString, double> getProductSalesQuantities();
    std::vector<JsonMap> getProductBatches(const QString &productId);
    std::vector<JsonMap> getProductBatchesForProducts(const QStringList &productIds);
    std::vector<JsonMap> getStockMovements(const QString &productId);

    // ---------------------------------------------------------------------------------
    // Stock inward, restock and adjustments (stock_book.cpp)
    // ---------------------------------------------------------------------------------
    void restockProductBatch(const QString &productId, double quantity, const QString &batchNumber,
        const std::optional<QDateTime> &expiryDate = std::nullopt, const std::optional<double> &mrp = std::nullopt,
        const std::optional<double> &purchasePrice = std::nullopt,
        const std::optional<double> &sellingPrice = std::nullopt,
        const std::optional<QString> &supplierName = std::nullopt, const std::optional<QString> &note = std::nullopt);
    void insertStockAdjustment(const QString &productId, const std::optional<QString> &note, double change);
    // A product edit and the stock it brings: the product as updateProduct writes it, then,
    // when `stockTarget` is set, an adjustment of the difference to the stock stored at that
    // moment. One transaction: an adjustment that fails leaves the product as it was. One
    // change signal after the commit.
    void updateProductWithStock(
        const JsonMap &product, const std::optional<double> &stockTarget, const std::optional<QString> &note);
    // Changes one batch's rates and expiry (never its quantity, never the product).
    void updateProductBatch(const QString &batchId, const std::optional<double> &mrp,
        const std::optional<double> &sellingPrice, const std::optional<double> &purchasePrice,
        const std::optional<QDateTime> &expiryDate);
    // One transaction; a bad row rolls back the whole import with a message naming it.
    // `productCodes`: (product id, code) for stored products restocked without a code.
    void executeBatchRestockDirect(const std::vector<JsonMap> &newProducts, const std::vector<JsonMap> &lines,
        const std::vector<std::pair<QString, QString>> &productCodes = {});

    // ---------------------------------------------------------------------------------
    // Purchase returns and debit notes (returns_book.cpp)
    // ---------------------------------------------------------------------------------
    // With `dispatch` given, a return stored as dispatched reports what its dispatch did.
    QString createPurchaseReturn(
        const std::vector<JsonMap> &items, const JsonMap &header, ReturnDispatch *dispatch = nullptr);
    ReturnDispatch dispatchPurchaseReturn(const QString &returnId);
    std::vector<JsonMap> getPurchaseReturns();
    std::vector<JsonMap> getPurchaseReturnItems(const QString &returnId);
    std::vector<JsonMap> getSupplierReturnSourceRows();
    std::vector<JsonMap> getProductReturnsForProducts(const QStringList &productIds);
    std::vector<JsonMap> getBatchReturnHistory(const QString &productId);

    // ---------------------------------------------------------------------------------
    // Party, doctor, expense and quotation storage (parties_book.cpp)
    // ---------------------------------------------------------------------------------
    std::vector<JsonMap> getContacts();
    void insertContact(const JsonMap &contact);
    void updateContact(const JsonMap &contact);
    std::vector<JsonMap> getDoctors();
    void insertDoctor(const JsonMap &doctor);
    void updateDoctor(const JsonMap &doctor);
    void deleteDoctor(const QString &doctorId);
    std::vector<JsonMap> getExpenses();
    std::vector<JsonMap> getExpenseFigureRows(const QString &fromDate);
    void insertExpense(const JsonMap &expense);
    void deleteExpense(const QString &expenseId);
    std::vector<JsonMap> getQuotations(); // rows; Quotation::fromMap reads them
    qint64 insertQuotation(const JsonMap &quotation);
    int updateQuotation(const JsonMap &quotation);
    int deleteQuotation(const QString &quotationId);
    QString getNextQuotationNumber();

    // ---------------------------------------------------------------------------------
    // Reports (reports_book.cpp). Reads only; database errors reach the caller.
    // ---------------------------------------------------------------------------------
    JsonMap getDayBookReport(const QDateTime &day);
    JsonMap getTarvelloSheetReport();
    JsonMap getProfitAndLossReport(
        const std::optional<QDateTime> &from = std::nullopt, const std::optional<QDateTime> &to = std::nullopt);
    JsonMap getFinancePageData();
    JsonMap getComparativeReport();
    std::vector<JsonMap> getGstRateWiseSummaryReport(
        const std::optional<QDateTime> &from, const std::optional<QDateTime> &to);
    JsonMap getItemProfitabilityReport(
        const std::optional<QDateTime> &from = std::nullopt, const std::optional<QDateTime> &to = std::nullopt);
    JsonMap getAgingReport();

    // ---------------------------------------------------------------------------------
    // Schema (database_schema.cpp); run inside every open
    // ---------------------------------------------------------------------------------
    static void _ensureTablesExist(sqlite::Database &db);
    static void _runOpenSteps(sqlite::Database &db);

private:
    DatabaseHelper();
    struct PendingOpen;

    std::shared_ptr<sqlite::Database> _initDB(const QString &folder);
    void _runOpen(std::shared_ptr<PendingOpen> pending, quint64 generation);
    void _startShadowVaultSync();

    QMutex _stateMutex;
    std::shared_ptr<sqlite::Database> _connection;
    QString _connectionFolder; // the account folder the connection belongs to
    std::shared_ptr<PendingOpen> _pending;
    quint64 _generation = 0;
    int _openTimeoutMs = 15000;
    std::function<void()> _openHook;

    QMutex _hookMutex;
    std::function<void()> _dataChangeHook;
    MutationNotifier _mutationNotifier;

    // Vault-copy guards.
    QMutex _vaultMutex;
    bool _vaultBusy = false;
    std::optional<QDateTime> _lastVaultCopy;
    QThreadPool _backgroundPool;
    // Declared last: stopped and waited for first.
    SaleTotalsFillWorker _saleTotalsFill;
};

} // namespace tarvello
