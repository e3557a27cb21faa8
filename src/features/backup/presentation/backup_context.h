// What the backup screens work through: the shared state holders a restore reloads, the
// backup services, and the screen a flow belongs to.
#pragma once

#include "features/backup/data/restore_result.h"
#include "features/backup/data/vps_file_info.h"

#include <QtCore/QByteArray>
#include <QtCore/QFuture>
#include <QtCore/QPointer>
#include <QtWidgets/QWidget>

#include <functional>
#include <optional>

namespace tarvello {

class ContactBloc;
class DashboardBloc;
class DriveBackupBloc;
class ExpenseBloc;
class FileSelector;
class FinanceBloc;
class InvoiceBloc;
class ProductBloc;
class SettingsBloc;
class SyncCoordinatorService;

// How a restore reaches the application's shared state holders. Each lookup answers the
// running application's holder, or null when it cannot be had (an empty lookup counts as
// null); a lookup may make a holder that is made on first use.
struct SharedHolders
{
    std::function<ProductBloc *()> products;
    std::function<InvoiceBloc *()> invoices;
    std::function<ContactBloc *()> contacts;
    std::function<ExpenseBloc *()> expenses;
    std::function<FinanceBloc *()> finance;
    std::function<SettingsBloc *()> settings;
    // Reloaded too when it exists, so the home screen shows the restored books.
    std::function<DashboardBloc *()> dashboard;
};

// The services behind the backup screens. Production passes the process-wide ones; an
// empty member stands for the production service.
struct BackupServices
{
    SharedHolders holders;
    DriveBackupBloc *drive = nullptr; // the application's Drive holder; outlives the screens
    SyncCoordinatorService *coordinator = nullptr; // SyncCoordinatorService::instance() when null
    // The server vault's description of the shop's backup, from a new vault client; never
    // fails (nothing when there is none or it cannot be read).
    std::function<QFuture<std::optional<VpsFileInfo>>()> fetchVaultMetadata;
    // The guarded restore of a backup ZIP into the open database, with what the user
    // agreed to; ZipPackagingService over the process-wide database when empty.
    std::function<QFuture<RestoreResult>(const QByteArray &, RestoreConsent)> restoreZip;
    FileSelector *files = nullptr; // platform::fileSelector() when null
    // The shop's name and id as the vault tab shows them; the signed-in session's when empty.
    std::function<QString()> businessName;
    std::function<QString()> shopId;
    // Signs in again after the vault refused the sign-in; signs the session out (to the
    // sign-in page) when empty.
    std::function<void()> signInAgain;

    SyncCoordinatorService &syncCoordinator() const;
    QFuture<std::optional<VpsFileInfo>> vaultMetadata() const;
    QFuture<RestoreResult> restoreBackupZip(const QByteArray &bytes, RestoreConsent consent) const;
    FileSelector &fileSelector() const;
    QString shopName() const;
    QString tenantId() const;
    void startSignInAgain() const;
};

// The screen a backup flow runs for, with its services. A flow shows its dialogs, sheets
// and messages over the screen's window and, after every wait, ends quietly when the
// screen is no longer shown.
struct BackupContext
{
    QPointer<QWidget> screen;
    BackupServices services;

    bool stillShown() const { return screen && screen->isVisible(); }
};

} // namespace tarvello
