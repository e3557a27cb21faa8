// The local line rules of supplier bills: names and furniture lines, the cell readers, the
// name metadata, both row parsers and the walk over a photographed bill's text.
#include "core/services/document/universal_extraction_heuristics.h"

#include "support/test_support.h"

using namespace tarvello;
using namespace tarvello::test;

namespace {

using H = UniversalExtractionHeuristics;

// Midnight in local time, the form in which the readers return a date without a time. Expected
// values built in another time zone would not compare equal.
QDateTime day(int year, int month, int dayOfMonth)
{
    return QDateTime(QDate(year, month, dayOfMonth), QTime(0, 0));
}

// ---- isValidProductName and isIgnoredInvoiceLine

struct FlagCase
{
    // Shared by two suites in which `expected` points in opposite directions: true means a product
    // name in the first and a line to be skipped in the second.
    const char *name;
    const char *text;
    bool expected;
};

class ValidProductNameTest : public ::testing::TestWithParam<FlagCase>
{
};

TEST_P(ValidProductNameTest, DecidesWhatNamesAProduct)
{
    EXPECT_EQ(H::isValidProductName(QString::fromUtf8(GetParam().text)), GetParam().expected);
}

// A furniture word does not decide alone: "Phone Cover" is a product, "Phone Number Enquiry" is
// not, and "Mobile" needs a second word. One letter is too little in either script, also when
// digits follow as in "A 123", while the short Devanagari word for sugar passes. "Crate",
// "Citrate" and "Separate" contain "rate", and "Sachet" contains "sac", so matching parts of words
// would lose these products.
INSTANTIATE_TEST_SUITE_P(Names, ValidProductNameTest,
    ::testing::Values(FlagCase { "PhoneCover", "Phone Cover", true },
        FlagCase { "MobileCharger", "Mobile Charger", true },
        FlagCase { "PhoneNumberEnquiry", "Phone Number Enquiry", false },
        FlagCase { "ContactLensSolution", "Contact Lens Solution", true }, FlagCase { "MobileAlone", "Mobile", false },
        FlagCase { "UnitWord", "Strips", false }, FlagCase { "HeaderWord", "GSTIN", false },
        FlagCase { "DevanagariOnly", "चीनी", true }, FlagCase { "OneDevanagariLetter", "च", false },
        FlagCase { "OneLetter", "A", false }, FlagCase { "OneLatinLetter", "A 123", false },
        FlagCase { "PlainProduct", "Basmati Rice", true },
        // Heading phrases count only as whole words, so these stay products.
        FlagCase { "EggCrate", "Egg Crate", true }, FlagCase { "OrsSachet", "ORS Sachet", true },
        FlagCase { "CalciumCitrate", "Calcium Citrate", true }, FlagCase { "SeparateBowl", "Separate Bowl", true },
        FlagCase { "TotalLine", "Total Amount 500", false }),
    CaseNamed());

class IgnoredInvoiceLineTest : public ::testing::TestWithParam<FlagCase>
{
};

TEST_P(IgnoredInvoiceLineTest, FindsBillFurniture)
{
    EXPECT_EQ(H::isIgnoredInvoiceLine(QString::fromUtf8(GetParam().text)), GetParam().expected);
}

// The lines expected to be true are labels, totals, column headings, contact and address lines,
// rows of separators and text as short as "ab". The false ones are products with a heading word
// hidden inside, such as "rate" in "Crate", and an ordinary line with a quantity. Loosening a
// pattern to catch more furniture tends to break these first, and a product lost here would be
// missing from the bill.
INSTANTIATE_TEST_SUITE_P(Lines, IgnoredInvoiceLineTest,
    ::testing::Values(FlagCase { "TotalAmount", "Total Amount 500", true },
        FlagCase { "DateLabel", "Date: 12/03", true }, FlagCase { "HsnSac", "HSN/SAC", true },
        FlagCase { "GrandTotal", "GRAND TOTAL   1,240.00", true },
        FlagCase { "QtyHeading", "Item  Qty  Rate  Amount", true }, FlagCase { "ShortLine", "ab", true },
        FlagCase { "PhoneLine", "Phone: +91 98765 43210", true },
        FlagCase { "SupplierContact", "Supplier Contact No. - 98765 43210", true },
        FlagCase { "SeparatorRow", "-----|-----|=====", true },
        FlagCase { "GstinMark", "GSTIN: 21ABCDE1234F1Z5", true },
        FlagCase { "ShopLine", "Shop 12, Station Road", true }, FlagCase { "Pincode", "Pincode 751001", true },
        FlagCase { "ThankYou", "Thank you, visit again", true }, FlagCase { "EggCrate", "Egg Crate 2 pcs 120", false },
        FlagCase { "OrsSachet", "ORS Sachet 10 pcs", false },
        FlagCase { "CalciumCitrate", "Calcium Citrate 500mg", false },
        FlagCase { "SeparateBowl", "Separate Bowl", false },
        FlagCase { "Counterfeit", "Counterfeit Detector Pen", false },
        FlagCase { "Product", "Dairy Butter 500g 2 pcs", false }),
    CaseNamed());

// ---- parseTaxRate

struct RateCase
{
    // Used for both tax and price cells. An empty `expected` means that the cell holds no figure,
    // which differs from 0.0: "Nil" is a rate of zero, "NA" is no rate.
    const char *name;
    const char *text;
    std::optional<double> expected;
};

class TaxRateTest : public ::testing::TestWithParam<RateCase>
{
};

TEST_P(TaxRateTest, ReadsTaxCells)
{
    EXPECT_EQ(H::parseTaxRate(QString::fromUtf8(GetParam().text)), GetParam().expected);
}

// A bare number counts as a rate only if it is plausible: 18 and 28 pass, 45 does not, while a
// label or percent sign marks other figures as rates. Two halves on one line are added, 9 + 9 =
// 18. "nan" is listed because a plain conversion to double would accept it as a number. The
// no-break spaces stand for text copied from documents, where they must separate words like
// ordinary spaces.
INSTANTIATE_TEST_SUITE_P(Cells, TaxRateTest,
    ::testing::Values(RateCase { "Bare18", "18", 18.0 }, RateCase { "Bare45", "45", std::nullopt },
        RateCase { "Bare28", "28", 28.0 }, RateCase { "GstLabel", "GST 12", 12.0 },
        RateCase { "PercentGst", "5% GST", 5.0 }, RateCase { "SplitHalves", "CGST 9% SGST 9%", 18.0 },
        RateCase { "Exempted", "Exempted", 0.0 }, RateCase { "ZeroRated", "zero rated", 0.0 },
        RateCase { "Nil", "Nil", 0.0 }, RateCase { "ZeroPercent", "0%", 0.0 }, RateCase { "Na", "NA", std::nullopt },
        RateCase { "Dash", "--", std::nullopt }, RateCase { "Decimal", "2.5 %", 2.5 },
        RateCase { "NumberThenGst", "12 GST", 12.0 }, RateCase { "Vat", "VAT@5", 5.0 },
        RateCase { "Words", "standard", std::nullopt }, RateCase { "NotANumber", "nan", std::nullopt },
        RateCase { "NoBreakSpace", "CGST\u00a06%\u00a0SGST\u00a06%", 12.0 }),
    CaseNamed());

TEST(TaxRate, SplitHalvesMustShareALine)
{
    // The line break keeps the halves apart, so the result is 6 and not 12.
    EXPECT_EQ(H::parseTaxRate(QStringLiteral("CGST 6%\nSGST 6%")), 6.0); // the first percent
}

TEST(TaxRate, ATotalRateIsFilledFromTheSplitOrTheIntegratedRate)
{
    struct Case
    {
        // The initialisers below fill these by position, with the expected total last.
        std::optional<double> total, cgst, sgst, igst, expected;
    };
    const Case cases[] = {
        { 18.0, 9.0, 9.0, 5.0, 18.0 }, // a given total stands
        { std::nullopt, 9.0, 9.0, 18.0, 18.0 }, // the halves add up
        { std::nullopt, 6.0, std::nullopt, 12.0, 6.0 }, // one half alone is still the split rate
        { std::nullopt, std::nullopt, std::nullopt, 12.0, 12.0 }, // only IGST
        { std::nullopt, std::nullopt, std::nullopt, std::nullopt, std::nullopt },
    };
    for (const Case &c : cases) {
        SmartExtractedItemInput item;
        item.taxRate = c.total;
        item.cgstRate = c.cgst;
        item.sgstRate = c.sgst;
        item.igstRate = c.igst;
        // Works on the item in place. The order of preference is a given total, then the sum of
        // whichever halves are present, then IGST. In the third case the one half of 6 therefore
        // wins over an IGST of 12.
        H::fillTotalTaxRate(item);
        EXPECT_EQ(item.taxRate, c.expected);
    }
}

// ---- parsePrice

class PriceTest : public ::testing::TestWithParam<RateCase>
{
};

TEST_P(PriceTest, ReadsPriceCells)
{
    EXPECT_EQ(H::parsePrice(QString::fromUtf8(GetParam().text)), GetParam().expected);
}

// Commas are dropped wherever they stand, so the Indian grouping 12,50,000 gives 1250000. "1e999"
// is too large for a double and must be absent, not infinite. A minus sign is kept, so a caller
// that needs a positive price has to check for itself. Spaces inside a number are removed, making
// "1 250" 1250, but a second point makes the cell unreadable. Digits of another script are not
// converted.
INSTANTIATE_TEST_SUITE_P(Cells, PriceTest,
    ::testing::Values(RateCase { "Rupees", "₹1,250.50", 1250.5 }, RateCase { "RsDot", "Rs. 99", 99.0 },
        RateCase { "Plain", "450", 450.0 }, RateCase { "DoubleDash", "--", std::nullopt },
        RateCase { "NA", "n/a", std::nullopt }, RateCase { "Text", "free", std::nullopt },
        RateCase { "Large", "12,50,000", 1250000.0 }, RateCase { "Huge", "1e999", std::nullopt },
        RateCase { "NoBreakSpace", "₹\u00a0120", 120.0 },
        // Plain numbers, read without the marks: the same values as with them.
        RateCase { "PlainDecimal", "20.25", 20.25 }, RateCase { "Padded", " \u00a03.5\t", 3.5 },
        RateCase { "TrailingPoint", "5.", 5.0 }, RateCase { "LeadingPoint", ".5", 0.5 },
        RateCase { "TwoPoints", "1.2.3", std::nullopt }, RateCase { "OnlyPoint", ".", std::nullopt },
        RateCase { "Signed", "-40", -40.0 }, RateCase { "InnerSpace", "1 250", 1250.0 },
        RateCase { "DevanagariDigits", "१२", std::nullopt }),
    CaseNamed());

// ---- parseDate

struct DateCase
{
    const char *name;
    const char *text;
    // Holds a time as well as a date, because an ISO value with a time keeps it; the other
    // readable forms give midnight.
    std::optional<QDateTime> expected;
};

class HeuristicDateTest : public ::testing::TestWithParam<DateCase>
{
};

TEST_P(HeuristicDateTest, ReadsDateCells)
{
    EXPECT_EQ(H::parseDate(QString::fromUtf8(GetParam().text)), GetParam().expected);
}

// Numeric dates are read day first, so "05/04/2025" is 5 April, and "05/14/2025" is refused
// instead of being tried the other way round. Two numbers are month and year and give the first of
// the month: "03/26" is 1 March 2026. Two-digit years land in the 2000s. Month names are accepted
// with a day, short or in full, but "Sept" and a name with just a year are not.
INSTANTIATE_TEST_SUITE_P(Cells, HeuristicDateTest,
    ::testing::Values(DateCase { "MonthWord", "15-Mar-25", day(2025, 3, 15) },
        DateCase { "Sept", "15 Sept 2025", std::nullopt }, DateCase { "MonthYear", "03/26", day(2026, 3, 1) },
        DateCase { "DayFirst", "05/04/2025", day(2025, 4, 5) },
        DateCase { "MonthFirstIsNoDate", "05/14/2025", std::nullopt },
        DateCase { "MonthNameYear", "Mar 2026", std::nullopt }, DateCase { "Iso", "2025-03-15", day(2025, 3, 15) },
        DateCase { "IsoBasic", "20250315", day(2025, 3, 15) },
        DateCase { "IsoTime", "2025-03-15T10:30:00", QDateTime(QDate(2025, 3, 15), QTime(10, 30)) },
        DateCase { "FullMonth", "1 January 2027", day(2027, 1, 1) },
        // Impossible days and months are refused, never rolled into the next month.
        DateCase { "Feb31", "31/02/2025", std::nullopt }, DateCase { "Day0", "0-Mar-25", std::nullopt },
        DateCase { "Month13", "13/13/2025", std::nullopt }, DateCase { "Month0", "00/26", std::nullopt },
        DateCase { "IsoFeb30", "2025-02-30", std::nullopt }, DateCase { "LeapDay", "29/02/2024", day(2024, 2, 29) },
        DateCase { "NotLeap", "29-Feb-2025", std::nullopt }, DateCase { "Placeholder", "N/A", std::nullopt }),
    CaseNamed());

// ---- cleanCode

TEST(CleanCode, TrimsAndDropsPlaceholders)
{
    // The code stays text, so the leading zero of 0405 survives; as a number it would become 405.
    EXPECT_EQ(H::cleanCode(QStringLiteral("  0405 ")), QStringLiteral("0405"));
    // Placeholders become an absent value, not an empty string, so callers have one condition to
    // test. The streamed text names the input that failed.
    for (const char *blank : { "", "  ", "-", "N/A", "na" })
        EXPECT_EQ(H::cleanCode(QString::fromLatin1(blank)), std::nullopt) << blank;
    EXPECT_EQ(H::cleanCode(std::nullopt), std::nullopt);
}

// ---- extractPackDetailsAndTax

TEST(HeuristicPackDetails, ReadsPackAndRates)
{
    // The pack unit comes back in lower case and singular, "Tablets" as "tablet", with its count
    // of 10. The halves are returned separately and also as their sum, 6 + 6 = 12.
    const PackDetails tablets = H::extractPackDetailsAndTax(QStringLiteral("Paracetamol 10 Tablets CGST 6% SGST 6%"));
    EXPECT_EQ(tablets.secondaryUnit, QStringLiteral("tablet"));
    EXPECT_EQ(tablets.packCount, 10.0);
    EXPECT_EQ(tablets.taxRate, 12.0);
    EXPECT_EQ(tablets.cgstRate, 6.0);
    EXPECT_EQ(tablets.sgstRate, 6.0);

    // 100ml is a measure and not a number of pieces, so there is no pack. A plain GST rate fills
    // the total and leaves the halves absent; parseIndianGstTableRow, by contrast, splits it.
    const PackDetails syrup = H::extractPackDetailsAndTax(QStringLiteral("Syrup 100ml GST 12%"));
    EXPECT_EQ(syrup.secondaryUnit, std::nullopt);
    EXPECT_EQ(syrup.packCount, std::nullopt);
    EXPECT_EQ(syrup.taxRate, 12.0);
    EXPECT_EQ(syrup.cgstRate, std::nullopt);
    EXPECT_EQ(syrup.sgstRate, std::nullopt);

    // Plurals and short forms map to one singular word: "pouches" to pouch, "caps" to capsule and
    // "pcs" to piece. Code that compares units can rely on that form.
    EXPECT_EQ(H::extractPackDetailsAndTax(QStringLiteral("ORS 5 pouches")).secondaryUnit, QStringLiteral("pouch"));
    EXPECT_EQ(
        H::extractPackDetailsAndTax(QStringLiteral("Omeprazole 15 caps")).secondaryUnit, QStringLiteral("capsule"));
    EXPECT_EQ(H::extractPackDetailsAndTax(QStringLiteral("Hooks 12 pcs")).secondaryUnit, QStringLiteral("piece"));
    // The short "10's" form belongs to the Word readers only.
    EXPECT_EQ(H::extractPackDetailsAndTax(QStringLiteral("Paracetamol 10's")).packCount, std::nullopt);
}

// ---- extractMetadataAndCleanName

TEST(NameMetadata, TakesBatchExpiryAndMrpOutOfTheName)
{
    // Each label is cut out together with its value, so that the name is free of them: "Batch:
    // AB12", "Exp 03/27" and "MRP 55" go, and "Cough Syrup" is left. The expiry has month and year
    // only and becomes the first of March 2027.
    const NameMetadata cough
        = H::extractMetadataAndCleanName(QStringLiteral("Cough Syrup Batch: AB12 Exp 03/27 MRP 55"));
    EXPECT_EQ(cough.batch, QStringLiteral("AB12"));
    EXPECT_EQ(cough.expiry, day(2027, 3, 1));
    EXPECT_EQ(cough.mrp, 55.0);
    EXPECT_EQ(cough.cleanName, QStringLiteral("Cough Syrup"));

    // The 31st of February gives no expiry, as in parseDate.
    const NameMetadata badDate = H::extractMetadataAndCleanName(QStringLiteral("Eye Drops Exp 31/02/2026"));
    EXPECT_EQ(badDate.expiry, std::nullopt);
    EXPECT_EQ(badDate.cleanName, QStringLiteral("Eye Drops")); // the expiry text goes either way

    // "Exp Date" and "Expiry Date" are labels: the date after them is the expiry.
    for (const char *label : { "Exp Date:", "Expiry Date", "EXPIRY", "Best Before" }) {
        // If "Date" were not part of the label, it would stay behind in the name or keep the
        // reader from reaching 03/27. The labels come with and without a colon and in capitals.
        const NameMetadata labelled
            = H::extractMetadataAndCleanName(QStringLiteral("Antacid Gel %1 03/27").arg(QLatin1String(label)));
        EXPECT_EQ(labelled.expiry, day(2027, 3, 1)) << label;
        EXPECT_EQ(labelled.cleanName, QStringLiteral("Antacid Gel")) << label;
    }

    // Even with nothing to take out, the outer spaces go and runs of spaces inside the name shrink
    // to one.
    const NameMetadata plain = H::extractMetadataAndCleanName(QStringLiteral("  Green   Tea  "));
    EXPECT_EQ(plain.batch, std::nullopt);
    EXPECT_EQ(plain.mrp, std::nullopt);
    EXPECT_EQ(plain.cleanName, QStringLiteral("Green Tea"));
}

// ---- parseTabularInvoiceLine

TEST(TabularInvoiceLine, PatternAReadsCodeQuantityRateTaxAndAmount)
{
    // From left to right: the name with its pack size 5kg, HSN code 1006, quantity 10, unit bag,
    // rate 450, tax 5% and amount 4410. Ten times 450 is 4500, not 4410, so the checks below also
    // show that a given rate is used as printed and not worked out again from the amount. Selling
    // price and MRP take the rate when the line has no price of their own.
    const auto rice = H::parseTabularInvoiceLine(QStringLiteral("Basmati Rice 5kg 1006 10 bag 450 5% 4410"));
    ASSERT_TRUE(rice);
    EXPECT_EQ(rice->name, QStringLiteral("Basmati Rice 5kg"));
    EXPECT_EQ(rice->hsnCode, QStringLiteral("1006"));
    EXPECT_EQ(rice->quantity, 10);
    EXPECT_EQ(rice->unit, QStringLiteral("bag"));
    EXPECT_EQ(rice->purchasePrice, 450.0);
    EXPECT_EQ(rice->sellingPrice, 450.0);
    EXPECT_EQ(rice->mrp, 450.0);
    EXPECT_EQ(rice->taxRate, 5.0);
    // The confidence tells the patterns apart: 1.0 for pattern A and 0.95 for pattern B. The next
    // test relies on that.
    EXPECT_EQ(rice->confidence, 1.0);
    EXPECT_FALSE(rice->needsReview);

    // The first percentage is the tax and the second a discount. The purchase price is 30 less
    // 10%, so 27, which agrees with the amount: 12 * 27 = 324. The selling price stays at the
    // undiscounted 30, and the category given as second argument is passed on to the item.
    const auto soap
        = H::parseTabularInvoiceLine(QStringLiteral("Soap Bar 12 pcs 30 18% 10% 324"), QStringLiteral("FMCG"));
    ASSERT_TRUE(soap);
    EXPECT_EQ(soap->name, QStringLiteral("Soap Bar"));
    // Compared with a tolerance because the discount is worked out in floating point.
    EXPECT_DOUBLE_EQ(soap->purchasePrice.value(), 27.0);
    EXPECT_EQ(soap->sellingPrice, 30.0);
    EXPECT_EQ(soap->taxRate, 18.0);
    EXPECT_EQ(soap->category, QStringLiteral("FMCG"));
}

TEST(TabularInvoiceLine, PatternANeverSplitsOneNumber)
{
    // One run of digits after the quantity is a price, not a rate and an amount.
    const auto tea = H::parseTabularInvoiceLine(QStringLiteral("Tea Leaves  2  pkt  120"));
    ASSERT_TRUE(tea);
    EXPECT_EQ(tea->name, QStringLiteral("Tea Leaves"));
    EXPECT_EQ(tea->quantity, 2);
    EXPECT_EQ(tea->unit, QStringLiteral("pcs")); // pattern B knows no "pkt"
    EXPECT_EQ(tea->purchasePrice, 120.0);
    EXPECT_EQ(tea->sellingPrice, 120.0);
    EXPECT_EQ(tea->confidence, 0.95);

    // A single digit cannot be divided at all, so this is the plain pattern B result that the line
    // with 120 has to agree with.
    const auto five = H::parseTabularInvoiceLine(QStringLiteral("Tea Leaves  2  pkt  5"));
    ASSERT_TRUE(five);
    EXPECT_EQ(five->unit, QStringLiteral("pcs"));
    EXPECT_EQ(five->purchasePrice, 5.0);
    EXPECT_EQ(five->confidence, 0.95);

    // A currency mark between them keeps rate and amount apart.
    const auto marked = H::parseTabularInvoiceLine(QStringLiteral("Tea Leaves 2 pkt 120₹240"));
    ASSERT_TRUE(marked);
    EXPECT_EQ(marked->unit, QStringLiteral("pack"));
    EXPECT_EQ(marked->purchasePrice, 120.0);
    EXPECT_EQ(marked->confidence, 1.0);
}

TEST(TabularInvoiceLine, SerialNumbersPacksAndRefusals)
{
    // The leading "3." is a serial number and is dropped. "10 Tablets" stays in the name and
    // describes the pack: the item is sold by the strip, and one strip converts to 10 tablets. The
    // quantity is therefore the 5 that follows, with rate 32 and amount 160.
    const auto serial = H::parseTabularInvoiceLine(QStringLiteral("3. Paracetamol 10 Tablets  5  32  160"));
    ASSERT_TRUE(serial);
    EXPECT_EQ(serial->name, QStringLiteral("Paracetamol 10 Tablets"));
    EXPECT_EQ(serial->unit, QStringLiteral("strip"));
    EXPECT_EQ(serial->secondaryUnit, QStringLiteral("tablet"));
    EXPECT_EQ(serial->conversionRate, 10.0);

    // A quantity of 0 becomes 1, which also keeps it usable as a divisor, while a rate of 0 counts
    // as no price.
    const auto zeroQuantity = H::parseTabularInvoiceLine(QStringLiteral("Glue Stick 0 pcs 0 90"));
    ASSERT_TRUE(zeroQuantity);
    EXPECT_EQ(zeroQuantity->quantity, 1);
    EXPECT_EQ(zeroQuantity->purchasePrice, std::nullopt);

    // In order: too short, a total, a subtotal that otherwise has the shape of an item row, and a
    // name without figures. parseIndianGstTableRow does accept "Sugar" alone, so the two parsers
    // are not interchangeable.
    for (const char *line : { "abc", "Total Amount  2  500", "Sub Total 5 pcs 20 100", "Sugar" })
        EXPECT_FALSE(H::parseTabularInvoiceLine(QString::fromLatin1(line))) << line;
}

TEST(TabularInvoiceLine, FiguresTooLongToReadAreAbsent)
{
    // 400 nines are beyond the range of a double, which ends near 1.8e308. The quantity then falls
    // back to 1, and the rest of the row is still read.
    const QString huge(400, QLatin1Char('9'));
    const auto row = H::parseTabularInvoiceLine(QStringLiteral("Rice ") + huge + QStringLiteral(" pcs 30 60"));
    ASSERT_TRUE(row);
    EXPECT_EQ(row->quantity, 1);
    EXPECT_EQ(row->purchasePrice, 30.0);

    // The quantity is 1e-300 and the amount almost 1e300, both readable on their own. With a rate
    // of 0 the price would come from dividing them, about 1e600, which overflows; the infinite
    // result must not end up as a price.
    const auto priceless = H::parseTabularInvoiceLine(
        QStringLiteral("Rice 0.") + QString(299, QLatin1Char('0')) + QStringLiteral("1 pcs 0 ") + huge.left(300));
    ASSERT_TRUE(priceless);
    EXPECT_EQ(priceless->sellingPrice, std::nullopt); // the amount over a vanishing quantity

    // The other parser keeps the same rule: the unreadable price is absent, and the quantity of 2
    // is kept.
    const auto gst = H::parseIndianGstTableRow(QStringLiteral("Rice 2 pcs ₹") + huge);
    ASSERT_TRUE(gst);
    EXPECT_EQ(gst->purchasePrice, std::nullopt);
    EXPECT_EQ(gst->quantity, 2);
}

// ---- parseIndianGstTableRow

TEST(GstTableRow, ReadsTheDairyButterRow)
{
    // The serial number 1 does not enter the name. The first rupee figure is the unit price and
    // the last the amount, 2 * 245 = 490. A single GST rate is split evenly, so 12% also gives
    // CGST 6 and SGST 6. With no MRP on the row, the price stands in for it.
    const auto butter
        = H::parseIndianGstTableRow(QStringLiteral("1 | Dairy Butter 500g | 0405 | 2 pcs | ₹245.00 | 12% | ₹490.00"));
    ASSERT_TRUE(butter);
    EXPECT_EQ(butter->name, QStringLiteral("Dairy Butter 500g"));
    EXPECT_EQ(butter->quantity, 2);
    EXPECT_EQ(butter->unit, QStringLiteral("pcs"));
    EXPECT_EQ(butter->purchasePrice, 245.0);
    EXPECT_EQ(butter->sellingPrice, 245.0);
    EXPECT_EQ(butter->taxRate, 12.0);
    EXPECT_EQ(butter->cgstRate, 6.0);
    EXPECT_EQ(butter->sgstRate, 6.0);
    EXPECT_EQ(butter->mrp, 245.0);
    EXPECT_EQ(butter->hsnCode, QStringLiteral("0405"));
    EXPECT_EQ(butter->category, std::nullopt);
}

TEST(GstTableRow, YearsAreNeverHsnCodes)
{
    // Both 2025 and 4820 are four-digit numbers that could be a code. The year comes first but is
    // passed over and stays in the name.
    const auto diary = H::parseIndianGstTableRow(QStringLiteral("Diary 2025 | 4820 | 3 pcs | ₹120.00"));
    ASSERT_TRUE(diary);
    EXPECT_EQ(diary->hsnCode, QStringLiteral("4820"));
    EXPECT_EQ(diary->name, QStringLiteral("Diary 2025"));

    // Covers both ends of the range of years and everything between. These rows have no other
    // four-digit number, so the code must be absent.
    for (int year = 2020; year <= 2035; ++year) {
        const auto row = H::parseIndianGstTableRow(QStringLiteral("Calendar %1 | 2 pcs | ₹50.00").arg(year));
        ASSERT_TRUE(row) << year;
        EXPECT_EQ(row->hsnCode, std::nullopt) << year;
    }
}

TEST(GstTableRow, BarcodeExemptAndCurrencyWords)
{
    // The 13-digit number is taken as barcode and sku and must not be searched for an HSN code.
    // Both numbers are gone from the name. "Exempt" is a rate of 0, not a missing rate. The unit
    // is kept as written, "bags", whereas parseTabularInvoiceLine turns "pkt" into "pack".
    const auto rice = H::parseIndianGstTableRow(QStringLiteral("Sona Rice 8901234567890 1006 5 bags Exempt Rs 60"));
    ASSERT_TRUE(rice);
    EXPECT_EQ(rice->barcode, QStringLiteral("8901234567890"));
    EXPECT_EQ(rice->sku, QStringLiteral("8901234567890"));
    EXPECT_EQ(rice->taxRate, 0.0);
    EXPECT_EQ(rice->quantity, 5);
    EXPECT_EQ(rice->unit, QStringLiteral("bags"));
    EXPECT_EQ(rice->purchasePrice, 60.0);
    EXPECT_EQ(rice->name, QStringLiteral("Sona Rice"));

    // "rs" inside a word is no currency mark.
    const auto flowers = H::parseIndianGstTableRow(QStringLiteral("Paper Flowers 20 pcs ₹15.00"));
    ASSERT_TRUE(flowers);
    EXPECT_EQ(flowers->name, QStringLiteral("Paper Flowers"));
    EXPECT_EQ(flowers->quantity, 20);
    EXPECT_EQ(flowers->purchasePrice, 15.0);
}

TEST(GstTableRow, NameOnlyLineAndNumbersOnlyLine)
{
    // A lone name is accepted with defaults, a quantity of 1 in pcs, and the price is left absent,
    // not set to zero.
    const auto sugar = H::parseIndianGstTableRow(QStringLiteral("Sugar"));
    ASSERT_TRUE(sugar);
    EXPECT_EQ(sugar->quantity, 1);
    EXPECT_EQ(sugar->unit, QStringLiteral("pcs"));
    EXPECT_EQ(sugar->purchasePrice, std::nullopt);
    // Without letters there is nothing to use as a name, so the row is refused even though it has
    // figures.
    EXPECT_FALSE(H::parseIndianGstTableRow(QStringLiteral("12 40")));
    EXPECT_FALSE(H::parseIndianGstTableRow(QStringLiteral("Total Amount ₹490.00")));
}

// ---- extractItemsFromOcrText

TEST(OcrText, WalksTheLinesAndJoinsANameWithItsFigures)
{
    // The first two lines are furniture. The Dairy Butter line is complete and becomes an item by
    // itself. "Tab 10" has no price, so it is held and joined with the next line into "Tab 10 4
    // 45.00". The grand total is skipped and makes no third item. The first line ends in CRLF, so
    // both kinds of line end are covered.
    const QString text = QStringLiteral("TAX INVOICE\r\n"
                                        "Invoice No: 42\n"
                                        "\n"
                                        "1 | Dairy Butter 500g | 0405 | 2 pcs | ₹245.00 | 12% | ₹490.00\n"
                                        "Tab 10\n"
                                        "4 45.00\n"
                                        "Grand Total 1,240.00\n");
    const QList<SmartExtractedItem> items = H::extractItemsFromOcrText(text);
    ASSERT_EQ(items.size(), 2);
    EXPECT_EQ(items[0].name, QStringLiteral("Dairy Butter 500g"));
    // After joining, the last figure is the price, and the 4 before it stays part of the name.
    EXPECT_EQ(items[1].name, QStringLiteral("Tab 10 4"));
    EXPECT_EQ(items[1].purchasePrice, 45.0);
    EXPECT_TRUE(H::extractItemsFromOcrText(QStringLiteral("\n\n  \n")).isEmpty());
}

// ---- bounded work

// How fast is the benchmark's business; here a stall would show as the test's time-out.
TEST(BoundedWork, LongLinesAndDigitFloodsFinish)
{
    // The repeated piece is 20 characters and looks like a tax rate, a quantity with a unit and a
    // price at once. Ten thousand copies give a pattern that backtracks as many places to start
    // over; the line ends up 200,005 characters long.
    QString longLine = QStringLiteral("Rice ");
    while (longLine.size() < 200000)
        longLine += QStringLiteral("CGST 5% 12 pcs rs 4 ");
    // About a million characters of short digit groups without a line break, so the text walk
    // meets them as one line.
    QString digits;
    digits.reserve(1 << 20);
    while (digits.size() < (1 << 20))
        digits += QStringLiteral("1234 5 ");
    // Both row parsers must give up on the line and return nothing. For the calls after these two
    // the result does not matter, only that they return.
    EXPECT_FALSE(H::parseTabularInvoiceLine(longLine));
    EXPECT_FALSE(H::parseIndianGstTableRow(longLine));
    (void)H::extractItemsFromOcrText(longLine + QLatin1Char('\n') + digits);
    (void)H::parseTaxRate(longLine);
    (void)H::extractPackDetailsAndTax(longLine);
    (void)H::extractMetadataAndCleanName(longLine);
}

} // namespace
