// The invoice repository over the business database service.
#include "core/database/books_support.h"
#include "core/database/database_helper.h"
#include "core/database/database_rows.h"
#include "core/database/sales_book.h"
#include "features/billing/presentation/bloc/invoice_repository.h"

namespace tarvello {
namespace {

// Turns the invoice holder's calls into work on the business database service. Plain reads and
// writes pass straight to the DatabaseHelper singleton, which is looked up on each call, so the
// object keeps no state of its own. The line digests and the read of a single invoice run their
// own SQL on the service's database instead, and the posting of a converted quotation goes through
// a sales book built over it. Errors are not caught here: they reach the caller.
class DatabaseInvoiceRepository final : public InvoiceRepository
{
public:
    std::vector<JsonMap> getInvoices() override { return db().getInvoices(); }
    QHash<QString, std::vector<JsonMap>> getInvoiceItemsForInvoices(const QStringList &invoiceIds) override
    {
        return db().getInvoiceItemsForInvoices(invoiceIds);
    }
    QHash<QString, QList<InvoiceItem>> getInvoiceLineDigests(const QStringList &invoiceIds) override
    {
        QHash<QString, QList<InvoiceItem>> digests;
        // Only the three columns: each chunk's rows are small and gone before the next.
        db::selectMapsOfIds(*db().database(),
            QStringLiteral("SELECT invoice_id, item_name_snapshot, quantity FROM invoice_items WHERE invoice_id IN "),
            invoiceIds, QStringLiteral(" ORDER BY invoice_id, rowid"), [&digests](const JsonMap &row) {
                // A row whose invoice_id is missing or not text cannot be filed under an invoice,
                // so it is skipped. An invoice without lines gets no entry at all, rather than an
                // empty one.
                const auto id = row.find("invoice_id");
                if (id == row.end() || !id->is_string())
                    return;
                const QString invoiceId = QString::fromStdString(id->get<std::string>());
                digests[invoiceId].append(invoiceLineDigest(invoiceId, row));
            });
        return digests;
    }
    std::optional<JsonMap> getInvoiceById(const QString &invoiceId) override
    {
        const std::shared_ptr<sqlite::Database> database = db().database();
        // The values bind in order: the id fills the first placeholder, the current user the one
        // in the owner filter. Another owner's invoice therefore comes back as none, just like an
        // unknown id.
        std::vector<JsonMap> rows = db::selectMaps(*database,
            QStringLiteral("SELECT * FROM invoices WHERE id = ? AND ") + DatabaseHelper::ownerFilter()
                + QStringLiteral(" LIMIT 1"),
            { invoiceId, DatabaseHelper::_currentUserId() });
        if (rows.empty())
            return std::nullopt;
        return std::move(rows.front());
    }
    void insertInvoice(
        const JsonMap &invoice, const std::vector<JsonMap> &items, const std::optional<JsonMap> &prescription) override
    {
        db().insertInvoice(invoice, items, prescription);
    }
    void insertConvertedInvoice(const JsonMap &invoice, const std::vector<JsonMap> &items,
        const std::optional<JsonMap> &prescription, const QString &quotationId) override
    {
        // The sales book works on the dereferenced database, so this local shared pointer keeps it
        // alive until the insert returns.
        const std::shared_ptr<sqlite::Database> database = db().database();
        books::SalesBook(books::helperContext(*database)).insertInvoice(invoice, items, prescription, quotationId);
    }
    void updateInvoice(
        const JsonMap &invoice, const std::vector<JsonMap> &items, const std::optional<JsonMap> &prescription) override
    {
        db().updateInvoice(invoice, items, prescription);
    }
    void cancelInvoice(const QString &invoiceId) override { db().cancelInvoice(invoiceId); }
    void updateInvoiceStatus(const QString &invoiceId, const QString &status) override
    {
        db().updateInvoiceStatus(invoiceId, status);
    }
    void deleteInvoice(const QString &invoiceId) override { db().deleteInvoice(invoiceId); }

private:
    static DatabaseHelper &db() { return DatabaseHelper::instance(); }
};

} // namespace

std::shared_ptr<InvoiceRepository> databaseInvoiceRepository()
{
    return std::make_shared<DatabaseInvoiceRepository>();
}

} // namespace tarvello
