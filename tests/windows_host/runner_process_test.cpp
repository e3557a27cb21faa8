// The real runner program: one copy at a time, DPI scaling, arguments as UTF-8.
#include "support/test_support.h"

#include <QtCore/QElapsedTimer>
#include <QtCore/QProcess>
#include <QtCore/QProcessEnvironment>
#include <QtCore/QTemporaryDir>
#include <QtTest/QTest>

namespace {

class RunnerProcess
{
public:
    RunnerProcess(const QTemporaryDir &home, const QStringList &arguments = {}, const QString &scale = {})
    {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        environment.insert(QStringLiteral("QT_LOGGING_RULES"), QStringLiteral("tarvello.host.*=true"));
        environment.insert(QStringLiteral("TARVELLO_INSTANCE_DIR"), home.filePath(QStringLiteral("run")));
        environment.insert(QStringLiteral("HOME"), home.path());
        environment.insert(QStringLiteral("XDG_CONFIG_HOME"), home.filePath(QStringLiteral("config")));
        environment.insert(QStringLiteral("XDG_DATA_HOME"), home.filePath(QStringLiteral("data")));
        environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), home.filePath(QStringLiteral("runtime")));
        if (!scale.isEmpty())
            environment.insert(QStringLiteral("QT_SCALE_FACTOR"), scale);
        QDir().mkpath(home.filePath(QStringLiteral("runtime")));
        QFile::setPermissions(home.filePath(QStringLiteral("runtime")),
            QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        process.setProcessEnvironment(environment);
        process.setProcessChannelMode(QProcess::SeparateChannels);
        process.start(QStringLiteral(RERIDAR_PATH), arguments);
    }
    ~RunnerProcess()
    {
        if (process.state() != QProcess::NotRunning) {
            process.kill();
            process.waitForFinished(5000);
        }
    }

    // Waits until the program's log holds `text`.
    bool waitForLog(const QString &text, int timeoutMs = 20000)
    {
        QElapsedTimer timer;
        timer.start();
        while (timer.elapsed() < timeoutMs) {
            log += QString::fromUtf8(process.readAllStandardError());
            if (log.contains(text))
                return true;
            if (process.state() == QProcess::NotRunning && !process.waitForReadyRead(10))
                return log.contains(text);
            process.waitForReadyRead(50);
        }
        return false;
    }

    QProcess process;
    QString log;
};

} // namespace

TEST(RunnerProcess, SecondStartActivatesTheFirstAndExitsZero)
{
    QTemporaryDir home;
    RunnerProcess first(home);
    ASSERT_TRUE(first.waitForLog(QStringLiteral("shown at"))) << first.log.toStdString();

    RunnerProcess second(home);
    ASSERT_TRUE(second.process.waitForFinished(20000));
    EXPECT_EQ(second.process.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(second.process.exitCode(), 0);
    EXPECT_FALSE(QString::fromUtf8(second.process.readAllStandardError()).contains(QStringLiteral("shown at")));

    EXPECT_TRUE(first.waitForLog(QStringLiteral("activated by a second start"))) << first.log.toStdString();
    EXPECT_EQ(first.process.state(), QProcess::Running);
}

TEST(RunnerProcess, WindowIsScaledByTheScreenAndArgumentsArriveAsUtf8)
{
    QTemporaryDir home;
    RunnerProcess runner(home, { QStringLiteral("नमस्ते"), QStringLiteral("--x") }, QStringLiteral("1.5"));
    ASSERT_TRUE(runner.waitForLog(QStringLiteral("shown at"))) << runner.log.toStdString();
    EXPECT_TRUE(runner.log.contains(QStringLiteral("entry arguments [नमस्ते|--x]"))) << runner.log.toStdString();
    EXPECT_TRUE(runner.log.contains(QStringLiteral("shown at 10,10 1280x720 scale 1.5"))) << runner.log.toStdString();
}
