// A restore as the running program sees it: the inventory list that is open and the home
// screen waiting on its branch show the restored books, and the sync coordinator holds an
// upload for them, with nothing reloaded by hand.
#include "app/production_services.h"
#include "app/screen_registry.h"
#include "core/database/database_helper.h"
#include "core/presentation/tarvello_app.h"
#include "core/services/router_service.h"
#include "database_test_support.h"
#include "features/backup/data/zip_packaging_service.h"
#include "features/backup/domain/sync_coordinator_service.h"
#include "features/dashboard/presentation/bloc/dashboard_bloc.h"
#include "features/dashboard/presentation/pages/dashboard_screen.h"
#include "features/inventory/presentation/pages/product_list_screen.h"
#include "features/inventory/presentation/widgets/product_card.h"
#include "support/qtry_gtest.h"
#include "support/root_view_at.h"
#include "support/signed_in_session.h"
#include "sync_test_doubles.h"

#include <QtTest/QTest>
#include <QtWidgets/QLabel>

using namespace tarvello;
using namespace tarvello::test;

namespace {

class RestoreBooksFlowTest : public DatabaseTest
{
protected:
    void SetUp() override
    {
        DatabaseTest::SetUp();
        AuthSession::setInstance(std::make_shared<SignedInSession>());
        registerScreens();
    }
    void TearDown() override
    {
        app.reset();
        DatabaseHelper::setDataChangeHook({});
        SyncCoordinatorService::resetInstance();
        SyncCoordinatorService::setDependencyFactory({});
        AuthSession::setInstance(nullptr);
        DatabaseTest::TearDown();
    }
    void addProduct(const char *id, const char *name, double stock)
    {
        JsonMap product = JsonMap::object();
        product["id"] = id;
        product["name"] = name;
        product["unit"] = "pcs";
        product["selling_price"] = 40.0;
        product["purchase_price"] = 30.0;
        product["created_at"] = "2026-01-01T09:00:00.000";
        helper().insertProduct(product, stock);
    }
    RouterService *router() const { return RouterService::router(); }
    template<typename T> T *page() const { return qobject_cast<T *>(router()->currentPage()); }
    QStringList cardNames(ProductListScreen *list) const
    {
        QStringList names;
        for (ProductCard *card : list->cards())
            names << card->product().name;
        names.sort();
        return names;
    }
    QStringList radarNames(DashboardScreen *home) const
    {
        QStringList names;
        for (QLabel *label : home->findChildren<QLabel *>(QStringLiteral("radarNameLabel")))
            names << label->text();
        return names;
    }

    std::unique_ptr<TarvelloApp> app;
};

TEST_F(RestoreBooksFlowTest, TheOpenListTheHomeScreenAndTheCloudFollowARestore)
{
    // The backup: tea and rice in stock, dal sold out.
    addProduct("p-tea", "Assam Tea", 5);
    addProduct("p-rice", "Basmati Rice", 5);
    addProduct("p-dal", "Toor Dal", 0);
    const QByteArray backup = ZipPackagingService(helper()).packageBackup().result().zipBytes;
    ASSERT_FALSE(backup.isEmpty());
    // The books since then: dal restocked, salt added.
    db()->execute(QStringLiteral("UPDATE products SET current_stock = 12 WHERE id = 'p-dal'"));
    addProduct("p-salt", "Rock Salt", 8);

    // The coordinator on doubles, reached through the program's own change hook; no cloud
    // is connected, so a change waits as pending.
    SyncRig rig;
    rig.vault->available = false;
    installDataChangeHook();
    SyncCoordinatorService::resetInstance();
    SyncCoordinatorService::setDependencyFactory([&rig] { return rig.deps(); });
    ASSERT_FALSE(SyncCoordinatorService::instance().hasPendingChanges());

    app = openRootViewAt(QStringLiteral("/"), QSize { 1280, 860 });
    ASSERT_TRUE(QTest::qWaitForWindowExposed(app.get()));
    QTRY_VERIFY_WITH_TIMEOUT(page<DashboardScreen>() != nullptr, 20000);
    QPointer<DashboardScreen> home = page<DashboardScreen>();
    QTRY_VERIFY_WITH_TIMEOUT(std::holds_alternative<DashboardLoaded>(home->bloc().state()), 20000);
    EXPECT_EQ(std::get<DashboardLoaded>(home->bloc().state()).outOfStockCount, 0);
    EXPECT_FALSE(radarNames(home).contains(QStringLiteral("Toor Dal")));

    router()->go(QStringLiteral("/items"));
    QTRY_VERIFY_WITH_TIMEOUT(page<ProductListScreen>() != nullptr, 20000);
    ProductListScreen *list = page<ProductListScreen>();
    QTRY_COMPARE_WITH_TIMEOUT(list->cards().size(), 4, 20000);

    // The restore the backup card runs, without the card's own reloads.
    const RestoreResult restored = ZipPackagingService(helper()).restoreFromZip(backup).result();
    ASSERT_TRUE(restored.restored) << restored.message.toStdString();

    const QStringList expected { QStringLiteral("Assam Tea"), QStringLiteral("Basmati Rice"),
        QStringLiteral("Toor Dal") };
    QTRY_COMPARE_WITH_TIMEOUT(cardNames(list), expected, 20000);
    EXPECT_EQ(page<ProductListScreen>(), list); // refreshed where it stands
    for (ProductCard *card : list->cards()) {
        if (card->product().id == QLatin1String("p-dal")) {
            EXPECT_DOUBLE_EQ(card->product().currentStock, 0);
        }
    }
    QTRY_VERIFY(SyncCoordinatorService::instance().hasPendingChanges());

    router()->go(QStringLiteral("/"));
    QTRY_VERIFY_WITH_TIMEOUT(page<DashboardScreen>() != nullptr, 20000);
    ASSERT_EQ(page<DashboardScreen>(), home.data()); // the same home screen, not a new one
    QTRY_VERIFY_WITH_TIMEOUT(std::holds_alternative<DashboardLoaded>(home->bloc().state())
            && std::get<DashboardLoaded>(home->bloc().state()).outOfStockCount == 1,
        20000);
    QTRY_VERIFY_WITH_TIMEOUT(radarNames(home).contains(QStringLiteral("Toor Dal")), 20000);
}

} // namespace
