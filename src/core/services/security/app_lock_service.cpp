// The master-PIN lock.
#include "core/services/security/app_lock_service.h"

#include "core/platform/clock.h"
#include "core/platform/platform_services.h"
#include "core/platform/preference_store.h"
#include "core/platform/secure_store.h"
#include "core/services/team_service.h"
#include "core/utils/pin_hash.h"
#include "core/utils/then_later.h"

#include <QtConcurrent/QtConcurrentRun>
#include <QtCore/QCoreApplication>
#include <QtCore/QCryptographicHash>
#include <QtCore/QRandomGenerator>

#include <algorithm>
#include <iterator>

namespace tarvello {

// Keeps a master PIN and its recovery key as hashes in the secure store, and the on/off flag,
// failure count and lock-out end in the preferences. Reads of the stored hashes go through
// currentSecrets, which settles a half-finished change, and new ones go in through
// storeNewSecrets. An attempt runs in a fixed order: refuse during a lock-out, check the hash,
// then finishAttempt either unlocks the session and clears the count or adds a failure. The async
// forms read the secrets first, hash on a worker that touches no store, and leave writing and
// counting to the continuation.
const QString AppLockService::kEnabledKey = QStringLiteral("tarvello_app_lock_enabled");
const QString AppLockService::kTimeoutKey = QStringLiteral("tarvello_app_lock_timeout_mins");
const QString AppLockService::kSaltKey = QStringLiteral("tarvello_app_lock_salt");
const QString AppLockService::kHashKey = QStringLiteral("tarvello_app_lock_hash");
const QString AppLockService::kRecoveryHashKey = QStringLiteral("tarvello_app_lock_recovery_hash");
const QString AppLockService::kFailedAttemptsKey = QStringLiteral("tarvello_app_lock_failed_attempts");
const QString AppLockService::kLockoutUntilKey = QStringLiteral("tarvello_app_lock_lockout_until");
const QString AppLockService::kPendingChangeKey = QStringLiteral("tarvello_app_lock_pending_change");

namespace {

// Part of the old hash format: with another number, hashes stored in that format would no longer
// match.
constexpr int kStretchRounds = 5000;
// 32 characters, leaving out I, O, 0 and 1, which are easily confused when a key is copied by
// hand.
const char kRecoveryAlphabet[] = "ABCDEFGHJKLMNPQRSTUVWXYZ23456789";

// Compares two texts in time that depends only on their lengths.
bool constantTimeEquals(const QString &a, const QString &b)
{
    const QByteArray left = a.toUtf8();
    const QByteArray right = b.toUtf8();
    if (left.size() != right.size())
        return false;
    // Differing bits are gathered over the whole length instead of returning at the first
    // mismatch, which would reveal how many leading characters were right.
    unsigned char difference = 0;
    for (qsizetype i = 0; i < left.size(); ++i)
        difference |= static_cast<unsigned char>(left.at(i) ^ right.at(i));
    return difference == 0;
}

// The pending change as text: the three values before, then the three after, joined by
// "|" (the values are hexadecimal; an absent one is empty).
QString pendingChangeText(const QList<std::optional<QString>> &values)
{
    // An absent value still takes its place, so there are always five bars; currentSecrets ignores
    // a note that does not split into exactly six parts. No value may therefore contain a bar.
    QStringList parts;
    for (const auto &value : values)
        parts << value.value_or(QString());
    return parts.join(QLatin1Char('|'));
}

// Turns the empty text of a note back into "absent", so that it compares equal to what the store
// returns for a missing key.
std::optional<QString> presentOrNothing(const QString &text)
{
    return text.isEmpty() ? std::nullopt : std::optional<QString>(text);
}

// Has to be called straight after the failed call, before another use of the store can change its
// last error.
QString storeRefusal(SecureStore &store)
{
    const QString why = store.lastError();
    return QStringLiteral("Could not save the PIN securely on this device.")
        + (why.isEmpty() ? QString() : QLatin1Char(' ') + why);
}

} // namespace

// Lives until the program ends, so the continuations below can capture the bare pointer.
AppLockService &AppLockService::instance()
{
    static AppLockService service;
    return service;
}

// The default reason to refuse turning the lock off, put in place by resetForTests. Members who
// are not active do not count, and with no members the answer is false.
bool AppLockService::activeStaffSignInThroughTheLock()
{
    // Active staff sign in at the lock screen: without the lock they would meet none.
    const QList<TeamMember> members = TeamService::instance().storedMembers();
    return std::any_of(members.cbegin(), members.cend(), [](const TeamMember &m) { return m.isActive; });
}

// Expects text already trimmed: a space counts as a wrong character. "0042" passes; "123" and
// "1234567" fail on length.
bool AppLockService::isValidPin(const QString &trimmedPin)
{
    if (trimmedPin.size() < 4 || trimmedPin.size() > 6)
        return false;
    // Compared with '0' to '9' directly because QChar::isDigit would also accept digits of other
    // scripts.
    for (const QChar c : trimmedPin) {
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return false;
    }
    return true;
}

// 16 random bytes from the system generator, giving 32 hexadecimal characters.
QString AppLockService::generateSalt()
{
    QByteArray bytes(16, Qt::Uninitialized);
    for (char &byte : bytes)
        byte = static_cast<char>(QRandomGenerator::system()->bounded(256));
    return QString::fromLatin1(bytes.toHex());
}

// The old hash format, kept so that values stored in it can still be checked. The order of salt,
// colon and secret, and of digest before input in each round, must stay as it is. One first hash
// plus 5,000 rounds makes 5,001 in all.
QString AppLockService::hashWithSalt(const QString &secret, const QString &salt)
{
    const QByteArray input = (salt + QLatin1Char(':') + secret).toUtf8();
    QByteArray digest = QCryptographicHash::hash(input, QCryptographicHash::Sha256);
    for (int round = 0; round < kStretchRounds; ++round) {
        QCryptographicHash next(QCryptographicHash::Sha256);
        next.addData(digest);
        next.addData(input);
        digest = next.result();
    }
    return QString::fromLatin1(digest.toHex());
}

// Decides which secrets count when a change may have been cut short. Say the new salt was written
// but the hash was not: the stored three are neither all new nor all gone, so the three from
// before are returned from the note, and the old PIN goes on working. After a first setup cut
// short, those are all absent and no PIN matches.
AppLockService::Secrets AppLockService::currentSecrets()
{
    SecureStore &store = platform::secureStore();
    Secrets stored { store.read(kSaltKey), store.read(kHashKey), store.read(kRecoveryHashKey) };
    const std::optional<QString> pending = store.read(kPendingChangeKey);
    if (!pending)
        return stored;
    const QStringList parts = pending->split(QLatin1Char('|'));
    if (parts.size() != 6)
        return stored;
    const Secrets before { presentOrNothing(parts.at(0)), presentOrNothing(parts.at(1)),
        presentOrNothing(parts.at(2)) };
    const Secrets after { presentOrNothing(parts.at(3)), presentOrNothing(parts.at(4)), presentOrNothing(parts.at(5)) };
    // All new: the change finished. All gone: the lock was turned off since.
    if (stored == after || stored.isEmpty())
        return stored;
    return before;
}

// Stops at the first refusal, so earlier values may already be replaced; call it only while a
// change note covers the mix. An absent value removes its key, which lets a rollback restore "no
// PIN" as well.
bool AppLockService::writeSecrets(const Secrets &secrets)
{
    SecureStore &store = platform::secureStore();
    const std::pair<const QString &, const std::optional<QString> &> values[] = {
        { kSaltKey, secrets.salt },
        { kHashKey, secrets.hash },
        { kRecoveryHashKey, secrets.recoveryHash },
    };
    for (const auto &[key, value] : values) {
        if (!(value ? store.write(key, *value) : store.remove(key)))
            return false;
    }
    return true;
}

// The flag answers first and spares a read of the secure store. The hash is the fallback, so
// losing the preferences does not turn the lock off.
bool AppLockService::isPinEnabled() const
{
    if (platform::preferences().getBool(kEnabledKey, false))
        return true;
    const auto hash = currentSecrets().hash;
    return hash && !hash->isEmpty();
}

int AppLockService::getAutoLockTimeoutMinutes() const
{
    return int(platform::preferences().getInt(kTimeoutKey, kDefaultTimeoutMinutes));
}

void AppLockService::setAutoLockTimeoutMinutes(int minutes)
{
    platform::preferences().setValue(kTimeoutKey, minutes);
}

// Gives 16 characters in four groups joined by dashes, 19 in all, such as "ABCD-EFGH-JKLM-NPQR".
QString AppLockService::generateEmergencyRecoveryKey() const
{
    QString key;
    for (int position = 0; position < 16; ++position) {
        if (position == 4 || position == 8 || position == 12)
            key += QLatin1Char('-');
        const quint32 byte = QRandomGenerator::system()->bounded(256);
        // 256 is a multiple of 32, so the remainder favours no character; an alphabet of another
        // length would upset that.
        key += QLatin1Char(kRecoveryAlphabet[byte % 32]);
    }
    return key;
}

// Returns the recovery key with its dashes. Only its hash is stored, so this is the one chance to
// show it. Throws PinFormatError for a malformed PIN and a runtime error when the store refuses.
QString AppLockService::setMasterPin(const QString &pin)
{
    const QString trimmed = pin.trimmed();
    if (!isValidPin(trimmed))
        throw PinFormatError();
    // The salt stays for copies made before: their hashes were made with it. New hashes
    // carry salts and rounds of their own.
    const QString recoveryKey = generateEmergencyRecoveryKey();
    // The dashes come out before hashing because the recovery check removes them from what is
    // typed.
    return storeNewSecrets(generateSalt(), pin_hash::make(trimmed),
        pin_hash::make(QString(recoveryKey).remove(QLatin1Char('-'))), recoveryKey);
}

QString AppLockService::storeNewSecrets(
    const QString &salt, const QString &pinHash, const QString &recoveryHash, const QString &recoveryKey)
{
    // The three values cannot be written as one, so the change is noted first: until all
    // three are in place, the PIN and recovery key from before stay the valid ones.
    SecureStore &store = platform::secureStore();
    // Taken through currentSecrets rather than read raw: if an earlier change was cut short, the
    // mixed values must not be noted as the ones to fall back on.
    const Secrets before = currentSecrets();
    const Secrets after { salt, pinHash, recoveryHash };
    if (!store.write(kPendingChangeKey,
            pendingChangeText(
                { before.salt, before.hash, before.recoveryHash, after.salt, after.hash, after.recoveryHash })))
        throw std::runtime_error(storeRefusal(store).toStdString());
    if (!writeSecrets(after)) {
        // Kept before the rollback, whose own store calls could replace the error text.
        const QString refusal = storeRefusal(store);
        // Put the old values back where the store lets us; the note covers the rest.
        if (writeSecrets(before))
            store.remove(kPendingChangeKey);
        throw std::runtime_error(refusal.toStdString());
    }
    store.remove(kPendingChangeKey); // a note left behind is harmless: the values are all new
    // Reached only with all three values in place, so a failed change does not switch the lock on.
    platform::preferences().setValue(kEnabledKey, true);
    resetFailedAttempts();
    _isUnlocked = true;
    recordActivity();
    return recoveryKey;
}

// The format of the stored text picks the check. The shared salt matters only for the old format;
// a newer hash carries its own. Static and working only on its arguments, so the workers can call
// it.
bool AppLockService::matchesStored(const QString &secret, const std::optional<QString> &salt, const QString &stored)
{
    if (pin_hash::isHash(stored))
        return pin_hash::verify(secret, stored);
    // A hash from before: salted SHA-256 stretched 5,000 times, with the shared salt.
    return salt && constantTimeEquals(hashWithSalt(secret, *salt), stored);
}

// Checks the PIN and unlocks on a match, but neither looks at a lock-out nor counts a miss;
// attemptPin adds both. With no salt or no hash stored, nothing matches.
bool AppLockService::verifyPin(const QString &pin)
{
    const Secrets secrets = currentSecrets();
    if (!secrets.salt || !secrets.hash)
        return false;
    const QString trimmed = pin.trimmed();
    const bool matches = matchesStored(trimmed, secrets.salt, *secrets.hash);
    if (matches) {
        upgradeHash(trimmed, *secrets.hash);
        _isUnlocked = true;
        recordActivity();
    }
    return matches;
}

// True for the old format and for newer hashes with fewer rounds than today's default, so raising
// the default upgrades each PIN at its next match.
bool AppLockService::needsUpgrade(const QString &stored)
{
    return !pin_hash::isHash(stored) || pin_hash::roundsOf(stored) < pin_hash::defaultRounds();
}

// Possible only right after a match, the one moment when the plain PIN is at hand to be hashed
// again.
void AppLockService::upgradeHash(const QString &pin, const QString &stored)
{
    if (needsUpgrade(stored))
        storeUpgrade(stored, pin_hash::make(pin));
}

// Replaces the PIN hash alone. The salt stays, since the recovery hash may still be in the old
// format and need it. A refused write is only logged: the weaker hash remains valid and the next
// match tries again.
void AppLockService::storeUpgrade(const QString &verified, const QString &stronger)
{
    SecureStore &store = platform::secureStore();
    // A change note left over would take the new value for a change that did not finish;
    // a PIN set since the check must not be overwritten by the old one.
    if (stronger.isEmpty() || store.read(kPendingChangeKey) || store.read(kHashKey) != verified)
        return;
    if (!store.write(kHashKey, stronger))
        qDebug() << "AppLockService.verifyPin: the stronger hash could not be stored:" << store.lastError();
}

// Only answers the question: it does not unlock the session or touch the failure count.
bool AppLockService::verifyRecoveryKey(const QString &typedKey) const
{
    const Secrets secrets = currentSecrets();
    if (!secrets.salt || !secrets.recoveryHash)
        return false;
    // " abcd-efgh-jklm-npqr " becomes "ABCDEFGHJKLMNPQR", the form that was hashed.
    const QString normalised = typedKey.trimmed().toUpper().remove(QLatin1Char('-'));
    return matchesStored(normalised, secrets.salt, *secrets.recoveryHash);
}

void AppLockService::removeSecrets()
{
    SecureStore &store = platform::secureStore();
    // The note first: with it gone, no earlier PIN can come back through it.
    store.remove(kPendingChangeKey);
    store.remove(kHashKey);
    store.remove(kSaltKey);
    store.remove(kRecoveryHashKey);
    platform::preferences().setValue(kEnabledKey, false);
    resetFailedAttempts();
    // With no PIN left there is nothing to unlock with, so the session must not stay locked.
    _isUnlocked = true;
}

// The refusal is tested first because a matching verifyPin would already unlock the session.
bool AppLockService::disableMasterPin(const QString &pin)
{
    if (refusedDisable() || !verifyPin(pin))
        return false;
    removeSecrets();
    return true;
}

QString AppLockService::disableRefusalText()
{
    return QStringLiteral("Active staff sign in with the Master PIN lock. Block or remove them on the Team screen "
                          "before turning it off.");
}

bool AppLockService::isDisableRefused() const
{
    return _disableRefused && _disableRefused();
}

// Gives the refusal as an attempt with its error set and its result left at the default, or
// nothing when turning off is allowed.
std::optional<PinAttempt> AppLockService::refusedDisable() const
{
    if (!isDisableRefused())
        return std::nullopt;
    PinAttempt attempt;
    attempt.error = disableRefusalText();
    return attempt;
}

// The limit itself gives 30 seconds, one more failure 60, then 5 minutes, 15 minutes and 1 hour;
// further failures stay at 1 hour. Below the limit there is no lock-out.
int AppLockService::lockoutLengthSeconds(int failures)
{
    static constexpr int ladder[] = { 30, 60, 5 * 60, 15 * 60, 60 * 60 };
    if (failures < kMaxFailedAttempts)
        return 0;
    return ladder[qMin(failures - kMaxFailedAttempts, int(std::size(ladder)) - 1)];
}

// Uses the largest unit that divides evenly: 300 gives "5 minutes", 5400 "90 minutes" and 90 "90
// seconds".
QString AppLockService::lockoutLengthText(int seconds)
{
    if (seconds >= 3600 && seconds % 3600 == 0)
        return seconds == 3600 ? QStringLiteral("1 hour") : QStringLiteral("%1 hours").arg(seconds / 3600);
    if (seconds >= 60 && seconds % 60 == 0)
        return seconds == 60 ? QStringLiteral("1 minute") : QStringLiteral("%1 minutes").arg(seconds / 60);
    return QStringLiteral("%1 seconds").arg(seconds);
}

// Asked before a PIN is checked, so during a lock-out even the right PIN is turned away, and the
// try neither adds to the count nor lengthens the wait.
std::optional<PinAttempt> AppLockService::refusedByLockout()
{
    const int left = lockoutSecondsRemaining();
    if (left <= 0)
        return std::nullopt;
    PinAttempt attempt;
    attempt.result = PinAttempt::Result::LockedOut;
    attempt.failures = failedAttempts();
    attempt.lockoutSeconds = left;
    return attempt;
}

PinAttempt AppLockService::countWrongPin()
{
    PinAttempt attempt;
    attempt.failures = recordFailedAttempt();
    if (attempt.failures >= kMaxFailedAttempts) {
        attempt.result = PinAttempt::Result::LockedOut;
        // The lock-out has just begun, so its full length is also the time left.
        attempt.lockoutSeconds = lockoutLengthSeconds(attempt.failures);
    }
    return attempt;
}

// Shared by the direct and the async path. The async one does not pass through verifyPin, so the
// session is unlocked here as well. Clearing the count puts the next lock-out back at the first
// step.
PinAttempt AppLockService::finishAttempt(bool matched)
{
    if (!matched)
        return countWrongPin();
    _isUnlocked = true;
    recordActivity();
    resetFailedAttempts();
    PinAttempt attempt;
    attempt.result = PinAttempt::Result::Matched;
    return attempt;
}

PinAttempt AppLockService::attemptPin(const QString &pin)
{
    if (const std::optional<PinAttempt> refused = refusedByLockout())
        return *refused;
    return finishAttempt(verifyPin(pin));
}

// A refusal comes before the attempt, so it costs no failure. The PIN then goes through
// attemptPin, so wrong ones count here too and a lock-out applies.
PinAttempt AppLockService::attemptDisable(const QString &pin)
{
    if (const std::optional<PinAttempt> refused = refusedDisable())
        return *refused;
    const PinAttempt attempt = attemptPin(pin);
    if (attempt.result == PinAttempt::Result::Matched)
        removeSecrets();
    return attempt;
}

namespace {

// What the worker hands back: whether the PIN matched and, for a match against a weaker
// hash, the stronger one to store.
struct HashCheck
{
    bool matched = false;
    QString stronger;
};

// Turns an exception from a step into a result carrying its text, so callers of the async forms
// find failures in the value. T needs a default constructor and an `error` text.
template<typename T> T orError(const std::function<T()> &step)
{
    try {
        return step();
    } catch (const std::exception &error) {
        T failed;
        failed.error = QString::fromUtf8(error.what());
        return failed;
    }
}

} // namespace

QFuture<PinAttempt> AppLockService::attemptPinAsync(const QString &pin)
{
    if (const std::optional<PinAttempt> refused = refusedByLockout())
        return QtFuture::makeReadyFuture(*refused);
    Secrets secrets;
    try {
        secrets = currentSecrets();
    } catch (const std::exception &error) {
        PinAttempt failed;
        failed.error = QString::fromUtf8(error.what());
        return QtFuture::makeReadyFuture(failed);
    }
    const QString trimmed = pin.trimmed();
    // Captures copies, so the worker is unaffected by a change of PIN meanwhile.
    const auto check = [trimmed, secrets] {
        HashCheck result;
        // Without a stored PIN the check comes back unmatched and is counted as a wrong PIN.
        if (!secrets.salt || !secrets.hash)
            return result;
        result.matched = matchesStored(trimmed, secrets.salt, *secrets.hash);
        if (result.matched && needsUpgrade(*secrets.hash))
            result.stronger = pin_hash::make(trimmed);
        return result;
    };
    // The hash the PIN was checked against; storeUpgrade compares it with the one stored by then.
    const QString verified = secrets.hash.value_or(QString());
    return thenLater(QtConcurrent::run(check), [this, verified](const HashCheck &result) {
        return orError<PinAttempt>([&] {
            if (result.matched)
                storeUpgrade(verified, result.stronger);
            return finishAttempt(result.matched);
        });
    });
}

QFuture<PinAttempt> AppLockService::attemptDisableAsync(const QString &pin)
{
    if (const std::optional<PinAttempt> refused = refusedDisable())
        return QtFuture::makeReadyFuture(*refused);
    return thenLater(attemptPinAsync(pin), [this](PinAttempt attempt) {
        if (attempt.result != PinAttempt::Result::Matched)
            return attempt;
        // Staff activated while the PIN was checked keep the lock on.
        if (const std::optional<PinAttempt> refused = refusedDisable())
            return *refused;
        // If removing throws, the caller gets an error instead of a match, and so does not take
        // the lock for turned off.
        return orError<PinAttempt>([&] {
            removeSecrets();
            return attempt;
        });
    });
}

// Secrets that cannot be read give false, just like a wrong key; the caller cannot tell the two
// apart.
QFuture<bool> AppLockService::verifyRecoveryKeyAsync(const QString &typedKey) const
{
    Secrets secrets;
    try {
        secrets = currentSecrets();
    } catch (const std::exception &) {
        return QtFuture::makeReadyFuture(false);
    }
    if (!secrets.salt || !secrets.recoveryHash)
        return QtFuture::makeReadyFuture(false);
    const QString normalised = typedKey.trimmed().toUpper().remove(QLatin1Char('-'));
    return QtConcurrent::run(
        [normalised, secrets] { return matchesStored(normalised, secrets.salt, *secrets.recoveryHash); });
}

// Like setMasterPin, but a bad format or a store failure arrives as the error of the PinChange
// instead of being thrown. The two slow hashes are made on the worker; nothing is stored until
// both are ready.
QFuture<PinChange> AppLockService::setMasterPinAsync(const QString &pin)
{
    const QString trimmed = pin.trimmed();
    if (!isValidPin(trimmed))
        return QtFuture::makeReadyFuture(PinChange { {}, QString::fromUtf8(PinFormatError().what()) });
    struct Made
    {
        QString salt, pinHash, recoveryKey, recoveryHash;
    };
    const QString recoveryKey = generateEmergencyRecoveryKey();
    const auto make = [trimmed, recoveryKey] {
        return Made { generateSalt(), pin_hash::make(trimmed), recoveryKey,
            pin_hash::make(QString(recoveryKey).remove(QLatin1Char('-'))) };
    };
    return thenLater(QtConcurrent::run(make), [this](const Made &made) {
        return orError<PinChange>([&] {
            return PinChange { storeNewSecrets(made.salt, made.pinHash, made.recoveryHash, made.recoveryKey), {} };
        });
    });
}

// Checks nothing itself and leaves the failure count as it is.
void AppLockService::unlockSession()
{
    _isUnlocked = true;
    recordActivity();
}

void AppLockService::recordActivity()
{
    _lastActivity = platform::clock().now();
}

// Saves the new count and, from the limit on, the end of the lock-out as a point in time, so both
// outlast a restart. The count is not cleared when a lock-out ends: the next miss goes one step up
// the ladder.
int AppLockService::recordFailedAttempt()
{
    PreferenceStore &preferences = platform::preferences();
    const int count = int(preferences.getInt(kFailedAttemptsKey, 0)) + 1;
    preferences.setValue(kFailedAttemptsKey, count);
    if (count >= kMaxFailedAttempts) {
        const QDateTime until = platform::clock().now().addSecs(lockoutLengthSeconds(count));
        preferences.setValue(kLockoutUntilKey, until.toMSecsSinceEpoch());
    }
    // Written out at once, so that closing the program right after a miss does not lose it.
    preferences.sync();
    return count;
}

int AppLockService::failedAttempts() const
{
    return int(platform::preferences().getInt(kFailedAttemptsKey, 0));
}

void AppLockService::resetFailedAttempts()
{
    PreferenceStore &preferences = platform::preferences();
    preferences.remove(kFailedAttemptsKey);
    preferences.remove(kLockoutUntilKey);
    preferences.sync();
}

int AppLockService::lockoutSecondsRemaining()
{
    const auto until = platform::preferences().getInt(kLockoutUntilKey);
    if (!until)
        return 0;
    const qint64 leftMs = *until - platform::clock().now().toMSecsSinceEpoch();
    if (leftMs <= 0)
        return 0;
    // A clock set back must not stretch the lock-out beyond its length.
    const int length = qMax(kLockoutSeconds, lockoutLengthSeconds(failedAttempts()));
    // Rounded up, so the last millisecond still shows as 1 second and 0 means the lock-out is
    // over.
    return int(qMin<qint64>((leftMs + 999) / 1000, length));
}

// Resets only what is held in memory; stored PINs, counts and settings stay.
void AppLockService::resetForTests()
{
    _disableRefused = activeStaffSignInThroughTheLock;
    _isUnlocked = false;
    _lastActivity = QDateTime();
}

} // namespace tarvello
