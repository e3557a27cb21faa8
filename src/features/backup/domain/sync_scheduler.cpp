/*
 * Runs callbacks once after a delay on single-shot QTimers, kept in a map by id. An entry exists
 * exactly while its timer is armed: firing, cancelling and destroying the scheduler each remove
 * it. Timer closures hold the map only weakly, so they do not keep it alive.
 */
#include "features/backup/domain/sync_scheduler.h"

#include "core/platform/clock.h"
#include "core/platform/platform_services.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QTimer>

#include <map>

namespace tarvello {

struct QtSyncScheduler::State
{
    TimerId nextId = 1;
    std::map<TimerId, QTimer *> timers;
};

QtSyncScheduler::QtSyncScheduler(std::shared_ptr<const Clock> clock)
    : _clock(std::move(clock))
    , _state(std::make_shared<State>())
{ }

QtSyncScheduler::~QtSyncScheduler()
{
    for (auto &[id, timer] : _state->timers)
        delete timer;
    _state->timers.clear();
}

QDateTime QtSyncScheduler::now() const
{
    return _clock ? _clock->now() : platform::clock().now();
}

SyncScheduler::TimerId QtSyncScheduler::schedule(qint64 delayMs, std::function<void()> callback)
{
    const TimerId id = _state->nextId++;
    auto *timer = new QTimer();
    timer->setSingleShot(true);
    // A negative delay counts as 0: -500 fires on the next pass of the event loop.
    timer->setInterval(std::chrono::milliseconds(qMax<qint64>(0, delayMs)));
    std::weak_ptr<State> weak = _state;
    QObject::connect(timer, &QTimer::timeout, timer, [weak, id, callback = std::move(callback)] {
        const auto state = weak.lock();
        if (!state)
            return;
        const auto found = state->timers.find(id);
        if (found == state->timers.end())
            return;
        // The running closure belongs to this timer, so deletion waits for the event loop. Erasing
        // before the callback lets it schedule again, or even destroy the scheduler, whose
        // destructor then no longer finds this timer.
        found->second->deleteLater();
        state->timers.erase(found);
        callback();
    });
    _state->timers.emplace(id, timer);
    timer->start();
    return id;
}

void QtSyncScheduler::cancel(TimerId timer)
{
    const auto found = _state->timers.find(timer);
    if (found == _state->timers.end())
        return;
    found->second->stop();
    found->second->deleteLater();
    _state->timers.erase(found);
}

bool QtSyncScheduler::isArmed(TimerId timer) const
{
    return _state->timers.count(timer) != 0;
}

} // namespace tarvello
