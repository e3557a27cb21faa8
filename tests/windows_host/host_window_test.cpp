// The host window: hidden until the first frame, title bar theme, bounded exit handling.
#include "windows_host/host_window.h"

#include "core/presentation/app_exit.h"
#include "fake_host_platform.h"
#include "support/screenshots.h"
#include "support/test_support.h"
#include "windows_host/runner.h"

#include <QtCore/QPromise>
#include <QtTest/QSignalSpy>
#include <QtTest/QTest>
#include <QtWidgets/QApplication>
#include <QtWidgets/QLabel>

using namespace tarvello;
using namespace tarvello::host;
using tarvello::host::test::FakeHostPlatform;

namespace {

// Runs HostWindow and runRunner against FakeHostPlatform, with the view builder and the service
// start passed in as callables, so a test can watch their order or make the view fail. The builder
// here puts a plain label in the window and succeeds. A window is constructed, then created
// hidden, and shows itself once the event loop brings its first frame; closing it asks the exit
// listener.
bool labelView(QMainWindow &window, const QStringList &)
{
    auto *view = new QLabel(QStringLiteral("root"), &window);
    view->setObjectName(QStringLiteral("rootLabel"));
    window.setCentralWidget(view);
    return true;
}

} // namespace

class HostWindowTest : public ::testing::Test
{
protected:
    // The listener is set by a free function, not on the window, so it would outlast the test and
    // leave lambdas holding references to locals that are gone.
    void TearDown() override { setExitRequestListener({}); }
    FakeHostPlatform platform;
};

TEST_F(HostWindowTest, StaysHiddenUntilTheFirstFrameAndRegistersServicesFirst)
{
    QStringList order;
    HostWindow window(
        HostProject { { "x" } }, platform,
        [&order](QMainWindow &w, const QStringList &arguments) {
            order << QStringLiteral("view:") + arguments.join(QLatin1Char(','));
            return labelView(w, arguments);
        },
        [&order] { order << QStringLiteral("services"); }, requestApplicationExit);
    // Attached before createHidden, so the signal cannot be missed.
    QSignalSpy firstFrame(&window, &HostWindow::firstFrame);
    ASSERT_TRUE(window.createHidden(QStringLiteral("Rurireva VAR"), kInitialOrigin, kInitialSize));
    EXPECT_FALSE(window.isVisible());
    EXPECT_FALSE(window.firstFrameDrawn());
    // Runs the event loop until the frame arrives; the two checks above hold because the test has
    // not run the loop before this point.
    QTRY_COMPARE(firstFrame.count(), 1);
    EXPECT_TRUE(window.isVisible());
    EXPECT_EQ(order, (QStringList { QStringLiteral("services"), QStringLiteral("view:x") }));
    EXPECT_EQ(window.geometry().topLeft(), kInitialOrigin);
    EXPECT_EQ(window.size(), kInitialSize);
    tarvello::test::saveScreenshot(&window, QStringLiteral("host_window"));
}

TEST_F(HostWindowTest, FailedViewMeansNoWindow)
{
    HostWindow window(
        HostProject {}, platform, [](QMainWindow &, const QStringList &) { return false; }, {}, requestApplicationExit);
    EXPECT_FALSE(window.createHidden(QStringLiteral("Rurireva VAR"), kInitialOrigin, kInitialSize));
    // Lets the event loop run for a moment, so that a window shown late would be caught too.
    QTest::qWait(20);
    EXPECT_FALSE(window.isVisible());
}

TEST_F(HostWindowTest, RunnerExitsWithOneWhenTheWindowCannotBeCreated)
{
    const int code = runRunner(
        { platform, [](QMainWindow &, const QStringList &) { return false; }, {} }, { QStringLiteral("reridar") });
    EXPECT_EQ(code, 1);
}

TEST_F(HostWindowTest, SecondCopyAsksTheFirstToActivateAndExitsZero)
{
    // Plays a copy that is already running. Handing over to it counts as success, hence exit code
    // 0, and must happen before a view is built.
    platform.guardFree = false;
    bool viewBuilt = false;
    const int code = runRunner({ platform,
                                   [&viewBuilt](QMainWindow &w, const QStringList &a) {
                                       viewBuilt = true;
                                       return labelView(w, a);
                                   },
                                   {} },
        { QStringLiteral("reridar") });
    EXPECT_EQ(code, 0);
    EXPECT_EQ(platform.activationRequests, 1);
    EXPECT_FALSE(viewBuilt);
}

TEST_F(HostWindowTest, TitleBarFollowsTheLightOrDarkSetting)
{
    platform.lightTheme = false;
    HostWindow window(HostProject {}, platform, labelView, {}, requestApplicationExit);
    ASSERT_TRUE(window.createHidden(QStringLiteral("Rurireva VAR"), kInitialOrigin, kInitialSize));
    EXPECT_EQ(window.property("darkTitleBar").toBool(), true);

    platform.lightTheme = true;
    // The new setting takes effect only when the window handles this event; sendEvent delivers it
    // directly, so the property can be read on the next line.
    QEvent change(QEvent::ApplicationPaletteChange);
    QApplication::sendEvent(&window, &change);
    EXPECT_EQ(window.property("darkTitleBar").toBool(), false);

    // An unreadable setting leaves the title bar as it is.
    platform.lightTheme = std::nullopt;
    QApplication::sendEvent(&window, &change);
    EXPECT_EQ(window.property("darkTitleBar").toBool(), false);
}

TEST_F(HostWindowTest, CloseRunsTheExitWorkAndHonoursARefusal)
{
    HostWindow window(HostProject {}, platform, labelView, {}, requestApplicationExit);
    ASSERT_TRUE(window.createHidden(QStringLiteral("Rurireva VAR"), kInitialOrigin, kInitialSize));
    QTRY_VERIFY(window.isVisible());

    int asked = 0;
    setExitRequestListener([&asked] {
        ++asked;
        return QtFuture::makeReadyFuture(false);
    });
    // The answer is dealt with before close() returns, as the checks follow with no event loop
    // between. A refusal leaves the window open, and the next close asks again.
    window.close();
    EXPECT_EQ(asked, 1);
    EXPECT_TRUE(window.isVisible());

    setExitRequestListener([&asked] {
        ++asked;
        return QtFuture::makeReadyFuture(true);
    });
    window.close();
    EXPECT_EQ(asked, 2);
    EXPECT_FALSE(window.isVisible());
    // An agreed close also takes the view out of the window, while the window object itself still
    // exists.
    EXPECT_EQ(window.centralWidget(), nullptr);
}

TEST_F(HostWindowTest, AnExitThatNeverAnswersIsBoundedInTime)
{
    HostWindow window(HostProject {}, platform, labelView, {}, requestApplicationExit);
    window.setExitBound(std::chrono::milliseconds(50));
    ASSERT_TRUE(window.createHidden(QStringLiteral("Rurireva VAR"), kInitialOrigin, kInitialSize));
    QTRY_VERIFY(window.isVisible());
    // The listener's copy of the pointer keeps the promise alive and unfinished. Destroying it
    // would cancel its future, and the window would no longer be waiting for an answer that never
    // comes.
    auto promise = std::make_shared<QPromise<bool>>();
    setExitRequestListener([promise] { return promise->future(); });
    // With no answer inside the 50 ms bound, the window closes just as if the exit had been
    // agreed.
    window.close();
    EXPECT_FALSE(window.isVisible());
}
