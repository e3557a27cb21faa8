// The application entry: what the desktop runner calls once Qt is up and its window exists.
#pragma once

#include <QtCore/QFuture>
#include <QtCore/QStringList>

#include <chrono>
#include <functional>

class QMainWindow;
class QWidget;

namespace tarvello {

// Runs the start-up sequence and puts the root view into `window` (as its central
// widget). `entryArguments` are the command-line arguments after the program path;
// the application takes none and ignores them. Never throws: a start-up failure
// shows the recovery screen in the window instead.
void runAppEntry(QMainWindow &window, const QStringList &entryArguments);

// Asks the application whether it may end (its exit work runs first), waiting at most
// `bound`; what the runner calls when its window is asked to close.
bool requestAppExit(std::chrono::milliseconds bound);

// What quitting does to migration work on its pool: every scan stops at its next folder entry
// and every extraction at its next hand-over (never inside a store transaction), and the quit
// waits for them at most kMigrationQuitWaitMs; the next extraction resumes where one stopped.
// The exit-listener step connects it to the application's aboutToQuit.
inline constexpr int kMigrationQuitWaitMs = 2000;
void stopMigrationWorkOnQuit();

// The start-up steps in their order. Production fills them in `productionStartupSteps`;
// tests replace single steps with fakes. Steps from `configInit` to `buildRootView` run in
// one guarded block: a throw there shows the recovery screen.
struct StartupSteps
{
    std::function<void()> installErrorHooks;
    std::function<void()> configInit;
    std::function<void()> checkSqlite;
    std::function<void()> chooseSqliteEngine;
    std::function<void()> restoreSignIn;
    std::function<void()> setDataChangeHook;
    std::function<void()> installExitListener;
    std::function<QWidget *()> buildRootView;
    std::function<void()> startUpdateCheck; // started after the root view, never awaited
};

StartupSteps productionStartupSteps();

// Runs `steps` into `window`. "Reload Application" on the recovery screen runs them again.
void runStartup(QMainWindow &window, const StartupSteps &steps);

// Answers exit requests: first asks for a shadow-vault copy; with changes pending, one
// last sync runs (at most kLastSyncMs), and when changes are still not in the cloud the
// user decides: true quits.
class ExitRequestHandler final
{
public:
    using QuitQuestion = std::function<bool()>;
    static constexpr int kLastSyncMs = 18000;

    explicit ExitRequestHandler(std::function<void()> syncShadowVault, QuitQuestion askQuit = {});
    QFuture<bool> handleExitRequest() const;
    // Registers this handler as the application's exit-request listener.
    static void install(std::function<void()> syncShadowVault, QuitQuestion askQuit = {});

private:
    std::function<void()> _syncShadowVault;
    QuitQuestion _askQuit;
};

// "Quit Anyway" (the default) or "Stay" for changes saved here but not yet in the cloud.
bool askQuitWithChangesPending();

} // namespace tarvello
