// The style names of invoice design numbers.
#include "core/models/invoice_template_design.h"

#include "support/test_support.h"

#include <QtCore/QSet>

#include <climits>

using namespace tarvello;

namespace {

// Checks how one design number, of either sign, picks a header, a table and a totals style. The
// expected rows fit a header that changes with each number, a table that changes every five and
// totals that change every twenty-five, so 7 gives the third header with the second table, and 50
// starts the cycle again.
TEST(InvoiceTemplateDesign, NamesTheThreeStylesOfEachNumber)
{
    const struct
    {
        int index;
        const char *header, *table, *totals;
    } cases[] = {
        { 0, "Business masthead", "Full grid", "Two-column totals" },
        { 7, "Centered header", "Open ledger", "Two-column totals" },
        { 26, "Side-rail header", "Full grid", "Wide summary column" },
        { 49, "Editorial header", "Wide-item ledger", "Wide summary column" },
        { 50, "Business masthead", "Full grid", "Two-column totals" },
        { -1, "Editorial header", "Full grid", "Two-column totals" },
        { -26, "Editorial header", "Full grid", "Wide summary column" },
    };
    for (const auto &c : cases) {
        const InvoiceTemplateDesign design { c.index };
        EXPECT_EQ(design.headerLabel(), QString::fromUtf8(c.header)) << c.index;
        EXPECT_EQ(design.tableLabel(), QString::fromUtf8(c.table)) << c.index;
        EXPECT_EQ(design.totalsLabel(), QString::fromUtf8(c.totals)) << c.index;
    }
}

// A set drops duplicates, so a size of 50 proves that no two numbers from 0 to 49 share a
// combination.
TEST(InvoiceTemplateDesign, FiftyDesignsCoverEveryCombinationOnce)
{
    QSet<QString> combinations;
    for (int n = 0; n < 50; ++n) {
        const InvoiceTemplateDesign design { n };
        combinations.insert(design.headerLabel() + u'|' + design.tableLabel() + u'|' + design.totalsLabel());
    }
    EXPECT_EQ(combinations.size(), 50);
}

TEST(InvoiceTemplateDesign, ExtremeNumbersStillNameValidStyles)
{
    // INT_MIN has no positive counterpart in int, so a lookup that simply negated it would
    // overflow.
    for (int n : { INT_MIN, INT_MIN + 1, INT_MAX }) {
        const InvoiceTemplateDesign design { n };
        EXPECT_FALSE(design.headerLabel().isEmpty());
        EXPECT_FALSE(design.tableLabel().isEmpty());
        EXPECT_FALSE(design.totalsLabel().isEmpty());
    }
}

} // namespace
