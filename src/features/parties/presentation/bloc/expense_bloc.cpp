// The expense holder's handlers.
#include "features/parties/presentation/bloc/expense_bloc.h"

#include "core/database/change_watch.h"

#include <nlohmann/json.hpp>

namespace tarvello {
namespace {

// Runs expense events against the repository and publishes what comes back as states. add picks
// the handler: load reads and converts the rows into an ExpensesOutcome, while write runs a
// closure that add has built for the insert or the delete. After a successful write, add is called
// again with LoadExpenses, so the shown list follows the stored rows. Overlapping loads are told
// apart by _loadGeneration, and _running counts loads and writes together.
struct ExpensesOutcome
{
    QList<Expense> expenses;
    std::exception_ptr failure;
};

} // namespace

ExpenseBloc::ExpenseBloc(std::shared_ptr<PartiesRepository> repository, QObject *parent)
    : QObject(parent)
    , _repository(std::move(repository))
{
    Q_ASSERT(_repository);
    // Registering the type lets the state travel through queued signal connections.
    qRegisterMetaType<ExpenseState>();
}

ExpenseBloc::~ExpenseBloc() = default;

void ExpenseBloc::followChanges(MutationNotifier &notifier)
{
    // Any earlier watch is removed first, so repeated calls leave a single one reloading this
    // holder.
    delete _changes;
    _changes = new ChangeWatch(
        notifier, DataChange::of({ tables::kExpenses, tables::kExpenseCategories }).tables, [this] { load(); }, this);
}

void ExpenseBloc::add(ExpenseEvent event)
{
    std::visit(
        [this](auto &e) {
            using E = std::decay_t<decltype(e)>;
            if constexpr (std::is_same_v<E, LoadExpenses>) {
                load();
            } else if constexpr (std::is_same_v<E, CreateExpenseEvent>) {
                // The map is made while the closure is being built, before the work is handed
                // over, so the worker uses its own copy of the values and not the event.
                write(
                    QStringLiteral("Failed to create expense: "),
                    [map = e.expense.toMap()](PartiesRepository &repo) { repo.insertExpense(map); },
                    std::move(e.completer));
            } else {
                // This branch is reached by elimination and handles DeleteExpenseEvent; the
                // closure keeps just the id.
                write(
                    QStringLiteral("Failed to delete expense: "),
                    [id = e.expenseId](PartiesRepository &repo) { repo.deleteExpense(id); }, std::move(e.completer));
            }
        },
        event);
}

void ExpenseBloc::load()
{
    // The number is captured by the completion lambda and compared there, so a slow older read
    // cannot overwrite the result of a later one.
    const quint64 generation = ++_loadGeneration;
    ++_running;
    if (_changes)
        _changes->loadStarting();
    // Over a loaded state the reload is quiet: the screens keep what they show.
    if (!std::holds_alternative<ExpensesLoaded>(_state))
        emitState(ExpenseLoading {});
    auto repo = _repository;
    runThen(
        this,
        [repo] {
            ExpensesOutcome outcome;
            try {
                const std::vector<JsonMap> rows = repo->getExpenses();
                outcome.expenses.reserve(qsizetype(rows.size()));
                for (const JsonMap &row : rows)
                    outcome.expenses.append(Expense::fromMap(row));
            } catch (...) {
                // If the third row throws, the two already converted are discarded along with it.
                outcome.expenses.clear();
                outcome.failure = std::current_exception();
            }
            return outcome;
        },
        [this, generation](const ExpensesOutcome &outcome) {
            // Every finished load is counted down, including one whose outcome is about to be
            // ignored.
            --_running;
            if (generation != _loadGeneration)
                return;
            if (outcome.failure)
                emitState(ExpenseError {
                    QStringLiteral("Failed to load expenses: ") + holder_support::errorText(outcome.failure) });
            else
                emitState(ExpensesLoaded { outcome.expenses });
        });
}

void ExpenseBloc::write(const QString &prefix, std::function<void(PartiesRepository &)> work, WriteCompletion completer)
{
    ++_running;
    auto repo = _repository;
    // The closure receives the repository by reference; the shared pointer captured beside it
    // keeps that object alive until the work is done.
    holder_support::runWrite(
        this, [repo, work = std::move(work)] { work(*repo); },
        [this, prefix, completer = std::move(completer)](const std::exception_ptr &failure) {
            // Order matters here: the count falls, the completer learns the result, and only then
            // does a reload or an error change the state.
            --_running;
            if (completer)
                completer(failure);
            // An error replaces a loaded list, so the next load publishes ExpenseLoading again.
            if (failure)
                emitState(ExpenseError { prefix + holder_support::errorText(failure) });
            else
                add(LoadExpenses {});
        });
}

void ExpenseBloc::emitState(ExpenseState state)
{
    _state = std::move(state);
    Q_EMIT stateChanged(_state);
}

} // namespace tarvello
