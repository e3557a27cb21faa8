// The stop points' per-thread scope.
#include "more/data/migration_stop_point.h"
#include "more/data/migration_thread_share.h"

namespace tarvello {

namespace {

thread_local MigrationStopPointScope *currentScope = nullptr;
thread_local bool raised = false;

} // namespace

MigrationStopPointScope::MigrationStopPointScope(std::function<void()> check)
    : _check(std::move(check))
    , _outer(currentScope)
{
    // Scopes form a per-thread chain through _outer, so they must end in reverse order on the
    // thread that made them; otherwise currentScope would point at a dead scope.
    currentScope = this;
    raised = false;
}

MigrationStopPointScope::~MigrationStopPointScope()
{
    currentScope = _outer;
    raised = false;
}

void migrationStopPoint()
{
    migrationYieldPoint();
    if (!currentScope || !currentScope->_check)
        return;
    try {
        currentScope->_check();
    } catch (...) {
        // Set before the rethrow, so a reader's catch block can tell a stop from a parse failure.
        raised = true;
        throw;
    }
}

bool migrationStopRaised()
{
    return raised;
}

} // namespace tarvello
