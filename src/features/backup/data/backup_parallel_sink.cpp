// Chunks handed to consumers on threads of their own.
#include "features/backup/data/backup_parallel_sink.h"

#include <condition_variable>
#include <deque>
#include <exception>
#include <mutex>
#include <optional>
#include <thread>

namespace tarvello::backup {

namespace {

constexpr std::size_t kWaitingChunks = 8;

} // namespace

// One consumer, its queue and its thread. An empty optional ends the queue.
struct ParallelSink::Lane
{
    explicit Lane(Consumer consumer)
        : thread([this, take = std::move(consumer)] { run(take); })
    { }

    void run(const Consumer &take)
    {
        for (;;) {
            std::optional<QByteArray> chunk;
            {
                std::unique_lock lock(mutex);
                changed.wait(lock, [this] { return !queue.empty(); });
                chunk = std::move(queue.front());
                queue.pop_front();
            }
            changed.notify_all();
            if (!chunk)
                return;
            if (error)
                continue; // drain without working once a chunk has failed
            try {
                take(*chunk);
            } catch (...) {
                error = std::current_exception();
            }
        }
    }

    void push(std::optional<QByteArray> chunk)
    {
        {
            std::unique_lock lock(mutex);
            changed.wait(lock, [this] { return queue.size() < kWaitingChunks; });
            queue.push_back(std::move(chunk));
        }
        changed.notify_all();
    }

    void end()
    {
        if (!thread.joinable())
            return;
        push(std::nullopt);
        thread.join();
    }

    std::mutex mutex;
    std::condition_variable changed;
    std::deque<std::optional<QByteArray>> queue;
    std::exception_ptr error; // written by the lane's thread, read after it ends
    std::thread thread;
};

ParallelSink::ParallelSink(std::vector<Consumer> consumers)
{
    for (auto &consumer : consumers)
        _lanes.push_back(std::make_unique<Lane>(std::move(consumer)));
}

ParallelSink::~ParallelSink()
{
    for (const auto &lane : _lanes)
        lane->end();
}

void ParallelSink::write(QByteArrayView chunk)
{
    // One copy, shared by every lane.
    const QByteArray shared = chunk.toByteArray();
    for (const auto &lane : _lanes)
        lane->push(shared);
}

void ParallelSink::finish()
{
    for (const auto &lane : _lanes)
        lane->end();
    for (const auto &lane : _lanes) {
        if (lane->error)
            std::rethrow_exception(lane->error);
    }
}

} // namespace tarvello::backup
