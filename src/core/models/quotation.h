// Quotations (estimates): the header and totals, the lines kept as JSON inside the row,
// and the conversion into an unsaved sale.
#pragma once

#include "core/models/invoice.h"
#include "core/utils/json_map.h"

#include <QtCore/QDateTime>
#include <QtCore/QList>
#include <QtCore/QString>

#include <optional>

namespace tarvello {

enum class QuotationStatus { open, converted, expired, cancelled };

// The stored value name ("converted") and the text form ("QuotationStatus.converted").
QString quotationStatusName(QuotationStatus status);
QString quotationStatusText(QuotationStatus status);

// Trimmed and lower-cased, "converted", "expired" and "cancelled" give those values;
// anything else, and nothing, gives open.
QuotationStatus quotationStatusFromString(const std::optional<QString> &text);

// One line of a quotation, an object of the `items_json` array; its keys are the field
// names.
struct QuotationItem
{
    QString id;
    QString productId;
    QString itemName = QStringLiteral("Item");
    double quantity = 1;
    QString unit = QStringLiteral("pcs");
    double unitPrice = 0; // rupees
    double purchasePrice = 0; // rupees
    double taxRate = 0; // percent
    double taxAmount = 0;
    double discountAmount = 0;
    double total = 0;
    std::optional<QString> hsnCode;
    // The unit price holds the GST (a tax-inclusive product). Lines stored before the flag
    // existed, and custom lines, read false: their price is before tax.
    bool isTaxInclusive = false;

    // Reads one line object. Texts take the text form of any value; a missing quantity
    // is 1, other missing numbers 0. A numeric key holding anything but a number raises
    // RecordFormatError (non-finite numbers read as missing).
    static QuotationItem fromMap(const JsonMap &map);

    // The twelve keys in field order, the HSN code null when absent, then
    // "isTaxInclusive" (1) on a tax-inclusive line only.
    JsonMap toMap() const;

    // The line as an invoice line of an unsaved invoice ("temp_id") on the line's own tax
    // basis, with no tax split yet; the purchase price and HSN code stay behind.
    InvoiceItem toInvoiceItem() const;

    bool operator==(const QuotationItem &other) const = default;
};

// The fields Quotation::copyWith may replace; unset ones are kept.
struct QuotationChanges
{
    std::optional<QuotationStatus> status;
    std::optional<QString> convertedInvoiceNumber;
    std::optional<QDateTime> updatedAt;
};

struct Quotation
{
    QString id;
    QString userId = QStringLiteral("local_default_user");
    QString quotationNumber;
    QDateTime date;
    std::optional<QDateTime> validUntil;
    std::optional<QString> contactId;
    std::optional<QString> customerName;
    std::optional<QString> customerPhone;
    std::optional<QString> customerEmail;
    std::optional<QString> customerAddress;
    double subtotal = 0; // rupees
    double taxAmount = 0;
    double discountAmount = 0;
    double roundOff = 0;
    double totalAmount = 0;
    QuotationStatus status = QuotationStatus::open;
    std::optional<QString> convertedInvoiceId;
    std::optional<QString> convertedInvoiceNumber;
    std::optional<QString> notes;
    QList<QuotationItem> items;
    QDateTime createdAt;
    std::optional<QDateTime> updatedAt;

    // Reads a `quotations` row. Lines come from the JSON text under `items_json`; text
    // that is not a JSON array of well-formed line objects gives no lines at all and is
    // logged, never raised. Texts take the text form of any value; `date` and
    // `created_at` fall back to `now`, the optional dates to none. A money key holding
    // anything but a number raises RecordFormatError.
    static Quotation fromMap(const JsonMap &map, const QDateTime &now = QDateTime::currentDateTime());

    // The 22 columns in table order; `items_json` is the JSON text of the lines.
    JsonMap toMap() const;

    // A copy with the given fields replaced; the invoice desk marks a quotation
    // converted with status, invoice number and the time.
    Quotation copyWith(const QuotationChanges &changes) const;

    // Whether the quotation has lapsed at `now`: open or expired, with a validity date
    // that `now` is past. The stored status `expired` plays no part.
    bool isExpired(const QDateTime &now) const;

    // An unsaved, fully paid cash invoice numbered `invoiceNumber` carrying the party,
    // totals and lines of the quotation, its validity date as the due date and a note
    // naming the quotation. The conversion reads the time once, `now`.
    Invoice toInvoice(const QString &invoiceNumber, const QDateTime &now = QDateTime::currentDateTime()) const;

    bool operator==(const Quotation &other) const = default;
};

} // namespace tarvello
