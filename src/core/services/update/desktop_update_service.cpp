// The update check and installer hand-over.
#include "core/services/update/desktop_update_service.h"

#include "core/config/config_values.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QLoggingCategory>
#include <QtCore/QRegularExpression>
#include <QtCore/QSaveFile>
#include <QtCore/QTimer>
#include <QtNetwork/QHostAddress>
#include <QtNetwork/QNetworkAccessManager>
#include <QtNetwork/QNetworkReply>
#include <QtNetwork/QNetworkRequest>

namespace tarvello {

namespace {

Q_LOGGING_CATEGORY(lcUpdate, "tarvello.update")

const QString kBackendBaseUrlKey = QStringLiteral("backend.base-url");
const QString kPublisherKey = QStringLiteral("update.publisher");
// Tests serve installers over plain http on 127.0.0.1; production never does.
const QString kAllowLoopbackHttpKey = QStringLiteral("update.allow-loopback-http");

QString upToDateText()
{
    return QStringLiteral("Tarvello is up to date (v") + QLatin1String(DesktopUpdateService::kCurrentVersion)
        + QLatin1Char(')');
}

QList<int> versionParts(const QString &version)
{
    QList<int> parts;
    for (const QString &part : version.split(QLatin1Char('.'))) {
        bool ok = false;
        const int value = part.toInt(&ok);
        parts.append(ok ? value : 0);
    }
    return parts;
}

bool writeWhole(const QString &path, const QByteArray &bytes, QString *why)
{
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit()) {
        *why = QStringLiteral("cannot write ") + path + QStringLiteral(": ") + file.errorString();
        return false;
    }
    return true;
}

} // namespace

DesktopUpdateInfo DesktopUpdateInfo::fromJson(const nlohmann::ordered_json &json)
{
    if (!json.is_object())
        throw std::invalid_argument("update feed is not an object");
    const auto typed = [&json](const char *key, auto check) {
        const auto it = json.find(key);
        if (it != json.end() && !check(*it))
            throw std::invalid_argument(std::string("update feed member has the wrong type: ") + key);
        return it;
    };
    const auto isString = [](const nlohmann::ordered_json &v) { return v.is_string(); };
    const auto version = typed("latestVersion", isString);
    typed("releaseDate", isString);
    const auto url = typed("downloadUrl", isString);
    typed("changelog", isString);
    typed("mandatory", [](const nlohmann::ordered_json &v) { return v.is_boolean(); });

    DesktopUpdateInfo info;
    if (version != json.end())
        info.latestVersion = QString::fromStdString(version->get<std::string>());
    if (url != json.end())
        info.downloadUrl = QString::fromStdString(url->get<std::string>());
    return info;
}

DesktopUpdateService &DesktopUpdateService::instance()
{
    static DesktopUpdateService *service = new DesktopUpdateService();
    return *service;
}

DesktopUpdateService::DesktopUpdateService()
    : _network(new QNetworkAccessManager(this))
{
    _deps.verifier = std::make_shared<UntrustingSignatureVerifier>();
    _deps.launcher = std::make_shared<SystemProcessLauncher>();
    _deps.exit = std::make_shared<SystemApplicationExit>();
}

void DesktopUpdateService::setDependencies(Dependencies dependencies)
{
    if (!dependencies.verifier)
        dependencies.verifier = _deps.verifier;
    if (!dependencies.launcher)
        dependencies.launcher = _deps.launcher;
    if (!dependencies.exit)
        dependencies.exit = _deps.exit;
    _deps = std::move(dependencies);
}

bool DesktopUpdateService::isVersionNewer(const QString &version)
{
    if (version.isEmpty())
        return false;
    const QList<int> advertised = versionParts(version);
    const QList<int> own = versionParts(QLatin1String(kCurrentVersion));
    for (int i = 0; i < 3; ++i) {
        const int a = i < advertised.size() ? advertised.at(i) : 0;
        const int b = i < own.size() ? own.at(i) : 0;
        if (a != b)
            return a > b;
    }
    return false;
}

bool DesktopUpdateService::isPlainVersionText(const QString &version)
{
    static const QRegularExpression plain(QStringLiteral("^\\d{1,9}(\\.\\d{1,9}){0,3}$"));
    return plain.match(version).hasMatch();
}

QByteArray DesktopUpdateService::relaunchScript(const QString &installerPath, const QString &programPath)
{
    const QString script = QStringLiteral("@echo off\n"
                                          "timeout /t 2 /nobreak >nul\n"
                                          "taskkill /F /IM reridar.exe 2>nul\n"
                                          "timeout /t 1 /nobreak >nul\n"
                                          "start /wait \"\" \"")
        + installerPath
        + QStringLiteral("\" /VERYSILENT /SUPPRESSMSGBOXES /FORCECLOSEAPPLICATIONS\n"
                         "timeout /t 1 /nobreak >nul\n"
                         "start \"\" \"")
        + programPath
        + QStringLiteral("\"\n"
                         "del \"%~f0\"\n");
    return script.toUtf8();
}

QByteArray DesktopUpdateService::hiddenLauncher(const QString &scriptPath)
{
    const QString launcher = QStringLiteral("Set WshShell = CreateObject(\"WScript.Shell\")\n"
                                            "WshShell.Run \"cmd.exe /c \"\"\" & \"")
        + scriptPath
        + QStringLiteral("\" & \"\"\"\", 0, False\n"
                         "Set WshShell = Nothing\n");
    return launcher.toUtf8();
}

QString DesktopUpdateService::temporaryFolder() const
{
    return _deps.temporaryFolder.isEmpty() ? QDir::tempPath() : _deps.temporaryFolder;
}

bool DesktopUpdateService::isDownloadAddressAllowed(const QUrl &url) const
{
    if (!url.isValid() || url.host().isEmpty())
        return false;
    if (url.scheme() == QStringLiteral("https"))
        return true;
    const bool loopbackAllowed = config::value(kAllowLoopbackHttpKey) == QStringLiteral("true");
    return loopbackAllowed && url.scheme() == QStringLiteral("http") && QHostAddress(url.host()).isLoopback();
}

void DesktopUpdateService::finishCheck(const QString &status)
{
    setStatusText(status);
    setIsChecking(false);
    Q_EMIT checkFinished();
}

void DesktopUpdateService::checkForUpdates()
{
    setIsChecking(true);
    setStatusText(QStringLiteral("Connecting to server and scanning for updates..."));

    QString base = config::value(kBackendBaseUrlKey);
    while (base.endsWith(QLatin1Char('/')))
        base.chop(1);
    QNetworkRequest request(QUrl(base + QStringLiteral("/windows/version.json")));
    request.setTransferTimeout(_deps.feedTimeoutMs);
    QNetworkReply *reply = _network->get(request);
    connect(reply, &QNetworkReply::finished, this, [this, reply] {
        reply->deleteLater();
        const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
        if (!status.isValid()) {
            qCDebug(lcUpdate).noquote() << QStringLiteral("DesktopUpdateService: Check update note: ")
                    + reply->errorString();
            finishCheck(upToDateText());
            return;
        }
        setLastChecked(QDateTime::currentDateTime());
        if (status.toInt() != 200) {
            finishCheck(upToDateText());
            return;
        }
        DesktopUpdateInfo info;
        try {
            info = DesktopUpdateInfo::fromJson(nlohmann::ordered_json::parse(reply->readAll().toStdString()));
        } catch (const std::exception &error) {
            qCDebug(lcUpdate).noquote() << QStringLiteral("DesktopUpdateService: Check update note: ")
                    + QString::fromUtf8(error.what());
            finishCheck(upToDateText());
            return;
        }
        // The version goes into a file name and a script line: only plain dotted numbers.
        if (!isPlainVersionText(info.latestVersion) || !isVersionNewer(info.latestVersion)) {
            if (!info.latestVersion.isEmpty() && !isPlainVersionText(info.latestVersion))
                qCDebug(lcUpdate) << "DesktopUpdateService: Check update note: refused version text";
            setUpdateInfo(std::nullopt);
            setIsReadyToInstall(false);
            setIsDownloading(false);
            finishCheck(upToDateText());
            return;
        }
        setUpdateInfo(info);
        qCDebug(lcUpdate).noquote() << QStringLiteral("DesktopUpdateService: New update available: ")
                + info.latestVersion;
        finishCheck(
            QStringLiteral("Update ") + info.latestVersion + QStringLiteral(" found! Downloading in background..."));
        startSilentBackgroundDownload(info);
    });
}

void DesktopUpdateService::failDownload(const QString &why)
{
    setIsDownloading(false);
    qCDebug(lcUpdate).noquote() << QStringLiteral("DesktopUpdateService: Background download error: ") + why;
    Q_EMIT downloadFinished(false);
}

void DesktopUpdateService::startSilentBackgroundDownload(const DesktopUpdateInfo &info)
{
    if (_isDownloading || _isReadyToInstall)
        return;
    setIsDownloading(true);
    setDownloadProgress(0.0);

    const QUrl url(info.downloadUrl);
    if (!isDownloadAddressAllowed(url)) {
        failDownload(QStringLiteral("refused download address"));
        return;
    }
    const QString target = QDir::toNativeSeparators(
        QDir(temporaryFolder())
            .filePath(QStringLiteral("Tarvello-Setup-") + info.latestVersion + QStringLiteral(".exe")));

    auto file = std::make_shared<QFile>(target);
    QNetworkReply *reply = _network->get(QNetworkRequest(url));
    auto *startTimer = new QTimer(reply);
    startTimer->setSingleShot(true);
    connect(startTimer, &QTimer::timeout, reply, [reply] { reply->abort(); });
    startTimer->start(_deps.downloadStartTimeoutMs);
    auto received = std::make_shared<qint64>(0);
    auto failed = std::make_shared<QString>();

    connect(reply, &QNetworkReply::metaDataChanged, reply, [startTimer] { startTimer->stop(); });
    connect(reply, &QNetworkReply::readyRead, this, [this, reply, file, received, failed, startTimer] {
        startTimer->stop();
        if (!failed->isEmpty())
            return;
        if (reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt() != 200)
            return;
        if (!file->isOpen() && !file->open(QIODevice::WriteOnly | QIODevice::Truncate)) {
            *failed = QStringLiteral("cannot write ") + file->fileName() + QStringLiteral(": ") + file->errorString();
            reply->abort();
            return;
        }
        const QByteArray piece = reply->readAll();
        if (file->write(piece) != piece.size()) {
            *failed = QStringLiteral("write error: ") + file->errorString();
            reply->abort();
            return;
        }
        *received += piece.size();
        const qint64 announced = reply->header(QNetworkRequest::ContentLengthHeader).toLongLong();
        const qint64 expected = announced > 0 ? announced : kAssumedInstallerSize;
        setDownloadProgress(qBound(0.0, double(*received) / double(expected), 1.0));
    });
    connect(reply, &QNetworkReply::finished, this, [this, reply, file, failed, target] {
        reply->deleteLater();
        if (!failed->isEmpty()) {
            file->close();
            failDownload(*failed);
            return;
        }
        const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
        if (reply->error() != QNetworkReply::NoError && (!status.isValid() || status.toInt() == 200)) {
            file->close();
            failDownload(reply->errorString());
            return;
        }
        if (status.toInt() != 200) {
            setIsDownloading(false);
            Q_EMIT downloadFinished(false);
            return;
        }
        if (!file->isOpen() && !file->open(QIODevice::WriteOnly | QIODevice::Truncate)) {
            failDownload(file->errorString()); // an empty body still makes a file to verify
            return;
        }
        file->write(reply->readAll());
        if (!file->flush()) {
            file->close();
            failDownload(file->errorString());
            return;
        }
        file->close();
        setInstallerPath(target);
        setIsDownloading(false);
        setIsReadyToInstall(true);
        qCDebug(lcUpdate).noquote() << QStringLiteral("DesktopUpdateService: Downloaded installer to ") + target;
        Q_EMIT downloadFinished(true);
    });
}

void DesktopUpdateService::dismissUpdateNotification()
{
    setIsReadyToInstall(false);
    setUpdateInfo(std::nullopt);
}

void DesktopUpdateService::userTriggeredInstallAndRestart()
{
    if (!_installerPath || !QFile::exists(*_installerPath))
        return;
    setIsReadyToInstall(false);
    setUpdateInfo(std::nullopt);

    const auto fail = [this](const QString &why) {
        qCDebug(lcUpdate).noquote() << QStringLiteral("DesktopUpdateService: Error executing installer: ") + why;
        Q_EMIT handOverFailed(why);
    };
    QString why;
    if (!_deps.verifier->verify(*_installerPath, config::value(kPublisherKey), &why)) {
        fail(QStringLiteral("installer verification failed: ") + why);
        return;
    }
    if (_deps.checkpointDatabase)
        _deps.checkpointDatabase();

    const QString program = QDir::toNativeSeparators(
        _deps.programPath.isEmpty() ? QCoreApplication::applicationFilePath() : _deps.programPath);
    const QDir temp(temporaryFolder());
    const QString scriptPath = QDir::toNativeSeparators(temp.filePath(QStringLiteral("relaunch_reridar.bat")));
    const QString launcherPath = QDir::toNativeSeparators(temp.filePath(QStringLiteral("silent_runner.vbs")));
    if (!writeWhole(scriptPath, relaunchScript(*_installerPath, program), &why)
        || !writeWhole(launcherPath, hiddenLauncher(scriptPath), &why)) {
        fail(why);
        return;
    }
    if (!_deps.launcher->startDetached(QStringLiteral("wscript.exe"), { launcherPath })) {
        fail(QStringLiteral("the script host could not be started"));
        return;
    }
    _deps.exit->exitNow(0);
}

void DesktopUpdateService::setUpdateInfo(std::optional<DesktopUpdateInfo> info)
{
    if (_updateInfo == info)
        return;
    _updateInfo = std::move(info);
    Q_EMIT updateInfoChanged();
}

void DesktopUpdateService::setIsDownloading(bool value)
{
    if (std::exchange(_isDownloading, value) != value)
        Q_EMIT isDownloadingChanged(value);
}

void DesktopUpdateService::setDownloadProgress(double value)
{
    if (std::exchange(_downloadProgress, value) != value)
        Q_EMIT downloadProgressChanged(value);
}

void DesktopUpdateService::setIsReadyToInstall(bool value)
{
    if (std::exchange(_isReadyToInstall, value) != value)
        Q_EMIT isReadyToInstallChanged(value);
}

void DesktopUpdateService::setInstallerPath(std::optional<QString> value)
{
    if (_installerPath == value)
        return;
    _installerPath = std::move(value);
    Q_EMIT installerPathChanged();
}

void DesktopUpdateService::setIsChecking(bool value)
{
    if (std::exchange(_isChecking, value) != value)
        Q_EMIT isCheckingChanged(value);
}

void DesktopUpdateService::setLastChecked(std::optional<QDateTime> value)
{
    if (_lastChecked == value)
        return;
    _lastChecked = std::move(value);
    Q_EMIT lastCheckedChanged();
}

void DesktopUpdateService::setStatusText(std::optional<QString> value)
{
    if (_statusText == value)
        return;
    _statusText = std::move(value);
    Q_EMIT statusTextChanged();
}

} // namespace tarvello
