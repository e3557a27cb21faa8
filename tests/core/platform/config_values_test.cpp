// Configuration values come from overrides, then the environment, then the default.
#include "core/config/config_values.h"

#include "support/test_support.h"

using namespace tarvello;

TEST(ConfigValues, OverrideThenEnvironmentThenDefault)
{
    config::clearOverrides();
    EXPECT_EQ(config::environmentName(QStringLiteral("backend.base-url")), QStringLiteral("TARVELLO_BACKEND_BASE_URL"));
    EXPECT_EQ(config::value(QStringLiteral("backend.base-url"), QStringLiteral("d")), QStringLiteral("d"));
    qputenv("TARVELLO_BACKEND_BASE_URL", "http://127.0.0.1:9");
    EXPECT_EQ(config::value(QStringLiteral("backend.base-url")), QStringLiteral("http://127.0.0.1:9"));
    config::setOverride(QStringLiteral("backend.base-url"), QStringLiteral("http://127.0.0.1:10"));
    EXPECT_EQ(config::value(QStringLiteral("backend.base-url")), QStringLiteral("http://127.0.0.1:10"));
    config::clearOverrides();
    qunsetenv("TARVELLO_BACKEND_BASE_URL");
}
