// The application-wide expense holder: its events, states and the holder.
#pragma once

#include "core/models/expense.h"
#include "features/parties/presentation/bloc/holder_support.h"
#include "features/parties/presentation/bloc/parties_repository.h"

#include <QtCore/QList>
#include <QtCore/QObject>

#include <memory>
#include <variant>

namespace tarvello {

class ChangeWatch;
class MutationNotifier;

struct LoadExpenses
{
};
struct CreateExpenseEvent
{
    Expense expense;
    WriteCompletion completer; // may be empty
};
struct DeleteExpenseEvent
{
    QString expenseId;
    WriteCompletion completer; // may be empty
};

using ExpenseEvent = std::variant<LoadExpenses, CreateExpenseEvent, DeleteExpenseEvent>;

struct ExpenseInitial
{
    bool operator==(const ExpenseInitial &) const = default;
};
struct ExpenseLoading
{
    bool operator==(const ExpenseLoading &) const = default;
};
struct ExpensesLoaded
{
    QList<Expense> expenses; // newest date first
    bool operator==(const ExpensesLoaded &) const = default;
};
struct ExpenseError
{
    QString message;
    bool operator==(const ExpenseError &) const = default;
};

using ExpenseState = std::variant<ExpenseInitial, ExpenseLoading, ExpensesLoaded, ExpenseError>;

// Events in, states out; widget-free, on the pattern of ContactBloc. A load reads every
// row strictly: one row the record reader refuses fails the whole load with "Failed to
// load expenses: " and the reader's text, never a partial list. Writes complete their
// handle, then reload or publish "Failed to create expense: " / "Failed to delete
// expense: " with the error.
class ExpenseBloc final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ExpenseBloc)

public:
    explicit ExpenseBloc(std::shared_ptr<PartiesRepository> repository, QObject *parent = nullptr);
    ~ExpenseBloc() override;

    const ExpenseState &state() const { return _state; }
    const ExpensesLoaded *loaded() const { return std::get_if<ExpensesLoaded>(&_state); }

    void add(ExpenseEvent event);
    // Reloads whenever a committed write touches expenses, wherever it was made.
    void followChanges(MutationNotifier &notifier);
    bool isBusy() const { return _running > 0; }

Q_SIGNALS:
    void stateChanged(const tarvello::ExpenseState &state);

private:
    void load();
    void write(const QString &prefix, std::function<void(PartiesRepository &)> work, WriteCompletion completer);
    void emitState(ExpenseState state);

    std::shared_ptr<PartiesRepository> _repository;
    ChangeWatch *_changes = nullptr;
    ExpenseState _state;
    quint64 _loadGeneration = 0;
    int _running = 0;
};

} // namespace tarvello

Q_DECLARE_METATYPE(tarvello::ExpenseState)
