// Shared pieces of the sign-in screen tests.
#include "screen_test_support.h"

#include "core/config/config_values.h"
#include "core/platform/platform_services.h"
#include "core/presentation/widgets/floating_message.h"

#include <QtWidgets/QApplication>

namespace tarvello::test {

// The preferences, the clock and the doubles' configuration are all in place before AuthService is
// built, so it cannot start on another test's values.
void ScreenTest::SetUp()
{
    PlatformTest::SetUp();
    preferences = std::make_shared<MemoryPreferenceStore>();
    clock = std::make_shared<ManualClock>(QDateTime(QDate(2026, 4, 1), QTime(10, 0)));
    platform::setPreferences(preferences);
    platform::setClock(clock);
    config::clearOverrides();
    services = std::make_unique<FakeOutsideServices>();
    services->useForConfiguration();
    auth = std::make_unique<AuthService>();
    AuthTimeouts timeouts;
    timeouts.signUpRetryDelay = 50;
    auth->setTimeouts(timeouts);
    visited.clear();
}

void ScreenTest::TearDown()
{
    // The service goes before the doubles it talks to, the reverse of the order in SetUp.
    auth.reset();
    services.reset();
    config::clearOverrides();
    PlatformTest::TearDown();
}

void ScreenTest::present(QWidget *screen, int width, int height)
{
    screen->resize(width, height);
    screen->show();
    screen->activateWindow();
    // Focus and key handling need an active window, so the screen is activated and then awaited
    // until it is exposed.
    QApplication::setActiveWindow(screen);
    EXPECT_TRUE(QTest::qWaitForWindowExposed(screen));
}

QString ScreenTest::messageText(QWidget *screen)
{
    FloatingMessage *bar = FloatingMessage::of(screen);
    return bar ? bar->text() : QString();
}

QColor ScreenTest::messageColour(QWidget *screen)
{
    FloatingMessage *bar = FloatingMessage::of(screen);
    // An invalid QColor means there is no bar or it is not showing.
    return bar && bar->isShowing() ? bar->colour() : QColor();
}

void ScreenTest::failNext(const std::string &path, const std::string &error, int status)
{
    FakeOutsideServices::Scripted reply;
    reply.status = status;
    reply.body = FakeOutsideServices::Json { { "success", false }, { "error", error } }.dump();
    // One use only: the first request to `path` gets the failure, and a retry is no longer met by
    // this script.
    reply.times = 1;
    services->script(path, reply);
}

} // namespace tarvello::test
