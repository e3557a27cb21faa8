// A state holder's watch on the change signal.
#include "core/database/change_watch.h"

#include <QtCore/QTimer>

namespace tarvello {

ChangeWatch::ChangeWatch(MutationNotifier &notifier, QStringList tables, std::function<void()> reload, QObject *parent)
    : QObject(parent)
    , _notifier(&notifier)
    , _tables(std::move(tables))
    , _reload(std::move(reload))
    , _timer(new QTimer(this))
    , _seen(notifier.value())
{
    // A zero interval gathers the changes already queued (a posting's own signal and the
    // holder's reload after it) into one reload.
    _timer->setSingleShot(true);
    _timer->setInterval(0);
    connect(_timer, &QTimer::timeout, this, [this] {
        if (_reload)
            _reload();
    });
    // The signal comes from whichever thread committed; the context queues it here.
    connect(&notifier, &MutationNotifier::changed, this, &ChangeWatch::changed);
}

void ChangeWatch::loadStarting()
{
    if (_notifier)
        _seen = _notifier->value();
    _timer->stop();
}

bool ChangeWatch::isPending() const
{
    return _timer->isActive();
}

void ChangeWatch::setQuiet(int milliseconds)
{
    _timer->setInterval(milliseconds);
}

void ChangeWatch::changed(const DataChange &change)
{
    if (change.value <= _seen || (!_tables.isEmpty() && !change.touches(_tables)))
        return;
    _timer->start();
}

} // namespace tarvello
