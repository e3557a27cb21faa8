// The question executor: parse, look the intent up, answer at once or on the pool.
#include "features/assistant/services/execution_ai_executor.h"

#include "core/database/database_helper.h"
#include "core/database/record_owner.h"
#include "features/assistant/domain/execution_ai_parser.h"
#include "features/assistant/services/ai_answer_error.h"
#include "features/assistant/services/execution_ai_dispatch.h"

#include <QtConcurrent/QtConcurrentRun>
#include <QtCore/QThreadPool>

namespace tarvello {

ExecutionAiExecutor::ExecutionAiExecutor()
    : ExecutionAiExecutor(Deps {})
{ }

// Fills in each dependency left empty, so execute() can call all four without checking. A caller
// may replace just one, such as the database, and keep the usual rest.
ExecutionAiExecutor::ExecutionAiExecutor(Deps deps)
    : _deps(std::move(deps))
{
    // The connection is looked up at each question and not here, so a change of account between
    // two questions is picked up.
    if (!_deps.database)
        _deps.database = [] { return DatabaseHelper::instance().database(); };
    if (!_deps.ownerId)
        _deps.ownerId = [] { return currentUserId(); };
    if (!_deps.pool)
        _deps.pool = QThreadPool::globalInstance();
    if (!_deps.dispatch)
        _deps.dispatch = &aiDispatchEntry;
}

QFuture<AiQueryResult> ExecutionAiExecutor::execute(const QString &query, const QString &currencySymbol) const
{
    const ParsedAiIntent parsed = ExecutionAiParser::parse(query);
    const AiDispatchEntry *entry = _deps.dispatch(parsed.intent);
    // An index without a value is never parsed; it would get the fallback answer.
    if (!entry)
        entry = _deps.dispatch(AiIntent::unknown);
    // A custom dispatch must have an entry for AiIntent::unknown, since the result of the second
    // lookup is used unchecked. Fixed handlers run on the calling thread and outside the error
    // conversion below.
    if (entry->fixed)
        return QtFuture::makeReadyFuture(entry->fixed(parsed, query));

    // Everything is captured by value, because the worker may still run after the executor or the
    // caller's strings are gone.
    return QtConcurrent::run(_deps.pool,
        [database = _deps.database, ownerId = _deps.ownerId, handler = entry->data, parsed, query, currencySymbol] {
            try {
                // The connection is opened here, on the worker thread, and before the owner id is
                // read.
                AiHandlerContext context { parsed, database(), QString(), CurrencyFormatter(currencySymbol), query };
                context.ownerId = ownerId();
                return handler(context);
            } catch (const AiAnswerError &) {
                // Passed on unchanged, so its own sentence is not wrapped a second time.
                throw;
            } catch (const std::exception &error) {
                throw AiAnswerError(QString::fromUtf8(error.what()));
            }
        });
}

} // namespace tarvello
