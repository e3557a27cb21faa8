// The pending-changes flag of the sync coordinator.
#include "core/services/sync_coordinator_service.h"

#include "core/platform/platform_services.h"
#include "core/platform/preference_store.h"

#include <memory>

namespace tarvello {
namespace {

// Keeps a process-wide flag that says local changes still wait for upload, and stores every change
// of it so that it survives a restart. notifyDataChanged() raises the flag and picks the status
// text from the connection state, and markSynced() lowers it.
const QString pendingKey = QStringLiteral("zirizir_azurede_riri");

std::unique_ptr<SyncCoordinatorService> &slot()
{
    static std::unique_ptr<SyncCoordinatorService> service;
    return service;
}

} // namespace

SyncCoordinatorService::SyncCoordinatorService()
    : _pending(platform::preferences().getBool(pendingKey, false))
{ }

SyncCoordinatorService &SyncCoordinatorService::instance()
{
    auto &service = slot();
    if (!service)
        service.reset(new SyncCoordinatorService());
    return *service;
}

void SyncCoordinatorService::resetInstance()
{
    slot().reset();
}

void SyncCoordinatorService::setPending(bool pending)
{
    _pending = pending;
    platform::preferences().setValue(pendingKey, pending);
}

void SyncCoordinatorService::notifyDataChanged()
{
    // The flag is set and stored before the signal goes out, so a slot that asks
    // hasPendingChanges() already gets true.
    setPending(true);
    _status = _cloudConnected ? QStringLiteral("Changes pending sync") : QStringLiteral("Saved locally on this device");
    Q_EMIT statusChanged(_status);
}

void SyncCoordinatorService::setCloudConnected(bool connected)
{
    _cloudConnected = connected;
}

void SyncCoordinatorService::markSynced()
{
    setPending(false);
}

} // namespace tarvello
