// Stop points inside the in-memory readers: a file read whole can take seconds to parse, too
// long for a quit to wait for the file's next hand-over to the store.
#pragma once

#include <functional>

namespace tarvello {

// While it lives, migrationStopPoint() on this thread runs `check`, which throws to stop the
// run (the extraction's own stop). Scopes nest; the innermost one counts.
class MigrationStopPointScope
{
public:
    explicit MigrationStopPointScope(std::function<void()> check);
    ~MigrationStopPointScope();
    MigrationStopPointScope(const MigrationStopPointScope &) = delete;
    MigrationStopPointScope &operator=(const MigrationStopPointScope &) = delete;

private:
    friend void migrationStopPoint();
    std::function<void()> _check;
    MigrationStopPointScope *_outer;
};

// Called by long reader loops every few thousand rows; does nothing outside a scope. What the
// check throws passes through: readers that turn failures into warnings rethrow it when
// migrationStopRaised() says so.
void migrationStopPoint();
// Whether a stop point on this thread has thrown since its scope began.
bool migrationStopRaised();

} // namespace tarvello
