// Signing in as another account or signing out never leaves the database on the previous
// account's books, even when something reopens it in the middle of the switch.
#include "auth_test_support.h"

#include "core/database/database_helper.h"
#include "features/auth/data/auth_keys.h"

#include <QtCore/QDir>

using namespace tarvello;
using namespace tarvello::test;

namespace {

class AccountSwitchTest : public AuthServiceTest
{
protected:
    void SetUp() override
    {
        AuthServiceTest::SetUp();
        sqlite::DatabaseFactory::installNative();
        DatabaseHelper::setBaseFolders(tempPath(QStringLiteral("local")), tempPath(QStringLiteral("roaming")));
        helper().closeAndReset();
        // What a dashboard reload or a vault copy does when it lands right after the
        // close: it asks for the database again.
        auth->setBusinessDatabase({
            [this] {
                helper().closeAndReset();
                reopenedIn << QFileInfo(helper().database()->path()).dir().dirName();
            },
            [this](const QString &key, const QString &value) { helper().saveSetting(key, value); },
        });
    }
    void TearDown() override
    {
        DatabaseHelper::waitForBackgroundWork();
        helper().closeAndReset();
        DatabaseHelper::clearBaseFolders();
        AuthServiceTest::TearDown();
    }
    DatabaseHelper &helper() { return DatabaseHelper::instance(); }
    QString openFolder() { return QFileInfo(helper().database()->path()).dir().dirName(); }

    QStringList reopenedIn;
};

TEST_F(AccountSwitchTest, TheNextAccountNeverReadsOrWritesThePreviousAccountsFile)
{
    signInAs(QStringLiteral("a@shop.in"), "shop-a");
    helper().saveSetting(auth_keys::businessName, QStringLiteral("Shop of A"));
    ASSERT_EQ(openFolder(), QStringLiteral("shop-a"));
    reopenedIn.clear();

    stageIdentity(QStringLiteral("b@shop.in"), "shop-b", true);
    ASSERT_TRUE(await(auth->activateStagedSession()));

    EXPECT_EQ(reopenedIn, QStringList { QStringLiteral("shop-b") });
    EXPECT_EQ(openFolder(), QStringLiteral("shop-b"));
    EXPECT_EQ(helper().getSetting(auth_keys::businessName), std::nullopt);
    helper().saveSetting(auth_keys::businessName, QStringLiteral("Shop of B"));

    // A's books are as A left them.
    preferences->setValue(auth_keys::firebaseUid, QStringLiteral("shop-a"));
    EXPECT_EQ(helper().getSetting(auth_keys::businessName), QStringLiteral("Shop of A"));
}

TEST_F(AccountSwitchTest, AfterLogoutTheDatabaseIsTheLocalDefaultStore)
{
    signInAs(QStringLiteral("a@shop.in"), "shop-a");
    helper().saveSetting(auth_keys::businessName, QStringLiteral("Shop of A"));
    reopenedIn.clear();

    await(auth->logout());

    EXPECT_EQ(reopenedIn, QStringList { QStringLiteral("default_store") });
    EXPECT_EQ(openFolder(), QStringLiteral("default_store"));
    EXPECT_EQ(helper().getSetting(auth_keys::businessName), std::nullopt);
}

} // namespace
