// The streaming reader of foreign SQLite files: every user table and view, strictly read-only.
#pragma once

#include "more/data/migration_streaming_extractors.h"

#include <QtCore/QString>
#include <QtCore/QVariant>

namespace tarvello {

inline constexpr int kMigrationSqliteObjectLimit = 1000;

// Limits that keep a hostile or enormous file bounded (tests lower them).
struct MigrationSqliteLimits
{
    qint64 rowsPerObject = 1000000;
    qint64 rowsTotal = 5000000;
    // Virtual-machine steps one table or view may take, counted in steps of 10,000.
    qint64 stepsPerObject = 500000000;
};

// Streams the rows of every table and view (record types "sqlite_<table>"; unit: a row, counted
// over all objects in catalogue order; chunks of 250) from `startRecordOffset` on.
//
// The file is never changed and nothing is written beside it: it is opened through the
// process-wide factory read-only and immutable (a file with a write-ahead log beside it is read
// from a private copy of the two), the connection is query-only with untrusted schema code
// disabled, and every object is bounded by a row cap and a step budget, so a recursive view
// ends with a warning instead of running for ever. Values are cut before they are built: SQLite
// makes no value longer than 128 MiB shared among a row's columns (at least 160 KiB, at most
// 64 MiB each; an object holding a longer one ends with a warning), only the prefix a long text
// or blob is staged by is copied, a row whose staged form would pass 16 MiB ends its object, and
// the run ends once its records pass the staged-bytes budget (migrationStagedBytesBudget). Throws MigrationFormatError
// "SQLite file signature was not found." for a file without the SQLite header, and passes on open, statement and
// `persistChunk` failures; the database is closed on every path.
MigrationStreamingResult extractSqliteFileStreaming(const MigrationPersistChunk &persistChunk,
    const QString &relativePath, const QString &filePath, qint64 startRecordOffset,
    const MigrationSqliteLimits &limits = {});

// "sqlite_" + the table name lower-cased, runs of characters other than a-z and 0-9 as one "_".
QString migrationSqliteRecordType(const QString &table);

} // namespace tarvello
