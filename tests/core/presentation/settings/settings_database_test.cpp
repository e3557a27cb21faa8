// The settings holder on the real business database: writes raise the change signal,
// equal writes do not, and the change signal reaches the sync coordinator.
#include "app/production_services.h"
#include "core/database/database_helper.h"
#include "core/platform/clock.h"
#include "core/platform/platform_services.h"
#include "core/presentation/settings/database_settings_storage.h"
#include "core/presentation/settings/settings_bloc.h"
#include "core/presentation/tarvello_app.h"
#include "features/backup/domain/sync_coordinator_service.h"
#include "support/test_support.h"

#include <QtTest/QSignalSpy>
#include <QtTest/QTest>

#include <nlohmann/json.hpp>

using namespace tarvello;

namespace {

// Runs the settings bloc on the real database helper, kept in the test's temporary folders and
// under a fixed clock. The helper, its change hook and the sync coordinator are shared by the
// whole process, so SetUp and TearDown both reset them; otherwise rows or a pending mark from one
// test could show up in the next.
class SettingsDatabaseTest : public test::PlatformTest
{
protected:
    void SetUp() override
    {
        PlatformTest::SetUp();
        platform::setClock(std::make_shared<ManualClock>(QDateTime(QDate(2026, 12, 14), QTime(10, 0))));
        sqlite::DatabaseFactory::checkNativeLibrary();
        sqlite::DatabaseFactory::installNative();
        // The folders are set before the bloc is built, so its database work lands in the
        // temporary path.
        DatabaseHelper::setBaseFolders(tempPath(QStringLiteral("local")), tempPath(QStringLiteral("roaming")));
        DatabaseHelper::instance().closeAndReset();
        SyncCoordinatorService::resetInstance();
        bloc = std::make_unique<SettingsBloc>(databaseSettingsStorage());
    }
    void TearDown() override
    {
        // The order matters: the bloc goes first so that it starts no more database work, then
        // running background work is waited for, and then the database is closed. The hook is
        // cleared as well because ChangeSignalMarksSyncPending installs one.
        bloc.reset();
        DatabaseHelper::waitForBackgroundWork();
        DatabaseHelper::instance().closeAndReset();
        DatabaseHelper::setDataChangeHook({});
        DatabaseHelper::clearBaseFolders();
        SyncCoordinatorService::resetInstance();
        PlatformTest::TearDown();
    }
    void run(const SettingsEvent &event)
    {
        QSignalSpy idle(bloc.get(), &SettingsBloc::idle);
        bloc->add(event);
        ASSERT_TRUE(idle.wait(10000));
    }
    // A counter shared by the process, so tests compare it with a value taken earlier and not with
    // a fixed number.
    static qint64 changes() { return DatabaseHelper::mutationNotifier().value(); }

    std::unique_ptr<SettingsBloc> bloc;
};

TEST_F(SettingsDatabaseTest, OnlyChangedKeysRaiseTheChangeSignal)
{
    run(LoadSettings {});
    // Taken after the first load, whose default type writes have already raised the counter. From
    // here one changed key must add exactly one.
    const qint64 afterLoad = changes();
    EXPECT_EQ(
        DatabaseHelper::instance().getSetting(QStringLiteral("businessType")), QStringLiteral("Retail & Grocery"));
    run(ToggleTheme { true }); // first write of themeMode
    EXPECT_EQ(changes(), afterLoad + 1);
    QSignalSpy emitted(bloc.get(), &SettingsBloc::stateChanged);
    run(ToggleTheme { true }); // equal text: a new state, no write
    EXPECT_EQ(emitted.count(), 1);
    EXPECT_EQ(changes(), afterLoad + 1);
    run(LoadSettings {}); // nothing to normalise any more
    EXPECT_EQ(changes(), afterLoad + 1);
}

TEST_F(SettingsDatabaseTest, ChangeSignalMarksSyncPending)
{
    // SetUp installs no hook, so the test connects the database to the coordinator itself.
    installDataChangeHook();
    run(ChangeCurrency { QStringLiteral("$ US Dollar (USD)") });
    // Polls with the event loop running, since the pending mark may arrive after the bloc has gone
    // idle.
    QTRY_VERIFY(SyncCoordinatorService::instance().hasPendingChanges());
    EXPECT_EQ(bloc->state().currencySymbol(), QStringLiteral("$"));
}

} // namespace
