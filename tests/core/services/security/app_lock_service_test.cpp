// The master-PIN lock: hashes, PIN rules, recovery keys, the switch and the lock-out.
#include "core/services/security/app_lock_service.h"

#include "core/platform/clock.h"
#include "core/platform/platform_services.h"
#include "core/platform/preference_store.h"
#include "core/platform/secure_store.h"
#include "support/test_support.h"

#include <QtCore/QRegularExpression>

using namespace tarvello;

class AppLockServiceTest : public test::PlatformTest
{
protected:
    void SetUp() override
    {
        PlatformTest::SetUp();
        clock = std::make_shared<ManualClock>(QDateTime(QDate(2026, 12, 15), QTime(10, 0)));
        platform::setClock(clock);
        lock().resetForTests();
    }
    AppLockService &lock() { return AppLockService::instance(); }
    std::optional<QString> secure(const QString &key) { return platform::secureStore().read(key); }

    std::shared_ptr<ManualClock> clock;
};

TEST_F(AppLockServiceTest, StretchedHashMatchesAnIndependentComputation)
{
    // Computed separately: salt ":" secret, SHA-256, then 5000 rounds of SHA-256(previous || input).
    EXPECT_EQ(AppLockService::hashWithSalt(QStringLiteral("1234"), QStringLiteral("00112233445566778899aabbccddeeff")),
        QStringLiteral("f7619abaffd28107d6e4f19c13042222a72e0cb01c024e90b84d9ded10c1828c"));
    EXPECT_EQ(AppLockService::hashWithSalt(QStringLiteral("नमस्ते"), QStringLiteral("abc")),
        QStringLiteral("ab4ebb9aacf817624655383b7698602999e883ec98c1709dab3d2ac9f7695b84"));
}

TEST_F(AppLockServiceTest, FreshInstallationIsOffWithTenMinutes)
{
    EXPECT_FALSE(lock().isPinEnabled());
    EXPECT_EQ(lock().getAutoLockTimeoutMinutes(), 10);
    EXPECT_FALSE(lock().isUnlocked());
    EXPECT_FALSE(lock().verifyPin(QStringLiteral("1234")));
    EXPECT_FALSE(lock().verifyRecoveryKey(QStringLiteral("AAAA-AAAA-AAAA-AAAA")));
}

TEST_F(AppLockServiceTest, RefusedPinsChangeNothing)
{
    for (const char *pin : { "123", "1234567", "12a4", "", "    ", "١٢٣٤", "12 34" }) {
        EXPECT_THROW(lock().setMasterPin(QString::fromUtf8(pin)), PinFormatError) << pin;
    }
    try {
        lock().setMasterPin(QStringLiteral("12"));
    } catch (const PinFormatError &error) {
        EXPECT_STREQ(error.what(), "PIN must be 4 to 6 digits");
    }
    EXPECT_FALSE(secure(AppLockService::kSaltKey).has_value());
    EXPECT_FALSE(platform::preferences().contains(AppLockService::kEnabledKey));
}

TEST_F(AppLockServiceTest, SetPinStoresSaltedHashesAndReturnsARecoveryKey)
{
    const QString key = lock().setMasterPin(QStringLiteral("  4321 "));
    static const QRegularExpression keyForm(
        QStringLiteral("^[A-HJ-NP-Z2-9]{4}-[A-HJ-NP-Z2-9]{4}-[A-HJ-NP-Z2-9]{4}-[A-HJ-NP-Z2-9]{4}$"));
    EXPECT_TRUE(keyForm.match(key).hasMatch()) << key.toStdString();
    const QString salt = *secure(AppLockService::kSaltKey);
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^[0-9a-f]{32}$")).match(salt).hasMatch());
    EXPECT_EQ(*secure(AppLockService::kHashKey), AppLockService::hashWithSalt(QStringLiteral("4321"), salt));
    EXPECT_TRUE(lock().isPinEnabled());
    EXPECT_TRUE(lock().isUnlocked());

    lock().lockSession();
    EXPECT_FALSE(lock().verifyPin(QStringLiteral("4322")));
    EXPECT_FALSE(lock().isUnlocked());
    EXPECT_TRUE(lock().verifyPin(QStringLiteral(" 4321")));
    EXPECT_TRUE(lock().isUnlocked());

    // Recovery key: case, dashes and blanks around it do not matter; blanks inside do.
    lock().lockSession();
    EXPECT_TRUE(lock().verifyRecoveryKey(key.toLower()));
    EXPECT_TRUE(lock().verifyRecoveryKey(QString(key).remove(QLatin1Char('-'))));
    EXPECT_TRUE(lock().verifyRecoveryKey(QStringLiteral("  ") + key + QStringLiteral(" ")));
    EXPECT_FALSE(lock().verifyRecoveryKey(QString(key).replace(4, 1, QLatin1Char(' '))));
    EXPECT_FALSE(lock().isUnlocked());
}

TEST_F(AppLockServiceTest, SettingThePinAgainReplacesSaltAndRecoveryKey)
{
    const QString firstKey = lock().setMasterPin(QStringLiteral("1111"));
    const QString firstSalt = *secure(AppLockService::kSaltKey);
    const QString firstHash = *secure(AppLockService::kHashKey);
    const QString secondKey = lock().setMasterPin(QStringLiteral("1111"));
    EXPECT_NE(*secure(AppLockService::kSaltKey), firstSalt);
    EXPECT_NE(*secure(AppLockService::kHashKey), firstHash);
    EXPECT_NE(firstKey, secondKey);
    EXPECT_FALSE(lock().verifyRecoveryKey(firstKey));
    EXPECT_TRUE(lock().verifyRecoveryKey(secondKey));
}

TEST_F(AppLockServiceTest, DisableNeedsTheRightPin)
{
    lock().setMasterPin(QStringLiteral("123456"));
    EXPECT_FALSE(lock().disableMasterPin(QStringLiteral("654321")));
    EXPECT_TRUE(lock().isPinEnabled());
    EXPECT_TRUE(secure(AppLockService::kHashKey).has_value());
    EXPECT_TRUE(lock().disableMasterPin(QStringLiteral("123456")));
    EXPECT_FALSE(lock().isPinEnabled());
    for (const QString &key : { AppLockService::kSaltKey, AppLockService::kHashKey, AppLockService::kRecoveryHashKey })
        EXPECT_FALSE(secure(key).has_value());
}

TEST_F(AppLockServiceTest, AStoredHashKeepsTheLockOnWhateverThePreferenceSays)
{
    lock().setMasterPin(QStringLiteral("2468"));
    platform::preferences().setValue(AppLockService::kEnabledKey, false);
    EXPECT_TRUE(lock().isPinEnabled());

    // Switch on but the secure values gone: on, and every PIN is refused.
    platform::secureStore().remove(AppLockService::kSaltKey);
    platform::secureStore().remove(AppLockService::kHashKey);
    platform::preferences().setValue(AppLockService::kEnabledKey, true);
    EXPECT_TRUE(lock().isPinEnabled());
    EXPECT_FALSE(lock().verifyPin(QStringLiteral("2468")));
}

TEST_F(AppLockServiceTest, LockoutAfterFiveFailuresSurvivesARestart)
{
    auto preferences = std::make_shared<SettingsPreferenceStore>(tempPath(QStringLiteral("prefs.ini")));
    platform::setPreferences(preferences);
    for (int i = 1; i < AppLockService::kMaxFailedAttempts; ++i)
        EXPECT_EQ(lock().recordFailedAttempt(), i);
    EXPECT_EQ(lock().lockoutSecondsRemaining(), 0);
    EXPECT_EQ(lock().recordFailedAttempt(), 5);
    EXPECT_EQ(lock().lockoutSecondsRemaining(), 30);

    // "Restart": a new store object over the same file, a fresh service state.
    platform::setPreferences(std::make_shared<SettingsPreferenceStore>(tempPath(QStringLiteral("prefs.ini"))));
    lock().resetForTests();
    clock->advanceMs(12000);
    EXPECT_EQ(lock().lockoutSecondsRemaining(), 18);
    clock->advanceMs(18000);
    EXPECT_EQ(lock().lockoutSecondsRemaining(), 0);
    EXPECT_EQ(lock().failedAttempts(), 0);
}

TEST_F(AppLockServiceTest, AClockSetBackCannotStretchTheLockout)
{
    for (int i = 0; i < AppLockService::kMaxFailedAttempts; ++i)
        lock().recordFailedAttempt();
    clock->advanceMs(-3600 * 1000);
    EXPECT_EQ(lock().lockoutSecondsRemaining(), 30);
}

TEST_F(AppLockServiceTest, AutoLockMinutesAreStoredAsGiven)
{
    lock().setAutoLockTimeoutMinutes(0);
    EXPECT_EQ(lock().getAutoLockTimeoutMinutes(), 0);
    lock().setAutoLockTimeoutMinutes(30);
    EXPECT_EQ(lock().getAutoLockTimeoutMinutes(), 30);
}

TEST_F(AppLockServiceTest, AFailingSecureStoreIsNotReportedAsSuccess)
{
    platform::setSecureStore(std::make_shared<FileSecureStore>(QStringLiteral("/proc/no-such/secure.json")));
    EXPECT_THROW(lock().setMasterPin(QStringLiteral("1234")), std::runtime_error);
    EXPECT_FALSE(platform::preferences().getBool(AppLockService::kEnabledKey, false));
}
