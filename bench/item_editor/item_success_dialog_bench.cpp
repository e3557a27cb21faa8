// Opening the item success dialog's list view over a bill of 1,000 lines: building the
// dialog, showing it and its first paint.
#include "core/presentation/item_editor/item_success_dialog.h"
#include "support/gui_bench_main.h"

#include <QtWidgets/QApplication>

#include <benchmark/benchmark.h>

#include <chrono>

using namespace tarvello;

namespace {

QList<ItemSuccessLine> billLines(int count)
{
    QList<ItemSuccessLine> lines;
    lines.reserve(count);
    for (int i = 0; i < count; ++i)
        lines.append(ItemSuccessLine { QStringLiteral("Bill item %1 with a fairly long product name").arg(i),
            1.5 + i % 7, QStringLiteral("pcs"), QStringLiteral("SKU-%1").arg(i),
            i % 3 == 0 ? std::optional<QString>()
                       : std::optional<QString>(QStringLiteral("89012345%1").arg(i, 5, 10, QLatin1Char('0'))),
            40.0 + i });
    return lines;
}

void BM_OpenListView1000(benchmark::State &state)
{
    QWidget host;
    host.resize(1280, 720);
    host.show();
    QCoreApplication::processEvents();
    // The bill is built once, outside the loop, so that only the dialog's work is timed.
    const QList<ItemSuccessLine> lines = billLines(1000);
    double slowestMs = 0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        ItemSuccessDialog::show(&host, std::nullopt, QStringLiteral("₹"), lines.first().name, QStringLiteral("pcs"), 0,
            0, { .itemsList = lines, .onPrintBarcodes = [] {}, .onStartBilling = [] {}, .onViewInventory = [] {} });
        auto *dialog = host.findChild<ItemSuccessDialog *>();
        // The first frame: layout and paint of the card and the visible rows.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        // grab() renders the content into a pixmap before it returns, so the paint is measured
        // without waiting for the window system to ask for it.
        dialog->content()->grab();
        const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
        slowestMs = std::max(slowestMs, ms);
        state.PauseTiming();
        dialog->reject();
        // The closed dialog has to be gone before the next round, because findChild above could
        // otherwise return it in place of the new one.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        state.ResumeTiming();
    }
    state.counters["slowest_open_ms"] = slowestMs;
}
BENCHMARK(BM_OpenListView1000)->Unit(benchmark::kMillisecond)->Iterations(20);

} // namespace

int main(int argc, char **argv)
{
    return bench::runWidgetBenchmarks(argc, argv);
}
