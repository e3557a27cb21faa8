// The fixed indices and text forms are what the answering side dispatches on.
#include "features/assistant/domain/ai_enums.h"

#include "support/test_support.h"

#include <gtest/gtest.h>

using namespace tarvello;

// Pins the integer index of chosen values in four enumerations and the text toString gives for
// them. The indices are spot checks: a value inserted or removed ahead of a checked one shifts it
// and fails here. The text cases cover the form, and the last test covers numbers that belong to
// no value.
TEST(AiEnums, IndicesAreTheFixedContract)
{
    EXPECT_EQ(static_cast<int>(AiIntent::sales), 0);
    EXPECT_EQ(static_cast<int>(AiIntent::prakoriaNiti), 17);
    EXPECT_EQ(static_cast<int>(AiIntent::customerStatement), 26);
    EXPECT_EQ(static_cast<int>(AiIntent::badDebtProvisionAgingMatrix), 75);
    EXPECT_EQ(static_cast<int>(AiIntent::navigateAction), 76);
    EXPECT_EQ(static_cast<int>(AiIntent::greeting), 78);
    EXPECT_EQ(static_cast<int>(AiIntent::unknown), 83);
    EXPECT_EQ(static_cast<int>(AiLanguage::hindi), 2);
    EXPECT_EQ(static_cast<int>(AiTimeframe::allTime), 4);
    EXPECT_EQ(static_cast<int>(AiActionType::navigate), 2);
    EXPECT_EQ(static_cast<int>(AiActionType::askAgain), 3);
}

TEST(AiEnums, TextFormIsEnumerationDotValue)
{
    EXPECT_EQ(toString(AiIntent::sales), u"AiIntent.sales");
    EXPECT_EQ(toString(AiIntent::tdsTcsSection194QAudit), u"AiIntent.tdsTcsSection194QAudit");
    EXPECT_EQ(toString(AiIntent::navigateAction), u"AiIntent.navigateAction");
    EXPECT_EQ(toString(AiIntent::greeting), u"AiIntent.greeting");
    EXPECT_EQ(toString(AiIntent::unknown), u"AiIntent.unknown");
    EXPECT_EQ(toString(AiLanguage::hinglish), u"AiLanguage.hinglish");
    EXPECT_EQ(toString(AiTimeframe::thisWeek), u"AiTimeframe.thisWeek");
    EXPECT_EQ(toString(AiActionType::whatsapp), u"AiActionType.whatsapp");
    EXPECT_EQ(toString(AiActionType::askAgain), u"AiActionType.askAgain");
}

TEST(AiEnums, IndexWithoutValueHasNoTextForm)
{
    // 77 is the gap between navigateAction at 76 and greeting at 78, 84 is one past unknown, and 3
    // is one past hindi. An empty text lets a loop over all indices, like the one in intentOfSet,
    // cross the gap without a false match.
    EXPECT_TRUE(toString(static_cast<AiIntent>(77)).isEmpty());
    EXPECT_TRUE(toString(static_cast<AiIntent>(84)).isEmpty());
    EXPECT_TRUE(toString(static_cast<AiIntent>(-1)).isEmpty());
    EXPECT_TRUE(toString(static_cast<AiLanguage>(3)).isEmpty());
}
