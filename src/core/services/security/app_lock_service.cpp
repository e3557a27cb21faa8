// The master-PIN lock.
#include "core/services/security/app_lock_service.h"

#include "core/platform/clock.h"
#include "core/platform/platform_services.h"
#include "core/platform/preference_store.h"
#include "core/platform/secure_store.h"

#include <QtCore/QCryptographicHash>
#include <QtCore/QRandomGenerator>

namespace tarvello {

const QString AppLockService::kEnabledKey = QStringLiteral("tarvello_app_lock_enabled");
const QString AppLockService::kTimeoutKey = QStringLiteral("tarvello_app_lock_timeout_mins");
const QString AppLockService::kSaltKey = QStringLiteral("tarvello_app_lock_salt");
const QString AppLockService::kHashKey = QStringLiteral("tarvello_app_lock_hash");
const QString AppLockService::kRecoveryHashKey = QStringLiteral("tarvello_app_lock_recovery_hash");
const QString AppLockService::kFailedAttemptsKey = QStringLiteral("tarvello_app_lock_failed_attempts");
const QString AppLockService::kLockoutUntilKey = QStringLiteral("tarvello_app_lock_lockout_until");

namespace {

constexpr int kStretchRounds = 5000;
const char kRecoveryAlphabet[] = "ABCDEFGHJKLMNPQRSTUVWXYZ23456789";

// Compares two texts in time that depends only on their lengths.
bool constantTimeEquals(const QString &a, const QString &b)
{
    const QByteArray left = a.toUtf8();
    const QByteArray right = b.toUtf8();
    if (left.size() != right.size())
        return false;
    unsigned char difference = 0;
    for (qsizetype i = 0; i < left.size(); ++i)
        difference |= static_cast<unsigned char>(left.at(i) ^ right.at(i));
    return difference == 0;
}

} // namespace

AppLockService &AppLockService::instance()
{
    static AppLockService service;
    return service;
}

bool AppLockService::isValidPin(const QString &trimmedPin)
{
    if (trimmedPin.size() < 4 || trimmedPin.size() > 6)
        return false;
    for (const QChar c : trimmedPin) {
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return false;
    }
    return true;
}

QString AppLockService::generateSalt()
{
    QByteArray bytes(16, Qt::Uninitialized);
    for (char &byte : bytes)
        byte = static_cast<char>(QRandomGenerator::system()->bounded(256));
    return QString::fromLatin1(bytes.toHex());
}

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

bool AppLockService::isPinEnabled() const
{
    if (platform::preferences().getBool(kEnabledKey, false))
        return true;
    const auto hash = platform::secureStore().read(kHashKey);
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

QString AppLockService::generateEmergencyRecoveryKey() const
{
    QString key;
    for (int position = 0; position < 16; ++position) {
        if (position == 4 || position == 8 || position == 12)
            key += QLatin1Char('-');
        const quint32 byte = QRandomGenerator::system()->bounded(256);
        key += QLatin1Char(kRecoveryAlphabet[byte % 32]);
    }
    return key;
}

QString AppLockService::setMasterPin(const QString &pin)
{
    const QString trimmed = pin.trimmed();
    if (!isValidPin(trimmed))
        throw PinFormatError();
    const QString salt = generateSalt();
    const QString pinHash = hashWithSalt(trimmed, salt);
    const QString recoveryKey = generateEmergencyRecoveryKey();
    const QString recoveryHash = hashWithSalt(QString(recoveryKey).remove(QLatin1Char('-')), salt);

    SecureStore &store = platform::secureStore();
    if (!store.write(kSaltKey, salt) || !store.write(kHashKey, pinHash) || !store.write(kRecoveryHashKey, recoveryHash))
        throw std::runtime_error("Could not save the PIN securely on this device.");
    platform::preferences().setValue(kEnabledKey, true);
    resetFailedAttempts();
    _isUnlocked = true;
    recordActivity();
    return recoveryKey;
}

bool AppLockService::verifyPin(const QString &pin)
{
    SecureStore &store = platform::secureStore();
    const auto salt = store.read(kSaltKey);
    const auto stored = store.read(kHashKey);
    if (!salt || !stored)
        return false;
    const bool matches = constantTimeEquals(hashWithSalt(pin.trimmed(), *salt), *stored);
    if (matches) {
        _isUnlocked = true;
        recordActivity();
    }
    return matches;
}

bool AppLockService::verifyRecoveryKey(const QString &typedKey) const
{
    SecureStore &store = platform::secureStore();
    const auto salt = store.read(kSaltKey);
    const auto stored = store.read(kRecoveryHashKey);
    if (!salt || !stored)
        return false;
    const QString normalised = typedKey.trimmed().toUpper().remove(QLatin1Char('-'));
    return constantTimeEquals(hashWithSalt(normalised, *salt), *stored);
}

bool AppLockService::disableMasterPin(const QString &pin)
{
    if (!verifyPin(pin))
        return false;
    SecureStore &store = platform::secureStore();
    store.remove(kHashKey);
    store.remove(kSaltKey);
    store.remove(kRecoveryHashKey);
    platform::preferences().setValue(kEnabledKey, false);
    resetFailedAttempts();
    _isUnlocked = true;
    return true;
}

void AppLockService::unlockSession()
{
    _isUnlocked = true;
    recordActivity();
}

void AppLockService::recordActivity()
{
    _lastActivity = platform::clock().now();
}

int AppLockService::recordFailedAttempt()
{
    PreferenceStore &preferences = platform::preferences();
    const int count = int(preferences.getInt(kFailedAttemptsKey, 0)) + 1;
    preferences.setValue(kFailedAttemptsKey, count);
    if (count >= kMaxFailedAttempts) {
        const QDateTime until = platform::clock().now().addSecs(kLockoutSeconds);
        preferences.setValue(kLockoutUntilKey, until.toMSecsSinceEpoch());
    }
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
    if (leftMs <= 0) {
        resetFailedAttempts();
        return 0;
    }
    // A clock set back must not stretch the lock-out beyond its length.
    return int(qMin<qint64>((leftMs + 999) / 1000, kLockoutSeconds));
}

void AppLockService::resetForTests()
{
    _isUnlocked = false;
    _lastActivity = QDateTime();
}

} // namespace tarvello
