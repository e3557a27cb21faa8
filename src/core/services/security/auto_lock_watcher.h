// Locks the application after the chosen minutes without keyboard or mouse input.
#pragma once

#include <QtCore/QObject>

#include <functional>

class QTimer;

namespace tarvello {

class AppLockService;

// Watches the input of the whole application: every key press and mouse or wheel input
// is activity. Once a second it compares the time since the last activity (on the
// clock seam) with the auto-lock minutes; when they have passed while the PIN lock is
// on and the session is unlocked, it locks the session and calls `onLocked` (which
// brings up the lock screen). Minutes of 0 never lock.
class AutoLockWatcher final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(AutoLockWatcher)

public:
    static constexpr int kCheckIntervalMs = 1000;

    AutoLockWatcher(AppLockService &lock, std::function<void()> onLocked, QObject *parent = nullptr);
    ~AutoLockWatcher() override;

    // One comparison, as the timer makes it.
    void check();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    AppLockService &_lock;
    std::function<void()> _onLocked;
    QTimer *_timer = nullptr;
};

} // namespace tarvello
