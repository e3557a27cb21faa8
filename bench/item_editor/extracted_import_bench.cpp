// "Save Stock" of a 1,000-line bill in a shop of 5,000 products: 500 new lines and 500
// lines matching stored items, answered "update" through the pre-answered question, from
// the press to the success dialog on screen; and, for scale, raw SQLite writing the same
// product, movement and ledger rows in one transaction.
#include "app/item_dialog_opener.h"
#include "core/database/database_helper.h"
#include "core/presentation/item_editor/item_success_dialog.h"
#include "features/inventory/presentation/bloc/product_bloc.h"
#include "features/inventory/presentation/bloc/product_repository.h"
#include "features/item_editor/presentation/add_item_dialog.h"
#include "features/item_editor/presentation/duplicate_resolution_dialog.h"
#include "support/gui_bench_main.h"
#include "support/numbered_catalogue.h"
#include "support/work_folder.h"

#include <QtCore/QElapsedTimer>
#include <QtCore/QThreadPool>
#include <QtCore/QTimer>
#include <QtCore/QUuid>
#include <QtTest/QTest>
#include <QtWidgets/QApplication>
#include <QtWidgets/QPushButton>

#include <benchmark/benchmark.h>

#include <optional>

using namespace tarvello;

namespace {

constexpr int kStored = 5000;
constexpr int kNewLines = 500;
constexpr int kMatchedLines = 500;

void buildImportShop()
{
    static bool built = false;
    if (built)
        return;
    built = true;
    bench::keepBooksInWorkFolder();
    auto db = DatabaseHelper::instance().database();
    sqlite::Transaction transaction(*db);
    bench::insertNumberedProducts(*db, kStored, QStringLiteral("Stock Item"));
    transaction.commit();
}

// Runs the event loop until `done` holds, checking after every pass, or a minute has gone.
// A pass waits for the next event instead of sleeping, so that a worker's answer is
// handled as soon as it comes, as in the program's own loop.
template<typename Done> bool waitUntil(Done done)
{
    QTimer keepAwake; // a pass ends at least this often, so that the minute is noticed
    keepAwake.start(100);
    QElapsedTimer waited;
    waited.start();
    while (!done()) {
        if (waited.hasExpired(60000))
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    return true;
}

QList<SmartExtractedItem> billOf(int round)
{
    QList<SmartExtractedItem> lines;
    lines.reserve(kNewLines + kMatchedLines);
    for (int i = 0; i < kNewLines + kMatchedLines; ++i) {
        SmartExtractedItemInput input;
        // New lines and matched lines take turns, as on a mixed bill.
        input.name = i % 2 ? QStringLiteral("stock item %1").arg(i / 2)
                           : QStringLiteral("Round %1 New Item %2").arg(round).arg(i / 2);
        input.quantity = 3;
        input.unit = QStringLiteral("pcs");
        input.sellingPrice = 25;
        input.purchasePrice = 18;
        lines.append(SmartExtractedItem(std::move(input)));
    }
    return lines;
}

// One press of "Save Stock" on a new item dialog holding bill `round`: nanoseconds from the
// press to the success dialog on screen, or nothing when no success dialog came with every
// line. The dialog is built and the press's after-work waited for with `state` paused.
std::optional<qint64> pressSaveStock(ProductBloc &products, QWidget &host, int round, benchmark::State *state)
{
    if (state)
        state->PauseTiming();
    AddItemDialog::Deps deps;
    deps.backend = databaseItemSaveBackend(&products, nullptr);
    AddItemDialog *dialog = AddItemDialog::show(&host, deps, AddItemMode::smart);
    dialog->state().applyPickedFile(
        SmartImportKind::excel, QStringLiteral("bill.csv"), QByteArray("x"), QStringLiteral("text/csv"));
    dialog->state().applyExtraction(billOf(round), std::nullopt);
    dialog->refreshSmartImport();
    QList<std::optional<DuplicateResolutionAction>> answers;
    for (int i = 0; i < kMatchedLines; ++i)
        answers.append(DuplicateResolutionAction::updateStock);
    DuplicateResolutionDialog::setNextAnswers(answers);
    QPushButton *save = dialog->findChild<QPushButton *>(QStringLiteral("saveStockButton"));
    if (state)
        state->ResumeTiming();

    QElapsedTimer timer;
    timer.start();
    save->click();
    ItemSuccessDialog *success = nullptr;
    static_cast<void>(waitUntil([&] {
        for (QWidget *top : QApplication::topLevelWidgets())
            if (auto *shown = qobject_cast<ItemSuccessDialog *>(top); shown && shown->isVisible())
                success = shown;
        return success != nullptr;
    }));
    const qint64 elapsed = timer.nsecsElapsed();

    if (state)
        state->PauseTiming();
    const bool complete = success && success->itemCount() == kNewLines + kMatchedLines;
    if (success)
        success->done(0);
    // The product reload and the shadow vault copy that the import starts end before the
    // next bill, as at the counter.
    static_cast<void>(QTest::qWaitFor([&] { return products.loaded() != nullptr; }, 60000));
    QThreadPool::globalInstance()->waitForDone();
    DatabaseHelper::waitForBackgroundWork();
    QTest::qWait(20);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    if (state)
        state->ResumeTiming();
    return complete ? std::optional<qint64>(elapsed) : std::nullopt;
}

void BM_ImportThousandLines(benchmark::State &state)
{
    buildImportShop();
    ProductBloc products(databaseProductRepository());
    products.add(LoadProducts {});
    static_cast<void>(QTest::qWaitFor([&] { return products.loaded() != nullptr; }, 60000));
    QWidget host;
    host.resize(1280, 900);
    host.show();
    static_cast<void>(QTest::qWaitForWindowExposed(&host));
    int round = 0;
    // A process's first press also loads fonts, styles and statements: reported apart.
    const std::optional<qint64> first = pressSaveStock(products, host, round++, nullptr);
    state.counters["first_press_ms"] = first ? double(*first) / 1e6 : -1;
    for (auto _ : state) {
        const std::optional<qint64> elapsed = pressSaveStock(products, host, round++, &state);
        if (!elapsed) {
            state.SkipWithError("no success dialog with every line imported");
            break;
        }
        state.SetIterationTime(double(*elapsed) / 1e9);
    }
}
BENCHMARK(BM_ImportThousandLines)->UseManualTime()->Iterations(5)->Unit(benchmark::kMillisecond);

// The floor: the same rows through prepared statements in one transaction, without
// matching, codes, unit checks or the change signal.
void BM_RawSqliteSameRows(benchmark::State &state)
{
    buildImportShop();
    auto db = DatabaseHelper::instance().database();
    int round = 0;
    for (auto _ : state) {
        QElapsedTimer timer;
        timer.start();
        {
            sqlite::Transaction transaction(*db);
            sqlite::Statement product = db->prepare(QStringLiteral(
                "INSERT INTO products (id, user_id, name, barcode, sku, current_stock, purchase_price, selling_price, "
                "unit, is_active, created_at, updated_at) VALUES (?, 'local_default_user', ?, ?, ?, 3, 18, 25, 'pcs', "
                "1, ?, ?)"));
            sqlite::Statement movement = db->prepare(QStringLiteral(
                "INSERT INTO stock_movements (id, user_id, item_id, type, quantity, reference_id, "
                "previous_quantity, new_quantity, created_at, note) VALUES (?, 'local_default_user', ?, ?, 3, ?, ?, "
                "?, ?, ?)"));
            sqlite::Statement ledger = db->prepare(QStringLiteral(
                "INSERT INTO inventory_transactions (id, product_id, quantity, type, date, reference) VALUES (?, ?, 3, "
                "?, ?, ?)"));
            sqlite::Statement stock = db->prepare(
                QStringLiteral("UPDATE products SET current_stock = current_stock + 3, updated_at = ? WHERE id = ?"));
            const QString now = QDateTime::currentDateTime().toString(Qt::ISODateWithMs);
            for (int i = 0; i < kNewLines; ++i) {
                const QString id = QUuid::createUuid().toString(QUuid::WithoutBraces);
                const QString code = QStringLiteral("R%1-%2").arg(round).arg(i);
                product.bindAll({ id, QStringLiteral("Raw %1 Item %2").arg(round).arg(i), code, code, now, now });
                product.step();
                product.reset();
                movement.bindAll({ QUuid::createUuid().toString(QUuid::WithoutBraces), id,
                    QStringLiteral("opening_stock"), QStringLiteral("Smart Import Initial Stock"), 0, 3, now,
                    QStringLiteral("Smart Import Opening Stock") });
                movement.step();
                movement.reset();
                ledger.bindAll({ QUuid::createUuid().toString(QUuid::WithoutBraces), id, QStringLiteral("Opening"), now,
                    QStringLiteral("Smart Import Initial Stock") });
                ledger.step();
                ledger.reset();
            }
            for (int i = 0; i < kMatchedLines; ++i) {
                const QString id = QStringLiteral("p%1").arg(i);
                stock.bindAll({ now, id });
                stock.step();
                stock.reset();
                movement.bindAll(
                    { QUuid::createUuid().toString(QUuid::WithoutBraces), id, QStringLiteral("manual_adjustment"),
                        QStringLiteral("Smart Import Update"), 100, 103, now, QStringLiteral("Smart Import Update") });
                movement.step();
                movement.reset();
                ledger.bindAll({ QUuid::createUuid().toString(QUuid::WithoutBraces), id, QStringLiteral("Adjustment"),
                    now, QStringLiteral("Smart Import Update") });
                ledger.step();
                ledger.reset();
            }
            transaction.commit();
        }
        state.SetIterationTime(timer.nsecsElapsed() / 1e9);
        ++round;
    }
}
BENCHMARK(BM_RawSqliteSameRows)->UseManualTime()->Iterations(5)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    return bench::runWidgetBookBenchmarks(argc, argv);
}
