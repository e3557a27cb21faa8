// The rules of money in and out from the party screens: customer receipts, supplier
// payments and corrections, stock-in bills from the ledger and the purchase bill entry,
// the purchase bills list's figures and filter, and the expense entry's record.
#pragma once

#include "core/utils/json_map.h"

#include <QtCore/QDateTime>
#include <QtCore/QList>
#include <QtCore/QString>
#include <QtCore/QStringList>

#include <optional>
#include <vector>

namespace tarvello::money_flow {

// A typed amount: grouping commas allowed ("1,500" is 1500), blanks ignored. Nothing for
// blank text, words, "NaN", "Infinity" or anything else that is not a plain amount.
std::optional<double> readAmount(const QString &text);
// As readAmount, with 0 for text that is not an amount.
double amountOrZero(const QString &text);

// Whole rupees ("100.40" gives "100"), for counts that a field shows without decimals.
QString wholeRupeesText(double amount);
// The exact amount to the paisa, as every amount field is prefilled with it: "600" for a
// whole amount, else two decimals ("100.40"). A prefill that rounded would leave paise
// owing on a bill saved as offered.
QString exactText(double amount);
// Half an amount to the paisa, halves of a paisa away from zero: "50%" of 100.41 is 50.21.
QString halfText(double amount);
// The shortest decimal text of a number, a whole number with one decimal ("120.0", "2.5").
QString plainNumber(double value);

// ---------------------------------------------------------------------------------
// Customer receipt
// ---------------------------------------------------------------------------------
inline const QStringList kReceiptModes { QStringLiteral("Cash"), QStringLiteral("UPI"), QStringLiteral("Bank Transfer"),
    QStringLiteral("Card") };
inline const QString kReceiptStartMode = QStringLiteral("Credit");
// "Invoice #" shows the part of the number after its last "-".
QString invoiceTail(const QString &invoiceNumber);
// The green note after a receipt of `amount` that gave back `change`, to the paisa.
QString receiptMessage(double amount, double change, const QString &mode);

// ---------------------------------------------------------------------------------
// Supplier payments
// ---------------------------------------------------------------------------------
inline const QStringList kPayModes { QStringLiteral("UPI"), QStringLiteral("Bank Transfer"), QStringLiteral("Cheque"),
    QStringLiteral("Cash") };
inline const QStringList kAdjustModes { QStringLiteral("Credit"), QStringLiteral("UPI"),
    QStringLiteral("Bank Transfer"), QStringLiteral("Cheque"), QStringLiteral("Cash") };
// A bill's due as the pay dialog fixes it: the stored remaining amount, else total less
// paid held between 0 and the total.
double billDue(const JsonMap &bill);
// "Bill #" shows the reference, else "Bill".
QString billLabel(const JsonMap &bill);
// The refusal of an amount above the due (more than 0.01 over), else empty.
QString overDueRefusal(double amount, double due);
// The reference field's label and hint for a payment mode.
QString referenceLabel(const QString &mode);
QString referenceHint(const QString &mode);
// Where a typed reference goes: a cash payment's note, any other mode's reference.
struct ReferenceSplit
{
    std::optional<QString> reference;
    std::optional<QString> note;
};
ReferenceSplit splitReference(const QString &mode, const QString &typed);
// The green note after a payment; `amount` is what the bill took, to the paisa.
QString payMessage(double amount, const QString &mode);
QString adjustMessage(const QString &billLabel);
// Due of the edit dialog's summary: total less the typed paid, held between 0 and the total.
double adjustDue(double total, double paid);

// What is still due of a party's opening amount: the amount when it sits on the side that
// raises the due ("dr" for a customer, "cr" for a supplier; an empty side is that one),
// else nothing.
double openingDue(bool vendor, const QString &side, double opening);

// ---------------------------------------------------------------------------------
// Stock-in bills: the ledger's quick bill and the purchase bill entry
// ---------------------------------------------------------------------------------
inline const QStringList kStockInModes { QStringLiteral("Credit"), QStringLiteral("Cash"), QStringLiteral("UPI"),
    QStringLiteral("Bank Transfer"), QStringLiteral("Cheque") };
inline const QStringList kEntryModes { QStringLiteral("Bank Transfer"), QStringLiteral("Cash"), QStringLiteral("UPI"),
    QStringLiteral("Cheque") };
inline const QList<double> kGstRates { 0, 5, 12, 18, 28 };
// The ledger's quick bill: label of the reference field for a mode.
QString stockInReferenceLabel(const QString &mode);
// "PUR-" and the millisecond clock's digits from position `from` on (0-based).
QString generatedBillNumber(qint64 msSinceEpoch, int from);

// A line of a stock-in bill. `taxRate` 0 and no tax for the ledger's quick bill.
struct Line
{
    QString productId;
    QString name;
    QString unit;
    double quantity = 0;
    double unitCost = 0;
    double taxRate = 0;
    double taxAmount() const { return taxRate / 100.0 * (quantity * unitCost); }
    double total() const { return quantity * unitCost + taxAmount(); }
    // The map the database service takes; `withTax` adds tax_rate and tax_amount.
    JsonMap toMap(bool withTax) const;
};
struct Totals
{
    double subtotal = 0;
    double tax = 0;
    double total = 0;
};
Totals totalsOf(const QList<Line> &lines);

// What was paid now on a bill of `total`: refused (nullopt with `error`) when the text is
// blank or not an amount, or negative; held at the total when above it.
struct Paid
{
    std::optional<double> amount;
    QString error;
};
Paid readPaid(const QString &text, double total);
// The entry screen's status words ("paid", "partial", "unpaid") and the ledger's
// ("paid", "partially_paid", "pending").
QString entryStatus(double paid, double remaining);
QString ledgerStatus(double paid, double remaining);
// The remaining amount: total less paid, never below 0.
double remainingOf(double total, double paid);

// ---------------------------------------------------------------------------------
// Purchase bills list
// ---------------------------------------------------------------------------------
enum class BillFilter { all, paid, unpaid, partial };
inline const QStringList kFilterNames { QStringLiteral("All"), QStringLiteral("Paid"), QStringLiteral("Unpaid"),
    QStringLiteral("Partial") };
struct ListFigures
{
    double total = 0;
    double paid = 0;
    double pending = 0;
};
// Over every loaded bill, whatever the search and filter.
ListFigures listFigures(const std::vector<JsonMap> &bills);
// A bill's due on its card and in the pay dialog: stored remaining, else total less paid.
double listDue(const JsonMap &bill);
// One bill's search text, lower case: its supplier name and reference, kept so that a
// keystroke compares text only.
struct SearchKey
{
    QString supplier;
    QString reference;
    QString status;
    double remaining = 0;
};
SearchKey searchKey(const JsonMap &bill);
bool passes(const SearchKey &key, const QString &lowerSearch, BillFilter filter);
// The positions of the bills that pass, in order.
std::vector<std::size_t> filterBills(const std::vector<SearchKey> &keys, const QString &search, BillFilter filter);
// The bill's badge: "PAID", "PARTIAL" or "UDHAR (DUE)".
QString badgeOf(const JsonMap &bill);

// ---------------------------------------------------------------------------------
// Expense entry
// ---------------------------------------------------------------------------------
inline const QStringList kExpenseChips { QStringLiteral("Fuel"), QStringLiteral("Food"), QStringLiteral("Bills"),
    QStringLiteral("Travel"), QStringLiteral("Other") };
inline const QStringList kExpenseMethods { QStringLiteral("Cash"), QStringLiteral("Bank"), QStringLiteral("UPI") };

} // namespace tarvello::money_flow
