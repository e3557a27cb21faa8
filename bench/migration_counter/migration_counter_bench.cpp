// The counter's reads while a migration works, on the two cores of a small shop's only PC:
// run it as `taskset -c 0,1 build-bench/bench/migration_counter_bench`.
//
// 200 reads of the next invoice number (the counter's read before each bill), one every 5 ms,
// first with nothing else running, then beside a Stage-1 scan of a 200,000-file tree and the
// extraction of a 100 MiB sales register, both on the migration's own pool as the Data
// Migration page runs them. Target: the p95 beside the migration within 2x of the idle p95.
// For comparison, the same with the scan and the extraction on the global pool, which the
// counter's reads share.
#include "app/migration_work_pool.h"
#include "core/database/database_helper.h"
#include "features/billing/presentation/bloc/counter_books.h"
#include "more/data/migration_extraction_service.h"
#include "more/data/migration_folder_selection.h"
#include "more/data/migration_scan_service.h"
#include "more/data/migration_staging_store.h"
#include "more/data/migration_thread_share.h"
#include "support/bench_main.h"
#include "support/work_folder.h"

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QSemaphore>
#include <QtCore/QThreadPool>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <thread>
#include <vector>

#include <unistd.h>

using namespace tarvello;

namespace {

using Clock = std::chrono::steady_clock;

// With TARVELLO_BENCH_READ_LOG set to a file, each read's start (steady clock, which is
// CLOCK_MONOTONIC on Linux: `perf record -k CLOCK_MONOTONIC` shares it), its length and the
// thread that finished it are appended, one line each, and so are the migration tasks'
// threads: a slow read can then be lined up with a trace of the same run.
std::FILE *readLog()
{
    static std::FILE *const file = [] {
        const char *path = std::getenv("TARVELLO_BENCH_READ_LOG");
        return path && *path ? std::fopen(path, "a") : nullptr;
    }();
    return file;
}

long long monotonicNs(Clock::time_point at)
{
    return std::chrono::duration_cast<std::chrono::nanoseconds>(at.time_since_epoch()).count();
}

void logLine(const char *what, long long startNs, double spentMs, long thread)
{
    if (std::FILE *file = readLog())
        std::fprintf(file, "%s %lld %.4f %ld\n", what, startNs, spentMs, thread);
}

constexpr int kReads = 200;
constexpr auto kReadGap = std::chrono::milliseconds(5);

// 500 folders of 400 files: registers, dBASE-looking tables, text and binary files.
QString scanTree()
{
    static const QString root = [] {
        const QString path = bench::workFolder().filePath(QStringLiteral("drive/Marg ERP"));
        const QByteArray csv = "Code,Item,Qty,Rate\n" + QByteArray("1,Soap,10,25.50\n").repeated(20);
        const QByteArray text = QByteArray("Backup taken at closing.\n").repeated(8);
        const QByteArray opaque = QByteArray("\x00\xFE", 2).repeated(200);
        for (int folder = 0; folder < 500; ++folder) {
            const QString dir = QStringLiteral("%1/G%2/C%3").arg(path).arg(folder / 50).arg(folder);
            QDir().mkpath(dir);
            for (int i = 0; i < 400; ++i) {
                const char *ext = i < 100 ? "csv" : i < 300 ? "txt" : "dat";
                QFile file(QStringLiteral("%1/F%2.%3").arg(dir).arg(i).arg(QLatin1String(ext)));
                if (file.open(QIODevice::WriteOnly))
                    file.write(i < 100 ? csv : i < 300 ? text : opaque);
            }
        }
        return path;
    }();
    return root;
}

// One sales register of 100 MiB: above the in-memory limit, so it streams.
QString registerFolder()
{
    static const QString folder = [] {
        const QString path = bench::workFolder().filePath(QStringLiteral("export/Marg/Company"));
        QDir().mkpath(path);
        QFile file(QDir(path).filePath(QStringLiteral("SalesRegister.csv")));
        if (!file.open(QIODevice::WriteOnly))
            return QString();
        file.write("Invoice No,Date,Party Name,Item Name,Qty,Rate,Amount\n");
        for (qint64 i = 0; file.size() < (qint64(100) << 20); ++i) {
            file.write(QByteArray("INV-") + QByteArray::number(100000 + i / 3) + ",2024-"
                + QByteArray::number(4 + int(i % 9)).rightJustified(2, '0') + '-'
                + QByteArray::number(1 + int(i % 28)).rightJustified(2, '0') + ",Ravi Traders,Basmati Rice 5kg,"
                + QByteArray::number(1 + i % 20) + ",450.00," + QByteArray::number((1 + i % 20) * 450) + ".00\n");
        }
        return path;
    }();
    return folder;
}

// The shop's books, with the counter's read warmed up.
void openBooks()
{
    static const bool opened = [] {
        bench::keepBooksInWorkFolder();
        MigrationStagingStore::setDataFolder(bench::workFolder().filePath(QStringLiteral("staging")));
        counter_books::previewInvoiceNumber(QDateTime::currentDateTime()).waitForFinished();
        return true;
    }();
    static_cast<void>(opened);
}

// Milliseconds of each of kReads reads, one every kReadGap. The read is waited for by its
// continuation on the thread that finished it: waiting on the future itself may take the
// queued work onto this thread, and the queue is what is measured.
std::vector<double> counterReads(const char *phase)
{
    std::vector<double> spent;
    spent.reserve(kReads);
    for (int i = 0; i < kReads; ++i) {
        QSemaphore done;
        long finisher = 0;
        const auto start = Clock::now();
        counter_books::previewInvoiceNumber(QDateTime::currentDateTime())
            .then([&done, &finisher](const QFuture<QString> &) {
                finisher = long(gettid());
                done.release();
            });
        done.acquire();
        spent.push_back(std::chrono::duration<double, std::milli>(Clock::now() - start).count());
        logLine(phase, monotonicNs(start), spent.back(), finisher);
        std::this_thread::sleep_for(kReadGap);
    }
    if (std::FILE *file = readLog())
        std::fflush(file);
    std::sort(spent.begin(), spent.end());
    return spent;
}

double percentile(const std::vector<double> &sorted, double p)
{
    return sorted[std::min(sorted.size() - 1, std::size_t(p * double(sorted.size() - 1) + 0.5))];
}

// A scan of the tree and an extraction of the register on `pool`, as the Data Migration page
// starts them; both are asked to stop when the load ends.
class MigrationLoad
{
public:
    explicit MigrationLoad(QThreadPool &pool)
        : _pool(pool)
    {
        const MigrationScanResult found
            = scanMigrationFolder(MigrationFolderSelection(registerFolder()), QStringLiteral("Marg ERP"), {});
        if (found.candidates.empty())
            return;
        const QString candidate = found.candidates.front().directoryPath;
        const QString jobId = MigrationStagingStore::instance().saveDiscovery(found, registerFolder());
        // Each task lowers its thread first, as the page's controllers do.
        _pool.start([this] {
            lowerMigrationWorkerThread(&_pool);
            logLine("scan_thread", monotonicNs(Clock::now()), 0, long(gettid()));
            _scanning = true;
            try {
                scanMigrationFolder(MigrationFolderSelection(scanTree()), QStringLiteral("Marg ERP"), {},
                    [this] { return _stop.load(); });
            } catch (const MigrationScanStopped &) { }
            _scanning = false;
        });
        _pool.start([this, candidate, jobId] {
            lowerMigrationWorkerThread(&_pool);
            logLine("extract_thread", monotonicNs(Clock::now()), 0, long(gettid()));
            _extracting = true;
            extractMigrationJobFromLocation(
                candidate, jobId, {}, QStringLiteral("Marg ERP"), [this] { return _stop.load(); });
            _extracting = false;
        });
        // Both are under way before the first read.
        while (!_scanning || !_extracting)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        _ready = true;
    }

    ~MigrationLoad()
    {
        _stop = true;
        _pool.waitForDone();
    }

    bool ready() const { return _ready; }
    // Whether both still run: the reads were all taken beside them.
    bool bothRunning() const { return _scanning && _extracting; }

private:
    QThreadPool &_pool;
    bool _ready = false;
    std::atomic<bool> _stop { false }, _scanning { false }, _extracting { false };
};

void report(benchmark::State &state, const std::vector<double> &idle, const std::vector<double> &busy)
{
    state.counters["idle_p50_ms"] = percentile(idle, 0.50);
    state.counters["idle_p95_ms"] = percentile(idle, 0.95);
    state.counters["busy_p50_ms"] = percentile(busy, 0.50);
    state.counters["busy_p95_ms"] = percentile(busy, 0.95);
    state.counters["busy_max_ms"] = busy.back();
    state.counters["p95_vs_idle"] = percentile(busy, 0.95) / percentile(idle, 0.95);
}

void counterReadsBesideMigration(benchmark::State &state, bool ownPool)
{
    openBooks();
    scanTree();
    if (registerFolder().isEmpty()) {
        state.SkipWithError("the register could not be written");
        return;
    }
    // The global pool as a two-thread PC gives it.
    QThreadPool::globalInstance()->setMaxThreadCount(2);
    for (auto _ : state) {
        const std::vector<double> idle = counterReads("idle");
        std::vector<double> busy;
        bool throughout = false;
        {
            MigrationLoad load(ownPool ? migrationWorkPool() : *QThreadPool::globalInstance());
            if (!load.ready()) {
                state.SkipWithError("the register was not found by the scan");
                return;
            }
            busy = counterReads("busy");
            throughout = load.bothRunning();
        }
        report(state, idle, busy);
        // 1 when the scan and the extraction both still ran after the last read.
        state.counters["migration_ran_throughout"] = throughout ? 1 : 0;
    }
}
BENCHMARK_CAPTURE(counterReadsBesideMigration, migration_pool, true)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(1);
BENCHMARK_CAPTURE(counterReadsBesideMigration, global_pool, false)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(1);

} // namespace

int main(int argc, char **argv)
{
    return bench::runBookBenchmarks(argc, argv);
}
