// The finance summary holder's load.
#include "features/parties/presentation/bloc/finance_bloc.h"

#include "core/database/change_watch.h"
#include "core/database/sale_totals.h"

#include "core/utils/record_format_error.h"
#include "features/parties/presentation/bloc/holder_support.h"

#include <nlohmann/json.hpp>

namespace tarvello {
namespace {

// Reads the finance page map, checks it and publishes the summary as a state. add starts the load:
// the worker lambda calls the repository and fromMap, and a FinanceOutcome brings back the
// figures, a preparing message or an exception. The completion lambda turns that into one state,
// unless a later load has started. followChanges routes changes back into add, so the event and
// the watch share a single path.
struct FinanceOutcome
{
    FinanceLoaded loaded;
    std::optional<QString> preparing; // the kept sale totals are still being filled
    std::exception_ptr failure;
};

// Whole numbers are accepted as well as fractions, so 5 reads as 5.0. A missing key, a null or a
// number written as text throws, so no figure silently becomes 0.
double numberAt(const JsonMap &map, const char *key)
{
    const auto it = map.find(key);
    if (it == map.end() || !it->is_number())
        throw RecordFormatError(std::string("FinanceLoaded: \"") + key + "\" is not a number");
    return it->get<double>();
}

} // namespace

// Uses no holder state, which lets the worker call it directly.
FinanceLoaded FinanceBloc::fromMap(const JsonMap &map)
{
    FinanceLoaded loaded;
    loaded.profit = numberAt(map, "profit");
    loaded.salesFromProfit = numberAt(map, "salesFromProfit");
    loaded.salesWithoutProfit = numberAt(map, "salesWithoutProfit");
    loaded.monthlyExpenses = numberAt(map, "monthlyExpenses");
    loaded.pendingAmount = numberAt(map, "pendingAmount");
    // A missing category and a null one both leave the field empty; any other value that is not
    // text is refused.
    if (const auto top = map.find("topExpenseCategory"); top != map.end() && !top->is_null()) {
        if (!top->is_string())
            throw RecordFormatError("FinanceLoaded: \"topExpenseCategory\" is not text");
        loaded.topExpenseCategory = QString::fromStdString(top->get<std::string>());
    }
    // The list itself is required but may be empty. One entry that is not a map rejects the whole
    // summary.
    const auto activity = map.find("recentActivity");
    if (activity == map.end() || !activity->is_array())
        throw RecordFormatError("FinanceLoaded: \"recentActivity\" is not a list");
    loaded.recentActivity.reserve(activity->size());
    for (const JsonMap &entry : *activity) {
        if (!entry.is_object())
            throw RecordFormatError("FinanceLoaded: an entry of \"recentActivity\" is not a map");
        loaded.recentActivity.push_back(entry);
    }
    return loaded;
}

FinanceBloc::FinanceBloc(std::shared_ptr<PartiesRepository> repository, QObject *parent)
    : QObject(parent)
    , _repository(std::move(repository))
{
    Q_ASSERT(_repository);
    qRegisterMetaType<FinanceState>();
}

FinanceBloc::~FinanceBloc() = default;

void FinanceBloc::followChanges(MutationNotifier &notifier)
{
    delete _changes;
    // The empty table list names no particular tables, unlike the watches of the party and expense
    // holders.
    _changes = new ChangeWatch(
        notifier, QStringList(), [this] { add(LoadFinanceData {}); }, this);
}

// The parameter is unnamed because LoadFinanceData is the only event; a second event type would
// need a dispatch here.
void FinanceBloc::add(FinanceEvent)
{
    const quint64 generation = ++_loadGeneration;
    ++_running;
    if (_changes)
        _changes->loadStarting();
    // Over a loaded state the reload is quiet: the screens keep what they show.
    if (!std::holds_alternative<FinanceLoaded>(_state))
        emitState(FinanceLoading {});
    auto repo = _repository;
    runThen(
        this,
        [repo] {
            FinanceOutcome outcome;
            try {
                // Conversion happens inside the try, so a badly shaped map ends as FinanceError
                // just like a failed read.
                outcome.loaded = fromMap(repo->getFinancePageData());
            } catch (const SaleTotalsPreparingError &e) {
                // This handler must stay ahead of the catch-all, which would otherwise report the
                // wait as a failure. The text is copied because the exception ends with the
                // handler.
                outcome.preparing = QString::fromUtf8(e.what());
            } catch (...) {
                outcome.failure = std::current_exception();
            }
            return outcome;
        },
        [this, generation](const FinanceOutcome &outcome) {
            --_running;
            if (generation != _loadGeneration)
                return;
            // In both of the first two cases `loaded` still holds its default zeros, so they are
            // ruled out before the figures are published.
            if (outcome.preparing)
                emitState(FinancePreparing { *outcome.preparing });
            else if (outcome.failure)
                emitState(FinanceError {
                    QStringLiteral("Failed to load finance data: ") + holder_support::errorText(outcome.failure) });
            else
                emitState(outcome.loaded);
        });
}

void FinanceBloc::emitState(FinanceState state)
{
    // state() already returns the new value when the slots run.
    _state = std::move(state);
    Q_EMIT stateChanged(_state);
}

} // namespace tarvello
