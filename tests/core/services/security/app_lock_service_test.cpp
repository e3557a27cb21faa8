// The master-PIN lock: hashes, PIN rules, recovery keys, the switch and the lock-out.
#include "core/services/security/app_lock_service.h"

#include "core/platform/clock.h"
#include "core/platform/platform_services.h"
#include "core/platform/preference_store.h"
#include "core/platform/secure_store.h"
#include "core/utils/pin_hash.h"
#include "support/test_support.h"

#include <QtCore/QRegularExpression>
#include <QtTest/QTest>

using namespace tarvello;

// The service is a single shared instance, so its state would carry over from one test to the
// next. It is therefore reset both before and after each test, and time stands still unless a test
// moves the clock.
class AppLockServiceTest : public test::PlatformTest
{
protected:
    void SetUp() override
    {
        PlatformTest::SetUp();
        // Installed after the base set-up, so that this clock is the one in force and a lock-out
        // runs down only through advanceMs.
        clock = std::make_shared<ManualClock>(QDateTime(QDate(2026, 12, 15), QTime(10, 0)));
        platform::setClock(clock);
        lock().resetForTests();
    }
    void TearDown() override
    {
        lock().resetForTests(); // a refusal a test set must not outlive it
        PlatformTest::TearDown();
    }
    AppLockService &lock() { return AppLockService::instance(); }
    // Reads the store directly, past the service, to show what was really saved. The result is
    // empty when the key is absent, so tests dereference it only once a PIN has been stored.
    std::optional<QString> secure(const QString &key) { return platform::secureStore().read(key); }

    // The platform holds the same object, so advancing it here is seen by the service at once.
    std::shared_ptr<ManualClock> clock;
};

TEST_F(AppLockServiceTest, StretchedHashMatchesAnIndependentComputation)
{
    // Computed separately: salt ":" secret, SHA-256, then 5000 rounds of SHA-256(previous || input).
    EXPECT_EQ(AppLockService::hashWithSalt(QStringLiteral("1234"), QStringLiteral("00112233445566778899aabbccddeeff")),
        QStringLiteral("f7619abaffd28107d6e4f19c13042222a72e0cb01c024e90b84d9ded10c1828c"));
    // A secret outside ASCII also pins the bytes the text is turned into before hashing. A
    // different encoding would give a different digest, and hashes already stored would stop
    // matching.
    EXPECT_EQ(AppLockService::hashWithSalt(QStringLiteral("नमस्ते"), QStringLiteral("abc")),
        QStringLiteral("ab4ebb9aacf817624655383b7698602999e883ec98c1709dab3d2ac9f7695b84"));
}

TEST_F(AppLockServiceTest, FreshInstallationIsOffWithTenMinutes)
{
    // With nothing stored, the checks answer false instead of throwing. isUnlocked is false as
    // well although no lock is on, so a caller has to ask isPinEnabled before it treats that as a
    // locked session.
    EXPECT_FALSE(lock().isPinEnabled());
    EXPECT_EQ(lock().getAutoLockTimeoutMinutes(), 10);
    EXPECT_FALSE(lock().isUnlocked());
    EXPECT_FALSE(lock().verifyPin(QStringLiteral("1234")));
    EXPECT_FALSE(lock().verifyRecoveryKey(QStringLiteral("AAAA-AAAA-AAAA-AAAA")));
}

TEST_F(AppLockServiceTest, RefusedPinsChangeNothing)
{
    // Too short, too long, a letter, empty, blanks that trim to nothing, Arabic-Indic digits and a
    // blank in the middle. Digits here mean 0 to 9 only, and trimming reaches just the ends.
    for (const char *pin : { "123", "1234567", "12a4", "", "    ", "١٢٣٤", "12 34" }) {
        EXPECT_THROW(lock().setMasterPin(QString::fromUtf8(pin)), PinFormatError) << pin;
    }
    try {
        lock().setMasterPin(QStringLiteral("12"));
    } catch (const PinFormatError &error) {
        EXPECT_STREQ(error.what(), "PIN must be 4 to 6 digits");
    }
    // The format is checked before anything is written, so a refused PIN leaves neither a salt nor
    // the switch behind.
    EXPECT_FALSE(secure(AppLockService::kSaltKey).has_value());
    EXPECT_FALSE(platform::preferences().contains(AppLockService::kEnabledKey));
}

TEST_F(AppLockServiceTest, SetPinStoresSaltedHashesAndReturnsARecoveryKey)
{
    // The blanks around the PIN are dropped before hashing: the stored hash is checked against
    // plain "4321" below, and verifyPin trims its input in the same way.
    const QString key = lock().setMasterPin(QStringLiteral("  4321 "));
    // Four groups of four, from an alphabet without I, O, 0 and 1, which are easily confused when
    // a key is copied by hand.
    static const QRegularExpression keyForm(
        QStringLiteral("^[A-HJ-NP-Z2-9]{4}-[A-HJ-NP-Z2-9]{4}-[A-HJ-NP-Z2-9]{4}-[A-HJ-NP-Z2-9]{4}$"));
    EXPECT_TRUE(keyForm.match(key).hasMatch()) << key.toStdString();
    const QString salt = *secure(AppLockService::kSaltKey);
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^[0-9a-f]{32}$")).match(salt).hasMatch());
    const QString hash = *secure(AppLockService::kHashKey);
    // The stored text describes itself: roundsOf reads the round count from it, and verify needs
    // only the PIN and this text. Hashes made with another round count can therefore be told apart
    // from current ones.
    EXPECT_TRUE(pin_hash::isHash(hash)) << hash.toStdString();
    EXPECT_EQ(pin_hash::roundsOf(hash), pin_hash::defaultRounds());
    EXPECT_TRUE(pin_hash::verify(QStringLiteral("4321"), hash));
    EXPECT_TRUE(lock().isPinEnabled());
    EXPECT_TRUE(lock().isUnlocked());

    // Setting a PIN leaves the session unlocked. It has to be locked first, or the checks after it
    // could not show that a wrong PIN keeps it locked and the right one opens it.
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
    // Index 4 is the first dash, as in "ABCD-EFGH-...". With a blank in its place the key no
    // longer matches.
    EXPECT_FALSE(lock().verifyRecoveryKey(QString(key).replace(4, 1, QLatin1Char(' '))));
    // A matching recovery key only answers the question. The session stays locked, and the caller
    // decides what happens next.
    EXPECT_FALSE(lock().isUnlocked());
}

TEST_F(AppLockServiceTest, SettingThePinAgainReplacesSaltAndRecoveryKey)
{
    const QString firstKey = lock().setMasterPin(QStringLiteral("1111"));
    const QString firstSalt = *secure(AppLockService::kSaltKey);
    const QString firstHash = *secure(AppLockService::kHashKey);
    // The same PIN is used twice, so a different hash can only come from fresh salt and not from a
    // changed PIN.
    const QString secondKey = lock().setMasterPin(QStringLiteral("1111"));
    EXPECT_NE(*secure(AppLockService::kSaltKey), firstSalt);
    EXPECT_NE(*secure(AppLockService::kHashKey), firstHash);
    EXPECT_NE(firstKey, secondKey);
    // Only the newest recovery key is valid. A key written down earlier stops working as soon as
    // the PIN is set again, even to the same digits.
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
    // Turning the lock off clears the secure values and not just the switch, since a hash left
    // behind would keep the lock on, as the next test shows.
    for (const QString &key : { AppLockService::kSaltKey, AppLockService::kHashKey, AppLockService::kRecoveryHashKey })
        EXPECT_FALSE(secure(key).has_value());
}

TEST_F(AppLockServiceTest, AStoredHashKeepsTheLockOnWhateverThePreferenceSays)
{
    lock().setMasterPin(QStringLiteral("2468"));
    // The preference alone cannot turn the lock off: while a hash is stored, isPinEnabled stays
    // true.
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
    // A store backed by a file, because the test later opens the same file through a second object
    // to stand for a new run of the program.
    auto preferences = std::make_shared<SettingsPreferenceStore>(tempPath(QStringLiteral("prefs.ini")));
    platform::setPreferences(preferences);
    // Attempts one to four return the running count and start no lock-out. The fifth reaches
    // kMaxFailedAttempts and starts 30 seconds.
    for (int i = 1; i < AppLockService::kMaxFailedAttempts; ++i)
        EXPECT_EQ(lock().recordFailedAttempt(), i);
    EXPECT_EQ(lock().lockoutSecondsRemaining(), 0);
    EXPECT_EQ(lock().recordFailedAttempt(), 5);
    EXPECT_EQ(lock().lockoutSecondsRemaining(), 30);

    // "Restart": a new store object over the same file, a fresh service state.
    platform::setPreferences(std::make_shared<SettingsPreferenceStore>(tempPath(QStringLiteral("prefs.ini"))));
    // This clears what the service holds in memory. The count and the end of the lock-out still
    // hold afterwards, so they have to come from the preference file.
    lock().resetForTests();
    clock->advanceMs(12000);
    // Time that passes across the restart counts: 30 - 12 = 18 seconds are left, and another 18
    // bring it to 0.
    EXPECT_EQ(lock().lockoutSecondsRemaining(), 18);
    clock->advanceMs(18000);
    EXPECT_EQ(lock().lockoutSecondsRemaining(), 0);
    // The count outlives the lock-out: only a right PIN or a recovery clears it.
    EXPECT_EQ(lock().failedAttempts(), 5);
}

TEST_F(AppLockServiceTest, AClockSetBackCannotStretchTheLockout)
{
    for (int i = 0; i < AppLockService::kMaxFailedAttempts; ++i)
        lock().recordFailedAttempt();
    // One hour back. Measured plainly against the stored end, 3600 + 30 seconds would remain, so
    // the answer has to be capped at the length of the lock-out itself.
    clock->advanceMs(-3600 * 1000);
    EXPECT_EQ(lock().lockoutSecondsRemaining(), 30);
}

TEST_F(AppLockServiceTest, AutoLockMinutesAreStoredAsGiven)
{
    // Zero is a value of its own and must not be taken for "not set", which would bring back the
    // default of ten minutes.
    lock().setAutoLockTimeoutMinutes(0);
    EXPECT_EQ(lock().getAutoLockTimeoutMinutes(), 0);
    lock().setAutoLockTimeoutMinutes(30);
    EXPECT_EQ(lock().getAutoLockTimeoutMinutes(), 30);
}

TEST_F(AppLockServiceTest, AFailingSecureStoreIsNotReportedAsSuccess)
{
    // No directory can be made under /proc, so this file store cannot save anything.
    platform::setSecureStore(std::make_shared<FileSecureStore>(QStringLiteral("/proc/no-such/secure.json")));
    EXPECT_THROW(lock().setMasterPin(QStringLiteral("1234")), std::runtime_error);
    // The switch must not be left on by the failed call. With it on and no hash stored, every PIN
    // would be refused and the owner shut out.
    EXPECT_FALSE(platform::preferences().getBool(AppLockService::kEnabledKey, false));
}

namespace {

// A secure store whose writes fail from the `failFrom`-th on (counted from 1); with
// `onlyOnce`, only that one write fails.
class FailingSecureStore final : public SecureStore
{
public:
    std::optional<QString> read(const QString &key) override { return _store.read(key); }
    bool write(const QString &key, const QString &value) override
    {
        ++writes;
        // The count rises before the test, so refused writes are counted too. With failFrom = 2,
        // onlyOnce refuses write 2 and lets write 3 through; without it, writes 2, 3 and all later
        // ones fail. A failFrom of 0 turns refusals off. A refused write leaves the old value in
        // place.
        const bool fails = failFrom > 0 && (onlyOnce ? writes == failFrom : writes >= failFrom);
        return !fails && _store.write(key, value);
    }
    bool remove(const QString &key) override { return failRemovals ? false : _store.remove(key); }
    // The service appends this text to its own message, which is how the tests recognise where the
    // failure came from.
    QString lastError() const override { return QStringLiteral("The keyring is locked."); }

    int writes = 0;
    // Public and changeable at any time, so a test can set a PIN normally first and let the store
    // fail only afterwards.
    int failFrom = 0;
    bool onlyOnce = true;
    bool failRemovals = false;

private:
    MemorySecureStore _store;
};

} // namespace

TEST_F(AppLockServiceTest, AChangeThatFailsPartWayLeavesTheOldPinValid)
{
    struct Case
    {
        const char *name;
        int failFrom;
        bool onlyOnce;
        bool failRemovals;
    };
    // The change writes four values; the store refuses one of them, or every write from
    // there on (so putting the old values back fails as well).
    const Case cases[] = {
        { "first write", 1, true, false },
        { "second write", 2, true, false },
        { "third write", 3, true, false },
        { "fourth write", 4, true, false },
        { "second write and every one after", 2, false, true },
        { "third write and every one after", 3, false, true },
        { "fourth write and every one after", 4, false, true },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // A new store for each case, so that nothing left by one interrupted change can help or
        // hinder the next.
        auto store = std::make_shared<FailingSecureStore>();
        platform::setSecureStore(store);
        const QString oldKey = lock().setMasterPin(QStringLiteral("2468"));
        // Setting the first PIN has already used up some writes. Counting starts again here so
        // that failFrom refers to the writes of the change alone.
        store->writes = 0;
        store->failFrom = c.failFrom;
        store->onlyOnce = c.onlyOnce;
        store->failRemovals = c.failRemovals;

        // The change has to throw, and the message has to carry both the service's sentence and
        // the store's own reason.
        try {
            lock().setMasterPin(QStringLiteral("1357"));
            ADD_FAILURE() << "a refused write was reported as success";
        } catch (const std::runtime_error &error) {
            EXPECT_EQ(QString::fromUtf8(error.what()),
                QStringLiteral("Could not save the PIN securely on this device. The keyring is locked."));
        }

        // In the cases where later writes and removals fail too, the old values cannot be put
        // back. The service still has to recognise the old PIN and the old recovery key from
        // whatever the store holds at that point, and must not accept half of the new set.
        EXPECT_TRUE(lock().verifyPin(QStringLiteral("2468")));
        EXPECT_FALSE(lock().verifyPin(QStringLiteral("1357")));
        EXPECT_TRUE(lock().verifyRecoveryKey(oldKey));
        EXPECT_TRUE(lock().isPinEnabled());

        // Once the store works again, a change goes through and the old PIN stops.
        store->failFrom = 0;
        // onlyOnce can stay as it is, since failFrom = 0 already lets every write through.
        store->failRemovals = false;
        const QString newKey = lock().setMasterPin(QStringLiteral("1357"));
        EXPECT_TRUE(lock().verifyPin(QStringLiteral("1357")));
        EXPECT_FALSE(lock().verifyPin(QStringLiteral("2468")));
        EXPECT_TRUE(lock().verifyRecoveryKey(newKey));
        EXPECT_FALSE(lock().verifyRecoveryKey(oldKey));
    }
}

TEST_F(AppLockServiceTest, AFirstPinThatFailsPartWaySetsNoPin)
{
    auto store = std::make_shared<FailingSecureStore>();
    // Two writes succeed, and neither can be undone because removals fail as well. The store is
    // left with part of a PIN.
    store->failFrom = 3;
    store->onlyOnce = false;
    store->failRemovals = true;
    platform::setSecureStore(store);
    EXPECT_THROW(lock().setMasterPin(QStringLiteral("1357")), std::runtime_error);
    // The leftovers must not count as a PIN. Otherwise the lock would be on after a failed first
    // set-up, with an owner who was told that it had not worked.
    EXPECT_FALSE(lock().isPinEnabled());
    EXPECT_FALSE(lock().verifyPin(QStringLiteral("1357")));
}

TEST_F(AppLockServiceTest, TurningOffAfterAnUnfinishedChangeBringsNoEarlierPinBack)
{
    auto store = std::make_shared<FailingSecureStore>();
    platform::setSecureStore(store);
    lock().setMasterPin(QStringLiteral("2468"));
    // A change whose note could not be removed afterwards.
    store->failRemovals = true;
    // This call does not throw: a refused removal afterwards does not undo a change whose values
    // are all stored, and the new PIN is in force.
    lock().setMasterPin(QStringLiteral("1357"));
    store->failRemovals = false;
    EXPECT_TRUE(lock().verifyPin(QStringLiteral("1357")));
    EXPECT_FALSE(lock().verifyPin(QStringLiteral("2468")));

    // Turning off has to clear what the unfinished tidying left behind too. If it removed only the
    // current values, the leftovers could bring 2468 back as a valid PIN.
    ASSERT_TRUE(lock().disableMasterPin(QStringLiteral("1357")));
    EXPECT_FALSE(lock().isPinEnabled());
    EXPECT_FALSE(lock().verifyPin(QStringLiteral("2468")));
    EXPECT_FALSE(lock().verifyPin(QStringLiteral("1357")));
}

TEST_F(AppLockServiceTest, AttemptsCountWrongPinsAndRefuseDuringTheLockOut)
{
    lock().setMasterPin(QStringLiteral("2468"));
    for (int i = 1; i <= 4; ++i) {
        const PinAttempt attempt = lock().attemptPin(QStringLiteral("0000"));
        EXPECT_EQ(attempt.result, PinAttempt::Result::Wrong);
        EXPECT_EQ(attempt.failures, i);
    }
    // Unlocking and turning off share one count: four wrong tries at one and a single wrong try at
    // the other make five, so neither gives extra guesses.
    PinAttempt fifth = lock().attemptDisable(QStringLiteral("0000"));
    EXPECT_EQ(fifth.result, PinAttempt::Result::LockedOut);
    EXPECT_EQ(fifth.lockoutSeconds, 30);
    clock->advanceMs(29000);
    // After 29 of 30 seconds even the right PIN is turned away and the lock stays on. One second
    // later, at exactly 30, tries are allowed again.
    EXPECT_EQ(lock().attemptDisable(QStringLiteral("2468")).result, PinAttempt::Result::LockedOut);
    EXPECT_TRUE(lock().isPinEnabled());
    clock->advanceMs(1000);
    EXPECT_EQ(lock().attemptPin(QStringLiteral("2468")).result, PinAttempt::Result::Matched);
    // A match clears the count, so the next wrong PIN starts from one.
    EXPECT_EQ(lock().failedAttempts(), 0);
}

TEST_F(AppLockServiceTest, EachWrongPinPastTheFifthLocksOutLonger)
{
    lock().setMasterPin(QStringLiteral("2468"));
    struct Step
    {
        int failures;
        int lockoutSeconds;
        const char *words;
    };
    // From the fifth wrong PIN on, each one starts a longer lock-out; waiting one out
    // leaves the count, so the next wrong PIN locks out again at once.
    const Step steps[] = { { 5, 30, "30 seconds" }, { 6, 60, "1 minute" }, { 7, 300, "5 minutes" },
        { 8, 900, "15 minutes" }, { 9, 3600, "1 hour" }, { 10, 3600, "1 hour" } };
    // Brings the count to four, so that the first step of the table is the fifth wrong PIN.
    for (int i = 1; i < 5; ++i)
        EXPECT_EQ(lock().attemptPin(QStringLiteral("0000")).result, PinAttempt::Result::Wrong);
    for (const Step &step : steps) {
        const PinAttempt attempt = lock().attemptPin(QStringLiteral("0000"));
        EXPECT_EQ(attempt.result, PinAttempt::Result::LockedOut) << step.failures;
        EXPECT_EQ(attempt.failures, step.failures);
        EXPECT_EQ(attempt.lockoutSeconds, step.lockoutSeconds);
        EXPECT_EQ(AppLockService::lockoutLengthText(attempt.lockoutSeconds), QString::fromLatin1(step.words));
        // During the lock-out even the right PIN is refused unchecked.
        clock->advanceMs(qint64(step.lockoutSeconds) * 1000 - 1000);
        // One second is still left here, and the refused try adds nothing to the count, which the
        // next line confirms. Trying during a lock-out therefore does not make it longer.
        EXPECT_EQ(lock().attemptPin(QStringLiteral("2468")).result, PinAttempt::Result::LockedOut);
        EXPECT_EQ(lock().failedAttempts(), step.failures);
        clock->advanceMs(1000);
        // Only the waiting time has gone. The count is kept, so the next round goes from 5 to 6
        // and from 30 to 60 seconds, up to one hour, where it stays.
        EXPECT_EQ(lock().lockoutSecondsRemaining(), 0);
    }
    EXPECT_EQ(lock().attemptPin(QStringLiteral("2468")).result, PinAttempt::Result::Matched);
    EXPECT_EQ(lock().failedAttempts(), 0);
}

TEST_F(AppLockServiceTest, TheLadderHoldsAcrossARestartAndAStaffPinCountsToo)
{
    auto preferences = std::make_shared<SettingsPreferenceStore>(tempPath(QStringLiteral("prefs.ini")));
    platform::setPreferences(preferences);
    lock().setMasterPin(QStringLiteral("2468"));
    for (int i = 1; i <= 5; ++i)
        lock().attemptPin(QStringLiteral("0000"));
    // Waits out the 30 seconds of the fifth wrong PIN before the restart, so that what is tested
    // afterwards is the kept count and not a lock-out still running.
    clock->advanceMs(30000);

    platform::setPreferences(std::make_shared<SettingsPreferenceStore>(tempPath(QStringLiteral("prefs.ini"))));
    lock().resetForTests();
    // An empty result means that a PIN may be tried now, although five failures are still on
    // record.
    EXPECT_FALSE(lock().refusedByLockout().has_value());
    // A wrong staff PIN adds to the same count as a wrong master PIN.
    const PinAttempt sixth = lock().countWrongPin();
    EXPECT_EQ(sixth.failures, 6);
    EXPECT_EQ(sixth.lockoutSeconds, 60);
    // Has to hold before the next line looks inside the optional.
    ASSERT_TRUE(lock().refusedByLockout().has_value());
    EXPECT_EQ(lock().refusedByLockout()->lockoutSeconds, 60);
}

TEST_F(AppLockServiceTest, AHashFromBeforeVerifiesAndIsReplacedByAStrongerOne)
{
    // A copy made by an earlier version: the shared salt, SHA-256 stretched 5,000 times.
    const QString salt = QStringLiteral("00112233445566778899aabbccddeeff");
    const QString legacy = AppLockService::hashWithSalt(QStringLiteral("4821"), salt);
    // The recovery key was hashed without dashes and in upper case. The check at the end types it
    // in lower case with dashes, so the input must be brought to this form before hashing.
    const QString legacyRecovery = AppLockService::hashWithSalt(QStringLiteral("ABCDEFGHJKLMNPQR"), salt);
    platform::secureStore().write(AppLockService::kSaltKey, salt);
    platform::secureStore().write(AppLockService::kHashKey, legacy);
    platform::secureStore().write(AppLockService::kRecoveryHashKey, legacyRecovery);
    platform::preferences().setValue(AppLockService::kEnabledKey, true);

    // A wrong PIN upgrades nothing.
    EXPECT_FALSE(lock().verifyPin(QStringLiteral("4822")));
    EXPECT_EQ(*secure(AppLockService::kHashKey), legacy);

    EXPECT_TRUE(lock().verifyPin(QStringLiteral("4821")));
    // A stronger hash can only be made from the PIN itself, so the moment it is typed correctly is
    // the chance to replace the old one. The recovery hash stays in its old form and still depends
    // on the shared salt, so the upgrade must leave that salt in place.
    const QString upgraded = *secure(AppLockService::kHashKey);
    EXPECT_TRUE(pin_hash::isHash(upgraded));
    EXPECT_TRUE(pin_hash::verify(QStringLiteral("4821"), upgraded));
    // The second round runs against the new hash and shows that the replacement accepts the same
    // PIN and still refuses a wrong one.
    lock().lockSession();
    EXPECT_TRUE(lock().verifyPin(QStringLiteral("4821")));
    EXPECT_FALSE(lock().verifyPin(QStringLiteral("4822")));
    // The recovery key made before keeps verifying.
    EXPECT_TRUE(lock().verifyRecoveryKey(QStringLiteral("abcd-efgh-jklm-npqr")));
}

namespace {

// Waits for a check that runs off the calling thread; its answer comes through the event
// loop, never inside the call that started it.
template<typename T> T waitFor(QFuture<T> future)
{
    // qWaitFor keeps the event loop running while it waits, for up to ten seconds. Simply blocking
    // on the future would stop the loop that has to deliver the answer.
    if (!QTest::qWaitFor([&future] { return future.isFinished(); }, 10000))
        ADD_FAILURE() << "the check did not finish";
    return future.result();
}

} // namespace

TEST_F(AppLockServiceTest, SlowChecksAnswerLaterAndCountLikeTheQuickOnes)
{
    lock().setMasterPin(QStringLiteral("2468"));
    lock().lockSession();
    struct Step
    {
        const char *pin;
        qint64 advanceMsBefore;
        PinAttempt::Result result;
        int failures;
        int lockoutSeconds;
        bool checked; // false: refused unchecked during a lock-out
    };
    using R = PinAttempt::Result;
    // The times add up through the table. The fifth wrong PIN starts 30 seconds; 10 seconds later
    // 20 are left and the right PIN is refused; after 20 more the lock-out is over, and the next
    // wrong PIN is the sixth, worth 60 seconds; after those the right PIN matches and the count
    // returns to 0.
    const Step steps[] = {
        { "0000", 0, R::Wrong, 1, 0, true },
        { " 1111 ", 0, R::Wrong, 2, 0, true },
        { "2222", 0, R::Wrong, 3, 0, true },
        { "3333", 0, R::Wrong, 4, 0, true },
        { "4444", 0, R::LockedOut, 5, 30, true },
        { "2468", 10000, R::LockedOut, 5, 20, false },
        { "5555", 20000, R::LockedOut, 6, 60, true }, // the lock-out ran out, the count did not
        { "2468", 60000, R::Matched, 0, 0, true },
    };
    for (const Step &step : steps) {
        clock->advanceMs(step.advanceMsBefore);
        QFuture<PinAttempt> check = lock().attemptPinAsync(QString::fromLatin1(step.pin));
        // Only a real check has to take the slow path. A try refused during a lock-out needs no
        // hashing, so it may be answered at once.
        if (step.checked) {
            EXPECT_FALSE(check.isFinished()) << step.pin << " was answered inside the call";
        }
        const PinAttempt attempt = waitFor(check);
        EXPECT_EQ(attempt.result, step.result) << step.pin;
        EXPECT_EQ(attempt.failures, step.failures) << step.pin;
        EXPECT_EQ(attempt.lockoutSeconds, step.lockoutSeconds) << step.pin;
        EXPECT_TRUE(attempt.error.isEmpty());
        // The number in the answer and the service's own count must agree after every step,
        // including the refused one that adds nothing.
        EXPECT_EQ(lock().failedAttempts(), step.failures) << step.pin;
    }
    EXPECT_TRUE(lock().isUnlocked());
}

TEST_F(AppLockServiceTest, ASlowCheckUpgradesAnOldHashButNotOverAPinSetMeanwhile)
{
    const QString salt = QStringLiteral("00112233445566778899aabbccddeeff");
    // Run twice: the second time it puts the old form back over the hash that the first half of
    // the test has upgraded.
    const auto storeLegacy = [&] {
        platform::secureStore().write(AppLockService::kSaltKey, salt);
        platform::secureStore().write(
            AppLockService::kHashKey, AppLockService::hashWithSalt(QStringLiteral("4821"), salt));
        platform::preferences().setValue(AppLockService::kEnabledKey, true);
    };
    storeLegacy();
    EXPECT_EQ(waitFor(lock().attemptPinAsync(QStringLiteral("4822"))).result, PinAttempt::Result::Wrong);
    EXPECT_FALSE(pin_hash::isHash(*secure(AppLockService::kHashKey))); // a wrong PIN upgrades nothing
    EXPECT_EQ(waitFor(lock().attemptPinAsync(QStringLiteral("4821"))).result, PinAttempt::Result::Matched);
    EXPECT_TRUE(pin_hash::verify(QStringLiteral("4821"), *secure(AppLockService::kHashKey)));

    // The owner sets a new PIN while a check of the old one still runs: the check's
    // upgrade must not bring the old PIN back.
    storeLegacy();
    QFuture<PinAttempt> check = lock().attemptPinAsync(QStringLiteral("4821"));
    lock().setMasterPin(QStringLiteral("1357"));
    // The answer itself is not looked at. Waiting gives the check time to reach its upgrade step,
    // so the PIN checks below would notice if it had overwritten the new hash.
    waitFor(check);
    EXPECT_TRUE(lock().verifyPin(QStringLiteral("1357")));
    EXPECT_FALSE(lock().verifyPin(QStringLiteral("4821")));
}

TEST_F(AppLockServiceTest, ASlowPinSetStoresAsTheQuickOneOrNothing)
{
    // Unlike setMasterPin, this form reports a refused PIN in the result instead of throwing. An
    // empty recovery key together with an error text means that nothing was stored.
    for (const char *refused : { "123", "12a4", "1234567" }) {
        QFuture<PinChange> change = lock().setMasterPinAsync(QString::fromLatin1(refused));
        const PinChange result = waitFor(change);
        EXPECT_TRUE(result.recoveryKey.isEmpty()) << refused;
        EXPECT_EQ(result.error, QStringLiteral("PIN must be 4 to 6 digits"));
    }
    EXPECT_FALSE(secure(AppLockService::kHashKey).has_value());
    EXPECT_FALSE(lock().isPinEnabled());

    const QString first = lock().setMasterPin(QStringLiteral("2468"));
    QFuture<PinChange> change = lock().setMasterPinAsync(QStringLiteral(" 4321 "));
    // The event loop has not run since the call, so the new PIN cannot be in force yet and the old
    // one must still answer below.
    EXPECT_FALSE(change.isFinished());
    EXPECT_TRUE(lock().verifyPin(QStringLiteral("2468"))); // nothing changes until the hashes are made
    const PinChange result = waitFor(change);
    EXPECT_TRUE(result.error.isEmpty());
    EXPECT_TRUE(lock().verifyPin(QStringLiteral("4321")));
    EXPECT_FALSE(lock().verifyPin(QStringLiteral("2468")));
    // The slow recovery check ignores case as the quick one does, and it accepts only the key that
    // came with the finished change.
    EXPECT_TRUE(waitFor(lock().verifyRecoveryKeyAsync(result.recoveryKey.toLower())));
    EXPECT_FALSE(waitFor(lock().verifyRecoveryKeyAsync(first)));
}

TEST_F(AppLockServiceTest, TheLockStaysOnWhileTheRefusalHoldsAndCountsNothing)
{
    lock().setMasterPin(QStringLiteral("2468"));
    // While this callback answers true, the lock cannot be turned off, not even with the right
    // PIN.
    lock().setDisableRefusal([] { return true; });
    EXPECT_FALSE(lock().disableMasterPin(QStringLiteral("2468")));
    const PinAttempt quick = lock().attemptDisable(QStringLiteral("2468"));
    const PinAttempt slow = waitFor(lock().attemptDisableAsync(QStringLiteral("2468")));
    // Both forms say why through the error text and do not report a match. The refusal is no wrong
    // guess, so the count stays at 0 and no lock-out can build up from it.
    for (const PinAttempt &attempt : { quick, slow }) {
        EXPECT_NE(attempt.result, PinAttempt::Result::Matched);
        EXPECT_EQ(attempt.error, AppLockService::disableRefusalText());
    }
    EXPECT_TRUE(lock().isPinEnabled());
    EXPECT_EQ(lock().failedAttempts(), 0);

    // Refused as well when staff became active while the PIN was being checked.
    bool staffActive = false;
    lock().setDisableRefusal([&staffActive] { return staffActive; });
    QFuture<PinAttempt> check = lock().attemptDisableAsync(QStringLiteral("2468"));
    // The callback said false when the check began and says true before the answer arrives. The
    // service has to ask again at the end, because an answer taken only at the start would turn
    // the lock off here.
    staffActive = true;
    EXPECT_EQ(waitFor(check).error, AppLockService::disableRefusalText());
    EXPECT_TRUE(lock().isPinEnabled());

    // The same callback now allows it, which shows that the refusal is asked for afresh and not
    // remembered.
    staffActive = false;
    EXPECT_EQ(waitFor(lock().attemptDisableAsync(QStringLiteral("2468"))).result, PinAttempt::Result::Matched);
    EXPECT_FALSE(lock().isPinEnabled());
    // The callback refers to the local staffActive, so it has to be dropped before the test
    // returns. By the time TearDown resets the service, that variable is gone.
    lock().resetForTests();
}
