// The time the GUI thread spends handling events: every event the application delivers on
// that thread, counted once however deeply deliveries nest. Idle waiting is not counted.
#pragma once

#include <QtCore/QThread>
#include <QtWidgets/QApplication>

#include <chrono>

namespace tarvello::bench {

class TimedApplication final : public QApplication
{
public:
    using QApplication::QApplication;

    bool notify(QObject *receiver, QEvent *event) override
    {
        // Other threads deliver their own events; the count is the GUI thread's alone.
        if (QThread::currentThread() != thread())
            return QApplication::notify(receiver, event);
        if (_depth > 0) {
            ++_depth;
            const bool done = QApplication::notify(receiver, event);
            --_depth;
            return done;
        }
        ++_depth;
        const auto start = std::chrono::steady_clock::now();
        const bool done = QApplication::notify(receiver, event);
        const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
        --_depth;
        _busyMs += ms;
        if (ms > _longestMs)
            _longestMs = ms;
        return done;
    }

    // Starts a new count of busy time and of the longest single delivery.
    void restartCount()
    {
        _busyMs = 0;
        _longestMs = 0;
    }
    double busyMs() const { return _busyMs; }
    double longestMs() const { return _longestMs; }

    static TimedApplication &instance() { return *static_cast<TimedApplication *>(QCoreApplication::instance()); }

private:
    int _depth = 0;
    double _busyMs = 0;
    double _longestMs = 0;
};

} // namespace tarvello::bench
