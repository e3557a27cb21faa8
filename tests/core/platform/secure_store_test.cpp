// The file-backed secure store is private to its owner and survives reopen.
#include "core/platform/secure_store.h"

#include "support/test_support.h"

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>

using namespace tarvello;
using tarvello::test::writeFile;

// Exercises the secret store kept in a file, then the pair that hands secrets over from that file
// to a keyring. Stores are built, dropped and built again on one path, because what counts is what
// the file holds between starts. A damaged file makes reads, writes and removals fail and is left
// as it was, with a copy beside it. In the hand-over the keyring wins over the file, and an entry
// it refuses stays readable from the file.
class SecureStoreTest : public test::PlatformTest
{
};

TEST_F(SecureStoreTest, FileStoreRoundTripsAndIsOwnerOnly)
{
    const QString path = tempPath(QStringLiteral("vault/secure.json"));
    {
        FileSecureStore store(path);
        ASSERT_TRUE(store.write(QStringLiteral("id_token"), QStringLiteral("secret-1")));
        ASSERT_TRUE(store.write(QStringLiteral("refresh_token"), QStringLiteral("secret-2")));
    }
    FileSecureStore reopened(path);
    EXPECT_EQ(reopened.read(QStringLiteral("id_token")), QStringLiteral("secret-1"));
    EXPECT_TRUE(reopened.remove(QStringLiteral("id_token")));
    EXPECT_FALSE(reopened.read(QStringLiteral("id_token")).has_value());
    // Removing one key must carry the other entries through, so the second token is still there.
    EXPECT_EQ(reopened.read(QStringLiteral("refresh_token")), QStringLiteral("secret-2"));

    const QFileDevice::Permissions permissions = QFile::permissions(path);
    // The mask keeps the listed bits that are set, and an empty result converts to false. Mode
    // 0600 passes, while 0640 fails on ReadGroup.
    EXPECT_FALSE(permissions & (QFileDevice::ReadGroup | QFileDevice::ReadOther | QFileDevice::WriteOther));
}

TEST_F(SecureStoreTest, FileStoreReportsAnUnwritableLocation)
{
    // No folder can be created under /proc, even by root, so the write fails whichever user runs
    // the tests.
    FileSecureStore store(QStringLiteral("/proc/tarvello-no-such/secure.json"));
    EXPECT_FALSE(store.write(QStringLiteral("k"), QStringLiteral("v")));
    EXPECT_FALSE(store.read(QStringLiteral("k")).has_value());
}

namespace {

// A file that cannot be opened gives an empty array, the same as an empty file, so compare the
// result only with content that is not empty.
QByteArray readFile(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

TEST_F(SecureStoreTest, ADamagedFileIsKeptAsideAndNeverOverwritten)
{
    const QString path = tempPath(QStringLiteral("store.json"));
    {
        FileSecureStore store(path);
        ASSERT_TRUE(store.write(QStringLiteral("tarvello_app_lock_hash"), QStringLiteral("h1")));
        ASSERT_TRUE(store.write(QStringLiteral("auth_firebase_id_token"), QStringLiteral("t1")));
    }
    const struct
    {
        const char *name;
        QByteArray damage; // appended to the good file, or the whole file when `replace`
        bool replace;
    } cases[] = {
        { "one stray byte", "x", false },
        { "truncated", "", true },
        { "an array", "[\"h1\"]", true },
        { "a value that is no text", R"({"tarvello_app_lock_hash": 7})", true },
    };
    // Read once before the loop, since each case overwrites the file and builds its damage from
    // these bytes.
    const QByteArray good = readFile(path);
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // Three kinds of damage come out of two fields. Without `replace` the bytes are appended,
        // as in good + "x"; with it they become the whole file; and with it but no bytes, the
        // first half of the good file is kept.
        const QByteArray damaged
            = c.replace ? (c.damage.isEmpty() ? good.left(good.size() / 2) : c.damage) : good + c.damage;
        writeFile(path, damaged);
        // Built after the damage is written, so it cannot hold entries read from the good file.
        FileSecureStore store(path);

        // A write that went ahead with only the new token would lose the app lock hash, so it has
        // to refuse when the old entries cannot be read.
        EXPECT_FALSE(store.write(QStringLiteral("auth_firebase_id_token"), QStringLiteral("t2")));
        EXPECT_TRUE(store.lastError().contains(QStringLiteral("is damaged"))) << store.lastError().toStdString();
        EXPECT_FALSE(store.remove(QStringLiteral("tarvello_app_lock_hash")));
        EXPECT_FALSE(store.read(QStringLiteral("tarvello_app_lock_hash")).has_value());
        EXPECT_EQ(readFile(path), damaged); // untouched

        const QStringList copies
            = QDir(tempPath(QString())).entryList({ QStringLiteral("store.json.damaged-*") }, QDir::Files);
        ASSERT_FALSE(copies.isEmpty());
        bool kept = false;
        // Copies from earlier cases may match the same pattern, so one equal copy among them is
        // enough.
        for (const QString &copy : copies)
            kept = kept || readFile(tempPath(copy)) == damaged;
        EXPECT_TRUE(kept);
        EXPECT_TRUE(store.lastError().contains(QStringLiteral("A copy is kept as")));
    }
    // Repaired, the store works again with every secret in it.
    writeFile(path, good);
    FileSecureStore repaired(path);
    EXPECT_TRUE(repaired.write(QStringLiteral("auth_firebase_id_token"), QStringLiteral("t3")));
    // The hash is the one from the good bytes, so writing the token again kept the entry beside
    // it.
    EXPECT_EQ(repaired.read(QStringLiteral("tarvello_app_lock_hash")), QStringLiteral("h1"));
    EXPECT_TRUE(repaired.lastError().isEmpty());
}

TEST_F(SecureStoreTest, AnEmptyFileHoldsNothingAndMayBeWritten)
{
    const QString path = tempPath(QStringLiteral("store.json"));
    // Blank text is no valid JSON, yet it holds no secret that could be lost. It counts as empty,
    // not as damaged, and the write goes through.
    writeFile(path, "  \n");
    FileSecureStore store(path);
    EXPECT_TRUE(store.write(QStringLiteral("k"), QStringLiteral("v")));
    EXPECT_EQ(store.read(QStringLiteral("k")), QStringLiteral("v"));
}

TEST_F(SecureStoreTest, SecretsWrittenWithoutAKeyringMoveIntoItWhenItAppears)
{
    const QString path = tempPath(QStringLiteral("secure/store.json"));
    // Shared by both starts and kept by the test, which can then look into the file directly.
    auto file = std::make_shared<FileSecureStore>(path);
    {
        // A start without a keyring: everything lands in the file.
        HandOverSecureStore headless(nullptr, file);
        ASSERT_TRUE(headless.write(QStringLiteral("tarvello_app_lock_hash"), QStringLiteral("pin-hash")));
        ASSERT_TRUE(headless.write(QStringLiteral("auth_firebase_id_token"), QStringLiteral("file-token")));
        EXPECT_EQ(headless.read(QStringLiteral("tarvello_app_lock_hash")), QStringLiteral("pin-hash"));
    }
    // The next start finds a keyring, which already holds a newer token of its own.
    auto keyring = std::make_shared<MemorySecureStore>();
    // Both stores now hold this key with different values, "file-token" and "keyring-token", which
    // sets up the conflict the hand-over has to settle.
    keyring->write(QStringLiteral("auth_firebase_id_token"), QStringLiteral("keyring-token"));
    HandOverSecureStore desktop(keyring, file);
    // Before the hand-over both are read, the keyring first.
    EXPECT_EQ(desktop.read(QStringLiteral("tarvello_app_lock_hash")), QStringLiteral("pin-hash"));
    EXPECT_EQ(desktop.read(QStringLiteral("auth_firebase_id_token")), QStringLiteral("keyring-token"));

    // The file holds two entries but the count is 1. The lock hash is moved; the token already has
    // a value in the keyring, so its file copy is dropped without being counted.
    EXPECT_EQ(desktop.moveFileEntriesToKeyring(), 1);
    EXPECT_EQ(keyring->read(QStringLiteral("tarvello_app_lock_hash")), QStringLiteral("pin-hash"));
    EXPECT_EQ(keyring->read(QStringLiteral("auth_firebase_id_token")), QStringLiteral("keyring-token"));
    EXPECT_EQ(file->entries(), (QHash<QString, QString> {}));

    // Written with the keyring, a key leaves no older copy in the file.
    file->write(QStringLiteral("refresh"), QStringLiteral("old"));
    // The older value was put straight into the file. If it stayed there, it would surface again
    // as soon as the keyring had no entry of that name.
    ASSERT_TRUE(desktop.write(QStringLiteral("refresh"), QStringLiteral("new")));
    EXPECT_FALSE(file->read(QStringLiteral("refresh")).has_value());
    EXPECT_TRUE(desktop.remove(QStringLiteral("refresh")));
    // A read falls back from the keyring to the file, so nullopt here means that neither holds the
    // key.
    EXPECT_FALSE(desktop.read(QStringLiteral("refresh")).has_value());
}

TEST_F(SecureStoreTest, AnEntryTheKeyringRefusesStaysInTheFile)
{
    // Answers as a keyring that is present but stores nothing: its reads find no value, so a
    // lookup has to go on to the file.
    class RefusingKeyring final : public SecureStore
    {
    public:
        std::optional<QString> read(const QString &) override { return std::nullopt; }
        bool write(const QString &, const QString &) override { return false; }
        bool remove(const QString &) override { return true; }
    };
    auto file = std::make_shared<FileSecureStore>(tempPath(QStringLiteral("store.json")));
    ASSERT_TRUE(file->write(QStringLiteral("k"), QStringLiteral("v")));
    HandOverSecureStore store(std::make_shared<RefusingKeyring>(), file);
    // The refused write is not counted, and the file entry must outlive it. Deleting before
    // looking at the result would lose the only copy.
    EXPECT_EQ(store.moveFileEntriesToKeyring(), 0);
    EXPECT_EQ(store.read(QStringLiteral("k")), QStringLiteral("v"));
}
