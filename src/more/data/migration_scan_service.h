// The Stage-1 scan: a bounded breadth-first walk of the chosen folder that registers the files
// that may hold the source product's data, scores their folders and returns the best ones with
// a manifest of their files.
#pragma once

#include "more/data/migration_folder_selection.h"
#include "more/domain/migration/migration_scan_models.h"

#include <QtCore/QString>

#include <functional>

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

// Walks `selection` for the source named as the screen shows it ("Marg ERP", "Duruda",
// "Tally"). Synchronous and GUI-free: the screen runs it on a worker thread and queues the
// progress reports (made on that thread) to the UI. Reads at most the first 16,384 bytes of a
// registered file (plus a DBF header longer than that) and never opens a database. Throws
// FileSystemError "The selected drive or folder is no longer available." when the root is gone;
// unreadable folders and files become warnings of a partial result.
MigrationScanResult scanMigrationFolder(
    const MigrationFolderSelection &selection, const QString &sourceName, const MigrationScanProgress &onProgress);
// The same through `fs` and within `limits`.
MigrationScanResult scanMigrationFolder(FileSystem &fs, const MigrationFolderSelection &selection,
    const QString &sourceName, const MigrationScanProgress &onProgress, const MigrationScanLimits &limits = {});

} // namespace tarvello
