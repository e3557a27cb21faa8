// The Drive backup card's state holder: its handlers over the Drive backup backend.
#include "features/backup/domain/drive_backup_bloc.h"

#include "features/backup/data/backup_error.h"
#include "features/backup/data/backup_log.h"
#include "features/backup/data/drive_auth_exception.h"
#include "features/backup/data/drive_sync_repository.h"
#include "features/backup/data/other_shop_backup.h"

#include <QtCore/QPointer>
#include <QtCore/QPromise>
#include <QtCore/QTimer>

#include <utility>

namespace tarvello {
namespace {

template<typename... Handlers> struct Overloaded : Handlers...
{
    using Handlers::operator()...;
};
template<typename... Handlers> Overloaded(Handlers...) -> Overloaded<Handlers...>;

// The user closed or declined the consent.
bool cancelledByUser(const std::exception_ptr &failure)
{
    try {
        std::rethrow_exception(failure);
    } catch (const UserCancelledException &) {
        return true;
    } catch (...) {
        return false;
    }
}

// `consent`, or the time-out failure when it has not finished within `ms`. The consent
// is not stopped: when it finishes later the connection is still made.
QFuture<void> withConnectDeadline(QObject *context, QFuture<void> consent, int ms)
{
    struct Race
    {
        QPromise<void> promise;
        bool done = false;
        void settle(std::exception_ptr failure)
        {
            if (done)
                return;
            done = true;
            if (failure)
                promise.setException(failure);
            promise.finish();
        }
    };
    auto race = std::make_shared<Race>();
    race->promise.start();
    QTimer::singleShot(ms, context, [race] {
        race->settle(std::make_exception_ptr(
            DriveAuthException(QStringLiteral("Connection timed out. Please try connecting again."))));
    });
    consent.then(context, [race] { race->settle(nullptr); }).onFailed(context, [race] {
        race->settle(std::current_exception());
    });
    return race->promise.future();
}

} // namespace

DriveBackupBloc::DriveBackupBloc(Deps deps, QObject *parent)
    : QObject(parent)
    , _deps(std::move(deps))
{ }

DriveBackupBloc::~DriveBackupBloc() = default;

void DriveBackupBloc::add(const DriveBackupEvent &event)
{
    ++_running;
    std::visit(
        Overloaded {
            [this](const DriveBackupInitEvent &) { onInit(); },
            [this](const DriveBackupConnectEvent &) { onConnect(); },
            [this](const DriveBackupDisconnectEvent &) { onDisconnect(); },
            [this](const DriveBackupCreateEvent &) { onCreate(); },
            [this](const DriveBackupListEvent &) { onList(); },
            [this](const DriveBackupRestoreEvent &restore) { onRestore(restore.fileId, restore.acceptedOtherShop); },
        },
        event);
}

void DriveBackupBloc::emitState(DriveBackupState state)
{
    _state = std::move(state);
    Q_EMIT stateChanged(_state);
}

void DriveBackupBloc::reloadData()
{
    if (_deps.dataReloaded)
        _deps.dataReloaded();
}

void DriveBackupBloc::finished()
{
    if (--_running == 0)
        Q_EMIT idle();
}

Async<void> DriveBackupBloc::onInit()
{
    try {
        co_await _deps.backend->initialize();
        const DriveBackupStatus status = co_await _deps.backend->getStatus();
        // Starting keeps nothing from before: after an account change the last account's
        // e-mail, times and files must not stay on the card.
        DriveBackupState fresh;
        fresh.status = status.isSignedIn ? DriveStatus::connected : DriveStatus::disconnected;
        fresh.email = status.email;
        fresh.lastSyncedAt = status.lastSyncedAt;
        fresh.lastBackupSize = status.lastBackupSize;
        emitState(fresh);
        if (status.isSignedIn)
            add(DriveBackupListEvent {});
    } catch (...) {
        qCWarning(lcBackup).noquote() << QStringLiteral("DriveBackupBloc._onInit error: ")
                + backupFailureText(std::current_exception());
        DriveBackupState fresh;
        fresh.status = DriveStatus::disconnected;
        emitState(fresh);
    }
    finished();
}

Async<void> DriveBackupBloc::onConnect()
{
    const quint64 attempt = ++_connectAttempt;
    emitState(_state.copyWith({ .status = DriveStatus::loading, .clearMessages = true }));
    std::exception_ptr failure;
    // Made in a statement of its own: GCC 12 may destroy temporaries inside a co_await
    // expression twice.
    QFuture<void> consent = _deps.backend->connect();
    try {
        QFuture<void> connected = withConnectDeadline(this, consent, _deps.connectTimeoutMs);
        co_await connected;
        Async<void> completing = completeConnection();
        co_await completing;
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure && !consent.isFinished()) {
        // Timed out while the user may still be in the browser: a consent given there
        // later connects as soon as it arrives, not only at the next start.
        // Through the event loop, never inside this handler, so the time-out's state is
        // out before the connection's.
        QPointer<DriveBackupBloc> self(this);
        consent.then(QtFuture::Launch::Sync, [self, attempt] {
            if (DriveBackupBloc *bloc = self.data())
                QMetaObject::invokeMethod(
                    bloc, [self, attempt] { self->onLateConsent(attempt); }, Qt::QueuedConnection);
        });
    }
    if (failure && cancelledByUser(failure))
        emitState(_state.copyWith({ .status = _state.email ? DriveStatus::connected : DriveStatus::disconnected }));
    else if (failure)
        emitFailure(failure, QStringLiteral("Failed to connect: "));
    finished();
}

Async<void> DriveBackupBloc::onLateConsent(quint64 attempt)
{
    // A newer connection or a disconnect since then decides instead.
    if (attempt != _connectAttempt)
        co_return;
    ++_running;
    try {
        emitState(_state.copyWith({ .status = DriveStatus::loading, .clearMessages = true }));
        Async<void> completing = completeConnection();
        co_await completing;
    } catch (...) {
        emitFailure(std::current_exception(), QStringLiteral("Failed to connect: "));
    }
    finished();
}

Async<void> DriveBackupBloc::completeConnection()
{
    const DriveBackupStatus status = co_await _deps.backend->getStatus();
    QFuture<bool> counting = _deps.backend->restoresOnConnect();
    if (co_await counting) {
        const QList<DriveBackupItem> backups = co_await _deps.backend->listBackups();
        if (!backups.isEmpty()) {
            // The live snapshot holds the shop's latest books; a branch or archive
            // listed before it is an older or a shrunken copy.
            DriveBackupItem chosen = backups.first();
            for (const DriveBackupItem &item : backups) {
                if (item.name == QLatin1String(DriveSyncRepository::kLiveName)) {
                    chosen = item;
                    break;
                }
            }
            emitState(_state.copyWith({ .status = DriveStatus::restoring,
                .email = status.email,
                .successMessage = QStringLiteral("Restoring business items & sales from Google Drive...") }));
            // Connecting is no restore the user chose: another shop's file stays refused.
            co_await _deps.backend->restoreBackup(chosen.id, QString());
            emitState(_state.copyWith({ .status = DriveStatus::connected,
                .email = status.email,
                .lastSyncedAt = chosen.modifiedTime,
                .lastBackupSize = chosen.size,
                .backups = backups,
                .successMessage = QStringLiteral("Connected & restored all items and invoices from Google Drive!") }));
            reloadData();
            co_return;
        }
    }
    emitState(_state.copyWith({ .status = DriveStatus::connected,
        .email = status.email,
        .lastSyncedAt = status.lastSyncedAt,
        .lastBackupSize = status.lastBackupSize,
        .successMessage = QStringLiteral("Connected to Google Drive successfully!") }));
    add(DriveBackupListEvent {});
}

Async<void> DriveBackupBloc::onDisconnect()
{
    ++_connectAttempt;
    emitState(_state.copyWith({ .status = DriveStatus::loading, .clearMessages = true }));
    try {
        co_await _deps.backend->disconnect();
        DriveBackupState fresh;
        fresh.status = DriveStatus::disconnected;
        fresh.successMessage = QStringLiteral("Google Drive disconnected.");
        emitState(std::move(fresh));
    } catch (...) {
        emitState(_state.copyWith({ .status = DriveStatus::error,
            .errorMessage = QStringLiteral("Failed to disconnect: ") + backupFailureText(std::current_exception()) }));
    }
    finished();
}

Async<void> DriveBackupBloc::onCreate()
{
    emitState(_state.copyWith({ .status = DriveStatus::backingUp, .clearMessages = true }));
    std::exception_ptr failure;
    try {
        co_await _deps.backend->backUpNow();
        const DriveBackupStatus status = co_await _deps.backend->getStatus();
        emitState(_state.copyWith({ .status = status.isSignedIn ? DriveStatus::connected : DriveStatus::disconnected,
            .email = status.email,
            .lastSyncedAt = status.lastSyncedAt,
            .lastBackupSize = status.lastBackupSize }));
        if (status.isSignedIn)
            add(DriveBackupListEvent {});
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure)
        emitFailure(failure, QStringLiteral("Backup failed: "));
    finished();
}

Async<void> DriveBackupBloc::onList()
{
    try {
        const QList<DriveBackupItem> backups = co_await _deps.backend->listBackups();
        emitState(_state.copyWith({ .backups = backups }));
    } catch (...) {
        qCWarning(lcBackup).noquote() << QStringLiteral("DriveBackupBloc._onListBackups error: ")
                + backupFailureText(std::current_exception());
    }
    finished();
}

Async<void> DriveBackupBloc::onRestore(QString fileId, QString acceptedOtherShop)
{
    emitState(_state.copyWith({ .status = DriveStatus::restoring, .clearMessages = true }));
    std::exception_ptr failure;
    try {
        co_await _deps.backend->restoreBackup(fileId, acceptedOtherShop);
        const DriveBackupStatus status = co_await _deps.backend->getStatus();
        emitState(_state.copyWith({ .status = DriveStatus::success,
            .lastSyncedAt = status.lastSyncedAt,
            .successMessage = QStringLiteral("Database restored successfully! Restarting local data.") }));
        reloadData();
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure) {
        try {
            std::rethrow_exception(failure);
        } catch (const OtherShopBackupRefused &refused) {
            // Nothing was restored and nothing failed: the books stay as they were until
            // the user, told whose books the file holds, agrees or not. The file was just
            // downloaded, so Drive is connected.
            emitState(_state.copyWith({ .status = DriveStatus::connected, .otherShopBackup = refused.file() }));
            failure = nullptr;
        } catch (...) { }
    }
    if (failure)
        emitFailure(failure, QStringLiteral("Restore failed: "));
    finished();
}

void DriveBackupBloc::emitFailure(const std::exception_ptr &failure, const QString &prefix)
{
    try {
        std::rethrow_exception(failure);
    } catch (const DriveAuthException &error) {
        emitState(_state.copyWith({ .status = DriveStatus::error, .errorMessage = error.message() }));
    } catch (...) {
        emitState(
            _state.copyWith({ .status = DriveStatus::error, .errorMessage = prefix + backupFailureText(failure) }));
    }
}

} // namespace tarvello
