// The GST state table and its look-up by code.
#include "core/models/gst_state.h"

#include "support/test_support.h"

using namespace tarvello;

namespace {

// Checks the table of GST states as a whole, then looks up single codes in it, and finally checks
// the text form of the supply types. The look-up cases run through one parameterised test, where a
// null expected name means that no row may be found.
TEST(GstState, TableHoldsThe38CodesInOrderWithFiveUnionTerritories)
{
    const auto &rows = GstState::all();
    ASSERT_EQ(rows.size(), 38);
    QStringList territories;
    for (qsizetype i = 0; i < rows.size(); ++i) {
        if (i > 0) {
            // Strictly less, so a duplicate code fails as well as a wrong order. As each code has
            // two characters, text order matches numeric order.
            EXPECT_LT(rows[i - 1].code, rows[i].code);
        }
        EXPECT_EQ(rows[i].code.size(), 2);
        if (rows[i].isUnionTerritory)
            territories << rows[i].code;
    }
    // Delhi (07) and Puducherry (34) are not flagged in this table, and the look-up cases below
    // expect the same.
    EXPECT_EQ(territories,
        (QStringList { QStringLiteral("04"), QStringLiteral("26"), QStringLiteral("31"), QStringLiteral("35"),
            QStringLiteral("38") }));
    EXPECT_EQ(rows.first().name, QStringLiteral("Jammu & Kashmir"));
    EXPECT_EQ(rows.last().code, QStringLiteral("97"));
}

struct CodeCase
{
    const char *input;
    const char *expectedName; // nullptr: no row
    bool unionTerritory;
};

void PrintTo(const CodeCase &c, std::ostream *os)
{
    *os << '"' << c.input << '"';
}

class FromCode : public ::testing::TestWithParam<CodeCase>
{
};

TEST_P(FromCode, FindsTheRow)
{
    const CodeCase &c = GetParam();
    const GstState *row = GstState::fromCode(QString::fromUtf8(c.input));
    if (!c.expectedName) {
        EXPECT_EQ(row, nullptr) << c.input;
        return;
    }
    ASSERT_NE(row, nullptr) << c.input;
    EXPECT_EQ(row->name, QString::fromUtf8(c.expectedName));
    EXPECT_EQ(row->isUnionTerritory, c.unionTerritory);
}

// Surrounding blanks are trimmed, so " 27 " finds Maharashtra, but digits are neither padded nor
// stripped: "7" and "007" do not find 07. GoogleTest needs unique names without blanks or symbols,
// hence the index passed along with the input.
INSTANTIATE_TEST_SUITE_P(GstState, FromCode,
    ::testing::Values(CodeCase { "", nullptr, false }, CodeCase { "   ", nullptr, false },
        CodeCase { "25", nullptr, false }, CodeCase { "7", nullptr, false }, CodeCase { "007", nullptr, false },
        CodeCase { "99", nullptr, false }, CodeCase { "ab", nullptr, false }, CodeCase { "27", "Maharashtra", false },
        CodeCase { " 27 ", "Maharashtra", false }, CodeCase { "\t04 ", "Chandigarh", true },
        CodeCase { "28", "Andhra Pradesh (Old)", false },
        CodeCase { "26", "Dadra & Nagar Haveli and Daman & Diu", true }, CodeCase { "07", "Delhi", false },
        CodeCase { "34", "Puducherry", false }, CodeCase { "38", "Ladakh", true },
        CodeCase { "97", "Other Territory", false }),
    [](const ::testing::TestParamInfo<CodeCase> &row) { return test::paramCaseName(row.index, row.param.input); });

TEST(GstSupplyType, TextFormIsTypeDotValue)
{
    EXPECT_EQ(toString(GstSupplyType::intraState), QStringLiteral("GstSupplyType.intraState"));
    EXPECT_EQ(toString(GstSupplyType::interState), QStringLiteral("GstSupplyType.interState"));
    EXPECT_EQ(toString(GstSupplyType::unknown), QStringLiteral("GstSupplyType.unknown"));
}

} // namespace
