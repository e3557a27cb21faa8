// Where the account's database lives, how it opens once for every caller, heals from its
// shadow vault and inherits a legacy file.
#include "database_test_support.h"

#include "core/database/database_errors.h"
#include "core/database/database_files.h"
#include "core/platform/platform_services.h"
#include "core/platform/preference_store.h"

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QSemaphore>

#include <nlohmann/json.hpp>

#include <set>

#include <atomic>
#include <future>
#include <thread>

namespace tarvello::test {
namespace {

// Exercises the one shared connection that DatabaseHelper hands out: which folder it belongs to,
// how many real opens happen, and what becomes of a missing, damaged or legacy file. An open hook
// counts the opens and can hold one on a semaphore, so that a reset, a time-out or a change of
// account can be placed exactly in the middle of it. The account is read from the preferences, and
// the manual clock gets vault copies past their throttle. Tests that replace files close the
// connection first.
class DatabaseOpenTest : public DatabaseTest
{
protected:
    // The ids run from p0 to p(n-1); the healing test later keeps p0 alone.
    void writeProducts(sqlite::Database &db, int n)
    {
        for (int i = 0; i < n; ++i)
            db.execute(QStringLiteral("INSERT INTO products (id, name, created_at) VALUES (?, ?, '2026-01-01')"),
                { QStringLiteral("p%1").arg(i), QStringLiteral("Item %1").arg(i) });
    }
    // A valid database with `n` products in the vault (through a normal open and copy).
    void makeVaultWithProducts(int n)
    {
        // The first call creates the database, and the background work it starts must end before
        // the products are written.
        db();
        DatabaseHelper::waitForBackgroundWork();
        writeProducts(*db(), n);
        // A background copy started meanwhile is let finish, then the throttle passed, so
        // this copy runs and holds every product.
        DatabaseHelper::waitForBackgroundWork();
        advanceClock(5000);
        DatabaseHelper::syncShadowVault();
        ASSERT_GT(QFileInfo(vaultPath()).size(), 0);
        // Closes the connection so that the caller can delete or overwrite the live file.
        helper().closeAndReset();
    }
    // The first open signals `entered` and waits for `release`; later opens run through.
    void holdFirstOpen(QSemaphore &entered, QSemaphore &release)
    {
        // The counter is shared because the hook lives on in the helper after this method returns.
        // The semaphores are held by reference, so the caller must keep them alive until the opens
        // are over.
        auto opens = std::make_shared<std::atomic<int>>(0);
        helper().setOpenHookForTesting([opens, &entered, &release] {
            if (++*opens == 1) {
                entered.release();
                release.acquire();
            }
        });
    }
    QString livePath() const { return QDir(storeFolder()).filePath(QStringLiteral("dodozer.uz")); }
    // Finds the database files that were set aside under a replaced- name when the vault took
    // their place.
    QStringList keptFiles() const
    {
        return QDir(storeFolder()).entryList({ QStringLiteral("dodozer.uz.replaced-*") }, QDir::Files);
    }
};

// The uid wins over the email, and blank or local_default_user means the default folder. The value
// is trimmed, then each character other than a letter, digit, hyphen or underscore becomes an
// underscore, so the six characters of "../../" turn into six underscores and no path separator is
// left.
TEST_F(DatabaseOpenTest, FolderNamesFollowTheSignedInIdentity)
{
    struct Case
    {
        std::optional<QString> uid;
        std::optional<QString> email;
        QString folder;
    };
    const Case cases[] = {
        { std::nullopt, std::nullopt, QStringLiteral("default_store") },
        { QStringLiteral("   "), std::nullopt, QStringLiteral("default_store") },
        { QStringLiteral("local_default_user"), std::nullopt, QStringLiteral("default_store") },
        { std::nullopt, QStringLiteral("shop.owner@mail.in"), QStringLiteral("shop_owner_mail_in") },
        { QStringLiteral("uid 42"), QStringLiteral("x@y.z"), QStringLiteral("uid_42") },
        { QStringLiteral(" ab-c_D9 "), std::nullopt, QStringLiteral("ab-c_D9") },
        { QStringLiteral("../../etc"), std::nullopt, QStringLiteral("______etc") },
    };
    for (const Case &c : cases) {
        // Clears the identity of the case before, since a case sets only the values it has.
        platform::resetToDefaults();
        if (c.uid)
            platform::preferences().setValue(QStringLiteral("auth_firebase_uid"), *c.uid);
        if (c.email)
            platform::preferences().setValue(QStringLiteral("auth_user_email"), *c.email);
        EXPECT_EQ(DatabaseHelper::_scopedUserFolder(), c.folder);
    }
}

TEST_F(DatabaseOpenTest, NewDatabaseIsWalAtVersionOneInTheAccountFolder)
{
    signIn(QStringLiteral("acct1"));
    auto connection = db();
    EXPECT_EQ(connection->path(), QDir(storeFolder(QStringLiteral("acct1"))).filePath(QStringLiteral("dodozer.uz")));
    EXPECT_EQ(connection->scalar(QStringLiteral("PRAGMA user_version")).toInt(), 1);
    EXPECT_EQ(connection->scalar(QStringLiteral("PRAGMA journal_mode")).toString(), QStringLiteral("wal"));
    // A second call returns the very same connection.
    EXPECT_EQ(db().get(), connection.get());
}

// The hook holds the open while ten threads ask for the database.
TEST_F(DatabaseOpenTest, ConcurrentCallersShareOneOpen)
{
    std::atomic<int> opens { 0 };
    QSemaphore release;
    helper().setOpenHookForTesting([&] {
        ++opens;
        release.acquire();
    });
    std::vector<std::future<sqlite::Database *>> callers;
    for (int i = 0; i < 10; ++i)
        callers.push_back(std::async(std::launch::async, [&] { return helper().database().get(); }));
    // Waits until an open is really under way before letting it go on.
    while (opens.load() == 0)
        std::this_thread::yield();
    // One permit lets exactly one open through; a second open would block in the hook.
    release.release(1);
    std::set<sqlite::Database *> seen;
    for (auto &caller : callers)
        seen.insert(caller.get());
    EXPECT_EQ(opens.load(), 1);
    EXPECT_EQ(seen.size(), 1u);
}

// The first open is held well past a limit of 50 ms, so the caller gets a time-out while the open
// itself is still running.
TEST_F(DatabaseOpenTest, SlowOpenTimesOutAndItsLateResultIsNeverPublished)
{
    QSemaphore release;
    std::atomic<int> opens { 0 };
    helper().setOpenTimeoutMs(50);
    helper().setOpenHookForTesting([&] {
        if (++opens == 1)
            release.acquire();
    });
    try {
        helper().database();
        FAIL() << "expected a time-out";
    } catch (const DatabaseTimeoutError &error) {
        EXPECT_STREQ(error.what(), "Database initialization timed out after 15 seconds.");
    }
    // Lets the abandoned open finish. The normal limit is then restored so that the next open has
    // time.
    release.release(1);
    helper().setOpenTimeoutMs(15000);
    // The next call opens afresh rather than receiving the abandoned open.
    auto connection = helper().database();
    EXPECT_EQ(opens.load(), 2);
    // The third call adds no open, so the connection from the second open is the one that was
    // kept.
    EXPECT_EQ(helper().database().get(), connection.get());
}

// The waiter asks while one account is current, and the account changes and the helper is reset
// before its open ends. It must come back with the new account's path.
TEST_F(DatabaseOpenTest, ResetDuringAnOpenHandsWaitersTheNewAccountsDatabase)
{
    QSemaphore entered;
    QSemaphore release;
    holdFirstOpen(entered, release);
    auto waiter = std::async(std::launch::async, [&] { return helper().database()->path(); });
    // Returns only when the open has reached the hook, so the reset surely falls inside it.
    entered.acquire();
    platform::preferences().setValue(QStringLiteral("auth_firebase_uid"), QStringLiteral("second"));
    // The open is still held at this point, so the reset must not wait for it, or the test would
    // never reach the release.
    helper().closeAndReset();
    release.release();
    EXPECT_EQ(waiter.get(), QDir(storeFolder(QStringLiteral("second"))).filePath(QStringLiteral("dodozer.uz")));
}

TEST_F(DatabaseOpenTest, ConnectionFollowsTheSignedInAccountWithoutAReset)
{
    // A call that reopened the old account's file just before the identity changed (a
    // dashboard reload during sign-in) must not pin the next account to that file.
    signIn(QStringLiteral("shop-a"));
    helper().saveSetting(QStringLiteral("businessName"), QStringLiteral("Shop of A"));
    // Only the preference changes; the helper is not told.
    platform::preferences().setValue(QStringLiteral("auth_firebase_uid"), QStringLiteral("shop-b"));

    EXPECT_EQ(db()->path(), QDir(storeFolder(QStringLiteral("shop-b"))).filePath(QStringLiteral("dodozer.uz")));
    EXPECT_EQ(helper().getSetting(QStringLiteral("businessName")), std::nullopt);
    helper().saveSetting(QStringLiteral("businessName"), QStringLiteral("Shop of B"));

    // Going back finds the value saved earlier, so each account's settings stayed in its own file.
    platform::preferences().setValue(QStringLiteral("auth_firebase_uid"), QStringLiteral("shop-a"));
    EXPECT_EQ(helper().getSetting(QStringLiteral("businessName")), QStringLiteral("Shop of A"));
}

TEST_F(DatabaseOpenTest, AnOpenStartedForTheOldAccountIsNotHandedToTheNewOne)
{
    QSemaphore entered;
    QSemaphore release;
    holdFirstOpen(entered, release);
    signIn(QStringLiteral("shop-a"));
    auto waiter = std::async(std::launch::async, [&] { return helper().database()->path(); });
    entered.acquire();
    // The identity changes while the old account's open is still running; no reset.
    platform::preferences().setValue(QStringLiteral("auth_firebase_uid"), QStringLiteral("shop-b"));
    // Only the first open is held, so the open for shop-b can run through whether or not the old
    // one has ended.
    auto second = std::async(std::launch::async, [&] { return helper().database()->path(); });
    release.release();
    const QString bFile = QDir(storeFolder(QStringLiteral("shop-b"))).filePath(QStringLiteral("dodozer.uz"));
    // The first caller asked under shop-a, yet it gets the file of the account that is current
    // when its open ends.
    EXPECT_EQ(waiter.get(), bFile);
    EXPECT_EQ(second.get(), bFile);
}

// The exception reaches the caller and is not remembered: the second call opens again, which makes
// two opens.
TEST_F(DatabaseOpenTest, FailedOpenIsRetriedByTheNextCall)
{
    std::atomic<int> opens { 0 };
    helper().setOpenHookForTesting([&] {
        if (++opens == 1)
            throw std::runtime_error("disk went away");
    });
    EXPECT_THROW(helper().database(), std::runtime_error);
    EXPECT_NO_THROW(helper().database());
    EXPECT_EQ(opens.load(), 2);
}

// Each case starts from empty folders, puts 20 products in the vault if it has one, then spoils
// the live file in one way. A readable database is left alone even when the vault holds more
// products.
TEST_F(DatabaseOpenTest, HealsOnlyAMissingEmptyOrDamagedDatabase)
{
    enum class Live { Missing, Empty, Garbage, FewProducts };
    struct Case
    {
        const char *name;
        bool vault;
        Live live;
        bool heals;
    };
    const Case cases[] = {
        { "vault missing", false, Live::Missing, false },
        { "live missing", true, Live::Missing, true },
        { "live empty", true, Live::Empty, true },
        { "live corrupt", true, Live::Garbage, true },
        { "live valid with few products", true, Live::FewProducts, false },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // The connection is closed before the folders are removed, so a case cannot go on with the
        // files of the one before.
        helper().closeAndReset();
        QDir(localBase()).removeRecursively();
        QDir(roamingBase()).removeRecursively();
        // Moves past the throttle left by the previous case's copy.
        advanceClock(5000);
        if (c.vault)
            makeVaultWithProducts(20);
        if (!c.vault)
            QDir().mkpath(storeFolder());
        switch (c.live) {
        case Live::Missing:
            QFile::remove(livePath());
            // Files that SQLite keeps beside a database, such as its write-ahead log, must go too,
            // or their content could be taken for part of the next file.
            db::removeCompanions(livePath());
            break;
        case Live::Empty: {
            db::removeCompanions(livePath());
            QFile file(livePath());
            // Opening with Truncate is enough to leave a file of length 0.
            ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
            break;
        }
        case Live::Garbage: {
            db::removeCompanions(livePath());
            QFile file(livePath());
            ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
            // Fills the file with bytes that have no SQLite header, so it has a size but cannot be
            // read as a database.
            file.write(QByteArray(8192, '\x5a'));
            break;
        }
        case Live::FewProducts: {
            auto live = db();
            live->execute(QStringLiteral("DELETE FROM products WHERE id <> 'p0'"));
            helper().closeAndReset();
            break;
        }
        }
        const qint64 products = count(QStringLiteral("products"));
        // A healed database has the vault's 20 products. The valid one keeps its single p0, and
        // without a vault a new, empty one is created.
        EXPECT_EQ(products, c.heals ? 20 : (c.live == Live::FewProducts ? 1 : 0));
        // Only a file that was there can be set aside, so a missing one heals without leaving a
        // kept copy.
        const bool hadFile = c.live == Live::Empty || c.live == Live::Garbage;
        EXPECT_EQ(keptFiles().size(), c.heals && hadFile ? 1 : 0);
    }
}

TEST_F(DatabaseOpenTest, LegacyFileIsInheritedOncePerInstallation)
{
    // Two legacy candidates; the longer one is chosen.
    const QString root = QDir(localBase()).filePath(QStringLiteral("Tarvello"));
    // Creates the root folder as well, which the two legacy files need.
    QDir().mkpath(root + QStringLiteral("/stores/default_store"));
    {
        auto legacy = sqlite::DatabaseFactory::open(root + QStringLiteral("/dodozer.uz"));
        legacy->exec(QStringLiteral("CREATE TABLE settings (key TEXT PRIMARY KEY, value TEXT)"));
        legacy->exec(QStringLiteral("INSERT INTO settings VALUES ('business_name', 'Small')"));
    }
    {
        auto legacy = sqlite::DatabaseFactory::open(root + QStringLiteral("/dodozer.uz.pre_restore.bak"));
        legacy->exec(QStringLiteral("CREATE TABLE settings (key TEXT PRIMARY KEY, value TEXT)"));
        legacy->exec(QStringLiteral("CREATE TABLE filler (x BLOB)"));
        // The filler of 20000 bytes makes this file the longer one, so its value "Large" shows
        // which candidate was taken.
        legacy->execute(QStringLiteral("INSERT INTO filler VALUES (?)"), { QByteArray(20000, 'x') });
        legacy->exec(QStringLiteral("INSERT INTO settings VALUES ('business_name', 'Large')"));
    }
    signIn(QStringLiteral("first"));
    EXPECT_EQ(helper().getSetting(QStringLiteral("business_name")), QStringLiteral("Large"));

    // The legacy data went to the first account, so the second one starts without it.
    signIn(QStringLiteral("second"));
    EXPECT_EQ(helper().getSetting(QStringLiteral("business_name")), std::nullopt);
}

// The row is written before the close, and the copy made by the next open must already hold it.
TEST_F(DatabaseOpenTest, EveryOpenKeepsAPreOpenCopy)
{
    db()->execute(QStringLiteral("INSERT INTO settings VALUES ('k', 'v')"));
    helper().closeAndReset();
    db();
    auto copy
        = sqlite::DatabaseFactory::open(livePath() + QStringLiteral(".pre_migration.bak"), sqlite::OpenMode::ReadOnly);
    EXPECT_EQ(
        copy->scalar(QStringLiteral("SELECT value FROM settings WHERE key = 'k'")).toString(), QStringLiteral("v"));
    EXPECT_EQ(copy->scalar(QStringLiteral("PRAGMA integrity_check")).toString(), QStringLiteral("ok"));
}

TEST_F(DatabaseOpenTest, CheckpointAndResetNeverThrow)
{
    // Closing first means that the checkpoint and the second reset both run with no connection
    // open.
    helper().closeAndReset();
    EXPECT_NO_THROW(helper().checkpoint());
    EXPECT_NO_THROW(helper().closeAndReset());
}

} // namespace
} // namespace tarvello::test
