// The processor share of the threads that run a data import.
#pragma once

#include <chrono>

class QThreadPool;

namespace tarvello {

// The nice value a migration worker thread takes where the platform ignores QThread
// priorities (Linux): the lowest. At 10, a counter read on a two-core PC still waited about
// 3 ms at p95 behind a busy import (as long as at 0); at 19 a waking counter thread takes the
// core from it at once, while the import still gets about a seventieth of a core against
// each busy thread of normal priority, so a run keeps moving (and stops in time at quit) on
// a loaded PC. An idle policy would let the same load starve it.
inline constexpr int kMigrationWorkerNice = 19;

// How often a lowered worker gives way at its yield points.
inline constexpr std::chrono::microseconds kMigrationYieldGap { 250 };

// Called by a task of `pool` before its work: unless `pool` is the global pool, which the
// screens and the counter share, the calling thread runs at kMigrationWorkerNice from now on,
// under the batch policy on Linux (it takes no core from a running thread when it wakes).
// Unprivileged, a thread cannot raise itself back, which is why only a pool of the migration's
// own is lowered. Elsewhere (Windows) the pool's own thread priority does this.
void lowerMigrationWorkerThread(const QThreadPool *pool);

// Called by the import's loops between small steps (a staged row, a register row, a scanned
// entry, a hand-over): on a lowered thread, at most once every kMigrationYieldGap, it hands
// the core to any thread waiting for it. A low nice value alone does not do that at once: a
// thread that was preempted while it ran (the counter's thread, by the pool thread it woke)
// waits for the import's current time slice to end, which the scheduler checks only at its
// tick, a 3-6 ms wait on a 250 Hz kernel. Giving way keeps the import's share (its run time
// is still counted), so it is not starved. Elsewhere, and on other threads, it does nothing.
void migrationYieldPoint();

// Replaces the call that gives way (sched_yield), for tests; nullptr puts it back.
void setMigrationYieldForTesting(void (*yield)());

} // namespace tarvello
