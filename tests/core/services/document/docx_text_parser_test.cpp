// The free-text line parser: one item line in each of its forms, the labelled fields of a
// line, category lines, the loose second pass and the two failures.
#include "core/services/document/docx_text_parser.h"

#include "support/test_support.h"

using namespace tarvello;
using namespace tarvello::test;

namespace {

struct ItemLineCase
{
    const char *name;
    const char *line;
    const char *category; // nullptr: none
    const char *itemName;
    double quantity;
    // The expected unit is "pcs" where the line names none.
    const char *unit;
    // 1.0 when a dash, a colon, a tab or a wide gap parts name and quantity; 0.9 when a single
    // space is all there is to go by.
    double confidence;
};

class ItemLineTest : public ::testing::TestWithParam<ItemLineCase>
{
};

TEST_P(ItemLineTest, ReadsNameThenQuantity)
{
    const ItemLineCase &row = GetParam();
    // The null check has to come first. QString::fromUtf8 turns a null pointer into a null string,
    // and the optional would then hold an empty category instead of none.
    const std::optional<QString> category
        = row.category ? std::optional<QString>(QString::fromUtf8(row.category)) : std::nullopt;
    const auto item = DocxExtractor::parseItemLine(QString::fromUtf8(row.line), category);
    // Stops the test here when nothing was read, since the lines below dereference the optional.
    ASSERT_TRUE(item);
    EXPECT_EQ(item->name, QString::fromUtf8(row.itemName));
    EXPECT_EQ(item->quantity, row.quantity);
    EXPECT_EQ(item->unit, QString::fromUtf8(row.unit));
    EXPECT_EQ(item->confidence, row.confidence);
    // The category is handed through as given; a single line never changes it.
    EXPECT_EQ(item->category, category);
    EXPECT_FALSE(item->needsReview);
}

INSTANTIATE_TEST_SUITE_P(Lines, ItemLineTest,
    ::testing::Values(
        ItemLineCase { "EmDash", "Paracetamol 500 — 10 strips", "Tablets", "Paracetamol 500", 10, "strips", 1.0 },
        ItemLineCase { "EnDash", "Cotton Roll – 3", nullptr, "Cotton Roll", 3, "pcs", 1.0 },
        ItemLineCase { "SpacedHyphen", "Hand Wash - 6 bottles", nullptr, "Hand Wash", 6, "bottles", 1.0 },
        ItemLineCase { "Colon", "Glucose: 4 packets", nullptr, "Glucose", 4, "packets", 1.0 },
        ItemLineCase { "ColonLongRest", "Pen: blue gel pen with a fine tip 5", nullptr,
            "Pen: blue gel pen with a fine tip", 5, "pcs", 0.9 },
        ItemLineCase { "SpacedColumns", "Sugar 1kg  20 bags", nullptr, "Sugar 1kg", 20, "bags", 1.0 },
        ItemLineCase { "TabColumns", "Sugar 1kg\t20", nullptr, "Sugar 1kg", 20, "pcs", 1.0 },
        ItemLineCase { "Spaced", "Notebook 24", nullptr, "Notebook", 24, "pcs", 0.9 },
        ItemLineCase { "NoBreakSpace", "Notebook\u00a024", nullptr, "Notebook", 24, "pcs", 0.9 }),
    CaseNamed());

TEST(ItemLine, PackLinesCountStrips)
{
    // The 5 after the dash counts strips, and "10's" gives the tablets in each, so the line stands
    // for 5 × 10 = 50 tablets. The pack text stays in the name, and the unit becomes "strip"
    // instead of the usual "pcs".
    const auto item = DocxExtractor::parseItemLine(QStringLiteral("Amoxicillin 250 10's — 5"), std::nullopt);
    ASSERT_TRUE(item);
    EXPECT_EQ(item->name, QStringLiteral("Amoxicillin 250 10's"));
    EXPECT_EQ(item->quantity, 5);
    EXPECT_EQ(item->unit, QStringLiteral("strip"));
    EXPECT_EQ(item->secondaryUnit, QStringLiteral("tablet"));
    EXPECT_EQ(item->conversionRate, 10.0);
}

TEST(ItemLine, ColonLineWithPricesKeepsItsFields)
{
    // Only "10 pkt" is the quantity; the numbers after it belong to their labels. The line gives
    // no selling price, so the MRP of 120 is used for it, not the purchase price of 95.
    const auto tea = DocxExtractor::parseItemLine(
        QStringLiteral("Tea Powder: 10 pkt MRP 120 Purchase 95 Batch B12 Exp Mar-2026"), std::nullopt);
    ASSERT_TRUE(tea);
    EXPECT_EQ(tea->name, QStringLiteral("Tea Powder"));
    EXPECT_EQ(tea->quantity, 10);
    EXPECT_EQ(tea->unit, QStringLiteral("pkt"));
    EXPECT_EQ(tea->purchasePrice, 95.0);
    EXPECT_EQ(tea->mrp, 120.0);
    EXPECT_EQ(tea->sellingPrice, 120.0);
    EXPECT_EQ(tea->batchNumber, QStringLiteral("B12"));
    EXPECT_EQ(tea->expiryDate, QDateTime(QDate(2026, 3, 1), QTime(0, 0)));

    // An all-number month and year is no date here either, as in the cell reader. The expiry stays
    // empty, but the item and its batch are still read.
    const auto numeric = DocxExtractor::parseItemLine(
        QStringLiteral("Tea Powder: 10 pkt MRP 120 Purchase 95 Batch B12 Exp 03/2026"), std::nullopt);
    ASSERT_TRUE(numeric);
    EXPECT_EQ(numeric->expiryDate, std::nullopt);
    EXPECT_EQ(numeric->batchNumber, QStringLiteral("B12"));
}

TEST(ItemLine, RefusesHeadingsPunctuationAndLongLines)
{
    // A heading is refused even with a quantity after it, and so is a name containing ; ? or !.
    // The last two lines lack a name and a quantity in turn.
    for (const char *line : { "Item Name — 5", "Rice; 5", "Rice? 5", "Rice! 5", "Total: 5", "5", "Rice" })
        EXPECT_FALSE(DocxExtractor::parseItemLine(QString::fromUtf8(line), std::nullopt)) << line;
    // 5 + 194 + 2 makes 201 characters, one above the limit. Dropping the first letter leaves 200,
    // so both sides of the limit are tested with nearly the same text.
    const QString longLine = QStringLiteral("Rice ") + QString(194, QLatin1Char('x')) + QStringLiteral(" 5");
    ASSERT_EQ(longLine.size(), 201);
    EXPECT_FALSE(DocxExtractor::parseItemLine(longLine, std::nullopt));
    EXPECT_TRUE(DocxExtractor::parseItemLine(longLine.mid(1), std::nullopt)); // 200 characters still read
}

TEST(LineFields, ReadsLabelledPricesCodesAndRates)
{
    // "cost" labels the purchase price and "Lot" the batch. With both an MRP of 55 and a purchase
    // price of 40, the selling price takes the MRP.
    const DocxExtractor::LineFields fields = DocxExtractor::extractPricesAndFieldsFromLine(
        QStringLiteral("Cough Syrup MRP: ₹55 cost 40 Barcode: 8901234567890 Lot L-7 Expiry 31-Dec-26 CGST 6% SGST 6%"));
    EXPECT_EQ(fields.mrp, 55.0);
    EXPECT_EQ(fields.purchasePrice, 40.0);
    EXPECT_EQ(fields.sellingPrice, 55.0);
    EXPECT_EQ(fields.barcode, QStringLiteral("8901234567890"));
    EXPECT_EQ(fields.batch, QStringLiteral("L-7"));
    EXPECT_EQ(fields.expiry, QDateTime(QDate(2026, 12, 31), QTime(0, 0)));
    EXPECT_EQ(fields.cgstRate, 6.0);
    EXPECT_EQ(fields.sgstRate, 6.0);
    EXPECT_EQ(fields.taxRate, 12.0);

    // Eight digits standing alone are taken as a barcode without any label.
    const DocxExtractor::LineFields bare
        = DocxExtractor::extractPricesAndFieldsFromLine(QStringLiteral("Biscuits 12345678 buy 20 GST 18%"));
    EXPECT_EQ(bare.barcode, QStringLiteral("12345678"));
    EXPECT_EQ(bare.sellingPrice, 20.0); // the purchase price, with no MRP or selling price
    EXPECT_EQ(bare.taxRate, 18.0);
    EXPECT_EQ(bare.cgstRate, std::nullopt);

    // Each label must lead to the same date, with or without a colon and in either case. The 4
    // before it must not disturb the reading.
    for (const char *label : { "Exp Date:", "Expiry Date", "exp", "Validity:" }) {
        const DocxExtractor::LineFields labelled = DocxExtractor::extractPricesAndFieldsFromLine(
            QStringLiteral("Antacid Gel 4 %1 31-Dec-26").arg(QLatin1String(label)));
        EXPECT_EQ(labelled.expiry, QDateTime(QDate(2026, 12, 31), QTime(0, 0))) << label;
    }

    // Fields that were not found stay nullopt, so they cannot be mistaken for a price of 0.
    const DocxExtractor::LineFields none = DocxExtractor::extractPricesAndFieldsFromLine(QStringLiteral("Plain words"));
    EXPECT_EQ(none.sellingPrice, std::nullopt);
    EXPECT_EQ(none.barcode, std::nullopt);
    EXPECT_EQ(none.expiry, std::nullopt);
}

TEST(TextItems, CategoryLinesNameTheLinesAfterThem)
{
    // A line ending in a colon sets the category until another one replaces it. The first line
    // ends in \r\n, and a leftover \r would break the category comparison below. The pen line has
    // its colon in the middle, so it is an item, and the total at the end adds none.
    const QList<SmartExtractedItem> items
        = DocxExtractor::extractItemsFromText(QStringLiteral("Cold and Flu Tablets:\r\n"
                                                             "Paracetamol 500 — 10 strips\n"
                                                             "Cold and Flu Tablets Strip:\n"
                                                             "Notebook 24\n"
                                                             "Stationery:\n"
                                                             "Pen: blue gel pen with a fine tip 5\n"
                                                             "Total: 39\n"));
    ASSERT_EQ(items.size(), 3);
    EXPECT_EQ(items[0].category, QStringLiteral("Cold and Flu Tablets")); // four words
    EXPECT_EQ(items[1].name, QStringLiteral("Notebook"));
    EXPECT_EQ(items[1].category, QStringLiteral("Cold and Flu Tablets")); // five words name no category
    EXPECT_EQ(items[2].category, QStringLiteral("Stationery"));
    EXPECT_EQ(items[2].quantity, 5);
}

TEST(TextItems, BillRowsComeFirst)
{
    // In a bill row 1006 is the HSN code, not a count. The row still takes its category from the
    // line above it.
    const QList<SmartExtractedItem> items
        = DocxExtractor::extractItemsFromText(QStringLiteral("Grocery:\nBasmati Rice 5kg 1006 10 bag 450 5% 4410"));
    ASSERT_EQ(items.size(), 1);
    EXPECT_EQ(items[0].hsnCode, QStringLiteral("1006"));
    EXPECT_EQ(items[0].category, QStringLiteral("Grocery"));
}

TEST(TextItems, SecondPassTakesLooseCountsForReview)
{
    // Here the count stands before the name, a form the first pass does not read. Of the five
    // lines only soap and comb become items, in the order of the text.
    const QList<SmartExtractedItem> items = DocxExtractor::extractItemsFromText(
        QStringLiteral("Personal care:\n5 kg Rice\n12 kg Wheat\n2.5 kg Dal\n12 pcs Soap\n3 x Comb (10 Tablets)"));
    ASSERT_EQ(items.size(), 2);
    const SmartExtractedItem &soap = items[0];
    EXPECT_EQ(soap.name, QStringLiteral("Soap"));
    EXPECT_EQ(soap.quantity, 12);
    EXPECT_EQ(soap.unit, QStringLiteral("pcs"));
    // Below the 0.9 and 1.0 of lines read in the first pass, which also leave the review flag
    // unset.
    EXPECT_EQ(soap.confidence, 0.85);
    EXPECT_TRUE(soap.needsReview);
    EXPECT_EQ(soap.reviewReason, QStringLiteral("Extracted via on-device OCR. Please verify details."));
    EXPECT_EQ(soap.category, QStringLiteral("Personal care"));
    // The 3 in front is the quantity; the 10 in brackets belongs to the pack.
    const SmartExtractedItem &comb = items[1];
    EXPECT_EQ(comb.quantity, 3);
    EXPECT_EQ(comb.unit, QStringLiteral("strip")); // "x" is no unit; the pack is of tablets
    EXPECT_EQ(comb.secondaryUnit, QStringLiteral("tablet"));
}

TEST(TextItems, FailsWithItsTwoSentences)
{
    // Text made only of spaces, tabs and line ends counts as empty.
    for (const char *blank : { "", "  \r\n\t\n" }) {
        try {
            DocxExtractor::extractItemsFromText(QString::fromLatin1(blank));
            // Reached only when nothing was thrown. Without it, a parser that returned an empty
            // list would pass unnoticed.
            ADD_FAILURE() << "no failure for blank text";
        } catch (const BillExtractionError &error) {
            // The QString and the C string must carry the same sentence.
            EXPECT_EQ(error.message(), QStringLiteral("No readable text found in image."));
            EXPECT_STREQ(error.what(), "No readable text found in image.");
        }
    }
    try {
        // This text is readable but holds no item, so it gets the other sentence. "Page 1" has the
        // same shape as "Notebook 24" and must still not be taken for a product.
        DocxExtractor::extractItemsFromText(QStringLiteral("TAX INVOICE\nTotal: 500\nThank you\nPage 1"));
        ADD_FAILURE() << "no failure for a text without items";
    } catch (const BillExtractionError &error) {
        EXPECT_EQ(error.message(), QStringLiteral("No recognizable product names and quantities found in this image."));
    }
}

// How fast is the benchmark's business; here a stall would show as the test's time-out.
TEST(TextItems, LongLinesAreNoRowsAndFinish)
{
    QString longLine = QStringLiteral("Rice ");
    // Builds a line of at least 200000 characters, far over the limit of 200, from pieces that
    // look like labels, counts and rates. A pattern that backtracks would have many places to
    // start again.
    while (longLine.size() < 200000)
        longLine += QStringLiteral("cp  :  MRP   12 pcs CGST 5% ");
    QString digits;
    // Over a million characters (1 << 20 is 1048576) of nothing but digits and spaces, so there is
    // no name to find.
    while (digits.size() < (1 << 20))
        digits += QStringLiteral("12 345 ");
    // The short line comes last on purpose: finding soap proves that the parser passed over both
    // long lines and went on to the end.
    const QList<SmartExtractedItem> items
        = DocxExtractor::extractItemsFromText(longLine + QLatin1Char('\n') + digits + QStringLiteral("\nSoap 4"));
    ASSERT_EQ(items.size(), 1);
    EXPECT_EQ(items[0].name, QStringLiteral("Soap"));
}

} // namespace
