// The time the GUI thread spends handling events: every event the application delivers on
// that thread, counted once however deeply deliveries nest. Idle waiting is not counted.
#pragma once

#include <QtCore/QByteArray>
#include <QtCore/QThread>
#include <QtWidgets/QApplication>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <map>
#include <vector>

namespace tarvello::bench {

// TARVELLO_BENCH_PERF_CTL names the control FIFO of a `perf record --control=fifo:…
// -D -1` run: the profile is switched on here, so it holds the timed part alone.
inline void startProfiling()
{
    const QByteArray control = qgetenv("TARVELLO_BENCH_PERF_CTL");
    if (control.isEmpty())
        return;
    if (std::FILE *fifo = std::fopen(control.constData(), "w")) {
        std::fputs("enable\n", fifo);
        std::fclose(fifo);
    }
}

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
        const double cpuStart = threadCpuMs();
        const auto start = std::chrono::steady_clock::now();
        // The receiver and the event may be gone once delivered.
        const int type = event->type();
        const char *receiverClass = _tracing ? receiver->metaObject()->className() : nullptr;
        const bool done = QApplication::notify(receiver, event);
        const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
        const double cpuMs = threadCpuMs() - cpuStart;
        --_depth;
        _busyMs += ms;
        if (ms > _longestMs)
            _longestMs = ms;
        _cpuMs += cpuMs;
        if (cpuMs > _longestCpuMs)
            _longestCpuMs = cpuMs;
        if (_tracing) {
            // Said by what received it: the class, and the event's type.
            Spent &spent = _spent[QByteArray(receiverClass) + ' ' + QByteArray::number(type)];
            spent.ms += ms;
            spent.longestMs = std::max(spent.longestMs, ms);
            ++spent.count;
        }
        return done;
    }

    // TARVELLO_BENCH_TRACE=1: the time of every top-level delivery is summed by receiver
    // class and event type, and written to stderr by `writeTrace`.
    struct Spent
    {
        double ms = 0;
        double longestMs = 0;
        int count = 0;
    };
    void writeTrace(const char *title) const
    {
        if (!_tracing)
            return;
        std::vector<std::pair<QByteArray, Spent>> rows(_spent.begin(), _spent.end());
        std::sort(rows.begin(), rows.end(), [](const auto &a, const auto &b) { return a.second.ms > b.second.ms; });
        std::fprintf(stderr, "%s: GUI time by receiver and event type\n", title);
        for (size_t i = 0; i < rows.size() && i < 25; ++i)
            std::fprintf(stderr, "  %10.1f ms %7d events  longest %7.2f ms  %s\n", rows[i].second.ms,
                rows[i].second.count, rows[i].second.longestMs, rows[i].first.constData());
    }
    void clearTrace() { _spent.clear(); }

    // Starts a new count of busy time and of the longest single delivery.
    void restartCount()
    {
        _busyMs = 0;
        _longestMs = 0;
        _cpuMs = 0;
        _longestCpuMs = 0;
    }
    double busyMs() const { return _busyMs; }
    double longestMs() const { return _longestMs; }
    // The same deliveries in the GUI thread's own processor time: what they cost without
    // the time the thread waited while workers had the cores.
    double cpuMs() const { return _cpuMs; }
    double longestCpuMs() const { return _longestCpuMs; }
    static double threadCpuMs()
    {
        timespec now {};
        clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
        return double(now.tv_sec) * 1e3 + double(now.tv_nsec) / 1e6;
    }

    static TimedApplication &instance() { return *static_cast<TimedApplication *>(QCoreApplication::instance()); }

private:
    bool _tracing = qEnvironmentVariableIntValue("TARVELLO_BENCH_TRACE") > 0;
    std::map<QByteArray, Spent> _spent;
    int _depth = 0;
    double _busyMs = 0;
    double _longestMs = 0;
    double _cpuMs = 0;
    double _longestCpuMs = 0;
};

} // namespace tarvello::bench
