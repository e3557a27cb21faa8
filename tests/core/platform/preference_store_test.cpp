// Preference stores keep typed values across reopen.
#include "core/platform/preference_store.h"

#include "support/test_support.h"

using namespace tarvello;

// Covers typed reads from two stores, one kept in a file and one in memory. The getters return an
// optional, so a missing key differs from a stored false or 0. The file store is written, closed
// and opened again on the same path.
class PreferenceStoreTest : public test::PlatformTest
{
};

TEST_F(PreferenceStoreTest, SettingsStoreKeepsValuesAcrossReopen)
{
    const QString path = tempPath(QStringLiteral("prefs.ini"));
    {
        SettingsPreferenceStore store(path);
        store.setValue(QStringLiteral("auth_user_email"), QStringLiteral("a@b.in"));
        store.setValue(QStringLiteral("app_lock_enabled"), true);
        store.setValue(QStringLiteral("barcode_counter"), 42);
        store.sync();
    }
    // The first store has synced and left its scope, so this second object has to find the values
    // through the path alone.
    SettingsPreferenceStore reopened(path);
    EXPECT_EQ(reopened.getString(QStringLiteral("auth_user_email")), QStringLiteral("a@b.in"));
    EXPECT_EQ(reopened.getBool(QStringLiteral("app_lock_enabled")), true);
    EXPECT_EQ(reopened.getInt(QStringLiteral("barcode_counter")), 42);
    EXPECT_FALSE(reopened.getString(QStringLiteral("missing")).has_value());
    reopened.remove(QStringLiteral("barcode_counter"));
    EXPECT_FALSE(reopened.contains(QStringLiteral("barcode_counter")));
}

TEST_F(PreferenceStoreTest, MemoryStoreReadsTypedValues)
{
    MemoryPreferenceStore store;
    store.setValue(QStringLiteral("flag"), QStringLiteral("false"));
    store.setValue(QStringLiteral("text"), QStringLiteral("abc"));
    EXPECT_EQ(store.getBool(QStringLiteral("flag")), false);
    // The text "false" converts to a bool, but "abc" is neither a bool nor a number and gives
    // nullopt, not false or 0.
    EXPECT_FALSE(store.getBool(QStringLiteral("text")).has_value());
    EXPECT_FALSE(store.getInt(QStringLiteral("text")).has_value());
    EXPECT_EQ(store.getInt(QStringLiteral("missing"), 7), 7);
}
