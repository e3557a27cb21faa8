// The assistant's answering side: one typed question becomes one answer card. The parser
// classifies it; the intent's handler answers, from fixed texts at once or from the books
// off the UI thread.
#pragma once

#include "features/assistant/domain/ai_query_result.h"
#include "features/assistant/services/ai_answer_support.h"

#include <QtCore/QFuture>
#include <QtCore/QString>

#include <functional>
#include <memory>
#include <optional>

class QThreadPool;

namespace tarvello {

namespace sqlite {
class Database;
}
struct AiDispatchEntry;

class ExecutionAiExecutor final
{
public:
    struct Deps
    {
        // The signed-in account's open connection; throws when it cannot be opened.
        // Default: DatabaseHelper::instance().database().
        std::function<std::shared_ptr<sqlite::Database>()> database;
        // The owner id of the signed-in account. Default: currentUserId() (record_owner.h).
        std::function<QString()> ownerId;
        // Where answers from the books run. Default: the global pool.
        QThreadPool *pool = nullptr;
        // The entry that answers an intent. Default: aiDispatchEntry (execution_ai_dispatch.h).
        std::function<const AiDispatchEntry *(AiIntent)> dispatch;
    };

    ExecutionAiExecutor();
    explicit ExecutionAiExecutor(Deps deps);

    // Answers `query` (as asked; the panel trims it) with amounts in `currencySymbol`.
    // Fixed-text intents give a finished future and never open the database; every other
    // intent opens it, reads the owner id and runs its handler on the pool. A failure to
    // open or a failing handler finishes the future with an AiAnswerError and no card.
    // Holds no state: calls may overlap.
    QFuture<AiQueryResult> execute(const QString &query, const QString &currencySymbol) const;

    // The period word that starts a figure's title ("Today's", "आज की", "Aaj Ka", ...).
    static QString _getTimeframeLabel(AiTimeframe timeframe, AiLanguage language);
    // The period's instants on the platform clock, or nothing for allTime.
    static std::optional<AiDateRange> _getDateRange(AiTimeframe timeframe);
    // The period as a bound condition on `column` (see AiPeriodFilter).
    static AiPeriodFilter _getPeriodFilter(AiTimeframe timeframe, const QString &column);

private:
    Deps _deps;
};

} // namespace tarvello
