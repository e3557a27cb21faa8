// The readers of one Word bill cell: headings, cleaned fields, prices, dates, quantities
// and pack details.
#include "core/services/document/docx_field_readers.h"

#include "support/test_support.h"

using namespace tarvello;
using namespace tarvello::test;

namespace {

// Gives local time at 00:00, the value expected of a cell that holds only a date. Two QDateTime
// values are equal only when they mark the same instant, so a reader that returned noon of the
// right day would fail its row.
QDateTime midnight(int year, int month, int dayOfMonth)
{
    return QDateTime(QDate(year, month, dayOfMonth), QTime(0, 0));
}

struct HeaderCase
{
    const char *name;
    const char *text;
    bool ignored;
};

class IgnoredHeaderTest : public ::testing::TestWithParam<HeaderCase>
{
};

TEST_P(IgnoredHeaderTest, KnowsHeadingsAndBoilerPlate)
{
    // The bytes are decoded as UTF-8 so that a row may hold characters outside ASCII.
    EXPECT_EQ(DocxExtractor::isIgnoredHeader(QString::fromUtf8(GetParam().text)), GetParam().ignored);
}

// The pairs show where a phrase match ends. "contact" alone and "Contact Number 98765" are
// ignored, yet "Contact Lens Solution" and "Phone Case" stay products. "Total:" is ignored, but
// "Totalizer Pump" is not, so a phrase counts only as whole words. Text made of spaces is ignored
// as well.
INSTANTIATE_TEST_SUITE_P(Texts, IgnoredHeaderTest,
    ::testing::Values(HeaderCase { "TotalColon", "Total:", true }, HeaderCase { "GrandTotal", "Grand Total", true },
        HeaderCase { "ItemName", "Item Name", true }, HeaderCase { "Contact", "contact", true },
        HeaderCase { "ContactLens", "Contact Lens Solution", false }, HeaderCase { "PhoneCase", "Phone Case", false },
        HeaderCase { "ContactNumberLabel", "Contact Number 98765", true }, HeaderCase { "Blank", "   ", true },
        HeaderCase { "EndsWithPhrase", "Monthly Price List", true },
        HeaderCase { "StartsWithColon", "Notes: keep dry", true }, HeaderCase { "Product", "Paracetamol 500", false },
        HeaderCase { "InsideAWord", "Totalizer Pump", false }),
    CaseNamed());

TEST(CleanField, TrimsAndDropsPlaceholders)
{
    // Case makes no difference to the placeholder. Empty and all-space cells give nullopt rather
    // than an empty string, so a caller has one test for "no value".
    for (const char *blank : { "N/A", "na", "-", "--", "", "  " })
        EXPECT_EQ(DocxExtractor::cleanField(QString::fromLatin1(blank)), std::nullopt) << blank;
    // A code of 13 digits stays text and loses only its outer spaces.
    EXPECT_EQ(DocxExtractor::cleanField(QStringLiteral("  8901234567890 ")), QStringLiteral("8901234567890"));
}

struct PriceCase
{
    const char *name;
    const char *text;
    // nullopt means that no price could be read, which differs from a price of 0.
    std::optional<double> expected;
};

class DocxPriceTest : public ::testing::TestWithParam<PriceCase>
{
};

TEST_P(DocxPriceTest, ReadsPriceCells)
{
    // The comparison is exact. It works because 1250.5, -12.5 and the other expected values have
    // exact binary forms; a new row such as 0.1 needs the reader to give the very double of the
    // literal.
    EXPECT_EQ(DocxExtractor::parsePrice(QString::fromUtf8(GetParam().text)), GetParam().expected);
}

// "₹1,250.50" loses its sign and group comma and reads as 1250.5, and the dot of "Rs." goes with
// the label instead of acting as a decimal point. A minus sign is kept. 1e400 is beyond the range
// of a double, so it must give nullopt and not infinity.
INSTANTIATE_TEST_SUITE_P(Cells, DocxPriceTest,
    ::testing::Values(PriceCase { "Rupees", "₹1,250.50", 1250.5 }, PriceCase { "RsDot", "Rs. 99", 99.0 },
        PriceCase { "NA", "N/A", std::nullopt }, PriceCase { "Signed", "-12.5", -12.5 },
        PriceCase { "Exponent", "1.5e2", 150.0 }, PriceCase { "Dollar", "$ 7", 7.0 },
        PriceCase { "Text", "twelve", std::nullopt }, PriceCase { "Infinite", "1e400", std::nullopt }),
    CaseNamed());

struct DocxDateCase
{
    const char *name;
    const char *text;
    std::optional<QDateTime> expected;
};

class DocxDateTest : public ::testing::TestWithParam<DocxDateCase>
{
};

TEST_P(DocxDateTest, ReadsDateCells)
{
    EXPECT_EQ(DocxExtractor::parseDate(QString::fromUtf8(GetParam().text)), GetParam().expected);
}

// With two leading numbers the day comes first: 05/04/2025 is 5 April. Only when the second is
// above 12 does the order turn, so 05/14/2025 is 14 May, while 13/13/2025 fits neither order. A
// month name with a year gives the first of that month, but "03/26" and "03/2026" give nothing. A
// two-digit year such as 25 becomes 2025, and a time in the cell is kept.
INSTANTIATE_TEST_SUITE_P(Cells, DocxDateTest,
    ::testing::Values(DocxDateCase { "MonthWord", "15-Mar-25", midnight(2025, 3, 15) },
        DocxDateCase { "Sept", "15 Sept 2025", std::nullopt },
        DocxDateCase { "NumericMonthYear", "03/26", std::nullopt },
        DocxDateCase { "SecondAboveTwelve", "05/14/2025", midnight(2025, 5, 14) },
        DocxDateCase { "DayFirst", "05/04/2025", midnight(2025, 4, 5) },
        DocxDateCase { "MonthNameYear", "Mar 2026", midnight(2026, 3, 1) },
        DocxDateCase { "MonthNameDashYear", "Mar-2026", midnight(2026, 3, 1) },
        DocxDateCase { "SeptYear", "Sept 2026", std::nullopt },
        DocxDateCase { "DecWord", "31-Dec-25", midnight(2025, 12, 31) },
        DocxDateCase { "Iso", "2025-03-31", midnight(2025, 3, 31) },
        DocxDateCase { "IsoSpaceTime", "2025-03-31 10:15:00", QDateTime(QDate(2025, 3, 31), QTime(10, 15)) },
        DocxDateCase { "IsoBasic", "20250331", midnight(2025, 3, 31) },
        DocxDateCase { "NumberMonthYear", "03/2026", std::nullopt },
        DocxDateCase { "ThreeDigitYear", "01/02/125", midnight(125, 2, 1) },
        // Impossible days and months are refused, never rolled into the next month.
        DocxDateCase { "Feb31", "31/02/2025", std::nullopt }, DocxDateCase { "Day0", "0-Mar-25", std::nullopt },
        DocxDateCase { "Month13", "13/13/2025", std::nullopt }, DocxDateCase { "Apr31", "31.04.2025", std::nullopt },
        DocxDateCase { "Placeholder", "--", std::nullopt }),
    CaseNamed());

struct QuantityCase
{
    const char *name;
    const char *text;
    // Must be checked before the value is used: "box" has no number and still yields 1, which
    // looks like a real count of one.
    bool matched;
    double value;
    // nullopt when the cell names no unit; this reader adds no default such as "pcs".
    std::optional<QString> unit;
};

class NumberAndUnitTest : public ::testing::TestWithParam<QuantityCase>
{
};

TEST_P(NumberAndUnitTest, ReadsQuantityCells)
{
    const DocxExtractor::ParsedQty parsed = DocxExtractor::extractNumberAndUnit(QString::fromUtf8(GetParam().text));
    EXPECT_EQ(parsed.matched, GetParam().matched);
    EXPECT_DOUBLE_EQ(parsed.value, GetParam().value);
    EXPECT_EQ(parsed.unit, GetParam().unit);
}

// Groups after the first comma may have two or three digits, but the last needs three: "1,20,000"
// is 120000, while "1,2000" is no grouping and reads as 1. Units come back in lower case, so
// "3.5Kg" gives "kg". "0 pcs" is a match with value 0, not the fallback of 1.
INSTANTIATE_TEST_SUITE_P(Cells, NumberAndUnitTest,
    ::testing::Values(QuantityCase { "QtyLabel", "Qty: 12 strips", true, 12, QStringLiteral("strips") },
        QuantityCase { "Grouped", "1,200", true, 1200, std::nullopt },
        QuantityCase { "IndianGrouped", "1,20,000 pcs", true, 120000, QStringLiteral("pcs") },
        QuantityCase { "WesternGrouped", "1,200,000", true, 1200000, std::nullopt },
        QuantityCase { "GroupedDecimal", "1,200.5 kg", true, 1200.5, QStringLiteral("kg") },
        QuantityCase { "NoGroup", "1,2000", true, 1, std::nullopt },
        QuantityCase { "NoUnit", "box", false, 1, std::nullopt },
        QuantityCase { "StockLabel", "stock=3.5Kg", true, 3.5, QStringLiteral("kg") },
        QuantityCase { "Zero", "0 pcs", true, 0, QStringLiteral("pcs") }),
    CaseNamed());

TEST(DocxPackDetails, ReadsShortAndNamedPacks)
{
    // "10's" names no unit, so the pack falls back to tablets. The total rate is the sum of the
    // two halves, 6 + 6 = 12.
    const PackDetails paracetamol
        = DocxExtractor::extractPackDetailsAndTax(QStringLiteral("Paracetamol 10's CGST 6% SGST 6%"));
    EXPECT_EQ(paracetamol.packCount, 10.0);
    EXPECT_EQ(paracetamol.secondaryUnit, QStringLiteral("tablet"));
    EXPECT_EQ(paracetamol.cgstRate, 6.0);
    EXPECT_EQ(paracetamol.sgstRate, 6.0);
    EXPECT_EQ(paracetamol.taxRate, 12.0);

    // The plural word in the text comes back as the singular unit.
    const PackDetails tablets = DocxExtractor::extractPackDetailsAndTax(QStringLiteral("10 Tablets"));
    EXPECT_EQ(tablets.packCount, 10.0);
    EXPECT_EQ(tablets.secondaryUnit, QStringLiteral("tablet"));

    // 100ml is a volume and must not become a pack count. A single GST rate fills the total alone;
    // it is not split into halves.
    const PackDetails syrup = DocxExtractor::extractPackDetailsAndTax(QStringLiteral("Syrup 100ml GST 12%"));
    EXPECT_EQ(syrup.packCount, std::nullopt);
    EXPECT_EQ(syrup.taxRate, 12.0);
    EXPECT_EQ(syrup.cgstRate, std::nullopt);

    // "caps" overrides the tablet fallback of the short form.
    EXPECT_EQ(DocxExtractor::extractPackDetailsAndTax(QStringLiteral("Omeprazole caps 15's")).secondaryUnit,
        QStringLiteral("capsule"));
    // A named pack wins over the short form.
    const PackDetails both = DocxExtractor::extractPackDetailsAndTax(QStringLiteral("Strip 10's of 15 capsules"));
    EXPECT_EQ(both.packCount, 15.0);
    EXPECT_EQ(both.secondaryUnit, QStringLiteral("capsule"));
}

} // namespace
