// The Data Migration page with a large scan: how soon a result of 20,000 files and 30
// candidates is on screen once the scan returns (40 file lines are drawn), and how soon a
// progress report made on the scan's worker reaches the "Scanning" label.
#include "more/presentation/pages/migration/migration_source_selection_controller.h"
#include "more/presentation/pages/migration/migration_source_widgets.h"
#include "more/presentation/pages/migration_source_selection_screen.h"
#include "support/gui_bench_main.h"

#include <QtCore/QThreadPool>
#include <QtTest/QTest>
#include <QtWidgets/QApplication>
#include <QtWidgets/QPushButton>

#include <benchmark/benchmark.h>

#include <atomic>
#include <chrono>
#include <ctime>

using namespace tarvello;

namespace {

using Clock = std::chrono::steady_clock;

// The CPU time of the calling thread: what the UI thread itself spent, apart from the waits
// for a machine shared with other work.
qint64 threadCpuNs()
{
    timespec spent {};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &spent);
    // The cast comes before the multiplication so that it is done in 64 bits: 2 s and 5 ns give
    // 2000000005.
    return qint64(spent.tv_sec) * 1000000000 + spent.tv_nsec;
}

qint64 nowNs()
{
    // The cast fixes the unit to nanoseconds whatever the clock's tick, so marks taken on
    // different threads can be subtracted directly.
    return std::chrono::duration_cast<std::chrono::nanoseconds>(Clock::now().time_since_epoch()).count();
}

// The entries vary so that the list does not draw one repeated row: sizes run from 4,096 to
// 2,048,000 bytes, the two descriptions alternate, and every 97th file, starting with the first,
// carries a warning, 207 in all.
MigrationScanResult largeScan()
{
    std::vector<MigrationScannedFile> files;
    files.reserve(20000);
    for (int i = 0; i < 20000; ++i)
        files.emplace_back(QStringLiteral("LEDGER%1.DBF").arg(i),
            QStringLiteral("Marg/Company/2024/LEDGER%1.DBF").arg(i), qint64(4096) * (i % 500 + 1),
            QStringLiteral("2024-03-31T18:30:00.000Z"), QStringLiteral("DBF"),
            i % 2 ? QStringLiteral("DBF Database candidate") : QStringLiteral("Spreadsheet export"),
            MigrationDataKind::unknown, std::nullopt, std::nullopt,
            i % 97 ? QStringList {} : QStringList { QStringLiteral("Header could not be read.") });
    std::vector<MigrationLocationCandidate> candidates;
    // The first five candidates have medium confidence and the rest low, with the number after it
    // falling from 90 to 61.
    for (int i = 0; i < 30; ++i)
        candidates.emplace_back(QStringLiteral("D:/Marg/Company%1").arg(i), QStringLiteral("Marg ERP"),
            QStringLiteral("DBF tables"), QStringLiteral("Sharma Medicals"),
            i < 5 ? MigrationConfidence::medium : MigrationConfidence::low, 90 - i, 40,
            QStringList { QStringLiteral("12 DBF tables"), QStringLiteral("Folder named after the vendor") },
            QStringList { QStringLiteral("DBF table family detected.") });
    return MigrationScanResult(QStringLiteral("Marg ERP"), 20500, 800, qint64(20000) * 4096, 20000, false,
        std::move(files), std::move(candidates), { QStringLiteral("Some files or folders could not be read.") });
}

// Shared by the benchmark on the UI thread and the fake scan on its worker, hence the atomics. The
// benchmark sets the two flags to steer the scan, and the scan writes the two times.
struct Probe
{
    std::atomic<qint64> returnedNs { 0 };
    std::atomic<qint64> reportedNs { 0 };
    std::atomic<bool> reportNow { false };
    std::atomic<bool> finish { false };
};

// The pool is declared first so that it outlives the screen, which holds a pointer to it.
struct OpenPage
{
    QThreadPool pool;
    std::unique_ptr<MigrationSourceSelectionScreen> screen;
};

// Builds the page on fake services. The probe and the scan are captured by reference, so both must
// live until the pool has finished. With holdForReports the fake scan stays in its loop until
// finish is set; without it the scan returns at once.
std::unique_ptr<OpenPage> openPage(Probe &probe, const MigrationScanResult &scan, bool holdForReports)
{
    auto open = std::make_unique<OpenPage>();
    MigrationSourceSelectionServices services;
    services.pickMigrationFolder = [] { return MigrationFolderSelection(QStringLiteral("D:/")); };
    services.scanMigrationFolder = [&probe, &scan, holdForReports](const MigrationFolderSelection &, const QString &,
                                       std::function<void(qint64)> onProgress, std::function<bool()>) {
        qint64 seen = 0;
        while (holdForReports && !probe.finish.load()) {
            // exchange() takes the request and clears it in one step, so one request gives one
            // report.
            if (probe.reportNow.exchange(false)) {
                seen += 250;
                // Marked before the callback, so the hand-over from the worker to the UI thread is
                // part of the measured time. The sleep between polls is not, because it ends
                // before this mark.
                probe.reportedNs = nowNs();
                onProgress(seen);
            }
            QThread::usleep(50);
        }
        // The copy is the fake's own cost; the clock starts when the result is handed over.
        MigrationScanResult result = scan;
        probe.returnedNs = nowNs();
        return result;
    };
    services.saveDiscovery = [](const MigrationScanResult &, const QString &) { return QStringLiteral("bench-run-1"); };
    services.listJobs = [] { return std::vector<QVariantMap>(); };
    MigrationSourceSelectionScreen::Deps deps;
    deps.services = std::move(services);
    deps.pool = &open->pool;
    open->screen = std::make_unique<MigrationSourceSelectionScreen>(std::move(deps));
    open->screen->resize(1280, 900);
    open->screen->show();
    // Sets the source and, through the fake picker, the folder, so the benchmarks can go straight
    // to scanSelectedFolder.
    open->screen->controller().chooseSource(QStringLiteral("Marg ERP"));
    open->screen->controller().browseFolder();
    return open;
}

// Turns the event loop until the condition holds. The limit is a number of rounds, not a time, and
// the final call decides the result, so a condition met in the last round still counts.
bool waitFor(const std::function<bool()> &done)
{
    for (int i = 0; i < 20000 && !done(); ++i)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
    return done();
}

void renderLargeScanResult(benchmark::State &state)
{
    const MigrationScanResult scan = largeScan();
    double worstMs = 0;
    double uiCpuMs = 0;
    int lines = 0;
    for (auto _ : state) {
        // A new probe and page for each iteration, so that every result is drawn on a page that
        // has not shown one before.
        Probe probe;
        std::unique_ptr<OpenPage> open = openPage(probe, scan, false);
        MigrationSourceSelectionController &controller = open->screen->controller();
        qint64 shownNs = 0;
        qint64 shownCpuNs = 0;
        QObject::connect(&controller, &MigrationSourceSelectionController::stateChanged, open->screen.get(), [&] {
            // The state can change several times in one scan; only the first change that carries a
            // result is timed. The repaint inside the handler puts the drawing before both marks.
            if (!shownNs && controller.state().scanResult) {
                open->screen->repaint();
                shownNs = nowNs();
                shownCpuNs = threadCpuNs();
            }
        });
        controller.scanSelectedFolder();
        // Read after the scan is started, so the CPU figure leaves out the start itself. It does
        // include the polling in waitFor until the result is shown.
        const qint64 startCpuNs = threadCpuNs();
        if (!waitFor([&] { return shownNs != 0; })) {
            state.SkipWithError("the scan result did not show");
            return;
        }
        const double ms = double(shownNs - probe.returnedNs.load()) / 1e6;
        worstMs = std::max(worstMs, ms);
        uiCpuMs = std::max(uiCpuMs, double(shownCpuNs - startCpuNs) / 1e6);
        state.SetIterationTime(ms / 1000.0);
        if (auto *list
            = open->screen->findChild<migration_source::DetectedFileList *>(QStringLiteral("detectedFilesList")))
            lines = int(list->lines().size());
        // Lets the controller finish what it still waits for before its page goes. This and the
        // teardown come after SetIterationTime and so are not measured.
        waitFor([&] { return controller.pendingWaits() == 0; });
        // The screen goes first and the pool is then drained, both while the probe used by the
        // fake scan still exists.
        open->screen.reset();
        open->pool.waitForDone();
    }
    state.counters["worst_ms"] = worstMs;
    state.counters["file_lines_drawn"] = lines;
    state.counters["worst_ui_cpu_ms"] = uiCpuMs;
}
BENCHMARK(renderLargeScanResult)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(10);

void progressToLabel(benchmark::State &state)
{
    const MigrationScanResult scan = largeScan();
    Probe probe;
    // One page and one held scan serve all iterations, so each measures a single report within a
    // running scan.
    std::unique_ptr<OpenPage> open = openPage(probe, scan, true);
    MigrationSourceSelectionController &controller = open->screen->controller();
    auto *button = open->screen->findChild<QPushButton *>(QStringLiteral("scanButton"));
    qint64 labelNs = 0;
    // The screen as context object makes the handler run on the UI thread, which is why labelNs
    // needs no atomic. The button is repainted first, so the mark means that the new text has been
    // drawn.
    QObject::connect(&controller, &MigrationSourceSelectionController::progressChanged, open->screen.get(), [&] {
        button->repaint();
        labelNs = nowNs();
    });
    controller.scanSelectedFolder();
    double worstMs = 0;
    qint64 expected = 0;
    for (auto _ : state) {
        // Must be cleared before the report is requested; the time left from the previous
        // iteration would end the wait at once.
        labelNs = 0;
        // Follows the count kept by the fake scan, which also grows by 250 per request: the third
        // iteration expects 750 in the label, written without a thousands separator.
        expected += 250;
        probe.reportNow = true;
        if (!waitFor([&] { return labelNs != 0; })
            || button->text() != QStringLiteral("Scanning %1 files…").arg(expected)) {
            state.SkipWithError("the label did not change");
            // Leaves only the loop, not the function, because the held scan still has to be
            // released below.
            break;
        }
        const double ms = double(labelNs - probe.reportedNs.load()) / 1e6;
        worstMs = std::max(worstMs, ms);
        state.SetIterationTime(ms / 1000.0);
    }
    // Ends the fake scan's loop. Without it the worker would go on polling and waitForDone() would
    // never return.
    probe.finish = true;
    waitFor([&] { return controller.pendingWaits() == 0; });
    state.counters["worst_ms"] = worstMs;
    open->screen.reset();
    open->pool.waitForDone();
}
BENCHMARK(progressToLabel)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(50);

} // namespace

int main(int argc, char **argv)
{
    return bench::runWidgetBenchmarks(argc, argv);
}
