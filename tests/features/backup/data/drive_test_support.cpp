// A fixture for the Drive sign-in and the Drive client.
#include "drive_test_support.h"

#include "core/config/config_values.h"
#include "core/database/record_owner.h"
#include "core/platform/platform_services.h"
#include "core/platform/preference_store.h"
#include "core/platform/secure_store.h"
#include "features/backup/data/desktop_drive_auth_platform.h"

#include <httplib.h>

#include <QtCore/QFile>
#include <QtCore/QUrlQuery>

namespace tarvello::test {

namespace {

std::string between(const std::string &text, const std::string &start, const std::string &end)
{
    const auto from = text.find(start);
    if (from == std::string::npos)
        return {};
    const auto to = text.find(end, from + start.size());
    // In href="/go?x=1" with the start href=" and the end ", from is 0 and to is 13, so 13 - 6 - 0
    // = 7 characters remain: /go?x=1. A missing marker gives an empty string.
    return to == std::string::npos ? std::string() : text.substr(from + start.size(), to - from - start.size());
}

// GET `target` ("/path?query") of 127.0.0.1:`port`.
httplib::Result loopbackGet(int port, const std::string &target)
{
    httplib::Client client("127.0.0.1", port);
    client.set_connection_timeout(5);
    client.set_read_timeout(10);
    return client.Get(target);
}

std::string targetOf(const QUrl &url)
{
    // Both parts stay percent-encoded, so an escaped character in the query reaches the server as
    // it was written.
    return url.path(QUrl::FullyEncoded).toStdString()
        + (url.hasQuery() ? "?" + url.query(QUrl::FullyEncoded).toStdString() : std::string());
}

} // namespace

QStringList listeningAddresses(int port)
{
    QStringList addresses;
    for (const char *path : { "/proc/net/tcp", "/proc/net/tcp6" }) {
        QFile file(QString::fromLatin1(path));
        if (!file.open(QIODevice::ReadOnly))
            continue;
        const QList<QByteArray> lines = file.readAll().split('\n');
        for (qsizetype i = 1; i < lines.size(); ++i) {
            const QList<QByteArray> columns = lines[i].simplified().split(' ');
            // The text after the last newline splits into a single empty column, so the size is
            // checked before the state is read.
            if (columns.size() < 4 || columns[3] != "0A") // LISTEN
                continue;
            const QList<QByteArray> local = columns[1].split(':');
            bool ok = false;
            // The port is hexadecimal: 0100007F:1F90 matches port 8080 and adds 0100007F.
            if (local.size() == 2 && local[1].toInt(&ok, 16) == port && ok)
                addresses.append(QString::fromLatin1(local[0]));
        }
    }
    return addresses;
}

std::map<std::string, std::string> formFields(const std::string &body)
{
    std::map<std::string, std::string> fields;
    const QUrlQuery query(QString::fromStdString(body));
    // A name that occurs twice keeps its last value.
    for (const auto &[name, value] : query.queryItems(QUrl::FullyDecoded))
        fields[name.toStdString()] = value.toStdString();
    return fields;
}

ConsentBrowser::~ConsentBrowser()
{
    // Destroying a thread that is still joinable would end the process, and each thread uses this
    // object until browse returns.
    for (std::thread &thread : _threads)
        thread.join();
}

bool ConsentBrowser::launch(const QUrl &url)
{
    const QUrl redirect(QUrlQuery(url).queryItemValue(QStringLiteral("redirect_uri"), QUrl::FullyDecoded));
    QMutexLocker lock(&_mutex);
    _launched.append(url);
    // Taken before the thread starts, so the answer to the redirect cannot change the list. A
    // redirect without a port gives -1, which matches no row.
    _listeners = listeningAddresses(redirect.port());
    _threads.emplace_back([this, url] { browse(url); });
    return true;
}

void ConsentBrowser::browse(QUrl url)
{
    // Sets both flags under one lock, so whoever sees finished also sees the final answer. Each
    // return from browse goes through here.
    auto done = [this](bool answered) {
        QMutexLocker lock(&_mutex);
        _answered = answered;
        _finished = true;
    };
    if (_click == Click::Nothing)
        return done(false);
    const httplib::Result page = loopbackGet(url.port(), targetOf(url));
    if (!page || page->status != 200)
        return done(false);
    const std::string which = _click == Click::Deny ? "deny" : "allow";
    const std::string link = between(page->body, "id=\"" + which + "\" href=\"", "\"");
    const httplib::Result consent = loopbackGet(url.port(), link);
    // httplib does not follow redirects by default, which leaves the 302 and its Location to be
    // read here.
    if (!consent || consent->status != 302)
        return done(false);
    const std::string location = consent->get_header_value("Location");
    {
        QMutexLocker lock(&_mutex);
        _redirect = location;
    }
    const QUrl back(QString::fromStdString(location));
    // The forged request keeps the real address, port and path and replaces only the query. Its
    // reply is ignored, so callbackAnswered tells of the real redirect alone.
    if (_click == Click::ForgedThenAllow || _click == Click::ForgedOnly) {
        QUrl forged = back;
        forged.setQuery(QStringLiteral("error=access_denied&state=forged-state"));
        loopbackGet(back.port(), targetOf(forged));
        if (_click == Click::ForgedOnly)
            return done(false);
    }
    const httplib::Result answer = loopbackGet(back.port(), targetOf(back));
    // A refusal counts as answered too, as long as the listener replies with 200.
    done(answer && answer->status == 200);
}

QList<QUrl> ConsentBrowser::launched() const
{
    QMutexLocker lock(&_mutex);
    return _launched;
}

QStringList ConsentBrowser::listenerAddresses() const
{
    QMutexLocker lock(&_mutex);
    return _listeners;
}

std::string ConsentBrowser::redirect() const
{
    QMutexLocker lock(&_mutex);
    return _redirect;
}

bool ConsentBrowser::callbackAnswered() const
{
    QMutexLocker lock(&_mutex);
    return _answered;
}

bool ConsentBrowser::finished() const
{
    QMutexLocker lock(&_mutex);
    return _finished;
}

void DriveTest::SetUp()
{
    PlatformTest::SetUp();
    config::clearOverrides();
    DriveBackupAuth::setAccountSource({});
    // Shorter than the 30 seconds awaitDrive waits by default.
    DesktopDriveAuthPlatform::setConsentTimeoutMs(20000);
    services = std::make_unique<FakeOutsideServices>();
    services->useForConfiguration();
    signInAs(account);
    useBrowser(ConsentBrowser::Click::Allow);
}

void DriveTest::TearDown()
{
    // The browser's threads end before the double goes.
    if (browser)
        static_cast<void>(
            QTest::qWaitFor([this] { return browser->finished() || browser->launched().isEmpty(); }, 5000));
    platform::resetToDefaults();
    browser.reset();
    services.reset();
    DesktopDriveAuthPlatform::setConsentTimeoutMs(0);
    config::clearOverrides();
    PlatformTest::TearDown();
}

void DriveTest::signInAs(const QString &uid)
{
    // The credentials key is built from this field, so it has to change together with the stored
    // preference.
    account = uid;
    platform::preferences().setValue(QString::fromLatin1(kAuthUidKey), uid);
}

std::shared_ptr<ConsentBrowser> DriveTest::useBrowser(ConsentBrowser::Click click)
{
    // The wait turns the event loop the listener answers on. Letting the old browser's destructor
    // join at once could block that loop while its thread still needs a reply.
    if (browser)
        static_cast<void>(
            QTest::qWaitFor([this] { return browser->finished() || browser->launched().isEmpty(); }, 5000));
    browser = std::make_shared<ConsentBrowser>(click);
    platform::setUrlLauncher(browser);
    return browser;
}

std::shared_ptr<DriveApi> DriveTest::connectWithConsent(DriveBackupAuth &auth)
{
    useBrowser(ConsentBrowser::Click::Allow);
    std::shared_ptr<DriveApi> api = awaitDrive(auth.connect());
    // Does not stop the test, so a failed connection returns a null pointer to the caller.
    EXPECT_TRUE(api);
    return api;
}

std::optional<QString> DriveTest::storedCredentials() const
{
    return platform::secureStore().read(DesktopDriveAuthPlatform::credentialsKey(account));
}

void DriveTest::storeCredentials(const QString &json)
{
    // A failed assertion leaves only this function; the calling test carries on.
    ASSERT_TRUE(platform::secureStore().write(DesktopDriveAuthPlatform::credentialsKey(account), json));
}

} // namespace tarvello::test
