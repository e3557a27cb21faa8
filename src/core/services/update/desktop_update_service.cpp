// The update check and installer hand-over.
#include "core/services/update/desktop_update_service.h"

#include "core/config/config_values.h"
#include "core/config/service_address.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QLoggingCategory>
#include <QtCore/QRegularExpression>
#include <QtCore/QSaveFile>
#include <QtCore/QTimer>
#include <QtNetwork/QNetworkAccessManager>
#include <QtNetwork/QNetworkReply>
#include <QtNetwork/QNetworkRequest>

#include <nlohmann/json.hpp>

namespace tarvello {

namespace {

Q_LOGGING_CATEGORY(lcUpdate, "tarvello.update")

const QString kBackendBaseUrlKey = QStringLiteral("backend.base-url");
const QString kPublisherKey = QStringLiteral("update.publisher");

// Asks for the body as it is sent: a compressed body would be inflated before the size caps
// see it, so a small reply could expand without bound.
void refuseCompressedBody(QNetworkRequest &request)
{
    // Setting this header by hand also turns off Qt's own decompression. A server that compresses
    // regardless is therefore counted by its bytes on the wire, and such a feed then fails to
    // parse as JSON.
    request.setRawHeader("Accept-Encoding", "identity");
}

// The network thread otherwise reads ahead without limit while the UI thread is busy, so a
// cap checked on arrival would come only after the whole body sat in memory.
constexpr qint64 kReplyReadAheadBytes = 256 * 1024;

// Checks that fail end with this text too.
QString upToDateText()
{
    return QStringLiteral("Tarvello is up to date (v") + QLatin1String(DesktopUpdateService::kCurrentVersion)
        + QLatin1Char(')');
}

// A part that is not a number, or is too large for an int, counts as 0: "1.x.3" gives 1, 0, 3.
// Empty text gives a single 0.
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

// QSaveFile writes to a temporary file and puts it in place at commit(), so a failed write leaves
// no half-written script under the final name. `why` must not be null; it is filled on failure
// only.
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

// Throws std::invalid_argument when the document is not an object or a known member has the wrong
// type; checkForUpdates() catches it. A missing member is accepted and leaves its field empty,
// which the version and address checks refuse later.
DesktopUpdateInfo DesktopUpdateInfo::fromJson(const nlohmann::ordered_json &json)
{
    if (!json.is_object())
        throw std::invalid_argument("update feed is not an object");
    // Returns the member's iterator, or end() when it is absent. A JSON null is present but fails
    // the type check, so it is refused, not treated as missing.
    const auto typed = [&json](const char *key, auto check) {
        const auto it = json.find(key);
        if (it != json.end() && !check(*it))
            throw std::invalid_argument(std::string("update feed member has the wrong type: ") + key);
        return it;
    };
    const auto isString = [](const nlohmann::ordered_json &v) { return v.is_string(); };
    const auto version = typed("latestVersion", isString);
    // The release date, the changelog and the mandatory flag are checked for their type but not
    // kept in the result.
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
    // The object is deliberately left undeleted, so no destructor runs during static teardown,
    // after the application object is gone. It belongs to the thread that makes the first call.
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

// A null verifier, launcher or exit keeps the present one, so these three can be used without a
// check. All other members, such as the timeouts, size caps and folders, are replaced as given,
// defaults included.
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
    // One to four groups of digits are accepted; "v1.2", "1.2-beta" and empty text are not. Nine
    // digits reach 999999999 at most, which fits an int, so versionParts() cannot turn an accepted
    // part into 0 by overflow.
    static const QRegularExpression plain(QStringLiteral("^\\d{1,9}(\\.\\d{1,9}){0,3}$"));
    return plain.match(version).hasMatch();
}

QByteArray DesktopUpdateService::relaunchScript(const QString &installerPath, const QString &programPath)
{
    // In a script, "%" starts a variable: a path holding one is written with it doubled.
    // Paths are in double quotes, so "&", "^" and blanks stay literal; Windows paths hold
    // no double quote.
    const auto literal = [](QString path) { return path.replace(QLatin1Char('%'), QStringLiteral("%%")); };
    // The order matters: "start /wait" holds the script until the installer ends, and only then is
    // the program started again. The empty quotes after "start" are the window title; without them
    // the quoted path would be taken as the title. "chcp 65001" makes cmd read the later lines as
    // UTF-8, which is how the text is encoded below. "%~f0" is the script's own path, so its
    // deletion has to come last.
    const QString script = QStringLiteral("@echo off\n"
                                          "chcp 65001 >nul\n"
                                          "timeout /t 2 /nobreak >nul\n"
                                          "taskkill /F /IM reridar.exe 2>nul\n"
                                          "timeout /t 1 /nobreak >nul\n"
                                          "start /wait \"\" \"")
        + literal(installerPath)
        + QStringLiteral("\" /VERYSILENT /SUPPRESSMSGBOXES /FORCECLOSEAPPLICATIONS\n"
                         "timeout /t 1 /nobreak >nul\n"
                         "start \"\" \"")
        + literal(programPath)
        + QStringLiteral("\"\n"
                         "del \"%~f0\"\n");
    return script.toUtf8();
}

QByteArray DesktopUpdateService::hiddenLauncher(const QString &scriptPath)
{
    // Inside a VBScript string a double quote is written as two.
    const QString quoted = QString(scriptPath).replace(QLatin1Char('"'), QStringLiteral("\"\""));
    // The quotes in the script add up to the command line cmd.exe /c "<script path>", so a path
    // with blanks stays one argument. In Run, 0 hides the window and False returns without waiting
    // for the command.
    const QString launcher = QStringLiteral("Set WshShell = CreateObject(\"WScript.Shell\")\n"
                                            "WshShell.Run \"cmd.exe /c \"\"\" & \"")
        + quoted
        + QStringLiteral("\" & \"\"\"\", 0, False\n"
                         "Set WshShell = Nothing\n");
    QByteArray bytes("\xFF\xFE", 2); // UTF-16LE byte-order mark
    // Each UTF-16 unit is written low byte first, so "S" (0x0053) becomes 53 00, and a character
    // outside the basic plane goes out as its two surrogates. Folder names with non-ASCII letters
    // thus reach the script host intact.
    for (const QChar unit : launcher) {
        bytes.append(char(unit.unicode() & 0xFF));
        bytes.append(char(unit.unicode() >> 8));
    }
    return bytes;
}

// The installer, the batch script and its launcher are all written to this folder.
QString DesktopUpdateService::temporaryFolder() const
{
    return _deps.temporaryFolder.isEmpty() ? QDir::tempPath() : _deps.temporaryFolder;
}

// Each path through a check ends here. The text is set before the flag drops, so a slot on
// isCheckingChanged or checkFinished already reads the final status.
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

    // The feed names the installer that is run: only an https backend is asked.
    const QString base = config::secureBaseUrl(kBackendBaseUrlKey);
    if (base.isEmpty()) {
        qCDebug(lcUpdate) << "DesktopUpdateService: Check update note: no https backend address is configured";
        // Finished as a request would be: after this call has returned.
        QMetaObject::invokeMethod(
            this, [this] { finishCheck(upToDateText()); }, Qt::QueuedConnection);
        return;
    }
    QNetworkRequest request(QUrl(base + QStringLiteral("/windows/version.json")));
    request.setTransferTimeout(_deps.feedTimeoutMs);
    refuseCompressedBody(request);
    QNetworkReply *reply = _network->get(request);
    reply->setReadBufferSize(kReplyReadAheadBytes);
    // Read as it arrives, so an endless body is cut at the cap instead of held whole.
    auto body = std::make_shared<QByteArray>();
    // A separate flag is needed because the body is cleared when the cap is passed, so its size no
    // longer tells that the feed was too large.
    auto oversized = std::make_shared<bool>(false);
    connect(reply, &QNetworkReply::readyRead, this, [this, reply, body, oversized] {
        if (*oversized)
            return;
        body->append(reply->readAll());
        if (body->size() > _deps.maxFeedBytes) {
            *oversized = true;
            body->clear();
            // abort() emits finished() before it returns, so the flag must already be set for the
            // handler below to see it.
            reply->abort();
        }
    });
    connect(reply, &QNetworkReply::finished, this, [this, reply, body, oversized] {
        // The handler runs inside a signal of the reply, so the reply may not be deleted directly.
        reply->deleteLater();
        if (*oversized) {
            qCDebug(lcUpdate).noquote() << QStringLiteral("DesktopUpdateService: Check update note: the feed is "
                                                          "larger than %1 bytes")
                                               .arg(_deps.maxFeedBytes);
            finishCheck(upToDateText());
            return;
        }
        const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
        // Without a status code no HTTP answer came at all, for example when the host was not
        // reached. The time of the last check is left alone in that case, while any answer, even a
        // 500, updates it.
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
            // Picks up bytes that no readyRead announced. A body cut short by the transfer timeout
            // still has status 200, but the incomplete object fails to parse and ends in the
            // catch.
            body->append(reply->readAll());
            info = DesktopUpdateInfo::fromJson(nlohmann::ordered_json::parse(body->toStdString()));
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
            // An offer left from an earlier check is withdrawn along with its ready flag.
            setUpdateInfo(std::nullopt);
            setIsReadyToInstall(false);
            setIsDownloading(false);
            finishCheck(upToDateText());
            return;
        }
        setUpdateInfo(info);
        qCDebug(lcUpdate).noquote() << QStringLiteral("DesktopUpdateService: New update available: ")
                + info.latestVersion;
        // The check is finished before the download starts, because a refused address makes the
        // download fail within the call, and downloadFinished would otherwise come before
        // checkFinished.
        finishCheck(
            QStringLiteral("Update ") + info.latestVersion + QStringLiteral(" found! Downloading in background..."));
        startSilentBackgroundDownload(info);
    });
}

// The flag is cleared before the signal, so a slot on downloadFinished no longer sees a download
// running. The update info stays set.
void DesktopUpdateService::failDownload(const QString &why)
{
    setIsDownloading(false);
    qCDebug(lcUpdate).noquote() << QStringLiteral("DesktopUpdateService: Background download error: ") + why;
    Q_EMIT downloadFinished(false);
}

void DesktopUpdateService::startSilentBackgroundDownload(const DesktopUpdateInfo &info)
{
    // A repeated check that finds the same version must not open and truncate an installer that is
    // still being written or is waiting to be run.
    if (_isDownloading || _isReadyToInstall)
        return;
    setIsDownloading(true);
    setDownloadProgress(0.0);

    const QUrl url(info.downloadUrl);
    if (!config::isSecureServiceAddress(url)) {
        failDownload(QStringLiteral("refused download address"));
        return;
    }
    // The version can go into the name because checkForUpdates() passes on digits and dots only:
    // 1.4.0 gives Tarvello-Setup-1.4.0.exe.
    const QString target = QDir::toNativeSeparators(
        QDir(temporaryFolder())
            .filePath(QStringLiteral("Tarvello-Setup-") + info.latestVersion + QStringLiteral(".exe")));

    // Not opened yet: opening truncates, and an answer other than 200 should leave a file of that
    // name untouched.
    auto file = std::make_shared<QFile>(target);
    QNetworkRequest request(url);
    refuseCompressedBody(request);
    QNetworkReply *reply = _network->get(request);
    reply->setReadBufferSize(kReplyReadAheadBytes);
    // Both timers are children of the reply and go away with it. This one covers the time up to
    // the headers or first data. It records no reason of its own, so the finished handler reports
    // the reply's error text.
    auto *startTimer = new QTimer(reply);
    startTimer->setSingleShot(true);
    connect(startTimer, &QTimer::timeout, reply, [reply] { reply->abort(); });
    startTimer->start(_deps.downloadStartTimeoutMs);
    // The byte count and the failure reason are shared because the handlers run long after this
    // function has returned. A non-empty reason marks the download as failed.
    auto received = std::make_shared<qint64>(0);
    auto failed = std::make_shared<QString>();
    // After the headers the body may take as long as it needs, but not stand still.
    auto *stallTimer = new QTimer(reply);
    stallTimer->setSingleShot(true);
    stallTimer->setInterval(_deps.downloadStallTimeoutMs);
    // The reason is stored before abort(), since finished() runs inside that call and reads it.
    // `refuse` below keeps the same order.
    connect(stallTimer, &QTimer::timeout, reply, [this, reply, failed] {
        *failed = QStringLiteral("the download stalled: nothing arrived for %1 ms").arg(_deps.downloadStallTimeoutMs);
        reply->abort();
    });
    const auto refuse = [reply, failed](const QString &why) {
        *failed = why;
        reply->abort();
    };

    connect(reply, &QNetworkReply::metaDataChanged, reply, [this, reply, startTimer, stallTimer, refuse] {
        startTimer->stop();
        stallTimer->start();
        // A missing length reads as 0 and passes. The running count in the readyRead handler
        // enforces the cap then, and also when the announced length is too low.
        const qint64 announced = reply->header(QNetworkRequest::ContentLengthHeader).toLongLong();
        if (announced > _deps.maxInstallerBytes)
            refuse(QStringLiteral("the installer announces %1 bytes, more than the %2 allowed")
                       .arg(announced)
                       .arg(_deps.maxInstallerBytes));
    });
    connect(
        reply, &QNetworkReply::readyRead, this, [this, reply, file, received, failed, startTimer, stallTimer, refuse] {
            startTimer->stop();
            // Each arrival restarts the full stall interval, so a slow but steady download is not
            // cut off.
            stallTimer->start();
            if (!failed->isEmpty())
                return;
            if (reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt() != 200) {
                // No reason is recorded, so the finished handler takes its branch for a status
                // other than 200.
                reply->abort(); // the body of a refusal is not kept
                return;
            }
            if (!file->isOpen() && !file->open(QIODevice::WriteOnly | QIODevice::Truncate)) {
                *failed
                    = QStringLiteral("cannot write ") + file->fileName() + QStringLiteral(": ") + file->errorString();
                reply->abort();
                return;
            }
            const QByteArray piece = reply->readAll();
            // Tested before the write, so the file itself does not grow past the cap: with 90
            // bytes stored and a cap of 100, a piece of 20 is refused whole.
            if (*received + piece.size() > _deps.maxInstallerBytes) {
                refuse(
                    QStringLiteral("the installer is larger than the %1 bytes allowed").arg(_deps.maxInstallerBytes));
                return;
            }
            if (file->write(piece) != piece.size()) {
                *failed = QStringLiteral("write error: ") + file->errorString();
                reply->abort();
                return;
            }
            *received += piece.size();
            // Without an announced length the progress is measured against an assumed size. 50 of
            // 200 bytes give 0.25; the bound holds the value at 1.0 when more arrives than was
            // assumed.
            const qint64 announced = reply->header(QNetworkRequest::ContentLengthHeader).toLongLong();
            const qint64 expected = announced > 0 ? announced : kAssumedInstallerSize;
            setDownloadProgress(qBound(0.0, double(*received) / double(expected), 1.0));
        });
    connect(reply, &QNetworkReply::finished, this, [this, reply, file, received, failed, target] {
        reply->deleteLater();
        // A recorded reason comes first, because after abort() the reply's own error would merely
        // say that the operation was cancelled.
        if (!failed->isEmpty()) {
            file->close();
            failDownload(*failed);
            return;
        }
        const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
        // Covers a transfer that broke before the headers or in the middle of a 200 body, so a
        // partial file is not offered for installing. Qt reports a 404 as an error too; the status
        // test leaves that to the next branch.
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
        // Bytes may still sit in the reply's buffer when it finishes. They count towards the same
        // cap.
        const QByteArray rest = reply->readAll();
        if (*received + rest.size() > _deps.maxInstallerBytes) {
            file->close();
            failDownload(
                QStringLiteral("the installer is larger than the %1 bytes allowed").arg(_deps.maxInstallerBytes));
            return;
        }
        file->write(rest);
        // Written bytes may still be buffered in QFile, so a full disk can show up as late as this
        // flush.
        if (!file->flush()) {
            file->close();
            failDownload(file->errorString());
            return;
        }
        // The file is closed and its path set before the ready flag goes up: a slot on that signal
        // may call userTriggeredInstallAndRestart() at once, which needs both.
        file->close();
        setInstallerPath(target);
        setIsDownloading(false);
        setIsReadyToInstall(true);
        qCDebug(lcUpdate).noquote() << QStringLiteral("DesktopUpdateService: Downloaded installer to ") + target;
        Q_EMIT downloadFinished(true);
    });
}

// The installer path and the file are kept. With the ready flag down, a later check can offer and
// download the version again.
void DesktopUpdateService::dismissUpdateNotification()
{
    setIsReadyToInstall(false);
    setUpdateInfo(std::nullopt);
}

void DesktopUpdateService::userTriggeredInstallAndRestart()
{
    // With no finished download, or with the file gone from disk, the call does nothing and emits
    // no signal.
    if (!_installerPath || !QFile::exists(*_installerPath))
        return;
    // The offer is taken down before the installer is verified, and a failure below does not bring
    // it back; handOverFailed is what reports it.
    setIsReadyToInstall(false);
    setUpdateInfo(std::nullopt);

    const auto fail = [this](const QString &why) {
        qCDebug(lcUpdate).noquote() << QStringLiteral("DesktopUpdateService: Error executing installer: ") + why;
        Q_EMIT handOverFailed(why);
    };
    QString why;
    // Verification comes right before use and ahead of every side effect: on failure no script is
    // written, nothing is started and the program keeps running.
    if (!_deps.verifier->verify(*_installerPath, config::value(kPublisherKey), &why)) {
        fail(QStringLiteral("installer verification failed: ") + why);
        return;
    }
    // Optional step. It has to run before exitNow() ends the process, and it is skipped for an
    // installer that was refused.
    if (_deps.checkpointDatabase)
        _deps.checkpointDatabase();

    const QString program = QDir::toNativeSeparators(
        _deps.programPath.isEmpty() ? QCoreApplication::applicationFilePath() : _deps.programPath);
    const QDir temp(temporaryFolder());
    const QString scriptPath = QDir::toNativeSeparators(temp.filePath(QStringLiteral("relaunch_reridar.bat")));
    const QString launcherPath = QDir::toNativeSeparators(temp.filePath(QStringLiteral("silent_runner.vbs")));
    // The batch script is written first and the launcher that points to it second. If the first
    // write fails, the second is not tried, so `why` keeps the cause.
    if (!writeWhole(scriptPath, relaunchScript(*_installerPath, program), &why)
        || !writeWhole(launcherPath, hiddenLauncher(scriptPath), &why)) {
        fail(why);
        return;
    }
    // Started detached because the script host must outlive this process.
    if (!_deps.launcher->startDetached(QStringLiteral("wscript.exe"), { launcherPath })) {
        fail(QStringLiteral("the script host could not be started"));
        return;
    }
    // Reached only when the script host has started. The script waits two seconds before its next
    // step, which leaves this process time to end.
    _deps.exit->exitNow(0);
}

void DesktopUpdateService::setUpdateInfo(std::optional<DesktopUpdateInfo> info)
{
    // Setting an equal value emits nothing. The new value is stored before the signal, so a slot
    // that reads the property sees it; the setters below follow the same two rules.
    if (_updateInfo == info)
        return;
    _updateInfo = std::move(info);
    Q_EMIT updateInfoChanged();
}

void DesktopUpdateService::setIsDownloading(bool value)
{
    // std::exchange stores the new value and returns the old one, so one expression both updates
    // the member and detects the change.
    if (std::exchange(_isDownloading, value) != value)
        Q_EMIT isDownloadingChanged(value);
}

void DesktopUpdateService::setDownloadProgress(double value)
{
    // The comparison is exact, so even a tiny step in progress is signalled, while repeated values
    // at the 1.0 bound are not.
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
    // Comparing optionals treats "no value" as different from any value, an empty string included.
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
