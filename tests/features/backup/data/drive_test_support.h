// A fixture for the Drive sign-in and the Drive client: the loopback Google double, a
// browser stand-in that answers the consent page, and an account of the program.
#pragma once

#include "fake_outside_services.h"

#include "core/platform/native_services.h"
#include "features/backup/data/backup_error.h"
#include "features/backup/data/drive_auth_exception.h"
#include "features/backup/data/drive_backup_auth.h"
#include "support/test_support.h"

#include <QtCore/QFuture>
#include <QtCore/QMutex>
#include <QtCore/QStringList>
#include <QtCore/QUrl>
#include <QtTest/QTest>

#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <type_traits>
#include <vector>

namespace tarvello::test {

// Waits (spinning the event loop) for `future`; fails the test instead of hanging.
template<typename T> T awaitDrive(QFuture<T> future, int ms = 30000)
{
    const bool finished = QTest::qWaitFor([&] { return future.isFinished(); }, ms);
    EXPECT_TRUE(finished) << "the Drive call never finished";
    if constexpr (std::is_void_v<T>)
        future.waitForFinished();
    else
        return future.result();
}

// The text form of the failure `future` ends with; fails the test when it succeeds.
template<typename T> QString driveFailure(QFuture<T> future, int ms = 30000)
{
    const bool finished = QTest::qWaitFor([&] { return future.isFinished(); }, ms);
    EXPECT_TRUE(finished) << "the Drive call never finished";
    try {
        future.waitForFinished();
    } catch (...) {
        return backupFailureText(std::current_exception());
    }
    ADD_FAILURE() << "the Drive call succeeded";
    return {};
}

// The browser: fetches the consent page it is sent to and "clicks" a link, then follows
// the redirect to the loopback listener, on a thread of its own (the listener answers on
// the UI thread).
class ConsentBrowser final : public UrlLauncher
{
public:
    enum class Click {
        Allow,
        Deny,
        Nothing, // the user closes the browser
        ForgedThenAllow, // another program answers first, with a wrong state and a refusal
        ForgedOnly,
    };

    explicit ConsentBrowser(Click click = Click::Allow)
        : _click(click)
    { }
    ~ConsentBrowser() override;

    bool launch(const QUrl &url) override;

    QList<QUrl> launched() const;
    // The local addresses (as /proc/net/tcp* spell them) listening on the redirect's port
    // when the page was opened.
    QStringList listenerAddresses() const;
    // The redirect as the consent gave it back, and whether the listener answered.
    std::string redirect() const;
    bool callbackAnswered() const;
    bool finished() const;

private:
    void browse(QUrl url);

    Click _click;
    mutable QMutex _mutex;
    QList<QUrl> _launched;
    QStringList _listeners;
    std::string _redirect;
    bool _answered = false;
    bool _finished = false;
    std::vector<std::thread> _threads;
};

// The local addresses listening on TCP `port`, from /proc/net/tcp and tcp6 (hex, as the
// kernel writes them).
QStringList listeningAddresses(int port);

// A form body (or query) as a map.
std::map<std::string, std::string> formFields(const std::string &body);

class DriveTest : public PlatformTest
{
protected:
    void SetUp() override;
    void TearDown() override;

    // Makes `account` the program's signed-in account.
    void signInAs(const QString &account);
    // Runs a whole consent for the current account on `auth` (Allow); the connection must
    // come.
    std::shared_ptr<DriveApi> connectWithConsent(DriveBackupAuth &auth);
    // The stored credentials of the current account, as JSON text, or nothing.
    std::optional<QString> storedCredentials() const;
    void storeCredentials(const QString &json);
    std::shared_ptr<ConsentBrowser> useBrowser(ConsentBrowser::Click click);

    std::unique_ptr<FakeOutsideServices> services;
    std::shared_ptr<ConsentBrowser> browser;
    QString account = QStringLiteral("uid-asha");
};

} // namespace tarvello::test
