// The quotation editor over a big shop's database (50,000 products with barcodes and
// 10,000 parties): opening it until the form shows, until the catalogue has arrived, the
// longest stretch the UI thread stayed busy meanwhile and closing it, and one keystroke of product suggestions (a
// narrowing name, a scanned barcode and a text that matches nothing, which scans the whole list).
#include <nlohmann/json.hpp>

#include "core/database/database_helper.h"
#include "core/database/sqlite/sqlite_database.h"
#include "features/invoices/presentation/widgets/create_quotation_dialog.h"
#include "support/gui_bench_main.h"
#include "support/work_folder.h"

#include <QtCore/QEventLoop>
#include <QtCore/QTemporaryDir>
#include <QtCore/QThreadPool>
#include <QtCore/QTimer>
#include <QtTest/QTest>
#include <QtWidgets/QApplication>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QListWidget>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <memory>

using namespace tarvello;

namespace {

using SteadyClock = std::chrono::steady_clock;

constexpr int kProducts = 50000;
constexpr int kParties = 10000;

double msSince(SteadyClock::time_point start)
{
    return std::chrono::duration<double, std::milli>(SteadyClock::now() - start).count();
}

void buildShop()
{
    static bool built = false;
    if (built)
        return;
    built = true;
    bench::keepBooksInWorkFolder();
    auto db = DatabaseHelper::instance().database();
    const QString owner = DatabaseHelper::_currentUserId();
    {
        // The transaction holds the connection until it goes, and the background work waited
        // for below needs the connection.
        sqlite::Transaction transaction(*db);
        sqlite::Statement product = db->prepare(QStringLiteral(
            "INSERT INTO products (id, user_id, name, barcode, current_stock, purchase_price, selling_price, "
            "mrp, tax_rate, unit, hsn_code, created_at) VALUES (?, ?, ?, ?, 100, 40, 50, 60, 18, 'pcs', "
            "'8471', '2026-01-01T00:00:00.000')"));
        for (int i = 0; i < kProducts; ++i) {
            product.bindAll({ QStringLiteral("p%1").arg(i), owner, QStringLiteral("Product %1 Deluxe").arg(i),
                QStringLiteral("89%1").arg(i, 11, 10, QLatin1Char('0')) });
            product.step();
            product.reset();
        }
        sqlite::Statement party = db->prepare(QStringLiteral(
            "INSERT INTO contacts (id, user_id, name, phone, address, type, opening_reridar, credit_limit, "
            "created_at, updated_at, sync_status, sync_version) VALUES (?, ?, ?, ?, 'Main Road', "
            "'customer', 0, 0, '2026-01-01T00:00:00.000', '2026-01-01T00:00:00.000', 'local_only', 1)"));
        for (int i = 0; i < kParties; ++i) {
            party.bindAll({ QStringLiteral("c%1").arg(i), owner, QStringLiteral("Customer %1 Traders").arg(i),
                QStringLiteral("9%1").arg(i, 9, 10, QLatin1Char('0')) });
            party.step();
            party.reset();
        }
        transaction.commit();
    }
    DatabaseHelper::waitForBackgroundWork();
}

// Runs the event loop until `done()` holds; the longest gap between two turns of the loop
// meanwhile, in milliseconds.
template<typename Done> double settle(Done done)
{
    QEventLoop loop;
    QTimer tick;
    tick.setInterval(1);
    double longest = 0;
    SteadyClock::time_point last = SteadyClock::now();
    QObject::connect(&tick, &QTimer::timeout, &loop, [&] {
        longest = std::max(longest, msSince(last));
        last = SteadyClock::now();
        if (done())
            loop.quit();
    });
    tick.start();
    loop.exec();
    return longest;
}

// The time is until the form shows. The counters: until the catalogue has arrived and
// search works, the longest UI stall over the whole of it (arrival included), and closing.
void BM_EditorOpens(benchmark::State &state)
{
    buildShop();
    QWidget host;
    host.resize(1200, 800);
    host.show();
    double longestStall = 0;
    double catalogueMs = 0;
    double closeMs = 0;
    for (auto _ : state) {
        const SteadyClock::time_point start = SteadyClock::now();
        auto dialog
            = std::make_unique<CreateQuotationDialog>(&host, CreateQuotationDialog::Deps {}, std::nullopt, [] {});
        dialog->present();
        longestStall = std::max(longestStall, settle([&] { return !dialog->isLoading(); }));
        state.SetIterationTime(msSince(start) / 1000.0);
        longestStall = std::max(longestStall, settle([&] { return !dialog->isCatalogueLoading(); }));
        catalogueMs = std::max(catalogueMs, msSince(start));
        if (dialog->suggestions().products().size() != kProducts || dialog->suggestions().contacts().size() != kParties)
            state.SkipWithError("the editor did not read the whole shop");
        const SteadyClock::time_point closing = SteadyClock::now();
        dialog.reset();
        closeMs = std::max(closeMs, msSince(closing));
        // What was handed to the pool to free is gone before the next round.
        QThreadPool::globalInstance()->waitForDone();
    }
    state.counters["longest_ui_stall_ms"] = longestStall;
    state.counters["catalogue_ready_ms"] = catalogueMs;
    state.counters["close_ms"] = closeMs;
}
BENCHMARK(BM_EditorOpens)->UseManualTime()->Iterations(5)->Unit(benchmark::kMillisecond);

// One keystroke in the product search: the text before it is typed already; the timing
// covers the key, the matching and the suggestion list.
void keystroke(benchmark::State &state, const QString &before, QChar key, int expectedRows)
{
    buildShop();
    QWidget host;
    host.resize(1200, 800);
    host.show();
    CreateQuotationDialog dialog(&host, CreateQuotationDialog::Deps {}, std::nullopt, [] {});
    dialog.present();
    settle([&] { return !dialog.isCatalogueLoading(); });
    QLineEdit *search = dialog.productSearch();
    search->setFocus();
    for (auto _ : state) {
        state.PauseTiming();
        search->setText(before);
        state.ResumeTiming();
        QTest::keyClick(search, key.toLatin1());
        benchmark::DoNotOptimize(dialog.productSuggestions()->list()->count());
    }
    if (dialog.productSuggestions()->list()->count() != expectedRows)
        state.SkipWithError("unexpected suggestions");
}

void BM_KeystrokeNarrowingName(benchmark::State &state)
{
    // "product 4999" → "product 49999": the first match is far down the list.
    keystroke(state, QStringLiteral("product 4999"), QLatin1Char('9'), 1);
}
BENCHMARK(BM_KeystrokeNarrowingName)->Unit(benchmark::kMillisecond);

void BM_KeystrokeBarcodeScan(benchmark::State &state)
{
    // The last digit of a scanned code of the last product.
    keystroke(state, QStringLiteral("890000004999"), QLatin1Char('9'), 1);
}
BENCHMARK(BM_KeystrokeBarcodeScan)->Unit(benchmark::kMillisecond);

void BM_KeystrokeNoMatch(benchmark::State &state)
{
    keystroke(state, QStringLiteral("zz"), QLatin1Char('q'), 0);
}
BENCHMARK(BM_KeystrokeNoMatch)->Unit(benchmark::kMillisecond);

void BM_KeystrokeBroad(benchmark::State &state)
{
    // The first letter: every product matches, the first eight are shown.
    keystroke(state, QString(), QLatin1Char('d'), 8);
}
BENCHMARK(BM_KeystrokeBroad)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    return bench::runWidgetBookBenchmarks(argc, argv);
}
