// The inactivity lock.
#include "core/services/security/auto_lock_watcher.h"

#include "core/platform/clock.h"
#include "core/platform/platform_services.h"
#include "core/services/security/app_lock_service.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QEvent>
#include <QtCore/QTimer>

namespace tarvello {

AutoLockWatcher::AutoLockWatcher(AppLockService &lock, std::function<void()> onLocked, QObject *parent)
    : QObject(parent)
    , _lock(lock)
    , _onLocked(std::move(onLocked))
    , _timer(new QTimer(this))
{
    if (QCoreApplication *application = QCoreApplication::instance())
        application->installEventFilter(this);
    _timer->setInterval(kCheckIntervalMs);
    connect(_timer, &QTimer::timeout, this, &AutoLockWatcher::check);
    _timer->start();
}

AutoLockWatcher::~AutoLockWatcher()
{
    if (QCoreApplication *application = QCoreApplication::instance())
        application->removeEventFilter(this);
}

bool AutoLockWatcher::eventFilter(QObject *watched, QEvent *event)
{
    switch (event->type()) {
    case QEvent::KeyPress:
    case QEvent::MouseButtonPress:
    case QEvent::MouseMove:
    case QEvent::Wheel:
    case QEvent::TouchBegin:
        _lock.recordActivity();
        break;
    default:
        break;
    }
    return QObject::eventFilter(watched, event);
}

void AutoLockWatcher::check()
{
    if (!_lock.isUnlocked())
        return;
    const int minutes = _lock.getAutoLockTimeoutMinutes();
    if (minutes <= 0)
        return;
    const QDateTime last = _lock.lastActivity();
    if (!last.isValid()) {
        _lock.recordActivity(); // unlocked without a PIN event: the idle time starts now
        return;
    }
    // A clock set back (a negative idle time) does not lock.
    if (last.msecsTo(platform::clock().now()) < qint64(minutes) * 60 * 1000)
        return;
    // The secure store is asked only now, once per idle period.
    if (!_lock.isPinEnabled()) {
        _lock.recordActivity();
        return;
    }
    _lock.lockSession();
    if (_onLocked)
        _onLocked();
}

} // namespace tarvello
