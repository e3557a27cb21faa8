// The Stage-1 scan on a real temporary tree through this machine's file system: link loops,
// an unreadable folder and names that differ only in case.
#include "more/data/migration_scan_service.h"

#include "core/platform/file_system.h"
#include "scan_fixtures.h"
#include "support/test_support.h"

#include <QtCore/QDir>
#include <QtCore/QFile>

#include <dirent.h>
#include <linux/capability.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <thread>

using namespace tarvello;
using namespace tarvello::test;

namespace {

class RealTreeScanTest : public PlatformTest
{
protected:
    void SetUp() override
    {
        PlatformTest::SetUp();
        root = QDir(tempDir.path()).canonicalPath() + q("/books");
        QDir().mkpath(root);
    }
    void TearDown() override
    {
        // Let the temporary folder remove what a test locked.
        chmod(QFile::encodeName(root + q("/Locked")).constData(), 0700);
        PlatformTest::TearDown();
    }

    void write(const QString &relative, const QByteArray &content)
    {
        const QString path = root + QLatin1Char('/') + relative;
        QDir().mkpath(QFileInfo(path).absolutePath());
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(content);
    }
    void link(const char *target, const QString &relative)
    {
        ASSERT_EQ(symlink(target, QFile::encodeName(root + QLatin1Char('/') + relative).constData()), 0);
    }
    MigrationScanResult scan() { return scanMigrationFolder(MigrationFolderSelection(root), q("Marg ERP"), {}); }

    QString root;
};

// Drops this thread's power to read past file permissions (a root test run has it), so a
// folder without permissions is unreadable here as it is for a user.
bool dropPermissionOverrides()
{
    __user_cap_header_struct header { _LINUX_CAPABILITY_VERSION_3, 0 };
    __user_cap_data_struct data[2] {};
    if (syscall(SYS_capget, &header, data) != 0)
        return false;
    for (const int capability : { CAP_DAC_OVERRIDE, CAP_DAC_READ_SEARCH }) {
        const auto bit = 1u << (capability % 32);
        data[capability / 32].effective &= ~bit;
    }
    return syscall(SYS_capset, &header, data) == 0;
}

bool canList(const QString &folder)
{
    DIR *dir = opendir(QFile::encodeName(folder).constData());
    if (dir)
        closedir(dir);
    return dir != nullptr;
}

} // namespace

TEST_F(RealTreeScanTest, LinkLoopsAreNeverFollowed)
{
    write(q("Marg/ITEM.DBF"), dbfTable(0x03, { q("ITEM_NAME") }));
    link("..", q("Marg/up"));
    link(".", q("Marg/self"));
    link("ITEM.DBF", q("Marg/COPY.DBF"));
    link("loop-b", q("Marg/loop-a"));
    link("loop-a", q("Marg/loop-b"));

    const MigrationScanResult result = scan();
    EXPECT_EQ(result.scannedDirectoryCount, 2);
    EXPECT_EQ(result.scannedFileCount, 1);
    EXPECT_EQ(result.candidateFileCount, 1);
    EXPECT_FALSE(result.isPartial);
    ASSERT_EQ(result.files.size(), 1u);
    EXPECT_EQ(result.files.front().relativePath, q("Marg/ITEM.DBF"));
    EXPECT_EQ(result.candidates.front().directoryPath, root + q("/Marg"));
}

TEST_F(RealTreeScanTest, AnUnreadableFolderEndsTheScanPartialWithItsWarning)
{
    write(q("Locked/ITEM.DBF"), dbfTable(0x03, { q("ITEM_NAME") }));
    write(q("Marg/ITEM.DBF"), dbfTable(0x03, { q("ITEM_NAME") }));
    ASSERT_EQ(chmod(QFile::encodeName(root + q("/Locked")).constData(), 0), 0);

    std::optional<MigrationScanResult> result;
    bool locked = false;
    std::thread worker([&] {
        // Not access(): it checks with the permitted powers, not the effective ones.
        locked = dropPermissionOverrides() && !canList(root + q("/Locked"));
        if (locked)
            result = scan();
    });
    worker.join();
    if (!locked)
        GTEST_SKIP() << "this machine cannot make a folder unreadable";

    ASSERT_TRUE(result);
    EXPECT_TRUE(result->isPartial);
    EXPECT_TRUE(result->warnings.contains(q("Some folders were skipped because Windows denied access.")));
    EXPECT_TRUE(result->warnings.contains(q("At least one location was unreadable; results are partial.")));
    ASSERT_EQ(result->candidates.size(), 1u);
    EXPECT_EQ(result->candidates.front().directoryPath, root + q("/Marg"));
}

TEST_F(RealTreeScanTest, NamesThatDifferOnlyInCaseAreAllScanned)
{
    write(q("Marg/Item.dbf"), dbfTable(0x03, { q("ITEM_NAME") }));
    write(q("Marg/item.dbf"), dbfTable(0x03, { q("QTY") }));
    write(q("marg/party.dbf"), dbfTable(0x03, { q("PARTYNAME") }));

    const MigrationScanResult result = scan();
    EXPECT_EQ(result.scannedDirectoryCount, 3);
    EXPECT_EQ(result.candidateFileCount, 3);
    EXPECT_EQ(result.candidates.size(), 2u);
    EXPECT_EQ(result.files.size(), 3u);
}
