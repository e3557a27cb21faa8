// Saving the 200 lines of an uploaded bill onto a catalogue of 10,000 products from the
// assistant's upload card, next to the floor: one batch insert of the same rows with one
// reload of the catalogue.
#include "core/database/database_helper.h"
#include "features/assistant/presentation/execution_ai_panel.h"
#include "features/inventory/presentation/bloc/product_bloc.h"
#include "support/gui_bench_main.h"
#include "support/numbered_catalogue.h"
#include "support/work_folder.h"

#include <QtCore/QElapsedTimer>
#include <QtCore/QTemporaryDir>
#include <QtCore/QThreadPool>
#include <QtTest/QSignalSpy>
#include <QtTest/QTest>
#include <QtWidgets/QApplication>

#include <benchmark/benchmark.h>

using namespace tarvello;

namespace {

// Times the panel's import of bill lines through a live ProductBloc, and beside it the plain
// repository calls for rows of the same shape. Both benchmarks work on the one catalogue that
// buildCatalogue fills on first use, and both draw their lines from billLines with the next
// g_round, so the catalogue grows as rounds are saved. Each round measures itself with a
// QElapsedTimer and reports the seconds by hand, which keeps the making of the lines out of the
// figure.
constexpr int kCatalogue = 10000;
constexpr int kLines = 200;

using bench::workFolder;

// The flag makes later calls return at once, so the benchmarks may run alone or in either order.
// One transaction spans the inserts, which spares SQLite a commit for each row.
void buildCatalogue()
{
    static bool built = false;
    if (built)
        return;
    built = true;
    bench::keepBooksInWorkFolder();
    auto db = DatabaseHelper::instance().database();
    sqlite::Transaction transaction(*db);
    bench::insertNumberedProducts(*db, kCatalogue, QStringLiteral("Product"));
    transaction.commit();
}

// 200 bill lines, each with its own code, named after the round.
QList<SmartExtractedItem> billLines(int round)
{
    QList<SmartExtractedItem> items;
    for (int i = 0; i < kLines; ++i) {
        SmartExtractedItemInput input;
        input.name = QStringLiteral("Bill %1 line %2").arg(round).arg(i);
        input.quantity = 1 + i % 12;
        input.unit = QStringLiteral("pcs");
        input.sellingPrice = 10.0 + i;
        input.purchasePrice = 8.0 + i;
        input.barcode = QStringLiteral("8%1").arg(qint64(round) * 1000 + i, 12, 10, QLatin1Char('0'));
        items.append(SmartExtractedItem(std::move(input)));
    }
    return items;
}

// Shared by both benchmarks and raised before each use, so that a round does not repeat the names
// and codes of an earlier one.
int g_round = 0;

// "Save Stock" on an upload card: until the catalogue is loaded again with the new lines.
void BM_SaveStockFromTheCard(benchmark::State &state)
{
    buildCatalogue();
    ProductBloc products(databaseProductRepository());
    products.add(LoadProducts {});
    static_cast<void>(QTest::qWaitFor([&] { return products.loaded() != nullptr; }, 60000));
    ExecutionAiPanel::Deps deps;
    deps.ask = [](const QString &, const QString &) { return QFuture<AiQueryResult>(); };
    // The callbacks hold products by reference, so products must stay declared before panel: it is
    // then destroyed after it.
    deps.saveProducts = [&products](QList<Product> batch, QList<double> stocks, ExecutionAiPanel::SaveDone done) {
        products.add(AddProductsBatch { std::move(batch), std::move(stocks), std::move(done) });
    };
    deps.saveProduct = [&products](Product product, double stock, ExecutionAiPanel::SaveDone done) {
        products.add(AddProduct { std::move(product), stock, std::move(done) });
    };
    deps.showImportSuccess = [](QWidget *, const AiImportSummary &) {};
    deps.showMessage = [](QWidget *, const QString &, bool) {};
    ExecutionAiPanel panel(std::move(deps));
    for (auto _ : state) {
        state.PauseTiming();
        auto items = std::make_shared<const QList<SmartExtractedItem>>(billLines(++g_round));
        // Both spies are attached before the import starts; a signal sent before that would be
        // missed and the wait would run to its 120 seconds.
        QSignalSpy finished(&panel, &ExecutionAiPanel::importFinished);
        QSignalSpy idle(&products, &ProductBloc::idle);
        state.ResumeTiming();

        QElapsedTimer timer;
        timer.start();
        panel._importExtractedProducts(items);
        static_cast<void>(QTest::qWaitFor([&] { return !finished.isEmpty() && !idle.isEmpty(); }, 120000));
        // Nanoseconds become seconds, the unit SetIterationTime takes: 250,000,000 gives 0.25,
        // shown as 250 ms.
        state.SetIterationTime(double(timer.nsecsElapsed()) / 1e9);

        state.PauseTiming();
        const ProductsLoaded *loaded = products.loaded();
        if (!loaded || finished.isEmpty() || finished.first().at(1).toInt() != 0)
            state.SkipWithError("the lines were not all saved");
        // Work still in the global pool ends here, outside this round's time and before the next
        // round begins.
        QThreadPool::globalInstance()->waitForDone();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_SaveStockFromTheCard)->UseManualTime()->Iterations(5)->Unit(benchmark::kMillisecond);

// The floor: the same rows in one batch insert, then one reload as the product holder does it.
void BM_OneBatchInsertAndOneReload(benchmark::State &state)
{
    buildCatalogue();
    std::shared_ptr<ProductRepository> repository = databaseProductRepository();
    for (auto _ : state) {
        state.PauseTiming();
        std::vector<JsonMap> maps;
        std::vector<double> stocks;
        const QDateTime now = QDateTime::currentDateTime();
        for (const SmartExtractedItem &item : billLines(++g_round)) {
            // maps and stocks are matched by index, so each line adds one entry to both.
            maps.push_back(item.toProduct(now).toMap());
            stocks.push_back(item.quantity);
        }
        state.ResumeTiming();

        QElapsedTimer timer;
        timer.start();
        repository->insertProductsBatch(maps, stocks);
        QList<Product> loaded;
        for (const JsonMap &row : repository->getProducts())
            loaded.append(Product::fromMap(row));
        benchmark::DoNotOptimize(repository->getProductSalesQuantities());
        state.SetIterationTime(double(timer.nsecsElapsed()) / 1e9);
        benchmark::DoNotOptimize(loaded);
    }
}
BENCHMARK(BM_OneBatchInsertAndOneReload)->UseManualTime()->Iterations(5)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    return bench::runWidgetBookBenchmarks(argc, argv);
}
