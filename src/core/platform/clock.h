// The clock seam: every "now" the application reads comes from here, so tests can set time.
#pragma once

#include <QtCore/QDateTime>
#include <QtCore/QMutex>

namespace tarvello {

class Clock
{
public:
    virtual ~Clock() = default;
    virtual QDateTime now() const = 0; // local time
};

class SystemClock final : public Clock
{
public:
    QDateTime now() const override { return QDateTime::currentDateTime(); }
};

// A clock that stands still until told otherwise.
class ManualClock final : public Clock
{
public:
    explicit ManualClock(const QDateTime &start)
        : _now(start)
    { }
    QDateTime now() const override
    {
        QMutexLocker lock(&_mutex);
        return _now;
    }
    void set(const QDateTime &now)
    {
        QMutexLocker lock(&_mutex);
        _now = now;
    }
    void advanceMs(qint64 ms)
    {
        QMutexLocker lock(&_mutex);
        _now = _now.addMSecs(ms);
    }

private:
    mutable QMutex _mutex;
    QDateTime _now;
};

} // namespace tarvello
