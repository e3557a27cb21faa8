// The program's root view opened at one location with the production services and its
// settings kept in memory: for tests that go through the router as a user does.
#pragma once

#include "app/production_services.h"
#include "core/presentation/tarvello_app.h"
#include "core/services/router_service.h"
#include "support/memory_settings_storage.h"

#include <QtCore/QSize>
#include <QtWidgets/QApplication>

#include <memory>

namespace tarvello::test {

inline std::unique_ptr<TarvelloApp> openRootViewAt(const QString &location, QSize size,
    std::shared_ptr<MemorySettingsStorage> settings = std::make_shared<MemorySettingsStorage>())
{
    TarvelloApp::Deps deps = productionRootDeps();
    deps.settingsStorage = std::move(settings);
    deps.buildContent = [location, legalPolicy = deps.legalPolicy](TarvelloApp &root) -> QWidget * {
        RouterService::Deps routes;
        routes.settings = &root.settingsBloc();
        routes.products = root.productBloc();
        routes.initialLocation = location;
        routes.searchSource = [&root] { return root.searchSnapshot(); };
        routes.reloadAfterRestore = [&root] { root.reloadSharedHolders(); };
        routes.lookups.findLoadedContact = [&root](const QString &id) { return root.findLoadedContact(id); };
        routes.lookups.legalPolicy = legalPolicy;
        return (new RouterService(std::move(routes), &root))->view();
    };
    auto app = std::make_unique<TarvelloApp>(deps);
    app->resize(size);
    app->show();
    QApplication::setActiveWindow(app.get());
    return app;
}

} // namespace tarvello::test
