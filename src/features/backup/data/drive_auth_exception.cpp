// The failure of the Google Drive connection and the mapping of sign-in failures.
#include "features/backup/data/drive_auth_exception.h"

#include <initializer_list>

namespace tarvello {

namespace {

// The host of Google's Drive API service as failures name it (in "…drive.googleapis.com
// /overview?project=…" of the API-disabled answer, say).
constexpr QLatin1StringView kDriveApiServiceHost("drive.googleapis.com");

// The comparison is case-sensitive, so the needles have to be lower case when the text has been
// lowered, as in mapDriveAuthFailure.
bool containsAny(const QString &text, std::initializer_list<QLatin1StringView> needles)
{
    for (const QLatin1StringView needle : needles) {
        if (text.contains(needle))
            return true;
    }
    return false;
}

} // namespace

DriveAuthException::DriveAuthException(const QString &message, std::exception_ptr cause)
    : DriveAuthException(Kind::General, message, std::move(cause))
{ }

// Every public constructor of the family ends here, the two derived classes passing their own
// kind, so kind() stays right even on a copy cut down to the base class.
DriveAuthException::DriveAuthException(Kind kind, const QString &message, std::exception_ptr cause)
    : BackupError(QStringLiteral("DriveAuthException: "), message)
    , _kind(kind)
    , _cause(std::move(cause))
{
    // The text is taken once, at construction, so textForm() need not rethrow the cause; without a
    // cause it stays unset.
    if (_cause)
        _causeText = backupFailureText(_cause);
}

// With message "M" and a cause whose text is "E" this gives "DriveAuthException: M (E)"; without a
// cause it ends in the blank after "M".
QString DriveAuthException::textForm() const
{
    QString text = QStringLiteral("DriveAuthException: ") + message() + QLatin1Char(' ');
    if (_causeText)
        text += QLatin1Char('(') + *_causeText + QLatin1Char(')');
    return text;
}

void DriveAuthException::raise() const
{
    // A plain throw of this object would throw its static type, so a copy held as the base class
    // would miss a catch for UserCancelledException. The kind picks the class to build anew, with
    // the same message and cause.
    switch (_kind) {
    case Kind::Network:
        throw NetworkException(message(), _cause);
    case Kind::UserCancelled:
        throw UserCancelledException(message(), _cause);
    case Kind::General:
        break;
    }
    throw DriveAuthException(message(), _cause);
}

// The tests run from the most specific outcome to the fallback and the first match wins, so their
// order matters. The failure must not be null, since rethrowing a null exception_ptr is undefined.
DriveAuthException mapDriveAuthFailure(
    const std::exception_ptr &failure, const QString &cloudProjectId, const QString &driveApiConsoleUrl)
{
    try {
        std::rethrow_exception(failure);
    } catch (const DriveAuthException &known) {
        // Returning by value drops the derived class but keeps the kind, from which raise()
        // restores the class. Other exceptions fall through the empty handler and are judged by
        // their text.
        return known;
    } catch (...) { }

    // Lowering the text lets "SocketException" match the needle "socketexception"; a new needle
    // must be written in lower case.
    const QString text = backupFailureText(failure).toLower();
    if (containsAny(text,
            { QLatin1StringView("popup_closed"), QLatin1StringView("canceled"), QLatin1StringView("cancelled"),
                QLatin1StringView("user_canceled"), QLatin1StringView("user_cancelled") }))
        return UserCancelledException(QStringLiteral("Sign in was cancelled by the user."));
    if (text.contains(QLatin1StringView("popup_blocked")))
        return DriveAuthException(
            QStringLiteral("Sign-in popup was blocked by browser. Please enable popups for this site and try again."),
            failure);
    // This has to come before the Drive API test: "SocketException: Failed host lookup:
    // 'drive.googleapis.com'" also contains the API host, but is a network failure.
    if (containsAny(text,
            { QLatin1StringView("network"), QLatin1StringView("socketexception"),
                QLatin1StringView("failed host lookup"), QLatin1StringView("connection refused"),
                QLatin1StringView("clientexception"), QLatin1StringView("handshakeexception"),
                QLatin1StringView("oserror") }))
        return NetworkException(QStringLiteral("Network error connecting to Google Drive."), failure);
    if (text.contains(QLatin1StringView("apiexception: 10"))
        || (text.contains(QLatin1StringView("sign_in_failed")) && text.contains(QLatin1StringView("10"))))
        return DriveAuthException(QStringLiteral("Google Drive on Android requires adding your SHA-1 key to Firebase "
                                                 "Console (%1). Cloud sync works automatically on Web.")
                                      .arg(cloudProjectId),
            failure);
    if (text.contains(QLatin1StringView("google drive api has not been used")) || text.contains(kDriveApiServiceHost)
        || (text.contains(QLatin1StringView("403")) && text.contains(QLatin1StringView("disabled"))))
        return DriveAuthException(QStringLiteral("Google Drive API is disabled in your Google Cloud Project. Please "
                                                 "enable it in Google Cloud Console: ")
                + driveApiConsoleUrl,
            failure);
    // The failure's text is fetched again because the copy used for matching has lost its
    // upper-case letters.
    return DriveAuthException(
        QStringLiteral("Failed to connect to Google Drive: ") + backupFailureText(failure), failure);
}

} // namespace tarvello
