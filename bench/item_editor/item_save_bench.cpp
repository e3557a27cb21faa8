// Saving a typed item with its supplier bill in a shop of 10,000 parties and 100,000
// products: from Enter in the stock field to the success dialog on screen.
#include "app/item_dialog_opener.h"
#include "core/database/database_helper.h"
#include "core/presentation/item_editor/item_success_dialog.h"
#include "features/inventory/presentation/bloc/product_bloc.h"
#include "features/item_editor/presentation/add_item_dialog.h"
#include "features/parties/presentation/bloc/contact_bloc.h"
#include "support/gui_bench_main.h"
#include "support/numbered_catalogue.h"
#include "support/work_folder.h"

#include <QtCore/QElapsedTimer>
#include <QtCore/QTemporaryDir>
#include <QtCore/QThreadPool>
#include <QtTest/QSignalSpy>
#include <QtTest/QTest>
#include <QtWidgets/QApplication>
#include <QtWidgets/QLineEdit>

#include <benchmark/benchmark.h>

using namespace tarvello;

namespace {

using bench::workFolder;

// The static flag makes the first call build the shop and later calls return at once; a second run
// would insert the same party ids c0, c1 and so on again.
void buildShop()
{
    static bool built = false;
    if (built)
        return;
    built = true;
    bench::keepBooksInWorkFolder();
    auto db = DatabaseHelper::instance().database();
    // One transaction covers the products and the parties. Without it SQLite would commit each of
    // the inserts by itself, which makes the set-up far slower.
    sqlite::Transaction transaction(*db);
    bench::insertNumberedProducts(*db, 100000, QStringLiteral("Product"));
    sqlite::Statement party = db->prepare(QStringLiteral(
        "INSERT INTO contacts (id, user_id, name, phone, type, created_at) VALUES (?, 'local_default_user', ?, ?, ?, "
        "'2026-01-01')"));
    for (int i = 0; i < 10000; ++i) {
        // Party 42 gets id c42 and the phone 9000000042: a 9 followed by the number padded to nine
        // digits. Even numbers are customers and odd ones vendors, 5,000 of each.
        party.bindAll({ QStringLiteral("c%1").arg(i), QStringLiteral("Party %1").arg(i),
            QStringLiteral("9%1").arg(i, 9, 10, QLatin1Char('0')),
            i % 2 ? QStringLiteral("vendor") : QStringLiteral("customer") });
        party.step();
        // A stepped SQLite statement has to be reset before it takes new values, so this must stay
        // ahead of the next bindAll.
        party.reset();
    }
    transaction.commit();
}

void BM_SupplierRoadSave(benchmark::State &state)
{
    buildShop();
    ProductBloc products(databaseProductRepository());
    ContactBloc contacts(databasePartiesRepository());
    {
        QSignalSpy loaded(&products, &ProductBloc::stateChanged);
        products.add(LoadProducts {});
        // Loading the catalogue ends here, before the first save, so that reading the products is
        // not counted in a save's time.
        static_cast<void>(QTest::qWaitFor([&] { return products.loaded() != nullptr; }, 60000));
    }
    QWidget host;
    host.resize(1280, 900);
    host.show();
    static_cast<void>(QTest::qWaitForWindowExposed(&host));
    double slowestMs = 0;
    int item = 0;
    for (auto _ : state) {
        state.PauseTiming();
        AddItemDialog::Deps deps;
        deps.backend = databaseItemSaveBackend(&products, &contacts);
        AddItemDialog *dialog = AddItemDialog::show(&host, deps, AddItemMode::manual);
        // Opening the dialog also starts loading the suppliers. The form is filled only after
        // that, or the rest of the load could run inside the timed part.
        static_cast<void>(QTest::qWaitFor([&] { return !dialog->state().isLoadingSuppliers; }, 10000));
        AddItemDialogState &form = dialog->state();
        // The counter goes up here, so the supplier below is one number ahead: the first round
        // saves "Bench item 0" from "New Bench Supplier 1". No round repeats a name, and the
        // seeded parties are called "Party n", so the supplier is new each time.
        form.nameController = QStringLiteral("Bench item %1").arg(item++);
        form.purchasePriceController = QStringLiteral("20");
        form.sellingPriceController = QStringLiteral("30");
        form.stockController = QStringLiteral("5");
        form.gstRate = 18;
        form.supplierNameController = QStringLiteral("New Bench Supplier %1").arg(item);
        // The values were put into the state and not typed, so the form is refreshed before its
        // stock field is looked up and focused.
        dialog->refreshForm();
        QLineEdit *stock = dialog->findChild<QLineEdit *>(QStringLiteral("stockLineEdit"));
        stock->setFocus();
        state.ResumeTiming();

        QElapsedTimer timer;
        timer.start();
        // keyClick delivers the key before it returns, so whatever the handler does at once runs
        // inside this call; the timer has to be started earlier.
        QTest::keyClick(stock, Qt::Key_Return);
        ItemSuccessDialog *success = nullptr;
        static_cast<void>(QTest::qWaitFor(
            [&] {
                // The save opens the success dialog itself and hands back no pointer, so it is
                // looked for among the visible top-level windows. The previous round closed its
                // own, which keeps an old one from matching.
                for (QWidget *top : QApplication::topLevelWidgets())
                    if (auto *shown = qobject_cast<ItemSuccessDialog *>(top); shown && shown->isVisible())
                        success = shown;
                return success != nullptr;
            },
            10000));
        const double ms = timer.nsecsElapsed() / 1e6;
        slowestMs = std::max(slowestMs, ms);
        // SetIterationTime takes seconds: a save of 250 ms is passed as 0.25.
        state.SetIterationTime(ms / 1000);

        state.PauseTiming();
        if (success)
            success->done(0);
        // The reloads a save starts in the background finish before the next item is
        // typed, as they do at the counter; a save is timed on its own.
        QThreadPool::globalInstance()->waitForDone();
        QTest::qWait(20);
        // Dialogs released through deleteLater are destroyed here, outside the timed part, and do
        // not pile up over the rounds.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        state.ResumeTiming();
    }
    state.counters["slowest_ms"] = slowestMs;
}
BENCHMARK(BM_SupplierRoadSave)->UseManualTime()->Iterations(10)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    return bench::runWidgetBookBenchmarks(argc, argv);
}
