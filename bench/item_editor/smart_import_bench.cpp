// Smart import in the item dialog: a 1,000-line spreadsheet from "Scan & Extract Items with
// AI" to the shown review, through the local reader and through the AI route of the
// loopback double (which answers the same 1,000 lines). Codes come from one generation.
#include "features/item_editor/presentation/add_item_dialog.h"

#include "core/config/config_values.h"
#include "core/platform/platform_services.h"
#include "core/platform/secure_store.h"
#include "core/services/ai/ai_service.h"
#include "fake_outside_services.h"
#include "features/item_editor/presentation/item_save_backend.h"
#include "features/item_editor/presentation/smart_import_flow.h"
#include "support/gui_bench_main.h"

#include <QtWidgets/QApplication>
#include <QtWidgets/QListWidget>

#include <benchmark/benchmark.h>
#include <nlohmann/json.hpp>

#include <chrono>

using namespace tarvello;
using test::FakeOutsideServices;

namespace {

// Shared by the spreadsheet, the scripted answer and the final row check, so the three cannot
// drift apart.
constexpr int kLines = 1000;

// Builds the CSV from the row number, the same on each run. Row 25 has quantity 2 (1 + 25 % 24),
// prices 45, 50 and 55, and GST 18; the purchase price stays below the selling price, and that
// below the MRP, in every row.
QByteArray spreadsheet()
{
    QByteArray csv = "Item Name,Qty,Purchase Price,Selling Price,MRP,GST %\r\n";
    for (int i = 0; i < kLines; ++i)
        csv += QStringLiteral("Bill line product %1 500g,%2,%3,%4,%5,18\r\n")
                   .arg(i)
                   .arg(1 + i % 24)
                   .arg(20 + i % 300)
                   .arg(25 + i % 300)
                   .arg(30 + i % 300)
                   .toUtf8();
    return csv;
}

// The model text of a Gemini answer holding the same lines.
std::string aiAnswer()
{
    nlohmann::ordered_json items = nlohmann::ordered_json::array();
    for (int i = 0; i < kLines; ++i)
        items.push_back({ { "name", "Bill line product " + std::to_string(i) + " 500g" }, { "quantity", 1 + i % 24 },
            { "unit", "pcs" }, { "purchasePrice", 20 + i % 300 }, { "sellingPrice", 25 + i % 300 },
            { "taxRate", 18 } });
    const nlohmann::ordered_json bill = { { "items", items } };
    const nlohmann::ordered_json answer = { { "candidates",
        nlohmann::ordered_json::array(
            { { { "content", { { "parts", nlohmann::ordered_json::array({ { { "text", bill.dump() } } }) } } } } }) } };
    return answer.dump();
}

// Runs the same scan for both benchmarks; withKey decides whether a Gemini key is in the store,
// and the gemini_calls counter shows how often the AI route was really used.
void scanToReview(benchmark::State &state, bool withKey)
{
    // Platform services and configuration are shared by the whole process, and the other benchmark
    // may have changed them. The reset comes first, since after the lines below it would undo
    // their set-up.
    platform::resetToDefaults();
    config::clearOverrides();
    FakeOutsideServices services;
    services.useForConfiguration();
    auto secure = std::make_shared<MemorySecureStore>();
    if (withKey)
        secure->write(AIService::kGeminiKeyName, QStringLiteral("AIzaBenchKey-0123456789"));
    // The store is installed with its key already in it before AIService is built, so the service
    // finds the same content whenever it reads it.
    platform::setSecureStore(secure);
    AIService ai;
    FakeOutsideServices::Scripted reply;
    reply.body = aiAnswer();
    services.script(FakeOutsideServices::geminiPath(), reply);

    int generations = 0;
    auto backend = std::make_shared<ItemSaveBackend>();
    // An empty list, not an empty optional: the catalogue counts as loaded and holds nothing, so
    // no bill line can match a stored item.
    backend->loadedProducts = [] { return std::optional<QList<Product>>(QList<Product>()); };
    // Stands in for the real code generator with an answer that is ready at once, so code
    // generation adds next to nothing to the time. Code 7 is 200000000007: "20" and ten digits.
    // The counter is captured by reference and must outlive the backend, which its earlier
    // declaration ensures.
    backend->generateCodes = [&generations](int count, const QSet<QString> &) {
        ++generations;
        QStringList codes;
        codes.reserve(count);
        for (int i = 0; i < count; ++i)
            codes.append(QStringLiteral("20%1").arg(i, 10, 10, QLatin1Char('0')));
        return QtFuture::makeReadyFuture(codes);
    };
    QWidget host;
    host.resize(1280, 900);
    host.show();
    QCoreApplication::processEvents();
    const QByteArray csv = spreadsheet();
    double slowestMs = 0;
    int scans = 0;
    for (auto _ : state) {
        state.PauseTiming();
        AddItemDialog::Deps deps;
        deps.backend = backend;
        deps.extraction = SmartExtractionServices::over(ai);
        AddItemDialog *dialog = AddItemDialog::show(&host, std::move(deps), AddItemMode::smart);
        // The file is placed in the state as if it had been picked, which avoids a file chooser
        // and keeps this step out of the timed part.
        dialog->state().applyPickedFile(
            SmartImportKind::excel, QStringLiteral("supplier_stock.csv"), csv, QStringLiteral("text/csv"));
        dialog->refreshSmartImport();
        QCoreApplication::processEvents();
        // Zeroed after the dialog is set up, so that the check below counts this scan's calls
        // alone.
        generations = 0;
        state.ResumeTiming();
        const auto start = std::chrono::steady_clock::now();
        smart_import_flow::startExtraction(*dialog);
        QListWidget *list = nullptr;
        // Extraction finishes through the event loop, so the loop keeps processing events, up to 5
        // ms a pass, until the review list is visible. A list that exists but is still hidden is
        // set back to null and the wait goes on.
        while (!list) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
            list = dialog->findChild<QListWidget *>(QStringLiteral("extractedItemsList"));
            if (list && !list->isVisible())
                list = nullptr;
            // The way out for a scan that has ended without items: after 30 seconds the loop
            // stops, and the row check below reports the error.
            if (!dialog->state().isExtracting && dialog->state().extractedItems.isEmpty()
                && std::chrono::steady_clock::now() - start > std::chrono::seconds(30))
                break;
        }
        // Rendering the list here adds the painting of the review to the measured time.
        if (list)
            list->grab();
        const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
        state.PauseTiming();
        // A short list would give a fast but meaningless time. SkipWithError does not leave the
        // loop body, so the dialog is still closed below.
        if (!list || list->count() != kLines)
            state.SkipWithError("the review did not show every line");
        // All 1,000 codes must be asked for in one call; one call per line would make this count
        // 1,000.
        if (generations != 1)
            state.SkipWithError("codes did not come from one generation");
        slowestMs = std::max(slowestMs, ms);
        ++scans;
        dialog->done(0);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        state.ResumeTiming();
    }
    state.counters["slowest_scan_ms"] = slowestMs;
    // Total over all scans of this benchmark, not per scan.
    state.counters["gemini_calls"] = static_cast<double>(services.count(FakeOutsideServices::geminiPath()));
    state.counters["scans"] = scans;
}

void BM_Spreadsheet1000ThroughTheLocalReader(benchmark::State &state)
{
    scanToReview(state, false);
}
BENCHMARK(BM_Spreadsheet1000ThroughTheLocalReader)->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_Spreadsheet1000ThroughTheAiRoute(benchmark::State &state)
{
    scanToReview(state, true);
}
BENCHMARK(BM_Spreadsheet1000ThroughTheAiRoute)->Unit(benchmark::kMillisecond)->Iterations(5);

} // namespace

int main(int argc, char **argv)
{
    return bench::runWidgetBenchmarks(argc, argv);
}
