// The Stage-1 scan: a bounded breadth-first walk of the chosen folder that registers the files
// that may hold the source product's data, scores their folders and returns the best ones with
// a manifest of their files.
#pragma once

#include "more/data/migration_folder_selection.h"
#include "more/domain/migration/migration_scan_models.h"

#include <QtCore/QString>

#include <functional>
#include <stdexcept>

namespace tarvello {

class FileSystem;

// Receives the number of files seen so far: every 250 files and once at the end.
using MigrationScanProgress = std::function<void(qint64 filesSeen)>;

// The safety limits of a walk. The defaults are the product's; tests lower them to reach a
// limit without building a million files.
struct MigrationScanLimits
{
    qint64 maxFilesSeen = 1000000; // every file in every listed folder, registered or not
    int maxDepth = 64; // a folder at this depth is listed, its subfolders are not queued
    qint64 progressEvery = 250;
    int maxManifestEntries = 20000;
    int maxCandidates = 30;
};

// Asked between folder entries; true ends the walk with MigrationScanStopped.
using MigrationScanStopCheck = std::function<bool()>;

// Thrown by a scan that was asked to stop (the page's Cancel, the page closing, the quit).
class MigrationScanStopped : public std::runtime_error
{
public:
    MigrationScanStopped()
        : std::runtime_error("The scan was stopped.")
    { }
};

// Walks `selection` for the source named as the screen shows it ("Marg ERP", "Duruda",
// "Tally"). Synchronous and GUI-free: the screen runs it on a worker thread and queues the
// progress reports (made on that thread) to the UI. Reads at most the first 16,384 bytes of a
// registered file (plus a DBF header longer than that) and never opens a database. Throws
// FileSystemError "The selected drive or folder is no longer available." when the root is gone;
// unreadable folders and files become warnings of a partial result.
// `stopRequested` (and the process-wide stop below) is asked before every folder entry, so a
// stop ends even a whole-drive walk within moments; the scan then throws MigrationScanStopped.
MigrationScanResult scanMigrationFolder(const MigrationFolderSelection &selection, const QString &sourceName,
    const MigrationScanProgress &onProgress, const MigrationScanStopCheck &stopRequested = {});
// The same through `fs` and within `limits`.
MigrationScanResult scanMigrationFolder(FileSystem &fs, const MigrationFolderSelection &selection,
    const QString &sourceName, const MigrationScanProgress &onProgress, const MigrationScanLimits &limits = {},
    const MigrationScanStopCheck &stopRequested = {});

// For quitting: every scan in the process stops at its next folder entry, and scans started
// later stop at once until the request is withdrawn.
void requestMigrationScanStop();
void withdrawMigrationScanStop();
bool migrationScanStopRequested();

} // namespace tarvello
