/*
 * Provides the shared record for an empty question, built on the first call and returned by
 * reference.
 */
#include "features/assistant/domain/parsed_ai_intent.h"

namespace tarvello {

const ParsedAiIntent &ParsedAiIntent::emptyQuestion()
{
    static const ParsedAiIntent record { AiIntent::unknown, AiTimeframe::today, AiLanguage::hinglish, {}, {} };
    return record;
}

} // namespace tarvello
