// The process-wide Google Drive connection of the signed-in account: its Drive client and
// address, whether Drive is connected, the facts of the last Drive backup, and the
// messages sign-in failures turn into.
#pragma once

#include "features/backup/data/drive_auth_exception.h"

#include <QtCore/QDateTime>
#include <QtCore/QFuture>
#include <QtCore/QString>

#include <exception>
#include <functional>
#include <memory>
#include <optional>

namespace tarvello {

class DriveApi;

// Use from the UI thread. Everything is kept per account of the program: the credentials
// and the four entries below live in the platform secure store under their key followed
// by "_" and the account id, and a connection made for one account is not signed in for
// another. initialize, connect and getDriveApi may overlap; the last to finish sets the
// client and the address.
class DriveBackupAuth
{
public:
    static constexpr const char *kConnectedEmailKey = "gdrive_connected_email";
    static constexpr const char *kLastSyncedAtKey = "gdrive_last_synced_at";
    static constexpr const char *kLastBackupIdKey = "gdrive_last_backup_id";
    static constexpr const char *kLastBackupSizeKey = "gdrive_last_backup_size";

    static DriveBackupAuth &instance();

    DriveBackupAuth();
    ~DriveBackupAuth();
    DriveBackupAuth(const DriveBackupAuth &) = delete;
    DriveBackupAuth &operator=(const DriveBackupAuth &) = delete;

    // Where the account id comes from: by default the signed-in account's uid, else its
    // e-mail, else the local default owner (read at each call).
    static void setAccountSource(std::function<QString()> source);
    static QString currentAccount();
    // `base` followed by "_" and the current account.
    static QString accountKey(const char *base);

    // Restores the connection from the stored credentials, if it can. Never fails.
    QFuture<void> initialize();
    // The browser consent; yields the Drive client. Fails with a DriveAuthException (a
    // NetworkException or UserCancelledException where that is what happened).
    QFuture<std::shared_ptr<DriveApi>> connect();
    // Forgets the connection and everything stored about it for the current account.
    QFuture<void> disconnect();

    // True when the current account has a Drive client and a non-empty address.
    bool isSignedIn() const;
    std::optional<QString> email() const;

    // A usable Drive client: the one held, else one restored silently. Fails with the
    // DriveAuthException "Google Drive background session expired. Local database is
    // fully preserved." when nothing can be restored.
    QFuture<std::shared_ptr<DriveApi>> getDriveApi();

    std::optional<QString> getCachedEmail() const;
    std::optional<QDateTime> getLastSyncedAt() const;
    std::optional<qint64> getLastBackupSize() const;
    // Stores the time (ISO-8601), the file id and the size, in this order. Fails with a
    // plain BackupError when the secure store refuses one of them.
    QFuture<void> saveBackupMetadata(const QString &fileId, qint64 sizeBytes, const QDateTime &time);

    // The failure to show for `failure` (see mapDriveAuthFailure), with the configured
    // cloud project and its Drive API page.
    DriveAuthException mapAuthException(const std::exception_ptr &failure) const;

    struct State;

private:
    std::shared_ptr<State> _state;
};

} // namespace tarvello
