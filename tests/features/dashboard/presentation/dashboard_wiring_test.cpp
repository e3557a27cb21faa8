// The home screen as the program wires it: the root view's one holder, its first load and
// the route "/".
#include "app/production_services.h"
#include "app/screen_registry.h"
#include "core/platform/platform_services.h"
#include "core/platform/preference_store.h"
#include "core/presentation/tarvello_app.h"
#include "core/services/auth_session.h"
#include "core/services/router_service.h"
#include "dashboard_fixture.h"
#include "features/dashboard/presentation/pages/dashboard_screen.h"
#include "support/memory_settings_storage.h"

#include <QtTest/QSignalSpy>
#include <QtTest/QTest>
#include <QtWidgets/QApplication>
#include <QtWidgets/QLabel>

using namespace tarvello;
using namespace tarvello::test;

namespace {

// Builds the whole TarvelloApp from the production dependencies over the test database and follows
// a posted invoice to the home screen. The invoice is written, notifyChanged announces its tables,
// the root's DashboardBloc reads again, and the screen shows that holder's state. Settings storage
// is replaced with an in-memory one in each test. The session must be initialised before the app
// is built, and the app is destroyed before the session and the database are taken down.
class DashboardWiringTest : public DashboardDatabaseTest
{
protected:
    void SetUp() override
    {
        DashboardDatabaseTest::SetUp();
        // Both flags are written before the session's init() is called, so it starts with a
        // logged-in, onboarded user already stored.
        PreferenceStore &prefs = platform::preferences();
        prefs.setValue(QStringLiteral("auth_is_logged_in"), true);
        prefs.setValue(QStringLiteral("auth_onboarding_completed"), true);
        AuthSession::setInstance(nullptr);
        AuthSession::instance().init();
        registerScreens();
    }
    void TearDown() override
    {
        // The app goes first because its holder works on the database that the base class tears
        // down last.
        app.reset();
        AuthSession::setInstance(nullptr);
        DashboardDatabaseTest::TearDown();
    }

    std::unique_ptr<TarvelloApp> app;
};

} // namespace

TEST_F(DashboardWiringTest, TheRootViewsHolderLoadsAtOnceAndServesTheHomeScreen)
{
    addInvoice(QStringLiteral("t1"), at(0, -60), QStringLiteral("pending"), 100);
    TarvelloApp::Deps deps = productionRootDeps();
    deps.settingsStorage = std::make_shared<MemorySettingsStorage>();
    app = std::make_unique<TarvelloApp>(deps);
    auto *holder = app->findChild<DashboardBloc *>(QStringLiteral("dashboardBloc"));
    ASSERT_NE(holder, nullptr);
    // Checked before the event loop runs again, so the load must have been started while the app
    // was being built.
    EXPECT_TRUE(holder->isBusy()); // the first load, with no window
    settle(*holder);
    ASSERT_TRUE(std::holds_alternative<DashboardLoaded>(holder->state()));
    EXPECT_EQ(std::get<DashboardLoaded>(holder->state()).timeframe, QStringLiteral("Today"));

    app->resize(1280, 720);
    app->show();
    QApplication::setActiveWindow(app.get());
    app->router()->go(QStringLiteral("/"));
    DashboardScreen *home = nullptr;
    // The route change may build the screen later, so the lookup is repeated while events are
    // processed.
    QTRY_VERIFY((home = app->findChild<DashboardScreen *>()) != nullptr);
    EXPECT_FALSE(home->usesPrivateHolder());
    // Compares addresses: the screen must use the root's holder itself, not an equal one.
    EXPECT_EQ(&home->bloc(), holder);

    // A posting's change signal reaches the holder, which reads the shown window once; the
    // screen shows what it read and reads nothing of its own.
    QSignalSpy loads(holder, &DashboardBloc::loadStarted);
    addInvoice(QStringLiteral("t2"), at(0, -30), QStringLiteral("pending"), 250);
    DatabaseHelper::notifyChanged({ tables::kInvoices });
    QTRY_COMPARE(loads.count(), 1);
    // The signal carries the window being read, so the reload must have kept Today.
    EXPECT_EQ(loads.first().first().toString(), QStringLiteral("Today"));
    settle(*holder);
    EXPECT_FALSE(home->reloadTimer().isActive());
    // Both pending invoices count: 100 + 250 = 350.
    EXPECT_EQ(std::get<DashboardLoaded>(holder->state()).customerDues, 350);
    // Back from a screen that wrote nothing, nothing is read again.
    home->requestReload();
    // Restarting with 0 makes the timer fire on the next pass of the event loop, so the test need
    // not wait out its normal interval.
    home->reloadTimer().start(0);
    QTRY_VERIFY(!home->reloadTimer().isActive());
    EXPECT_FALSE(holder->isBusy());
    EXPECT_EQ(loads.count(), 1);
}

TEST_F(DashboardWiringTest, AHomeScreenBuiltAfterAWriteShowsItWithoutReadingAgain)
{
    TarvelloApp::Deps deps = productionRootDeps();
    deps.settingsStorage = std::make_shared<MemorySettingsStorage>();
    app = std::make_unique<TarvelloApp>(deps);
    auto *holder = app->findChild<DashboardBloc *>(QStringLiteral("dashboardBloc"));
    ASSERT_NE(holder, nullptr);
    settle(*holder);
    ASSERT_EQ(std::get<DashboardLoaded>(holder->state()).customerDues, 0);

    // A sale posted while another screen is open, before home is ever built.
    addInvoice(QStringLiteral("t1"), at(0, -60), QStringLiteral("pending"), 480);
    DatabaseHelper::notifyChanged({ tables::kInvoices, tables::kInvoiceItems });
    QTRY_VERIFY(holder->isCurrent() && std::get<DashboardLoaded>(holder->state()).customerDues == 480);

    // Created only after the reload has finished, so any load counted here was caused by building
    // the home screen.
    QSignalSpy loads(holder, &DashboardBloc::loadStarted);
    app->resize(1280, 720);
    app->show();
    app->router()->go(QStringLiteral("/"));
    DashboardScreen *home = nullptr;
    QTRY_VERIFY((home = app->findChild<DashboardScreen *>()) != nullptr);
    auto *sales = home->findChild<QWidget *>(QStringLiteral("salesTile"));
    ASSERT_NE(sales, nullptr);
    auto *dues = sales->findChild<QLabel *>(QStringLiteral("tileSubLabel"));
    ASSERT_NE(dues, nullptr);
    // Looks for the amount and its word only, which leaves the currency symbol and the rest of the
    // label free to change.
    EXPECT_TRUE(dues->text().contains(u"480 Udhar")) << dues->text().toStdString();
    EXPECT_EQ(loads.count(), 0);
}
