// The master-PIN lock: salted, slow hashes (PBKDF2-HMAC-SHA256) of the PIN and of a
// recovery key in the secure store, the switch and auto-lock minutes in the preferences, and the one
// in-memory "unlocked" flag of this process.
#pragma once

#include <QtCore/QDateTime>
#include <QtCore/QFuture>
#include <QtCore/QString>

#include <functional>
#include <optional>
#include <stdexcept>

namespace tarvello {

// Raised by setMasterPin for a PIN that is not 4 to 6 digits.
class PinFormatError : public std::invalid_argument
{
public:
    PinFormatError()
        : std::invalid_argument("PIN must be 4 to 6 digits")
    { }
};

// A PIN typed where wrong PINs count towards the lock-out.
struct PinAttempt
{
    enum class Result {
        Matched,
        Wrong,
        LockedOut, // refused unchecked, or this failure started the lock-out
    };
    Result result = Result::Wrong;
    int failures = 0; // wrong PINs in a row, this one included
    int lockoutSeconds = 0; // left of the lock-out when LockedOut
    QString error; // a store that failed during the check; nothing was counted
};

// A new master PIN: the recovery key to show, or why nothing was stored.
struct PinChange
{
    QString recoveryKey; // with its dashes; empty when refused
    QString error; // "PIN must be 4 to 6 digits", or the store's refusal
};

class AppLockService
{
public:
    static AppLockService &instance();

    // Preference and secure-store keys.
    static const QString kEnabledKey; // "tarvello_app_lock_enabled"
    static const QString kTimeoutKey; // "tarvello_app_lock_timeout_mins"
    static const QString kSaltKey; // "tarvello_app_lock_salt"
    static const QString kHashKey; // "tarvello_app_lock_hash"
    static const QString kRecoveryHashKey; // "tarvello_app_lock_recovery_hash"
    static const QString kFailedAttemptsKey; // wrong PINs in a row, kept across restarts
    static const QString kLockoutUntilKey; // end of the current lock-out, kept across restarts
    // The PIN change under way: the secret values before and after it. While it is
    // stored and the three values are neither all new nor all gone, the change did not
    // finish and the values before it still hold.
    static const QString kPendingChangeKey;

    static constexpr int kMaxFailedAttempts = 5;
    static constexpr int kLockoutSeconds = 30; // the first lock-out
    // The lock-out a run of `failures` wrong PINs starts: none below five, then 30 s,
    // 1 min, 5 min, 15 min and 1 h from the ninth on.
    static int lockoutLengthSeconds(int failures);
    // "30 seconds", "1 minute", "5 minutes", "1 hour": the lock-out's length in words.
    static QString lockoutLengthText(int seconds);
    static constexpr int kDefaultTimeoutMinutes = 10;

    // On when the switch is on or a PIN hash is stored: a hash alone keeps the lock on,
    // so editing the preference cannot switch the PIN off.
    bool isPinEnabled() const;
    int getAutoLockTimeoutMinutes() const;
    void setAutoLockTimeoutMinutes(int minutes);

    // Sets a new PIN (blanks around it ignored) and returns a new recovery key with its
    // dashes; every call replaces the salt and the recovery key. Throws PinFormatError,
    // and std::runtime_error when the secure store refuses a write: the PIN and the
    // recovery key from before the call then stay valid.
    QString setMasterPin(const QString &pin);
    // True when the PIN matches the stored hash; a match unlocks this process.
    bool verifyPin(const QString &pin);
    // True when the typed key matches the recovery hash (case, dashes and blanks around
    // it ignored). Does not unlock.
    bool verifyRecoveryKey(const QString &typedKey) const;
    // Switches the lock off when the PIN matches and no refusal holds (below).
    bool disableMasterPin(const QString &pin);

    // verifyPin and disableMasterPin for the screens where a PIN is typed: during a
    // lock-out the PIN is refused unchecked, a wrong one counts a failure (the fifth in a
    // row starts the lock-out) and a match clears the count.
    PinAttempt attemptPin(const QString &pin);
    PinAttempt attemptDisable(const QString &pin);
    // The same three with the slow hashing on a worker thread, so the counter does not
    // freeze while 600,000 rounds run. The stores are read before and written after on
    // the application's thread (the continuation runs there even when the caller has
    // gone, so a wrong PIN is counted whatever happens to the dialog it was typed in).
    QFuture<PinAttempt> attemptPinAsync(const QString &pin);
    QFuture<PinAttempt> attemptDisableAsync(const QString &pin);
    QFuture<PinChange> setMasterPinAsync(const QString &pin);
    QFuture<bool> verifyRecoveryKeyAsync(const QString &typedKey) const;
    // Refuses turning the lock off while this answers true (active staff sign in through
    // the lock screen): attemptDisable* then answer Wrong with `error` set and count
    // nothing. By default: while the staff list holds an active member. Empty: never.
    void setDisableRefusal(std::function<bool()> refused) { _disableRefused = std::move(refused); }
    bool isDisableRefused() const;
    static QString disableRefusalText();
    // For PINs checked elsewhere (a staff member's): the lock-out under way, if any, and
    // the count of a wrong one. Whoever is picked, the wrong PINs on this device add up.
    std::optional<PinAttempt> refusedByLockout();
    PinAttempt countWrongPin();

    QString generateEmergencyRecoveryKey() const;
    void lockSession() { _isUnlocked = false; }
    void unlockSession();
    void recordActivity();
    bool isUnlocked() const { return _isUnlocked; }
    QDateTime lastActivity() const { return _lastActivity; }

    // Wrong-PIN lock-out, stored so that restarting the application does not lift it.
    // recordFailedAttempt returns the count so far (the fifth starts the lock-out, each
    // further one a longer one). Only a right PIN or a recovery clears the count: a
    // lock-out that runs out leaves it, so the next wrong PIN locks out again at once.
    int recordFailedAttempt();
    int failedAttempts() const;
    void resetFailedAttempts();
    // Seconds left of the lock-out, 0 when none runs.
    int lockoutSecondsRemaining();

    // For tests: back to the state of a fresh start (locked, no activity, the refusal of
    // turning the lock off as in production).
    void resetForTests();

    // The hash of copies made before PIN hashes carried their own parameters: SHA-256 of
    // salt, ":" and the secret, stretched 5,000 times. Such a hash still verifies, and a
    // right PIN replaces it by the stronger one.
    static QString hashWithSalt(const QString &secret, const QString &salt);
    static bool isValidPin(const QString &trimmedPin);

private:
    struct Secrets
    {
        std::optional<QString> salt;
        std::optional<QString> hash;
        std::optional<QString> recoveryHash;
        bool operator==(const Secrets &) const = default;
        bool isEmpty() const { return !salt && !hash && !recoveryHash; }
    };

    AppLockService() = default;
    static bool activeStaffSignInThroughTheLock();
    static QString generateSalt();
    static bool matchesStored(const QString &secret, const std::optional<QString> &salt, const QString &stored);
    // After a right PIN: a hash weaker than today's is replaced.
    static void upgradeHash(const QString &pin, const QString &stored);
    static bool needsUpgrade(const QString &stored);
    // Stores `stronger` for the verified hash `verified`, unless the PIN changed since.
    static void storeUpgrade(const QString &verified, const QString &stronger);
    // The stores' side of a PIN set: the three values with a change note, then the switch.
    QString storeNewSecrets(
        const QString &salt, const QString &pinHash, const QString &recoveryHash, const QString &recoveryKey);
    // A match or a miss, once the hash has been compared.
    PinAttempt finishAttempt(bool matched);
    std::optional<PinAttempt> refusedDisable() const;
    // The secret values in force, a change that did not finish resolved to the values
    // before it.
    static Secrets currentSecrets();
    // Writes the three values (removing absent ones); false at the first refusal.
    static bool writeSecrets(const Secrets &secrets);
    void removeSecrets();

    bool _isUnlocked = false;
    QDateTime _lastActivity;
    std::function<bool()> _disableRefused = activeStaffSignInThroughTheLock;
};

} // namespace tarvello
