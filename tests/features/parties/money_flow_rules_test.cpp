// The money rules of the party screens: typed amounts, receipt and payment notes, the
// refusal above the due, stock-in totals and paid amounts, and the purchase list's
// figures, search and filter.
#include "features/parties/domain/money_flow_rules.h"

#include "support/test_support.h"

#include <nlohmann/json.hpp>

using namespace tarvello;
using namespace tarvello::money_flow;
using tarvello::test::q;

namespace {

// Checks the money_flow functions, which turn typed text and stored bill rows into amounts,
// messages, statuses and list results. The tests call them directly with literal values, and the
// bill helper builds the JSON rows for the due and list checks. Amounts are in rupees, and several
// expectations turn on a margin of a paisa or less.
struct AmountCase
{
    const char *name;
    const char *text;
    // Empty means that the text is refused, which is not the same as an amount of 0.
    std::optional<double> value;
};

class ReadAmount : public ::testing::TestWithParam<AmountCase>
{
};

JsonMap bill(const char *supplier, const char *reference, const char *status, double total, double paid,
    std::optional<double> remaining)
{
    // The id is the same for each row, so the list tests tell bills apart by position.
    JsonMap row { { "id", "b-1234567890" }, { "supplier_name", supplier }, { "reference_number", reference },
        { "status", status }, { "total_amount", total }, { "paid_amount", paid } };
    // Without a value the key is left out altogether, which is how the tests reach the fallback to
    // total less paid.
    if (remaining)
        row["remaining_amount"] = *remaining;
    return row;
}

} // namespace

TEST_P(ReadAmount, ReadsPlainAmountsAndRefusesTheRest)
{
    EXPECT_EQ(readAmount(QString::fromUtf8(GetParam().text)), GetParam().value);
    // The same text through the lenient reader: what readAmount refuses becomes 0 here.
    EXPECT_DOUBLE_EQ(amountOrZero(QString::fromUtf8(GetParam().text)), GetParam().value.value_or(0));
}

INSTANTIATE_TEST_SUITE_P(Texts, ReadAmount,
    ::testing::Values(AmountCase { "grouped", "1,500", 1500.0 }, AmountCase { "blanks", "  12.5 ", 12.5 },
        AmountCase { "paise", "100.40", 100.4 }, AmountCase { "nan", "NaN", std::nullopt },
        AmountCase { "infinity", "Infinity", std::nullopt }, AmountCase { "exponent", "1e3", std::nullopt },
        AmountCase { "letters", "abc", std::nullopt }, AmountCase { "empty", "", std::nullopt },
        AmountCase { "onlyBlanks", "   ", std::nullopt }, AmountCase { "negative", "-5", -5.0 }),
    test::CaseNamed {});

TEST(MoneyFlowText, FillsExactAndWholeAmounts)
{
    // Whole amounts are written without decimals and others with two, so 1234.6 becomes 1234.60.
    EXPECT_EQ(exactText(100.40), q("100.40"));
    EXPECT_EQ(exactText(600), q("600"));
    EXPECT_EQ(exactText(1234.6), q("1234.60"));
    EXPECT_EQ(wholeRupeesText(100.40), q("100"));
    EXPECT_EQ(wholeRupeesText(100.60), q("101"));
    // A half goes up to 3; rounding to the nearest even number would give 2.
    EXPECT_EQ(wholeRupeesText(2.5), q("3"));
    EXPECT_EQ(plainNumber(120), q("120.0"));
    EXPECT_EQ(plainNumber(2.5), q("2.5"));
    EXPECT_EQ(invoiceTail(q("INV-2024-0007")), q("0007"));
    EXPECT_EQ(invoiceTail(q("7781")), q("7781"));
}

TEST(MoneyFlowReceipt, NamesTheChangeOnlyWhenThereIsSome)
{
    // The settled amount is the received one less the change: 101 - 0.40 = 100.60.
    EXPECT_EQ(receiptMessage(101, 0.40, q("Cash")), q("₹100.60 settled via Cash (Change: ₹0.40)!"));
    EXPECT_EQ(payMessage(600.40, q("UPI")), q("Payment of ₹600.40 recorded via UPI! Due deducted."));
    // Half of 100.41 is 50.205, which must round up to 50.21.
    EXPECT_EQ(halfText(100.41), q("50.21"));
    EXPECT_EQ(halfText(100.40), q("50.20"));
    EXPECT_EQ(halfText(600), q("300"));
    EXPECT_EQ(receiptMessage(700, 100, q("UPI")), q("₹600 settled via UPI (Change: ₹100)!"));
    // With no change the message says "received" in place of "settled" and leaves out the bracket.
    EXPECT_EQ(receiptMessage(100, 0, q("Credit")), q("₹100 received via Credit! Reridar updated."));
}

TEST(MoneyFlowPay, RefusesMoreThanAPaisaOverTheDue)
{
    // An empty text means the payment may go ahead. Against a due of 600, 600.01 still passes and
    // 600.02 is refused.
    EXPECT_EQ(overDueRefusal(600.02, 600), q("Payment cannot exceed the pending due of ₹600."));
    EXPECT_TRUE(overDueRefusal(600.01, 600).isEmpty());
    EXPECT_TRUE(overDueRefusal(300, 600).isEmpty());
    EXPECT_FALSE(overDueRefusal(1, 0).isEmpty());
}

TEST(MoneyFlowPay, PutsACashReferenceInTheNote)
{
    // For cash the typed text is trimmed and becomes the note, while for UPI it becomes the
    // reference. Just one of the two is filled, and blanks fill neither.
    const ReferenceSplit cash = splitReference(q("Cash"), q("  from counter "));
    EXPECT_EQ(cash.note, std::optional<QString>(q("from counter")));
    EXPECT_FALSE(cash.reference);
    const ReferenceSplit upi = splitReference(q("UPI"), q("UTR 4411"));
    EXPECT_EQ(upi.reference, std::optional<QString>(q("UTR 4411")));
    EXPECT_FALSE(upi.note);
    const ReferenceSplit blank = splitReference(q("UPI"), q("   "));
    EXPECT_FALSE(blank.reference || blank.note);
}

TEST(MoneyFlowPay, TakesTheDueAsStoredElseTotalLessPaid)
{
    EXPECT_DOUBLE_EQ(billDue(bill("A", "R", "partial", 1000, 400, 600)), 600);
    EXPECT_DOUBLE_EQ(billDue(bill("A", "R", "partial", 1000, 400, std::nullopt)), 600);
    // 1000 - 1200 would be -200; an overpaid bill is due 0 instead.
    EXPECT_DOUBLE_EQ(billDue(bill("A", "R", "paid", 1000, 1200, std::nullopt)), 0);
    EXPECT_DOUBLE_EQ(adjustDue(1000, 1500), 0);
    // A negative adjustment is ignored, so the due stays 1000 and does not grow to 1005.
    EXPECT_DOUBLE_EQ(adjustDue(1000, -5), 1000);
}

TEST(MoneyFlowBill, TaxesEachLineAndFoldsTheTotals)
{
    // The values are product id, name, unit, quantity, unit cost and tax rate. Here 10 x 120 =
    // 1200, and 12% of it is 144, which makes 1344.
    Line first { q("p1"), q("Soap"), q("pcs"), 10, 120, 12 };
    Line second { q("p2"), q("Rice"), q("kg"), 2.5, 40, 5 };
    Line third { q("p3"), q("Salt"), q("pcs"), 3, 0, 0 };
    EXPECT_DOUBLE_EQ(first.taxAmount(), 144);
    EXPECT_DOUBLE_EQ(first.total(), 1344);
    // The second line adds 2.5 x 40 = 100 and 5 of tax, the third adds nothing: 1200 + 100 = 1300,
    // 144 + 5 = 149, together 1449.
    const Totals totals = totalsOf({ first, second, third });
    EXPECT_DOUBLE_EQ(totals.subtotal, 1300);
    EXPECT_DOUBLE_EQ(totals.tax, 149);
    EXPECT_DOUBLE_EQ(totals.total, 1449);
    const JsonMap map = first.toMap(true);
    QStringList keys;
    // The expected keys are not in alphabetical order, so this check also needs JsonMap to keep
    // the order of insertion.
    for (const auto &item : map.items())
        keys.append(QString::fromStdString(item.key()));
    EXPECT_EQ(keys.join(QLatin1Char(',')),
        q("product_id,item_name_snapshot,unit,quantity,unit_cost,tax_rate,tax_amount,total"));
    EXPECT_FALSE(first.toMap(false).contains("tax_rate"));
}

TEST(MoneyFlowBill, RefusesAnEmptyUnreadableOrNegativePaidAndCapsItAtTheTotal)
{
    EXPECT_FALSE(readPaid(q(""), 100).amount);
    EXPECT_FALSE(readPaid(q("abc"), 100).amount);
    EXPECT_FALSE(readPaid(q("NaN"), 100).amount);
    EXPECT_FALSE(readPaid(q("-1"), 100).amount);
    EXPECT_FALSE(readPaid(q(""), 100).error.isEmpty());
    // A typed 0 is a valid answer, nothing paid, whereas an empty field is an error. More than the
    // total is cut down to it, so 250 on a bill of 100 gives 100.
    EXPECT_EQ(readPaid(q("0"), 100).amount, std::optional<double>(0.0));
    EXPECT_EQ(readPaid(q("250"), 100).amount, std::optional<double>(100.0));
    EXPECT_EQ(readPaid(q("1,234.40"), 5000).amount, std::optional<double>(1234.4));
}

TEST(MoneyFlowBill, StatusWordsOfBothScreens)
{
    EXPECT_EQ(entryStatus(0, 100), q("unpaid"));
    EXPECT_EQ(entryStatus(50, 50), q("partial"));
    // The arguments are paid and remaining. A rest of 0.005, less than a paisa, already counts as
    // paid.
    EXPECT_EQ(entryStatus(99.995, 0.005), q("paid"));
    EXPECT_EQ(ledgerStatus(0, 100), q("pending"));
    EXPECT_EQ(ledgerStatus(50, 50), q("partially_paid"));
    // With nothing paid and nothing remaining the bill is paid, so the remaining amount has to
    // decide before the paid one does.
    EXPECT_EQ(ledgerStatus(0, 0), q("paid"));
    EXPECT_DOUBLE_EQ(remainingOf(100, 120), 0);
    // The second argument is how many leading digits of the timestamp are dropped: 7 leaves 400123
    // and 8 leaves 00123.
    EXPECT_EQ(generatedBillNumber(1765862400123, 7), q("PUR-400123"));
    EXPECT_EQ(generatedBillNumber(1765862400123, 8), q("PUR-00123"));
}

TEST(MoneyFlowList, FiguresCoverEveryBillWhateverTheSearch)
{
    const std::vector<JsonMap> bills { bill("Asha", "PUR-1", "paid", 100, 100, 0),
        bill("Bharat", "INV-9", "partial", 200, 50, 150), bill("Chetan", "PUR-2", "unpaid", 300, 0, std::nullopt) };
    // Total is 100 + 200 + 300 = 600 and paid is 100 + 50 + 0 = 150.
    const ListFigures figures = listFigures(bills);
    EXPECT_DOUBLE_EQ(figures.total, 600);
    EXPECT_DOUBLE_EQ(figures.paid, 150);
    // A bill stored without its remaining amount counts 0 here, though its card shows 300 due.
    EXPECT_DOUBLE_EQ(figures.pending, 150);
    EXPECT_DOUBLE_EQ(listDue(bills[2]), 300);
    EXPECT_EQ(badgeOf(bills[0]), q("PAID"));
    EXPECT_EQ(badgeOf(bills[1]), q("PARTIAL"));
    EXPECT_EQ(badgeOf(bills[2]), q("UDHAR (DUE)"));
}

TEST(MoneyFlowList, SearchesAndFiltersByTheStoredWordsAndRemaining)
{
    // The last bill is stored as "pending" but has just 0.005 remaining, so the paid filter and
    // the badge must treat it as paid.
    const std::vector<JsonMap> bills { bill("Asha", "PUR-1", "paid", 100, 100, 0),
        bill("Bharat", "INV-9", "partial", 200, 50, 150), bill("Chetan", "pur-2", "partially_paid", 300, 10, 290),
        bill("Dev", "X-1", "pending", 300, 0, 0.005) };
    // One key is built per bill, in the same order, because filterBills answers with positions
    // that have to fit the bills list.
    std::vector<SearchKey> keys;
    for (const JsonMap &row : bills)
        keys.push_back(searchKey(row));
    using Shown = std::vector<std::size_t>;
    // The search ignores letter case, so "PUR-" finds "pur-2" as well. It also looks in supplier
    // names, as "bhar" shows.
    EXPECT_EQ(filterBills(keys, q("PUR-"), BillFilter::all), (Shown { 0, 2 }));
    EXPECT_EQ(filterBills(keys, q("bhar"), BillFilter::all), (Shown { 1 }));
    EXPECT_EQ(filterBills(keys, q(""), BillFilter::paid), (Shown { 0, 3 }));
    // The unpaid filter goes by the remaining amount, so partly paid bills with 150 and 290 left
    // are included.
    EXPECT_EQ(filterBills(keys, q(""), BillFilter::unpaid), (Shown { 1, 2 }));
    // This filter wants the stored word "partial" itself; the bill stored as "partially_paid" is
    // not listed, although 10 of its 300 is paid.
    EXPECT_EQ(filterBills(keys, q(""), BillFilter::partial), (Shown { 1 }));
    EXPECT_EQ(filterBills(keys, q("zzz"), BillFilter::all), Shown {});
    EXPECT_EQ(badgeOf(bills[3]), q("PAID"));
}
