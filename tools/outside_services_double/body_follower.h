// Work on a request body done on a thread of its own while the body arrives: the thread
// that receives the body only says how much has come, so reception never waits for the
// work (a large upload arrives about as fast as the server can take in fresh memory).
#pragma once

#include <condition_variable>
#include <cstddef>
#include <functional>
#include <mutex>
#include <string_view>
#include <thread>

namespace tarvello::test {

class BodyFollower
{
public:
    // `follow` sees all of the body so far, on the follower's thread, one call at a time,
    // each time at least `stride` more bytes have come (and once more in `catchUp`).
    explicit BodyFollower(std::function<void(std::string_view body)> follow, size_t stride = size_t(256) << 10);
    ~BodyFollower(); // lets a running `follow` end, then stops
    BodyFollower(const BodyFollower &) = delete;
    BodyFollower &operator=(const BodyFollower &) = delete;

    // The body has grown to `body`, which only ever grows. Its bytes must stay where they
    // are and as they are until `release` or `catchUp` returns.
    void grew(std::string_view body);
    // Before the body's bytes move (its buffer regrows): returns once `follow` no longer
    // reads them. The next `grew` gives the body's new place.
    void release();
    // Returns once `follow` has seen all of the body given to `grew`.
    void catchUp();

private:
    void run();
    // Whether there is something for `follow` to see; with the lock held.
    bool due() const;

    std::function<void(std::string_view)> _follow;
    size_t _stride;
    std::mutex _mutex;
    std::condition_variable _wake; // to the follower: due, or stopping
    std::condition_variable _idle; // from the follower: one call of `follow` ended
    std::string_view _body; // the body as it may be read now; empty while released
    size_t _seen = 0; // how much of the body `follow` has seen
    bool _following = false; // `follow` is running
    bool _catchingUp = false;
    bool _stopping = false;
    std::thread _thread; // started once there is a stride to follow
};

} // namespace tarvello::test
