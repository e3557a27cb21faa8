// Restoring a Drive backup file into the books: the guarded restore first, the older
// single-file kind only as a last resort and with the same care, and which books a
// connection may fill.
#include "backup_test_support.h"

#include "core/database/database_files.h"
#include "core/database/database_rows.h"
#include "core/platform/platform_services.h"
#include "core/platform/preference_store.h"
#include "core/utils/sha256.h"
#include "features/backup/data/drive_auth_exception.h"
#include "features/backup/data/drive_backup_auth.h"
#include "features/backup/data/drive_backup_service.h"
#include "features/backup/data/vps_sync_repository.h"
#include "features/backup/domain/drive_backup_backend.h"

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtTest/QTest>

#include <gtest/gtest.h>

using namespace tarvello;
using namespace tarvello::test;

namespace {

// What outcome() returns on success, so that one string comparison covers both a restore and a
// refusal.
const QString kRestored = QStringLiteral("restored");

// Sorted and joined with commas, so that the expected contents fit in one literal whatever order
// the rows were inserted in.
QString names(sqlite::Database &db)
{
    QStringList found;
    for (const sqlite::Row &row : db.select(QStringLiteral("SELECT name FROM products ORDER BY name")))
        found.append(row.value(0).toString());
    return found.join(QLatin1Char(','));
}

QByteArray fileBytes(const QString &path)
{
    QFile file(path);
    // A file that cannot be opened is recorded as a failure and then read as empty bytes, so the
    // caller's own checks still run.
    EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << path.toStdString();
    return file.readAll();
}

// Gives each test a Drive service over the fixture's own books, and builds archives of the older
// kind: a zip with a whole database file and, optionally, metadata.
class DriveBackupRestoreTest : public BackupTest
{
protected:
    void SetUp() override
    {
        BackupTest::SetUp();
        // Built after the base set-up because it takes the fixture's database helper.
        service = std::make_unique<DriveBackupService>(DriveBackupAuth::instance(), helper());
    }

    // Replaces the products with exactly these names. The id is the name in lower case, so two
    // names that differ only in case would collide.
    void putProducts(const QStringList &productNames)
    {
        runScript(QStringLiteral("DELETE FROM products;"));
        for (const QString &name : productNames)
            db()->execute(QStringLiteral("INSERT INTO products (id, name, created_at) VALUES (?, ?, '2026-03-01')"),
                { name.toLower(), name });
    }

    // A whole database file of the shop holding `productNames`, as the older version
    // packed it; the live books are left as they were.
    QByteArray olderShopFile(const QStringList &productNames)
    {
        // The names are remembered because the live books serve as the workshop: they are filled,
        // copied to a file and then filled again with what they held.
        const QString before = names(*db());
        putProducts(productNames);
        const QString path = tempPath(QStringLiteral("older.db"));
        db::copyDatabaseAtomically(*db(), path);
        // Splitting an empty string would give one empty name and so one nameless product, hence
        // the separate case. The names travel as one comma-joined string, so a product name here
        // must not contain a comma.
        putProducts(before.isEmpty() ? QStringList() : before.split(QLatin1Char(',')));
        return fileBytes(path);
    }

    static QByteArray olderArchive(const QByteArray &file, const std::optional<QByteArray> &metadata)
    {
        QList<std::pair<QString, QByteArray>> entries;
        // Without metadata there is no checksum to compare; the tests use this for files that
        // should be restored unchecked.
        if (metadata)
            entries.append({ QStringLiteral("metadata.json"), *metadata });
        entries.append({ QStringLiteral("dodozer.uz"), file });
        return zipOf(entries);
    }
    // The digest is that of the database file inside the archive, not of the archive.
    static QByteArray checksummed(const QString &digest)
    {
        return QByteArrayLiteral("{\"version\":1,\"checksum_sha256\":\"") + digest.toLatin1() + "\"}";
    }

    // "restored", the message of the refusal, or the other failure's text.
    QString outcome(const QByteArray &archive)
    {
        QFuture<void> restoring = service->restoreArchive(archive);
        // Waits with the event loop running, so that work the restore posts to this thread can
        // proceed; a plain blocking wait could hold it up.
        EXPECT_TRUE(QTest::qWaitFor([&] { return restoring.isFinished(); }, 30000));
        try {
            // A failed future throws its stored exception here, which is how the refusal's type
            // and message reach the handlers.
            restoring.waitForFinished();
        } catch (const DriveAuthException &refusal) {
            return refusal.message();
        } catch (const std::exception &error) {
            // The prefix keeps an unexpected failure from being taken for a refusal that happens
            // to have the same words.
            return QStringLiteral("failed: ") + QString::fromUtf8(error.what());
        }
        return kRestored;
    }

    QString databasePath() { return db()->path(); }
    // The restore keeps the replaced books beside the database under this name.
    QString preRestorePath() { return databasePath() + QStringLiteral(".pre_restore.bak"); }

    std::unique_ptr<DriveBackupService> service;
};

// The whole older road: the checksum matches, the file's products replace the live ones, and the
// replaced books can still be opened from the copy kept aside.
TEST_F(DriveBackupRestoreTest, AnOlderFileWithAMatchingChecksumReplacesTheBooksAndKeepsTheOldOnes)
{
    const QByteArray older
        = olderShopFile({ QStringLiteral("Atta"), QStringLiteral("Besan"), QStringLiteral("Chana") });
    // Shares no name with the older file, so either set of books can be recognised by its products
    // alone.
    putProducts({ QStringLiteral("Xylitol") });

    ASSERT_EQ(outcome(olderArchive(older, checksummed(Sha256::hexDigest(older)))), kRestored);

    EXPECT_EQ(names(*db()), QStringLiteral("Atta,Besan,Chana"));
    EXPECT_EQ(db()->scalar(QStringLiteral("PRAGMA integrity_check")).toString(), QStringLiteral("ok"));
    // Opened read-only, so that looking at the copy cannot change it.
    const auto kept = sqlite::DatabaseFactory::open(preRestorePath(), sqlite::OpenMode::ReadOnly);
    EXPECT_EQ(names(*kept), QStringLiteral("Xylitol"));
    // The scratch file is gone.
    const QStringList left = QFileInfo(databasePath()).dir().entryList({ QStringLiteral("*.incoming-*") });
    EXPECT_TRUE(left.isEmpty()) << left.join(QLatin1Char(' ')).toStdString();
}

// One row per file the older road must refuse, the books then untouched.
struct RefusedCase
{
    const char *name;
    QStringList olderProducts; // what the older file holds; the books hold four products
    // A function and not ready bytes, because the older file can be made only once the test's
    // database is open.
    std::function<QByteArray(const QByteArray &olderFile)> archive;
    const char *message;
};

// Has no metadata, so the checksum step has nothing to compare and the refusal must come from a
// later check.
QByteArray plainArchive(const QByteArray &file)
{
    return zipOf({ { QStringLiteral("dodozer.uz"), file } });
}

// Must stand above the table: both are built at program start in the order written, and the rows
// copy this list.
const QStringList kTwo { QStringLiteral("Atta"), QStringLiteral("Besan") };

// Takes the rows through WithParamInterface because the fixture already derives from a test class.
class OlderFileRefusedTest : public DriveBackupRestoreTest, public ::testing::WithParamInterface<RefusedCase>
{
};

// The rows cover the checks a file has to pass: the checksum, being a readable database with
// business tables and no triggers, having entries of one kind or the other, and not shrinking the
// books too far. The last two rows depend on the four products the test puts in the books: one
// incoming product against four is refused, and so is none.
const RefusedCase kRefused[] = {
    { "WrongChecksum", kTwo,
        [](const QByteArray &file) {
            // As long as a real SHA-256 hex digest, 64 characters, but not this file's, so it is
            // the comparison that fails and not the reading of the value. The metadata names no
            // version and the checksum still counts.
            return zipOf({ { QStringLiteral("metadata.json"),
                               QByteArrayLiteral("{\"checksum_sha256\":\"") + QByteArray(64, 'a') + "\"}" },
                { QStringLiteral("dodozer.uz"), file } });
        },
        "Checksum verification failed: Backup file is corrupt." },
    { "Garbage", kTwo, [](const QByteArray &) { return plainArchive(QByteArray(8192, 'x')); },
        "Invalid backup archive: dodozer.uz is not a valid business database." },
    { "TruncatedDatabase", kTwo, [](const QByteArray &file) { return plainArchive(file.left(file.size() / 2)); },
        "Invalid backup archive: dodozer.uz is not a valid business database." },
    { "DatabaseWithoutBusinessTables", kTwo,
        [](const QByteArray &) {
            // The row has no fixture to ask for a folder, so the file goes to the system's
            // temporary directory and is removed below once its bytes are read.
            const QString path = QDir::temp().filePath(QStringLiteral("tarvello-no-tables-") + db::newId());
            {
                // The inner block closes the database before its file is read, so that nothing is
                // still waiting to be written. The file is a sound SQLite database, which shows
                // that being readable is not enough.
                auto other = sqlite::DatabaseFactory::open(path);
                other->exec(QStringLiteral("CREATE TABLE notes (body TEXT); INSERT INTO notes VALUES ('hi');"));
            }
            const QByteArray bytes = fileBytes(path);
            QFile::remove(path);
            return plainArchive(bytes);
        },
        "Invalid backup archive: dodozer.uz is not a valid business database." },
    // Our books keep no triggers: one in the file would run inside the live books.
    { "FileWithATrigger", kTwo,
        [](const QByteArray &file) {
            const QString path = QDir::temp().filePath(QStringLiteral("tarvello-trigger-") + db::newId());
            writeFile(path, file);
            {
                // Starts from a good older file and adds only the trigger, so nothing else can be
                // the reason for the refusal. If it got into the books, the next invoice saved
                // would delete the products.
                auto other = sqlite::DatabaseFactory::open(path, sqlite::OpenMode::ReadWrite);
                other->exec(QStringLiteral("CREATE TRIGGER wipe AFTER INSERT ON invoices BEGIN DELETE FROM products; "
                                           "END;"));
            }
            const QByteArray bytes = fileBytes(path);
            QFile::remove(path);
            return plainArchive(bytes);
        },
        "Invalid backup archive: dodozer.uz is not a valid business database." },
    { "NeitherKind", kTwo,
        [](const QByteArray &) {
            // The metadata alone does not make an archive a backup: neither the current entries
            // nor the older database file is there.
            return zipOf({ { QStringLiteral("metadata.json"), QByteArrayLiteral("{}") },
                { QStringLiteral("notes.txt"), QByteArrayLiteral("hello") } });
        },
        "Invalid backup archive: missing JSON schemas or dodozer.uz." },
    // A file that has some current entries is a damaged current backup, not the older kind.
    { "SomeCurrentEntries", kTwo,
        [](const QByteArray &file) {
            // The database file in this archive is good, yet the single current entry must keep it
            // from being used.
            return zipOf(
                { { QStringLiteral("items.json"), QByteArrayLiteral("[]") }, { QStringLiteral("dodozer.uz"), file } });
        },
        "Invalid backup archive: missing JSON schemas or dodozer.uz." },
    { "FarFewerProducts", { QStringLiteral("Atta") }, plainArchive,
        "Anti-Downgrade Protection: Restore ABORTED! Local database has 4 products, but incoming backup only has 1 "
        "items." },
    { "EmptyOverRecords", {}, plainArchive,
        "Zero-Data Protection: Restore ABORTED! Backup contains 0 products while local database has active records." },
};

TEST_P(OlderFileRefusedTest, LeavesTheBooksAsTheyWere)
{
    const RefusedCase &row = GetParam();
    // The older file is built first, since building it refills the products; the four live ones
    // are put in afterwards.
    const QByteArray archive = row.archive(olderShopFile(row.olderProducts));
    putProducts({ QStringLiteral("Dal"), QStringLiteral("Ghee"), QStringLiteral("Jeera"), QStringLiteral("Kesar") });
    // The dump compares the whole database, so a change outside the products would be noticed too.
    const QString before = dumpDatabase(*db());

    EXPECT_EQ(outcome(archive), QString::fromUtf8(row.message));

    EXPECT_EQ(dumpDatabase(*db()), before);
    // No copy is kept aside either, which means that a refusal comes before the restore starts to
    // replace anything.
    EXPECT_FALSE(QFileInfo::exists(preRestorePath()));
}

INSTANTIATE_TEST_SUITE_P(Files, OlderFileRefusedTest, ::testing::ValuesIn(kRefused), CaseNamed {});

// Broken metadata counts as no checksum, not as a wrong one. The database file must still pass the
// other checks.
TEST_F(DriveBackupRestoreTest, MetadataThatIsNoJsonLeavesTheFileUncheckedButRestored)
{
    const QByteArray older = olderShopFile({ QStringLiteral("Atta") });
    putProducts({ QStringLiteral("Xylitol") });
    EXPECT_EQ(outcome(olderArchive(older, QByteArrayLiteral("not json {"))), kRestored);
    EXPECT_EQ(names(*db()), QStringLiteral("Atta"));
}

TEST_F(DriveBackupRestoreTest, AnOlderFileThatSaysItKeepsAWriteAheadLogIsRestored)
{
    QByteArray older = olderShopFile({ QStringLiteral("Atta") });
    // SQLite's header fills the first 100 bytes, so the two bytes changed below lie inside it.
    ASSERT_GE(older.size(), 100);
    // These two header bytes give the journal kind needed to write and to read the file. The value
    // 2 announces a write-ahead log, although the archive carries only the main file.
    older[18] = 2; // as a copy of a live file in WAL mode reads
    older[19] = 2;
    putProducts({ QStringLiteral("Xylitol") });
    EXPECT_EQ(outcome(olderArchive(older, std::nullopt)), kRestored);
    EXPECT_EQ(names(*db()), QStringLiteral("Atta"));
}

// A log belongs to one database file. Left beside the new file under the same name, it could put
// old pages into the restored books.
TEST_F(DriveBackupRestoreTest, TheOldFilesWriteAheadLogIsNeverReplayedOntoTheNewFile)
{
    const QByteArray older = olderShopFile({ QStringLiteral("Atta"), QStringLiteral("Besan") });
    putProducts({ QStringLiteral("Xylitol") });
    const QString path = databasePath();
    // Another connection keeps changes of the old file in its log, beside it.
    auto other = sqlite::DatabaseFactory::open(path, sqlite::OpenMode::ReadWrite);
    // With automatic checkpoints off, the product inserted next stays in the log and is not moved
    // into the main file.
    other->exec(QStringLiteral("PRAGMA journal_mode=WAL; PRAGMA wal_autocheckpoint=0;"));
    other->execute(
        QStringLiteral("INSERT INTO products (id, name, created_at) VALUES ('stale', 'Stale', '2026-03-01')"));
    // Makes sure that the log really holds something; otherwise the rest would pass without
    // testing anything.
    ASSERT_GT(db::fileLength(path + QStringLiteral("-wal")), 0);

    // The second connection is still open here, so the restore has to cope with a log that is in
    // use.
    ASSERT_EQ(outcome(olderArchive(older, std::nullopt)), kRestored);
    EXPECT_EQ(names(*db()), QStringLiteral("Atta,Besan"));

    // Both connections are closed so that the next check opens the file anew. A log that had
    // survived would show now, as a product named Stale or a failed integrity check.
    helper().closeAndReset();
    other.reset();
    EXPECT_EQ(names(*db()), QStringLiteral("Atta,Besan"));
    EXPECT_EQ(db()->scalar(QStringLiteral("PRAGMA integrity_check")).toString(), QStringLiteral("ok"));
    // The copy kept aside holds what the log held.
    const auto kept = sqlite::DatabaseFactory::open(preRestorePath(), sqlite::OpenMode::ReadOnly);
    // Stale was only ever in the log, so a copy of the main file's bytes alone would lack it.
    EXPECT_EQ(names(*kept), QStringLiteral("Stale,Xylitol"));
}

TEST_F(DriveBackupRestoreTest, ACurrentFileRefusedByAGuardSaysWhyAndNeverTakesTheOlderRoad)
{
    // One product on each side: the tests above show that the older road accepts such a swap. If
    // it were tried after the refusal, Besan would replace Atta and the dump would differ.
    putProducts({ QStringLiteral("Atta") });
    const QByteArray older = olderShopFile({ QStringLiteral("Besan") });
    // A current backup of no products, carrying an older database file as well.
    QList<std::pair<QString, QByteArray>> entries = { { QStringLiteral("items.json"), QByteArrayLiteral("[]") },
        { QStringLiteral("sales.json"), QByteArrayLiteral("[]") },
        { QStringLiteral("parties.json"), QByteArrayLiteral("[]") }, { QStringLiteral("dodozer.uz"), older } };
    const QString before = dumpDatabase(*db());

    // The digest lets the file get as far as the guard. The guard's own sentence must reach the
    // user, and the older database file in the same archive must be left alone.
    EXPECT_EQ(outcome(zipWithDigest(entries)),
        QStringLiteral("Zero-Data Protection: Restore ABORTED! Backup contains 0 products while local database has "
                       "active records."));
    EXPECT_EQ(dumpDatabase(*db()), before);
    // Without a digest the file cannot be checked: Drive restores only files it can check.
    EXPECT_EQ(outcome(zipOf(entries)),
        QStringLiteral(
            "This backup file cannot be verified: it carries no checksum of its contents. Nothing was restored."));
    // Compared again because the second attempt is refused for a different reason, the missing
    // digest, and must leave the books alone as well.
    EXPECT_EQ(dumpDatabase(*db()), before);
    EXPECT_EQ(names(*db()), QStringLiteral("Atta"));
}

TEST_F(DriveBackupRestoreTest, ACurrentFileIsRestoredThroughTheGuardedRestore)
{
    putProducts({ QStringLiteral("Atta"), QStringLiteral("Besan") });
    // Packed by the program itself, so the archive has the current entries and the digest the
    // guarded restore asks for.
    const PackagedBackupResult packed = pack();
    // Two products replaced by two others, so the count is the same and only the names can show
    // that the file was restored.
    putProducts({ QStringLiteral("Chana"), QStringLiteral("Dal") });
    EXPECT_EQ(outcome(packed.zipBytes), kRestored);
    EXPECT_EQ(names(*db()), QStringLiteral("Atta,Besan"));
}

// Restoring on connect is allowed only while the books are empty and were not marked as seen. The
// steps take these one at a time: neither, then the mark alone, then a product alone.
TEST_F(DriveBackupRestoreTest, ConnectingFillsOnlyBooksThisInstallationNeverHeld)
{
    const std::shared_ptr<DriveBackupBackend> backend = productionDriveBackupBackend();
    EXPECT_TRUE(backend->restoresOnConnect().result());

    // The mark is kept per shop; without a shop id it is stored under "local". The test has to
    // build the same key as the program.
    const QString shop = VpsSyncRepository().shopId().value_or(QString());
    platform::preferences().setValue(
        QStringLiteral("sync_books_seen/") + (shop.isEmpty() ? QStringLiteral("local") : shop), true);
    EXPECT_FALSE(backend->restoresOnConnect().result());

    // The mark is taken away again, so that the product added next is the only reason left for the
    // refusal.
    platform::preferences().remove(
        QStringLiteral("sync_books_seen/") + (shop.isEmpty() ? QStringLiteral("local") : shop));
    putProducts({ QStringLiteral("Atta") });
    EXPECT_FALSE(backend->restoresOnConnect().result());
}

} // namespace
