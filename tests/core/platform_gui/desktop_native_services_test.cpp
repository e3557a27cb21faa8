// The desktop native services as the runner registers them.
#include "core/platform/gui/desktop_native_services.h"
#include "core/platform/platform_services.h"
#include "core/platform/secure_store.h"

#include "support/test_support.h"

#include <QtGui/QClipboard>
#include <QtGui/QGuiApplication>

using namespace tarvello;

class DesktopNativeServicesTest : public test::PlatformTest
{
};

TEST_F(DesktopNativeServicesTest, RegistersAllFiveDesktopServices)
{
    qputenv("XDG_DATA_HOME", tempPath(QStringLiteral("data")).toUtf8());
    registerDesktopNativeServices();
    EXPECT_NE(dynamic_cast<DesktopFileSelector *>(&platform::fileSelector()), nullptr);
    EXPECT_NE(dynamic_cast<DesktopPrintingService *>(&platform::printing()), nullptr);
    EXPECT_NE(dynamic_cast<DesktopSharingService *>(&platform::sharing()), nullptr);
    EXPECT_NE(dynamic_cast<DesktopUrlLauncher *>(&platform::urlLauncher()), nullptr);
    // The keyring when one answers, the owner-only file read too.
    EXPECT_NE(dynamic_cast<HandOverSecureStore *>(&platform::secureStore()), nullptr);
    qunsetenv("XDG_DATA_HOME");
}

TEST_F(DesktopNativeServicesTest, RefusesWhatItCannotHandle)
{
    DesktopPrintingService printing;
    EXPECT_FALSE(printing.printPdf(QByteArray("not a pdf"), QStringLiteral("job")));
    EXPECT_FALSE(printing.previewPdf(QByteArray(), QStringLiteral("job")));
    EXPECT_EQ(printing.printDocument(QByteArray("not a pdf"), QStringLiteral("job"), PrintPageFormat::roll80mm()),
        PrintResult::failed);
    DesktopUrlLauncher launcher;
    EXPECT_FALSE(launcher.launch(QUrl(QStringLiteral("file:///etc/passwd"))));
    DesktopSharingService sharing;
    EXPECT_FALSE(sharing.shareFiles({}, QString()));
}

TEST_F(DesktopNativeServicesTest, SharedTextLandsOnTheClipboard)
{
    DesktopSharingService sharing;
    ASSERT_TRUE(sharing.shareText(QStringLiteral("Total ₹1,250.00"), QStringLiteral("Summary")));
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("Total ₹1,250.00"));
}
