// The review workspace against a large staging file: what a keystroke in the search field
// costs the UI thread (and that no query runs there), and how soon a 200-record page is
// painted once its rows have arrived.
//
// The staging file holds TARVELLO_STAGED_BENCH_ROWS records (default 1,000,000) of a sales
// register, staged through the delimited reader and the store as an extraction stages them.
// It is made once into the temporary folder and reused by later runs.
#include "more/data/migration_staging_store.h"
#include "more/data/migration_streaming_extractors.h"
#include "more/domain/migration/migration_scan_models.h"
#include "more/presentation/pages/migration/migration_review_workspace_controller.h"
#include "more/presentation/pages/migration/migration_review_workspace_screen.h"
#include "support/gui_bench_main.h"

#include <QtCore/QDir>
#include <QtCore/QElapsedTimer>
#include <QtCore/QFile>
#include <QtCore/QThread>
#include <QtTest/QTest>
#include <QtWidgets/QApplication>
#include <QtWidgets/QLineEdit>

#include <benchmark/benchmark.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <random>

using namespace tarvello;

namespace {

using Clock = std::chrono::steady_clock;

// The count is read from the environment on each call, and both the folder name and the register
// writer use it, so the variable has to stay the same for the whole run.
qint64 benchRows()
{
    const char *configured = std::getenv("TARVELLO_STAGED_BENCH_ROWS");
    return configured ? std::atoll(configured) : 1000000;
}

QString benchFolder()
{
    // The row count is part of the name, so runs of different sizes keep separate staging files:
    // the default gives a folder ending in tarvello-review-bench-1000000.
    return QDir::tempPath() + QStringLiteral("/tarvello-review-bench-%1").arg(benchRows());
}

// A sales register export of `rows` lines, about 160 bytes each.
bool writeRegister(const QString &path, qint64 rows)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    // The fixed seed makes a register that is built again draw from the same sequence of numbers.
    std::mt19937 random(11);
    const char *parties[] = { "Ravi Traders", "Shree Medicals", "Gupta & Sons", "Om Kirana Store", "Patel Agencies" };
    const char *items[] = { "Sugar 1kg", "Basmati Rice 5kg", "Paracetamol 500mg", "Toor Dal 1kg", "Soap 100g" };
    file.write("Invoice No,Date,Party Name,GSTIN,Item Name,HSN,Qty,Rate,Taxable Value,GST Amount,Net Amount\n");
    for (qint64 i = 1; i <= rows; ++i) {
        // Quantities run from 1 to 20 and rates from 1.00 to 500.99, so no line has a zero amount.
        const int qty = int(random() % 20) + 1;
        const double rate = double(random() % 50000) / 100.0 + 1;
        const QByteArray line = QByteArray("INV-") + QByteArray::number(100000 + i / 3) + ",20"
            + QByteArray::number(22 + int(i % 3)) + '-' + QByteArray::number(4 + int(i % 9)).rightJustified(2, '0')
            + '-' + QByteArray::number(1 + int(i % 28)).rightJustified(2, '0') + ",\"" + parties[random() % 5]
            + "\",27AAB" + QByteArray::number(int(random() % 100000)) + "Z1," + items[random() % 5] + ','
            + QByteArray::number(1000 + int(random() % 9000)) + ',' + QByteArray::number(qty) + ','
            + QByteArray::number(rate, 'f', 2) + ',' + QByteArray::number(qty * rate, 'f', 2) + ','
            + QByteArray::number(qty * rate * 0.18, 'f', 2) + ',' + QByteArray::number(qty * rate * 1.18, 'f', 2)
            + '\n';
        file.write(line);
    }
    return true;
}

// The job id of the staged run, staging it first when the folder has none yet.
QString stagedJob()
{
    // The function-local static runs the staging at most once per process, and both benchmarks
    // share its result. An empty id from a failed write is kept as well, so each later caller sees
    // the same failure.
    static const QString jobId = [] {
        sqlite::DatabaseFactory::installNative();
        MigrationStagingStore &store = MigrationStagingStore::instance();
        const QString folder = benchFolder();
        // The marker holds the job id and is written as the last step. A run that stops halfway
        // leaves no marker, so the next run clears the folder and stages again instead of
        // measuring a partial file.
        QFile marker(folder + QStringLiteral("/job-id"));
        // The store has to point at this folder even when the marker is found, because the id read
        // from it belongs to the database kept there.
        MigrationStagingStore::setDataFolder(folder + QStringLiteral("/staging"));
        if (marker.open(QIODevice::ReadOnly))
            return QString::fromUtf8(marker.readAll()).trimmed();
        QDir(folder).removeRecursively();
        QDir().mkpath(folder);
        MigrationStagingStore::setDataFolder(folder + QStringLiteral("/staging"));
        const QString csv = folder + QStringLiteral("/SalesRegister.csv");
        if (!writeRegister(csv, benchRows()))
            return QString();
        std::vector<MigrationScannedFile> files;
        files.emplace_back(QStringLiteral("SalesRegister.csv"), QStringLiteral("Sales/SalesRegister.csv"), 1, QString(),
            QStringLiteral("CSV"), QString(), MigrationDataKind::unknown, std::nullopt, std::nullopt, QStringList());
        const MigrationScanResult scan(QStringLiteral("Marg ERP"), 1, 1, 1, 1, false, std::move(files),
            std::vector<MigrationLocationCandidate>(), QStringList());
        const QString job = store.saveDiscovery(scan, QStringLiteral("D:/Data"));
        // The scan above lists exactly one file, so the first source file of the job is the
        // register. Its id ties each staged chunk to that file.
        const QString fileId = store.sourceFilesForJob(job).front().value(QStringLiteral("id")).toString();
        store.markSourceFileProcessing(job, fileId, QString(), 1);
        // Rows reach the store chunk by chunk through the callback, each with its offset and its
        // found and skipped counts, so the register's records are not gathered here first. The
        // relative path matches the one in the scan; the CSV's real location is passed separately.
        extractDelimitedTextFile(
            QStringLiteral(","),
            [&](const MigrationRecordGroups &chunk, qint64 offset, qint64 found, qint64 skipped) {
                store.stageCheckpointChunk(chunk, job, offset, found, skipped, fileId);
            },
            QStringLiteral("Sales/SalesRegister.csv"), csv, 0);
        store.updateJobStatus(job, QStringLiteral("extraction_complete"));
        // The rows are in the store by now, and at about 160 bytes a line the default CSV would
        // keep some 160 MB of the temporary folder.
        QFile::remove(csv);
        if (marker.open(QIODevice::WriteOnly))
            marker.write(job.toUtf8());
        return job;
    }();
    return jobId;
}

// The store's calls, with the moment each page's rows were ready and whether any call ran
// on the UI thread.
struct Probe
{
    // Holds the time of the latest page only, since each page query overwrites it. It is atomic
    // because a worker may write it while the UI thread reads it.
    std::atomic<qint64> pageReadyNs { 0 };
    std::atomic<int> callsOnUiThread { 0 };
};

// Call this on the UI thread: the current thread is remembered as the one that store calls should
// stay off. The returned source keeps a reference to the probe, so the probe must outlive it.
MigrationReviewSource probedSource(Probe &probe)
{
    MigrationReviewSource store = MigrationReviewSource::of(MigrationStagingStore::instance());
    // The wrappers below replace two calls in this copy and forward to the untouched one they
    // capture; forwarding to the copy itself would recurse. Calls other than these two go through
    // uncounted.
    MigrationReviewSource source = store;
    QThread *ui = QThread::currentThread();
    const auto note = [&probe, ui] {
        if (QThread::currentThread() == ui)
            ++probe.callsOnUiThread;
    };
    source.getJob = [store, note](const QString &id) {
        note();
        return store.getJob(id);
    };
    source.stagedRecordPage = [store, note, &probe](const std::optional<QString> &year, const QString &id, int limit,
                                  int offset, const QStringList &types, const QString &search) {
        note();
        MigrationReviewPage page = store.stagedRecordPage(year, id, limit, offset, types, search);
        // Taken after the store has returned, so the query's own time lies before this mark.
        probe.pageReadyNs = Clock::now().time_since_epoch().count();
        return page;
    };
    return source;
}

// Keeps the event loop turning until the controller stops loading, and returns false if it still
// loads after the timeout. It returns true at once when nothing is loading, and a load can end
// without data, so callers also check the state they need.
bool waitIdle(MigrationReviewWorkspaceScreen &screen, int timeoutMs = 120000)
{
    QElapsedTimer timer;
    timer.start();
    while (screen.controller().state().loading && timer.elapsed() < timeoutMs)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    return !screen.controller().state().loading;
}

struct OpenScreen
{
    // Declared before the screen so that it is destroyed after it; the screen's source writes into
    // this probe.
    Probe probe;
    std::unique_ptr<MigrationReviewWorkspaceScreen> screen;

    // On failure the benchmark is already marked as skipped, and the caller only has to return
    // before its timing loop.
    bool open(benchmark::State &state)
    {
        const QString job = stagedJob();
        if (job.isEmpty()) {
            state.SkipWithError("the staging file could not be made");
            return false;
        }
        MigrationReviewWorkspaceScreen::Deps deps;
        deps.source = probedSource(probe);
        screen = std::make_unique<MigrationReviewWorkspaceScreen>(std::move(deps), job);
        screen->resize(1280, 800);
        screen->show();
        if (!waitIdle(*screen) || !screen->controller().state().job) {
            state.SkipWithError("the workspace did not load");
            return false;
        }
        screen->controller().selectTab(migration_review::kInvoicesTab);
        if (!waitIdle(*screen) || screen->controller().state().records.empty()) {
            state.SkipWithError("the first page did not load");
            return false;
        }
        return true;
    }
};

void searchKeystroke(benchmark::State &state)
{
    OpenScreen open;
    if (!open.open(state))
        return;
    auto *search = open.screen->findChild<QLineEdit *>(QStringLiteral("searchLineEdit"));
    search->setFocus();
    // Opening the screen has already loaded pages, so the counts are taken here and only the
    // growth during typing is reported.
    const quint64 storeLoads = MigrationStagingStore::instance().pageLoadsBegun();
    const quint64 screenLoads = open.screen->controller().pageQueriesStarted();
    const QString letters = QStringLiteral("guptasons");
    int i = 0;
    double worstMs = 0;
    for (auto _ : state) {
        const Clock::time_point start = Clock::now();
        // The field is not cleared between keys, so the text keeps growing: 30 iterations type the
        // nine letters three times and then "gup". Only the handling inside this call is timed,
        // since the loop never turns the event loop itself.
        QTest::keyClick(search, letters.at(i++ % letters.size()).toLatin1());
        const double ms = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
        worstMs = std::max(worstMs, ms);
        state.SetIterationTime(ms / 1000.0);
    }
    state.counters["worst_ms"] = worstMs;
    // Adds the page loads begun by the store to those started by the controller. It is read before
    // the search timer is flushed, so zero means that typing alone started no query.
    state.counters["queries_during_typing"] = double(MigrationStagingStore::instance().pageLoadsBegun() - storeLoads)
        + double(open.screen->controller().pageQueriesStarted() - screenLoads);
    state.counters["store_calls_on_ui_thread"] = open.probe.callsOnUiThread.load();
    // The pause after typing asks the store once, off the UI thread.
    open.screen->controller().flushSearchTimer();
    waitIdle(*open.screen);
    // Replaces the value set above, so the reported figure also covers the query started by the
    // flush.
    state.counters["store_calls_on_ui_thread"] = open.probe.callsOnUiThread.load();
}
BENCHMARK(searchKeystroke)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(30);

void paintPageOf200(benchmark::State &state)
{
    OpenScreen open;
    if (!open.open(state))
        return;
    open.screen->controller().setPageSize(200);
    waitIdle(*open.screen);
    double worstMs = 0;
    // Going forward and back in turn keeps the ten iterations on the first two pages, so the run
    // does not depend on how many pages follow.
    bool forward = true;
    for (auto _ : state) {
        if (forward)
            open.screen->controller().nextPage();
        else
            open.screen->controller().previousPage();
        forward = !forward;
        // Both pages must be full. A staging file too small for two pages of 200 ends the
        // benchmark here instead of reporting the time of a shorter page.
        if (!waitIdle(*open.screen) || open.screen->controller().state().records.size() != 200) {
            state.SkipWithError("a page did not load");
            return;
        }
        // repaint() draws before it returns, whereas update() would leave the painting to a later
        // turn of the event loop and out of the measured time.
        open.screen->repaint();
        const qint64 painted = Clock::now().time_since_epoch().count();
        // Runs from the moment the store handed over the rows to the end of painting, so the query
        // is left out. Both marks are raw clock counts, and the division by 1e6 takes a tick to be
        // one nanosecond.
        const double ms = double(painted - open.probe.pageReadyNs.load()) / 1e6;
        worstMs = std::max(worstMs, ms);
        state.SetIterationTime(ms / 1000.0);
    }
    state.counters["worst_ms"] = worstMs;
    state.counters["store_calls_on_ui_thread"] = open.probe.callsOnUiThread.load();
}
// Manual time makes the result the value given to SetIterationTime; otherwise the page query and
// the waiting would be counted too.
BENCHMARK(paintPageOf200)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(10);

} // namespace

// Widgets need a QApplication before the first one is built, which the benchmark library's own
// BENCHMARK_MAIN() does not create.
int main(int argc, char **argv)
{
    return bench::runWidgetBenchmarks(argc, argv);
}
