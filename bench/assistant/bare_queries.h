// An answer's SQL run alone, for the benchmarks that set each answer beside its queries:
// each query prepared, bound and stepped through its rows, and the plans SQLite makes.
#pragma once

#include "core/database/sqlite/sqlite_database.h"

#include <QtCore/QString>
#include <QtCore/QVariantList>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <vector>

namespace tarvello::bench {

struct BareQuery
{
    QString sql;
    QVariantList values;
};

// Runs every query to its last row; the count of rows with a first cell keeps the work from
// being optimised away.
inline qint64 runBareQueries(sqlite::Database &db, const std::vector<BareQuery> &queries)
{
    qint64 cells = 0;
    for (const BareQuery &query : queries) {
        sqlite::Statement statement = db.prepare(query.sql);
        statement.bindAll(query.values);
        while (statement.step())
            cells += statement.column(0).isNull() ? 0 : 1;
    }
    return cells;
}

// Times the queries after one untimed run, so that the timed runs read warm pages as the
// answer beside them does.
inline void timeBareQueries(benchmark::State &state, sqlite::Database &db, const std::vector<BareQuery> &queries)
{
    benchmark::DoNotOptimize(runBareQueries(db, queries));
    for (auto _ : state)
        benchmark::DoNotOptimize(runBareQueries(db, queries));
}

inline void printQueryPlans(sqlite::Database &db, const char *name, const std::vector<BareQuery> &queries)
{
    for (const BareQuery &query : queries) {
        std::printf("-- %s\n", name);
        for (const sqlite::Row &row : db.select(QStringLiteral("EXPLAIN QUERY PLAN ") + query.sql, query.values))
            std::printf("   %s\n", qPrintable(row.value(3).toString()));
    }
}

// The benchmarks the command line selects, after `beforeRuns` (the plans, say).
inline int runBenchmarksAfter(int &argc, char **argv, void (*beforeRuns)())
{
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    beforeRuns();
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

} // namespace tarvello::bench
