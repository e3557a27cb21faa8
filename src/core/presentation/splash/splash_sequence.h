// The splash screen's timed sequence, apart from the widgets: which status text and
// highlight card show at a moment, and when the hand-over is due. Driven by the clock
// it is given, so tests step it without sleeping.
#pragma once

#include <QtCore/QObject>
#include <QtCore/QString>

#include <functional>

namespace tarvello {

class SplashSequence final : public QObject
{
    Q_OBJECT

public:
    static constexpr qint64 kReadyStatusMs = 900;
    static constexpr qint64 kHighlightPeriodMs = 1500;
    static constexpr qint64 kVerifyStatusMs = 1800;
    static constexpr qint64 kFinalStatusMs = 2700;
    static constexpr qint64 kHandOverMs = 3300;
    static constexpr qint64 kProgressMs = 3200;
    static constexpr int kHighlightCount = 5;

    explicit SplashSequence(QObject *parent = nullptr)
        : QObject(parent)
    { }

    // Starts the sequence at `nowMs` (any monotonic milliseconds).
    void start(qint64 nowMs);
    // Applies every step due by `nowMs`, in order.
    void advanceTo(qint64 nowMs);
    // Stops the highlight rotation (the hand-over ran early).
    void stopHighlights() { _highlightsStopped = true; }

    QString status() const { return _status; }
    int highlightIndex() const { return _highlight; }
    double progress() const { return _progress; } // 0..1, eased

    // The 2700 ms status reads the sign-in state of that moment.
    void setSignedInProbe(std::function<bool()> probe) { _signedIn = std::move(probe); }

Q_SIGNALS:
    void statusChanged(const QString &status);
    void highlightChanged(int index);
    void progressChanged(double progress);
    void handOverDue();

private:
    void setStatus(const QString &status);

    qint64 _startMs = 0;
    qint64 _lastMs = 0;
    bool _started = false;
    bool _handedOver = false;
    bool _highlightsStopped = false;
    int _statusStep = 0;
    qint64 _highlightTicks = 0;
    int _highlight = 0;
    double _progress = 0.0;
    QString _status;
    std::function<bool()> _signedIn;
};

} // namespace tarvello
