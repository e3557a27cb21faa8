// The state holder of the Drive side of the backup card: connecting, disconnecting,
// listing and restoring Drive backups.
#pragma once

#include "features/backup/domain/drive_backup_backend.h"
#include "features/backup/domain/drive_backup_state.h"

#include "core/net/async_task.h"

#include <QtCore/QObject>

#include <exception>
#include <functional>
#include <memory>

namespace tarvello {

// Lives on the UI thread, without widgets. Each event is handled as it arrives; a
// handler's waits let other handlers run meanwhile, and every state it emits is made from
// the state current at that moment. Nothing it emits is lost: each change is one
// stateChanged.
class DriveBackupBloc final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(DriveBackupBloc)

public:
    static constexpr int kConnectTimeoutMs = 40'000;

    struct Deps
    {
        std::shared_ptr<DriveBackupBackend> backend;
        // Reloads the shared state after a restore (the shell's dataReloadedCallback); may
        // be empty.
        std::function<void()> dataReloaded;
        // How long a connection waits for the consent. A consent that finishes later still
        // connects, unless another connection or a disconnect was asked for meanwhile.
        int connectTimeoutMs = kConnectTimeoutMs;
    };

    explicit DriveBackupBloc(Deps deps, QObject *parent = nullptr);
    ~DriveBackupBloc() override;

    const DriveBackupState &state() const { return _state; }
    void add(const DriveBackupEvent &event);
    // True while a handler has not finished.
    bool isBusy() const { return _running > 0; }

Q_SIGNALS:
    void stateChanged(const tarvello::DriveBackupState &state);
    // Every handler has finished; for tests.
    void idle();

private:
    Async<void> onInit();
    Async<void> onConnect();
    // The steps of a connection after the consent: the status, the restore into books
    // never held here, the message and the list. Throws what fails.
    Async<void> completeConnection();
    // A consent of connection `attempt` that arrived after its time-out.
    Async<void> onLateConsent(quint64 attempt);
    Async<void> onDisconnect();
    Async<void> onCreate();
    Async<void> onList();
    Async<void> onRestore(QString fileId, QString acceptedOtherShop);

    void emitState(DriveBackupState state);
    // Ends a failed step in error: a Drive sign-in failure with its own sentence, anything
    // else after `prefix`.
    void emitFailure(const std::exception_ptr &failure, const QString &prefix);
    void reloadData();
    void finished();

    Deps _deps;
    DriveBackupState _state;
    int _running = 0;
    // Counts connections and disconnects: a late consent counts only for the newest.
    quint64 _connectAttempt = 0;
};

} // namespace tarvello
