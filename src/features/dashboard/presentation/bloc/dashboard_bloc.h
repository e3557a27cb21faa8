// The home screen's state holder: loads its figures from the business database.
#pragma once

#include "features/dashboard/presentation/bloc/dashboard_event.h"
#include "features/dashboard/presentation/bloc/dashboard_state.h"

#include <QtCore/QObject>
#include <QtCore/QThreadPool>

#include <atomic>
#include <memory>

namespace tarvello {

class ChangeWatch;
class DatabaseHelper;
class MutationNotifier;

// Widget-free. Each LoadDashboardData reads the invoices, products, expenses, the profit
// and loss report, the purchases and the contacts (in that order) off the UI thread and
// emits DashboardLoaded or DashboardError on the holder's thread. DashboardLoading comes
// first only when no figures are shown yet (a reload keeps the old figures until the new
// ones arrive). The newest load wins: a load that a later event superseded emits nothing.
// Loads only read; they never raise the change signal.
//
// The application's holder follows the books itself (followChanges): whoever shows it
// later, home or the assistant, finds figures read after the last change.
class DashboardBloc final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(DashboardBloc)

public:
    explicit DashboardBloc(DatabaseHelper &database, QObject *parent = nullptr);
    // Waits for a load still reading (it emits nothing any more).
    ~DashboardBloc() override;

    const DashboardState &state() const { return _state; }
    void add(const DashboardEvent &event);
    // True while a load is reading or computing.
    bool isBusy() const { return _inFlight > 0; }

    static constexpr int kChangeQuietMs = 300;
    // Reloads the window shown (the default window unless figures are shown) once the
    // books have been quiet for kChangeQuietMs after a change to what home counts. A load
    // started meanwhile for any other reason takes the change with it.
    void followChanges(MutationNotifier &notifier);
    bool followsChanges() const { return _changes != nullptr; }
    // True when figures are shown, no load is due for a change and none is reading: what
    // is shown was read after the newest change this holder follows.
    bool isCurrent() const;

Q_SIGNALS:
    void stateChanged(const tarvello::DashboardState &state);
    // A LoadDashboardData was taken: its window, a null text when it named none.
    void loadStarted(const QString &timeframe);
    // The last load in flight has finished (emitted or been dropped); for tests and benchmarks.
    void idle();

private:
    void load(const std::optional<QString> &timeframe);
    void emitState(DashboardState state);
    std::optional<QString> shownTimeframe() const;

    DatabaseHelper &_database;
    DashboardState _state;
    std::shared_ptr<std::atomic<quint64>> _latest = std::make_shared<std::atomic<quint64>>(0);
    int _inFlight = 0;
    ChangeWatch *_changes = nullptr;
    QThreadPool _pool;
};

} // namespace tarvello
