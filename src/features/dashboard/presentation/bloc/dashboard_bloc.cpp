// The dashboard loader: the six reads, the window and the newest-load-wins rule.
#include "features/dashboard/presentation/bloc/dashboard_bloc.h"

#include "core/database/change_watch.h"
#include "core/database/database_helper.h"
#include "core/database/parties_book.h"
#include "core/platform/clock.h"
#include "core/platform/platform_services.h"
#include "features/dashboard/presentation/bloc/dashboard_figures.h"

#include <QtConcurrent/QtConcurrentRun>
#include <QtCore/QFutureWatcher>

namespace tarvello {
namespace {

struct LoadOutcome
{
    bool superseded = false;
    std::optional<DashboardLoaded> loaded;
    QString error;
};

LoadOutcome runLoad(DatabaseHelper &database, const std::optional<QString> &timeframe, quint64 generation,
    const std::shared_ptr<std::atomic<quint64>> &latest)
{
    const auto superseded = [&] { return latest->load() != generation; };
    LoadOutcome outcome;
    try {
        // A burst of events leaves a queue of loads; only the newest needs its reads.
        if (superseded()) {
            outcome.superseded = true;
            return outcome;
        }
        DashboardReads reads;
        const QDateTime now = platform::clock().now();
        // Home counts the window's sales and every open bill: the rows older than the
        // window that are paid count for nothing, so a shop's history is not read.
        const std::optional<QString> from = dashboardReadsFrom(timeframe, now);
        reads.invoices = database.getInvoiceFigureRows(from);
        reads.recentInvoices = database.getRecentInvoices(kDashboardRecentInvoices);
        // Likewise only the products an alert may list, and the expenses of the window
        // or still owed.
        reads.products = database.getStockAlertCandidates();
        reads.expenses = from ? database.getExpenseFigureRows(*from) : database.getExpenses();
        const DashboardWindow window = chooseDashboardWindow(timeframe, reads.invoices, now);
        reads.profitAndLoss = database.getProfitAndLossReport(window.start, window.end);
        reads.purchases = database.getPurchases(window.start, window.end);
        // Of the parties only the suppliers count, each with its balance as the party
        // list gives it.
        const std::shared_ptr<sqlite::Database> store = database.database();
        for (const books::PartyDue &party : books::PartiesBook(books::helperContext(*store)).getSupplierBalances()) {
            JsonMap &row = reads.contacts.emplace_back(JsonMap::object());
            row["id"] = party.id.toStdString();
            row["name"] = party.name.toStdString();
            row["type"] = party.type.toStdString();
            row["pending_due"] = party.pendingDue;
        }
        if (superseded()) {
            outcome.superseded = true;
            return outcome;
        }
        outcome.loaded = computeDashboardFigures(window, reads, now);
    } catch (const std::exception &error) {
        outcome.error = QStringLiteral("Failed to load dashboard data: ") + QString::fromUtf8(error.what());
    }
    return outcome;
}

} // namespace

DashboardBloc::DashboardBloc(DatabaseHelper &database, QObject *parent)
    : QObject(parent)
    , _database(database)
{
    qRegisterMetaType<DashboardState>();
    // One load reads at a time; the database serialises its calls anyway, and a queued
    // load that was superseded meanwhile is skipped before it reads.
    _pool.setMaxThreadCount(1);
}

DashboardBloc::~DashboardBloc()
{
    _latest->fetch_add(1);
    _pool.waitForDone();
}

void DashboardBloc::add(const DashboardEvent &event)
{
    if (const auto *update = std::get_if<UpdateTimeframe>(&event)) {
        add(LoadDashboardData { update->timeframe });
        return;
    }
    load(std::get<LoadDashboardData>(event).timeframe);
}

void DashboardBloc::followChanges(MutationNotifier &notifier)
{
    delete _changes;
    // What the six reads cover; settings, quotations, doctors and compliance records
    // change no figure on home.
    const DataChange counted = DataChange::of({ tables::kInvoices, tables::kInvoiceItems, tables::kInvoicePayments,
        tables::kProducts, tables::kProductBatches, tables::kExpenses, tables::kExpenseCategories, tables::kPurchases,
        tables::kPurchaseItems, tables::kPurchasePayments, tables::kPurchaseReturns, tables::kPurchaseReturnItems,
        tables::kContacts });
    _changes = new ChangeWatch(
        notifier, counted.tables, [this] { add(LoadDashboardData { shownTimeframe() }); }, this);
    _changes->setQuiet(kChangeQuietMs);
}

bool DashboardBloc::isCurrent() const
{
    return std::holds_alternative<DashboardLoaded>(_state) && _inFlight == 0 && !(_changes && _changes->isPending());
}

std::optional<QString> DashboardBloc::shownTimeframe() const
{
    if (const auto *loaded = std::get_if<DashboardLoaded>(&_state))
        return loaded->timeframe;
    return std::nullopt;
}

void DashboardBloc::emitState(DashboardState state)
{
    _state = std::move(state);
    Q_EMIT stateChanged(_state);
}

void DashboardBloc::load(const std::optional<QString> &timeframe)
{
    Q_EMIT loadStarted(timeframe ? (timeframe->isNull() ? QStringLiteral("") : *timeframe) : QString());
    // Every change committed so far is in what this load reads.
    if (_changes)
        _changes->loadStarting();
    if (!std::holds_alternative<DashboardLoaded>(_state))
        emitState(DashboardLoading {});
    const quint64 generation = _latest->fetch_add(1) + 1;
    ++_inFlight;
    // A watcher owned by the holder, not QFuture::then(this, ...): Qt 6.4 asserts when the
    // context object of a continuation is gone before the work finishes.
    auto *watcher = new QFutureWatcher<LoadOutcome>(this);
    connect(watcher, &QFutureWatcher<LoadOutcome>::finished, this, [this, watcher, generation] {
        LoadOutcome outcome = watcher->result();
        watcher->deleteLater();
        --_inFlight;
        if (!outcome.superseded && _latest->load() == generation) {
            if (outcome.loaded)
                emitState(std::move(*outcome.loaded));
            else
                emitState(DashboardError { outcome.error });
        }
        if (_inFlight == 0)
            Q_EMIT idle();
    });
    DatabaseHelper *database = &_database;
    watcher->setFuture(QtConcurrent::run(&_pool, [database, timeframe, generation, latest = _latest] {
        return runLoad(*database, timeframe, generation, latest);
    }));
}

} // namespace tarvello
