// The sync coordinator over a day of trading on the large shop, on virtual time: one sale
// every 20 s for ten hours (TARVELLO_SYNC_BENCH_HOURS to change), each upload packing the
// whole shop for real and sending it to timed doubles of the vault and Drive. Reports the
// uploads, the most in any 300 s, and the share of each step; and the cost of one change.
#include "core/database/database_helper.h"
#include "core/database/sqlite/sqlite_database.h"
#include "features/backup/data/zip_packaging_service.h"
#include "support/bench_main.h"
#include "support/large_shop.h"
#include "support/work_folder.h"
#include "sync_test_doubles.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QElapsedTimer>
#include <QtCore/QTemporaryDir>

#include <benchmark/benchmark.h>

#include <algorithm>

using namespace tarvello;
using namespace tarvello::test;

namespace {

// Adds to the running total instead of replacing it, so the calls of a whole day sum up.
void addElapsed(double &seconds, const QElapsedTimer &timer)
{
    seconds += double(timer.nsecsElapsed()) / 1e9;
}

// Real seconds spent in each step, though the trading day itself runs on virtual time. The three
// timed classes keep a reference to it, so it must outlive them; BM_TradingDay declares it first
// for that reason.
struct StepTimes
{
    double packSeconds = 0;
    double vaultSeconds = 0;
    double driveSeconds = 0;
};

// Packs the shop for real and counts the time until the packed backup is there.
class TimedPackerBooks final : public SyncLocalBooks
{
public:
    explicit TimedPackerBooks(StepTimes &times)
        : _zip(DatabaseHelper::instance())
        , _times(times)
    { }
    // Answers without asking the database, as the shop is filled before the coordinator starts.
    QFuture<bool> isDatabaseEmpty() override { return QtFuture::makeReadyFuture(false); }
    QFuture<PackagedBackupResult> packageBackup() override
    {
        QElapsedTimer timer;
        timer.start();
        QFuture<PackagedBackupResult> packed = _zip.packageBackup();
        // Without this wait only the start of the packing would be timed. The caller gets a future
        // that is already finished, and virtual time does not advance meanwhile.
        packed.waitForFinished(); // the packing runs on a worker thread
        addElapsed(_times.packSeconds, timer);
        return packed;
    }
    // Leaves the books alone and gives a default result; this benchmark only measures uploads.
    QFuture<RestoreResult> restoreFromZip(const QByteArray &, RestoreConsent) override
    {
        return QtFuture::makeReadyFuture(RestoreResult {});
    }

private:
    ZipPackagingService _zip;
    StepTimes &_times;
};

// Passes its calls on to a FakeVault and times uploadSnapshot alone.
class TimedVault final : public SyncVault
{
public:
    TimedVault(FakeSyncScheduler &scheduler, StepTimes &times)
        : _inner(scheduler)
        , _times(times)
    { }
    bool isAvailable() const override { return true; }
    QFuture<VpsFileInfo> uploadSnapshot(
        bool force, const BackupRecordCounts &counts, const QByteArray &zip, const QByteArray &zipSha256) override
    {
        QElapsedTimer timer;
        timer.start();
        QFuture<VpsFileInfo> stored = _inner.uploadSnapshot(force, counts, zip, zipSha256);
        // Covers the call itself, not any wait until `stored` is finished.
        addElapsed(_times.vaultSeconds, timer);
        return stored;
    }
    QFuture<std::optional<VpsFileInfo>> fetchMetadata() override { return _inner.fetchMetadata(); }
    QFuture<std::optional<QByteArray>> downloadLatestSnapshot() override { return _inner.downloadLatestSnapshot(); }
    // Lets the benchmark read the times of the uploads after the day is over.
    const FakeVault &inner() const { return _inner; }

private:
    FakeVault _inner;
    StepTimes &_times;
};

// The same wrapping for Drive: only uploadSnapshot is timed, and the rest is passed on or answered
// at once.
class TimedDrive final : public SyncDrive
{
public:
    TimedDrive(FakeSyncScheduler &scheduler, StepTimes &times)
        : _inner(scheduler)
        , _times(times)
    {
        // Keeps the inner double in step with isConnected(), which returns true here whatever its
        // state.
        _inner.connected = true;
    }
    QFuture<void> initialize() override { return _inner.initialize(); }
    bool isConnected() const override { return true; }
    QFuture<QDateTime> uploadSnapshot(bool force, const BackupRecordCounts &counts, const QByteArray &zip) override
    {
        QElapsedTimer timer;
        timer.start();
        QFuture<QDateTime> stored = _inner.uploadSnapshot(force, counts, zip);
        addElapsed(_times.driveSeconds, timer);
        return stored;
    }
    QFuture<QList<DriveSnapshot>> listSnapshots() override { return _inner.listSnapshots(); }
    QFuture<QByteArray> downloadSnapshot(const DriveSnapshot &snapshot) override
    {
        return _inner.downloadSnapshot(snapshot);
    }

private:
    FakeDrive _inner;
    StepTimes &_times;
};

using bench::workFolder;

// Fills the books once per process; later calls return at once, so the shop is not added twice.
void buildShop()
{
    static bool built = false;
    if (built)
        return;
    built = true;
    bench::keepBooksInWorkFolder();
    bench::addLargeShop(*DatabaseHelper::instance().database());
}

// Plays the day by telling the coordinator of a change and then moving virtual time on by 20 s,
// over and over. Uploads happen along the way, and their recorded times are counted afterwards.
// The shop is built before the loop, outside the measured time.
void BM_TradingDay(benchmark::State &state)
{
    buildShop();
    // A value that is not a number reads as 0, which gives a day without sales.
    const int hours = qEnvironmentVariableIsSet("TARVELLO_SYNC_BENCH_HOURS")
        ? qEnvironmentVariableIntValue("TARVELLO_SYNC_BENCH_HOURS")
        : 10;
    for (auto _ : state) {
        StepTimes times;
        auto clock = std::make_shared<ManualClock>(QDateTime(QDate(2026, 3, 2), QTime(9, 0)));
        auto scheduler = std::make_shared<FakeSyncScheduler>(clock);
        // Also kept under its own type, because the count below needs inner().
        auto vault = std::make_shared<TimedVault>(*scheduler, times);
        SyncCoordinatorDeps deps;
        deps.scheduler = scheduler;
        deps.books = std::make_shared<TimedPackerBooks>(times);
        deps.vault = vault;
        deps.drive = std::make_shared<TimedDrive>(*scheduler, times);
        deps.shopId = [] { return QStringLiteral("bench-shop"); };
        SyncCoordinatorService sync(deps);
        sync.start();
        drainEvents();
        // Ten hours give 10 * 3600 / 20 = 1800 sales.
        const int sales = hours * 3600 / 20;
        for (int sale = 0; sale < sales; ++sale) {
            sync.notifyDataChanged();
            // The last sale gets its 20 s too; an upload due later than that is not counted.
            scheduler->advanceMs(20'000);
        }
        const QList<qint64> &uploads = vault->inner().uploadsAtMs;
        int mostIn300s = 0;
        // Opens a window at each upload, as a fullest window can always be moved to start at one.
        // Times must be in rising order. Uploads at 0, 120,000 and 300,000 ms give 2: the window
        // from 0 leaves out the one exactly 300,000 ms later, and the window from 120,000 holds
        // the last two.
        for (qsizetype first = 0; first < uploads.size(); ++first) {
            int inWindow = 0;
            for (qsizetype next = first; next < uploads.size() && uploads[next] - uploads[first] < 300'000; ++next)
                ++inWindow;
            mostIn300s = std::max(mostIn300s, inWindow);
        }
        // The three shares are parts of this sum, not of the whole run, and are set to 0 when
        // nothing was timed.
        const double total = times.packSeconds + times.vaultSeconds + times.driveSeconds;
        state.counters["uploads"] = double(uploads.size());
        state.counters["most_uploads_per_300s"] = mostIn300s;
        state.counters["pack_s"] = times.packSeconds;
        state.counters["pack_share"] = total > 0 ? times.packSeconds / total : 0;
        state.counters["vault_share"] = total > 0 ? times.vaultSeconds / total : 0;
        state.counters["drive_share"] = total > 0 ? times.driveSeconds / total : 0;
    }
}
// One iteration is already a whole day of packing and uploading.
BENCHMARK(BM_TradingDay)->Iterations(1)->Unit(benchmark::kSecond);

// Times the call alone: the rig is built and started before the loop, and nothing in the loop
// moves virtual time on.
void BM_NotifyDataChanged(benchmark::State &state)
{
    SyncRig rig;
    SyncCoordinatorService &sync = rig.start();
    for (auto _ : state)
        sync.notifyDataChanged();
}
BENCHMARK(BM_NotifyDataChanged)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char **argv)
{
    // Made before the benchmarks run, since Qt's event handling needs an application object.
    QCoreApplication app(argc, argv);
    return bench::runBookBenchmarks(argc, argv);
}
