// Sale posting and the plain reads of sales.
//
// Each book is a set of operations over one BooksContext; DatabaseHelper owns the context
// and forwards its methods here. Write operations run in one transaction, throw the
// errors of database_errors.h with a user-facing sentence on refusal or failure, write
// nothing then, and raise the change signal after the commit.
#pragma once

#include "core/database/books_support.h"

#include <QtCore/QHash>
#include <QtCore/QStringList>

#include <optional>

namespace tarvello::books {

// GST rules allow at most 16 characters: "INV-2526-0001" leaves room for 7 digits.
inline constexpr int kMaxInvoiceNumberLength = 16;

// The number the next sale dated `isoDate` would get ("INV-" + the financial year, as
// "2526" for 2025-26, "-" and the year's sequence, at least four digits). Only a preview:
// a sale posted without a number takes its number inside the posting.
QString previewInvoiceNumber(sqlite::Database &db, const QString &isoDate);

class SalesBook
{
public:
    explicit SalesBook(const BooksContext &context)
        : _ctx(context)
    { }

    // Posts a sale: the invoice (numbered here when it comes without a number), its lines, stock and batch deduction,
    // the first payment and the compliance snapshot, in one transaction.
    // With a `quotationId`, the sale bills that quotation: in the same transaction the
    // quotation is marked converted with the stored invoice's id and number, and a quotation
    // already converted refuses the whole sale (DatabaseStateError). A quotation no longer
    // stored leaves the sale as any other.
    void insertInvoice(const JsonMap &invoice, const std::vector<JsonMap> &items,
        const std::optional<JsonMap> &prescription, const QString &quotationId = {});
    std::vector<JsonMap> getInvoices();
    // The columns a sales list shows of every invoice (no lines, no tax detail), newest
    // date first: what search keeps of the sales books.
    std::vector<JsonMap> getInvoiceSummaries();
    // The money columns of the invoices that home's figures can count, newest date first:
    // every invoice not marked paid, and every invoice dated from `fromDate` (an ISO
    // day) on, or whose date does not read as one (spaces first, not a text). With no
    // day, every invoice. Each row also has its "taxable_amount" as the reports count it.
    // The caller applies its own rules to these rows.
    std::vector<JsonMap> getInvoiceFigureRows(const std::optional<QString> &fromDate);
    // The `limit` newest invoices, whole rows, newest date first.
    std::vector<JsonMap> getRecentInvoices(int limit);
    std::vector<JsonMap> getInvoiceItems(const QString &invoiceId);
    // The lines of many invoices, read in chunks of 900 ids: by invoice id, each invoice's
    // lines in stored order. Ids without lines have no entry.
    QHash<QString, std::vector<JsonMap>> getInvoiceItemsForInvoices(const QStringList &invoiceIds);
    bool isImeiAlreadySold(const QString &imei, const QString &excludedInvoiceId);

private:
    const BooksContext &_ctx;
};

} // namespace tarvello::books
