// What one typed question asks: the outcome of ExecutionAiParser::parse.
#pragma once

#include "features/assistant/domain/ai_enums.h"

#include <QtCore/QString>

#include <optional>

namespace tarvello {

struct ParsedAiIntent
{
    AiIntent intent = AiIntent::unknown;
    AiTimeframe timeframe = AiTimeframe::today;
    AiLanguage language = AiLanguage::hinglish;
    // Only for customerStatement and customerSpecific: the customer named in the question.
    std::optional<QString> customerName;
    // Only for navigateAction: the screen to open.
    std::optional<QString> route;

    bool operator==(const ParsedAiIntent &other) const = default;

    // The one record every question that is empty after normalisation yields:
    // unknown, today, hinglish, no name, no route.
    static const ParsedAiIntent &emptyQuestion();
};

} // namespace tarvello
