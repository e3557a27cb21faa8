// A wedge scanner at the counter of a big shop: 100,000 products and 1,000 or 10,000
// parties, the focus in the customer field as a sale starts, thirteen keys 3 ms apart on
// the wall clock and Enter, timed from the first key to the painted cart row, with the
// cart growing from 1 to 60 lines. Beside it a plain Qt counter (a line edit, a table and
// a key filter that adds a row on Enter) does the same. Counters: how many bursts came out
// as a cart line, the p50 and p95 of the whole burst in milliseconds, of the part from
// Enter to the painted row, and of that part's two halves (the Enter key's handling, the
// cart's paint).
#include <nlohmann/json.hpp>

#include "core/platform/clock.h"
#include "core/presentation/settings/settings_bloc.h"
#include "core/presentation/settings/settings_storage.h"
#include "features/billing/presentation/bloc/invoice_bloc.h"
#include "features/billing/presentation/bloc/invoice_repository.h"
#include "features/billing/presentation/bloc/search_batch_cache.h"
#include "features/billing/presentation/pages/add_invoice_screen.h"
#include "features/billing/presentation/widgets/counter_cart_table.h"
#include "features/inventory/presentation/bloc/product_bloc.h"
#include "features/inventory/presentation/bloc/product_repository.h"
#include "features/parties/presentation/bloc/contact_bloc.h"
#include "features/parties/presentation/bloc/parties_repository.h"
#include "support/counter_bench_deps.h"
#include "support/gui_bench_main.h"
#include "support/work_folder.h"

#include <QtCore/QElapsedTimer>
#include <QtGui/QKeyEvent>
#include <QtTest/QTest>
#include <QtWidgets/QApplication>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QTableWidget>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <vector>

using namespace tarvello;

namespace {

constexpr int kProducts = 100000;
// 200 bursts a case; TARVELLO_BENCH_BURSTS asks for another number (1,000 for the target).
int burstCount()
{
    const int asked = qEnvironmentVariableIntValue("TARVELLO_BENCH_BURSTS");
    return asked > 0 ? asked : 200;
}
constexpr int kKeyGapMs = 3;

QString codeOf(int i)
{
    return QStringLiteral("8901%1").arg(100000000 + i * 7, 9, 10, QLatin1Char('0')); // 13 digits
}

class NoSettings final : public SettingsStorage
{
public:
    std::optional<QString> getSetting(const QString &) override { return std::nullopt; }
    void saveSetting(const QString &, const QString &) override { }
    void clearAllData() override { }
};

void writeShop(int parties)
{
    bench::keepBooksInWorkFolder();
    const auto db = DatabaseHelper::instance().database();
    sqlite::Transaction transaction(*db);
    db->exec(QStringLiteral("DELETE FROM products"));
    db->exec(QStringLiteral("DELETE FROM contacts"));
    sqlite::Statement product = db->prepare(
        QStringLiteral("INSERT INTO products (id, user_id, name, barcode, current_stock, purchase_price, "
                       "selling_price, unit, created_at, updated_at) VALUES (?, 'local_default_user', ?, ?, 1000000, "
                       "40, 50, 'pcs', '2026-01-01', '2026-01-01')"));
    for (int i = 0; i < kProducts; ++i) {
        product.bindAll({ QStringLiteral("p%1").arg(i), QStringLiteral("Product %1").arg(i), codeOf(i) });
        product.step();
        product.reset();
    }
    sqlite::Statement party = db->prepare(
        QStringLiteral("INSERT INTO contacts (id, user_id, name, phone, type, opening_reridar, credit_limit, "
                       "created_at, updated_at, sync_status, sync_version) VALUES (?, 'local_default_user', ?, ?, "
                       "'customer', 0, 0, '2026-01-01', '2026-01-01', 'local_only', 1)"));
    for (int i = 0; i < parties; ++i) {
        party.bindAll({ QStringLiteral("c%1").arg(i), QStringLiteral("Customer %1").arg(i),
            QStringLiteral("98%1").arg(10000000 + i * 7919 % 89999999) });
        party.step();
        party.reset();
    }
    transaction.commit();
}

// The milliseconds of one burst: from the first key to the cart's painted row, from Enter
// to the painted row, and of that the Enter key's own handling and the cart's paint.
struct Burst
{
    std::vector<double> whole;
    std::vector<double> enter;
    std::vector<double> key;
    std::vector<double> paint;
};

// Types the burst into `field` as a scanner does, the cart's row painted after Enter.
void burstInto(QWidget *field, const QString &code, QWidget *cart, Burst &times)
{
    QElapsedTimer timer;
    timer.start();
    for (const QChar c : code) {
        QTest::keyClick(field, c.toLatin1());
        QTest::qWait(kKeyGapMs);
    }
    const qint64 enter = timer.nsecsElapsed();
    QTest::keyClick(field, Qt::Key_Return);
    const qint64 keyDone = timer.nsecsElapsed();
    cart->repaint();
    const qint64 painted = timer.nsecsElapsed();
    times.whole.push_back(double(painted) / 1e6);
    times.enter.push_back(double(painted - enter) / 1e6);
    times.key.push_back(double(keyDone - enter) / 1e6);
    times.paint.push_back(double(painted - keyDone) / 1e6);
}

void report(benchmark::State &state, Burst times, int recognised)
{
    const auto percentiles = [&state](std::vector<double> &ms, const std::string &name) {
        std::sort(ms.begin(), ms.end());
        state.counters[name + "p50_ms"] = ms[ms.size() / 2];
        state.counters[name + "p95_ms"] = ms[std::min(ms.size() - 1, size_t(double(ms.size()) * 0.95))];
    };
    percentiles(times.whole, "");
    percentiles(times.enter, "enter_");
    percentiles(times.key, "enter_key_");
    percentiles(times.paint, "enter_paint_");
    state.counters["recognised"] = recognised;
    state.counters["bursts"] = double(times.whole.size());
}

void BM_CounterBurstIntoCustomerField(benchmark::State &state)
{
    writeShop(int(state.range(0)));
    SettingsBloc settings(std::make_shared<NoSettings>());
    InvoiceBloc invoices(databaseInvoiceRepository());
    ProductBloc products(databaseProductRepository());
    ContactBloc contacts(databasePartiesRepository());
    products.add(LoadProducts {});
    contacts.add(LoadContacts {});
    while (!products.loaded() || !contacts.loaded())
        QTest::qWait(20);
    const SystemClock wallClock;
    AddInvoiceScreen screen(bench::counterDeps(invoices, products, contacts, settings, wallClock), {});
    screen.resize(1280, 860);
    screen.show();
    QApplication::setActiveWindow(&screen);
    QTest::qWait(300);
    auto *customer = screen.findChild<QLineEdit *>(QStringLiteral("customerLineEdit"));
    auto *cart = screen.findChild<CounterCartTable *>()->table()->viewport();

    for (auto _ : state) {
        Burst times;
        int recognised = 0;
        const int bursts = burstCount();
        for (int i = 0; i < bursts; ++i) {
            if (screen.bill().cart.size() >= 60)
                screen.bill().clearCart();
            // The offscreen platform may leave the window inactive after a redraw; a
            // cashier's window is the active one.
            QApplication::setActiveWindow(&screen);
            customer->setFocus();
            QTest::qWait(120); // the pause between two scans
            const qsizetype before = screen.bill().cart.size();
            burstInto(customer, codeOf((i * 4999) % kProducts), cart, times);
            if (screen.bill().cart.size() == before + 1 && customer->text().isEmpty()) {
                ++recognised;
            } else if (recognised + 1 >= i) { // the first lost burst: say what held it
                const QWidget *modal = QApplication::activeModalWidget();
                const QWidget *active = QApplication::activeWindow();
                std::fprintf(stderr,
                    "burst %d lost: cart %d -> %d, customer field \"%s\", modal %s, active window %s\n", i, int(before),
                    int(screen.bill().cart.size()), qPrintable(customer->text()),
                    modal ? qPrintable(modal->windowTitle()) : "none",
                    active == &screen ? "the counter" : (active ? qPrintable(active->objectName()) : "none"));
            }
            customer->clear();
            screen.bill().customerName.clear();
        }
        report(state, std::move(times), recognised);
    }
}
BENCHMARK(BM_CounterBurstIntoCustomerField)->Arg(1000)->Arg(10000)->Iterations(1)->Unit(benchmark::kSecond);

// The same burst into a plain Qt counter: a key filter that collects fast keys and adds a
// table row on Enter.
class PlainCounter final : public QWidget
{
public:
    PlainCounter()
    {
        field = new QLineEdit(this);
        table = new QTableWidget(0, 4, this);
        table->setGeometry(0, 40, 1200, 760);
        field->installEventFilter(this);
    }
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() != QEvent::KeyPress)
            return false;
        auto *key = static_cast<QKeyEvent *>(event);
        const qint64 now = clock.elapsed();
        if (now - last > 75)
            buffer.clear();
        last = now;
        if (key->key() == Qt::Key_Return && buffer.size() >= 3) {
            const int row = table->rowCount();
            table->insertRow(row);
            table->setItem(row, 0, new QTableWidgetItem(buffer));
            table->setItem(row, 1, new QTableWidgetItem(QStringLiteral("1")));
            field->setText(field->text().chopped(std::min(field->text().size(), buffer.size())));
            buffer.clear();
            return true;
        }
        buffer += key->text();
        return false;
    }
    QLineEdit *field = nullptr;
    QTableWidget *table = nullptr;
    QElapsedTimer clock;
    QString buffer;
    qint64 last = -1000;
};

void BM_PlainQtCounterBurst(benchmark::State &state)
{
    PlainCounter counter;
    counter.clock.start();
    counter.resize(1280, 860);
    counter.show();
    QApplication::setActiveWindow(&counter);
    QTest::qWait(300);
    for (auto _ : state) {
        Burst times;
        int recognised = 0;
        const int bursts = burstCount();
        for (int i = 0; i < bursts; ++i) {
            if (counter.table->rowCount() >= 60)
                counter.table->setRowCount(0);
            QApplication::setActiveWindow(&counter);
            counter.field->setFocus();
            QTest::qWait(120);
            const int before = counter.table->rowCount();
            burstInto(counter.field, codeOf(i), counter.table->viewport(), times);
            if (counter.table->rowCount() == before + 1 && counter.field->text().isEmpty())
                ++recognised;
        }
        report(state, std::move(times), recognised);
    }
}
BENCHMARK(BM_PlainQtCounterBurst)->Iterations(1)->Unit(benchmark::kSecond);

} // namespace

int main(int argc, char **argv)
{
    return bench::runWidgetBookBenchmarks(argc, argv);
}
