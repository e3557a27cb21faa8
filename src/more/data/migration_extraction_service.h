// Stage 2 of a migration: the confirmed folder of a saved scan read file by file into the
// staging database, with a checkpoint per file so that a later run resumes where one stopped.
#pragma once

#include "more/domain/migration/migration_scan_models.h"

#include <QtCore/QString>

#include <chrono>
#include <functional>

namespace tarvello {

class FileSystem;

using MigrationExtractionProgressReceiver = std::function<void(const MigrationExtractionProgress &progress)>;

struct MigrationExtractionOptions
{
    // Files handled in one run; the rest wait for the next run.
    int maxFilesPerRun = 20000;
    // The largest file read whole into memory; larger ones stream or keep evidence only.
    qint64 wholeReadLimitBytes = qint64(256) << 20;
    // Delimited text and Tally XML above this stream: the register and Tally readers refuse
    // more text than this in memory.
    qint64 inMemoryTextLimitBytes = qint64(64) << 20;
    // Asked before each file and each hand-over to the store; true stops the run there.
    std::function<bool()> stopRequested;
};

// Reads the saved files of `locationPath` (a candidate folder of job `jobId`) for the source
// `sourceName` ("Marg ERP", "Duruda", "Tally") into the staging store of the identity signed in
// when the run starts. Never throws: every failure ends in a result "failed" with a warning.
// Synchronous and GUI-free: the screen runs it on a worker thread, and `onProgress` is called on
// that thread before each file and once at the end. Only one run of a job at a time, in the
// whole process: a second call while one runs returns "failed" at once and changes nothing.
// `stopRequested` is asked with the options' own (see MigrationExtractionOptions).
MigrationExtractionResult extractMigrationJobFromLocation(const QString &locationPath, const QString &jobId,
    const MigrationExtractionProgressReceiver &onProgress, const QString &sourceName,
    std::function<bool()> stopRequested = {});
// The same through `fs` (paths, links and file types; the readers read the files themselves).
MigrationExtractionResult extractMigrationJobFromLocation(FileSystem &fs, const QString &locationPath,
    const QString &jobId, const MigrationExtractionProgressReceiver &onProgress, const QString &sourceName,
    const MigrationExtractionOptions &options = {});

// How many runs of one source the staging store keeps: more than the page lists, so every
// run on screen can still be resumed or reviewed.
inline constexpr int kMigrationRunsKeptPerSource = 10;

// Deletes run `jobId` with its rows, checkpoints and raw copies (see
// MigrationStagingStore::deleteJob). Throws MigrationStateError while an extraction of it
// runs; store failures pass through.
void deleteMigrationJob(const QString &jobId);
// Deletes the runs of `sourceName` beyond the newest kMigrationRunsKeptPerSource, except
// those being extracted; returns how many went. Store failures pass through.
int pruneMigrationJobs(const QString &sourceName);

// For quitting: every run in the process stops at its next hand-over (never inside a store
// transaction) and ends as partial; the next run resumes. Runs started later stop at once
// until the request is withdrawn.
void requestMigrationExtractionStop();
void withdrawMigrationExtractionStop();
bool migrationExtractionStopRequested();
// Requests the stop and waits, at most `bound`, until no run is left in the process (each has
// written its last state). False when one still runs then.
bool stopMigrationExtractionsAndWait(std::chrono::milliseconds bound);

} // namespace tarvello
