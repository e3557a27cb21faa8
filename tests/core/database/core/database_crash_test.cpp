// A process killed in the middle of a write burst or of a vault copy leaves a database
// that opens, passes its integrity check and holds every committed write.
#include "database_test_support.h"

#include <QtCore/QFileInfo>
#include <QtCore/QProcess>

#include <nlohmann/json.hpp>

namespace tarvello::test {
namespace {

// Starts the child writer on the test's own folders, follows its output and kills it in mid-work,
// then opens the database it left. The last number read from the child sets how many rows must be
// found. The suite runs once for plain writes and once for vault copies.
class DatabaseCrashTest : public DatabaseTest, public testing::WithParamInterface<const char *>
{
};

TEST_P(DatabaseCrashTest, KilledWriterLosesNoCommittedWrite)
{
    const QString mode = QString::fromLatin1(GetParam());
    QProcess child;
    child.start(QStringLiteral(TARVELLO_CRASH_CHILD), { mode, localBase(), roamingBase() });
    ASSERT_TRUE(child.waitForStarted());
    int lastCommitted = -1;
    int copies = 0;
    QByteArray pending;
    // Kill during the third vault copy, or after 400 writes.
    while (child.state() == QProcess::Running) {
        // Half a minute without output ends the loop, so a stuck child cannot hang the test.
        if (!child.waitForReadyRead(30000))
            break;
        pending += child.readAllStandardOutput();
        bool kill = false;
        // A read may end in the middle of a line. From "12\n13\n1" the loop takes 12 and 13 and
        // leaves "1" for the next read.
        while (pending.contains('\n')) {
            const int end = int(pending.indexOf('\n'));
            const QByteArray line = pending.left(end);
            pending.remove(0, end + 1);
            if (line == "copy") {
                if (++copies == 3)
                    kill = true;
            } else {
                lastCommitted = line.toInt();
                if (mode == QLatin1String("writes") && lastCommitted >= 400)
                    kill = true;
            }
        }
        if (kill) {
            child.kill(); // SIGKILL
            break;
        }
    }
    child.waitForFinished();
    // Guards against a child that stopped early. In vault mode the third copy follows write 149.
    ASSERT_GE(lastCommitted, 100);

    auto database = db();
    EXPECT_EQ(database->scalar(QStringLiteral("PRAGMA integrity_check")).toString(), QStringLiteral("ok"));
    // Numbering starts at 0, so a last number of 400 means 401 rows. There may be more, as the
    // child goes on writing until the kill reaches it.
    EXPECT_GE(count(QStringLiteral("settings")), lastCommitted + 1);
    EXPECT_GE(count(QStringLiteral("products")), lastCommitted + 1);
    // Without a vault file the size is 0 and this check is skipped; vault mode demands the file
    // below.
    if (QFileInfo(vaultPath()).size() > 0) {
        auto vault = sqlite::DatabaseFactory::open(vaultPath(), sqlite::OpenMode::ReadOnly);
        EXPECT_EQ(vault->scalar(QStringLiteral("PRAGMA integrity_check")).toString(), QStringLiteral("ok"));
    }
    if (mode == QLatin1String("vault")) {
        EXPECT_GT(QFileInfo(vaultPath()).size(), 0);
    }
}

INSTANTIATE_TEST_SUITE_P(Modes, DatabaseCrashTest, testing::Values("writes", "vault"),
    [](const ::testing::TestParamInfo<const char *> &row) { return std::string(row.param); });

} // namespace
} // namespace tarvello::test
