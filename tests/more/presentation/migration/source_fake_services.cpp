// Stand-ins for the services of the Data Migration page.
#include "source_fake_services.h"

namespace tarvello::test {

SourceFakeServices::SourceFakeServices()
{
    // A held scan or extraction occupies its thread for as long as it waits. Four threads leave
    // room for other work beside it, however few cores the machine has.
    pool.setMaxThreadCount(4);
}

// Lets one waiting scan or extraction go; both wait on the same semaphore. A permit given too
// early is kept for the next one that waits.
void SourceFakeServices::release()
{
    _gate->release(1);
}

// The permits must be given before the wait for the pool, or a held worker would keep waitForDone
// from returning. What is left over would let a later hold pass at once.
void SourceFakeServices::drain()
{
    _gate->release(64);
    pool.waitForDone();
}

// Builds the callbacks that answer from this object's fields. They capture `this`, so the object
// must outlive them and any worker running one. The copied gate pointer refers to the same
// semaphore that release() and drain() signal.
MigrationSourceSelectionServices SourceFakeServices::services()
{
    MigrationSourceSelectionServices services;
    services.pickMigrationFolder = [this]() -> std::optional<MigrationFolderSelection> {
        // A hook that returns without throwing lets the pick go on with nextFolder.
        if (pickThrows)
            pickThrows();
        if (!nextFolder)
            return std::nullopt;
        return MigrationFolderSelection(*nextFolder);
    };
    auto gate = _gate;
    services.scanMigrationFolder = [this, gate](const MigrationFolderSelection &, const QString &,
                                       std::function<void(qint64)> onProgress, std::function<bool()> stopRequested) {
        ++scans;
        // Progress goes out before the hold, so a test can look at the page in the middle of a
        // scan with these reports already sent.
        for (qint64 seen : scanProgress)
            onProgress(seen);
        if (_holdScan) {
            // Cleared before the wait, so the hold applies to one scan and a second one runs
            // through.
            _holdScan = false;
            // A held scan still sees its stop, as the real walk does between entries.
            while (!gate->tryAcquire(1, 5)) {
                // Asked about every 5 ms, each time the wait for a permit runs out. A stopped scan
                // leaves by the exception without taking a permit, so a release() given afterwards
                // is kept for the next hold.
                if (stopRequested && stopRequested()) {
                    ++scansStopped;
                    throw std::runtime_error("The scan was stopped.");
                }
            }
        }
        if (scanFailure)
            throw std::runtime_error(scanFailure->toStdString());
        // A test that lets a scan succeed must have set scanResult; reading an empty optional is
        // undefined. A set scanFailure wins over the result.
        return *scanResult;
    };
    services.saveDiscovery = [this](const MigrationScanResult &, const QString &root) {
        ++saves;
        {
            // The root is noted before the failure is thrown, so a failed save still shows in both
            // saves and savedRoots.
            QMutexLocker lock(&mutex);
            savedRoots << root;
        }
        if (saveFailure)
            throw std::runtime_error(saveFailure->toStdString());
        return jobId;
    };
    services.deleteJob = [this](const QString &deleted) {
        // Here the failure comes first: a delete that fails isn't listed in deletedJobs.
        if (deleteFailure)
            throw std::runtime_error(deleteFailure->toStdString());
        QMutexLocker lock(&mutex);
        deletedJobs << deleted;
    };
    services.listJobs = [this] {
        ++lists;
        if (listFailure)
            throw std::runtime_error(listFailure->toStdString());
        return jobs;
    };
    services.extractMigrationJobFromLocation
        = [this, gate](const QString &location, const QString &,
              std::function<void(const MigrationExtractionProgress &)> onProgress, const QString &source) {
              ++extractions;
              {
                  QMutexLocker lock(&mutex);
                  extractedLocations << location;
                  extractedSources << source;
              }
              for (const MigrationExtractionProgress &progress : extractionProgress)
                  onProgress(progress);
              // Unlike a held scan, a held extraction has no stop to look for and waits until a
              // permit arrives.
              if (_holdExtraction) {
                  _holdExtraction = false;
                  gate->acquire();
              }
              // Raised before the failure check, so it counts extractions that passed the hold,
              // the failing ones included. While one is held, extractions is ahead of it by one.
              ++extractionsFinished;
              if (extractionFailure)
                  throw std::runtime_error(extractionFailure->toStdString());
              // As with the scan, the result must be set by the test unless a failure is.
              return *extractionResult;
          };
    services.stagedRecordPreview = [this](const QString &) {
        ++previews;
        if (previewFailure)
            throw std::runtime_error(previewFailure->toStdString());
        return preview;
    };
    services.locationsForJob = [this](const QString &) {
        ++locationLoads;
        return locations;
    };
    services.openReview = [this](const QString &id) { reviewsOpened << id; };
    return services;
}

// Files 0, 3, 6 and so on are databases. File sizes grow by 1024 bytes each, but the total is
// files * 2048 and isn't their sum: six files give 12288 bytes, 13 entries and 4 folders.
// Candidates run high, medium, then low for the rest.
MigrationScanResult scanOf(int files, int candidates, bool partial, const QStringList &warnings)
{
    std::vector<MigrationScannedFile> list;
    list.reserve(size_t(files));
    for (int i = 0; i < files; ++i) {
        const bool database = i % 3 == 0;
        list.emplace_back(QStringLiteral("file%1.dbf").arg(i), QStringLiteral("Data/Company/file%1.dbf").arg(i),
            qint64(1024) * (i + 1), QStringLiteral("2024-03-31T18:30:00.000Z"), QStringLiteral("DBF"),
            database ? QStringLiteral("DBF Database candidate") : QStringLiteral("Spreadsheet export"),
            MigrationDataKind::unknown, std::nullopt, std::nullopt, QStringList {});
    }
    std::vector<MigrationLocationCandidate> found;
    for (int i = 0; i < candidates; ++i)
        found.push_back(candidateAt(QStringLiteral("/data/Company%1").arg(i + 1),
            i == 0 ? MigrationConfidence::high : (i == 1 ? MigrationConfidence::medium : MigrationConfidence::low)));
    return MigrationScanResult(QStringLiteral("Tally"), files + 7, 4, qint64(files) * 2048, files, partial,
        std::move(list), std::move(found), warnings);
}

MigrationLocationCandidate candidateAt(const QString &path, MigrationConfidence confidence)
{
    return MigrationLocationCandidate(path, QStringLiteral("Tally"), QStringLiteral("Tally XML"),
        QStringLiteral("Sharma Traders"), confidence, 72, 3, { QStringLiteral("3 Tally files") }, {});
}

QVariantMap runRow(const QString &id, const QString &confirmedPath, qint64 truncated, const QString &source)
{
    QVariantMap row { { QStringLiteral("id"), id }, { QStringLiteral("source_name"), source },
        { QStringLiteral("status"), QStringLiteral("discovery_complete") },
        { QStringLiteral("selected_root_path"), QStringLiteral("/media/usb") },
        { QStringLiteral("scanned_file_count"), qint64(120) }, { QStringLiteral("candidate_file_count"), qint64(9) },
        { QStringLiteral("is_truncated"), truncated } };
    // A null path becomes a null column, as in a run without a confirmed folder; an empty text
    // stays a text, so tests can set up both.
    row.insert(QStringLiteral("confirmed_data_path"), confirmedPath.isNull() ? QVariant() : QVariant(confirmedPath));
    return row;
}

// The files parsed (3), files unsupported (1) and rows skipped (2) are fixed. The warnings are
// numbered from 1, so a test can see which of them were kept and in what order.
MigrationExtractionResult extractionOf(const QString &status, qint64 staged, int warnings)
{
    QStringList list;
    for (int i = 0; i < warnings; ++i)
        list << QStringLiteral("Warning %1").arg(i + 1);
    return MigrationExtractionResult(status, staged, 3, 1, 2, list);
}

} // namespace tarvello::test
