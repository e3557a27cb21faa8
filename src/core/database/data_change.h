// What one change signal of the business database says: which tables a committed write
// touched, and the counter that every change signal moves on by one.
#pragma once

#include <QtCore/QMetaType>
#include <QtCore/QObject>
#include <QtCore/QStringList>

#include <atomic>
#include <initializer_list>

namespace tarvello {

// Table names a change names; the same as the schema's.
namespace tables {
inline constexpr char kContacts[] = "contacts";
inline constexpr char kDoctors[] = "doctors";
inline constexpr char kExpenses[] = "expenses";
inline constexpr char kExpenseCategories[] = "expense_categories";
inline constexpr char kInventoryTransactions[] = "inventory_transactions";
inline constexpr char kInvoiceItems[] = "invoice_items";
inline constexpr char kInvoicePayments[] = "invoice_payments";
inline constexpr char kInvoices[] = "invoices";
inline constexpr char kProductBatches[] = "product_batches";
inline constexpr char kProducts[] = "products";
inline constexpr char kPurchaseItems[] = "purchase_items";
inline constexpr char kPurchasePayments[] = "purchase_payments";
inline constexpr char kPurchaseReturnItems[] = "purchase_return_items";
inline constexpr char kPurchaseReturns[] = "purchase_returns";
inline constexpr char kPurchases[] = "purchases";
inline constexpr char kQuotations[] = "quotations";
inline constexpr char kSettings[] = "settings";
inline constexpr char kStockMovements[] = "stock_movements";
inline constexpr char kStockTransactions[] = "stock_transactions";
// Every compliance_* table (records, profiles, rules, audit, statement imports).
inline constexpr char kCompliance[] = "compliance";
} // namespace tables

// One committed change. An empty table list means the whole database may differ (a
// restore, a reset, a write that does not say): every listener treats it as its own.
struct DataChange
{
    qint64 value = 0; // the change counter after this change
    QStringList tables; // sorted, without repeats

    static DataChange of(std::initializer_list<const char *> names);

    bool isEverything() const { return tables.isEmpty(); }
    // True when the change may have touched any of `names`.
    bool touches(std::initializer_list<const char *> names) const;
    bool touches(const QStringList &names) const;
};

// The change counter: only grows, by one per change signal. Listeners connect to
// valueChanged or changed, emitted on the thread that raised the signal (often a worker
// running a posting): connect with a context object so the slot runs on its thread.
class MutationNotifier final : public QObject
{
    Q_OBJECT
public:
    qint64 value() const { return _value.load(); }
    // Moves the counter on by one and tells the listeners what changed.
    void bump(const QStringList &tables = {});

Q_SIGNALS:
    void valueChanged(qint64 value);
    void changed(const tarvello::DataChange &change);

private:
    std::atomic<qint64> _value { 0 };
};

} // namespace tarvello

Q_DECLARE_METATYPE(tarvello::DataChange)
