// The restore flows of the backup screens and the reload that makes every screen show
// the restored books: the Drive restore sheet, the server vault restore, the restore
// from a backup ZIP on disk. They keep no state between calls.
#pragma once

#include "features/backup/data/backup_description.h"
#include "features/backup/presentation/backup_context.h"

#include <QtCore/QDateTime>
#include <QtCore/QFuture>
#include <QtCore/QString>

namespace tarvello {

// Sends each shared holder whose data a restore replaces its load event, in this order:
// products, invoices, parties, expenses, finance, settings; then the dashboard when it
// exists. When a holder cannot be had the later ones are skipped and the debug log says
// so; nothing is shown and nothing is thrown.
void reloadAllAppData(const BackupContext &context);

class DriveRestoreSheet;

// Asks the Drive holder for a fresh list and opens the Drive restore sheet over the
// context's window; returns as soon as the sheet is open (null without a Drive holder).
DriveRestoreSheet *showDriveRestoreBottomSheet(const BackupContext &context);

// Asks before a Drive snapshot replaces the books ("Confirm 1-Click Restore" for the
// latest snapshot, "Confirm Fallback Restore" for the previous one). True only when the
// user confirms; Escape, a click outside and "Cancel" answer false.
QFuture<bool> confirmRestoreDialog(const BackupContext &context, bool latest);

// Asks a second time before a file of another shop replaces the books ("Backup of Another
// Shop"), naming both shops; with `paymentDetails` it also lists the payment details the
// file brings. "Cancel" is focused; true only when the user confirms.
QFuture<bool> confirmOtherShopRestore(const BackupContext &context, const BackupDescription &file, bool paymentDetails);

// Picks a backup ZIP on disk and, once confirmed, restores it through the guarded
// restore, then reloads and says how it went. Completes when the flow has ended.
QFuture<void> restoreFromLocalZipFile(BackupContext context);

// Checks the server vault's backup and, once confirmed, restores it through the sync
// coordinator, then reloads and says how it went. Completes when the flow has ended.
QFuture<void> showCloudVaultRestoreDialog(BackupContext context);

// A point in time as the restore screens show it: in local time, "05 Mar 2026, 02:07 PM".
QString _formatDateTime(const QDateTime &time);

} // namespace tarvello
