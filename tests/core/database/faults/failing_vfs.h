// A file layer for SQLite over the default one whose writes fail with a disk error
// (SQLITE_IOERR_WRITE) while `failing` is set, for tests of what a failing disk leaves.
#pragma once

#include <atomic>

namespace tarvello::test::failing_vfs {

extern std::atomic<bool> failing;

// Registers the layer as the default for connections opened from now on.
void install();
// Puts the default layer back.
void uninstall();

} // namespace tarvello::test::failing_vfs
