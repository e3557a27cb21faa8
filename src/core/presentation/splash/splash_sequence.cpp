// The splash screen's timed sequence.
#include "core/presentation/splash/splash_sequence.h"

#include <QtCore/QEasingCurve>

namespace tarvello {

// Turns the times its caller passes in into progress, status, highlight and hand-over signals.
// start() fixes the zero point and must come first, because advanceTo() does nothing before it;
// each later call compares the elapsed time with the fixed marks and sends what has come due.
void SplashSequence::start(qint64 nowMs)
{
    _startMs = _lastMs = nowMs;
    _started = true;
    _statusStep = 0;
    _highlightTicks = 0;
    _highlight = 0;
    setStatus(QStringLiteral("Aapki dukaan ka surakshit hisaab-kitaab load ho raha hai..."));
}

void SplashSequence::setStatus(const QString &status)
{
    if (_status == status)
        return;
    _status = status;
    Q_EMIT statusChanged(status);
}

void SplashSequence::advanceTo(qint64 nowMs)
{
    // A clock set back is ignored until it passes the last time seen, so elapsed time never
    // shrinks.
    if (!_started || nowMs < _lastMs)
        return;
    _lastMs = nowMs;
    const qint64 elapsed = nowMs - _startMs;

    const double linear = qBound(0.0, double(elapsed) / double(kProgressMs), 1.0);
    // Slow at both ends and fast in the middle: a quarter of the time gives 0.0625, half gives
    // 0.5.
    const double eased = QEasingCurve(QEasingCurve::InOutCubic).valueForProgress(linear);
    if (eased != _progress) {
        _progress = eased;
        Q_EMIT progressChanged(eased);
    }

    // Status texts and highlight ticks in time order, so a long pause replays them all.
    struct Step
    {
        qint64 at;
        int status;
    };
    const Step steps[] = { { kReadyStatusMs, 1 }, { kVerifyStatusMs, 2 }, { kFinalStatusMs, 3 } };
    for (const Step &step : steps) {
        if (_statusStep < step.status && elapsed >= step.at) {
            _statusStep = step.status;
            if (step.status == 1)
                setStatus(QStringLiteral("Offline secure ledger aur inventory database tayyar hai..."));
            else if (step.status == 2)
                setStatus(QStringLiteral("Dukaan credentials aur counter profile verify ho rahi hai..."));
            else
                setStatus(_signedIn && _signedIn()
                        ? QStringLiteral("Aapka billing counter tayyar hai. Shubh vyapaar!")
                        : QStringLiteral("Counter taiyaar hai. Login screen par le ja rahe hain..."));
        }
    }
    if (!_highlightsStopped) {
        const qint64 ticks = elapsed / kHighlightPeriodMs;
        // Catches up one highlight at a time: with one tick counted and three due, two signals go
        // out.
        while (_highlightTicks < ticks) {
            ++_highlightTicks;
            _highlight = (_highlight + 1) % kHighlightCount;
            Q_EMIT highlightChanged(_highlight);
        }
    }
    // Comes last, so the other signals of this call are out before the listener leaves the screen.
    if (!_handedOver && elapsed >= kHandOverMs) {
        _handedOver = true;
        Q_EMIT handOverDue();
    }
}

} // namespace tarvello
