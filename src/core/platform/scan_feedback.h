// The short acknowledgement of a scan: a haptic impact and a system sound, where the
// machine has them. The desktop registers its own; the default records nothing and
// plays nothing.
#pragma once

#include <QtCore/QList>
#include <QtCore/QMutex>

#include <memory>

namespace tarvello {

class ScanFeedback
{
public:
    enum class Impact { light, heavy };
    enum class Sound { click, alert };
    virtual ~ScanFeedback() = default;
    // Both start their effect and return at once; failures are theirs to swallow.
    virtual void impact(Impact strength) = 0;
    virtual void play(Sound sound) = 0;
};

class NullScanFeedback final : public ScanFeedback
{
public:
    void impact(Impact) override { }
    void play(Sound) override { }
};

// Remembers every effect in order, for tests.
class RecordingScanFeedback final : public ScanFeedback
{
public:
    enum class Effect { lightImpact, heavyImpact, click, alert };
    void impact(Impact strength) override
    {
        record(strength == Impact::light ? Effect::lightImpact : Effect::heavyImpact);
    }
    void play(Sound sound) override { record(sound == Sound::click ? Effect::click : Effect::alert); }
    QList<Effect> effects() const
    {
        QMutexLocker lock(&_mutex);
        return _effects;
    }

private:
    void record(Effect effect)
    {
        QMutexLocker lock(&_mutex);
        _effects.append(effect);
    }
    mutable QMutex _mutex;
    QList<Effect> _effects;
};

namespace platform {
ScanFeedback &scanFeedback();
// Null restores the silent default.
void setScanFeedback(std::shared_ptr<ScanFeedback> feedback);
} // namespace platform

} // namespace tarvello
