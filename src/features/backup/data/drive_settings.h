// Where the Google sign-in and the Drive API are reached, and with which client.
#pragma once

#include <QtCore/QString>

namespace tarvello {

// Configuration values (core/config), read afresh by `fromConfiguration`:
// - "google.oauth-client-id", "google.oauth-client-secret": the desktop OAuth client of
//   the deployment (no default);
// - "google.oauth-auth-url" (default https://accounts.google.com/o/oauth2/v2/auth) and
//   "google.oauth-token-url" (default https://oauth2.googleapis.com/token);
// - "google.drive-base-url": the API root before "/drive/v3" and "/upload/drive/v3"
//   (default https://www.googleapis.com);
// - "google.cloud-project-id" and "google.drive-console-url" (default the Drive API's
//   page of that project in the Cloud console).
// Addresses must be https, or loopback http where "network.allow-loopback-http" is
// "true"; a refused address reads as empty.
struct DriveSettings
{
    QString clientId;
    QString clientSecret;
    QString authorizationUrl;
    QString tokenUrl;
    QString driveBaseUrl;
    QString cloudProjectId;
    QString driveApiConsoleUrl;

    static DriveSettings fromConfiguration();
};

} // namespace tarvello
