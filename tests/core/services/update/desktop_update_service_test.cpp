// The update check against a loopback feed: version rules, strict feed typing, the
// download with progress, and the verified hand-over.
#include "core/services/update/desktop_update_service.h"

#include "core/config/config_values.h"
#include "support/test_support.h"

#include <httplib.h>

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtTest/QSignalSpy>
#include <QtTest/QTest>

#include <nlohmann/json.hpp>

#include <atomic>
#include <thread>

using namespace tarvello;

namespace {

class LoopbackFeed
{
public:
    LoopbackFeed()
    {
        // The handlers read the fields anew on each request, so a test can change feedBody or
        // feedStatus between two checks without restarting the server.
        server.Get("/windows/version.json", [this](const httplib::Request &, httplib::Response &response) {
            ++feedRequests;
            response.status = feedStatus;
            if (!endlessFeed) {
                response.set_content(feedBody, "application/json");
                return;
            }
            // Blanks without end, as far as a reader that never stops could tell (it stops
            // at kEndlessFeedBytes, so even such a reader finishes).
            response.set_chunked_content_provider("application/json", [this](size_t, httplib::DataSink &sink) {
                // The provider is called again until the sink is done. The cap of 64 MiB is
                // reached after 1024 pieces of 65536 bytes, and stopping ends the body early when
                // the fixture goes away.
                if (stopping || feedBytesSent >= kEndlessFeedBytes) {
                    sink.done();
                    return true;
                }
                feedBytesSent += 65536;
                // The result of the write is passed on, so a client that has hung up ends the
                // transfer and feedBytesSent stops growing.
                return sink.write(std::string(65536, ' ').data(), 65536);
            });
        });
        server.Get("/installer.exe", [this](const httplib::Request &, httplib::Response &response) {
            ++downloads;
            // Tested before announceLength, which therefore has no effect on a stalling download.
            if (stallAfterFirstPiece) {
                // One piece, then nothing: the connection stays open without data.
                response.set_chunked_content_provider(
                    "application/octet-stream", [this](size_t offset, httplib::DataSink &sink) {
                        // The offset is the number of body bytes already sent: 0 on the first
                        // call, 1024 on the second, which then goes into the wait below.
                        if (offset == 0)
                            return sink.write(std::string(1024, 's').data(), 1024);
                        // Holds the connection for up to 10 seconds, longer than the stall test is
                        // willing to wait, so there the download has to end by the client's own
                        // timeout. The short steps let the destructor release this thread quickly.
                        for (int waited = 0; waited < 10000 && !stopping; waited += 10)
                            std::this_thread::sleep_for(std::chrono::milliseconds(10));
                        sink.done();
                        return true;
                    });
                return;
            }
            // set_content sends a Content-Length header. The chunked answer below has none, so the
            // client must count the bytes as they arrive.
            if (announceLength) {
                response.set_content(std::string(installerSize, 'x'), "application/octet-stream");
                return;
            }
            response.set_chunked_content_provider(
                "application/octet-stream", [this](size_t offset, httplib::DataSink &sink) {
                    // The last piece is whatever is left, and 0 means the body is complete. An
                    // installer of 3 MiB goes out as 48 full pieces, and the 49th call ends it.
                    const size_t piece = std::min<size_t>(65536, installerSize - offset);
                    if (piece == 0) {
                        sink.done();
                        return true;
                    }
                    sink.write(std::string(piece, 'y').data(), piece);
                    return true;
                });
        });
        // One request per connection, so stopping never waits on an idle keep-alive.
        server.set_keep_alive_max_count(1);
        // The system picks a free port, so test programs running side by side don't collide. It
        // must be bound before base() is used, because the address contains it.
        port = server.bind_to_any_port("127.0.0.1");
        thread = std::thread([this] { server.listen_after_bind(); });
        // The constructor returns only once the listener runs, so the first request finds a server
        // and the destructor has a running one to stop.
        while (!server.is_running())
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ~LoopbackFeed()
    {
        // The order matters: the flag first frees handlers that are waiting or still sending, then
        // stop() ends the listening call, and only then can the join return. A thread still
        // joinable when destroyed would terminate the program.
        stopping = true;
        server.stop();
        thread.join();
    }
    QString base() const { return QStringLiteral("http://127.0.0.1:%1").arg(port); }
    std::string installerUrl() const { return base().toStdString() + "/installer.exe"; }

    httplib::Server server;
    int port = 0;
    std::thread thread;
    int feedStatus = 200;
    std::string feedBody = "{}";
    size_t installerSize = 20 * 1024 * 1024;
    bool announceLength = true;
    bool endlessFeed = false;
    bool stallAfterFirstPiece = false;
    std::atomic<bool> stopping { false };
    std::atomic<int> downloads { 0 };
    std::atomic<int> feedRequests { 0 };
    static constexpr qint64 kEndlessFeedBytes = qint64(64) * 1024 * 1024;
    // Raised before each write, so it counts the bytes offered to the connection and may include a
    // piece the client never read.
    std::atomic<qint64> feedBytesSent { 0 };
};

// Answers as the test has set it and notes the path in either case, so a refused file shows up in
// the list too. The reason is filled in only on refusal, and the caller may pass null for it.
class RecordingVerifier final : public SignatureVerifier
{
public:
    bool answer = true;
    QStringList verified;
    bool verify(const QString &path, const QString &, QString *why) override
    {
        verified << path;
        if (!answer && why)
            *why = QStringLiteral("untrusted");
        return answer;
    }
};

// Reports success without starting anything. Program and arguments are joined by single spaces
// into one string, so a test compares the whole command line at once.
class RecordingLauncher final : public ProcessLauncher
{
public:
    QStringList launches;
    bool startDetached(const QString &program, const QStringList &arguments) override
    {
        launches << program + QLatin1Char(' ') + arguments.join(QLatin1Char(' '));
        return true;
    }
};

// Notes the code and returns, so unlike a real exit the caller's remaining statements still run
// and the test can look at the state afterwards.
class RecordingExit final : public ApplicationExit
{
public:
    QList<int> codes;
    void exitNow(int code) override { codes << code; }
};

// The launcher as the script host reads it: UTF-16LE after its byte-order mark.
QString launcherText(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    const QByteArray bytes = file.readAll();
    // A wrong encoding gives a readable marker instead of an empty text, so a failed comparison
    // says what was wrong. The even size also keeps the pairwise read below inside the array.
    if (!bytes.startsWith("\xFF\xFE") || bytes.size() % 2 != 0)
        return QStringLiteral("<not UTF-16LE with a byte-order mark>");
    QString text;
    // Starts behind the two mark bytes and takes the low byte first: 05 09 becomes 0x0905, the
    // letter अ.
    for (qsizetype i = 2; i < bytes.size(); i += 2)
        text += QChar(char16_t(quint8(bytes.at(i)) | (quint8(bytes.at(i + 1)) << 8)));
    return text;
}

} // namespace

// Points the one shared service at the loopback feed and at recording fakes. A test sets the
// feed's fields and calls check(). A newer version then starts a download, whose end is awaited
// through downloadFinished, and the hand-over may follow. What the service did is read from the
// fakes, the feed's counters and the temporary folder.
class DesktopUpdateServiceTest : public test::PlatformTest
{
protected:
    void SetUp() override
    {
        PlatformTest::SetUp();
        config::clearOverrides();
        config::setOverride(QStringLiteral("backend.base-url"), feed.base());
        // The feed speaks plain http, so without this setting the service would not ask it at all.
        config::setOverride(QStringLiteral("network.allow-loopback-http"), QStringLiteral("true"));
        verifier = std::make_shared<RecordingVerifier>();
        launcher = std::make_shared<RecordingLauncher>();
        exit = std::make_shared<RecordingExit>();
        // The fakes must exist by now, because dependencies() copies the shared pointers as they
        // are at that moment.
        service().setDependencies(dependencies());
        // The service outlives each test. An installer left ready by an earlier one would keep the
        // next check from starting a download.
        service().dismissUpdateNotification();
    }
    void TearDown() override
    {
        config::clearOverrides();
        PlatformTest::TearDown();
    }
    DesktopUpdateService &service() { return DesktopUpdateService::instance(); }
    DesktopUpdateService::Dependencies dependencies()
    {
        DesktopUpdateService::Dependencies deps;
        deps.verifier = verifier;
        deps.launcher = launcher;
        deps.exit = exit;
        // The callback captures this fixture, so it may run only while the test lives. The next
        // SetUp replaces it.
        deps.checkpointDatabase = [this] { events << QStringLiteral("checkpoint"); };
        deps.temporaryFolder = tempDir.path();
        deps.programPath = QStringLiteral("/opt/tarvello/reridar");
        // Shorter than the 10 seconds check() waits, so a feed that never answers ends as a failed
        // check rather than as a test timeout.
        deps.feedTimeoutMs = 2000;
        return deps;
    }
    void setCaps(
        qint64 maxInstallerBytes, int stallMs = 60000, qint64 maxFeedBytes = DesktopUpdateService::kMaxFeedBytes)
    {
        // Starts from a fresh default set and replaces everything the service holds, so folders
        // chosen earlier with useFolders() are lost.
        DesktopUpdateService::Dependencies deps = dependencies();
        deps.maxInstallerBytes = maxInstallerBytes;
        deps.downloadStallTimeoutMs = stallMs;
        deps.maxFeedBytes = maxFeedBytes;
        service().setDependencies(deps);
    }
    void useFolders(const QString &temporaryFolder, const QString &programPath)
    {
        // Replaces the whole set as setCaps() does: of several calls to the two helpers, only the
        // last one counts.
        DesktopUpdateService::Dependencies deps = dependencies();
        deps.temporaryFolder = temporaryFolder;
        deps.programPath = programPath;
        service().setDependencies(deps);
    }
    void check()
    {
        // wait() notices only a signal that arrives while it is waiting, so checkFinished has to
        // come from the event loop and not from inside checkForUpdates().
        QSignalSpy finished(&service(), &DesktopUpdateService::checkFinished);
        service().checkForUpdates();
        // A failed ASSERT leaves only this helper, not the test that called it. Callers that can't
        // go on without the result wrap the helper in ASSERT_NO_FATAL_FAILURE.
        ASSERT_TRUE(finished.wait(10000));
    }
    // Announces 7.2.0 with a 1 KiB installer and waits until it is downloaded.
    void downloadInstaller()
    {
        feed.feedBody = feedFor("7.2.0");
        feed.installerSize = 1024;
        QSignalSpy done(&service(), &DesktopUpdateService::downloadFinished);
        check();
        ASSERT_TRUE(done.wait(10000));
        ASSERT_TRUE(service().installerPath().has_value());
    }
    // Announces 7.2.0 and waits for its download to end without an installer.
    void expectDownloadRefused(int waitMs)
    {
        feed.feedBody = feedFor("7.2.0");
        QSignalSpy done(&service(), &DesktopUpdateService::downloadFinished);
        check();
        ASSERT_TRUE(done.wait(waitMs));
        // The signal's first argument tells whether the download succeeded.
        EXPECT_FALSE(done.at(0).at(0).toBool());
        EXPECT_FALSE(service().isReadyToInstall());
        EXPECT_FALSE(service().isDownloading());
    }
    std::string feedFor(const std::string &version) const
    {
        // The version goes into the JSON text unescaped, so it must not contain quotes or
        // backslashes. A test that needs those writes its feed by hand.
        return R"({"latestVersion":")" + version + R"(","downloadUrl":")" + feed.installerUrl()
            + R"(","mandatory":false,"releaseDate":"2026-12-01","changelog":"x"})";
    }

    // Built together with the fixture, before SetUp() runs, so its port is known when the base
    // address is set. As the first member here it is also destroyed after the fakes.
    LoopbackFeed feed;
    std::shared_ptr<RecordingVerifier> verifier;
    std::shared_ptr<RecordingLauncher> launcher;
    std::shared_ptr<RecordingExit> exit;
    QStringList events;
};

TEST(DesktopUpdateVersion, ComparesTheFirstThreeParts)
{
    const struct
    {
        const char *version;
        bool newer;
    } cases[] = {
        { "7.1.1", true },
        { "7.2", true },
        { "8", true },
        { "7.10.0", true },
        { "7.1.0", false },
        { "7.0.9", false },
        { "7.1.0.5", false },
        { "v7.2.0", false },
        { "", false },
        { "6.99.99", false },
    };
    for (const auto &c : cases)
        EXPECT_EQ(DesktopUpdateService::isVersionNewer(QString::fromLatin1(c.version)), c.newer) << c.version;
    // The version becomes part of the installer's file name and so of the batch script. A
    // backslash could lead out of the folder, and a quote or ampersand could end the quoted path
    // and begin another command. Digits of other scripts, empty parts and a fifth part are refused
    // too.
    for (const char *bad : { "7.2.0\\..\\x", "7.2.0\" & calc & \"", "7.2.0 ", "7..2", "1.2.3.4.5", "७.२" })
        EXPECT_FALSE(DesktopUpdateService::isPlainVersionText(QString::fromUtf8(bad))) << bad;
    EXPECT_TRUE(DesktopUpdateService::isPlainVersionText(QStringLiteral("7.2.0.1")));
}

TEST(DesktopUpdateFeed, MembersOfTheWrongTypeMakeTheFeedUnreadable)
{
    using json = nlohmann::ordered_json;
    // Missing members keep their defaults, so an empty object is a readable feed that announces
    // nothing.
    EXPECT_EQ(DesktopUpdateInfo::fromJson(json::parse(R"({})")), (DesktopUpdateInfo {}));
    EXPECT_EQ(DesktopUpdateInfo::fromJson(json::parse(R"({"latestVersion":"7.2.0","downloadUrl":"https://x/y"})")),
        (DesktopUpdateInfo { QStringLiteral("7.2.0"), QStringLiteral("https://x/y") }));
    // One member of the wrong type rejects the whole feed, and so does a top level that is no
    // object. All four texts are valid JSON, so the exception must come from fromJson() and not
    // from the parser.
    for (const char *bad : { R"({"mandatory":"yes"})", R"({"latestVersion":7.2})", R"({"changelog":[]})", R"([])" })
        EXPECT_THROW(DesktopUpdateInfo::fromJson(json::parse(bad)), std::invalid_argument) << bad;
}

TEST_F(DesktopUpdateServiceTest, NewerVersionDownloadsWithProgressAndBecomesReady)
{
    feed.feedBody = feedFor("7.2.0");
    QSignalSpy progress(&service(), &DesktopUpdateService::downloadProgressChanged);
    QSignalSpy done(&service(), &DesktopUpdateService::downloadFinished);
    check();
    // check() returns as soon as the feed has been read, while the installer is still on its way,
    // so the text names the running download.
    EXPECT_EQ(*service().statusText(), QStringLiteral("Update 7.2.0 found! Downloading in background..."));
    ASSERT_TRUE(done.wait(30000));
    EXPECT_TRUE(done.at(0).at(0).toBool());
    EXPECT_TRUE(service().isReadyToInstall());
    EXPECT_FALSE(service().isDownloading());
    EXPECT_DOUBLE_EQ(service().downloadProgress(), 1.0);
    EXPECT_GT(progress.count(), 2);
    const QString path = *service().installerPath();
    EXPECT_EQ(path, QDir(tempDir.path()).filePath(QStringLiteral("Tarvello-Setup-7.2.0.exe")));
    EXPECT_EQ(QFile(path).size(), qint64(feed.installerSize));
    EXPECT_TRUE(service().lastChecked().has_value());

    // A second newer version while one is ready starts no second download.
    feed.feedBody = feedFor("7.3.0");
    check();
    // Gives a second download, if one were started, time to reach the feed before the counter is
    // read.
    QTest::qWait(100);
    EXPECT_EQ(feed.downloads.load(), 1);
}

TEST_F(DesktopUpdateServiceTest, HandOverVerifiesCheckpointsWritesScriptsAndExits)
{
    ASSERT_NO_FATAL_FAILURE(downloadInstaller());
    const QString installer = *service().installerPath();
    service().userTriggeredInstallAndRestart();

    // Comparing with lists of exactly one entry shows that each step of the hand-over happened,
    // and happened once.
    EXPECT_EQ(verifier->verified, QStringList { installer });
    EXPECT_EQ(events, QStringList { QStringLiteral("checkpoint") });
    const QString script = QDir(tempDir.path()).filePath(QStringLiteral("relaunch_reridar.bat"));
    const QString launcherFile = QDir(tempDir.path()).filePath(QStringLiteral("silent_runner.vbs"));
    QFile scriptFile(script);
    ASSERT_TRUE(scriptFile.open(QIODevice::ReadOnly));
    // The script gives the program time to exit, ends it if it still runs, waits for the installer
    // to finish, starts the program again and deletes itself. The empty quotes after start are the
    // window title. Without them start would take the quoted path as the title.
    const QByteArray expectedScript = "@echo off\n"
                                      "chcp 65001 >nul\n"
                                      "timeout /t 2 /nobreak >nul\n"
                                      "taskkill /F /IM reridar.exe 2>nul\n"
                                      "timeout /t 1 /nobreak >nul\n"
                                      "start /wait \"\" \""
        + installer.toUtf8()
        + "\" /VERYSILENT /SUPPRESSMSGBOXES /FORCECLOSEAPPLICATIONS\n"
          "timeout /t 1 /nobreak >nul\n"
          "start \"\" \"/opt/tarvello/reridar\"\n"
          "del \"%~f0\"\n";
    EXPECT_EQ(scriptFile.readAll(), expectedScript);
    // Inside a VBScript string two quotes stand for one, so the joined command is cmd.exe /c
    // followed by the quoted script path. The 0 hides the window, and False returns without
    // waiting for the script.
    EXPECT_EQ(launcherText(launcherFile),
        QStringLiteral("Set WshShell = CreateObject(\"WScript.Shell\")\n"
                       "WshShell.Run \"cmd.exe /c \"\"\" & \"")
            + script
            + QStringLiteral("\" & \"\"\"\", 0, False\n"
                             "Set WshShell = Nothing\n"));
    EXPECT_EQ(launcher->launches, QStringList { QStringLiteral("wscript.exe ") + launcherFile });
    EXPECT_EQ(exit->codes, QList<int> { 0 });
    // The installer is used up by the hand-over, so a second trigger finds nothing ready.
    EXPECT_FALSE(service().isReadyToInstall());
}

TEST_F(DesktopUpdateServiceTest, AFailedVerificationRunsNothing)
{
    ASSERT_NO_FATAL_FAILURE(downloadInstaller());
    // Changed only after the download is complete: the signature is checked at the hand-over,
    // before the database checkpoint and before any script is written.
    verifier->answer = false;
    QSignalSpy failed(&service(), &DesktopUpdateService::handOverFailed);
    service().userTriggeredInstallAndRestart();
    EXPECT_EQ(failed.count(), 1);
    EXPECT_TRUE(events.isEmpty());
    EXPECT_TRUE(launcher->launches.isEmpty());
    EXPECT_TRUE(exit->codes.isEmpty());
    EXPECT_FALSE(QFile::exists(QDir(tempDir.path()).filePath(QStringLiteral("relaunch_reridar.bat"))));
}

TEST_F(DesktopUpdateServiceTest, HostileVersionOrPlainHttpAddressIsRefusedWithNothingWritten)
{
    // In the raw string the doubled backslash is the JSON escape for a single one. By its numbers
    // 9.0.0 would be newer, but the text is no plain version, so the feed counts as having no
    // update.
    feed.feedBody = R"({"latestVersion":"9.0.0\\..\\..\\evil","downloadUrl":")" + feed.installerUrl() + R"("})";
    check();
    EXPECT_FALSE(service().updateInfo().has_value());
    EXPECT_EQ(*service().statusText(), QStringLiteral("Tarvello is up to date (v7.1.0)"));

    // Plain http is refused for the installer wherever it is not this machine's loopback.
    feed.feedBody = R"({"latestVersion":"7.2.0","downloadUrl":"http://downloads.example.in/setup.exe"})";
    QSignalSpy done(&service(), &DesktopUpdateService::downloadFinished);
    check();
    // The refusal needs no network and may be signalled while check() is still waiting, so the
    // count is polled. wait() would miss a signal that has already come.
    QTRY_COMPARE(done.count(), 1);
    EXPECT_FALSE(done.at(0).at(0).toBool());
    EXPECT_FALSE(service().isReadyToInstall());
    EXPECT_EQ(feed.downloads.load(), 0);
    EXPECT_TRUE(QDir(tempDir.path()).entryList(QDir::Files).isEmpty());
}

TEST_F(DesktopUpdateServiceTest, APlainHttpBackendIsNotAsked)
{
    config::setOverride(QStringLiteral("network.allow-loopback-http"), QStringLiteral("false"));
    feed.feedBody = feedFor("7.2.0");
    check();
    // A count of zero shows that the address was refused before any connection was made, not that
    // an answer was thrown away.
    EXPECT_EQ(feed.feedRequests.load(), 0);
    EXPECT_FALSE(service().updateInfo().has_value());
    EXPECT_EQ(*service().statusText(), QStringLiteral("Tarvello is up to date (v7.1.0)"));

    // The same feed with only the setting changed is asked once and accepted, so the refusal above
    // came from the setting.
    config::setOverride(QStringLiteral("network.allow-loopback-http"), QStringLiteral("true"));
    check();
    EXPECT_EQ(feed.feedRequests.load(), 1);
    EXPECT_TRUE(service().updateInfo().has_value());
}

TEST_F(DesktopUpdateServiceTest, AnEndlessFeedIsCutAtItsCap)
{
    // The feed cap of 256 KiB equals four of the server's pieces. More than that may already sit
    // in the socket buffers when the reader stops, so the test only asks for less than the full 64
    // MiB.
    setCaps(DesktopUpdateService::kMaxInstallerBytes, 60000, 256 * 1024);
    feed.endlessFeed = true;
    check();
    EXPECT_LT(feed.feedBytesSent.load(), LoopbackFeed::kEndlessFeedBytes); // the reader hung up
    EXPECT_FALSE(service().updateInfo().has_value());
    EXPECT_EQ(*service().statusText(), QStringLiteral("Tarvello is up to date (v7.1.0)"));
    EXPECT_FALSE(service().isChecking());
}

TEST_F(DesktopUpdateServiceTest, AnInstallerOverItsCapIsRefused)
{
    struct Case
    {
        const char *name;
        bool announceLength;
    };
    for (const Case &c : { Case { "announced length", true }, Case { "no length, counted as it arrives", false } }) {
        SCOPED_TRACE(c.name);
        // Sets a cap of 1 MiB against an installer of 3 MiB. With an announced length the header
        // alone shows the excess; without one it shows only while the bytes arrive.
        setCaps(1024 * 1024);
        service().dismissUpdateNotification();
        feed.announceLength = c.announceLength;
        feed.installerSize = 3 * 1024 * 1024;
        expectDownloadRefused(30000);
        const QFileInfo partial(QDir(tempDir.path()).filePath(QStringLiteral("Tarvello-Setup-7.2.0.exe")));
        // Whether a partial file stays behind is left open, but it must not have grown past the
        // cap.
        EXPECT_LE(partial.exists() ? partial.size() : 0, 1024 * 1024);
    }
}

TEST_F(DesktopUpdateServiceTest, ADownloadThatStallsAfterItsHeadersIsGivenUp)
{
    // After the first 1024 bytes nothing more comes, so the 300 ms stall limit has to end the
    // download, well within the 5 seconds allowed below.
    setCaps(DesktopUpdateService::kMaxInstallerBytes, 300);
    feed.stallAfterFirstPiece = true;
    expectDownloadRefused(5000);
}

TEST(DesktopUpdateScripts, PercentSignsAreDoubledForTheCommandInterpreter)
{
    // In a batch file %USERNAME% would be replaced by the variable's value, while %% stands for
    // one literal percent sign. The second path has a lone percent sign, which must be doubled as
    // well.
    const QByteArray script = DesktopUpdateService::relaunchScript(
        QStringLiteral("C:\\Temp\\%USERNAME%\\Tarvello-Setup-7.2.0.exe"), QStringLiteral("C:\\50% off\\reridar.exe"));
    EXPECT_TRUE(script.contains("\"C:\\Temp\\%%USERNAME%%\\Tarvello-Setup-7.2.0.exe\" /VERYSILENT"));
    EXPECT_TRUE(script.contains("start \"\" \"C:\\50%% off\\reridar.exe\"\n"));
    EXPECT_TRUE(script.endsWith("del \"%~f0\"\n")); // the script's own variable stays
}

TEST_F(DesktopUpdateServiceTest, HandOverPathsWithPercentAndDevanagariReachTheirInterpreters)
{
    const QString temp = QDir(tempDir.path()).filePath(QStringLiteral("अद्यतन 100%"));
    ASSERT_TRUE(QDir().mkpath(temp));
    const QString program = QStringLiteral("C:\\दुकान 50%\\reridar.exe");
    useFolders(temp, program);
    ASSERT_NO_FATAL_FAILURE(downloadInstaller());
    const QString installer = *service().installerPath();
    ASSERT_TRUE(installer.contains(QStringLiteral("अद्यतन 100%")));
    service().userTriggeredInstallAndRestart();
    ASSERT_EQ(exit->codes, QList<int> { 0 });

    // The script is UTF-8 and switches the interpreter to UTF-8 before any path.
    QFile scriptFile(QDir(temp).filePath(QStringLiteral("relaunch_reridar.bat")));
    ASSERT_TRUE(scriptFile.open(QIODevice::ReadOnly));
    const QString script = QString::fromUtf8(scriptFile.readAll());
    const QStringList lines = script.split(QLatin1Char('\n'));
    EXPECT_EQ(lines.value(1), QStringLiteral("chcp 65001 >nul"));
    // replace() changes the string it is called on, so it works on a copy and leaves the installer
    // path as it was.
    const QString doubledInstaller = QString(installer).replace(QStringLiteral("%"), QStringLiteral("%%"));
    EXPECT_EQ(lines.value(5),
        QStringLiteral("start /wait \"\" \"") + doubledInstaller
            + QStringLiteral("\" /VERYSILENT /SUPPRESSMSGBOXES /FORCECLOSEAPPLICATIONS"));
    EXPECT_EQ(lines.value(7), QStringLiteral("start \"\" \"C:\\दुकान 50%%\\reridar.exe\""));

    // The launcher holds the script path as written, in UTF-16 the script host reads.
    const QString launcherPath = QDir(temp).filePath(QStringLiteral("silent_runner.vbs"));
    EXPECT_TRUE(launcherText(launcherPath)
                    .contains(QStringLiteral("& \"") + QDir(temp).filePath(QStringLiteral("relaunch_reridar.bat"))
                        + QStringLiteral("\" &")));
}

TEST_F(DesktopUpdateServiceTest, UnknownLengthCountsAgainstTwentyMebibytes)
{
    feed.feedBody = feedFor("7.2.0");
    feed.announceLength = false;
    feed.installerSize = 10 * 1024 * 1024;
    QSignalSpy done(&service(), &DesktopUpdateService::downloadFinished);
    check();
    ASSERT_TRUE(done.wait(30000));
    EXPECT_TRUE(service().isReadyToInstall());
    // With no announced length, progress is measured against 20 MiB: 10 of 20 gives 0.5. It stays
    // there after the download has succeeded, so readiness can't be read from the progress value.
    EXPECT_NEAR(service().downloadProgress(), 0.5, 0.001);
}

TEST_F(DesktopUpdateServiceTest, FeedFailuresReadAsUpToDate)
{
    feed.feedStatus = 404;
    check();
    EXPECT_EQ(*service().statusText(), QStringLiteral("Tarvello is up to date (v7.1.0)"));
    // A check that failed still counts as a check and sets the time.
    EXPECT_TRUE(service().lastChecked().has_value());

    feed.feedStatus = 200;
    // The version alone would be an update, but the mistyped member makes the whole feed
    // unreadable.
    feed.feedBody = R"({"latestVersion":"7.2.0","mandatory":"yes"})";
    check();
    EXPECT_FALSE(service().updateInfo().has_value());
    EXPECT_FALSE(service().isChecking());

    feed.feedBody = "not json";
    check();
    EXPECT_EQ(*service().statusText(), QStringLiteral("Tarvello is up to date (v7.1.0)"));
}
