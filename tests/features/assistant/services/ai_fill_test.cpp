// The answer texts' placeholders, and the singular a count of one takes.
#include "features/assistant/services/ai_answer_support.h"

#include <gtest/gtest.h>

namespace tarvello {
namespace {

// One row: the text with its placeholder, the value put in for {count}, and the sentence expected.
struct FillCase
{
    const char *text;
    const char *count;
    const char *shown;
};

TEST(AiFill, ACountOfOneTakesTheSingularOfTheNounItCounts)
{
    // Only the value 1 changes the noun: 0 and 2 keep the plural, and so does 11, although it
    // starts with the same digit. A verb after the noun follows it, as in "Items Need" to "Item
    // Needs". The noun may stand a little way off: "bills" is the third word after the count and
    // changes, while "items" is the sixth in the loyal items row and stays.
    const FillCase cases[] = {
        { "{count} unpaid customer bills to collect", "1", "1 unpaid customer bill to collect" },
        { "{count} unpaid customer bills to collect", "2", "2 unpaid customer bills to collect" },
        { "{count} unpaid customer bills to collect", "0", "0 unpaid customer bills to collect" },
        { "{count} Items Need Reordering", "1", "1 Item Needs Reordering" },
        { "{count} Customers Need Re-Engagement", "1", "1 Customer Needs Re-Engagement" },
        { "{count} Batches Near Expiry", "1", "1 Batch Near Expiry" },
        { "Tax collected across {count} invoices", "1", "Tax collected across 1 invoice" },
        { "{count} categories active", "1", "1 category active" },
        { "{count} days overdue", "1", "1 day overdue" },
        { "{count} days overdue", "11", "11 days overdue" },
        { "{count} orders served", "1", "1 order served" },
        { "{count} units sold", "1", "1 unit sold" },
        { "{count} SKUs", "1", "1 SKU" },
        { "{count} Units", "1", "1 Unit" },
        { "⚡ {count} unique barcodes auto-generated!", "1", "⚡ 1 unique barcode auto-generated!" },
        { "{count} Products Found", "1", "1 Product Found" },
        { "{count} Products Found", "0", "0 Products Found" },
        // Hinglish takes the same nouns; Hindi, whose noun does not change, stays.
        { "Aaj {count} bills bane.", "1", "Aaj 1 bill bane." },
        { "{count} बाकी बिल", "1", "1 बाकी बिल" },
        // Only a noun within a few words of the count is its noun.
        { "{count} of the shop's many loyal items", "1", "1 of the shop's many loyal items" },
        { "{count} invoices • Total Sales: {total}", "1", "1 invoice • Total Sales: ₹10" },
    };
    for (const FillCase &c : cases) {
        // Names the text in a failure, since the rows share one assertion.
        SCOPED_TRACE(c.text);
        // {total} is supplied for each row though just one text uses it, so a value without a
        // placeholder must do no harm.
        EXPECT_EQ(aiFill(QString::fromUtf8(c.text),
                      { { "count", QString::fromLatin1(c.count) }, { "total", QStringLiteral("₹10") } }),
            QString::fromUtf8(c.shown));
    }
}

TEST(AiFill, EachCountGoesWithItsOwnNoun)
{
    // The 1 belongs to {discounted} and "invoices" follows the 4, so the plural must stay even
    // though a 1 stands earlier in the sentence.
    EXPECT_EQ(aiFill(QStringLiteral("{discounted} out of {count} invoices had discounts"),
                  { { "discounted", QStringLiteral("1") }, { "count", QStringLiteral("4") } }),
        QStringLiteral("1 out of 4 invoices had discounts"));
    // The other way round: 3 keeps "purchases", while 1 turns "suppliers" singular across the word
    // "active". The placeholder's name plays no part, as {k} works like {count}.
    EXPECT_EQ(aiFill(QStringLiteral("{count} purchases recorded • {k} active suppliers"),
                  { { "count", QStringLiteral("3") }, { "k", QStringLiteral("1") } }),
        QStringLiteral("3 purchases recorded • 1 active supplier"));
}

} // namespace
} // namespace tarvello
