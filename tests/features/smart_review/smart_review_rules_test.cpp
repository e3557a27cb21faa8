// The bill review's rules: line and bill amounts, catalogue and vendor matching, the bulk
// price and code rules and the quantity check.
#include "features/smart_review/domain/smart_review_rules.h"

#include "support/test_support.h"

#include <QtCore/QRandomGenerator>

#include <cmath>
#include <limits>

using namespace tarvello;
using namespace tarvello::smart_review;
using namespace tarvello::test;

namespace {

// Checks the review's rules as plain functions on small hand-built values, with no screen,
// database or event loop involved. Tables of named cases cover bill totals, the remaining payment,
// line matching and quantities, while single tests cover vendors and the bulk rules. Catalogue and
// vendor matching exist both as an index and as a plain walk over the list, and the tests hold the
// two to the same answer, so a change to one has to be made in the other. Lines built here have no
// tax rate and an exclusive price unless a case says otherwise.
SmartExtractedItem line(const QString &name, double quantity, std::optional<double> price,
    std::optional<double> rate = std::nullopt, bool inclusive = false)
{
    SmartExtractedItemInput input;
    input.name = name;
    input.quantity = quantity;
    input.unit = QStringLiteral("pcs");
    input.purchasePrice = price;
    input.taxRate = rate;
    input.isTaxInclusive = inclusive;
    return SmartExtractedItem(input);
}

// Sets only what matching looks at. A code left out is nullopt, which is not the same as an empty
// string.
Product product(const QString &id, const QString &name, const std::optional<QString> &barcode = std::nullopt,
    const std::optional<QString> &sku = std::nullopt)
{
    Product p;
    p.id = id;
    p.name = name;
    p.barcode = barcode;
    p.sku = sku;
    return p;
}

} // namespace

// One bill, with or without a header, and the amounts it must come to.
struct TotalsCase
{
    const char *name;
    QList<SmartExtractedItem> lines;
    std::optional<DocxInvoiceMetadata> header;
    // In the order subtotal, tax, CGST, SGST, total; ten pieces at 100 with 18 % give 1000, 180,
    // 90, 90, 1180.
    BillTotals expected;
};

class BillTotalsTest : public ::testing::TestWithParam<TotalsCase>
{
};

// Each amount is settled on its own, so one bill can mix printed and computed figures.
TEST_P(BillTotalsTest, AddsTheLinesUnlessTheHeaderPrintsTheAmount)
{
    const BillTotals totals = billTotals(GetParam().lines, GetParam().header);
    // The amounts come out of floating-point divisions and percentages, so they are compared
    // within a tiny tolerance rather than exactly.
    EXPECT_NEAR(totals.subtotal, GetParam().expected.subtotal, 1e-9);
    EXPECT_NEAR(totals.tax, GetParam().expected.tax, 1e-9);
    EXPECT_NEAR(totals.cgst, GetParam().expected.cgst, 1e-9);
    EXPECT_NEAR(totals.sgst, GetParam().expected.sgst, 1e-9);
    EXPECT_NEAR(totals.total, GetParam().expected.total, 1e-9);
}

namespace {

// Leaves the taxable amount and both tax halves unset, so those figures must come from the lines.
DocxInvoiceMetadata headerTotal(double total)
{
    DocxInvoiceMetadata header;
    header.totalAmount = total;
    return header;
}

// The taxable amount of 50 differs on purpose from the 100 of the line it is used with, which
// shows where the subtotal came from. With a CGST of 7 and no SGST, the tax is the printed 7
// alone, the missing half is the line's 9, and the total stays the line's 118.
DocxInvoiceMetadata headerTax(std::optional<double> cgst, std::optional<double> sgst)
{
    DocxInvoiceMetadata header;
    header.cgstAmount = cgst;
    header.sgstAmount = sgst;
    header.taxableAmount = 50;
    return header;
}

// Gives the two half rates and no full tax rate. At a quantity of 1 and a price of 100, each
// percentage is also the amount in rupees.
SmartExtractedItem halves(std::optional<double> cgst, std::optional<double> sgst)
{
    SmartExtractedItemInput input;
    input.name = QStringLiteral("Split");
    input.quantity = 1;
    input.unit = QStringLiteral("pcs");
    input.purchasePrice = 100;
    input.cgstRate = cgst;
    input.sgstRate = sgst;
    input.isTaxInclusive = false;
    return SmartExtractedItem(input);
}

} // namespace

// Exclusive lines add tax on top: 10 × 100 = 1000, plus 18 % = 180, makes 1180. An inclusive price
// is taken apart instead: 118 / 1.18 = 100, leaving 18 of tax; at rate 0 the whole 2 × 50 is the
// subtotal. A lone half rate of 6 is the full tax, split 3 and 3 rather than 6 and 0. A line
// without a price adds nothing.
INSTANTIATE_TEST_SUITE_P(Bills, BillTotalsTest,
    ::testing::Values(TotalsCase { "HeaderTotalWins", { line(QStringLiteral("A"), 10, 100, 18) }, headerTotal(1180),
                          { 1000, 180, 90, 90, 1180 } },
        TotalsCase { "TwoExclusiveLines",
            { line(QStringLiteral("A"), 10, 100, 18), line(QStringLiteral("B"), 10, 100, 18) }, std::nullopt,
            { 2000, 360, 180, 180, 2360 } },
        TotalsCase {
            "OneInclusiveLine", { line(QStringLiteral("A"), 1, 118, 18, true) }, std::nullopt, { 100, 18, 9, 9, 118 } },
        TotalsCase { "InclusiveWithoutRate", { line(QStringLiteral("A"), 2, 50, 0, true) }, std::nullopt,
            { 100, 0, 0, 0, 100 } },
        TotalsCase { "NineAndNineSplitInHalves", { halves(9, 9) }, std::nullopt, { 100, 18, 9, 9, 118 } },
        TotalsCase { "SixAloneSplitsInHalves", { halves(6, std::nullopt) }, std::nullopt, { 100, 6, 3, 3, 106 } },
        TotalsCase { "HeaderTaxWithOneHalfMissing", { line(QStringLiteral("A"), 1, 100, 18) },
            headerTax(7, std::nullopt), { 50, 7, 7, 9, 118 } },
        TotalsCase {
            "NoPriceNoTotal", { line(QStringLiteral("A"), 3, std::nullopt) }, std::nullopt, { 0, 0, 0, 0, 0 } }),
    CaseNamed {});

// The paid amount is kept as text, the way a user types it.
struct PaidCase
{
    const char *name;
    double total;
    const char *paid;
    double remaining;
};

class RemainingTest : public ::testing::TestWithParam<PaidCase>
{
};

// The result never drops below zero, and text that is blank or not a number counts as nothing
// paid.
TEST_P(RemainingTest, ReadsThePaidTextThroughTheAmountParser)
{
    EXPECT_DOUBLE_EQ(remainingPayable(GetParam().total, q(GetParam().paid)), GetParam().remaining);
}

// Paying 500 on 400 leaves 0, not -100. The comma in "1,180" is read as grouping, so 1500 - 1180 =
// 320, and the blanks around 99.50 are ignored, so 400 - 99.50 = 300.5.
INSTANTIATE_TEST_SUITE_P(Paid, RemainingTest,
    ::testing::Values(PaidCase { "MoreThanTheTotal", 400, "500", 0 }, PaidCase { "NotANumber", 400, "abc", 400 },
        PaidCase { "GroupedDigits", 1500, "1,180", 320 }, PaidCase { "Blank", 400, "  ", 400 },
        PaidCase { "Decimals", 400, " 99.50 ", 300.5 }),
    CaseNamed {});

// A code does not outrank a name. The line fits p1 by name and p2 by barcode, and position 0 wins
// because it comes first in the catalogue.
TEST(CatalogueMatchTest, TheFirstProductInCatalogueOrderWinsOverALaterCodeMatch)
{
    const QList<Product> catalogue = { product(QStringLiteral("p1"), QStringLiteral("Atta 5kg")),
        product(QStringLiteral("p2"), QStringLiteral("Zeera"), QStringLiteral("890100")) };
    SmartExtractedItem wanted = line(QStringLiteral("Atta 5kg"), 1, 10);
    wanted.barcode = QStringLiteral("890100");
    // The index is built from the catalogue together with the lines it will be asked about, so a
    // line to be matched belongs in that list.
    const CatalogueIndex index(catalogue, { wanted });
    EXPECT_EQ(index.match(wanted), 0);
    EXPECT_EQ(matchByWalk(catalogue, wanted), 0);
}

struct MatchCase
{
    const char *name;
    const char *lineName;
    std::optional<QString> barcode;
    std::optional<QString> sku;
    // The position in the test's catalogue, or nullopt when no product may match.
    std::optional<qsizetype> expected;
};

class LineMatchTest : public ::testing::TestWithParam<MatchCase>
{
};

TEST_P(LineMatchTest, IndexAndWalkAgree)
{
    // Each product carries one trait: a plain name, a name with two inner spaces, a barcode with
    // outer blanks and mixed case, and an SKU without a barcode. The expected numbers are
    // positions in this list, so its order matters.
    const QList<Product> catalogue = {
        product(QStringLiteral("p0"), QStringLiteral("Basmati Rice")),
        product(QStringLiteral("p1"), QStringLiteral("Toor  Dal")),
        product(QStringLiteral("p2"), QStringLiteral("Soap"), QStringLiteral(" AbC-12 ")),
        product(QStringLiteral("p3"), QStringLiteral("Oil"), std::nullopt, QStringLiteral("SKU-9")),
    };
    SmartExtractedItem item = line(q(GetParam().lineName), 1, 10);
    item.barcode = GetParam().barcode;
    item.sku = GetParam().sku;
    EXPECT_EQ(CatalogueIndex(catalogue, { item }).match(item), GetParam().expected);
    EXPECT_EQ(matchByWalk(catalogue, item), GetParam().expected);
}

// Inner spaces are treated unevenly: a line's "Basmati  Rice" finds the product stored with one
// space, but a line's "Toor Dal" does not find the product stored with two. Outer blanks and case
// are ignored in names and codes. An empty barcode is no code at all, so "Oil" is still found by
// its name at position 3.
INSTANTIATE_TEST_SUITE_P(Lines, LineMatchTest,
    ::testing::Values(MatchCase { "TwoSpacesMatchOne", "Basmati  Rice", std::nullopt, std::nullopt, 0 },
        MatchCase { "CaseAndBlanksIgnored", "  basmati rice ", std::nullopt, std::nullopt, 0 },
        MatchCase { "OneSpaceDoesNotMatchTwo", "Toor Dal", std::nullopt, std::nullopt, std::nullopt },
        MatchCase { "CodeIgnoresCaseAndBlanks", "Something else", QStringLiteral("abc-12 "), std::nullopt, 2 },
        MatchCase { "SkuOfTheProduct", "Other", std::nullopt, QStringLiteral("sku-9"), 3 },
        MatchCase { "EmptyCodeMatchesByName", "Oil", QStringLiteral(""), std::nullopt, 3 },
        MatchCase { "NothingFits", "Ghee", QStringLiteral("000"), std::nullopt, std::nullopt }),
    CaseNamed {});

TEST(CatalogueMatchTest, TheIndexAnswersLikeTheWalkOnAMixedCatalogue)
{
    // Names and codes drawn from small pools, so keys repeat across products and lines.
    QRandomGenerator random(7);
    // The generator's seed is fixed, so every run draws the same catalogue and bill and a failure
    // can be repeated.
    auto pick = [&random](const QStringList &pool) { return pool.at(random.bounded(pool.size())); };
    // The pool holds variants in case, outer blanks and inner spaces, plus an empty name, since
    // these are the places where the index and the walk could part ways.
    const QStringList names = { QStringLiteral("Rice"), QStringLiteral("rice "), QStringLiteral("Red  Chilli"),
        QStringLiteral("Red Chilli"), QStringLiteral("Salt"), QStringLiteral("") };
    const QStringList codes
        = { QStringLiteral("A1"), QStringLiteral("a1"), QStringLiteral(" B2"), QStringLiteral("C3"), QString() };
    QList<Product> catalogue;
    // Sixty products share six names and four codes, so many compete for the same key and picking
    // the first one matters.
    for (int i = 0; i < 60; ++i) {
        const QString code = pick(codes);
        const QString other = pick(codes);
        // An empty draw becomes nullopt, so some products have only one code and some have none.
        catalogue.append(product(QString::number(i), pick(names), code.isEmpty() ? std::nullopt : std::optional(code),
            other.isEmpty() ? std::nullopt : std::optional(other)));
    }
    QList<SmartExtractedItem> bill;
    for (int i = 0; i < 300; ++i) {
        SmartExtractedItem item = line(pick(names), 1, 1);
        const QString code = pick(codes);
        item.barcode = code.isEmpty() ? std::nullopt : std::optional(code);
        item.sku = std::nullopt;
        bill.append(item);
    }
    const CatalogueIndex index(catalogue, bill);
    // Stops at the first line on which the two disagree and prints its name and barcode.
    for (const SmartExtractedItem &item : bill)
        ASSERT_EQ(index.match(item), matchByWalk(catalogue, item))
            << item.name.toStdString() << "/" << item.barcode.value_or(QString()).toStdString();
}

// The customer has the same name as the first vendor and stands before it, so a match that skipped
// the vendor filter would return c1.
TEST(VendorMatchTest, OnlyVendorsAreMatchedGstinBeforeName)
{
    Contact customer;
    customer.id = QStringLiteral("c1");
    customer.name = QStringLiteral("Naya Traders");
    customer.type = ContactType::customer;
    Contact byName;
    byName.id = QStringLiteral("v1");
    byName.name = QStringLiteral("Naya Traders");
    byName.type = ContactType::vendor;
    Contact byGstin;
    byGstin.id = QStringLiteral("v2");
    byGstin.name = QStringLiteral("Other Name");
    byGstin.gstin = QStringLiteral("27AAPFU0939F1ZV");
    byGstin.type = ContactType::vendor;
    const QList<Contact> vendors = vendorsOf({ customer, byName, byGstin });
    ASSERT_EQ(vendors.size(), 2);
    EXPECT_EQ(matchVendor(vendors, QStringLiteral(" naya traders "), {})->id, QStringLiteral("v1"));
    // The name fits v1 and the GSTIN fits v2; the GSTIN decides, with its case and leading blank
    // ignored.
    EXPECT_EQ(matchVendor(vendors, QStringLiteral("Naya Traders"), QStringLiteral(" 27aapfu0939f1zv"))->id,
        QStringLiteral("v2"));
    // An empty name and GSTIN select nobody, and a customer alone is no match even under the exact
    // name.
    EXPECT_FALSE(matchVendor(vendors, {}, {}));
    EXPECT_FALSE(matchVendor(vendorsOf({ customer }), QStringLiteral("Naya Traders"), {}));
}

// The index answers every lookup as walking the vendors does: the first vendor with the
// typed GSTIN, else the first with the typed name, blanks and case aside.
TEST(VendorMatchTest, TheIndexPicksTheVendorTheWalkPicks)
{
    auto vendor = [](const char *id, const char *name, std::optional<QString> gstin = std::nullopt) {
        Contact c;
        c.id = q(id);
        c.name = q(name);
        c.gstin = std::move(gstin);
        c.type = ContactType::vendor;
        return c;
    };
    // Built around collisions: v0 and v1 share a name, v0 and v3 share a GSTIN, and so do the
    // names of v4 and v6. v2 has a GSTIN of blanks, v3 has no name, and v5 starts with a letter
    // outside ASCII, whose case must be ignored too.
    const QList<Contact> vendors {
        vendor("v0", "  Asha Traders ", q("27AAPFU0939F1ZV")),
        vendor("v1", "asha traders", q("29ABCDE1234F1Z5")),
        vendor("v2", "Blank Gstin", q("   ")),
        vendor("v3", "", q(" 27aapfu0939f1zv ")),
        vendor("v4", "Mehta & Sons"),
        vendor("v5", "Ünal Stores"),
        vendor("v6", "MEHTA & SONS", q("07AAACM0000A1Z0")),
    };
    struct Lookup
    {
        const char *name;
        const char *gstin;
        const char *expected; // a vendor id, or "" for none
    };
    // The last two rows show that near misses do not count: a name short of one letter, and a
    // longer name with a GSTIN cut by one character, both find nobody.
    const QList<Lookup> lookups {
        { "asha traders", "", "v0" }, // the first of two with one name
        { " ASHA TRADERS  ", "", "v0" },
        { "Asha Traders", "29abcde1234f1z5", "v1" }, // the GSTIN wins over the name
        { "Nobody", " 27aapfu0939f1zv", "v0" },
        { "Mehta & Sons", "", "v4" },
        { "mehta & sons", "07AAACM0000A1Z0", "v6" },
        { "Mehta & Sons", "99UNKNOWN", "v4" }, // an unknown GSTIN falls back on the name
        { "ünal stores", "", "v5" },
        { "Blank Gstin", "   ", "v2" },
        { "", "", "" },
        { "   ", "  ", "" }, // blanks never match the vendor without a name
        { "Asha Trader", "", "" },
        { "Asha Traders Pvt", "29ABCDE1234F1Z", "" },
    };
    const VendorIndex index(vendors);
    for (const Lookup &lookup : lookups) {
        SCOPED_TRACE(std::string(lookup.name) + " / " + lookup.gstin);
        const std::optional<Contact> walked = matchVendor(vendors, q(lookup.name), q(lookup.gstin));
        const std::optional<qsizetype> found = index.match(q(lookup.name), q(lookup.gstin));
        // The walk returns a contact and the index a position, so both are first checked for
        // having an answer and then compared by id, with an empty id standing for none.
        ASSERT_EQ(found.has_value(), walked.has_value());
        EXPECT_EQ(found ? vendors.at(*found).id : QString(), q(lookup.expected));
        EXPECT_EQ(walked ? walked->id : QString(), q(lookup.expected));
    }
    // An index built without vendors must answer with nothing.
    EXPECT_FALSE(VendorIndex().match(q("Asha Traders"), q("27AAPFU0939F1ZV")));
}

// 45.5 plus 20 % is 54.6. The return value counts the lines changed, here 1: a cost of 0 or no
// cost gives no basis for a margin, so B keeps its 7 and C stays without a price.
TEST(BulkRulesTest, MarginSetsOnlyLinesWithACostAndRoundsToPaise)
{
    QList<SmartExtractedItem> lines
        = { line(QStringLiteral("A"), 1, 45.5), line(QStringLiteral("B"), 1, 0), line(QStringLiteral("C"), 1, {}) };
    lines[1].sellingPrice = 7;
    lines[2].sellingPrice = std::nullopt;
    EXPECT_EQ(applyMargin(lines, 20), 1);
    EXPECT_DOUBLE_EQ(*lines[0].sellingPrice, 54.6);
    EXPECT_DOUBLE_EQ(*lines[1].sellingPrice, 7);
    EXPECT_FALSE(lines[2].sellingPrice);
}

// Most decimal fractions have no exact double, so the stored value decides and not the digits as
// written. Only 1.125 and 0.375 are true halves here, and both go up; 99.999 carries over into the
// next rupee.
TEST(BulkRulesTest, PaiseRoundOnTheExactValueHalvesUp)
{
    EXPECT_DOUBLE_EQ(toPaiseOnExactValue(1.125), 1.13); // an exact half
    EXPECT_DOUBLE_EQ(toPaiseOnExactValue(1.005), 1.0); // stored just below the half
    EXPECT_DOUBLE_EQ(toPaiseOnExactValue(10.005), 10.01); // stored just above
    EXPECT_DOUBLE_EQ(toPaiseOnExactValue(-2.675), -2.67); // stored just below too
    EXPECT_DOUBLE_EQ(toPaiseOnExactValue(0.375), 0.38);
    EXPECT_DOUBLE_EQ(toPaiseOnExactValue(99.999), 100.0);
}

// An MRP of 0 counts as missing, just like nullopt, so the prices 12 and 11 survive and only one
// line is counted as changed.
TEST(BulkRulesTest, SellAtMrpSkipsLinesWithoutAnMrp)
{
    QList<SmartExtractedItem> lines
        = { line(QStringLiteral("A"), 1, 10), line(QStringLiteral("B"), 1, 10), line(QStringLiteral("C"), 1, 10) };
    lines[0].mrp = 15;
    lines[1].mrp = 0;
    lines[1].sellingPrice = 12;
    lines[2].mrp = std::nullopt;
    lines[2].sellingPrice = 11;
    EXPECT_EQ(applyMrp(lines), 1);
    EXPECT_DOUBLE_EQ(*lines[0].sellingPrice, 15);
    EXPECT_DOUBLE_EQ(*lines[1].sellingPrice, 12);
    EXPECT_DOUBLE_EQ(*lines[2].sellingPrice, 11);
}

TEST(BulkRulesTest, AnEmptyBarcodeCountsAsMissingEvenWithAnSku)
{
    QList<SmartExtractedItem> lines = { line(QStringLiteral("A"), 1, 1), line(QStringLiteral("B"), 1, 1),
        line(QStringLiteral("C"), 1, 1), line(QStringLiteral("D"), 1, 1) };
    // A barcode that is present but empty counts as missing, and the SKU beside it does not make
    // up for it.
    lines[0].barcode = QStringLiteral("");
    lines[0].sku = QStringLiteral("SKU1");
    // With no barcode at all the SKU does count as the line's code, so position 1 is absent from
    // the result.
    lines[1].barcode = std::nullopt;
    lines[1].sku = QStringLiteral("SKU2");
    // Blanks alone are no code either.
    lines[2].barcode = QStringLiteral("   ");
    lines[3].barcode = std::nullopt;
    lines[3].sku = std::nullopt;
    EXPECT_EQ(linesWithoutCode(lines), (QList<qsizetype> { 0, 2, 3 }));
}

// One quantity and whether it must be refused.
struct QuantityCase
{
    const char *name;
    double quantity;
    bool refused;
};

class QuantityRefusalTest : public ::testing::TestWithParam<QuantityCase>
{
};

// The good line comes first, so the refusal has to point at the right one, counting from 1 and
// giving its name. An empty text means that every quantity can be stored.
TEST_P(QuantityRefusalTest, NamesTheLineThatCannotBeStored)
{
    const QList<SmartExtractedItem> lines
        = { line(QStringLiteral("Good"), 2, 1), line(QStringLiteral("Sugar"), GetParam().quantity, 1) };
    const QString refusal = quantityRefusal(lines);
    if (GetParam().refused) {
        EXPECT_TRUE(refusal.contains(QStringLiteral("Line 2"))) << refusal.toStdString();
        EXPECT_TRUE(refusal.contains(QStringLiteral("Sugar"))) << refusal.toStdString();
    } else {
        EXPECT_TRUE(refusal.isEmpty());
    }
}

// NaN compares false with everything, so a plain check for zero or less would let it pass, and
// infinity is greater than zero; both need refusing in their own right. Quantities need not be
// whole, so 0.25 is accepted.
INSTANTIATE_TEST_SUITE_P(Quantities, QuantityRefusalTest,
    ::testing::Values(QuantityCase { "Zero", 0, true }, QuantityCase { "Negative", -3, true },
        QuantityCase { "NotANumber", std::numeric_limits<double>::quiet_NaN(), true },
        QuantityCase { "Infinite", std::numeric_limits<double>::infinity(), true },
        QuantityCase { "Fraction", 0.25, false }),
    CaseNamed {});
