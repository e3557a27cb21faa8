// The Data Migration page's actions, each wait on a worker and its answer back on the UI thread.
#include "more/presentation/pages/migration/migration_source_selection_controller.h"

#include "core/platform/file_system.h"
#include "core/platform/platform_services.h"
#include "more/data/migration_extraction_service.h"
#include "more/data/migration_folder_picker.h"
#include "more/data/migration_reader_errors.h"
#include "more/data/migration_scan_service.h"
#include "more/data/migration_staging_store.h"
#include "more/data/migration_state_error.h"
#include "more/data/migration_thread_share.h"
#include "more/presentation/pages/migration/migration_source_texts.h"

#include <QtConcurrent/QtConcurrent>
#include <QtCore/QCoreApplication>
#include <QtCore/QFuture>
#include <QtCore/QLoggingCategory>
#include <QtCore/QPointer>
#include <QtCore/QThreadPool>

#include <exception>
#include <utility>

namespace tarvello {

namespace migration_source_async {

// What a worker hands back: the value, or the failure's text. `fault` marks a failure that
// is no exception of ours (a programming fault), which ends in the application's handler.
template<typename T> struct Answer
{
    // Set when the work returned normally and empty after either kind of failure, so handlers test
    // this first and read `error` and `fault` afterwards.
    std::optional<T> value;
    QString error;
    bool fault = false;
};

// Turns every outcome into an Answer, so no exception is left in the future for the continuation
// to meet. T appears only in the return type and has to be named by the caller.
template<typename T, typename Work> Answer<T> runGuarded(const Work &work)
{
    try {
        return { work(), QString(), false };
    } catch (const std::exception &error) {
        // The text of what() is read as UTF-8. A std::runtime_error("disk full") gives no value,
        // the text "disk full" and no fault.
        return { std::nullopt, QString::fromUtf8(error.what()), false };
    } catch (...) {
        // Reached by a thrown object not derived from std::exception, such as an int. There is no
        // text to take from it, so a fixed one is used.
        return { std::nullopt, QStringLiteral("An unexpected error occurred."), true };
    }
}

// A failure that no action catches ends here, as in the application's handler of uncaught
// asynchronous failures.
void reportFault(const char *where, const QString &error)
{
    // Writes to the log and nothing else: the caller still has to end its own busy state.
    qWarning().noquote() << "Uncaught asynchronous platform error: " << QLatin1String(where) << error;
}

} // namespace migration_source_async

using migration_source_async::Answer;

// Binds the actions to the real store, scanner and extractor. openReview is not assigned here; the
// two review actions do nothing while it is empty.
MigrationSourceSelectionServices MigrationSourceSelectionServices::production()
{
    MigrationSourceSelectionServices services;
    // The tarvello:: prefix is needed, since inside this struct the plain name finds the member of
    // the same name and not the free function. The scan and extraction lambdas need it for the
    // same reason.
    services.pickMigrationFolder = [] { return tarvello::pickMigrationFolder(); };
    services.scanMigrationFolder = [](const MigrationFolderSelection &selection, const QString &source,
                                       std::function<void(qint64)> progress, std::function<bool()> stopRequested) {
        return tarvello::scanMigrationFolder(selection, source, progress, stopRequested);
    };
    services.extractMigrationJobFromLocation
        = [](const QString &location, const QString &jobId,
              std::function<void(const MigrationExtractionProgress &)> progress, const QString &source) {
              return tarvello::extractMigrationJobFromLocation(location, jobId, progress, source);
          };
    services.saveDiscovery = [](const MigrationScanResult &scan, const QString &root) {
        // Saving comes before pruning: if it throws, the exception goes to the caller and no older
        // run has been removed.
        const QString jobId = MigrationStagingStore::instance().saveDiscovery(scan, root);
        // Each scan is a run of its own; the oldest of its source go, so the disk holds a
        // bounded number of runs and raw copies however often a folder is scanned again.
        try {
            pruneMigrationJobs(scan.sourceName);
        } catch (const std::exception &error) {
            // The new run is already stored at this point, so failing to remove old ones is logged
            // and the job id is still returned.
            qWarning().noquote() << "MigrationSourceSelectionServices::saveDiscovery: older runs stay:" << error.what();
        }
        return jobId;
    };
    services.deleteJob = [](const QString &jobId) { deleteMigrationJob(jobId); };
    services.listJobs = [] { return MigrationStagingStore::instance().listJobs(); };
    services.stagedRecordPreview
        = [](const QString &jobId) { return MigrationStagingStore::instance().stagedRecordPreview(jobId); };
    services.locationsForJob
        = [](const QString &jobId) { return MigrationStagingStore::instance().locationsForJob(jobId); };
    return services;
}

MigrationSourceSelectionController::MigrationSourceSelectionController(
    MigrationSourceSelectionServices services, QThreadPool *pool, QObject *parent)
    : QObject(parent)
    , _services(std::move(services))
    , _pool(pool ? pool : QThreadPool::globalInstance())
{ }

MigrationSourceSelectionController::~MigrationSourceSelectionController()
{
    // The page closes: a scan nobody will see stops walking the disk.
    if (_scanStop)
        _scanStop->store(true);
}

// Runs `work` on the pool and hands its answer to `handler` on the UI thread, through the
// event loop, unless this controller is gone by then. The check runs on the UI thread, where
// the controller is deleted, so it cannot race the deletion.
template<typename T, typename Work, typename Handler>
void MigrationSourceSelectionController::await(Work work, Handler handler)
{
    // Raised here and lowered in the queued call, both on the UI thread, so the counter needs no
    // lock.
    ++_pending;
    QPointer<MigrationSourceSelectionController> guard(this);
    // The work must carry copies of what it needs and must not touch `this`, because it may still
    // run after the controller is deleted.
    QFuture<Answer<T>> future = QtConcurrent::run(_pool, [work = std::move(work), pool = _pool] {
        lowerMigrationWorkerThread(pool);
        return migration_source_async::runGuarded<T>(work);
    });
    // With Launch::Sync the continuation runs on the thread that finished the work, or right here
    // if the work is already done. It therefore does nothing itself but post to the UI thread.
    future.then(QtFuture::Launch::Sync, [guard, handler = std::move(handler)](QFuture<Answer<T>> finished) {
        // Posted to the application object and not to this controller, which may be deleted while
        // the worker is posting.
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [guard, handler, finished]() mutable {
                // Past this test the controller exists, and that is what lets the handlers capture
                // a plain `this`.
                if (!guard)
                    return;
                --guard->_pending;
                // takeResult() moves the answer out of the future, so it can be taken one time and
                // large results are not copied.
                handler(finished.takeResult());
            },
            Qt::QueuedConnection);
    });
}

// Choosing the current source again does nothing. While a scan runs the choice is refused, so the
// source shown stays the one being scanned.
void MigrationSourceSelectionController::chooseSource(const QString &label)
{
    if (_state.selectedSource == label || _state.isScanning)
        return;
    _state.selectedSource = label;
    // A folder was picked for one source, so it goes with the old choice. The job id and its own
    // source stay, and extractFromCandidate() prefers that source over the newly chosen one.
    _state.selection.reset();
    _state.scanResult.reset();
    _state.scannedCount = 0;
    _state.error.reset();
    ++_state.scanRevision;
    Q_EMIT stateChanged();
}

void MigrationSourceSelectionController::browseFolder()
{
    // The dialog's own event loop can deliver another click, and isBrowsing keeps that from
    // opening a second dialog.
    if (!_state.selectedSource || _state.isBrowsing || !_services.pickMigrationFolder)
        return;
    _state.isBrowsing = true;
    _state.error.reset();
    // Emitted before the dialog opens, since the call below blocks until it closes.
    Q_EMIT stateChanged();

    // The dialog is modal and runs its own event loop; the page may close meanwhile.
    QPointer<MigrationSourceSelectionController> guard(this);
    std::optional<MigrationFolderSelection> chosen;
    std::optional<QString> failure;
    bool fault = false;
    // This runs on the UI thread and not through await(), so its exceptions have to be caught
    // here.
    try {
        chosen = _services.pickMigrationFolder();
    } catch (const MigrationFormatError &error) {
        // This error's message is shown as it stands, while other exceptions get a prefix that
        // says what failed.
        failure = error.message();
    } catch (const std::exception &error) {
        failure = QStringLiteral("Could not read this folder: ") + QString::fromUtf8(error.what());
    } catch (...) {
        fault = true;
    }
    // Tested before any member is touched, because the controller may have been deleted inside the
    // dialog's event loop.
    if (!guard)
        return;
    // When no folder comes back, the earlier folder, its scan and its run are all kept.
    if (chosen) {
        _state.selection = std::move(chosen);
        _state.scanResult.reset();
        _state.extractionResult.reset();
        _state.extractionProgress.reset();
        // The run belongs to the previous folder; without a job id nothing can be extracted until
        // a scan is saved or a run is resumed.
        _state.jobId.reset();
        _state.jobSource.reset();
        _state.saveError.reset();
        _state.scannedCount = 0;
        ++_state.scanRevision;
        ++_state.extractionRevision;
    }
    if (failure)
        _state.error = failure;
    if (fault)
        migration_source_async::reportFault("MigrationSourceSelectionController::browseFolder: ", QString());
    _state.isBrowsing = false;
    Q_EMIT stateChanged();
}

void MigrationSourceSelectionController::scanSelectedFolder()
{
    if (!_state.selection || !_state.selectedSource || _state.isScanning)
        return;
    // Stays set through the scan, the saving of its result and the reload of the run list, so a
    // second scan cannot start in between.
    _state.isScanning = true;
    _state.isCancellingScan = false;
    _state.scannedCount = 0;
    _state.error.reset();
    _state.scanResult.reset();
    _state.extractionResult.reset();
    _state.jobId.reset();
    _state.jobSource.reset();
    _state.saveError.reset();
    ++_state.scanRevision;
    ++_state.extractionRevision;
    Q_EMIT stateChanged();

    // Copied because the state may change while the worker runs, for example when another folder
    // is picked.
    const MigrationFolderSelection selection = *_state.selection;
    const QString source = *_state.selectedSource;
    auto scan = _services.scanMigrationFolder;
    // Each scan gets a flag of its own, so raising an old one cannot stop a later scan.
    auto stop = std::make_shared<std::atomic<bool>>(false);
    _scanStop = stop;
    QPointer<MigrationSourceSelectionController> guard(this);
    // Reports made on the worker are queued to the UI thread, where the page may be gone.
    std::function<void(qint64)> onProgress = [guard](qint64 seen) {
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [guard, seen] {
                // A report can still be waiting in the event queue; once the scan has ended, it
                // must not change the count.
                if (!guard || !guard->_state.isScanning)
                    return;
                guard->_state.scannedCount = seen;
                // A signal of its own, so frequent counts do not set off everything that listens
                // to stateChanged.
                Q_EMIT guard->progressChanged();
            },
            Qt::QueuedConnection);
    };
    // The result is held by a shared pointer to const, because the state and the worker that saves
    // it read the same object at the same time without a copy.
    await<std::shared_ptr<const MigrationScanResult>>(
        [scan, selection, source, onProgress, stop] {
            // Relaxed order is enough, as the flag stands alone and no other data is published
            // through it.
            return std::make_shared<const MigrationScanResult>(
                scan(selection, source, onProgress, [stop] { return stop->load(std::memory_order_relaxed); }));
        },
        [this, selection, source, stop](Answer<std::shared_ptr<const MigrationScanResult>> answer) {
            // From here on cancelScan() finds no flag and does nothing, so the saving that follows
            // cannot be cancelled.
            if (_scanStop == stop)
                _scanStop.reset();
            // Tested before the value, because a scan told to stop may still return a partial
            // result or an error, and neither should be shown.
            if (stop->load()) {
                // Cancelled: whatever the worker answered is dropped, as if the scan never ran.
                _state.isScanning = false;
                _state.isCancellingScan = false;
                Q_EMIT stateChanged();
                return;
            }
            if (!answer.value) {
                // A fault goes to the log and leaves the page without an error text, but the scan
                // is still ended below.
                if (answer.fault)
                    migration_source_async::reportFault("MigrationSourceSelectionController::scan: ", answer.error);
                else
                    _state.error = QStringLiteral("Scan could not finish: ") + answer.error;
                _state.isScanning = false;
                Q_EMIT stateChanged();
                return;
            }
            // isScanning is left set on purpose here; scanFinished() clears it once the run is
            // saved or the saving has failed.
            scanFinished(std::move(*answer.value), selection.path, source);
        });
}

void MigrationSourceSelectionController::scanFinished(
    std::shared_ptr<const MigrationScanResult> result, const QString &rootPath, const QString &source)
{
    // Shown before it is saved, so the findings stay on the page even if the saving fails.
    _state.scanResult = result;
    ++_state.scanRevision;
    Q_EMIT stateChanged();

    // Copied out of _services so that the worker does not reach into the controller.
    auto save = _services.saveDiscovery;
    await<QString>([save, result, rootPath] { return save(*result, rootPath); },
        [this, source](Answer<QString> answer) {
            if (!answer.value) {
                // The scan result remains but there is no job id, so extractFromCandidate()
                // refuses to start.
                _state.saveError = answer.error;
                _state.isScanning = false;
                ++_state.runRevision;
                Q_EMIT stateChanged();
                return;
            }
            _state.jobId = *answer.value;
            // The source is kept with the run, as the user may choose another one later.
            _state.jobSource = source;
            ++_state.runRevision;
            Q_EMIT stateChanged();
            // Scanning ends after the list is reloaded, so the new run is already listed when the
            // page becomes idle.
            loadSavedJobs([this] {
                _state.isScanning = false;
                Q_EMIT stateChanged();
            });
        });
}

// Merely asks the worker to stop. isScanning is cleared when the worker's answer arrives, and
// isCancellingScan marks the time until then.
void MigrationSourceSelectionController::cancelScan()
{
    if (!_state.isScanning || !_scanStop || _state.isCancellingScan)
        return;
    _scanStop->store(true);
    _state.isCancellingScan = true;
    Q_EMIT stateChanged();
}

void MigrationSourceSelectionController::refreshSavedJobs()
{
    loadSavedJobs({});
}

// `then` runs after success and after failure alike; callers clear their busy flag in it, and
// skipping it on an error would leave the page busy for good.
void MigrationSourceSelectionController::loadSavedJobs(std::function<void()> then)
{
    auto list = _services.listJobs;
    await<std::vector<QVariantMap>>([list] { return list(); },
        [this, then = std::move(then)](Answer<std::vector<QVariantMap>> answer) {
            if (answer.value) {
                // A failed reload keeps the list already shown and reports nothing; the error is
                // stored only when there is no list to fall back on.
                _state.savedJobs = std::move(*answer.value);
                ++_state.savedJobsRevision;
            } else if (_state.savedJobs.empty()) {
                _state.saveError = answer.error;
                ++_state.runRevision;
            }
            Q_EMIT stateChanged();
            if (then)
                then();
        });
}

void MigrationSourceSelectionController::extractFromCandidate(const MigrationLocationCandidate &candidate)
{
    // The run's own source wins over the selected one, which may have changed since the scan.
    const std::optional<QString> source = _state.jobSource ? _state.jobSource : _state.selectedSource;
    if (!_state.jobId || !source || _state.isExtracting)
        return;
    // Stays set until the extraction, the preview and the list reload are done, which blocks a
    // second extraction meanwhile.
    _state.isExtracting = true;
    _state.extractionResult.reset();
    _state.extractionProgress.reset();
    _state.error.reset();
    ++_state.extractionRevision;
    Q_EMIT stateChanged();

    const QString jobId = *_state.jobId;
    const QString location = candidate.directoryPath;
    auto extract = _services.extractMigrationJobFromLocation;
    QPointer<MigrationSourceSelectionController> guard(this);
    std::function<void(const MigrationExtractionProgress &)> onProgress
        = [guard](const MigrationExtractionProgress &progress) {
              QMetaObject::invokeMethod(
                  QCoreApplication::instance(),
                  [guard, progress] {
                      // Drops reports that are delivered after the extraction has ended.
                      if (!guard || !guard->_state.isExtracting)
                          return;
                      guard->_state.extractionProgress = progress;
                      Q_EMIT guard->progressChanged();
                  },
                  Qt::QueuedConnection);
          };
    await<MigrationExtractionResult>([extract, location, jobId, onProgress,
                                         source = *source] { return extract(location, jobId, onProgress, source); },
        [this, jobId](Answer<MigrationExtractionResult> answer) {
            if (!answer.value) {
                if (answer.fault) {
                    migration_source_async::reportFault("MigrationSourceSelectionController::extract: ", answer.error);
                    // After a fault no failed result is made up: the cleared result stays empty
                    // and just the busy flag is lowered.
                    endExtraction(std::nullopt);
                } else {
                    endExtraction(migration_source::failedExtraction(answer.error));
                }
                return;
            }
            extractionFinished(*answer.value, jobId);
        });
}

// Second step of an extraction: the worker reads the staged rows back, so the preview shows what
// the store holds.
void MigrationSourceSelectionController::extractionFinished(
    const MigrationExtractionResult &result, const QString &jobId)
{
    auto preview = _services.stagedRecordPreview;
    await<std::vector<QVariantMap>>([preview, jobId] { return preview(jobId); },
        [this, result](Answer<std::vector<QVariantMap>> answer) {
            if (!answer.value) {
                // Without its preview the extraction counts as failed, and its result is not
                // shown.
                endExtraction(migration_source::failedExtraction(answer.error));
                return;
            }
            // The result and its rows are stored in the same step, so listeners do not see new
            // totals beside old rows.
            _state.extractionResult = result;
            _state.previewRows = std::move(*answer.value);
            ++_state.extractionRevision;
            Q_EMIT stateChanged();
            loadSavedJobs([this] { endExtraction(std::nullopt); });
        });
}

// The common end of an extraction. With nullopt the stored result is left alone; with a failed
// result the preview is emptied too, so rows of an earlier run do not stand beside the error.
void MigrationSourceSelectionController::endExtraction(std::optional<MigrationExtractionResult> failed)
{
    if (failed) {
        _state.extractionResult = std::move(failed);
        _state.previewRows.clear();
        ++_state.extractionRevision;
    }
    _state.isExtracting = false;
    Q_EMIT stateChanged();
}

void MigrationSourceSelectionController::resumeSavedJob(const QVariantMap &run)
{
    const std::optional<QString> id = migration_source::textOf(run.value(QStringLiteral("id")));
    const std::optional<QString> path = migration_source::textOf(run.value(QStringLiteral("confirmed_data_path")));
    // A run with no id or no confirmed folder cannot be resumed, and the request is ignored
    // without a message.
    if (!id || !path || path->isEmpty())
        return;
    const QString sourceName = migration_source::textOf(run.value(QStringLiteral("source_name"))).value_or(QString());
    auto locations = _services.locationsForJob;
    const QString jobId = *id;
    const QString confirmed = *path;
    await<MigrationLocationCandidate>(
        [locations, jobId, confirmed] {
            for (const QVariantMap &row : locations(jobId)) {
                // The paths are compared as exact text, so a row that differs merely in case or in
                // a trailing slash does not match.
                if (migration_source::textOf(row.value(QStringLiteral("directory_path"))) == confirmed)
                    return migration_source::candidateFromLocationRow(row, confirmed);
            }
            // Thrown on the worker, where runGuarded() turns it into the answer's text; the
            // handler then shows it after its own prefix.
            throw MigrationStateError(
                QStringLiteral("The saved source location is missing. Run a fresh scan for this folder."));
        },
        [this, jobId, sourceName](Answer<MigrationLocationCandidate> answer) {
            if (!answer.value) {
                _state.error = QStringLiteral("Could not resume this run: ") + answer.error;
                Q_EMIT stateChanged();
                return;
            }
            // The job id and source are set before extractFromCandidate() is called, since it
            // takes both from the state.
            _state.jobId = jobId;
            _state.jobSource = sourceName;
            // The matching card shows as chosen, unless a scan runs for the chosen one.
            if (!_state.isScanning)
                _state.selectedSource = sourceName;
            ++_state.runRevision;
            Q_EMIT stateChanged();
            extractFromCandidate(*answer.value);
        });
}

void MigrationSourceSelectionController::deleteSavedJob(const QVariantMap &run)
{
    const std::optional<QString> id = migration_source::textOf(run.value(QStringLiteral("id")));
    if (!id || !_services.deleteJob)
        return;
    auto remove = _services.deleteJob;
    const QString jobId = *id;
    // The answer needs a value to tell success from failure, so the work returns true in place of
    // void.
    await<bool>(
        [remove, jobId] {
            remove(jobId);
            return true;
        },
        [this, jobId](Answer<bool> answer) {
            if (!answer.value) {
                _state.error = QStringLiteral("Could not delete this run: ") + answer.error;
                Q_EMIT stateChanged();
                return;
            }
            // Compared when the deletion is done, not when it was asked for, as the current run
            // may have changed meanwhile. Deleting another run leaves the page's results alone.
            if (_state.jobId == jobId) {
                _state.jobId.reset();
                _state.jobSource.reset();
                _state.extractionResult.reset();
                _state.extractionProgress.reset();
                _state.previewRows.clear();
                ++_state.runRevision;
                ++_state.extractionRevision;
            }
            // Reloads from the store instead of removing the row here, so the list shows what is
            // really left.
            loadSavedJobs({});
        });
}

void MigrationSourceSelectionController::openSavedJobReview(const QVariantMap &run)
{
    const std::optional<QString> id = migration_source::textOf(run.value(QStringLiteral("id")));
    if (!id || !_services.openReview)
        return;
    _services.openReview(*id);
}

// Opens the current run by the id in the state, without a saved row; before any run is saved or
// resumed it does nothing.
void MigrationSourceSelectionController::openExtractedReview()
{
    if (_state.jobId && _services.openReview)
        _services.openReview(*_state.jobId);
}

} // namespace tarvello
