// The one Drive backup holder of the root view.
#pragma once

#include <memory>

namespace tarvello {

class DriveBackupBackend;
class DriveBackupBloc;
class TarvelloApp;

// Makes the Drive backup holder over `backend` as a child of `app`, which owns it for the
// process, and sends it DriveBackupInitEvent at once. After every restore it performs it
// runs the shell's dataReloadedCallback. Returns the one already made, if any.
DriveBackupBloc *createDriveBackupStore(TarvelloApp &app, std::shared_ptr<DriveBackupBackend> backend);
// The holder createDriveBackupStore made, or null.
DriveBackupBloc *driveBackupStore(const TarvelloApp &app);

} // namespace tarvello
