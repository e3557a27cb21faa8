// Stand-ins for the services of the Data Migration page: answers set by the test, every call
// counted, and a scan or extraction that can be held on its worker until the test lets it go.
#pragma once

#include "more/presentation/pages/migration/migration_source_selection_controller.h"

#include <QtCore/QMutex>
#include <QtCore/QSemaphore>
#include <QtCore/QThreadPool>

#include <atomic>
#include <memory>
#include <stdexcept>

namespace tarvello::test {

class SourceFakeServices
{
public:
    SourceFakeServices();

    // The folder dialog: a path (none: cancelled), or a failure to throw.
    std::optional<QString> nextFolder;
    std::function<void()> pickThrows;

    // Everything below is read on the workers; set it before the action starts.
    std::optional<MigrationScanResult> scanResult;
    std::optional<QString> scanFailure;
    std::vector<qint64> scanProgress;
    QString jobId = QStringLiteral("3f2a9c1e-77aa-4b1c-9d0e-5a6b7c8d9e0f");
    std::optional<QString> saveFailure;
    std::vector<QVariantMap> jobs;
    std::optional<QString> listFailure;
    std::optional<MigrationExtractionResult> extractionResult;
    std::optional<QString> extractionFailure;
    std::vector<MigrationExtractionProgress> extractionProgress;
    std::vector<QVariantMap> preview;
    std::optional<QString> previewFailure;
    std::vector<QVariantMap> locations;
    std::optional<QString> deleteFailure;

    // The next scan or extraction waits on its worker (after its progress reports) until
    // release() is called.
    void holdScan() { _holdScan = true; }
    void holdExtraction() { _holdExtraction = true; }
    void release();
    // Gives every waiting worker go and waits for them to finish.
    void drain();

    std::atomic<int> scans { 0 };
    std::atomic<int> scansStopped { 0 };
    std::atomic<int> saves { 0 };
    std::atomic<int> lists { 0 };
    std::atomic<int> extractions { 0 };
    std::atomic<int> extractionsFinished { 0 };
    std::atomic<int> previews { 0 };
    std::atomic<int> locationLoads { 0 };
    QStringList savedRoots; // guarded by mutex
    QStringList extractedLocations; // guarded by mutex
    QStringList extractedSources; // guarded by mutex
    QStringList deletedJobs; // guarded by mutex
    QStringList reviewsOpened;
    QMutex mutex;

    MigrationSourceSelectionServices services();
    QThreadPool pool;

private:
    bool _holdScan = false;
    bool _holdExtraction = false;
    std::shared_ptr<QSemaphore> _gate = std::make_shared<QSemaphore>(0);
};

// A scan result of `files` files (every third a database candidate) and `candidates`
// candidate folders of falling confidence.
MigrationScanResult scanOf(int files, int candidates, bool partial = false, const QStringList &warnings = {});
MigrationLocationCandidate candidateAt(
    const QString &path, MigrationConfidence confidence = MigrationConfidence::medium);
// A migration_jobs row as listJobs gives it.
QVariantMap runRow(const QString &id, const QString &confirmedPath = QString(), qint64 truncated = 0,
    const QString &source = QStringLiteral("Tally"));
MigrationExtractionResult extractionOf(const QString &status, qint64 staged, int warnings = 0);

} // namespace tarvello::test
