// The update check: reads the update feed, downloads a newer installer in the
// background, and hands over to it after a database checkpoint.
#pragma once

#include "core/services/update/update_platform.h"

#include "app_version.h"

#include <QtCore/QDateTime>
#include <QtCore/QObject>
#include <QtCore/QPointer>

#include <nlohmann/json_fwd.hpp>

#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>

class QFile;
class QNetworkAccessManager;
class QNetworkReply;

namespace tarvello {

struct DesktopUpdateInfo
{
    QString latestVersion;
    QString downloadUrl;

    // Reads the feed object. Throws std::invalid_argument when a member is present with
    // another JSON type, or when the object is not an object.
    static DesktopUpdateInfo fromJson(const nlohmann::ordered_json &json);
    bool operator==(const DesktopUpdateInfo &) const = default;
};

class DesktopUpdateService final : public QObject
{
    Q_OBJECT

public:
    static constexpr const char *kCurrentVersion = kAppVersion;
    static constexpr qint64 kAssumedInstallerSize = 20971520; // when the reply announces no length
    static constexpr qint64 kMaxFeedBytes = 1024 * 1024;
    static constexpr qint64 kMaxInstallerBytes = qint64(512) * 1024 * 1024;

    struct Dependencies
    {
        std::shared_ptr<SignatureVerifier> verifier;
        std::shared_ptr<ProcessLauncher> launcher;
        std::shared_ptr<ApplicationExit> exit;
        std::function<void()> checkpointDatabase; // writes the WAL back into the database file
        QString temporaryFolder; // empty: the system's
        QString programPath; // empty: this program's
        int feedTimeoutMs = 6000;
        int downloadStartTimeoutMs = 300000;
        // A download that sends nothing for this long after its headers is given up.
        int downloadStallTimeoutMs = 60000;
        // Bodies larger than these are refused as they arrive (the feed is a small object).
        qint64 maxFeedBytes = kMaxFeedBytes;
        qint64 maxInstallerBytes = kMaxInstallerBytes;
    };

    static DesktopUpdateService &instance();
    // Replaces the platform steps (the application entry and tests call this).
    void setDependencies(Dependencies dependencies);

    const std::optional<DesktopUpdateInfo> &updateInfo() const { return _updateInfo; }
    bool isDownloading() const { return _isDownloading; }
    double downloadProgress() const { return _downloadProgress; }
    bool isReadyToInstall() const { return _isReadyToInstall; }
    const std::optional<QString> &installerPath() const { return _installerPath; }
    bool isChecking() const { return _isChecking; }
    const std::optional<QDateTime> &lastChecked() const { return _lastChecked; }
    const std::optional<QString> &statusText() const { return _statusText; }

    // Reads the feed and, for a newer version, starts the download. Never fails towards
    // the caller; `finished` follows.
    void checkForUpdates();
    // The hand-over: verify, checkpoint, write the scripts, start them, exit 0.
    void userTriggeredInstallAndRestart();
    void dismissUpdateNotification();

    static bool isVersionNewer(const QString &version);
    // Plain dotted numbers only (up to four parts): safe in a file name and a script line.
    static bool isPlainVersionText(const QString &version);
    // The relaunch script for the command interpreter: UTF-8, which it reads after the
    // "chcp 65001" line, with every "%" of a path doubled so that none expands.
    static QByteArray relaunchScript(const QString &installerPath, const QString &programPath);
    // The hidden launcher for the script host: UTF-16 with its byte-order mark (the host
    // reads UTF-16 or the ANSI code page, never UTF-8), quotes in the path doubled.
    static QByteArray hiddenLauncher(const QString &scriptPath);

Q_SIGNALS:
    void updateInfoChanged();
    void isDownloadingChanged(bool downloading);
    void downloadProgressChanged(double progress);
    void isReadyToInstallChanged(bool ready);
    void installerPathChanged();
    void isCheckingChanged(bool checking);
    void lastCheckedChanged();
    void statusTextChanged();
    void checkFinished();
    void downloadFinished(bool succeeded);
    void handOverFailed(const QString &reason);

private:
    DesktopUpdateService();
    void startSilentBackgroundDownload(const DesktopUpdateInfo &info);
    QString temporaryFolder() const;
    void finishCheck(const QString &status);
    void failDownload(const QString &why);

    void setUpdateInfo(std::optional<DesktopUpdateInfo> info);
    void setIsDownloading(bool value);
    void setDownloadProgress(double value);
    void setIsReadyToInstall(bool value);
    void setInstallerPath(std::optional<QString> value);
    void setIsChecking(bool value);
    void setLastChecked(std::optional<QDateTime> value);
    void setStatusText(std::optional<QString> value);

    Dependencies _deps;
    QNetworkAccessManager *_network = nullptr;
    std::optional<DesktopUpdateInfo> _updateInfo;
    bool _isDownloading = false;
    double _downloadProgress = 0.0;
    bool _isReadyToInstall = false;
    std::optional<QString> _installerPath;
    bool _isChecking = false;
    std::optional<QDateTime> _lastChecked;
    std::optional<QString> _statusText;
};

} // namespace tarvello
