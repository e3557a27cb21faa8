// What an answer handler is given, and the two shapes of handler the executor runs.
#pragma once

#include "core/utils/currency_formatter.h"
#include "features/assistant/domain/ai_query_result.h"
#include "features/assistant/domain/parsed_ai_intent.h"

#include <QtCore/QString>

#include <memory>

namespace tarvello {

namespace sqlite {
class Database;
}

// Everything a handler that reads the books needs, built by the executor per question.
struct AiHandlerContext
{
    ParsedAiIntent parsed;
    // The signed-in account's open connection (shared; safe to use from this thread).
    std::shared_ptr<sqlite::Database> database;
    // The owner id that scopes every owned query.
    QString ownerId;
    // The settings' currency symbol, no decimals, grouping in threes.
    CurrencyFormatter money;
    // The question as asked: the card's `query`.
    QString question;
};

// A handler that answers from the books. Synchronous: the executor runs it off the UI
// thread. Throws (std::exception) when a query fails; the caller then gets no card.
using AiDataHandler = AiQueryResult (*)(const AiHandlerContext &context);

// A handler that answers at once from fixed texts, touching no database; never throws.
using AiFixedHandler = AiQueryResult (*)(const ParsedAiIntent &parsed, const QString &question);

} // namespace tarvello
