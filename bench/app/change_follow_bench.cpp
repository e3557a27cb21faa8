// What the GUI thread spends to bring open screens up to date after a write elsewhere.
//
// Sales: a shop of 50,000 products with 150,000 batches, the inventory list and the counter
// open over the shared holders that follow the change signal. Each of 200 sales is posted
// on a worker (one line from a batch of a product the list shows); timed is the GUI
// thread's event handling from the posting until the product holder, the list's card and
// batches, and the counter's batch cache all show the new stock. Counters: p50/p95 of that
// GUI-thread time, p95 of the longest single event (what input would wait for), and p50 of
// the wall time until everything is current.
//
// Quotations: the quotations tab over 5,000 quotations; each keystroke of a search typed
// and erased again is timed until the rebuilt cards are painted.
#include <nlohmann/json.hpp>

#include "core/database/database_helper.h"
#include "core/platform/clock.h"
#include "core/presentation/settings/settings_bloc.h"
#include "core/presentation/settings/settings_storage.h"
#include "features/billing/presentation/bloc/invoice_bloc.h"
#include "features/billing/presentation/bloc/invoice_repository.h"
#include "features/billing/presentation/bloc/search_batch_cache.h"
#include "features/billing/presentation/pages/add_invoice_screen.h"
#include "features/inventory/presentation/bloc/product_bloc.h"
#include "features/inventory/presentation/bloc/product_repository.h"
#include "features/inventory/presentation/pages/product_list_screen.h"
#include "features/inventory/presentation/widgets/product_card.h"
#include "features/invoices/data/quotation_book.h"
#include "features/invoices/presentation/widgets/quotations_tab.h"
#include "features/parties/presentation/bloc/contact_bloc.h"
#include "features/parties/presentation/bloc/parties_repository.h"
#include "gui_thread_clock.h"
#include "support/bench_main.h"
#include "support/counter_bench_deps.h"
#include "support/work_folder.h"

#include <QtConcurrent/QtConcurrentRun>
#include <QtCore/QElapsedTimer>
#include <QtCore/QUuid>
#include <QtTest/QTest>
#include <QtWidgets/QLineEdit>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <memory>
#include <vector>

using namespace tarvello;
using bench::TimedApplication;

namespace {

constexpr int kShopProducts = 50000;
constexpr int kBatchesPerProduct = 3;
constexpr int kSales = 200;
constexpr int kQuotations = 5000;
constexpr char kSoldBatch[] = "B0";

// TARVELLO_BENCH_PRODUCTS runs the sales case over a smaller shop (a quick check of the run).
int shopProducts()
{
    bool ok = false;
    const int asked = qEnvironmentVariableIntValue("TARVELLO_BENCH_PRODUCTS", &ok);
    return ok && asked > 0 ? asked : kShopProducts;
}

// TARVELLO_BENCH_SALES posts fewer sales (a run that must stay short on a loaded machine).
int salesToPost()
{
    bool ok = false;
    const int asked = qEnvironmentVariableIntValue("TARVELLO_BENCH_SALES", &ok);
    return ok && asked > 0 ? std::min(asked, kSales) : kSales;
}

class NoSettings final : public SettingsStorage
{
public:
    std::optional<QString> getSetting(const QString &) override { return std::nullopt; }
    void saveSetting(const QString &, const QString &) override { }
    void clearAllData() override { }
};

void writeShop()
{
    bench::keepBooksInWorkFolder();
    const auto db = DatabaseHelper::instance().database();
    sqlite::Transaction transaction(*db);
    db->exec(QStringLiteral("DELETE FROM products"));
    db->exec(QStringLiteral("DELETE FROM product_batches"));
    sqlite::Statement product = db->prepare(
        QStringLiteral("INSERT INTO products (id, user_id, name, barcode, current_stock, purchase_price, "
                       "selling_price, unit, created_at, updated_at) VALUES (?, 'local_default_user', ?, ?, 3000, "
                       "40, 50, 'pcs', '2026-01-01', '2026-01-01')"));
    sqlite::Statement batch = db->prepare(
        QStringLiteral("INSERT INTO product_batches (id, user_id, product_id, batch_number, quantity, "
                       "initial_quantity, purchase_price, mrp, selling_price, expiry_date, status, created_at, "
                       "updated_at) VALUES (?, 'local_default_user', ?, ?, 1000, 1000, 40, 60, 50, ?, 'active', "
                       "'2026-01-01', '2026-01-01')"));
    const int count = shopProducts();
    for (int i = 0; i < count; ++i) {
        const QString id = QStringLiteral("p%1").arg(i);
        product.bindAll({ id, QStringLiteral("Product %1").arg(i, 5, 10, QLatin1Char('0')),
            QStringLiteral("8901%1").arg(100000000 + i * 7, 9, 10, QLatin1Char('0')) });
        product.step();
        product.reset();
        for (int b = 0; b < kBatchesPerProduct; ++b) {
            batch.bindAll({ QStringLiteral("b%1-%2").arg(i).arg(b), id, QStringLiteral("B%1").arg(b),
                QStringLiteral("2027-0%1-01").arg(b + 1) });
            batch.step();
            batch.reset();
        }
    }
    transaction.commit();
}

void postSale(int n, const QString &productId)
{
    JsonMap sale = JsonMap::object();
    const QString id = QStringLiteral("s-%1-%2").arg(n).arg(QUuid::createUuid().toString(QUuid::Id128));
    sale["id"] = id.toStdString();
    sale["invoice_number"] = "INV-" + id.toStdString();
    sale["date"] = "2026-04-01T10:00:00.000";
    sale["created_at"] = "2026-04-01T10:00:00.000";
    sale["customer_name"] = "Walk-in Customer";
    sale["total_amount"] = 50.0;
    sale["paid_amount"] = 50.0;
    sale["status"] = "paid";
    sale["payment_method"] = "Cash";
    JsonMap line = JsonMap::object();
    line["product_id"] = productId.toStdString();
    line["quantity"] = 1.0;
    line["unit"] = "pcs";
    line["unit_price"] = 50.0;
    line["total"] = 50.0;
    // The counter names the batch a line sells from in the line's name; the posting takes
    // the stock from that batch.
    line["item_name_snapshot"] = "Bench item [Batch: " + std::string(kSoldBatch) + "]";
    DatabaseHelper::instance().insertInvoice(sale, { line });
}

double batchQuantity(const QHash<QString, QList<ProductBatch>> &batches, const QString &productId)
{
    for (const ProductBatch &batch : batches.value(productId))
        if (batch.batchNumber == QLatin1String(kSoldBatch))
            return batch.quantity;
    return -1;
}

double percentile(std::vector<double> values, double p)
{
    std::sort(values.begin(), values.end());
    return values[std::min(values.size() - 1, size_t(double(values.size()) * p))];
}

void BM_SaleToEveryOpenScreenCurrent(benchmark::State &state)
{
    writeShop();
    MutationNotifier &changes = DatabaseHelper::mutationNotifier();
    SettingsBloc settings(std::make_shared<NoSettings>());
    InvoiceBloc invoices(databaseInvoiceRepository());
    ProductBloc products(databaseProductRepository());
    ContactBloc contacts(databasePartiesRepository());
    products.followChanges(changes);
    invoices.followChanges(changes);
    contacts.followChanges(changes);
    products.add(LoadProducts {});
    invoices.add(LoadInvoices {});
    contacts.add(LoadContacts {});
    while (!products.loaded() || !contacts.loaded())
        QTest::qWait(20);

    ProductListScreen::Deps listDeps;
    listDeps.products = &products;
    listDeps.settings = &settings;
    ProductListScreen list(std::move(listDeps));
    list.resize(1280, 860);
    list.show();

    const SystemClock wallClock;
    AddInvoiceScreen counter(bench::counterDeps(invoices, products, contacts, settings, wallClock), {});
    counter.resize(1280, 860);
    counter.show();
    auto *cache = counter.findChild<SearchBatchCache *>();
    // Both screens settle: the list has its first cards and batches, the counter its cache.
    QElapsedTimer settle;
    settle.start();
    while ((list.cards().isEmpty() || list.batchesByProduct().isEmpty() || cache->isFetching())
        && settle.elapsed() < 120000)
        QTest::qWait(50);
    QTest::qWait(500);
    const QStringList shown = list.rowIds().mid(0, std::min<qsizetype>(list.cards().size(), 40));

    auto &app = TimedApplication::instance();
    app.clearTrace();
    bench::startProfiling();
    for (auto _ : state) {
        std::vector<double> gui;
        std::vector<double> longest;
        std::vector<double> wall;
        std::vector<double> cpu;
        std::vector<double> longestCpu;
        int current = 0;
        const int sales = salesToPost();
        for (int i = 0; i < sales; ++i) {
            const QString id = shown.at(i % shown.size());
            double stock = -1;
            for (const Product &p : products.loaded()->products)
                if (p.id == id)
                    stock = p.currentStock;
            const double expectedStock = stock - 1;
            const double expectedBatch = batchQuantity(list.batchesByProduct(), id) - 1;
            // The holder's row of the sold product, found again only after the holder has
            // said its state changed: a search of 50,000 rows at every turn of the loop would
            // take a core from the workers the screens wait for.
            const Product *soldRow = nullptr;
            bool searchAgain = true;
            const QMetaObject::Connection stateSeen
                = QObject::connect(&products, &ProductBloc::stateChanged, [&searchAgain] { searchAgain = true; });
            const auto isCurrent = [&] {
                const ProductsLoaded *loaded = products.loaded();
                if (!loaded)
                    return false;
                if (searchAgain) {
                    searchAgain = false;
                    soldRow = nullptr;
                    for (const Product &p : loaded->products)
                        if (p.id == id)
                            soldRow = &p;
                }
                const bool holder = soldRow && soldRow->currentStock == expectedStock;
                bool card = false;
                for (ProductCard *c : list.cards())
                    if (c->product().id == id)
                        card = c->product().currentStock == expectedStock;
                // The counter has the new catalogue, and holds batches only of products it
                // has shown; those must be fresh.
                const bool cached = !counter.isReindexing() && !cache->isFetching()
                    && (!cache->batchesByProduct().contains(id)
                        || batchQuantity(cache->batchesByProduct(), id) == expectedBatch);
                return holder && card && batchQuantity(list.batchesByProduct(), id) == expectedBatch && cached;
            };
            app.restartCount();
            QElapsedTimer timer;
            timer.start();
            QFuture<void> posting = QtConcurrent::run([i, id] { postSale(i, id); });
            while (!(posting.isFinished() && isCurrent()) && timer.elapsed() < 10000)
                QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
            try {
                posting.waitForFinished();
            } catch (const std::exception &error) {
                state.SkipWithError(error.what());
                return;
            }
            if (isCurrent())
                ++current;
            QObject::disconnect(stateSeen);
            wall.push_back(double(timer.nsecsElapsed()) / 1e6);
            gui.push_back(app.busyMs());
            longest.push_back(app.longestMs());
            cpu.push_back(app.cpuMs());
            longestCpu.push_back(app.longestCpuMs());
            // Let the events that follow the change (the other holders) pass before the next.
            QTest::qWait(30);
        }
        state.counters["sales"] = sales;
        state.counters["current"] = current;
        state.counters["gui_p50_ms"] = percentile(gui, 0.5);
        state.counters["gui_p95_ms"] = percentile(gui, 0.95);
        state.counters["longest_event_p95_ms"] = percentile(longest, 0.95);
        state.counters["gui_cpu_p50_ms"] = percentile(cpu, 0.5);
        state.counters["gui_cpu_p95_ms"] = percentile(cpu, 0.95);
        state.counters["longest_event_cpu_p95_ms"] = percentile(longestCpu, 0.95);
        state.counters["wall_p50_ms"] = percentile(wall, 0.5);
        state.counters["wall_p95_ms"] = percentile(wall, 0.95);
    }
    app.writeTrace("sales");
}
BENCHMARK(BM_SaleToEveryOpenScreenCurrent)->Iterations(1)->Unit(benchmark::kSecond);

// The quotations as the database hands them over; nothing is written.
class ShopQuotations final : public QuotationBook
{
public:
    ShopQuotations()
    {
        const QDateTime start(QDate(2026, 1, 1), QTime(10, 0));
        const QStringList customers { QStringLiteral("City Traders"), QStringLiteral("Ravi Electricals"),
            QStringLiteral("Sharma General Store"), QStringLiteral("Gupta Hardware"), QStringLiteral("Om Medicals") };
        for (int i = 0; i < kQuotations; ++i) {
            Quotation q;
            q.id = QStringLiteral("q%1").arg(i);
            q.quotationNumber = QStringLiteral("QUO-2601-%1").arg(i + 1, 4, 10, QLatin1Char('0'));
            q.date = start.addSecs(i * 600);
            q.createdAt = q.date;
            q.validUntil = q.date.addDays(15);
            q.customerName = customers.at(i % customers.size()) + QStringLiteral(" %1").arg(i % 97);
            q.customerPhone = QStringLiteral("98%1").arg(10000000 + i);
            q.status = i % 7 == 0 ? QuotationStatus::converted : QuotationStatus::open;
            QuotationItem line;
            line.id = QStringLiteral("l%1").arg(i);
            line.itemName = QStringLiteral("Ceiling Fan");
            line.quantity = 2;
            line.unitPrice = 1000;
            line.total = 2000;
            q.items = { line };
            q.subtotal = q.totalAmount = 2000;
            _all.append(q);
        }
    }
    QList<Quotation> quotations() override { return _all; }
    QString nextNumber() override { return QStringLiteral("QUO-2601-9999"); }
    QString insert(const Quotation &quotation) override { return quotation.quotationNumber; }
    void update(const Quotation &) override { }
    void remove(const QString &) override { }
    QList<Product> products() override { return {}; }
    QList<Contact> contacts() override { return {}; }

private:
    QList<Quotation> _all;
};

void BM_QuotationsSearchKeystroke(benchmark::State &state)
{
    QuotationsTab::Deps deps;
    deps.book = std::make_shared<ShopQuotations>();
    QuotationsTab tab(std::move(deps));
    tab.resize(1280, 860);
    tab.show();
    tab.reload();
    QElapsedTimer settle;
    settle.start();
    while ((tab.isLoading() || tab.cards().isEmpty()) && settle.elapsed() < 60000)
        QTest::qWait(20);
    QTest::qWait(300);
    QLineEdit *search = tab.searchField();
    search->setFocus();

    auto &app = TimedApplication::instance();
    app.clearTrace();
    const QString typed = QStringLiteral("ravi 4");
    for (auto _ : state) {
        std::vector<double> gui;
        for (int round = 0; round < 10; ++round) {
            const auto timeKey = [&](auto press) {
                app.restartCount();
                press();
                // The rebuilt cards are laid out and painted before the next key.
                QCoreApplication::processEvents();
                tab.repaint();
                gui.push_back(app.busyMs());
            };
            for (const QChar c : typed)
                timeKey([&] { QTest::keyClick(search, c.toLatin1()); });
            for (qsizetype k = 0; k < typed.size(); ++k)
                timeKey([&] { QTest::keyClick(search, Qt::Key_Backspace); });
        }
        state.counters["keystrokes"] = double(gui.size());
        state.counters["gui_p50_ms"] = percentile(gui, 0.5);
        state.counters["gui_p95_ms"] = percentile(gui, 0.95);
    }
    app.writeTrace("quotations keys");
}
BENCHMARK(BM_QuotationsSearchKeystroke)->Iterations(1)->Unit(benchmark::kSecond);

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    TimedApplication app(argc, argv);
    return bench::runBookBenchmarks(argc, argv);
}
