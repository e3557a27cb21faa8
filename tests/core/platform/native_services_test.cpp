// Native service stand-ins and the URL allow-list.
#include "core/platform/native_services.h"
#include "core/platform/platform_services.h"

#include "support/test_support.h"

using namespace tarvello;

// Checks the scheme allow-list as a table of URLs, then the services that answer when none has
// been registered. The second test resets the registry, reaches each service through its platform
// accessor and downcasts it to see what it recorded. Calls go through the accessor each time, so
// the test also shows that it keeps returning the same object.
TEST(NativeServices, UrlLauncherOpensOnlyKnownSchemes)
{
    const struct
    {
        const char *url;
        bool allowed;
    } cases[] = {
        { "https://wa.me/919876543210?text=Hi", true },
        { "http://example.in", true },
        { "mailto:a@b.in", true },
        { "tel:+919876543210", true },
        { "upi://pay?pa=shop@upi&am=10.00", true },
        { "whatsapp://send?phone=91", true },
        { "file:///etc/passwd", false },
        { "javascript:alert(1)", false },
        { "smb://host/share", false },
        { "", false },
    };
    for (const auto &c : cases)
        EXPECT_EQ(UrlLauncher::isAllowed(QUrl(QString::fromLatin1(c.url))), c.allowed) << c.url;
}

TEST(NativeServices, UnregisteredServicesFallBackToRecordingStandIns)
{
    // A service registered earlier in this process would make the casts below fail.
    platform::resetToDefaults();
    auto *launcher = dynamic_cast<FakeUrlLauncher *>(&platform::urlLauncher());
    ASSERT_NE(launcher, nullptr);
    EXPECT_TRUE(platform::urlLauncher().launch(QUrl(QStringLiteral("tel:123"))));
    EXPECT_FALSE(platform::urlLauncher().launch(QUrl(QStringLiteral("file:///x"))));
    // Only the tel: launch is recorded; the refused file: URL leaves no trace, so two calls give a
    // size of 1.
    EXPECT_EQ(launcher->launched().size(), 1);

    auto *files = dynamic_cast<FakeFileSelector *>(&platform::fileSelector());
    ASSERT_NE(files, nullptr);
    files->setNextOpen(QStringLiteral("/tmp/a.csv"));
    EXPECT_EQ(platform::fileSelector().openFile(QStringLiteral("Pick"), {}), QStringLiteral("/tmp/a.csv"));
    // An answer set with setNextOpen serves one call. The second call finds none and returns
    // nullopt.
    EXPECT_FALSE(platform::fileSelector().openFile(QStringLiteral("Pick"), {}).has_value());

    EXPECT_TRUE(platform::printing().printPdf("%PDF", QStringLiteral("job")));
    EXPECT_EQ(dynamic_cast<FakePrintingService &>(platform::printing()).jobs().size(), 1);
    EXPECT_NE(dynamic_cast<FakeSharingService *>(&platform::sharing()), nullptr);
    platform::resetToDefaults();
}
