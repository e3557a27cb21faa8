// The real runner program: one copy at a time, DPI scaling, arguments as UTF-8, and its
// files in the user's own folders, never in the folder it was started from.
#include "core/database/sqlite/sqlite_database.h"
#include "support/test_support.h"

#include <QtCore/QDirIterator>
#include <QtCore/QElapsedTimer>
#include <QtCore/QProcess>
#include <QtCore/QProcessEnvironment>
#include <QtCore/QTemporaryDir>
#include <QtTest/QTest>

namespace {

// Starts the real program as a child process inside a temporary home and judges it by what it logs
// to standard error, how it exits and which files it leaves. The helper gathers the log in `log`
// only while a wait runs, so checks that read `log` directly see what the last wait collected.
// Tests declare their temporary folders before the helper, so the child is gone before the folders
// are removed. Where files or database rows must be final, the test stops the program before it
// looks.
class RunnerProcess
{
public:
    // Starts the program with `home` as the user's home and its data folders inside it,
    // from `startFolder` (default: the test's own working directory).
    RunnerProcess(const QTemporaryDir &home, const QStringList &arguments = {}, const QString &scale = {},
        const QString &startFolder = {})
    {
        // The child keeps the caller's environment, such as its search paths, and the lines below
        // override what would tie it to the real user.
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        for (const char *windowsFolder : { "LOCALAPPDATA", "APPDATA", "USERPROFILE" })
            environment.remove(QString::fromLatin1(windowsFolder));
        // Every outside service on a closed loopback port: nothing leaves the machine.
        for (const char *service : { "TARVELLO_BACKEND_BASE_URL", "TARVELLO_IDENTITY_AUTH_HOST",
                 "TARVELLO_IDENTITY_TOKEN_HOST", "TARVELLO_PINCODE_BASE_URL" })
            environment.insert(QString::fromLatin1(service), QStringLiteral("http://127.0.0.1:9"));
        // No display is needed, so the tests also run on a machine without a desktop session.
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        // The waits depend on log lines, so these categories are switched on whatever rules the
        // caller's environment holds.
        environment.insert(
            QStringLiteral("QT_LOGGING_RULES"), QStringLiteral("tarvello.host.*=true;tarvello.database.debug=true"));
        // Two runners given the same `home` share this folder, while tests with homes of their own
        // stay apart.
        environment.insert(QStringLiteral("TARVELLO_INSTANCE_DIR"), home.filePath(QStringLiteral("run")));
        environment.insert(QStringLiteral("HOME"), home.path());
        environment.insert(QStringLiteral("XDG_CONFIG_HOME"), home.filePath(QStringLiteral("config")));
        environment.insert(QStringLiteral("XDG_DATA_HOME"), home.filePath(QStringLiteral("data")));
        environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), home.filePath(QStringLiteral("runtime")));
        if (!scale.isEmpty())
            environment.insert(QStringLiteral("QT_SCALE_FACTOR"), scale);
        QDir().mkpath(home.filePath(QStringLiteral("runtime")));
        // Qt expects a runtime folder that its owner alone can enter, so the other permissions are
        // taken away before the start.
        QFile::setPermissions(home.filePath(QStringLiteral("runtime")),
            QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        process.setProcessEnvironment(environment);
        if (!startFolder.isEmpty())
            process.setWorkingDirectory(startFolder);
        process.setProcessChannelMode(QProcess::SeparateChannels);
        // This returns without waiting; a program that can't be started shows up as a failed wait
        // in the test.
        process.start(QStringLiteral(RERIDAR_PATH), arguments);
    }
    ~RunnerProcess()
    {
        // After `stop` there is normally nothing left to end; this is for a test that returned
        // early or a program that ignored the polite request.
        if (process.state() != QProcess::NotRunning) {
            process.kill();
            process.waitForFinished(5000);
        }
    }

    // Waits until the program's log holds `text` (in any case with Qt::CaseInsensitive).
    bool waitForLog(const QString &text, int timeoutMs = 20000, Qt::CaseSensitivity cs = Qt::CaseSensitive)
    {
        QElapsedTimer timer;
        timer.start();
        while (timer.elapsed() < timeoutMs) {
            // Text is appended, so a line logged before this call also counts, and waiting again
            // for a text already found returns at once.
            log += QString::fromUtf8(process.readAllStandardError());
            if (log.contains(text, cs))
                return true;
            // A program that has ended with nothing left to read fails the wait now instead of
            // using up the whole timeout.
            if (process.state() == QProcess::NotRunning && !process.waitForReadyRead(10))
                return log.contains(text, cs);
            // No event loop runs here, so this call is what moves the child's output into the
            // process object; it also paces the loop.
            process.waitForReadyRead(50);
        }
        return false;
    }

    // Waits until the database is open: its first shadow-vault pass, which follows the
    // open, has logged.
    bool waitForOpenDatabase() { return waitForLog(QStringLiteral("shadow vault"), 20000, Qt::CaseInsensitive); }
    // Ends the program and waits for it.
    void stop()
    {
        // This asks the program to end by itself; if it is still running after ten seconds, the
        // destructor kills it.
        process.terminate();
        process.waitForFinished(10000);
    }

    QProcess process;
    QString log;
};

// Every entry below `folder`, relative to it.
QStringList everythingIn(const QString &folder)
{
    QStringList found;
    // Hidden and system entries are included so that a dot file written in the wrong place is
    // noticed too.
    QDirIterator it(
        folder, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
    while (it.hasNext())
        found.append(QDir(folder).relativeFilePath(it.next()));
    // The iterator promises no order, and callers compare whole lists.
    found.sort();
    return found;
}

// A database an older build left behind: one settings row that names it.
void writeLegacyDatabase(const QString &path)
{
    // SQLite creates a missing database file but not the folders above it.
    QDir().mkpath(QFileInfo(path).absolutePath());
    tarvello::sqlite::DatabaseFactory::installNative();
    auto legacy = tarvello::sqlite::DatabaseFactory::open(path);
    legacy->exec(QStringLiteral("CREATE TABLE settings (key TEXT PRIMARY KEY, value TEXT)"));
    legacy->exec(QStringLiteral("INSERT INTO settings VALUES ('business_name', 'Legacy Books')"));
}

} // namespace

TEST(RunnerProcess, SecondStartActivatesTheFirstAndExitsZero)
{
    QTemporaryDir home;
    RunnerProcess first(home);
    ASSERT_TRUE(first.waitForLog(QStringLiteral("shown at"))) << first.log.toStdString();

    // The second copy starts after the first has shown its window; started together, either could
    // become the first.
    RunnerProcess second(home);
    ASSERT_TRUE(second.process.waitForFinished(20000));
    EXPECT_EQ(second.process.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(second.process.exitCode(), 0);
    // An exit code of zero alone would not show that the second copy kept from opening a window of
    // its own.
    EXPECT_FALSE(QString::fromUtf8(second.process.readAllStandardError()).contains(QStringLiteral("shown at")));

    EXPECT_TRUE(first.waitForLog(QStringLiteral("activated by a second start"))) << first.log.toStdString();
    EXPECT_EQ(first.process.state(), QProcess::Running);
}

TEST(RunnerProcess, WindowIsScaledByTheScreenAndArgumentsArriveAsUtf8)
{
    QTemporaryDir home;
    // Devanagari text is lost in a Latin code page, so it arrives whole only if the arguments stay
    // Unicode all the way.
    RunnerProcess runner(home, { QStringLiteral("नमस्ते"), QStringLiteral("--x") }, QStringLiteral("1.5"));
    ASSERT_TRUE(runner.waitForLog(QStringLiteral("shown at"))) << runner.log.toStdString();
    // This reads what the wait above gathered, so the arguments must have been logged by the time
    // the window's line was read.
    EXPECT_TRUE(runner.log.contains(QStringLiteral("entry arguments [नमस्ते|--x]"))) << runner.log.toStdString();
    EXPECT_TRUE(runner.log.contains(QStringLiteral("shown at 10,10 1280x720 scale 1.5"))) << runner.log.toStdString();
}

TEST(RunnerProcess, WritesNothingIntoTheFolderItIsStartedFrom)
{
    QTemporaryDir home;
    QTemporaryDir start;
    RunnerProcess runner(home, {}, {}, start.path());
    ASSERT_TRUE(runner.waitForOpenDatabase()) << runner.log.toStdString();
    const QStringList written = everythingIn(home.path());
    for (const char *expected :
        { "data/Tarvello/stores/default_store/dodozer.uz", "config/Tarvello/vault/stores/default_store" })
        EXPECT_TRUE(written.contains(QString::fromLatin1(expected)))
            << expected << " in " << written.join(QLatin1Char(' ')).toStdString();
    // Stopping first brings files written during shutdown into the check.
    runner.stop();
    EXPECT_EQ(everythingIn(start.path()), QStringList()) << "written into the start folder";
}

TEST(RunnerProcess, InheritsALegacyDatabaseOnlyFromTheDataFolder)
{
    const struct
    {
        const char *name;
        bool inStartFolder;
        bool inherited;
    } cases[] = { { "left in the start folder", true, false }, { "left in the data folder", false, true } };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // Fresh folders for each case keep the first case's databases out of the second.
        QTemporaryDir home;
        QTemporaryDir start;
        // The child's data folder is `data` below the home, so the second case puts the file at
        // data/Tarvello/dodozer.uz and the first at the same relative path below the start folder.
        const QString root = c.inStartFolder ? start.path() : home.filePath(QStringLiteral("data"));
        writeLegacyDatabase(QDir(root).filePath(QStringLiteral("Tarvello/dodozer.uz")));
        // Taken after the old database is written: the first case expects that file to stay, the
        // second expects an empty folder.
        const QStringList startBefore = everythingIn(start.path());

        RunnerProcess runner(home, {}, {}, start.path());
        ASSERT_TRUE(runner.waitForOpenDatabase()) << runner.log.toStdString();
        EXPECT_EQ(runner.log.contains(QStringLiteral("Inheriting existing database")), c.inherited)
            << runner.log.toStdString();
        // The program must have let go of the store's database before the test opens it.
        runner.stop();
        auto opened = tarvello::sqlite::DatabaseFactory::open(
            home.filePath(QStringLiteral("data/Tarvello/stores/default_store/dodozer.uz")));
        // The log only announces the inheritance; the row shows that the old data really arrived,
        // once or not at all.
        EXPECT_EQ(opened->scalar(QStringLiteral("SELECT count(*) FROM settings WHERE value = 'Legacy Books'")).toInt(),
            c.inherited ? 1 : 0);
        EXPECT_EQ(everythingIn(start.path()), startBefore);
    }
}
