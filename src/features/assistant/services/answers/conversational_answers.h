// The answers that need no books: the fallback, help, the assistant's introduction, small
// talk, thanks for praise, the greetings, the one-button screen opener and the four sets of
// strategy tips. Each is a fixed card in the question's language, built at once; none
// opens the database and none can fail.
#pragma once

#include "features/assistant/domain/parsed_ai_intent.h"
#include "features/assistant/services/answers/guidance_card.h"

#include <span>

namespace tarvello::detail {

// The pictures these cards name, in the icon set of the panel.
namespace ai_icon {
inline constexpr const char *kLightBulb = "lightbulb";
inline constexpr const char *kQuestionCircle = "help_outline";
inline constexpr const char *kAwardBadge = "workspace_premium";
inline constexpr const char *kChatBubble = "chat_bubble";
inline constexpr const char *kHeart = "favorite";
inline constexpr const char *kSmile = "sentiment_satisfied";
inline constexpr const char *kSun = "wb_sunny";
inline constexpr const char *kMoon = "nightlight";
inline constexpr const char *kWavingHand = "waving_hand";
inline constexpr const char *kLightning = "flash_on";
inline constexpr const char *kPlus = "add";
inline constexpr const char *kPlusCircle = "add_circle";
inline constexpr const char *kForwardArrow = "arrow_forward";
inline constexpr const char *kHealthShield = "health_and_safety";
inline constexpr const char *kRisingTrend = "trending_up";
inline constexpr const char *kOpenBook = "menu_book";
inline constexpr const char *kWallet = "account_balance_wallet";
inline constexpr const char *kPiggyBank = "savings";
inline constexpr const char *kReceipt = "receipt_long";
inline constexpr const char *kBarChart = "bar_chart";
inline constexpr const char *kClipboardTick = "assignment_turned_in";
} // namespace ai_icon

// One navigate button of a fixed card.
struct AiButtonText
{
    AiText label;
    const char *target = "/";
    AiColor color = 0;
    const char *icon = ai_icon::kForwardArrow;
};

// A fixed card: its texts in their three forms, its rows and buttons in order.
struct AiFixedCard
{
    AiText title;
    AiText headline;
    AiText description;
    std::span<const AiRowText> rows;
    std::span<const AiButtonText> buttons;
    AiColor color = 0;
    const char *icon = ai_icon::kLightBulb;
};

// `texts` in `language`, answering `question`.
AiQueryResult aiFixedAnswer(const AiFixedCard &texts, AiLanguage language, const QString &question);

// Whether `lowered` holds any of `words` anywhere, also inside a longer word.
bool aiHoldsAnyOf(const QString &lowered, std::span<const char *const> words);

// The handlers (AiFixedHandler): the parsed question gives the language (and the route).
AiQueryResult _executeUnknown(const ParsedAiIntent &parsed, const QString &question);
AiQueryResult _executeHelp(const ParsedAiIntent &parsed, const QString &question);
AiQueryResult _executeWhoAreYou(const ParsedAiIntent &parsed, const QString &question);
AiQueryResult _executeSmallTalk(const ParsedAiIntent &parsed, const QString &question);
AiQueryResult _executeAppreciation(const ParsedAiIntent &parsed, const QString &question);
// Picked by the first word group the lower-cased, trimmed question holds anywhere:
// how-are-you, thanks, morning, evening; else hello. The hour plays no part.
AiQueryResult _executeGreeting(const ParsedAiIntent &parsed, const QString &question);
// One navigate button to the parsed route ("/" when absent): "Create Now" for a route
// holding "add", "Open" otherwise.
AiQueryResult _executeNavigate(const ParsedAiIntent &parsed, const QString &question);
// Picked by the first word group the lower-cased question holds anywhere: dues recovery,
// sales growth, cost control; else the general set.
AiQueryResult _executePrakoriaNiti(const ParsedAiIntent &parsed, const QString &question);

} // namespace tarvello::detail
