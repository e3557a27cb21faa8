// How long the assistant takes to answer a fixed-text question, and to append a card to
// a long history and bring it into view.
#include "features/assistant/presentation/ai_history_list.h"
#include "features/assistant/presentation/execution_ai_panel.h"
#include "features/assistant/services/execution_ai_executor.h"
#include "support/gui_bench_main.h"

#include <QtWidgets/QApplication>
#include <QtWidgets/QScrollBar>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>

namespace {

using namespace tarvello;

// Builds cards that differ only in the number in their question, so each append has a like amount
// of content to lay out.
AiQueryResult sampleCard(int index)
{
    AiQueryResult card;
    card.query = QStringLiteral("question %1").arg(index);
    card.title = QStringLiteral("Today's Sales");
    card.headline = QStringLiteral("₹12,480");
    card.description = QStringLiteral("3 bills so far today, 2 paid in cash and one on credit");
    card.icon = QStringLiteral("trending_up");
    card.color = 0xFF10B981;
    // The two amounts add up to the headline: 8,000 + 4,480 = 12,480. Only the second row has a
    // detail text.
    card.breakdownItems = { { .label = QStringLiteral("Cash"), .value = QStringLiteral("₹8,000") },
        { .label = QStringLiteral("Udhar"), .detail = QStringLiteral("1 bill"), .value = QStringLiteral("₹4,480") } };
    return card;
}

// A fixed-text question: parse and answer, no database.
void BM_ExecuteFixedText(benchmark::State &state)
{
    const ExecutionAiExecutor executor;
    for (auto _ : state) {
        // The call returns a future; result() below waits for it, so the timing covers the
        // finished answer.
        QFuture<AiQueryResult> answer = executor.execute(QStringLiteral("hi"), QStringLiteral("₹"));
        benchmark::DoNotOptimize(answer.result());
    }
}
BENCHMARK(BM_ExecuteFixedText)->Unit(benchmark::kMicrosecond);

// 500 cards appended one by one, each scrolled into view; reports the time per append and
// the slowest one.
void BM_AppendAndScroll500(benchmark::State &state)
{
    double slowestMs = 0;
    for (auto _ : state) {
        // A new panel per iteration starts the history afresh. The ask callback returns an empty
        // future because cards go straight into the history.
        ExecutionAiPanel panel({ .ask = [](const QString &, const QString &) { return QFuture<AiQueryResult>(); } });
        panel.resize(520, 640);
        panel.show();
        QCoreApplication::processEvents();
        for (int i = 0; i < 500; ++i) {
            const auto start = std::chrono::steady_clock::now();
            panel.history().append(sampleCard(i));
            panel.history().scrollToNewest();
            // Delivers pending layout requests now, so their cost falls inside this append's time
            // instead of a later one's.
            QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
            const double ms
                = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
            slowestMs = std::max(slowestMs, ms);
        }
        // No event loop runs here, so objects queued with deleteLater() are freed by hand before
        // the next iteration.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    state.counters["slowest_append_ms"] = slowestMs;
    // Rate plus invert gives seconds per append: 3 iterations make 1,500 appends, so 3 seconds
    // would report 0.002. Panel setup is included, unlike in the slowest figure.
    state.counters["per_append"] = benchmark::Counter(
        double(state.iterations()) * 500, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_AppendAndScroll500)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace

int main(int argc, char **argv)
{
    return bench::runWidgetBenchmarks(argc, argv);
}
