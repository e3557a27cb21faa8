// A restore killed at a random point leaves the books whole: either as they were or as the
// backup holds them, never a mixture, and the copy kept before it opens as a database.
#include "backup_test_support.h"

#include "core/database/database_files.h"

#include <QtCore/QDir>
#include <QtCore/QElapsedTimer>
#include <QtCore/QFile>
#include <QtCore/QMutex>
#include <QtCore/QProcess>
#include <QtCore/QRandomGenerator>
#include <QtCore/QThread>

#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <thread>
#include <vector>

using namespace tarvello;
using namespace tarvello::test;

namespace {

int configuredRuns()
{
    bool ok = false;
    const int runs = qEnvironmentVariableIntValue("TARVELLO_RESTORE_KILL_RUNS", &ok);
    return ok && runs > 0 ? runs : 200;
}

class ZipRestoreKillTest : public BackupTest
{
protected:
    // A shop of `sales` sales of two lines each, its rows named after `prefix`.
    void addShop(const QString &prefix, int sales)
    {
        auto database = db();
        sqlite::Transaction transaction(*database);
        for (int i = 0; i < 50; ++i)
            database->execute(QStringLiteral("INSERT INTO products (id, name, current_stock, created_at) VALUES "
                                             "(?, ?, 100, '2026-01-01T09:00:00.000')"),
                { QString(prefix + QStringLiteral("-p%1").arg(i)),
                    QString(prefix + QStringLiteral(" item %1").arg(i)) });
        for (int i = 0; i < sales; ++i) {
            const QString id = prefix + QStringLiteral("-s%1").arg(i);
            database->execute(
                QStringLiteral("INSERT INTO invoices (id, invoice_number, date, status, total_amount, paid_amount, "
                               "created_at) VALUES (?, ?, '2026-03-01T10:00:00.000', 'paid', 200, 200, "
                               "'2026-03-01T10:00:00.000')"),
                { id, QStringLiteral("INV-%1").arg(i) });
            for (int line = 0; line < 2; ++line)
                database->execute(QStringLiteral("INSERT INTO invoice_items (id, invoice_id, product_id, quantity, "
                                                 "unit_price, total) VALUES (?, ?, ?, 1, 100, 100)"),
                    { QString(id + QStringLiteral("-l%1").arg(line)), id,
                        QString(prefix + QStringLiteral("-p%1").arg(i % 50)) });
        }
        transaction.commit();
    }

    // The books as a file of their own, with nothing left in a write-ahead log.
    void closeBooks()
    {
        DatabaseHelper::waitForBackgroundWork();
        helper().closeAndReset();
    }
};

TEST_F(ZipRestoreKillTest, AKilledRestoreLeavesTheBooksAsTheyWereOrAsTheBackupHoldsThem)
{
    // The backup: another shop of 2,000 sales, whose file then goes (with its vault, so
    // nothing heals it back).
    addShop(QStringLiteral("new"), 2000);
    const QString zipPath = tempPath(QStringLiteral("backup.zip"));
    {
        QFile file(zipPath);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(pack().zipBytes);
    }
    {
        const QString path = db()->path();
        closeBooks();
        QFile::remove(path);
        db::removeCompanions(path);
        QFile::remove(vaultPath());
    }

    // The books the child restores over (the child, like this test, is signed in as nobody).
    addShop(QStringLiteral("old"), 2000);
    const QString before = businessDump(*db());
    const QString booksPath = db()->path();
    closeBooks();
    const QString templatePath = tempPath(QStringLiteral("before.db"));
    ASSERT_TRUE(QFile::copy(booksPath, templatePath));

    // The children work in lanes side by side, each in account folders of its own.
    const QString booksInBase = QDir(localBase()).relativeFilePath(booksPath);
    const auto laneBase = [&](int lane, const char *kind) {
        return tempPath(QStringLiteral("lane%1/").arg(lane) + QLatin1String(kind));
    };
    const auto putBack = [&](int lane) {
        const QString books = QDir(laneBase(lane, "local")).filePath(booksInBase);
        QDir().mkpath(QFileInfo(books).absolutePath());
        QFile::remove(books);
        db::removeCompanions(books);
        QFile::remove(books + QStringLiteral(".pre_restore.bak"));
        return QFile::copy(templatePath, books) ? books : QString();
    };
    const auto startChild = [&](QProcess &child, int lane) {
        child.start(
            QStringLiteral(TARVELLO_RESTORE_CHILD), { laneBase(lane, "local"), laneBase(lane, "roaming"), zipPath });
        QByteArray output;
        while (!output.contains("ready\n") && child.waitForReadyRead(30000))
            output += child.readAllStandardOutput();
        return output.contains("ready\n");
    };
    const auto dumpOf = [](const QString &path) {
        auto books = sqlite::DatabaseFactory::open(path, sqlite::OpenMode::ReadWrite);
        return std::make_pair(books->scalar(QStringLiteral("PRAGMA integrity_check")).toString(), businessDump(*books));
    };

    // One restore to its end gives the books after, and how long a restore takes.
    QString after;
    qint64 duration = 0;
    {
        const QString books = putBack(0);
        ASSERT_FALSE(books.isEmpty());
        QProcess child;
        ASSERT_TRUE(startChild(child, 0)) << child.readAllStandardError().constData();
        QElapsedTimer timer;
        timer.start();
        ASSERT_TRUE(child.waitForFinished(120000));
        duration = timer.elapsed();
        ASSERT_TRUE(child.readAllStandardOutput().contains("done"));
        after = dumpOf(books).second;
    }
    ASSERT_NE(after, before);

    const int runs = configuredRuns();
    constexpr int kLanes = 4;
    std::atomic<int> nextRun { 0 };
    std::atomic<int> beforeSeen { 0 };
    std::atomic<int> afterSeen { 0 };
    std::atomic<int> done { 0 };
    QStringList failures;
    QMutex failuresMutex;
    const auto lane = [&](int number) {
        QRandomGenerator random(20260402 + quint32(number));
        for (int run = nextRun++; run < runs; run = nextRun++) {
            const auto fail = [&](const QString &why) {
                QMutexLocker guard(&failuresMutex);
                failures << QStringLiteral("run %1: %2").arg(run).arg(why);
            };
            const QString books = putBack(number);
            QProcess child;
            if (books.isEmpty() || !startChild(child, number)) {
                fail(QStringLiteral("the child did not start"));
                return;
            }
            // A random point of the restore. Lanes side by side slow each restore down, so
            // the points span twice the time one restore alone takes.
            QThread::usleep(ulong(random.bounded(qint64(duration * 2000 + 1))));
            child.kill(); // SIGKILL
            child.waitForFinished();
            const auto [check, now] = dumpOf(books);
            if (check != QLatin1String("ok"))
                fail(QStringLiteral("integrity check: ") + check);
            if (now == before)
                ++beforeSeen;
            else if (now == after)
                ++afterSeen;
            else
                fail(QStringLiteral("the books are a mixture"));
            const QString copy = books + QStringLiteral(".pre_restore.bak");
            if (QFile::exists(copy)) {
                auto kept = sqlite::DatabaseFactory::open(copy, sqlite::OpenMode::ReadOnly);
                if (kept->scalar(QStringLiteral("PRAGMA integrity_check")).toString() != QLatin1String("ok"))
                    fail(QStringLiteral("the pre-restore copy fails its integrity check"));
            }
            ++done;
            QMutexLocker guard(&failuresMutex);
            if (!failures.isEmpty())
                return;
        }
    };
    std::vector<std::thread> lanes;
    for (int i = 0; i < kLanes; ++i)
        lanes.emplace_back(lane, i);
    for (std::thread &thread : lanes)
        thread.join();

    EXPECT_TRUE(failures.isEmpty()) << failures.join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(done.load(), runs);
    std::printf("restore kill runs: %d (books before: %d, after: %d; one restore %lld ms)\n", done.load(),
        beforeSeen.load(), afterSeen.load(), static_cast<long long>(duration));
    RecordProperty("kill_runs", done.load());
    EXPECT_GT(beforeSeen.load(), 0);
    EXPECT_GT(afterSeen.load(), 0);
}

} // namespace
