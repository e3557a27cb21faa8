// The file-backed secure store is private to its owner and survives reopen.
#include "core/platform/secure_store.h"

#include "support/test_support.h"

#include <QtCore/QFile>
#include <QtCore/QFileInfo>

using namespace tarvello;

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
    EXPECT_EQ(reopened.read(QStringLiteral("refresh_token")), QStringLiteral("secret-2"));

    const QFileDevice::Permissions permissions = QFile::permissions(path);
    EXPECT_FALSE(permissions & (QFileDevice::ReadGroup | QFileDevice::ReadOther | QFileDevice::WriteOther));
}

TEST_F(SecureStoreTest, FileStoreReportsAnUnwritableLocation)
{
    FileSecureStore store(QStringLiteral("/proc/tarvello-no-such/secure.json"));
    EXPECT_FALSE(store.write(QStringLiteral("k"), QStringLiteral("v")));
    EXPECT_FALSE(store.read(QStringLiteral("k")).has_value());
}
