// Where the Google sign-in and the Drive API are reached, and with which client.
#include "features/backup/data/drive_settings.h"

#include "core/config/config_values.h"
#include "core/config/service_address.h"

#include <QtCore/QUrl>

namespace tarvello {

namespace {

// The configured address `key`, else `fallback`, when it may be called; else empty.
QString driveServiceAddress(const QString &key, const QString &fallback)
{
    QString address = config::value(key, fallback).trimmed();
    // Paths are appended with their own leading slash, so every trailing one goes: an address
    // ending in "//" loses both. A value of slashes alone becomes empty and is refused below, not
    // replaced by the fallback.
    while (address.endsWith(QLatin1Char('/')))
        address.chop(1);
    // The fallback passes the same check as a configured address.
    if (address.isEmpty() || !config::isSecureServiceAddress(QUrl(address)))
        return {};
    return address;
}

} // namespace

DriveSettings DriveSettings::fromConfiguration()
{
    DriveSettings settings;
    // Trimming keeps a stray space or line break in the configuration from becoming part of the
    // credentials sent.
    settings.clientId = config::value(QStringLiteral("google.oauth-client-id")).trimmed();
    settings.clientSecret = config::value(QStringLiteral("google.oauth-client-secret")).trimmed();
    settings.authorizationUrl = driveServiceAddress(
        QStringLiteral("google.oauth-auth-url"), QStringLiteral("https://accounts.google.com/o/oauth2/v2/auth"));
    settings.tokenUrl = driveServiceAddress(
        QStringLiteral("google.oauth-token-url"), QStringLiteral("https://oauth2.googleapis.com/token"));
    settings.driveBaseUrl
        = driveServiceAddress(QStringLiteral("google.drive-base-url"), QStringLiteral("https://www.googleapis.com"));
    settings.cloudProjectId = config::value(QStringLiteral("google.cloud-project-id")).trimmed();
    // The project id must be set before this, since the default page carries it percent-encoded:
    // "a b" becomes "a%20b", and an unset id leaves the address ending in "project=".
    settings.driveApiConsoleUrl = config::value(QStringLiteral("google.drive-console-url"),
        QStringLiteral("https://console.cloud.google.com/apis/library/drive.googleapis.com?project=")
            + QString::fromLatin1(QUrl::toPercentEncoding(settings.cloudProjectId)));
    return settings;
}

} // namespace tarvello
