// The first screen of every start: the product's name, a rotating card of shopkeeper
// problems and answers, a progress bar, then the hand-over to login, onboarding, the
// lock screen or the requested location.
#pragma once

#include <QtCore/QMap>
#include <QtWidgets/QWidget>

#include <functional>
#include <optional>

class QLabel;
class QProgressBar;
class QTimer;

namespace tarvello {

class AppLockService;
class SplashSequence;

class SplashScreen final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(SplashScreen)

public:
    struct Deps
    {
        std::function<void(const QString &location)> go; // the router's go (replaces)
        std::function<bool()> isLoggedIn; // AuthService session flags
        std::function<bool()> onboardingCompleted;
        AppLockService *lock = nullptr; // production: the instance
        std::function<QMap<QString, QString>()> currentQueryParameters; // of the router's current state
    };

    struct Highlight
    {
        QString title, problem, solution, icon;
        QColor accent;
    };
    static const QList<Highlight> &highlights();

    SplashScreen(Deps deps, std::optional<QString> targetLocation, QWidget *parent = nullptr);

    QString statusText() const;
    int highlightIndex() const;
    // The single exit: decides the next location and goes there (once).
    void finishSplash();

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    void tick();
    void showHighlight(int index);
    static bool isUnsetTarget(const std::optional<QString> &target);

    Deps _deps;
    std::optional<QString> _targetLocation;
    SplashSequence *_sequence = nullptr;
    QTimer *_ticker = nullptr;
    bool _finished = false;

    QLabel *_cardTitle = nullptr;
    QLabel *_problem = nullptr;
    QLabel *_solution = nullptr;
    QList<QLabel *> _dots;
    QProgressBar *_progress = nullptr;
    QLabel *_status = nullptr;
};

} // namespace tarvello
