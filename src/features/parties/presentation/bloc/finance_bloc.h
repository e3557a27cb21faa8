// The application-wide finance summary holder: its event, states and the holder.
#pragma once

#include "core/utils/json_map.h"
#include "features/parties/presentation/bloc/parties_repository.h"

#include <QtCore/QObject>

#include <memory>
#include <optional>
#include <variant>
#include <vector>

namespace tarvello {

class ChangeWatch;
class MutationNotifier;

struct LoadFinanceData
{
};

using FinanceEvent = std::variant<LoadFinanceData>;

struct FinanceInitial
{
    bool operator==(const FinanceInitial &) const = default;
};
struct FinanceLoading
{
    bool operator==(const FinanceLoading &) const = default;
};
struct FinanceLoaded
{
    double profit = 0; // margin on paid sale lines whose product has a purchase price
    double salesFromProfit = 0; // line totals of those lines
    double salesWithoutProfit = 0; // paid-sale lines whose product has no purchase price
    double monthlyExpenses = 0; // this month's expenses, rejected ones excluded
    double pendingAmount = 0; // totals of pending, unpaid and partially paid invoices
    std::optional<QString> topExpenseCategory;
    std::vector<JsonMap> recentActivity; // at most 20 invoices and expenses, newest first
    bool operator==(const FinanceLoaded &) const = default;
};
// An older file's kept sale totals are still being filled: what to say instead of the
// figures. The change signal that ends the fill loads them again.
struct FinancePreparing
{
    QString message;
    bool operator==(const FinancePreparing &) const = default;
};
struct FinanceError
{
    QString message;
    bool operator==(const FinanceError &) const = default;
};

using FinanceState = std::variant<FinanceInitial, FinanceLoading, FinanceLoaded, FinancePreparing, FinanceError>;

// Widget-free; only loads. LoadFinanceData publishes FinanceLoading, then FinanceLoaded
// from the finance page map, or FinanceError "Failed to load finance data: ..." when the
// read fails or a key holds a value of another type; FinancePreparing, not a failure, while
// the kept sale totals are being filled. The newest load wins.
class FinanceBloc final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(FinanceBloc)

public:
    explicit FinanceBloc(std::shared_ptr<PartiesRepository> repository, QObject *parent = nullptr);
    ~FinanceBloc() override;

    const FinanceState &state() const { return _state; }
    void add(FinanceEvent event);
    // Reloads after every committed write: the figures sum the whole books.
    void followChanges(MutationNotifier &notifier);
    bool isBusy() const { return _running > 0; }

    // The summary of a finance page map; throws RecordFormatError when a number or the
    // activity list is missing or of another type, or the category is neither text nor null.
    static FinanceLoaded fromMap(const JsonMap &map);

Q_SIGNALS:
    void stateChanged(const tarvello::FinanceState &state);

private:
    void emitState(FinanceState state);

    std::shared_ptr<PartiesRepository> _repository;
    ChangeWatch *_changes = nullptr;
    FinanceState _state;
    quint64 _loadGeneration = 0;
    int _running = 0;
};

} // namespace tarvello

Q_DECLARE_METATYPE(tarvello::FinanceState)
