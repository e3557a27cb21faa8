// The failure of the Google Drive connection, its two kinds, and the mapping of any
// failure of a sign-in to the one a user is shown.
#pragma once

#include "features/backup/data/backup_error.h"

#include <QtCore/QString>

#include <exception>
#include <optional>
#include <utility>

namespace tarvello {

// A Drive failure for the user: what() is the message. Its text form is
// "DriveAuthException: " + message + " " and, when it replaces another failure,
// "(" + that failure's text form + ")". Its kinds are classes of their own, so a
// `catch (const UserCancelledException &)` sees only cancellations, and `kind()` tells
// them apart on a copy.
class DriveAuthException : public BackupError
{
public:
    enum class Kind { General, Network, UserCancelled };

    explicit DriveAuthException(const QString &message, std::exception_ptr cause = nullptr);

    Kind kind() const { return _kind; }
    // The text form of the failure this one replaces, or nothing.
    std::optional<QString> causeText() const { return _causeText; }
    std::exception_ptr cause() const { return _cause; }

    QString textForm() const override;

    // Throws this failure again as the class of its kind.
    [[noreturn]] void raise() const;

protected:
    DriveAuthException(Kind kind, const QString &message, std::exception_ptr cause);

private:
    Kind _kind = Kind::General;
    std::exception_ptr _cause;
    std::optional<QString> _causeText;
};

class NetworkException final : public DriveAuthException
{
public:
    explicit NetworkException(const QString &message, std::exception_ptr cause = nullptr)
        : DriveAuthException(Kind::Network, message, std::move(cause))
    { }
};

class UserCancelledException final : public DriveAuthException
{
public:
    explicit UserCancelledException(const QString &message, std::exception_ptr cause = nullptr)
        : DriveAuthException(Kind::UserCancelled, message, std::move(cause))
    { }
};

// The failure to show for `failure`: a DriveAuthException as it is, any other one by
// what its text form names (a cancellation, a blocked pop-up, the network, the Drive API
// switched off in the cloud project), else "Failed to connect to Google Drive: …".
// `cloudProjectId` and `driveApiConsoleUrl` go into the messages that name them.
DriveAuthException mapDriveAuthFailure(
    const std::exception_ptr &failure, const QString &cloudProjectId, const QString &driveApiConsoleUrl);

} // namespace tarvello
