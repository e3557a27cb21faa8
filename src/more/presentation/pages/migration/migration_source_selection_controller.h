// The Data Migration page's state and actions: the source and folder choice, the Stage-1 scan
// saved as a run, the extraction of a confirmed candidate with its preview, the saved runs
// with resume and review. No widgets.
#pragma once

#include "more/data/migration_folder_selection.h"
#include "more/domain/migration/migration_scan_models.h"

#include <QtCore/QObject>
#include <QtCore/QString>
#include <QtCore/QVariantMap>

#include <atomic>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

class QThreadPool;

namespace tarvello {

// The services the page uses. The folder picker and the review opener run on the UI thread;
// the others on a worker, where they may block, and fail by throwing (what() is shown).
struct MigrationSourceSelectionServices
{
    // Nothing when the dialog is cancelled; throws when the chosen folder is gone.
    std::function<std::optional<MigrationFolderSelection>()> pickMigrationFolder;
    // The progress receiver takes the number of files seen so far; it may be called on the
    // worker thread. `stopRequested` turns true when the page cancels the scan or closes; the
    // scan then ends soon by throwing.
    std::function<MigrationScanResult(const MigrationFolderSelection &selection, const QString &sourceName,
        std::function<void(qint64)> onProgress, std::function<bool()> stopRequested)>
        scanMigrationFolder;
    std::function<MigrationExtractionResult(const QString &locationPath, const QString &jobId,
        std::function<void(const MigrationExtractionProgress &)> onProgress, const QString &sourceName)>
        extractMigrationJobFromLocation;
    // The staging store's calls.
    std::function<QString(const MigrationScanResult &scan, const QString &scanRootPath)> saveDiscovery;
    std::function<std::vector<QVariantMap>()> listJobs;
    std::function<std::vector<QVariantMap>(const QString &jobId)> stagedRecordPreview;
    std::function<std::vector<QVariantMap>(const QString &jobId)> locationsForJob;
    // Deletes a run with what it staged; throws while it is being extracted.
    std::function<void(const QString &jobId)> deleteJob;
    // Opens the read-only review of a run over the page.
    std::function<void(const QString &jobId)> openReview;

    // The production services: the platform's folder picker and file system, the staging
    // store of the signed-in identity; `openReview` is left to the caller.
    static MigrationSourceSelectionServices production();
};

struct MigrationSourceSelectionState
{
    std::optional<QString> selectedSource;
    std::optional<MigrationFolderSelection> selection;
    bool isBrowsing = false;
    bool isScanning = false;
    bool isCancellingScan = false; // Cancel was pressed; the scan winds down on its worker
    bool isExtracting = false;
    qint64 scannedCount = 0;
    std::optional<MigrationExtractionProgress> extractionProgress;
    std::optional<MigrationExtractionResult> extractionResult;
    std::optional<QString> error;
    std::shared_ptr<const MigrationScanResult> scanResult;
    std::optional<QString> jobId;
    // The source the run `jobId` was saved with: its extraction reads for that source, whatever
    // card is chosen now.
    std::optional<QString> jobSource;
    std::optional<QString> saveError;
    std::vector<QVariantMap> savedJobs;
    std::vector<QVariantMap> previewRows;

    // Raised whenever the scan result, the run line (run id or save failure), the extraction
    // result (with its preview) or the saved runs are replaced, so a view rebuilds only what
    // changed.
    quint64 scanRevision = 0;
    quint64 runRevision = 0;
    quint64 extractionRevision = 0;
    quint64 savedJobsRevision = 0;
};

// Every wait runs on `pool` (the global pool when null; the program passes the migration's
// own) and comes back on this object's thread. When the controller goes, a running scan is
// asked to stop; an extraction finishes on its worker (its staged rows are kept), and what
// either answers later is dropped (a scan is then not saved).
class MigrationSourceSelectionController final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(MigrationSourceSelectionController)

public:
    explicit MigrationSourceSelectionController(
        MigrationSourceSelectionServices services, QThreadPool *pool = nullptr, QObject *parent = nullptr);
    ~MigrationSourceSelectionController() override;

    const MigrationSourceSelectionState &state() const { return _state; }

    // A source card: the same label changes nothing; another clears the folder, the scan
    // result, the scan count and the error line. Refused while a scan runs: the scan reads for
    // the source it was started with.
    void chooseSource(const QString &label);
    // The folder dialog (only with a source chosen and no dialog open). A cancel changes nothing.
    void browseFolder();
    // The Stage-1 scan of the chosen folder, saved as a run (only with a folder and a source
    // chosen and no scan running).
    void scanSelectedFolder();
    // Asks the running scan to stop; it ends without a result, nothing saved, no error line.
    void cancelScan();
    void refreshSavedJobs();
    // Stage 2 of `candidate` into the current run, for the run's own source (only with a run
    // and no extraction running).
    void extractFromCandidate(const MigrationLocationCandidate &candidate);
    // A saved run's extraction again, from its confirmed folder.
    void resumeSavedJob(const QVariantMap &run);
    // Deletes a saved run and lists the runs again; the current run's results go with it.
    void deleteSavedJob(const QVariantMap &run);
    // The review of a saved run, or of the current run ("Review extracted data").
    void openSavedJobReview(const QVariantMap &run);
    void openExtractedReview();

    // How many waits have not come back yet (tests settle on 0).
    int pendingWaits() const { return _pending; }

Q_SIGNALS:
    void stateChanged();
    // Only the scan count or the extraction progress changed.
    void progressChanged();

private:
    void scanFinished(
        std::shared_ptr<const MigrationScanResult> result, const QString &rootPath, const QString &source);
    void extractionFinished(const MigrationExtractionResult &result, const QString &jobId);
    void endExtraction(std::optional<MigrationExtractionResult> failed);
    void loadSavedJobs(std::function<void()> then);
    template<typename T, typename Work, typename Handler> void await(Work work, Handler handler);

    MigrationSourceSelectionServices _services;
    QThreadPool *_pool;
    MigrationSourceSelectionState _state;
    // The running scan's stop, shared with its worker.
    std::shared_ptr<std::atomic<bool>> _scanStop;
    int _pending = 0;
};

} // namespace tarvello
