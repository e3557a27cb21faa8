// The answer card's one rule of its own.
#include "features/assistant/domain/ai_query_result.h"

namespace tarvello {

bool AiQueryResult::showsQuestion() const
{
    return !query.isEmpty() && query != QLatin1String("hi");
}

} // namespace tarvello
