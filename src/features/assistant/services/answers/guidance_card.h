// A guidance card: fixed texts in their language forms, four rows and one navigate button.
// Such a card reads nothing and cannot fail. Also the marks of figures the books did not give.
#pragma once

#include "features/assistant/services/ai_answer_support.h"

#include <array>

namespace tarvello::detail {

struct AiRowText
{
    AiText label;
    AiText detail;
    AiText value;
};

struct AiGuidanceCard
{
    AiText title;
    AiText headline;
    AiText description;
    std::array<AiRowText, 4> rows;
    AiText button;
    const char *target = "/";
    AiColor color = 0;
    const char *icon = "info";
};

// How a card marks a figure that the books did not give: a sample shown in their place,
// or an estimate of the program's own.
inline constexpr AiText kAiExamplePrefix { "Example: ", "उदाहरण: " };
inline constexpr AiText kAiExampleMark { " (example)", " (उदाहरण)" };
inline constexpr AiText kAiEstimateMark { " (estimate)", " (अनुमान)" };

// The card of `texts` in the question's language, answering the context's question.
AiQueryResult aiGuidanceAnswer(const AiHandlerContext &context, const AiGuidanceCard &texts);

} // namespace tarvello::detail
