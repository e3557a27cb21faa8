// The sale records: Invoice, its lines (InvoiceItem) and its life-cycle state.
#pragma once

#include "core/utils/json_map.h"

#include <QtCore/QDateTime>
#include <QtCore/QList>
#include <QtCore/QString>

#include <optional>

namespace tarvello {

// Stored by value name; unknown or missing text reads as pending.
enum class InvoiceStatus { draft, pending, confirmed, paid, partially_paid, unpaid, overdue, cancelled };

// "partially_paid": the stored form.
QString invoiceStatusName(InvoiceStatus status);

// "InvoiceStatus.partially_paid".
QString toString(InvoiceStatus status);

// The text trimmed, lower-cased and with "-" read as "_", matched against the value
// names: " PAID" and "Partially-Paid" read back; anything else (and null) is pending.
InvoiceStatus invoiceStatusFromString(const QString &text);

// The line's tax figures, as InvoiceItem::copyWith replaces them.
struct InvoiceItemTaxSplit
{
    std::optional<double> taxableAmount; // none: keep the line's current taxableAmount()
    double invoiceDiscountAllocation = 0.0;
    double cgstAmount = 0.0;
    double sgstAmount = 0.0;
    double utgstAmount = 0.0;
    double igstAmount = 0.0;
    double reverseChargeTaxAmount = 0.0;
};

// One invoice line: a row of `invoice_items`. A value: copies share nothing.
struct InvoiceItem
{
    QString id;
    QString invoiceId;
    QString productId;
    QString itemNameSnapshot = QStringLiteral("Item");
    double quantity = 0.0;
    QString unit = QStringLiteral("pcs");
    std::optional<QString> secondaryUnit; // read from a row, never written
    std::optional<double> conversionRate; // read from a row, never written
    double unitPrice = 0.0;
    double taxRate = 0.0; // percent
    double discountAmount = 0.0; // the line discount in rupees
    double taxAmount = 0.0;
    double total = 0.0;
    bool isTaxInclusive = false;
    // The line's share of the bill discount and its GST split, as the GST calculator
    // gives them.
    double invoiceDiscountAllocation = 0.0;
    std::optional<double> _taxableAmount; // the stored taxable value; read it through taxableAmount()
    double cgstAmount = 0.0;
    double sgstAmount = 0.0;
    double utgstAmount = 0.0;
    double igstAmount = 0.0;
    double reverseChargeTaxAmount = 0.0;

    // The stored taxable value; else quantity × price − line discount (tax taken out of a
    // tax-inclusive price), less the bill-discount share when there is one (not below 0).
    double taxableAmount() const;

    // A copy with the seven tax figures replaced; the copy always stores a taxable value.
    InvoiceItem copyWith(const InvoiceItemTaxSplit &split) const;

    // The 19 columns, in order; taxable_amount is taxableAmount().
    JsonMap toMap() const;

    // Reads a row leniently: missing or mistyped values get their fallbacks, the tax
    // amount, total and tax-inclusive flag are inferred when absent. Throws
    // RecordFormatError when `id`, `invoice_id` or both `product_id` and `item_id`
    // are not texts.
    static InvoiceItem fromMap(const JsonMap &map);
};

// One sale: a row of `invoices` and its lines. A value: copies share nothing.
struct Invoice
{
    QString id;
    QString userId = QStringLiteral("local_default_user");
    QString invoiceNumber;
    QDateTime date;
    std::optional<QDateTime> dueDate;
    std::optional<QString> contactId;
    std::optional<QString> customerName;
    double subtotal = 0.0;
    // 2: the subtotal is the sum of the lines' taxable values; 1: an older invoice.
    int subtotalBasisVersion = 1;
    double taxAmount = 0.0;
    double discountAmount = 0.0;
    std::optional<QString> discountType;
    std::optional<double> discountPercent;
    double additionalCharges = 0.0;
    double roundOff = 0.0;
    double totalAmount = 0.0;
    double paidAmount = 0.0;
    double remainingAmount = 0.0; // what the party still owes
    InvoiceStatus status = InvoiceStatus::pending;
    std::optional<QString> paymentMethod;
    std::optional<QString> paymentStatus;
    std::optional<QString> notes;
    QDateTime createdAt;
    QDateTime updatedAt;
    QList<InvoiceItem> items;
    std::optional<QString> doctorName;
    std::optional<QString> doctorRegNo;
    std::optional<QString> doctorId;
    std::optional<QString> customFieldLabel;
    std::optional<QString> customFieldValue;
    std::optional<QString> placeOfSupply; // display text: "27 - Maharashtra"
    std::optional<QString> placeOfSupplyStateCode; // two-digit GST state code
    std::optional<QString> placeOfSupplyStateName;
    std::optional<QString> supplierStateCode;
    std::optional<QString> supplierStateName;
    bool isReverseCharge = false; // the buyer pays the tax
    std::optional<bool> reverseCharge; // the same, or none when the source did not say
    double reverseChargeTaxAmount = 0.0;
    std::optional<QString> soldBy;
    std::optional<QString> salespersonId;
    QString syncStatus = QStringLiteral("local_only");
    int syncVersion = 1;
    std::optional<QDateTime> lastSyncedAt;
    std::optional<QDateTime> serverUpdatedAt;
    std::optional<QDateTime> deletedAt;

    // The invoice as its constructor builds it from these fields: the place-of-supply
    // name defaults to the place of supply, isReverseCharge follows a given
    // reverseCharge, and reverseCharge is true when only isReverseCharge was set.
    static Invoice create(Invoice fields);

    // The 44 columns of `invoices`, in order; the lines are written by the caller.
    JsonMap toMap() const;

    // Reads a row leniently with the given lines: missing or mistyped values get their
    // fallbacks, keys of older versions are read in place of newer ones, and legacy rows
    // without `additional_charges` get it or the round-off from the totals. Unparsable
    // dates fall back. Throws RecordFormatError when `id` or `invoice_number` is not a text.
    static Invoice fromMap(const JsonMap &map, const QList<InvoiceItem> &items);

    // A copy with other lines; every other field unchanged.
    Invoice copyWith(const QList<InvoiceItem> &newItems) const;

    // A credit (udhar) sale: not paid and more than 0.001 remaining.
    bool isUdhar() const;

    // The invoice itself when it has no lines or a line already carries a tax split;
    // otherwise a copy whose lines carry the split the GST calculator computes from
    // them, the state codes, the reverse-charge flag and the bill discount. The
    // invoice's own totals are not touched.
    Invoice withReconciledTaxBreakdown() const;
};

} // namespace tarvello
