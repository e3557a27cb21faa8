// The quotations tab's figures, filter and texts, and the editor's lines and totals.
#include "features/invoices/domain/quotation_desk.h"

#include <gtest/gtest.h>

namespace tarvello {
namespace {

using namespace quotation_desk;

// Builds a quotation dated 1 May 2026, 10:00, with its number doubling as its id. Customer, items
// and validity stay unset, so a test that needs them sets them itself, and the expected dates
// below all count from this fixed moment.
Quotation quote(const QString &number, QuotationStatus status, double total = 100)
{
    Quotation q;
    q.id = number;
    q.quotationNumber = number;
    q.status = status;
    q.totalAmount = total;
    q.date = QDateTime(QDate(2026, 5, 1), QTime(10, 0));
    return q;
}

// Sets no price, tax or id, which is enough for the tests that read only names and quantities.
QuotationItem item(const QString &name, double quantity)
{
    QuotationItem line;
    line.itemName = name;
    line.quantity = quantity;
    return line;
}

// Each product carries the same HSN code, so the editor tests can check that a line still has it
// after its quantity changes.
Product product(const QString &id, const QString &name, double selling, double mrp = 0, double tax = 0)
{
    Product p;
    p.id = id;
    p.name = name;
    p.sellingPrice = selling;
    p.mrp = mrp;
    p.taxRate = tax;
    p.hsnCode = QStringLiteral("1006");
    return p;
}

// With no quotations the conversion rate has nothing to divide by and must still read 0%.
TEST(QuotationFigures, NoQuotationsReadZeroEverywhere)
{
    const auto cards = kpiCards(figures({}));
    ASSERT_EQ(cards.size(), 4);
    EXPECT_EQ(cards[0].value, QStringLiteral("0 Quotes"));
    EXPECT_EQ(cards[1].value, QStringLiteral("₹0"));
    EXPECT_EQ(cards[2].value, QStringLiteral("0 Billed"));
    EXPECT_EQ(cards[3].value, QStringLiteral("0%"));
}

TEST(QuotationFigures, OneQuotationIsOneQuote)
{
    // The figures are filled in by hand so that only the wording is tested: "Quote" loses its
    // plural at one, while "Billed" stays the same.
    QuotationFigures one;
    one.count = 1;
    one.converted = 1;
    one.conversionRate = 100;
    const auto cards = kpiCards(one);
    ASSERT_EQ(cards.size(), 4);
    EXPECT_EQ(cards[0].value, QStringLiteral("1 Quote"));
    EXPECT_EQ(cards[2].value, QStringLiteral("1 Billed"));
}

// The rate is cut, not rounded: 2 of 3 is 66.67 and reads 66. 29 of 100 guards the arithmetic,
// since 0.29 * 100 in doubles falls just under 29 and would be cut to 28.
TEST(QuotationFigures, ConversionRateCountsInWholeNumbers)
{
    EXPECT_EQ(conversionRate(29, 100), 29);
    EXPECT_EQ(conversionRate(1, 3), 33);
    EXPECT_EQ(conversionRate(2, 3), 66);
    EXPECT_EQ(conversionRate(0, 0), 0);
    EXPECT_EQ(conversionRate(3, 3), 100);
}

TEST(QuotationFigures, OpenValueCountsLapsedOpenOnesAndLeavesConvertedOut)
{
    // Only A and C count as open value, 100.5 + 50. The converted 900 and the cancelled D, which
    // has the helper's default total of 100, must stay out of it.
    const QList<Quotation> list { quote(QStringLiteral("A"), QuotationStatus::open, 100.5),
        quote(QStringLiteral("B"), QuotationStatus::converted, 900),
        quote(QStringLiteral("C"), QuotationStatus::open, 50), quote(QStringLiteral("D"), QuotationStatus::cancelled) };
    const QuotationFigures f = figures(list);
    EXPECT_EQ(f.count, 4);
    EXPECT_EQ(f.openCount, 2);
    EXPECT_DOUBLE_EQ(f.openValue, 150.5);
    // The card shows whole rupees, with the half rounded up, while the figure itself keeps its
    // paise.
    EXPECT_EQ(kpiCards(f)[1].value, QStringLiteral("₹151"));
    EXPECT_EQ(f.converted, 1);
    // One converted out of all four, the cancelled one included in the divisor.
    EXPECT_EQ(f.conversionRate, 25);
    const auto chips = statusChips(f);
    EXPECT_EQ(chips[0].label, QStringLiteral("All Quotations (4)"));
    EXPECT_EQ(chips[1].label, QStringLiteral("Open / Pending (2)"));
    EXPECT_EQ(chips[2].label, QStringLiteral("Converted (1)"));
    // The expired chip carries no count, unlike the other three.
    EXPECT_EQ(chips[3].label, QStringLiteral("Expired"));
}

// Expiry is worked out from the validity date and the moment passed in; it is not a stored status.
// A lapsed quotation therefore passes both the "open" and the "expired" filter and can still be
// edited.
TEST(QuotationTab, ALapsedOpenQuotationIsExpiredYetStaysOpenAndConvertible)
{
    Quotation q = quote(QStringLiteral("QUO-2605-001"), QuotationStatus::open);
    q.validUntil = q.date.addDays(15);
    // Exactly 15 days after the quotation's date, so this is the validity limit itself, which
    // still counts as open. One second later it has expired.
    const QDateTime before(QDate(2026, 5, 16), QTime(10, 0));
    const QDateTime after = before.addSecs(1);
    EXPECT_EQ(badge(q, before), Badge::open);
    EXPECT_EQ(badge(q, after), Badge::expired);
    EXPECT_TRUE(passesFilter(q, QStringLiteral("expired"), after));
    EXPECT_TRUE(passesFilter(q, QStringLiteral("open"), after));
    EXPECT_FALSE(passesFilter(q, QStringLiteral("expired"), before));
    EXPECT_TRUE(canEdit(q));
    EXPECT_EQ(dateLine(q), QStringLiteral("01 May 2026 • Valid until 16 May"));
}

TEST(QuotationTab, AConvertedQuotationShowsItsInvoiceAndNoEdit)
{
    Quotation q = quote(QStringLiteral("QUO-1"), QuotationStatus::converted);
    // Valid for one day and looked at a year later, so by date alone it would have lapsed. Being
    // converted must win over that in both the badge and the filter.
    q.validUntil = q.date.addDays(1);
    q.convertedInvoiceNumber = QStringLiteral("INV-2026-0007");
    EXPECT_EQ(badgeText(badge(q, q.date.addYears(1))), QStringLiteral("CONVERTED TO INVOICE"));
    EXPECT_EQ(billedTag(q), QStringLiteral("Billed as #INV-2026-0007"));
    EXPECT_FALSE(canEdit(q));
    EXPECT_FALSE(passesFilter(q, QStringLiteral("expired"), q.date.addYears(1)));
    // The invoice number is still set here, which shows that the tag depends on the status and not
    // on the number alone.
    q.status = QuotationStatus::open;
    EXPECT_TRUE(billedTag(q).isEmpty());
}

// The count is of lines, not of quantities: two units of rice on one line still read "1 item", and
// the plural comes with the second line.
TEST(QuotationTab, TheConvertQuestionCountsItsItemsInTheirNumber)
{
    Quotation q = quote(QStringLiteral("QUO-2605-004"), QuotationStatus::open, 590);
    q.items = { item(QStringLiteral("Basmati Rice"), 2) };
    EXPECT_TRUE(convertQuestion(q).text.contains(QStringLiteral("Total Amount: ₹590.00 (1 item)")))
        << convertQuestion(q).text.toStdString();
    q.items.append(item(QStringLiteral("Sugar"), 1));
    EXPECT_TRUE(convertQuestion(q).text.contains(QStringLiteral("(2 items)")));
}

// An empty refusal means the quotation may be billed. Once it is converted, the message names the
// invoice if its number is known and otherwise does without it.
TEST(QuotationTab, OnlyAQuotationNotBilledYetGoesToTheCounter)
{
    Quotation q = quote(QStringLiteral("QUO-2605-003"), QuotationStatus::open);
    EXPECT_TRUE(conversionRefusal(q).isEmpty());
    q.status = QuotationStatus::converted;
    EXPECT_EQ(conversionRefusal(q),
        QStringLiteral("Quotation QUO-2605-003 is already converted to an invoice; it cannot be billed again."));
    q.convertedInvoiceNumber = QStringLiteral("INV-2026-0007");
    EXPECT_EQ(conversionRefusal(q),
        QStringLiteral(
            "Quotation QUO-2605-003 is already billed as invoice #INV-2026-0007; it cannot be billed again."));
}

TEST(QuotationTab, SearchTrimsIgnoresCaseAndLooksThroughPhoneAndItems)
{
    Quotation q = quote(QStringLiteral("QUO-2605-014"), QuotationStatus::open);
    q.customerName = QStringLiteral("City Traders");
    q.customerPhone = QStringLiteral("98765 43210");
    q.items = { item(QStringLiteral("Basmati Rice"), 2) };
    struct Case
    {
        const char *query;
        bool match;
    };
    // Spaces are trimmed only at the ends of the query. The one inside "65 43" has to match the
    // space in the stored phone number, and an empty query matches everything.
    for (const Case &c : { Case { "  quo-2605-014 ", true }, Case { "CITY", true }, Case { "65 43", true },
             Case { "basmati", true }, Case { "RICE ", true }, Case { "sugar", false }, Case { "", true } }) {
        EXPECT_EQ(matchesSearch(q, QString::fromUtf8(c.query)), c.match) << c.query;
        // The text folded once at load answers every query as the quotation itself does.
        EXPECT_EQ(matchesSearch(searchText(q), QString::fromUtf8(c.query)), c.match) << c.query;
    }
    // No query reaches across two of the names the folded text joins.
    q.items = { item(QStringLiteral("Rice"), 1), item(QStringLiteral("Dal"), 1) };
    // The folded text must keep neighbouring names apart by something other than a space or
    // nothing at all; otherwise one of these two queries would match.
    EXPECT_FALSE(matchesSearch(searchText(q), QStringLiteral("rice dal")));
    EXPECT_FALSE(matchesSearch(searchText(q), QStringLiteral("tradersrice")));
    Quotation walkIn = quote(QStringLiteral("X"), QuotationStatus::open);
    // "Walk-in Customer" is only a display text for a missing name, so searching for it finds
    // nothing.
    EXPECT_FALSE(matchesSearch(walkIn, QStringLiteral("walk")));
    EXPECT_EQ(partyLine(walkIn), QStringLiteral("Walk-in Customer • No phone"));
}

// The leading 2 counts the lines. Each quantity loses its fraction for display, so 2.7 shows as
// x2.
TEST(QuotationTab, ItemsLineTruncatesQuantities)
{
    Quotation q = quote(QStringLiteral("X"), QuotationStatus::open);
    q.items = { item(QStringLiteral("Rice"), 2.7), item(QStringLiteral("Installation"), 1) };
    EXPECT_EQ(itemsLine(q), QStringLiteral("2 Item(s): Rice (x2), Installation (x1)"));
    EXPECT_EQ(printJobName(q), QStringLiteral("Quotation_X"));
}

// Adding a product that is already listed raises the quantity of its line, and the new line id
// "l2" is dropped in favour of "l1".
TEST(QuotationEditor, TheSameProductTwiceGivesQuantityTwoAndKeepsHsn)
{
    QList<QuotationItem> items;
    const Product rice = product(QStringLiteral("p1"), QStringLiteral("Rice"), 0, 150, 5);
    addProduct(items, rice, QStringLiteral("l1"));
    ASSERT_EQ(items.size(), 1);
    EXPECT_DOUBLE_EQ(items[0].unitPrice, 150); // MRP when the selling price is 0
    // Sold at its MRP, the rice is tax-inclusive, as at the counter: 142.86 + 7.14.
    EXPECT_TRUE(items[0].isTaxInclusive);
    EXPECT_DOUBLE_EQ(items[0].taxAmount, 7.14);
    addProduct(items, rice, QStringLiteral("l2"));
    ASSERT_EQ(items.size(), 1);
    EXPECT_DOUBLE_EQ(items[0].quantity, 2);
    EXPECT_DOUBLE_EQ(items[0].total, 300);
    // Tax is worked out again for the whole quantity: 300 / 1.05 is 285.71, which leaves 14.29.
    // Doubling the 7.14 of a single unit would give 14.28.
    EXPECT_DOUBLE_EQ(items[0].taxAmount, 14.29);
    EXPECT_EQ(items[0].id, QStringLiteral("l1"));
    EXPECT_EQ(items[0].hsnCode, QStringLiteral("1006"));
    EXPECT_EQ(productSuggestion(rice), QStringLiteral("Rice (₹150.0)"));
    EXPECT_EQ(
        productSuggestion(product(QStringLiteral("p"), QStringLiteral("Oil"), 99.5)), QStringLiteral("Oil (₹99.5)"));
}

// A change of quantity recomputes the amounts but must leave the discount and the HSN code on the
// line.
TEST(QuotationEditor, PlusAndMinusKeepDiscountAndHsnAndWorkInPaise)
{
    QList<QuotationItem> items { productLine(
        product(QStringLiteral("p"), QStringLiteral("Soap"), 33.33, 0, 18), QStringLiteral("l")) };
    // Tax is taken on the amount before the discount. On the discounted 56.66 it would be 10.20
    // instead of 12.00.
    items[0].discountAmount = 10;
    increase(items, 0);
    // 66.66 + 18 % (11.9988 -> 12.00) - 10
    EXPECT_DOUBLE_EQ(items[0].taxAmount, 12.0);
    EXPECT_DOUBLE_EQ(items[0].total, 68.66);
    EXPECT_EQ(items[0].hsnCode, QStringLiteral("1006"));
    EXPECT_DOUBLE_EQ(items[0].discountAmount, 10);
    decrease(items, 0);
    EXPECT_DOUBLE_EQ(items[0].quantity, 1);
    // Taking one from a quantity of 1 removes the line, so no line with zero quantity stays in the
    // list.
    decrease(items, 0);
    EXPECT_TRUE(items.isEmpty());
}

// Each step takes off a whole unit, so 2.5 goes to 1.5 and 0.5. The next step would fall below
// zero, and the line is removed instead.
TEST(QuotationEditor, MinusStepsFractionsDownThenRemoves)
{
    QuotationItem line = withQuantity(item(QStringLiteral("Cloth"), 2.5), 2.5);
    QList<QuotationItem> items { line };
    decrease(items, 0);
    EXPECT_DOUBLE_EQ(items[0].quantity, 1.5);
    decrease(items, 0);
    EXPECT_DOUBLE_EQ(items[0].quantity, 0.5);
    decrease(items, 0);
    EXPECT_TRUE(items.isEmpty());
}

TEST(QuotationEditor, CustomItems)
{
    // The fields are name, quantity, rate and tax rate, all as typed. A quantity that is not a
    // number, "x" here, counts as 1, so the line comes to 500 + 90 tax.
    const auto installation = customItem(
        { QStringLiteral("Installation"), QStringLiteral("x"), QStringLiteral("500"), QStringLiteral("18") },
        QStringLiteral("id"), 1234);
    ASSERT_TRUE(installation.line);
    EXPECT_DOUBLE_EQ(installation.line->quantity, 1);
    EXPECT_DOUBLE_EQ(installation.line->taxAmount, 90);
    EXPECT_DOUBLE_EQ(installation.line->total, 590);
    // The id's suffix is the last argument to customItem(), which lets the test fix it.
    EXPECT_EQ(installation.line->productId, QStringLiteral("custom_1234"));
    EXPECT_FALSE(installation.line->hsnCode);

    struct Case
    {
        const char *name;
        const char *quantity;
        const char *rate;
        bool added;
        bool quantityMessage;
    };
    // A blank name or a rate that is zero or unreadable refuses the item without the quantity
    // message. A readable quantity of zero or less refuses it with that message, while a fraction
    // such as 0.5 is accepted.
    for (const Case &c : { Case { "", "1", "500", false, false }, Case { "  ", "1", "500", false, false },
             Case { "Fitting", "1", "0", false, false }, Case { "Fitting", "1", "abc", false, false },
             Case { "Fitting", "0", "100", false, true }, Case { "Fitting", "-2", "100", false, true },
             Case { "Fitting", "0.5", "100", true, false } }) {
        const auto result = customItem({ QString::fromUtf8(c.name), QString::fromUtf8(c.quantity),
                                           QString::fromUtf8(c.rate), QStringLiteral("0") },
            QStringLiteral("id"), 1);
        EXPECT_EQ(result.line.has_value(), c.added) << c.name << c.quantity << c.rate;
        EXPECT_EQ(result.quantityError == kQuantityAboveZero, c.quantityMessage) << c.quantity;
    }
}

// Totals are integers in paise. Tax is rounded on each line and then added up, 3 * 0.50 = 1.50;
// taxing the sum of 30.15 at once would give 1.51.
TEST(QuotationEditor, TotalsAreWholePaiseAndNeverBelowZero)
{
    QList<QuotationItem> items;
    // Appended directly with different product ids, so these stay three separate lines.
    for (int i = 0; i < 3; ++i)
        items << productLine(product(QStringLiteral("p%1").arg(i), QStringLiteral("Pen"), 10.05, 0, 5), QString());
    // Each line: 10.05 + 0.5025 -> 0.50 tax.
    const Totals t = totals(items);
    EXPECT_EQ(t.subtotal, 3015);
    EXPECT_EQ(t.tax, 150);
    EXPECT_EQ(t.total, 3165);
    EXPECT_EQ(footerLine(items, t), QStringLiteral("Total Items: 3 • Subtotal: ₹30.15 • GST: ₹1.50"));
    // Only the discount field is changed and the line's own total is left as it was, so totals()
    // has to read the discount itself. 31.65 - 100 is negative and is held at 0.
    items[0].discountAmount = 100;
    EXPECT_EQ(totals(items).total, 0);
}

// The 15 is the fallback for a quotation without a validity date. Otherwise the days between the
// date and the validity are used, kept between 1 and 365.
TEST(QuotationEditor, ValidityOfAnEditIsClamped)
{
    Quotation q = quote(QStringLiteral("X"), QuotationStatus::open);
    EXPECT_EQ(validityDays(q, 15), 15);
    q.validUntil = q.date.addDays(10);
    EXPECT_EQ(validityDays(q, 15), 10);
    q.validUntil = q.date.addDays(400);
    EXPECT_EQ(validityDays(q, 15), 365);
    // One hour is less than a whole day and would count as 0 days, so it is raised to 1.
    q.validUntil = q.date.addSecs(3600);
    EXPECT_EQ(validityDays(q, 15), 1);
}

TEST(QuotationEditor, SaveRefusesAndBuildsTheRecord)
{
    EditorValues values;
    values.number = QStringLiteral("QUO-2605-003");
    values.date = QDateTime(QDate(2026, 5, 1), QTime(10, 0));
    values.validityDays = 10;
    // Both the name and the items are missing here, and the name is reported first.
    EXPECT_EQ(refusal(values), kNameRequired);
    values.customerName = QStringLiteral("  City Traders ");
    EXPECT_EQ(refusal(values), kItemsRequired);
    values.items << customItem(
        { QStringLiteral("Installation"), QStringLiteral("1"), QStringLiteral("500"), QStringLiteral("18") },
        QStringLiteral("l"), 1)
                        .line.value();
    // An empty text means that the values can be saved.
    EXPECT_TRUE(refusal(values).isEmpty());
    values.notes = QStringLiteral("   ");
    const QDateTime now(QDate(2026, 5, 2), QTime(9, 0));
    const Quotation fresh = build(values, std::nullopt, QStringLiteral("new-id"), now);
    EXPECT_EQ(fresh.id, QStringLiteral("new-id"));
    EXPECT_EQ(fresh.customerName, QStringLiteral("City Traders"));
    EXPECT_FALSE(fresh.customerPhone);
    EXPECT_EQ(fresh.notes, QString()); // blank notes stay an empty text
    // Validity counts from the quotation's date, not from the time of saving: 1 May plus 10 days,
    // with the hour kept.
    EXPECT_EQ(fresh.validUntil, QDateTime(QDate(2026, 5, 11), QTime(10, 0)));
    EXPECT_DOUBLE_EQ(fresh.totalAmount, 590);
    EXPECT_EQ(fresh.createdAt, now);

    // An edit keeps the stored id and creation time. The id "other" and the later time passed to
    // build() must not replace them, or saving would no longer refer to the same record.
    Quotation stored = fresh;
    stored.createdAt = QDateTime(QDate(2026, 4, 1), QTime(8, 0));
    const Quotation edit = build(values, stored, QStringLiteral("other"), now.addDays(1));
    EXPECT_EQ(edit.id, QStringLiteral("new-id"));
    EXPECT_EQ(edit.createdAt, stored.createdAt);
    EXPECT_EQ(edit.quotationNumber, QStringLiteral("QUO-2605-003"));
}

TEST(QuotationEditor, SuggestionsMatchNamesEitherCaseAndBarcodesAsTyped)
{
    Product rice = product(QStringLiteral("p1"), QStringLiteral("Basmati Rice"), 120);
    rice.barcode = QStringLiteral("8901234567890");
    Product oil = product(QStringLiteral("p2"), QStringLiteral("Mustard Oil"), 99);
    Contact city;
    city.id = QStringLiteral("c1");
    city.name = QStringLiteral("City Traders");
    city.phone = QStringLiteral("9876543210");
    // The results below are positions in these two lists, so rice is product 0, oil is product 1
    // and the only contact is 0.
    const Suggestions s({ rice, oil }, { city });
    EXPECT_EQ(s.products(QStringLiteral("RICE"), 8), std::vector<int> { 0 });
    EXPECT_EQ(s.products(QStringLiteral("8901234"), 8), std::vector<int> { 0 });
    // Both product names contain an "i"; the limit of 1 keeps only the first in list order.
    EXPECT_EQ(s.products(QStringLiteral("i"), 1), std::vector<int> { 0 });
    // An empty query suggests nothing, unlike the search on the quotations tab, where it matches
    // everything.
    EXPECT_TRUE(s.products(QString(), 8).empty());
    EXPECT_EQ(s.contacts(QStringLiteral("city"), 8), std::vector<int> { 0 });
    // Contacts are found by the start of their phone number as well as by name.
    EXPECT_EQ(s.contacts(QStringLiteral("98765"), 8), std::vector<int> { 0 });
    EXPECT_TRUE(s.contacts(QStringLiteral("zz"), 8).empty());
}

} // namespace
} // namespace tarvello
