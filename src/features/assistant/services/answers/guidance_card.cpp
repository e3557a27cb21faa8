// Guidance cards from their text tables.
#include "features/assistant/services/answers/guidance_card.h"

#include "features/assistant/services/ai_handler_context.h"

namespace tarvello::detail {

// Turns a constant table of texts into a finished card: takes each text in the question's
// language, adds one breakdown row per table row and closes with the navigate button.
AiQueryResult aiGuidanceAnswer(const AiHandlerContext &context, const AiGuidanceCard &texts)
{
    const AiLanguage language = context.parsed.language;
    // The table holds plain char pointers, so it can be constexpr; they become QString only here.
    AiQueryResult card = aiCard(context, texts.color, QString::fromUtf8(texts.icon));
    card.title = texts.title.in(language);
    card.headline = texts.headline.in(language);
    card.description = texts.description.in(language);
    for (const AiRowText &row : texts.rows)
        card.breakdownItems.append(aiRow(row.label.in(language), row.detail.in(language), row.value.in(language)));
    card.actions.append(aiNavigateButton(texts.button.in(language), QString::fromUtf8(texts.target)));
    return card;
}

} // namespace tarvello::detail
