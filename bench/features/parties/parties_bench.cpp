// The party holder's load over the reports bench shop (10,000 parties, 100,000 invoices)
// beside the raw party read it wraps, one refresh of a supplier's ledger with 2,000
// bills, and the purchase bills list over 20,000 bills: one keystroke's search and
// filter, and one load of every bill.
//
// The shop database is the one of database_reports_bench (generated once into the temp
// folder, TARVELLO_BENCH_DB overrides the path).
#include "core/database/database_books.h"
#include "core/database/database_helper.h"
#include "core/database/purchases_book.h"
#include "features/billing/presentation/bloc/invoice_bloc.h"
#include "features/parties/domain/money_flow_rules.h"
#include "features/parties/presentation/bloc/contact_bloc.h"
#include "features/parties/presentation/pages/contact_detail_screen.h"
#include "reports_bench_shop.h"
#include "support/gui_bench_main.h"

#include <QtCore/QDir>
#include <QtCore/QTemporaryDir>
#include <QtWidgets/QApplication>

#include <benchmark/benchmark.h>

#include <nlohmann/json.hpp>

using namespace tarvello;
using namespace tarvello::bench;

namespace {

ReportsShop &shop()
{
    return reportsShop();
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
    double recordInvoicePayment(const QString &, const std::optional<QString> &, const QString &, double) override
    {
        return 0;
    }
    void recordPurchasePayment(const std::optional<QString> &, const QString &, const QString &,
        const std::optional<QString> &, double) override
    { }
    void updatePurchasePaymentStatus(const std::optional<QString> &, const QString &, const QString &, double) override
    { }
    void insertPurchaseWithItems(const JsonMap &, const std::vector<JsonMap> &, const std::optional<JsonMap> &) override
    { }
    void recordOnAccountPayment(const QString &, double, const QString &, const std::optional<QString> &,
        const std::optional<QString> &) override
    { }
    std::vector<JsonMap> getProducts() override { return {}; }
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

constexpr int kListBills = 20000;

// 20,000 bills of 400 suppliers, a fifth of them with something due.
struct PurchaseShop
{
    QTemporaryDir folder;
    std::unique_ptr<sqlite::Database> db;
    books::BooksContext context;

    PurchaseShop()
    {
        if (!sqlite::DatabaseFactory::isInstalled())
            sqlite::DatabaseFactory::installNative();
        db = sqlite::DatabaseFactory::open(folder.filePath(QStringLiteral("purchases_bench.db")));
        db->exec(QStringLiteral("PRAGMA journal_mode=WAL"));
        DatabaseHelper::_ensureTablesExist(*db);
        DatabaseHelper::_runOpenSteps(*db);
        sqlite::Transaction transaction(*db);
        for (int i = 0; i < 400; ++i)
            db->execute(QStringLiteral("INSERT INTO contacts (id, name, type, created_at) VALUES (?, ?, 'vendor', ?)"),
                { QStringLiteral("v%1").arg(i), QStringLiteral("Supplier %1 Traders").arg(i),
                    QStringLiteral("2026-01-01T09:00:00") });
        for (int i = 0; i < kListBills; ++i) {
            const double total = 500.0 + i % 977;
            const bool due = i % 5 == 0;
            db->execute(QStringLiteral("INSERT INTO purchases (id, supplier_id, supplier_name, date, reference_number, "
                                       "status, total_amount, paid_amount, remaining_amount, payment_method, "
                                       "created_at) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, 'Cash', ?)"),
                { QStringLiteral("bill-%1").arg(i), QStringLiteral("v%1").arg(i % 400),
                    QStringLiteral("Supplier %1 Traders").arg(i % 400),
                    QDateTime(QDate(2025, 1, 1).addDays(i % 700), QTime(10, 0)).toString(Qt::ISODate),
                    QStringLiteral("PUR-%1").arg(100000 + i), due ? QStringLiteral("partial") : QStringLiteral("paid"),
                    total, due ? total / 2 : total, due ? total / 2 : 0.0, QStringLiteral("2026-01-01T09:00:00") });
        }
        transaction.commit();
        context = books::helperContext(*db);
        context.notifyMutation = [](const QStringList &) {};
    }
};

PurchaseShop &purchaseShop()
{
    static PurchaseShop instance;
    return instance;
}

// One keystroke of the purchase list: the typed text and the filter over every loaded
// bill's search key (the cards shown are at most PurchasesListScreen::kMaxCards).
void BM_PurchaseListKeystroke(benchmark::State &state)
{
    const std::vector<JsonMap> bills = books::PurchasesBook(purchaseShop().context).getPurchases({}, {});
    std::vector<money_flow::SearchKey> keys;
    keys.reserve(bills.size());
    for (const JsonMap &bill : bills)
        keys.push_back(money_flow::searchKey(bill));
    const QStringList typed { QStringLiteral("s"), QStringLiteral("su"), QStringLiteral("supplier 1"),
        QStringLiteral("pur-1"), QStringLiteral("pur-1199") };
    int next = 0;
    std::size_t shown = 0;
    for (auto _ : state) {
        const auto filter = static_cast<money_flow::BillFilter>(next % 4);
        shown = money_flow::filterBills(keys, typed[next % typed.size()], filter).size();
        benchmark::DoNotOptimize(shown);
        ++next;
    }
    state.counters["bills"] = double(keys.size());
}
BENCHMARK(BM_PurchaseListKeystroke)->Unit(benchmark::kMillisecond);

// One load of the list: every bill with its supplier's GSTIN and first payment reference.
void BM_GetPurchasesLoad(benchmark::State &state)
{
    books::PurchasesBook purchases(purchaseShop().context);
    std::size_t rows = 0;
    for (auto _ : state) {
        rows = purchases.getPurchases({}, {}).size();
        benchmark::DoNotOptimize(rows);
    }
    state.counters["bills"] = double(rows);
}
BENCHMARK(BM_GetPurchasesLoad)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    return bench::runWidgetBenchmarks(argc, argv);
}
