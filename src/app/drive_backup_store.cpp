// The one Drive backup holder of the root view.
#include "app/drive_backup_store.h"

#include "core/presentation/main_navigation_wrapper.h"
#include "core/presentation/tarvello_app.h"
#include "features/backup/domain/drive_backup_bloc.h"

namespace tarvello {

// Keeps a single Drive backup holder per app by treating the app's direct children as the
// registry: creation looks there first and returns a holder it finds, in which case `backend` goes
// unused and no second init event is sent.
DriveBackupBloc *createDriveBackupStore(TarvelloApp &app, std::shared_ptr<DriveBackupBackend> backend)
{
    if (DriveBackupBloc *existing = driveBackupStore(app))
        return existing;
    DriveBackupBloc::Deps deps;
    deps.backend = std::move(backend);
    // The callback is looked up at each reload rather than now, so one registered after this point
    // is still run.
    deps.dataReloaded = [] {
        if (const auto &reload = dataReloadedCallback())
            reload();
    };
    auto *drive = new DriveBackupBloc(std::move(deps), &app);
    drive->setObjectName(QStringLiteral("driveBackupBloc"));
    drive->add(DriveBackupInitEvent {});
    return drive;
}

DriveBackupBloc *driveBackupStore(const TarvelloApp &app)
{
    return app.findChild<DriveBackupBloc *>(QString(), Qt::FindDirectChildrenOnly);
}

} // namespace tarvello
