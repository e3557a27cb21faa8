// The party holder's load over the reports bench shop (10,000 parties, 100,000 invoices)
// beside the raw party read it wraps, and one refresh of a supplier's ledger with 2,000
// bills.
//
// The shop database is the one of database_reports_bench (generated once into the temp
// folder, TARVELLO_BENCH_DB overrides the path).
#include "core/database/database_books.h"
#include "core/database/database_helper.h"
#include "features/billing/presentation/bloc/invoice_bloc.h"
#include "features/parties/presentation/bloc/contact_bloc.h"
#include "features/parties/presentation/pages/contact_detail_screen.h"
#include "reports_bench_shop.h"

#include <QtCore/QFile>
#include <QtWidgets/QApplication>

#include <benchmark/benchmark.h>

#include <nlohmann/json.hpp>

using namespace tarvello;
using namespace tarvello::bench;

namespace {

struct Shop
{
    std::unique_ptr<sqlite::Database> db;
    books::BooksContext context;

    Shop()
    {
        if (!sqlite::DatabaseFactory::isInstalled())
            sqlite::DatabaseFactory::installNative();
        const QString path = benchDatabasePath("TARVELLO_BENCH_DB", QStringLiteral("tarvello_reports_bench.db"));
        const bool fresh = !QFile::exists(path);
        db = sqlite::DatabaseFactory::open(path);
        db->exec(QStringLiteral("PRAGMA journal_mode=WAL"));
        DatabaseHelper::_ensureTablesExist(*db);
        DatabaseHelper::_runOpenSteps(*db);
        if (fresh)
            generateReportsShop(*db);
        context = books::helperContext(*db);
        context.notifyMutation = [] {};
    }
};

Shop &shop()
{
    static Shop instance;
    return instance;
}

// The party books of the bench shop; the ledger's reads come from `bills`.
class BenchBooks final : public PartiesRepository
{
public:
    std::vector<JsonMap> getContacts() override { return books::PartiesBook(shop().context).getContacts(); }
    void insertContact(const JsonMap &) override { }
    void updateContact(const JsonMap &) override { }
    std::vector<JsonMap> getExpenses() override { return {}; }
    void insertExpense(const JsonMap &) override { }
    void deleteExpense(const QString &) override { }
    JsonMap getFinancePageData() override { return JsonMap::object(); }
    std::vector<JsonMap> getInvoicePayments(const QString &, const QString &) override { return {}; }
    std::vector<JsonMap> getPurchases() override { return bills; }
    std::vector<JsonMap> getPurchaseItems(const QString &) override { return {}; }
    std::vector<JsonMap> getPurchasePayments(const QString &, const QString &) override { return payments; }
    std::vector<JsonMap> getDoctors() override { return {}; }
    void insertDoctor(const JsonMap &) override { }
    void deleteDoctor(const QString &) override { }

    std::vector<JsonMap> bills;
    std::vector<JsonMap> payments;
};

class NoInvoices final : public InvoiceRepository
{
public:
    std::vector<JsonMap> getInvoices() override { return {}; }
    QHash<QString, std::vector<JsonMap>> getInvoiceItemsForInvoices(const QStringList &) override { return {}; }
    void insertInvoice(const JsonMap &, const std::vector<JsonMap> &, const std::optional<JsonMap> &) override { }
    void updateInvoice(const JsonMap &, const std::vector<JsonMap> &, const std::optional<JsonMap> &) override { }
    void cancelInvoice(const QString &) override { }
    void updateInvoiceStatus(const QString &, const QString &) override { }
    void deleteInvoice(const QString &) override { }
};

void BM_RawGetContacts(benchmark::State &state)
{
    books::PartiesBook parties(shop().context);
    for (auto _ : state)
        benchmark::DoNotOptimize(parties.getContacts());
}
BENCHMARK(BM_RawGetContacts)->Unit(benchmark::kMillisecond);

// A whole load as a screen sees it: Loading, the read off the UI thread, every row read
// into a Contact, ContactsLoaded back on the UI thread.
void BM_ContactBlocLoad(benchmark::State &state)
{
    shop();
    ContactBloc holder(std::make_shared<BenchBooks>());
    for (auto _ : state) {
        holder.add(LoadContacts {});
        while (!holder.loaded() || holder.isBusy())
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
        benchmark::DoNotOptimize(holder.loaded()->contacts.size());
    }
    state.counters["parties"] = double(holder.loaded()->contacts.size());
}
BENCHMARK(BM_ContactBlocLoad)->Unit(benchmark::kMillisecond);

// One refresh of a supplier's ledger: its 2,000 bills among 6,000 purchases matched,
// totals, ledger rows, and the list built for "All Transactions".
void BM_SupplierLedgerRefresh(benchmark::State &state)
{
    auto books = std::make_shared<BenchBooks>();
    for (int i = 0; i < 6000; ++i) {
        const bool ours = i % 3 == 0;
        books->bills.push_back(JsonMap { { "id", "b" + std::to_string(i) },
            { "supplier_id", ours ? "v1" : "v" + std::to_string(2 + i % 50) },
            { "supplier_name", ours ? "Deccan Pharma" : "Other" }, { "reference_number", "B-" + std::to_string(i) },
            { "date", QDateTime(QDate(2026, 1, 1).addDays(i % 330), QTime(10, 0)).toString(Qt::ISODate).toStdString() },
            { "total_amount", 1000.0 + i }, { "paid_amount", i % 2 ? 1000.0 + i : 0.0 },
            { "remaining_amount", i % 2 ? 0.0 : 1000.0 + i }, { "payment_method", "Credit" } });
    }
    InvoiceBloc invoices(std::make_shared<NoInvoices>());
    Contact vendor;
    vendor.id = QStringLiteral("v1");
    vendor.name = QStringLiteral("Deccan Pharma");
    vendor.type = ContactType::vendor;
    ContactDetailScreen::Deps deps;
    deps.invoices = &invoices;
    deps.books = books;
    ContactDetailScreen screen(std::move(deps), vendor);
    screen.resize(1280, 800);
    while (screen.isLoading())
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
    for (auto _ : state) {
        screen.refreshAll();
        while (screen.isLoading())
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
        // The replaced rows go with the event loop, as they do on screen.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    state.counters["bills"] = double(screen.bills().size());
}
BENCHMARK(BM_SupplierLedgerRefresh)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
