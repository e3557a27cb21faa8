// The rules of money in and out from the party screens.
#include "features/parties/domain/money_flow_rules.h"

#include "core/utils/amount_parser.h"
#include "core/utils/money.h"
#include "features/parties/domain/ledger_rules.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cmath>

namespace tarvello::money_flow {

// Holds the arithmetic and wording behind receipts, supplier payments, stock-in bills and the
// bills list. Typed text is read through AmountParser, and exact amounts are turned into text by
// way of whole paise. For a stock-in bill, totalsOf sums the lines, readPaid checks the typed
// payment against that total, remainingOf gives the rest, and the status functions turn paid and
// remaining into words. For the list, searchKey prepares each bill once and filterBills returns
// positions in the keys, which fit the bills only while both lists share one order.
std::optional<double> readAmount(const QString &text)
{
    return AmountParser::value(text);
}

double amountOrZero(const QString &text)
{
    // The result cannot tell a typed 0 from unreadable text; use readAmount where that matters.
    return readAmount(text).value_or(0.0);
}

QString wholeRupeesText(double amount)
{
    // Converting NaN or an infinity to an integer is undefined, so such values are caught before
    // the cast.
    if (!std::isfinite(amount))
        return QStringLiteral("0");
    return QString::number(static_cast<qint64>(roundHalfAwayFromZero(amount)));
}

QString exactText(double amount)
{
    if (!std::isfinite(amount))
        return QStringLiteral("0");
    const qint64 paise = rupeesToPaise(amount);
    // Testing whole paise avoids comparing fractions of a double: 100.4 is 10040 paise, which
    // leaves 40, so two decimals are shown.
    if (paise % 100 == 0)
        return QString::number(paise / 100);
    return QString::number(paiseToRupees(paise), 'f', 2);
}

QString halfText(double amount)
{
    // The halving is done on integers: 100.41 is 10041 paise, half of that is 5020.5, and this
    // rounds to 5021.
    return exactText(paiseToRupees(divideRoundHalfAwayFromZero(rupeesToPaise(amount), 2)));
}

QString plainNumber(double value)
{
    if (!std::isfinite(value))
        return QStringLiteral("0.0");
    // The size limit keeps the cast within qint64's range. Larger whole numbers fall through to
    // the general format, which may use an exponent.
    if (value == std::floor(value) && std::abs(value) < 1e15)
        return QString::number(static_cast<qint64>(value)) + QStringLiteral(".0");
    // Fifteen significant digits hide binary noise, so 0.1 + 0.2 prints as "0.3".
    return QString::number(value, 'g', 15);
}

QString invoiceTail(const QString &invoiceNumber)
{
    const qsizetype dash = invoiceNumber.lastIndexOf(QLatin1Char('-'));
    return dash < 0 ? invoiceNumber : invoiceNumber.mid(dash + 1);
}

QString receiptMessage(double amount, double change, const QString &mode)
{
    // amount is what the customer handed over, so the sum settled is amount less change: 500 with
    // 80 back reads as ₹420 settled.
    if (change > 0.01)
        return QStringLiteral("₹") + exactText(amount - change) + QStringLiteral(" settled via ") + mode
            + QStringLiteral(" (Change: ₹") + exactText(change) + QStringLiteral(")!");
    return QStringLiteral("₹") + exactText(amount) + QStringLiteral(" received via ") + mode
        + QStringLiteral("! Reridar updated.");
}

double billDue(const JsonMap &bill)
{
    if (const std::optional<double> remaining = readOptionalDouble(bill, "remaining_amount"))
        return *remaining;
    const double total = readDouble(bill, "total_amount");
    return std::clamp(total - readDouble(bill, "paid_amount"), 0.0, std::max(0.0, total));
}

// Unlike ledger::billNumber, this does not try the purchase number when the reference is empty.
QString billLabel(const JsonMap &bill)
{
    const QString reference = readString(bill, "reference_number");
    return reference.isEmpty() ? QStringLiteral("Bill") : reference;
}

QString overDueRefusal(double amount, double due)
{
    // The 0.01 of slack lets a payment pass when it exceeds the due only by a rounding remainder:
    // against a due of 100, 100.005 is accepted and 100.02 refused.
    if (amount <= due + 0.01)
        return {};
    return QStringLiteral("Payment cannot exceed the pending due of ") + ledger::money(due) + QLatin1Char('.');
}

QString referenceLabel(const QString &mode)
{
    // Modes are matched by their exact text, so these words must stay equal to the entries in
    // kPayModes. Cash and any unlisted mode take the last label.
    if (mode == QLatin1String("UPI"))
        return QStringLiteral("UPI ID / UTR / Reference No.");
    if (mode == QLatin1String("Cheque"))
        return QStringLiteral("Cheque Number & Bank Name");
    if (mode == QLatin1String("Bank Transfer"))
        return QStringLiteral("A/C No. / IMPS / NEFT Reference");
    return QStringLiteral("Payment Note / Remarks (Optional)");
}

QString referenceHint(const QString &mode)
{
    if (mode == QLatin1String("UPI"))
        return QStringLiteral("e.g. shop@okaxis / UTR 412345678901");
    if (mode == QLatin1String("Cheque"))
        return QStringLiteral("e.g. Chq #000412 - SBI");
    if (mode == QLatin1String("Bank Transfer"))
        return QStringLiteral("e.g. HDFC A/C 502000... / IMPS 482910");
    return QStringLiteral("e.g. Paid from cash counter");
}

ReferenceSplit splitReference(const QString &mode, const QString &typed)
{
    ReferenceSplit split;
    const QString text = typed.trimmed();
    // Blank input leaves both fields unset instead of storing an empty text.
    if (text.isEmpty())
        return split;
    if (mode == QLatin1String("Cash"))
        split.note = text;
    else
        split.reference = text;
    return split;
}

QString payMessage(double amount, const QString &mode)
{
    return QStringLiteral("Payment of ₹") + exactText(amount) + QStringLiteral(" recorded via ") + mode
        + QStringLiteral("! Due deducted.");
}

QString adjustMessage(const QString &label)
{
    return QStringLiteral("Bill #") + label + QStringLiteral(" updated! New reridar reflected in Khata.");
}

double adjustDue(double total, double paid)
{
    return std::clamp(total - paid, 0.0, std::max(0.0, total));
}

double openingDue(bool vendor, const QString &side, double opening)
{
    const QString word = side.trimmed().toLower();
    // An unrecognised side is treated differently for the two kinds: it raises a customer's due,
    // where only "cr" does not, but not a supplier's, where only "cr" does. An opening of 500 on
    // side "dr" is therefore 500 due for a customer and 0 for a supplier.
    const bool raises = word.isEmpty() || (vendor ? word == QLatin1String("cr") : word != QLatin1String("cr"));
    return raises && opening > 0 ? opening : 0.0;
}

QString stockInReferenceLabel(const QString &mode)
{
    if (mode == QLatin1String("UPI"))
        return QStringLiteral("UPI / UTR Reference (Optional)");
    if (mode == QLatin1String("Cheque"))
        return QStringLiteral("Cheque Number (Optional)");
    if (mode == QLatin1String("Bank Transfer"))
        return QStringLiteral("Bank UTR / Reference (Optional)");
    return QStringLiteral("Payment Note / Reference (Optional)");
}

QString generatedBillNumber(qint64 msSinceEpoch, int from)
{
    // With clock 1700000123456 and from 7, the first seven digits are dropped and the result is
    // "PUR-123456". A from beyond the last digit leaves only the prefix.
    return QStringLiteral("PUR-") + QString::number(msSinceEpoch).mid(from);
}

JsonMap Line::toMap(bool withTax) const
{
    JsonMap map = JsonMap::object();
    map["product_id"] = productId.toStdString();
    map["item_name_snapshot"] = name.toStdString();
    map["unit"] = unit.toStdString();
    map["quantity"] = quantity;
    map["unit_cost"] = unitCost;
    // The flag only controls whether the tax keys are written. total includes the tax either way,
    // so a line sent without them should have a taxRate of 0.
    if (withTax) {
        map["tax_rate"] = taxRate;
        map["tax_amount"] = taxAmount();
    }
    map["total"] = total();
    return map;
}

Totals totalsOf(const QList<Line> &lines)
{
    Totals totals;
    for (const Line &line : lines) {
        totals.subtotal += line.quantity * line.unitCost;
        totals.tax += line.taxAmount();
    }
    // Ten units at 50 with 18 percent tax give a subtotal of 500, tax of 90 and a total of 590.
    // Nothing is rounded here.
    totals.total = totals.subtotal + totals.tax;
    return totals;
}

Paid readPaid(const QString &text, double total)
{
    Paid paid;
    // parse is used instead of value because its status separates blank text from malformed text,
    // and each gets its own message.
    const AmountParser::Result read = AmountParser::parse(text);
    if (read.status == AmountParser::Status::empty) {
        paid.error = QStringLiteral("Enter the amount paid now (0 if bought on credit).");
        return paid;
    }
    if (!read.ok()) {
        paid.error = QStringLiteral("The amount paid is not a number.");
        return paid;
    }
    if (read.value < 0) {
        paid.error = QStringLiteral("The amount paid cannot be negative.");
        return paid;
    }
    // Typing 700 on a bill of 590 records 590. The inner max keeps a negative total from making
    // the paid amount negative.
    paid.amount = std::min(read.value, std::max(0.0, total));
    return paid;
}

QString entryStatus(double paid, double remaining)
{
    // What remains decides first, so a bill of 0 with nothing paid counts as "paid". The paid
    // amount only separates "partial" from "unpaid".
    if (remaining > 0.01)
        return paid > 0 ? QStringLiteral("partial") : QStringLiteral("unpaid");
    return QStringLiteral("paid");
}

// Uses the same thresholds as entryStatus but different words, so the two results are not
// interchangeable.
QString ledgerStatus(double paid, double remaining)
{
    if (remaining <= 0.01)
        return QStringLiteral("paid");
    return paid > 0 ? QStringLiteral("partially_paid") : QStringLiteral("pending");
}

double remainingOf(double total, double paid)
{
    const double remaining = total - paid;
    return remaining > 0 ? remaining : 0.0;
}

ListFigures listFigures(const std::vector<JsonMap> &bills)
{
    ListFigures figures;
    for (const JsonMap &bill : bills) {
        figures.total += readDouble(bill, "total_amount");
        figures.paid += readDouble(bill, "paid_amount");
        figures.pending += readDouble(bill, "remaining_amount");
    }
    return figures;
}

double listDue(const JsonMap &bill)
{
    if (const std::optional<double> remaining = readOptionalDouble(bill, "remaining_amount"))
        return *remaining;
    // Unlike billDue, this sets no upper limit at the total: a total of 500 with -50 paid gives
    // 550 here and 500 there.
    return remainingOf(readDouble(bill, "total_amount"), readDouble(bill, "paid_amount"));
}

SearchKey searchKey(const JsonMap &bill)
{
    SearchKey key;
    key.supplier = readString(bill, "supplier_name").toLower();
    key.reference = readString(bill, "reference_number").toLower();
    const QString status = readString(bill, "status");
    key.status = status.isEmpty() ? QStringLiteral("paid") : status.toLower();
    key.remaining = readDouble(bill, "remaining_amount");
    return key;
}

bool passes(const SearchKey &key, const QString &lowerSearch, BillFilter filter)
{
    // The comparison is case-sensitive and the key's texts are lower case, so the caller must
    // lower the search text first. A match in either field is enough, and an empty search lets
    // every bill through to the filter.
    if (!lowerSearch.isEmpty() && !key.supplier.contains(lowerSearch) && !key.reference.contains(lowerSearch))
        return false;
    switch (filter) {
    case BillFilter::all:
        return true;
    case BillFilter::paid:
        return key.status == QLatin1String("paid") || key.remaining <= 0.01;
    case BillFilter::unpaid:
        // Any open amount qualifies, so a partly paid bill with 300 remaining appears under both
        // unpaid and partial.
        return key.status == QLatin1String("unpaid") || key.remaining > 0.01;
    case BillFilter::partial:
        return key.status == QLatin1String("partial");
    }
    return true;
}

std::vector<std::size_t> filterBills(const std::vector<SearchKey> &keys, const QString &search, BillFilter filter)
{
    // Lowered once for the whole run, as passes expects.
    const QString lower = search.toLower();
    std::vector<std::size_t> shown;
    shown.reserve(keys.size());
    for (std::size_t i = 0; i < keys.size(); ++i) {
        if (passes(keys[i], lower, filter))
            shown.push_back(i);
    }
    return shown;
}

QString badgeOf(const JsonMap &bill)
{
    // The badge follows the amounts and ignores the stored status, so it can differ from the
    // status word the filter looks at.
    if (listDue(bill) <= 0.01)
        return QStringLiteral("PAID");
    return readDouble(bill, "paid_amount") > 0 ? QStringLiteral("PARTIAL") : QStringLiteral("UDHAR (DUE)");
}

} // namespace tarvello::money_flow
