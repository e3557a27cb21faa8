// The answer card records: what a card built with only its required fields holds.
#include "features/assistant/domain/ai_query_result.h"

#include <gtest/gtest.h>

namespace tarvello {
namespace {

// Sets the six fields below and leaves the others to their defaults, which the first test reads.
// Filling in more here would defeat that test.
AiQueryResult plainCard()
{
    return AiQueryResult { .query = QStringLiteral("sales"),
        .title = QStringLiteral("Today's Sales"),
        .headline = QStringLiteral("₹0"),
        .description = QStringLiteral("No sales yet"),
        .icon = QStringLiteral("trending_up"),
        .color = 0xFF10B981 };
}

TEST(AiQueryResult, OptionalPartsDefaultToEmptyListsAndAbsentExtraction)
{
    const AiQueryResult card = plainCard();
    EXPECT_TRUE(card.breakdownItems.isEmpty());
    EXPECT_TRUE(card.actions.isEmpty());
    // An explicit conversion to bool tests for presence alone, without reading the extraction.
    EXPECT_FALSE(static_cast<bool>(card.extractedProducts));
    EXPECT_FALSE(card.sourceFileName.has_value());
    EXPECT_FALSE(static_cast<bool>(card.extractedMetadata));
}

TEST(AiQueryResult, RowWithoutDetailBadgeOrAction)
{
    // A row needs just a label and a value; the other parts must be absent, not empty texts.
    const AiBreakdownItem row { .label = QStringLiteral("Ravi"), .value = QStringLiteral("₹500") };
    EXPECT_FALSE(row.detail.has_value());
    EXPECT_FALSE(row.badge.has_value());
    EXPECT_FALSE(row.action.has_value());
}

TEST(AiQueryResult, ButtonWithoutColourTakesTheCards)
{
    const AiQueryResult card = plainCard();
    AiAction button { .label = QStringLiteral("Open"), .type = AiActionType::navigate, .target = QStringLiteral("/") };
    // With no colour of its own the button takes the one passed in. Once 0xFF25D366 is set below,
    // that colour wins over the card's.
    EXPECT_EQ(button.colorOn(card.color), card.color);
    EXPECT_FALSE(button.message.has_value());
    button.color = 0xFF25D366;
    EXPECT_EQ(button.colorOn(card.color), 0xFF25D366u);
}

TEST(AiQueryResult, QuestionBubbleOnlyForARealQuestion)
{
    AiQueryResult card = plainCard();
    EXPECT_TRUE(card.showsQuestion());
    // A plain "hi" gets no bubble, and neither does an empty question. "hi there" does, so the
    // whole text is compared and not its beginning.
    card.query = QStringLiteral("hi");
    EXPECT_FALSE(card.showsQuestion());
    card.query.clear();
    EXPECT_FALSE(card.showsQuestion());
    card.query = QStringLiteral("hi there");
    EXPECT_TRUE(card.showsQuestion());
}

} // namespace
} // namespace tarvello
