// What every benchmark program's main does around its benchmarks.
#pragma once

#include "core/database/database_helper.h"
#include "core/database/sqlite/sqlite_database.h"

#include <benchmark/benchmark.h>

namespace tarvello::bench {

// Runs the benchmarks the command line selects.
inline int runBenchmarks(int &argc, char **argv)
{
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

// The same for benchmarks on the shop's books: the bundled SQLite is checked and installed
// first, and the shop's database closed after.
inline int runBookBenchmarks(int &argc, char **argv)
{
    sqlite::DatabaseFactory::checkNativeLibrary();
    sqlite::DatabaseFactory::installNative();
    const int result = runBenchmarks(argc, argv);
    DatabaseHelper::instance().closeAndReset();
    DatabaseHelper::waitForBackgroundWork();
    return result;
}

} // namespace tarvello::bench
