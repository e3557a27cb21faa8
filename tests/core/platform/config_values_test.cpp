// Configuration values come from overrides, then the environment, then the default.
#include "core/config/config_values.h"
#include "core/config/service_address.h"

#include "support/test_support.h"

using namespace tarvello;

// Checks how a setting is looked up and which service addresses are accepted. Overrides and
// environment variables belong to the whole process, so the tests clear the overrides before they
// start and again at the end. The first test adds the sources from weakest to strongest and reads
// the same key after each step. The other two use overrides to switch the loopback permission and
// to feed in addresses.
TEST(ConfigValues, OverrideThenEnvironmentThenDefault)
{
    config::clearOverrides();
    // The key is upper-cased, its dots and dashes become underscores, and the program's prefix
    // goes in front.
    EXPECT_EQ(config::environmentName(QStringLiteral("backend.base-url")), QStringLiteral("TARVELLO_BACKEND_BASE_URL"));
    // This holds only while the variable is absent from the environment the tests run in.
    EXPECT_EQ(config::value(QStringLiteral("backend.base-url"), QStringLiteral("d")), QStringLiteral("d"));
    qputenv("TARVELLO_BACKEND_BASE_URL", "http://127.0.0.1:9");
    EXPECT_EQ(config::value(QStringLiteral("backend.base-url")), QStringLiteral("http://127.0.0.1:9"));
    // The variable stays set here, so the new value proves that the override wins over it.
    config::setOverride(QStringLiteral("backend.base-url"), QStringLiteral("http://127.0.0.1:10"));
    EXPECT_EQ(config::value(QStringLiteral("backend.base-url")), QStringLiteral("http://127.0.0.1:10"));
    config::clearOverrides();
    qunsetenv("TARVELLO_BACKEND_BASE_URL");
}

TEST(ConfigValues, ServiceAddressesAreHttpsOrLoopbackHttpWhenAllowed)
{
    config::clearOverrides();
    const struct
    {
        const char *address;
        bool withoutLoopbackHttp; // accepted without the loopback permission
        bool withLoopbackHttp; // accepted with it
    } cases[] = {
        { "https://api.tarvello.in", true, true },
        { "https://api.tarvello.in:8443/base/", true, true },
        { "http://api.tarvello.in", false, false },
        { "http://127.0.0.1:9", false, true },
        { "http://127.12.0.3", false, true },
        { "http://[::1]:80", false, true },
        { "http://localhost:8080", false, true },
        { "http://127.0.0.1.evil.example", false, false },
        { "http://128.0.0.1", false, false },
        { "ftp://127.0.0.1", false, false },
        { "https://", false, false },
        { "api.tarvello.in", false, false },
    };
    for (const auto &c : cases) {
        const QUrl url(QString::fromLatin1(c.address));
        // The permission is written out as false instead of being left unset, which also undoes
        // the "true" of the previous round.
        config::setOverride(config::kAllowLoopbackHttpKey, QStringLiteral("false"));
        EXPECT_EQ(config::isSecureServiceAddress(url), c.withoutLoopbackHttp) << c.address;
        config::setOverride(config::kAllowLoopbackHttpKey, QStringLiteral("true"));
        EXPECT_EQ(config::isSecureServiceAddress(url), c.withLoopbackHttp) << c.address;
    }
    config::clearOverrides();
}

TEST(ConfigValues, ABaseAddressThatIsNotHttpsReadsAsUnset)
{
    config::clearOverrides();
    const QString key = QStringLiteral("backend.base-url");
    config::setOverride(key, QStringLiteral("https://api.tarvello.in//"));
    // Both trailing slashes are dropped.
    EXPECT_EQ(config::secureBaseUrl(key), QStringLiteral("https://api.tarvello.in"));
    config::setOverride(key, QStringLiteral("http://api.tarvello.in"));
    // QString() equals any empty string, so this does not tell a null result from an empty one.
    EXPECT_EQ(config::secureBaseUrl(key), QString());
    config::setOverride(key, QStringLiteral("http://127.0.0.1:9/"));
    // No permission has been set yet, so loopback http is refused by default; the same address
    // passes once the override below is in place.
    EXPECT_EQ(config::secureBaseUrl(key), QString());
    config::setOverride(config::kAllowLoopbackHttpKey, QStringLiteral("true"));
    EXPECT_EQ(config::secureBaseUrl(key), QStringLiteral("http://127.0.0.1:9"));
    config::clearOverrides();
}
