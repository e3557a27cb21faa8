// The production services behind the root view.
#include "app/production_services.h"

#include "core/database/database_helper.h"
#include "core/presentation/settings/database_settings_storage.h"
#include "core/services/router_service.h"
#include "core/services/sync_coordinator_service.h"
#include "features/inventory/presentation/bloc/product_repository.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QMetaObject>

#include <nlohmann/json.hpp>

namespace tarvello {

TarvelloApp::Deps productionRootDeps()
{
    TarvelloApp::Deps deps;
    deps.settingsStorage = databaseSettingsStorage();
    deps.products = databaseProductRepository();
    // Until the item editor exists, quick add, the list's Enter and Insert and "Add First
    // Product" open the product form.
    deps.openAddItemDialog = [](QWidget *) {
        if (RouterService *router = RouterService::router())
            router->push(QStringLiteral("/items/add"));
    };
    return deps;
}

void installDataChangeHook()
{
    // The change signal may come from a worker thread; the coordinator lives on the UI thread.
    DatabaseHelper::setDataChangeHook([] {
        QMetaObject::invokeMethod(
            QCoreApplication::instance(), [] { SyncCoordinatorService::instance().notifyDataChanged(); },
            Qt::QueuedConnection);
    });
}

void syncShadowVault()
{
    DatabaseHelper::syncShadowVault();
}

} // namespace tarvello
