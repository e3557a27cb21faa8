// The timers of the sync coordinator go through this seam so tests can run virtual time.
#pragma once

#include <QtCore/QDateTime>
#include <QtCore/QtGlobal>

#include <functional>
#include <memory>

namespace tarvello {

class Clock;

class SyncScheduler
{
public:
    using TimerId = quint64; // 0 is never a timer

    virtual ~SyncScheduler() = default;
    virtual QDateTime now() const = 0;
    // Runs `callback` once, `delayMs` from now, on the UI thread.
    virtual TimerId schedule(qint64 delayMs, std::function<void()> callback) = 0;
    // Nothing happens for an unknown or fired timer.
    virtual void cancel(TimerId timer) = 0;
    // True from schedule until the timer fired or was cancelled.
    virtual bool isArmed(TimerId timer) const = 0;
};

// Real timers (QTimer) on `clock` (the platform clock when null).
class QtSyncScheduler final : public SyncScheduler
{
public:
    explicit QtSyncScheduler(std::shared_ptr<const Clock> clock = {});
    ~QtSyncScheduler() override;
    QtSyncScheduler(const QtSyncScheduler &) = delete;
    QtSyncScheduler &operator=(const QtSyncScheduler &) = delete;

    QDateTime now() const override;
    TimerId schedule(qint64 delayMs, std::function<void()> callback) override;
    void cancel(TimerId timer) override;
    bool isArmed(TimerId timer) const override;

private:
    struct State;
    std::shared_ptr<const Clock> _clock;
    std::shared_ptr<State> _state;
};

} // namespace tarvello
