// Follows the change signal for one state holder: tells it to reload, once per burst of
// changes, when a committed write touched a table it shows.
#pragma once

#include "core/database/data_change.h"

#include <QtCore/QObject>
#include <QtCore/QPointer>
#include <QtCore/QStringList>

#include <functional>

class QTimer;

namespace tarvello {

class ChangeWatch final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ChangeWatch)

public:
    // Calls `reload` on `parent`'s thread after a change that touches any of `tables`
    // (or names none); with no tables given, after every change. Changes that arrive together give one reload; a change
    // that a load already started after it can see gives none (see loadStarting).
    ChangeWatch(MutationNotifier &notifier, QStringList tables, std::function<void()> reload, QObject *parent);

    // The holder says it starts a load now: every change committed before this moment
    // is in what the load reads, so no reload is due for it.
    void loadStarting();
    // True while a reload is due and has not started yet.
    bool isPending() const;
    // Waits this long after the last change before reloading (0 by default: the changes
    // already queued together). Each change restarts the wait.
    void setQuiet(int milliseconds);

private:
    void changed(const DataChange &change);

    QPointer<MutationNotifier> _notifier; // may go first (tests make their own)
    QStringList _tables;
    std::function<void()> _reload;
    QTimer *_timer = nullptr;
    qint64 _seen = 0; // the counter when the newest load started
};

} // namespace tarvello
