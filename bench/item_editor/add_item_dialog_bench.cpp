// The item dialog: opening it over a shop of 100,000 products up to its first paint, and
// one price keystroke in the manual form up to the repainted tax note and margin, and one
// name keystroke with the duplicate-item match against those products.
#include "features/item_editor/presentation/add_item_dialog.h"

#include "features/item_editor/presentation/item_save_backend.h"
#include "support/gui_bench_main.h"

#include <QtGui/QKeyEvent>
#include <QtWidgets/QApplication>
#include <QtWidgets/QLineEdit>

#include <benchmark/benchmark.h>

#include <chrono>

using namespace tarvello;

namespace {

// The number in each name keeps the names distinct. Prices run from 10 to 509 and stock from 0 to
// 39: item 77777 costs 287 and has 17 in stock. The name benchmark searches for that item, so its
// catalogue must hold more than 77,777 products.
QList<Product> catalogue(int count)
{
    QList<Product> products;
    products.reserve(count);
    for (int i = 0; i < count; ++i) {
        Product product;
        product.id = QStringLiteral("p-%1").arg(i);
        product.name = QStringLiteral("Catalogue item %1 with a fairly long name").arg(i);
        product.category = QStringLiteral("Grocery");
        product.sellingPrice = 10.0 + i % 500;
        product.currentStock = i % 40;
        products.append(product);
    }
    return products;
}

// Pending layout requests of all widgets are delivered first, so the content has its final
// geometry when it is painted. grab() then paints into a pixmap before it returns, so callers can
// stop their clock right after this call without waiting for the event loop.
void firstPaint(AddItemDialog *dialog)
{
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    dialog->content()->grab();
}

void BM_OpenDialog100k(benchmark::State &state)
{
    const QList<Product> products = catalogue(100000);
    QWidget host;
    host.resize(1280, 820);
    host.show();
    // Handles the events from showing the host now, so that they do not fall into the first
    // measured opening.
    QCoreApplication::processEvents();
    const auto mode = static_cast<AddItemMode>(state.range(0));
    double slowestMs = 0;
    for (auto _ : state) {
        // Kept beside the benchmark's own timer, which gives the average, to report the slowest
        // single opening.
        const auto start = std::chrono::steady_clock::now();
        AddItemDialog *dialog = AddItemDialog::show(&host, {}, mode);
        firstPaint(dialog);
        const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
        slowestMs = std::max(slowestMs, ms);
        // Closing is not part of opening, so the timer rests until the old dialog is dealt with.
        state.PauseTiming();
        dialog->done(0);
        // Carries out deletions that were posted with deleteLater(). The loop never returns to an
        // event loop that would do it, so closed dialogs could otherwise pile up on the host.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        state.ResumeTiming();
    }
    state.counters["slowest_open_ms"] = slowestMs;
    benchmark::DoNotOptimize(products.size());
}
BENCHMARK(BM_OpenDialog100k)
    ->Arg(static_cast<int>(AddItemMode::select))
    ->Arg(static_cast<int>(AddItemMode::manual))
    ->Unit(benchmark::kMillisecond)
    ->Iterations(20);

void BM_PriceKeystroke(benchmark::State &state)
{
    QWidget host;
    host.resize(1280, 820);
    host.show();
    QCoreApplication::processEvents();
    AddItemDialog *dialog = AddItemDialog::show(&host, {}, AddItemMode::manual);
    // The rate and the purchase price are set before the first key, so the tax note and the margin
    // have values to work from.
    dialog->state().gstRate = 18;
    dialog->state().purchasePriceController = QStringLiteral("80");
    auto *selling = dialog->findChild<QLineEdit *>(QStringLiteral("sellingPriceLineEdit"));
    selling->setFocus();
    firstPaint(dialog);
    double slowestMs = 0;
    int i = 0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        // Three keys type a "1" and the fourth erases one, so four keys lengthen the text by two
        // and both directions are measured.
        const bool erase = i++ % 4 == 3;
        QKeyEvent press(QEvent::KeyPress, erase ? Qt::Key_Backspace : Qt::Key_1, Qt::NoModifier,
            erase ? QString() : QStringLiteral("1"));
        // sendEvent() returns only after the field has handled the key, so the event can live on
        // the stack and the paint below shows its result.
        QApplication::sendEvent(selling, &press);
        firstPaint(dialog);
        const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
        slowestMs = std::max(slowestMs, ms);
        // Keeps the price short. From an empty field the eleventh key brings the text to seven
        // characters and it is cleared untimed; the twelfth is then a Backspace on an empty field.
        if (selling->text().size() > 6) {
            state.PauseTiming();
            selling->clear();
            state.ResumeTiming();
        }
    }
    state.counters["slowest_keystroke_ms"] = slowestMs;
    dialog->done(0);
}
BENCHMARK(BM_PriceKeystroke)->Unit(benchmark::kMillisecond)->Iterations(200);

void BM_NameKeystroke100k(benchmark::State &state)
{
    const QList<Product> products = catalogue(100000);
    QWidget host;
    host.resize(1280, 820);
    host.show();
    QCoreApplication::processEvents();
    AddItemDialog::Deps deps;
    deps.backend = std::make_shared<ItemSaveBackend>();
    // The lambda holds its own QList, which shares its data when copied, so handing it out does
    // not copy 100,000 products on each call.
    deps.backend->loadedProducts = [products]() -> std::optional<QList<Product>> { return products; };
    AddItemDialog *dialog = AddItemDialog::show(&host, std::move(deps), AddItemMode::manual);
    auto *name = dialog->findChild<QLineEdit *>(QStringLiteral("nameLineEdit"));
    name->setFocus();
    firstPaint(dialog);
    // The typed name ends on an existing item, so the notice shows at the last keys.
    const QString typed = QStringLiteral("catalogue item 77777 with a fairly long name");
    // The first lookup is timed by itself, so one-time work it does is reported apart from the
    // keystrokes. Its result is of no interest.
    const auto startIndex = std::chrono::steady_clock::now();
    static_cast<void>(dialog->findMatchingExistingProduct(QStringLiteral("ca")));
    const double indexMs
        = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - startIndex).count();
    double slowestMs = 0;
    qsizetype at = 0;
    for (auto _ : state) {
        const QString ch = typed.mid(at, 1);
        const auto start = std::chrono::steady_clock::now();
        // The field inserts the event's text, not its key code, so Key_A can stand for every
        // character, spaces included.
        QKeyEvent press(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier, ch);
        QApplication::sendEvent(name, &press);
        firstPaint(dialog);
        const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
        slowestMs = std::max(slowestMs, ms);
        // The text has 44 characters, so 200 keys make four full passes and 24 keys of a fifth. At
        // the end of each pass the lookup must find the item, which shows that the keys arrived
        // and that matching took place. This check and the clearing are untimed.
        if (++at == typed.size()) {
            state.PauseTiming();
            if (!dialog->findMatchingExistingProduct(name->text()))
                state.SkipWithError("the typed name found no item");
            name->clear();
            at = 0;
            state.ResumeTiming();
        }
    }
    state.counters["slowest_keystroke_ms"] = slowestMs;
    state.counters["index_build_ms"] = indexMs;
    dialog->done(0);
}
BENCHMARK(BM_NameKeystroke100k)->Unit(benchmark::kMillisecond)->Iterations(200);

} // namespace

int main(int argc, char **argv)
{
    return bench::runWidgetBenchmarks(argc, argv);
}
