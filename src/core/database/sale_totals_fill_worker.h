// The fill of the kept sale totals that an older file's first open leaves (sale_totals.h),
// run off the program's threads on a connection of its own: in steps that each commit and
// then give way as long again, so that the counter's writes, which wait for the file's
// write lock by polling, get in between them.
#pragma once

#include <QtCore/QString>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>

namespace tarvello {

class SaleTotalsFillWorker final
{
public:
    SaleTotalsFillWorker() = default;
    // Stops and waits for the worker.
    ~SaleTotalsFillWorker();
    SaleTotalsFillWorker(const SaleTotalsFillWorker &) = delete;
    SaleTotalsFillWorker &operator=(const SaleTotalsFillWorker &) = delete;

    // Fills the file at `path` to the end, unless a worker is still at it; `done` runs on
    // the worker once the last step has committed.
    void start(const QString &path, std::function<void()> done);
    // Stops between two steps and waits for it (at most one step); the file keeps what was
    // committed, and the next open goes on from there. Called from the worker's own
    // thread (by `done`), it only asks it to stop.
    void stop();
    // For tests and benchmarks: waits until the worker has finished or stopped.
    void wait();
    bool running() const { return _running.load(); }

    // How long a step aims to hold the write lock.
    static constexpr std::chrono::milliseconds kStepTarget { 40 };

private:
    void run(const QString &path, const std::function<void()> &done);
    // Waits `time`, or less once stopped; false when stopped.
    bool pause(std::chrono::milliseconds time);

    std::mutex _mutex;
    std::condition_variable _wake;
    bool _stop = false; // guarded by _mutex
    std::atomic<bool> _running { false };
    std::thread _thread;
};

} // namespace tarvello
