// What the invoice holder reads and writes of the sales books.
#pragma once

#include "core/models/invoice.h"
#include "core/utils/json_map.h"

#include <QtCore/QHash>
#include <QtCore/QString>
#include <QtCore/QStringList>

#include <memory>
#include <optional>
#include <stdexcept>
#include <vector>

namespace tarvello {

// Synchronous and callable from any thread. Writes throw the database service's errors
// (what() is the user-facing sentence; InsufficientStockException for short stock).
class InvoiceRepository
{
public:
    virtual ~InvoiceRepository() = default;

    // The owner's invoice rows, newest date first.
    virtual std::vector<JsonMap> getInvoices() = 0;
    // The lines of many invoices by invoice id, in a few queries.
    virtual QHash<QString, std::vector<JsonMap>> getInvoiceItemsForInvoices(const QStringList &invoiceIds) = 0;
    // Of each line of many invoices only what a list of bills shows and searches: its
    // invoice, name and quantity, read as a whole line reads them (the other members keep
    // their defaults), by invoice id in stored order. By default taken from the whole
    // lines; a store that can read the three columns alone does so.
    virtual QHash<QString, QList<InvoiceItem>> getInvoiceLineDigests(const QStringList &invoiceIds);
    // One of the owner's invoice rows by id, or none. By default it is looked for among
    // getInvoices(); a store that can read one row by its key does so.
    virtual std::optional<JsonMap> getInvoiceById(const QString &invoiceId);
    virtual void insertInvoice(
        const JsonMap &invoice, const std::vector<JsonMap> &items, const std::optional<JsonMap> &prescription)
        = 0;
    // Posts a sale that bills a quotation and marks the quotation converted with the
    // stored invoice's id and number, in one transaction; a quotation billed already
    // refuses the sale. A store that cannot do both at once refuses every such sale.
    virtual void insertConvertedInvoice(const JsonMap &invoice, const std::vector<JsonMap> &items,
        const std::optional<JsonMap> &prescription, const QString &quotationId);
    virtual void updateInvoice(
        const JsonMap &invoice, const std::vector<JsonMap> &items, const std::optional<JsonMap> &prescription)
        = 0;
    virtual void cancelInvoice(const QString &invoiceId) = 0;
    virtual void updateInvoiceStatus(const QString &invoiceId, const QString &status) = 0;
    virtual void deleteInvoice(const QString &invoiceId) = 0;
};

inline std::optional<JsonMap> InvoiceRepository::getInvoiceById(const QString &invoiceId)
{
    for (JsonMap &row : getInvoices()) {
        const auto id = row.find("id");
        if (id != row.end() && id->is_string() && QString::fromStdString(id->get<std::string>()) == invoiceId)
            return std::move(row);
    }
    return std::nullopt;
}

// A line as a list of bills keeps it: see getInvoiceLineDigests().
inline InvoiceItem invoiceLineDigest(const QString &invoiceId, const JsonMap &line)
{
    InvoiceItem item;
    item.invoiceId = invoiceId;
    item.itemNameSnapshot = readString(line, "item_name_snapshot", QStringLiteral("Item"));
    item.quantity = readDouble(line, "quantity");
    return item;
}

inline QHash<QString, QList<InvoiceItem>> InvoiceRepository::getInvoiceLineDigests(const QStringList &invoiceIds)
{
    QHash<QString, QList<InvoiceItem>> digests;
    const QHash<QString, std::vector<JsonMap>> whole = getInvoiceItemsForInvoices(invoiceIds);
    for (auto it = whole.cbegin(); it != whole.cend(); ++it) {
        QList<InvoiceItem> &lines = digests[it.key()];
        for (const JsonMap &line : it.value())
            lines.append(invoiceLineDigest(it.key(), line));
    }
    return digests;
}

inline void InvoiceRepository::insertConvertedInvoice(
    const JsonMap &, const std::vector<JsonMap> &, const std::optional<JsonMap> &, const QString &)
{
    throw std::runtime_error("This store cannot bill a quotation.");
}

// The repository of the business database (DatabaseHelper::instance()).
std::shared_ptr<InvoiceRepository> databaseInvoiceRepository();

} // namespace tarvello
