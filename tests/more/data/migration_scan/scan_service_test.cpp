// The Stage-1 scan on in-memory Windows-style trees: which folders are walked and which files
// registered, the result it returns, and how it survives folders and files that fail.
#include "more/data/migration_scan_service.h"

#include "core/platform/file_system.h"
#include "core/platform/memory_file_system.h"
#include "core/platform/windows_path.h"
#include "scan_fixtures.h"
#include "support/test_support.h"

#include <algorithm>

using namespace tarvello;
using namespace tarvello::test;

namespace {

const QString kPrivacyWarning = QStringLiteral("Privacy scope: personal libraries and cloud-sync folders were skipped "
                                               "by default. Select a specific ERP data folder if it is stored there.");

// One computer's drives: system folders, a profile with personal and program folders, vendor
// folders and an old books drive.
void buildComputer(MemoryFileSystem &fs)
{
    const char *files[] = {
        R"(C:\Windows\System32\config.dat)",
        R"(C:\$Recycle.Bin\S-1-5-21\ITEM.DBF)",
        R"(C:\Users\asha\shop.csv)",
        R"(C:\Users\asha\Documents\letter.txt)",
        R"(C:\Users\asha\Documents\Photos2019\img.dat)",
        R"(C:\Users\asha\Documents\Marg ERP\ITEM.DBF)",
        R"(C:\Users\asha\Projects\plan.csv)",
        R"(C:\Users\asha\Marg Backup\ledger.csv)",
        R"(C:\Users\asha\AppData\Local\Programs\readme.txt)",
        R"(C:\Users\asha\AppData\Local\Programs\Marg\PARTY.DBF)",
        R"(C:\Users\asha\AppData\Local\Temp\cache.dat)",
        R"(C:\TallyPrime\Data\company.tsf)",
        R"(C:\Temp\company.tsf)",
        R"(C:\Temp2\company.tsf)",
        R"(C:\Temp2\export.xml)",
        R"(D:\Old Books\Photos\x.dat)",
        R"(D:\Old Books\Marg\Photos\y.dat)",
        R"(D:\Old Books\Windows\z.dat)",
        R"(D:\Old Books\Ledgers\notes.log)",
        R"(D:\Old Books\Ledgers\node_modules\pkg.json)",
    };
    for (const char *path : files)
        fs.addFile(q(path), csvTable());
}

} // namespace

TEST(MigrationScan, WalksAndRegistersByThePrivacyAndVendorRules)
{
    enum Expect { walked, notWalked, registered, notRegistered };
    const struct
    {
        const char *root;
        const char *source;
        const char *path;
        Expect expect;
    } cases[] = {
        // C:\ for Marg.
        { R"(C:\)", "Marg ERP", R"(C:\Windows)", notWalked },
        { R"(C:\)", "Marg ERP", R"(C:\$Recycle.Bin)", notWalked },
        { R"(C:\)", "Marg ERP", R"(C:\Users\asha\Documents)", walked },
        { R"(C:\)", "Marg ERP", R"(C:\Users\asha\Documents\letter.txt)", notRegistered },
        { R"(C:\)", "Marg ERP", R"(C:\Users\asha\Documents\Photos2019)", notWalked },
        { R"(C:\)", "Marg ERP", R"(C:\Users\asha\Projects)", notWalked },
        { R"(C:\)", "Marg ERP", R"(C:\Users\asha\Documents\Marg ERP)", walked },
        { R"(C:\)", "Marg ERP", R"(C:\Users\asha\Documents\Marg ERP\ITEM.DBF)", registered },
        { R"(C:\)", "Marg ERP", R"(C:\Users\asha\AppData\Local\Programs)", walked },
        { R"(C:\)", "Marg ERP", R"(C:\Users\asha\AppData\Local\Programs\readme.txt)", notRegistered },
        { R"(C:\)", "Marg ERP", R"(C:\Users\asha\AppData\Local\Programs\Marg\PARTY.DBF)", registered },
        { R"(C:\)", "Marg ERP", R"(C:\Users\asha\AppData\Local\Temp)", notWalked },
        // C:\ for Tally: an unknown extension in a vendor folder is registered at once, in
        // another folder only beside a file of the Tally set.
        { R"(C:\)", "Tally", R"(C:\TallyPrime\Data\company.tsf)", registered },
        { R"(C:\)", "Tally", R"(C:\Temp\company.tsf)", notRegistered },
        { R"(C:\)", "Tally", R"(C:\Temp2\company.tsf)", registered },
        { R"(C:\)", "Tally", R"(C:\Temp2\export.xml)", registered },
        // D:\Old Books: everything but system and personal folders, every file.
        { R"(D:\Old Books)", "Marg ERP", R"(D:\Old Books\Photos)", notWalked },
        { R"(D:\Old Books)", "Marg ERP", R"(D:\Old Books\Windows)", notWalked },
        { R"(D:\Old Books)", "Marg ERP", R"(D:\Old Books\Ledgers\node_modules)", notWalked },
        { R"(D:\Old Books)", "Marg ERP", R"(D:\Old Books\Marg\Photos\y.dat)", registered },
        { R"(D:\Old Books)", "Marg ERP", R"(D:\Old Books\Ledgers\notes.log)", registered },
        // C:\Users\<user> as the root.
        { R"(C:\Users\asha)", "Marg ERP", R"(C:\Users\asha\shop.csv)", notRegistered },
        { R"(C:\Users\asha)", "Marg ERP", R"(C:\Users\asha\Marg Backup\ledger.csv)", registered },
        { R"(C:\Users\asha)", "Marg ERP", R"(C:\Users\asha\Documents)", walked },
        { R"(C:\Users\asha)", "Marg ERP", R"(C:\Users\asha\Documents\letter.txt)", notRegistered },
        { R"(C:\Users\asha)", "Marg ERP", R"(C:\Users\asha\Projects)", notWalked },
    };
    for (const auto &c : cases) {
        MemoryFileSystem fs;
        buildComputer(fs);
        scanTree(fs, q(c.root), q(c.source));
        const QString path = q(c.path);
        switch (c.expect) {
        case walked:
            EXPECT_TRUE(wasListed(fs, path)) << c.path << " from " << c.root;
            break;
        case notWalked:
            EXPECT_FALSE(wasListed(fs, path)) << c.path << " from " << c.root;
            break;
        case registered:
            EXPECT_EQ(fs.openCount(path), 1) << c.path << " from " << c.root;
            break;
        case notRegistered:
            EXPECT_EQ(fs.openCount(path), 0) << c.path << " from " << c.root;
            break;
        }
    }
}

TEST(MigrationScan, HomeStandsInForUsersOnPosixPaths)
{
    MemoryFileSystem fs;
    fs.addFile(q("/home/asha/Documents/letter.csv"), csvTable());
    fs.addFile(q("/home/asha/Documents/Photos/item.csv"), csvTable());
    fs.addFile(q("/home/asha/projects/item.csv"), csvTable());
    fs.addFile(q("/home/asha/Documents/marg/item.csv"), csvTable());
    scanTree(fs, q("/"), q("Marg ERP"));
    EXPECT_TRUE(wasListed(fs, q("/home/asha/Documents")));
    EXPECT_EQ(fs.openCount(q("/home/asha/Documents/letter.csv")), 0);
    EXPECT_FALSE(wasListed(fs, q("/home/asha/Documents/Photos")));
    EXPECT_FALSE(wasListed(fs, q("/home/asha/projects")));
    EXPECT_EQ(fs.openCount(q("/home/asha/Documents/marg/item.csv")), 1);
}

TEST(MigrationScan, ReturnsTheScoredFoldersWithTheirManifest)
{
    MemoryFileSystem fs;
    const QDateTime modified(QDate(2024, 3, 31), QTime(18, 30), Qt::UTC);
    fs.addFile(q(R"(D:\Books\Marg\Company\ITEM.DBF)"), dbfTable(0x03, { q("ITEM_NAME"), q("QTY") }), modified);
    fs.addFile(q(R"(D:\Books\Marg\Company\PARTY.DBF)"), dbfTable(0x03, { q("PARTYNAME") }), modified);
    fs.addFile(q(R"(D:\Books\Marg\Company\item.csv)"), csvTable(), modified);
    fs.addFile(q(R"(D:\Books\Marg\Company\notes.log)"), "started\n", modified);
    fs.addFile(q(R"(D:\Books\Misc\readme.txt)"), "nothing here\n");
    fs.addFile(q(R"(D:\Books\top.bin)"), opaqueBytes());

    QList<qint64> progress;
    const MigrationScanResult result = scanTree(fs, q(R"(D:/Books/)"), q("Marg ERP"), &progress);
    EXPECT_EQ(result.sourceName, q("Marg ERP"));
    EXPECT_EQ(result.scannedFileCount, 6);
    EXPECT_EQ(result.scannedDirectoryCount, 4);
    EXPECT_EQ(result.candidateFileCount, 6);
    EXPECT_FALSE(result.isPartial);
    EXPECT_EQ(progress, QList<qint64> { 6 });

    ASSERT_EQ(result.candidates.size(), 1u);
    const MigrationLocationCandidate &candidate = result.candidates.front();
    EXPECT_EQ(candidate.directoryPath, q(R"(D:\Books\Marg\Company)"));
    EXPECT_EQ(candidate.dataFormat, q("Possible Marg CSV export"));
    EXPECT_EQ(candidate.relevantFileCount, 4);

    // Only the files of kept candidates, by relative path.
    QStringList paths;
    for (const MigrationScannedFile &file : result.files)
        paths << file.relativePath;
    EXPECT_EQ(paths,
        QStringList({ q(R"(Marg\Company\ITEM.DBF)"), q(R"(Marg\Company\PARTY.DBF)"), q(R"(Marg\Company\item.csv)"),
            q(R"(Marg\Company\notes.log)") }));
    const MigrationScannedFile &log = result.files.back();
    EXPECT_EQ(log.format, q("LOG"));
    EXPECT_EQ(log.classification, q("LOG file · extension unknown to the scanner"));
    EXPECT_EQ(log.sizeBytes, 8);
    EXPECT_EQ(log.modifiedAtUtc, q("2024-03-31T18:30:00.000Z"));
    EXPECT_EQ(result.warnings, QStringList { kPrivacyWarning });
}

TEST(MigrationScan, ReadsTheFirstBytesOfARegisteredFileOnce)
{
    MemoryFileSystem fs;
    const char *files[] = { R"(D:\Marg\Company\ITEM.DBF)", R"(D:\Marg\Company\PARTY.DBF)",
        R"(D:\Marg\Company\item.csv)", R"(D:\Marg\Company\ITEM.FPT)" };
    fs.addFile(q(files[0]), dbfTable(0x03, { q("ITEM_NAME") }));
    fs.addFile(q(files[1]), dbfTable(0x03, { q("PARTYNAME") }));
    fs.addFile(q(files[2]), csvTable());
    fs.addFile(q(files[3]), opaqueBytes());
    const MigrationScanResult result = scanTree(fs, q(R"(D:\Marg)"), q("Marg ERP"));
    ASSERT_EQ(result.candidates.size(), 1u);
    EXPECT_EQ(result.files.size(), 4u);
    for (const char *path : files)
        EXPECT_EQ(fs.openCount(q(path)), 1) << path;
    EXPECT_EQ(fs.totalOpenCount(), 4);
}

TEST(MigrationScan, TwoNamesThatDifferOnlyInCaseAreTwoFiles)
{
    MemoryFileSystem fs(Qt::CaseSensitive);
    fs.addFile(q(R"(D:\Books\Marg\Item.dbf)"), dbfTable(0x03, { q("ITEM_NAME") }));
    fs.addFile(q(R"(D:\Books\Marg\item.dbf)"), dbfTable(0x03, { q("QTY") }));
    fs.addFile(q(R"(D:\Books\marg\party.dbf)"), dbfTable(0x03, { q("PARTYNAME") }));
    const MigrationScanResult result = scanTree(fs, q(R"(D:\Books)"), q("Marg ERP"));
    EXPECT_EQ(result.candidateFileCount, 3);
    EXPECT_EQ(result.scannedDirectoryCount, 3);
    ASSERT_EQ(result.candidates.size(), 2u);
    QStringList paths;
    for (const MigrationScannedFile &file : result.files)
        paths << file.relativePath;
    EXPECT_EQ(paths, QStringList({ q(R"(Marg\Item.dbf)"), q(R"(Marg\item.dbf)"), q(R"(marg\party.dbf)") }));
}

TEST(MigrationScan, DurudaBackupIsFoundUnderItsOwnName)
{
    MemoryFileSystem fs;
    fs.addFile(q(R"(C:\Users\asha\Documents\Duruda\company.vyb)"), opaqueBytes());
    const MigrationScanResult result = scanTree(fs, q(R"(C:\)"), q("Duruda"));
    ASSERT_EQ(result.candidates.size(), 1u);
    EXPECT_EQ(result.candidates.front().score, 56); // 18 + 34 ("duruda") + 4 ("company")
    ASSERT_EQ(result.files.size(), 1u);
    EXPECT_EQ(result.files.front().classification, q("Duruda backup candidate · contents not opened"));
    EXPECT_EQ(result.files.front().relativePath, q(R"(Users\asha\Documents\Duruda\company.vyb)"));
}

TEST(MigrationScan, DeniedAndFailingFoldersWarnAndTheWalkGoesOn)
{
    MemoryFileSystem fs;
    fs.addFile(q(R"(D:\Shop\Denied\ITEM.DBF)"), dbfTable(0x03, { q("ITEM_NAME") }));
    fs.addFile(q(R"(D:\Shop\Failing\a.csv)"), csvTable());
    fs.addFile(q(R"(D:\Shop\Failing\b.csv)"), csvTable());
    fs.addFile(q(R"(D:\Shop\Marg\ITEM.DBF)"), dbfTable(0x03, { q("ITEM_NAME") }));
    fs.denyAccess(q(R"(D:\Shop\Denied)"));
    fs.failWithIoError(q(R"(D:\Shop\Failing)"), 1);

    const MigrationScanResult result = scanTree(fs, q(R"(D:\Shop)"), q("Marg ERP"));
    EXPECT_TRUE(result.isPartial);
    EXPECT_EQ(result.scannedDirectoryCount, 4);
    EXPECT_EQ(result.scannedFileCount, 2); // a.csv, then the failure; then Marg's table
    ASSERT_EQ(result.candidates.size(), 1u);
    EXPECT_EQ(result.candidates.front().directoryPath, q(R"(D:\Shop\Marg)"));
    EXPECT_EQ(result.warnings,
        QStringList({ q("Some folders were skipped because Windows denied access."),
            q("Some files or folders could not be read."),
            q("At least one location was unreadable; results are partial."), kPrivacyWarning }));
}

TEST(MigrationScan, AFileThatVanishesEndsItsFolderWithAWarning)
{
    MemoryFileSystem fs;
    fs.addFile(q(R"(D:\Shop\Marg\gone.dbf)"), dbfTable(0x03, { q("ITEM_NAME") }));
    fs.addFile(q(R"(D:\Shop\Marg\ITEM.DBF)"), dbfTable(0x03, { q("ITEM_NAME") }));
    fs.vanishAfterListing(q(R"(D:\Shop\Marg\gone.dbf)"));
    const MigrationScanResult result = scanTree(fs, q(R"(D:\Shop)"), q("Marg ERP"));
    EXPECT_TRUE(result.isPartial);
    // The vanished file counts as registered, but it ends the folder's registration.
    EXPECT_EQ(result.candidateFileCount, 1);
    EXPECT_TRUE(result.files.empty());
    EXPECT_EQ(fs.openCount(q(R"(D:\Shop\Marg\ITEM.DBF)")), 0);
    EXPECT_EQ(result.warnings.first(), q("Some files or folders could not be read."));
}

TEST(MigrationScan, ADeviceErrorInARegisteredFileCostsItsFolderTheCandidate)
{
    MemoryFileSystem fs;
    fs.addFile(q(R"(D:\Shop\Marg\ITEM.DBF)"), dbfTable(0x03, { q("ITEM_NAME") }));
    fs.addFile(q(R"(D:\Shop\Marg\PARTY.DBF)"), dbfTable(0x03, { q("PARTYNAME") }));
    fs.failWithIoError(q(R"(D:\Shop\Marg\PARTY.DBF)"));
    fs.addFile(q(R"(D:\Shop\Marg2\ITEM.DBF)"), dbfTable(0x03, { q("ITEM_NAME") }));
    const MigrationScanResult result = scanTree(fs, q(R"(D:\Shop)"), q("Marg ERP"));
    ASSERT_EQ(result.candidates.size(), 1u);
    EXPECT_EQ(result.candidates.front().directoryPath, q(R"(D:\Shop\Marg2)"));
    EXPECT_EQ(result.warnings,
        QStringList({ q("Some files or folders could not be read."), q("Some database signatures could not be read."),
            q("At least one location was unreadable; results are partial."), kPrivacyWarning }));
}

TEST(MigrationScan, ARootThatIsGoneRaisesTheUnavailableError)
{
    MemoryFileSystem fs;
    fs.addFolder(q(R"(E:\Books)"));
    const MigrationFolderSelection picked(q(R"(E:\Books)"));
    fs.remove(q(R"(E:\)"));
    QList<qint64> progress;
    try {
        scanMigrationFolder(fs, picked, q("Tally"), [&](qint64 seen) { progress.append(seen); });
        ADD_FAILURE() << "scanned a removed drive";
    } catch (const FileSystemError &error) {
        EXPECT_EQ(error.message(), q("The selected drive or folder is no longer available."));
    }
    EXPECT_TRUE(progress.isEmpty());
    EXPECT_TRUE(fs.listedFolders().isEmpty());
}

// A folder of a shop's own exports, picked directly, under each of the three products: its
// readable files make it a candidate and are listed, whatever the product's clues say.
TEST(MigrationScan, APickedFolderOfPlainExportsIsACandidateUnderEverySource)
{
    MemoryFileSystem fs;
    fs.addFile(q(R"(D:\Shop exports\items.csv)"), csvTable());
    fs.addFile(q(R"(D:\Shop exports\parties.xlsx)"), zipBytes());
    fs.addFile(q(R"(D:\Shop exports\readme.txt)"), "exported from the old PC\n");
    fs.addFile(q(R"(D:\Letters\note.txt)"), "only prose here\n");
    fs.addFile(q(R"(D:\Letters\scan.bin)"), opaqueBytes());
    for (const QString &source : { q("Marg ERP"), q("Duruda"), q("Tally") }) {
        SCOPED_TRACE(source.toStdString());
        const MigrationScanResult result = scanTree(fs, q(R"(D:\Shop exports)"), source);
        ASSERT_EQ(result.candidates.size(), 1u);
        const MigrationLocationCandidate &candidate = result.candidates.front();
        EXPECT_EQ(candidate.directoryPath, q(R"(D:\Shop exports)"));
        EXPECT_EQ(candidate.software, source);
        EXPECT_GE(candidate.relevantFileCount, 2);
        QStringList paths;
        for (const MigrationScannedFile &file : result.files)
            paths << file.relativePath;
        EXPECT_TRUE(paths.contains(q("items.csv"))) << paths.join(q(", ")).toStdString();
        EXPECT_TRUE(paths.contains(q("parties.xlsx"))) << paths.join(q(", ")).toStdString();

        // A picked folder of prose and opaque bytes stays without a candidate or files.
        const MigrationScanResult letters = scanTree(fs, q(R"(D:\Letters)"), source);
        EXPECT_TRUE(letters.candidates.empty());
        EXPECT_TRUE(letters.files.empty());
    }
}

// Cloud folders named after their account, a profile moved off C:\Users, a browser's profile
// store and the administrator's home on POSIX are kept out of a whole-drive scan; the product's
// own folders in and beside them are still read.
TEST(MigrationScan, SyncFoldersRelocatedProfilesAndRootsHomeStayPrivate)
{
    enum Expect { walked, notWalked, registered, notRegistered };
    const struct
    {
        const char *root;
        const char *path;
        Expect expect;
    } cases[] = {
        { R"(G:\)", R"(G:\My Drive)", notWalked },
        { R"(G:\)", R"(G:\Marg Data\ITEM.DBF)", registered },
        { R"(D:\)", R"(D:\OneDrive - Firm)", notWalked },
        { R"(D:\)", R"(D:\Google Drive (asha))", notWalked },
        { R"(D:\)", R"(D:\Dropbox (Personal))", notWalked },
        { R"(D:\)", R"(D:\OneDrive - Marg books\ITEM.DBF)", registered },
        { R"(D:\)", R"(D:\Profiles\asha\ledger.csv)", notRegistered },
        { R"(D:\)", R"(D:\Profiles\asha\AppData\Local\Google)", notWalked },
        { R"(D:\)", R"(D:\Profiles\asha\Projects)", notWalked },
        { R"(D:\)", R"(D:\Profiles\asha\Marg ERP\ITEM.DBF)", registered },
        { R"(D:\)", R"(D:\Browsers\User Data\Default)", notWalked },
        { R"(D:\)", R"(D:\Browsers\User Data\Local State)", notRegistered },
        { R"(D:\)", R"(D:\Books\Marg\ITEM.DBF)", registered },
        { "/", "/root/.ssh", notWalked },
        { "/", "/root/marg/item.csv", registered },
        { "/", "/srv/marg/item.csv", registered },
    };
    MemoryFileSystem fs;
    const QByteArray dbf = dbfTable(0x03, { q("ITEM_NAME") });
    fs.addFile(q(R"(G:\My Drive\Marg\ITEM.DBF)"), dbf);
    fs.addFile(q(R"(G:\My Drive\ledger.csv)"), csvTable());
    fs.addFile(q(R"(G:\Marg Data\ITEM.DBF)"), dbf);
    fs.addFile(q(R"(D:\OneDrive - Firm\Marg\ITEM.DBF)"), dbf);
    fs.addFile(q(R"(D:\Google Drive (asha)\ledger.csv)"), csvTable());
    fs.addFile(q(R"(D:\Dropbox (Personal)\ledger.csv)"), csvTable());
    fs.addFile(q(R"(D:\OneDrive - Marg books\ITEM.DBF)"), dbf);
    fs.addFile(q(R"(D:\Profiles\asha\NTUSER.DAT)"), opaqueBytes());
    fs.addFile(q(R"(D:\Profiles\asha\ledger.csv)"), csvTable());
    fs.addFile(q(R"(D:\Profiles\asha\AppData\Local\Google\Chrome\Login Data)"), sqliteBytes());
    fs.addFile(q(R"(D:\Profiles\asha\Projects\plan.csv)"), csvTable());
    fs.addFile(q(R"(D:\Profiles\asha\Marg ERP\ITEM.DBF)"), dbf);
    fs.addFile(q(R"(D:\Browsers\User Data\Local State)"), "{\"profile\":{}}");
    fs.addFile(q(R"(D:\Browsers\User Data\Default\Cookies)"), sqliteBytes());
    fs.addFile(q(R"(D:\Books\Marg\ITEM.DBF)"), dbf);
    fs.addFile(q("/root/.ssh/id_ed25519"), "-----BEGIN OPENSSH PRIVATE KEY-----\n");
    fs.addFile(q("/root/marg/item.csv"), csvTable());
    fs.addFile(q("/srv/marg/item.csv"), csvTable());
    for (const char *root : { R"(G:\)", R"(D:\)", "/" })
        scanTree(fs, q(root), q("Marg ERP"));
    for (const auto &c : cases) {
        const QString path = q(c.path);
        switch (c.expect) {
        case walked:
            EXPECT_TRUE(wasListed(fs, path)) << c.path;
            break;
        case notWalked:
            EXPECT_FALSE(wasListed(fs, path)) << c.path;
            break;
        case registered:
            EXPECT_GE(fs.openCount(path), 1) << c.path;
            break;
        case notRegistered:
            EXPECT_EQ(fs.openCount(path), 0) << c.path;
            break;
        }
    }
}
