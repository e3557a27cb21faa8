// The worker threads of the migration workspace, kept apart from the pool the screens share.
#pragma once

#include <chrono>

class QThreadPool;

namespace tarvello {

// Scans, extractions and staging reads of the Data Migration page and the review run here,
// never on QThreadPool::globalInstance(): the counter's database calls wait on the global pool,
// and a whole-drive scan beside an extraction must not hold its threads on a 2-core PC. Three
// threads, so that a scan, an extraction and a staging read each have one. Made on first use,
// lives until the program ends (its destruction waits for what still runs).
inline constexpr int kMigrationWorkThreads = 3;
QThreadPool &migrationWorkPool();

// For quitting: asks every scan and extraction in the process to stop at its next entry or
// hand-over, then waits at most `bound` for the pool to go idle. False when work still runs.
bool stopMigrationWork(std::chrono::milliseconds bound);

} // namespace tarvello
