// The desktop's Google sign-in for Drive: the consent in the user's browser, the silent
// rebuilding of the connection from stored credentials, and forgetting them.
#pragma once

#include <QtCore/QFuture>
#include <QtCore/QString>

#include <functional>
#include <memory>
#include <optional>

class QUrl;

namespace tarvello {

class DriveApi;
class GoogleAuthClient;

// An authorised client, the Drive client on it, and the account's address when known.
struct DriveConnection
{
    std::shared_ptr<GoogleAuthClient> client;
    std::shared_ptr<DriveApi> driveApi;
    std::optional<QString> email;
};

// Static operations, for the UI thread. Each takes the program's account whose Drive
// connection it handles: credentials live in the platform secure store under
// "gdrive_desktop_auth_credentials_<account>", so one account never uses another's.
class DesktopDriveAuthPlatform
{
public:
    static constexpr int kConsentTimeoutMs = 180000;
    static constexpr const char *kDriveAppDataScope = "https://www.googleapis.com/auth/drive.appdata";
    static constexpr const char *kCredentialsKey = "gdrive_desktop_auth_credentials";

    // The consent through the browser (the page opened through platform::urlLauncher()),
    // answered on a listener on 127.0.0.1 that takes one answer carrying this attempt's
    // state and closes; the code is exchanged with its PKCE verifier. Yields the
    // connection after storing the credentials; fails with what stopped it: the
    // time-out "TimeoutException: Google Drive authentication timed out. Please try
    // again.", a refusal in the browser, the token exchange's refusal, a missing client
    // configuration or a refused write of the credentials.
    static QFuture<DriveConnection> interactiveAuthenticate(const QString &account);

    // The connection rebuilt from the stored credentials, or none (nothing stored, or
    // nothing usable: logged). Never fails.
    static QFuture<std::optional<DriveConnection>> silentAuthenticate(const QString &account);

    // Deletes the stored credentials. Never fails.
    static QFuture<void> clearCredentials(const QString &account);

    static QString credentialsKey(const QString &account);

    // Tests shorten the wait for the consent (0 puts the default back).
    static void setConsentTimeoutMs(int ms);

    // Shows the consent address to the user when no browser opens on this computer; the
    // consent then goes on waiting (within its time-out) for the answer of a browser the
    // user opens themselves. Without one, a browser that does not open fails the attempt.
    // Runs on the UI thread.
    using ConsentAddressHandler = std::function<void(const QUrl &address)>;
    static void setConsentAddressHandler(ConsentAddressHandler handler);
};

} // namespace tarvello
