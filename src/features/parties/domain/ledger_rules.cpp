// The party ledger's rules.
#include "features/parties/domain/ledger_rules.h"

#include "core/models/opening_payments.h"
#include "core/models/payment_mode.h"
#include "core/utils/currency_formatter.h"
#include "core/utils/date_text.h"
#include "core/utils/money.h"
#include "core/utils/whatsapp_link.h"

#include <QtCore/QLocale>

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cmath>

namespace tarvello::ledger {

// Builds a party's ledger out of invoices, purchase rows and payment rows. partyInvoices and
// partyBills pick the party's own entries through belongsTo, and those lists then feed both the
// totals and the transaction rows. Both sides take the amount still due from the same helper,
// invoiceDue for customers and billRemaining for suppliers, so the balance and the rows agree.
// openingPaid is worked out separately from the payments and handed to the totals. Names must pass
// through normalisedName on both sides of a comparison.
QString normalisedName(const QString &name)
{
    return name.trimmed().toLower();
}

namespace {

// Statuses that owe nothing and stay out of the billed total. A paid invoice is not among them,
// because it still counts as billed; invoiceDue tests for it separately.
bool closedStatus(InvoiceStatus status)
{
    return status == InvoiceStatus::cancelled || status == InvoiceStatus::draft;
}

QDateTime rowDate(const JsonMap &row, const QDateTime &now)
{
    const std::optional<QDateTime> when = parseIsoDateTime(readString(row, "date"));
    // A row that falls back to now sorts among the newest entries of the ledger.
    return when ? *when : now;
}

QString orDefault(const JsonMap &row, const char *key, const QString &fallback)
{
    const QString value = readString(row, key);
    // An empty text counts as missing, so a blank payment method still gets the fallback word.
    return value.isEmpty() ? fallback : value;
}

// Builds the row of one payment for either kind of party. isBill, paid, remaining and isPending
// keep their defaults, so a payment never shows as pending. Only the supplier ledger asks for the
// reference.
Row paymentRow(const JsonMap &payment, const QString &lead, bool withReference, const QDateTime &now)
{
    Row row;
    row.date = rowDate(payment, now);
    row.title = lead + orDefault(payment, "payment_method", QStringLiteral("Cash"));
    row.subtitle = englishDateTimeText(row.date, u"dd MMM yyyy, hh:mm AP");
    if (withReference) {
        const QString reference = readString(payment, "reference_number");
        if (!reference.isEmpty())
            row.subtitle += QStringLiteral(" • Ref: ") + reference;
    }
    const QString note = readString(payment, "note");
    if (!note.isEmpty())
        row.subtitle += QStringLiteral(" • ") + note;
    row.amount = readDouble(payment, "amount");
    return row;
}

void newestFirst(QList<Row> &rows)
{
    // The sort has to be stable: rows with equal dates keep the order they were appended in, which
    // puts invoices or bills ahead of payments of the same moment.
    std::stable_sort(rows.begin(), rows.end(), [](const Row &a, const Row &b) { return a.date > b.date; });
}

} // namespace

QString money(double amount)
{
    // Built on the first call and reused by later ones.
    static const CurrencyFormatter formatter(QStringLiteral("₹"));
    return formatter.formatToPaise(amount);
}

double invoiceDue(const Invoice &invoice)
{
    // The status outranks the stored amounts: an invoice marked paid owes 0 even if its remainder
    // says 50.
    if (invoice.status == InvoiceStatus::paid || closedStatus(invoice.status))
        return 0;
    // A stored remainder of 0 is not taken as proof of settlement. With total 1000, paid 400 and
    // remainder 0, the code goes on to the subtraction and gives 600.
    if (invoice.remainingAmount > 0)
        return invoice.remainingAmount;
    // An open invoice whose stored remainder is not above 0 and whose total is covered
    // owes nothing.
    return std::max(0.0, invoice.totalAmount - invoice.paidAmount);
}

bool invoiceIsPending(const Invoice &invoice)
{
    // The 0.01 margin keeps tiny floating-point leftovers, such as 0.004, from marking an invoice
    // as pending.
    return invoiceDue(invoice) > 0.01 && !closedStatus(invoice.status);
}

QString shortInvoiceNumber(const QString &invoiceNumber)
{
    const qsizetype dash = invoiceNumber.lastIndexOf(QLatin1Char('-'));
    // A number without a dash is kept whole, so "57" gives "INV-57".
    return QStringLiteral("INV-") + (dash < 0 ? invoiceNumber : invoiceNumber.mid(dash + 1));
}

namespace {

// A row belongs to the party its id names; only a row whose id is empty, or names no party
// of the books, goes by its name. Without the books' ids (`knownIds` null) a row with an
// id that is not the party's is taken as someone else's.
bool belongsTo(const QString &rowId, const QString &rowName, const Contact &party, const QString &partyName,
    const QSet<QString> *knownIds)
{
    // The empty test comes first so that a party without an id does not claim every row that lacks
    // one.
    if (!rowId.isEmpty() && rowId == party.id)
        return true;
    const bool orphan = rowId.isEmpty() || (knownIds && !knownIds->contains(rowId));
    // partyName must already be normalised by the caller; only the row's name is normalised here.
    // The empty test stops a nameless party from collecting all nameless orphan rows.
    return orphan && !partyName.isEmpty() && normalisedName(rowName) == partyName;
}

} // namespace

QList<Invoice> partyInvoices(const QList<Invoice> &invoices, const Contact &party, const QSet<QString> *knownIds)
{
    // Normalised once, outside the loop, since belongsTo compares it with each row.
    const QString name = normalisedName(party.name);
    QList<Invoice> found;
    for (const Invoice &invoice : invoices) {
        // A missing contact becomes an empty id, which belongsTo treats as an orphan to be matched
        // by name.
        if (belongsTo(
                invoice.contactId.value_or(QString()), invoice.customerName.value_or(QString()), party, name, knownIds))
            found.append(invoice);
    }
    return found;
}

std::vector<JsonMap> partyBills(
    const std::vector<JsonMap> &purchases, const Contact &party, const QSet<QString> *knownIds)
{
    const QString name = normalisedName(party.name);
    std::vector<JsonMap> found;
    for (const JsonMap &row : purchases) {
        if (belongsTo(readString(row, "supplier_id"), readString(row, "supplier_name"), party, name, knownIds))
            found.push_back(row);
    }
    return found;
}

QString billNumber(const JsonMap &bill)
{
    if (auto reference = readOptionalString(bill, "reference_number"))
        return *reference;
    if (auto number = readOptionalString(bill, "purchase_number"))
        return *number;
    return QStringLiteral("Bill");
}

double billRemaining(const JsonMap &bill)
{
    // A stored value is returned as it stands; the bounds below apply only to the computed one.
    if (auto stored = readOptionalDouble(bill, "remaining_amount"))
        return *stored;
    const double total = readDouble(bill, "total_amount");
    const double paid = readDouble(bill, "paid_amount");
    // std::clamp needs its lower bound not to exceed the upper one, so a negative total is raised
    // to 0 first. Total 500 with 700 paid gives 0.
    return std::clamp(total - paid, 0.0, std::max(0.0, total));
}

double openingPaid(const Contact &party, const std::vector<JsonMap> &payments)
{
    const bool vendor = party.type == ContactType::vendor;
    const char *billKey = vendor ? "purchase_id" : "invoice_id";
    const char *partyKey = vendor ? "supplier_id" : "contact_id";
    // Summed in whole paise, so adding many payments gathers no floating-point error.
    qint64 paise = 0;
    for (const JsonMap &payment : payments) {
        // The opening marker stands in the field that otherwise holds a bill's or invoice's id, so
        // ordinary payments are skipped. The party id is checked too, because the marker is the
        // same for all parties.
        if (readString(payment, billKey) == QLatin1String(books::kOpeningPaymentRef)
            && readString(payment, partyKey) == party.id)
            paise += rupeesToPaise(readDouble(payment, "amount"));
    }
    return paiseToRupees(paise);
}

Totals customerTotals(const Contact &party, const std::optional<QList<Invoice>> &invoices, double openingPaid)
{
    Totals totals;
    // No list differs from an empty list: with an empty one the code goes on, and the balance
    // comes from the opening amount alone.
    if (!invoices) {
        totals.balance = party.pendingDue;
        return totals;
    }
    double dues = 0;
    for (const Invoice &invoice : *invoices) {
        if (!closedStatus(invoice.status))
            totals.billed += invoice.totalAmount;
        totals.paid += invoice.paidAmount;
        dues += invoiceDue(invoice);
    }
    // Only "cr", in either letter case, lowers a customer's balance; any other side raises it.
    // With dues of 800, an opening of 200 and 50 paid towards it, the balance is 950, or 550 when
    // the side is "cr".
    const bool credit = party.openingReridarType.compare(QLatin1String("cr"), Qt::CaseInsensitive) == 0;
    totals.balance = std::max(0.0, dues + (credit ? -party.openingReridar : party.openingReridar) - openingPaid);
    return totals;
}

Totals supplierTotals(const Contact &party, const std::vector<JsonMap> &bills, double openingPaid)
{
    Totals totals;
    double remaining = 0;
    for (const JsonMap &bill : bills) {
        totals.billed += readDouble(bill, "total_amount");
        totals.paid += readDouble(bill, "paid_amount");
        remaining += billRemaining(bill);
    }
    // The mirror of the customer's rule: here "dr" lowers the balance and any other side raises
    // it. With 1000 remaining, an opening of 300 and 100 paid towards it, the balance is 1200, or
    // 600 for "dr".
    const bool debit = party.openingReridarType.compare(QLatin1String("dr"), Qt::CaseInsensitive) == 0;
    totals.balance = std::max(0.0, (debit ? -party.openingReridar : party.openingReridar) + remaining - openingPaid);
    return totals;
}

QList<Row> customerRows(const QList<Invoice> &invoices, const std::vector<JsonMap> &payments, const QDateTime &now)
{
    QList<Row> rows;
    for (const Invoice &invoice : invoices) {
        Row row;
        row.isBill = true;
        row.date = invoice.date;
        row.title = QStringLiteral("Invoice #") + shortInvoiceNumber(invoice.invoiceNumber);
        row.subtitle = englishDateText(invoice.date.date()) + QStringLiteral(" • ")
            + (invoice.paymentMethod
                    ? takenPaymentMode(*invoice.paymentMethod, invoice.paidAmount, invoice.remainingAmount)
                    : QStringLiteral("Credit"));
        row.amount = invoice.totalAmount;
        row.paid = invoice.paidAmount;
        // Taken from invoiceDue rather than the stored remainder, so that the rows add up to the
        // dues in customerTotals.
        row.remaining = invoiceDue(invoice);
        row.isPending = invoiceIsPending(invoice);
        rows.append(row);
    }
    for (const JsonMap &payment : payments)
        rows.append(paymentRow(payment, QStringLiteral("Received Payment via "), false, now));
    newestFirst(rows);
    return rows;
}

QList<Row> supplierRows(const std::vector<JsonMap> &bills, const std::vector<JsonMap> &payments, const QDateTime &now)
{
    QList<Row> rows;
    for (const JsonMap &bill : bills) {
        Row row;
        row.isBill = true;
        row.date = rowDate(bill, now);
        row.title = QStringLiteral("Stock Inward Bill #") + billNumber(bill);
        row.subtitle = englishDateText(row.date.date()) + QStringLiteral(" • Mode: ")
            + orDefault(bill, "payment_method", QStringLiteral("Credit"));
        row.amount = readDouble(bill, "total_amount");
        row.paid = readDouble(bill, "paid_amount");
        row.remaining = billRemaining(bill);
        // Bills are judged by amount alone; unlike invoices, no status is consulted.
        row.isPending = row.remaining > 0.01;
        rows.append(row);
    }
    for (const JsonMap &payment : payments)
        rows.append(paymentRow(payment, QStringLiteral("Paid to Supplier via "), true, now));
    newestFirst(rows);
    return rows;
}

std::optional<std::size_t> payTarget(const std::vector<JsonMap> &bills)
{
    if (bills.empty())
        return std::nullopt;
    for (std::size_t i = 0; i < bills.size(); ++i) {
        if (readDouble(bills[i], "remaining_amount") > 0.01)
            return i;
    }
    // With nothing due the first bill is still offered. Index 0 is valid because the empty list
    // has already returned.
    return 0;
}

QString reminderText(const QString &partyName, double balance)
{
    return QStringLiteral("Dear ") + partyName + QStringLiteral(", your pending reridar is ") + money(balance)
        + QStringLiteral(". Please pay at your earliest convenience.");
}

QUrl reminderUrl(const QString &clickToChatBase, const QString &message)
{
    return whatsapp::chatLink(clickToChatBase, QString(), message);
}

QString quantityText(double quantity)
{
    // Whole values are found by comparing with their floor: 2.0 gives "2" and 2.5 gives "2.50".
    if (quantity == std::floor(quantity))
        return QString::number(quantity, 'f', 0);
    return QString::number(quantity, 'f', 2);
}

} // namespace tarvello::ledger
