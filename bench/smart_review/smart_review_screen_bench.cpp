// The review screen on the UI thread: a bill of 500 lines from the screen's construction to
// the first paint of its list (and, beside it, until the catalogue of 5,000 products has
// been matched), and one keystroke in the supplier name with 10,000 vendors saved, from the
// key to the repainted card.
#include "features/smart_review/presentation/smart_review_screen.h"
#include "support/gui_bench_main.h"

#include <QtCore/QElapsedTimer>
#include <QtTest/QTest>
#include <QtWidgets/QApplication>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QListView>

#include <benchmark/benchmark.h>

#include <memory>

using namespace tarvello;

namespace {

// Times the review screen on a backend that lives in memory, so that no database read is part of
// the figures. bill makes the lines, memoryBackend the products and vendors, and depsOver joins
// the backend to a fixed clock. One benchmark builds a new screen in each pass and watches for its
// first paint through PaintSeen; the other builds one screen ahead of its loop and times single
// keys in it. Both run the event loop by hand, since the screen's work is done there.
constexpr int kLines = 500;
constexpr int kCatalogue = 5000;
constexpr int kVendors = 10000;

SmartExtractedItem benchLine(int i)
{
    SmartExtractedItemInput input;
    // Even lines carry a catalogue name: the highest is 498 * 7 = 3486, below the 5,000 products.
    // The codes start with 89 and those of the catalogue with C, so only the name can agree.
    input.name = i % 2 == 0 ? QStringLiteral("Product %1").arg(i * 7) : QStringLiteral("Bill line %1").arg(i);
    input.quantity = 1 + i % 12;
    input.unit = QStringLiteral("pcs");
    input.purchasePrice = 40 + i % 30;
    input.mrp = 60 + i % 30;
    input.taxRate = i % 3 == 0 ? 5 : 18;
    // Every fourth line goes without a code.
    if (i % 4 != 0)
        input.barcode = QStringLiteral("89%1").arg(i, 11, 10, QLatin1Char('0'));
    input.batchNumber = QStringLiteral("B%1").arg(i % 40);
    input.needsReview = i % 25 == 0;
    return SmartExtractedItem(input);
}

QList<SmartExtractedItem> bill()
{
    QList<SmartExtractedItem> lines;
    for (int i = 0; i < kLines; ++i)
        lines.append(benchLine(i));
    return lines;
}

// Builds the lists once and answers each load with a future that is already finished, so a load
// costs a list copy and no waiting.
std::shared_ptr<SmartReviewBackend> memoryBackend(int products, int vendors)
{
    QList<Product> catalogue;
    for (int i = 0; i < products; ++i) {
        Product p;
        p.id = QStringLiteral("p%1").arg(i);
        p.name = QStringLiteral("Product %1").arg(i);
        p.barcode = QStringLiteral("C%1").arg(i);
        p.unit = QStringLiteral("pcs");
        p.currentStock = i % 50;
        catalogue.append(p);
    }
    QList<Contact> parties;
    for (int i = 0; i < vendors; ++i) {
        Contact c;
        c.id = QStringLiteral("v%1").arg(i);
        c.name = QStringLiteral("Vendor %1 Traders").arg(i);
        c.gstin = QStringLiteral("27AAAAA%1Z5").arg(i, 5, 10, QLatin1Char('0'));
        c.type = ContactType::vendor;
        // One vendor in seven owes or is owed something, so the list holds both kinds of balance.
        c.pendingDue = i % 7 == 0 ? 1500 : 0;
        parties.append(c);
    }
    auto backend = std::make_shared<SmartReviewBackend>();
    // A copy each time, as a read hands over its rows (and never the overload that would
    // turn a list into one result per element).
    backend->loadProducts = [catalogue] {
        QList<Product> rows = catalogue;
        return QtFuture::makeReadyFuture(std::move(rows));
    };
    backend->loadParties = [parties] {
        QList<Contact> rows = parties;
        return QtFuture::makeReadyFuture(std::move(rows));
    };
    // No code is taken, none is generated, and the two postings report success without storing
    // anything; the benchmarks here never save.
    backend->loadCodesInUse = [] { return QtFuture::makeReadyFuture(QSet<QString>()); };
    backend->generateCodes = [](int, const QSet<QString> &) { return QtFuture::makeReadyFuture(QStringList()); };
    backend->postPurchase = [](const SmartReviewPurchase &) { return QtFuture::makeReadyFuture(); };
    backend->postStockIntake = [](const SmartReviewStockIntake &) { return QtFuture::makeReadyFuture(); };
    return backend;
}

SmartReviewScreen::Deps depsOver(std::shared_ptr<SmartReviewBackend> backend)
{
    SmartReviewScreen::Deps deps;
    deps.backend = std::move(backend);
    // A fixed time, so that each run shows the same date.
    deps.now = [] { return QDateTime(QDate(2026, 4, 1), QTime(10, 0)); };
    return deps;
}

// Notes the first paint of a widget.
class PaintSeen final : public QObject
{
public:
    bool painted = false;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        // The filter sees the event before the widget does, so the flag is set ahead of the
        // painting itself. The processEvents call that delivers the event returns after it, which
        // is why the loop waiting on the flag still includes the paint.
        if (event->type() == QEvent::Paint)
            painted = true;
        // The event is passed on; swallowing it would leave the list unpainted.
        return QObject::eventFilter(watched, event);
    }
};

void BM_ReviewOf500LinesToFirstPaint(benchmark::State &state)
{
    const QList<SmartExtractedItem> lines = bill();
    const std::shared_ptr<SmartReviewBackend> backend = memoryBackend(kCatalogue, 200);
    double matchedMs = 0;
    for (auto _ : state) {
        QElapsedTimer timer;
        timer.start();
        auto screen = std::make_unique<SmartReviewScreen>(depsOver(backend), SmartReviewInput { lines, {}, {} });
        PaintSeen seen;
        auto *list = screen->findChild<QListView *>(QStringLiteral("reviewListView"));
        // A list view draws its rows on its viewport, so the filter sits there, and it is
        // installed before show() so as not to miss the first paint.
        list->viewport()->installEventFilter(&seen);
        screen->resize(1100, 900);
        screen->show();
        while (!seen.painted)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        state.SetIterationTime(timer.nsecsElapsed() / 1e9);
        if (!QTest::qWaitFor([&] { return !screen->state().isMatching(); }, 30000))
            state.SkipWithError("matching did not finish");
        // Counted from the same start as the first paint, so this figure contains that one.
        matchedMs += timer.nsecsElapsed() / 1e6;
        list->viewport()->removeEventFilter(&seen);
        // Taken down after both times are read; the next pass starts without events left over from
        // this screen.
        screen.reset();
        QCoreApplication::processEvents();
    }
    state.counters["matched_ms"] = matchedMs / std::max<qint64>(1, state.iterations());
}
BENCHMARK(BM_ReviewOf500LinesToFirstPaint)->UseManualTime()->Iterations(10)->Unit(benchmark::kMillisecond);

void BM_SupplierKeystrokeWith10000Vendors(benchmark::State &state)
{
    auto screen = std::make_unique<SmartReviewScreen>(
        depsOver(memoryBackend(200, kVendors)), SmartReviewInput { bill(), {}, {} });
    screen->resize(1100, 900);
    screen->show();
    static_cast<void>(QTest::qWaitForWindowExposed(screen.get()));
    static_cast<void>(QTest::qWaitFor([&] { return !screen->state().isMatching(); }, 30000));
    screen->state().setRecordInKhata(true);
    // Lets the screen follow the switch before the supplier field is looked up and typed into.
    QCoreApplication::processEvents();
    auto *name = screen->findChild<QLineEdit *>(QStringLiteral("supplierNameLineEdit"));
    name->setFocus();
    // One letter short of the name of vendor 4242, so each timed key crosses between a full name
    // and a partial one. The text stays at 18 or 19 characters however many passes run.
    QTest::keyClicks(name, QStringLiteral("Vendor 4242 Trader"));
    QCoreApplication::processEvents();
    bool add = true;
    for (auto _ : state) {
        QElapsedTimer timer;
        timer.start();
        // The last letter typed and taken back in turn: a match, then none.
        if (add)
            QTest::keyClick(name, Qt::Key_S);
        else
            QTest::keyClick(name, Qt::Key_Backspace);
        QCoreApplication::processEvents(); // the repaint the keystroke asked for
        state.SetIterationTime(timer.nsecsElapsed() / 1e9);
        add = !add;
    }
    // With fewer vendors the keystrokes would have searched a shorter list, and the figure would
    // not stand for 10,000.
    if (screen->state().vendorContacts().size() != kVendors)
        state.SkipWithError("the vendors were not loaded");
}
BENCHMARK(BM_SupplierKeystrokeWith10000Vendors)->UseManualTime()->Iterations(200)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    return bench::runWidgetBenchmarks(argc, argv);
}
