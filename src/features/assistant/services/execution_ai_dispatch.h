// Which handler answers which intent: one entry per AiIntent value, looked up by value.
#pragma once

#include "features/assistant/services/ai_handler_context.h"

#include <span>

namespace tarvello {

// Exactly one of `data` and `fixed` is set.
struct AiDispatchEntry
{
    AiIntent intent;
    AiDataHandler data = nullptr;
    AiFixedHandler fixed = nullptr;
};

// Every entry, in intent order.
std::span<const AiDispatchEntry> aiDispatchTable();

// The entry of `intent`; null for an index that no value has.
const AiDispatchEntry *aiDispatchEntry(AiIntent intent);

// The card of an answer that cannot be given yet, in the question's language.
AiQueryResult aiAnswerNotAvailable(const ParsedAiIntent &parsed, const QString &question);
// The same, as a data handler (it reads nothing).
AiQueryResult aiDataAnswerNotAvailable(const AiHandlerContext &context);

} // namespace tarvello
