// Shared pieces of the sign-in service tests: recording stores, a recording business
// database, and a fixture wiring a fresh service to the loopback doubles.
#pragma once

#include "fake_outside_services.h"

#include "core/platform/clock.h"
#include "core/platform/preference_store.h"
#include "core/platform/secure_store.h"
#include "features/auth/data/auth_service.h"
#include "support/test_support.h"

#include <QtCore/QFuture>
#include <QtCore/QMutex>
#include <QtCore/QStringList>
#include <QtTest/QTest>

#include <map>
#include <memory>
#include <optional>

namespace tarvello::test {

// Every store and database operation in the order it happened, as "pref set key",
// "pref remove key", "secure write key", "secure remove key", "db close", "db save key=value".
class EventLog
{
public:
    void add(const QString &event)
    {
        QMutexLocker lock(&_mutex);
        _events.append(event);
    }
    QStringList events() const
    {
        QMutexLocker lock(&_mutex);
        return _events;
    }
    QStringList matching(const QString &prefix) const
    {
        QStringList found;
        for (const QString &event : events()) {
            if (event.startsWith(prefix))
                found.append(event);
        }
        return found;
    }
    void clear()
    {
        QMutexLocker lock(&_mutex);
        _events.clear();
    }

private:
    mutable QMutex _mutex;
    QStringList _events;
};

class RecordingPreferences final : public PreferenceStore
{
public:
    explicit RecordingPreferences(EventLog &log)
        : _log(log)
    { }

    std::optional<QVariant> value(const QString &key) const override { return _store.value(key); }
    void setValue(const QString &key, const QVariant &value) override
    {
        if (key == failingKey)
            throw std::runtime_error("preference store is read-only");
        _log.add(QStringLiteral("pref set ") + key);
        _store.setValue(key, value);
    }
    void remove(const QString &key) override
    {
        _log.add(QStringLiteral("pref remove ") + key);
        _store.remove(key);
    }
    QStringList keys() const override { return _store.keys(); }

    QString failingKey; // setValue of this key throws

private:
    EventLog &_log;
    MemoryPreferenceStore _store;
};

class RecordingSecureStore final : public SecureStore
{
public:
    explicit RecordingSecureStore(EventLog &log)
        : _log(log)
    { }

    std::optional<QString> read(const QString &key) override { return _store.read(key); }
    bool write(const QString &key, const QString &value) override
    {
        _log.add(QStringLiteral("secure write ") + key);
        return !failWrites && _store.write(key, value);
    }
    bool remove(const QString &key) override
    {
        _log.add(QStringLiteral("secure remove ") + key);
        return _store.remove(key);
    }

    bool failWrites = false;

private:
    EventLog &_log;
    MemorySecureStore _store;
};

// Stands in for the business database behind the service's hooks.
class FakeBusinessDatabase
{
public:
    explicit FakeBusinessDatabase(EventLog &log)
        : _log(log)
    { }

    BusinessDatabaseHooks hooks()
    {
        return BusinessDatabaseHooks {
            [this] {
                _log.add(QStringLiteral("db close"));
                if (failClose)
                    throw std::runtime_error("database is locked");
            },
            [this](const QString &key, const QString &value) {
                if (key == failingKey)
                    throw std::runtime_error("disk I/O error");
                _log.add(QStringLiteral("db save ") + key + QLatin1Char('=') + value);
                QMutexLocker lock(&_mutex);
                _settings[key] = value;
            },
        };
    }
    std::optional<QString> setting(const QString &key) const
    {
        QMutexLocker lock(&_mutex);
        const auto it = _settings.find(key);
        return it == _settings.end() ? std::nullopt : std::optional<QString>(it->second);
    }

    bool failClose = false;
    QString failingKey;

private:
    EventLog &_log;
    mutable QMutex _mutex;
    std::map<QString, QString> _settings;
};

// Waits (spinning the event loop) for `future`; fails the test instead of hanging.
template<typename T> T await(QFuture<T> future)
{
    const bool finished = QTest::qWaitFor([&] { return future.isFinished(); }, 30000);
    EXPECT_TRUE(finished) << "the operation never finished";
    if constexpr (std::is_void_v<T>)
        future.waitForFinished();
    else
        return future.result();
}

// Short time-outs so that time-out cases finish quickly; the doubles delay well past them.
inline AuthTimeouts testTimeouts()
{
    AuthTimeouts timeouts;
    timeouts.health = 2000;
    timeouts.identity = 2000;
    timeouts.passwordReset = 2000;
    timeouts.signIn = 2000;
    timeouts.signUp = 2000;
    timeouts.signUpRetryDelay = 50;
    timeouts.requestOtp = 2000;
    timeouts.verifyOtp = 2000;
    timeouts.verifySignUpOtp = 2000;
    timeouts.profileSave = 2000;
    timeouts.profileFetch = 2000;
    return timeouts;
}

constexpr int kShortTimeoutMs = 300;
constexpr int kBeyondTimeoutMs = 1500;

class AuthServiceTest : public PlatformTest
{
protected:
    void SetUp() override;
    void TearDown() override;

    qint64 nowMs() const { return clock->now().toMSecsSinceEpoch(); }
    // Stages an identity for `uid` with tokens the identity double knows.
    void stageIdentity(const QString &email, const std::string &uid, bool onboarded);
    // A signed-in session for `uid` as after activation, tokens valid for an hour.
    void signInAs(const QString &email, const std::string &uid, bool onboarded = true);
    QString pref(const QString &key) const;

    EventLog log;
    std::shared_ptr<RecordingPreferences> preferences;
    std::shared_ptr<RecordingSecureStore> secure;
    std::shared_ptr<ManualClock> clock;
    std::unique_ptr<FakeBusinessDatabase> database;
    std::unique_ptr<FakeOutsideServices> services;
    std::unique_ptr<AuthService> auth;
};

} // namespace tarvello::test
