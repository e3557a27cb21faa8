// A request body's work on a thread of its own while the body arrives.
#include "body_follower.h"

namespace tarvello::test {

BodyFollower::BodyFollower(std::function<void(std::string_view body)> follow, size_t stride)
    : _follow(std::move(follow))
    , _stride(stride == 0 ? 1 : stride)
{ }

BodyFollower::~BodyFollower()
{
    {
        std::lock_guard lock(_mutex);
        _stopping = true;
    }
    _wake.notify_one();
    if (_thread.joinable())
        _thread.join();
}

bool BodyFollower::due() const
{
    return _body.size() > _seen && (_catchingUp || _body.size() - _seen >= _stride);
}

void BodyFollower::grew(std::string_view body)
{
    bool wake = false;
    {
        std::lock_guard lock(_mutex);
        _body = body;
        wake = !_following && due();
        // Small bodies are left to `catchUp`, on the caller's thread: no thread for them.
        if (wake && !_thread.joinable())
            _thread = std::thread([this] { run(); });
    }
    if (wake)
        _wake.notify_one();
}

void BodyFollower::release()
{
    std::unique_lock lock(_mutex);
    _body = {};
    _idle.wait(lock, [this] { return !_following; });
}

void BodyFollower::catchUp()
{
    std::unique_lock lock(_mutex);
    _catchingUp = true;
    if (!_thread.joinable()) {
        // Nothing was ever handed to a thread: the rest is followed here.
        if (_body.size() > _seen) {
            const std::string_view body = _body;
            _seen = body.size();
            lock.unlock();
            _follow(body);
        }
        return;
    }
    _wake.notify_one();
    _idle.wait(lock, [this] { return !_following && !due(); });
}

void BodyFollower::run()
{
    std::unique_lock lock(_mutex);
    for (;;) {
        _wake.wait(lock, [this] { return _stopping || due(); });
        if (_stopping)
            return;
        const std::string_view body = _body;
        _following = true;
        lock.unlock();
        _follow(body);
        lock.lock();
        _following = false;
        _seen = body.size();
        _idle.notify_all();
    }
}

} // namespace tarvello::test
