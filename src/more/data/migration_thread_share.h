// The processor share of the threads that run a data import.
#pragma once

class QThreadPool;

namespace tarvello {

// The nice value a migration worker thread takes where the platform ignores QThread
// priorities (Linux): the lowest. At 10, a counter read on a two-core PC still waited about
// 3 ms at p95 behind a busy import (as long as at 0); at 19 a waking counter thread takes the
// core from it at once, while the import still gets about a seventieth of a core against
// each busy thread of normal priority, so a run keeps moving (and stops in time at quit) on
// a loaded PC. An idle policy would let the same load starve it.
inline constexpr int kMigrationWorkerNice = 19;

// Called by a task of `pool` before its work: unless `pool` is the global pool, which the
// screens and the counter share, the calling thread runs at kMigrationWorkerNice from now on.
// Unprivileged, a thread cannot raise itself back, which is why only a pool of the migration's
// own is lowered. Elsewhere (Windows) the pool's own thread priority does this.
void lowerMigrationWorkerThread(const QThreadPool *pool);

} // namespace tarvello
