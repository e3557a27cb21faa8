// The restore flows of the backup screens and the reload after a restore.
#include "features/backup/presentation/restore_modal_helper.h"

#include "core/database/database_helper.h"
#include "core/net/async_task.h"
#include "core/platform/file_system.h"
#include "core/platform/native_services.h"
#include "core/platform/platform_services.h"
#include "core/presentation/app_lock/pin_form_dialog.h"
#include "core/presentation/settings/settings_bloc.h"
#include "core/services/auth_session.h"
#include "core/theme/palette.h"
#include "core/utils/counted_text.h"
#include "features/backup/data/backup_error.h"
#include "features/backup/data/backup_log.h"
#include "features/backup/data/backup_restore.h"
#include "features/backup/data/vps_sync_repository.h"
#include "features/backup/data/zip_packaging_service.h"
#include "features/backup/domain/sync_coordinator_service.h"
#include "features/backup/presentation/backup_widgets.h"
#include "features/billing/presentation/bloc/invoice_bloc.h"
#include "features/dashboard/presentation/bloc/dashboard_bloc.h"
#include "features/inventory/presentation/bloc/product_bloc.h"
#include "features/parties/presentation/bloc/contact_bloc.h"
#include "features/parties/presentation/bloc/expense_bloc.h"
#include "features/parties/presentation/bloc/finance_bloc.h"

#include <QtConcurrent/QtConcurrentRun>
#include <QtCore/QFileInfo>
#include <QtCore/QLocale>
#include <QtCore/QPromise>
#include <QtCore/QRegularExpression>
#include <QtWidgets/QFrame>
#include <QtWidgets/QLabel>
#include <QtWidgets/QVBoxLayout>

#include <memory>
#include <stdexcept>

namespace tarvello {

// Runs the two restore flows of the backup screens, one from a picked ZIP file and one from the
// Cloud Vault. The service getters prefer what the context supplies and fall back to the app's
// shared objects. Each public entry goes through the owner's approval before its flow starts. A
// flow is a coroutine with its own copy of the context: it asks its questions, shows a progress
// card and checks after its waits that the screen is still shown. After a successful restore the
// shared holders are told to load again before the user is told of the success.
SyncCoordinatorService &BackupServices::syncCoordinator() const
{
    return coordinator ? *coordinator : SyncCoordinatorService::instance();
}

QFuture<std::optional<VpsFileInfo>> BackupServices::vaultMetadata() const
{
    if (fetchVaultMetadata)
        return fetchVaultMetadata();
    // A client for this one call; its answer arrives also after the client is gone.
    VpsSyncRepository vault;
    return vault.fetchMetadata();
}

QFuture<RestoreResult> BackupServices::restoreBackupZip(const QByteArray &bytes, RestoreConsent consent) const
{
    if (restoreZip)
        return restoreZip(bytes, consent);
    // The service object ends with this call while the returned future may still be pending, so
    // the restore must not need this object after returning its future.
    ZipPackagingService packaging(DatabaseHelper::instance());
    return packaging.restoreFromZip(bytes, consent);
}

FileSelector &BackupServices::fileSelector() const
{
    return files ? *files : platform::fileSelector();
}

QString BackupServices::shopName() const
{
    return businessName ? businessName() : AuthSession::instance().cachedBusinessName();
}

QString BackupServices::tenantId() const
{
    return shopId ? shopId() : AuthSession::instance().currentUserId();
}

// Without a hook from the context, signing in again means logging out of the shared session.
void BackupServices::startSignInAgain() const
{
    if (signInAgain)
        signInAgain();
    else
        AuthSession::instance().logout();
}

namespace {

// The holder a lookup answers; throws when it cannot be had.
template<typename Holder> Holder &requireHolder(const std::function<Holder *()> &lookup, const char *name)
{
    // The lookup is tested before it is called because an empty std::function would throw an error
    // of its own. An empty lookup and one that answers null thus end in the same exception, which
    // carries the holder's name.
    Holder *holder = lookup ? lookup() : nullptr;
    if (!holder)
        throw std::runtime_error(std::string(name) + " is not available from this screen");
    return *holder;
}

void showMessage(const BackupContext &context, const QString &text, QRgb colour, const QString &icon)
{
    showBackupMessage(context.screen, text, colour, icon);
}

// A dialog that tells how a flow ended, with one button that closes it.
QFuture<bool> tellOutcome(const BackupContext &context, const QString &objectName, const QString &icon, QRgb colour,
    const QString &title, const QString &text, const QString &button, std::optional<QRgb> buttonFill)
{
    BackupDialogContent content;
    content.objectName = objectName;
    content.icon = icon;
    content.iconColour = colour;
    content.title = title;
    content.text = text;
    // The single button answers true. The flows wait on this future only to learn that the dialog
    // has closed, and ignore the value.
    content.buttons = { { button, QStringLiteral("closeOutcomeButton"), buttonFill, true } };
    return BackupDialog::ask(context.screen, std::move(content));
}

// A warning-led question with "Cancel" (focused, so Enter alone never replaces the books)
// and a red confirming button.
QFuture<bool> askToReplace(const BackupContext &context, const QString &objectName, const QString &title,
    const QString &text, const QString &confirm)
{
    BackupDialogContent content;
    content.objectName = objectName;
    content.icon = QStringLiteral("⚠");
    content.iconColour = palette::state::kDeepRed;
    content.title = title;
    content.text = text;
    content.buttons = {
        { QStringLiteral("Cancel"), QStringLiteral("cancelButton"), std::nullopt, false },
        { confirm, QStringLiteral("confirmRestoreButton"), palette::state::kDeepRed, true },
    };
    // The index refers to the order of the list above; swapping the two buttons without changing
    // it would put the focus on the red one.
    content.focusButton = 0;
    return BackupDialog::ask(context.screen, std::move(content));
}

// The pointer is taken by reference and emptied, so a second call does nothing. That lets the
// normal path and the failure path of a flow both call it. A card that was already deleted reads
// as null through the QPointer.
void closeProgress(QPointer<BackupDialog> &progress)
{
    if (progress)
        progress->closeNow();
    progress.clear();
}

// No backup file of a shop comes near this; a larger pick is some other file, and reading
// it whole would only take the memory.
constexpr qint64 kLargestPickedFile = qint64(1) << 30;

// A picked file as read on a worker: its bytes, or why it cannot be restored.
struct PickedFile
{
    QByteArray bytes;
    QString problem;
};

// Runs on a worker thread, so it touches no widget and hands back plain data. Exactly one of the
// two fields is filled on return: either there are bytes and no problem, or there is a problem and
// no bytes.
PickedFile readPickedFile(const QString &path)
{
    PickedFile picked;
    try {
        FileSystem &files = platform::fileSystem();
        // Links are resolved first, so that the size check and the read below name the same target
        // file.
        const QString resolved = files.resolveLinks(files.absolute(path));
        const qint64 size = files.status(resolved, LinkHandling::followLink).size;
        // The limit is 1,073,741,824 bytes. A file of exactly that size still passes, and one byte
        // more is refused before anything is read.
        if (size > kLargestPickedFile) {
            picked.problem = QStringLiteral("The selected file is larger than 1 GiB, so it is not a Tarvello backup.");
            return picked;
        }
        // The read is given the size that was just checked, so the limit also holds for a file
        // that grows in the meantime.
        picked.bytes = files.readHead(resolved, size);
    } catch (const std::exception &error) {
        qCDebug(lcBackup).noquote() << QStringLiteral("restoreFromLocalZipFile: cannot read the picked file: ")
                + QString::fromUtf8(error.what());
    }
    // Catches both a read that threw, whose reason is only in the log, and a file of zero bytes;
    // the user sees the same message for the two.
    if (picked.bytes.isEmpty())
        picked.problem = QStringLiteral("Could not read the selected backup file.");
    return picked;
}

// What the file says about itself, or nothing when it is no backup file (the restore then
// says why).
Async<std::optional<BackupDescription>> describePicked(QByteArray bytes)
{
    // The bytes are a by-value parameter, so the coroutine's frame keeps its own reference to the
    // data while it is suspended, whatever the caller does with its copy.
    QFuture<BackupDescription> described = ZipPackagingService::describe(bytes);
    try {
        co_return co_await described;
    } catch (...) {
        qCDebug(lcBackup).noquote() << QStringLiteral("restoreFromLocalZipFile: cannot describe the file: ")
                + backupFailureText(std::current_exception());
    }
    co_return std::nullopt;
}

// The payment details a file would bring into the shop, as lines of the restore question.
QString paymentLines(const BackupDescription &file)
{
    QStringList lines;
    if (!file.upiId.isEmpty())
        lines << QStringLiteral("UPI ID: ") + file.upiId;
    if (!file.bankAccountNumber.isEmpty()) {
        QString bank = QStringLiteral("Bank account: ") + file.bankAccountNumber;
        // The pattern "." matches any text with at least one character, so the filter drops the
        // empty fields. With account 123, bank name "ABC" and no IFSC the line reads "Bank
        // account: 123 (ABC)"; with both fields empty the brackets are left out too. Bank name and
        // IFSC without an account number are not shown at all.
        const QStringList extra
            = QStringList { file.bankName, file.bankIfsc }.filter(QRegularExpression(QStringLiteral(".")));
        if (!extra.isEmpty())
            bank += QStringLiteral(" (") + extra.join(QStringLiteral(", ")) + QLatin1Char(')');
        lines << bank;
    }
    // An empty result lets the callers append it to their question without a test, and no heading
    // appears above an empty list.
    if (lines.isEmpty())
        return {};
    return QStringLiteral("\n\nThis backup brings these payment details into your shop:\n")
        + lines.join(QLatin1Char('\n'));
}

// A shop as the user knows it: its name, and its account id beside it.
QString shopLabel(const QString &name, const QString &id)
{
    // With the name "Corner Shop" and the id u1 the label is "Corner Shop" in quotes followed by
    // (u1). Without a name the bare id stands alone.
    if (name.isEmpty())
        return id;
    return QLatin1Char('"') + name + QStringLiteral("\" (") + id + QLatin1Char(')');
}

Async<void> runLocalZipRestore(BackupContext context)
{
    // Declared outside the try block so that the handler at the end can still close a card that
    // was open when something threw.
    QPointer<BackupDialog> progress;
    try {
        const std::optional<QString> path = context.services.fileSelector().openFile(
            QStringLiteral("Select Backup ZIP"), { QStringLiteral("Backup ZIP (*.zip)") });
        // Closing the file picker without a choice ends the flow silently; nothing has been read
        // or changed yet.
        if (!path || path->isEmpty())
            co_return;
        // Reading may take long for a large file, so it goes to the thread pool and the window
        // stays responsive. The path is copied into the task.
        QFuture<PickedFile> reading = QtConcurrent::run(readPickedFile, *path);
        const PickedFile picked = co_await reading;
        // While the flow is suspended the user may leave the screen, so this check is repeated
        // after the waits and before a further dialog or step. A new wait added here needs the
        // same check.
        if (!context.stillShown())
            co_return;
        if (!picked.problem.isEmpty()) {
            showMessage(context, picked.problem, palette::state::kError, QStringLiteral("✖"));
            co_return;
        }
        Async<std::optional<BackupDescription>> describing = describePicked(picked.bytes);
        const std::optional<BackupDescription> file = co_await describing;
        if (!context.stillShown())
            co_return;
        const QString name = QFileInfo(*path).fileName();
        QString question = QStringLiteral("Restoring from \"") + name
            + QStringLiteral("\" will replace your current local database records with the contents of this "
                             "backup file.\n\nAre you sure you want to proceed?");
        // Starts with no agreement given. A flag is raised only for something the user is asked
        // about, and a file that could not be described raises none, which leaves the decision to
        // the restore itself.
        RestoreConsent consent;
        if (file) {
            question += paymentLines(*file);
            if (!file->verifiable) {
                question += QStringLiteral("\n\n⚠ This file carries no checksum, so it cannot be verified before it "
                                           "replaces your data.");
                // Set before the answer is known, which does no harm: a "no" leaves the flow
                // below, before the consent is used.
                consent.unverified = true;
            }
        }
        const bool confirmed = co_await askToReplace(context, QStringLiteral("restoreFileConfirmDialog"),
            QStringLiteral("Restore Backup File"), question, QStringLiteral("Yes, Restore File"));
        if (!confirmed || !context.stillShown())
            co_return;
        // Compares the shop id inside the file with the signed-in user's id. It needs a
        // description, so a file without one skips this second question and goes on with otherShop
        // unset.
        if (file && backup::isOtherShop(file->shopId, DatabaseHelper::_currentUserId())) {
            // The last argument is false because the first question has already listed the file's
            // payment details.
            QFuture<bool> asking = confirmOtherShopRestore(context, *file, false);
            const bool otherShop = co_await asking;
            if (!otherShop || !context.stillShown())
                co_return;
            consent.otherShop = true;
        }
        // The card is shown only after the last question, since a modal card would otherwise lie
        // over it.
        progress = BackupDialog::showProgress(context.screen, QStringLiteral("zipRestoreProgressDialog"),
            QStringLiteral("Restoring business data from ZIP..."), palette::state::kSuccess);
        // Restores the very bytes that were described and agreed to. Reading the path again here
        // could bring in a file that changed while the questions were open.
        const RestoreResult result = co_await context.services.restoreBackupZip(picked.bytes, consent);
        // Nothing can close the screen under the modal progress card; should its window go
        // anyway, no progress card is left behind.
        closeProgress(progress);
        if (!context.stillShown())
            co_return;
        if (result.restored) {
            // The reload is requested before the success dialog is awaited, so the screens behind
            // it need not wait for the user to press OK.
            reloadAllAppData(context);
            co_await tellOutcome(context, QStringLiteral("restoreSuccessDialog"), QStringLiteral("✔"),
                palette::state::kSuccess, QStringLiteral("Restore Successful"),
                QStringLiteral("All products, contacts, and invoices were successfully restored from \"") + name
                    + QStringLiteral("\"."),
                QStringLiteral("OK"), palette::state::kSuccessButton);
            co_return;
        }
        // A file with the core entries that a guard refused says which guard and why; "not
        // valid" would send the user looking for another file.
        const QString why = result.refusal == RestoreResult::Refusal::CoreEntriesMissing || result.message.isEmpty()
            ? QStringLiteral("The selected file is not a valid or compatible Tarvello backup ZIP file.")
            : result.message;
        co_await tellOutcome(context, QStringLiteral("restoreFailedDialog"), QStringLiteral("✖"),
            palette::state::kError, QStringLiteral("Restore Failed"), why, QStringLiteral("Close"), std::nullopt);
    } catch (...) {
        // The text has to be taken inside the handler, where the current exception is still
        // available.
        const QString error = backupFailureText(std::current_exception());
        closeProgress(progress);
        qCDebug(lcBackup).noquote() << QStringLiteral("restoreFromLocalZipFile: ") + error;
        // The card is closed above whether or not the screen is still there; only the message
        // depends on it. It is a plain message and not an awaited dialog because C++ does not
        // allow co_await inside a catch handler.
        if (context.stillShown())
            showMessage(context, QStringLiteral("Failed to restore from file: ") + error, palette::state::kError,
                QStringLiteral("✖"));
    }
}

// The vault snapshot's facts in the restore question.
QWidget *vaultSnapshotPanel(const VpsFileInfo &info)
{
    // Created without a parent; the restore question takes it over as its body.
    auto *panel = new QFrame;
    panel->setObjectName(QStringLiteral("vaultSnapshotPanel"));
    panel->setProperty("role", QStringLiteral("successPanel"));
    // The object name in the selector keeps the rounded border to this frame. QLabel derives from
    // QFrame, so a bare QFrame rule would also apply to the labels inside the panel.
    panel->setStyleSheet(
        QStringLiteral("QFrame#vaultSnapshotPanel { border-radius: %1px; }").arg(palette::radius::kSmall));
    auto *lines = new QVBoxLayout(panel);
    lines->setContentsMargins(12, 10, 12, 10);
    lines->setSpacing(palette::spacing::kTight);
    auto *heading
        = plainLabel(QStringLiteral("Latest Cloud Snapshot:"), QStringLiteral("snapshotHeadingLabel"), "successText");
    heading->setStyleSheet(QStringLiteral("font-weight: %1;").arg(palette::font::kBold));
    lines->addWidget(heading);
    lines->addWidget(plainLabel(
        countedText(info.itemsCount, QStringLiteral("Product & Batch"), QStringLiteral("Products & Batches")),
        QStringLiteral("snapshotItemsLabel"), "body"));
    lines->addWidget(
        plainLabel(countedText(info.salesCount, QStringLiteral("Invoice & Sale"), QStringLiteral("Invoices & Sales")),
            QStringLiteral("snapshotSalesLabel"), "body"));
    lines->addWidget(plainLabel(_formatDateTime(info.modifiedTime), QStringLiteral("snapshotTimeLabel"), "body"));
    return panel;
}

// The second question for a vault backup of another shop, over the vault restore's
// progress card: the card goes while the user is asked and comes back when they agree.
// `declined` tells the flow that the user said no, so it ends without a word.
Async<bool> askAboutVaultFile(
    const BackupContext &context, QPointer<BackupDialog> &progress, bool &declined, QByteArray bytes)
{
    // Works on the flow's own pointer, passed by reference: the old card goes here, and the new
    // one assigned below is the one the flow later closes.
    closeProgress(progress);
    Async<std::optional<BackupDescription>> describing = describePicked(bytes);
    std::optional<BackupDescription> file = co_await describing;
    if (!context.stillShown()) {
        // A screen that went away counts as a "no", so the flow ends without a dialog and the
        // coordinator is told false.
        declined = true;
        co_return false;
    }
    // A file that cannot be described becomes an empty description, which the question words as
    // "another shop" with no payment lines. The last argument is true because the vault flow's
    // first question shows only counts and a time, so this is where the payment details appear.
    QFuture<bool> asking = confirmOtherShopRestore(context, file.value_or(BackupDescription {}), true);
    const bool agreed = co_await asking;
    if (!agreed || !context.stillShown()) {
        declined = true;
        co_return false;
    }
    progress = BackupDialog::showProgress(context.screen, QStringLiteral("vaultRestoreProgressDialog"),
        QStringLiteral("Restoring business data from Cloud Vault..."), palette::state::kSuccess);
    co_return true;
}

Async<void> runVaultRestore(BackupContext context)
{
    QPointer<BackupDialog> progress
        = BackupDialog::showProgress(context.screen, QStringLiteral("vaultCheckProgressDialog"),
            QStringLiteral("Checking Cloud Vault on VPS..."), palette::state::kSuccess);
    std::optional<VpsFileInfo> info;
    try {
        info = co_await context.services.vaultMetadata();
    } catch (...) {
        qCDebug(lcBackup).noquote() << QStringLiteral("showCloudVaultRestoreDialog: metadata: ")
                + backupFailureText(std::current_exception());
    }
    closeProgress(progress);
    if (!context.stillShown())
        co_return;
    // A lookup that failed, an answer without a snapshot and a snapshot with 0 records all end
    // here. From 1 record on the flow goes further, and the later uses of info rely on this test
    // for a value being present.
    if (!info || info->totalRecords < 1) {
        co_await tellOutcome(context, QStringLiteral("noCloudBackupDialog"), QStringLiteral("ℹ"),
            palette::state::kNotice, QStringLiteral("No Cloud Backup Found"),
            QStringLiteral("No backup snapshot was found in your VPS Cloud Vault yet. Click \"Sync Now\" to create "
                           "your first cloud backup."),
            QStringLiteral("OK"), std::nullopt);
        co_return;
    }
    BackupDialogContent question;
    question.objectName = QStringLiteral("cloudRestoreConfirmDialog");
    question.icon = QStringLiteral("⤓");
    question.iconColour = palette::state::kSuccess;
    question.title = QStringLiteral("1-Click Cloud Restore");
    question.body = vaultSnapshotPanel(*info);
    question.text = QStringLiteral("Restoring will download this snapshot into your local inventory and billing "
                                   "database.\n\n🛡️ Safety Guarantee: Your cloud backup on the VPS will NEVER be "
                                   "emptied or deleted.");
    question.buttons = {
        { QStringLiteral("Cancel"), QStringLiteral("cancelButton"), std::nullopt, false },
        { QStringLiteral("Restore Database"), QStringLiteral("confirmRestoreButton"), palette::state::kSuccessButton,
            true },
    };
    // The question is moved into the dialog, along with the panel it carries, and is not to be
    // used again.
    const bool confirmed = co_await BackupDialog::ask(context.screen, std::move(question));
    if (!confirmed || !context.stillShown())
        co_return;
    progress = BackupDialog::showProgress(context.screen, QStringLiteral("vaultRestoreProgressDialog"),
        QStringLiteral("Restoring business data from Cloud Vault..."), palette::state::kSuccess);
    // Three outcomes are gathered here and sorted out after the call: restored for success,
    // declined for a "no" to the second question, and failure for the text of an exception.
    bool restored = false;
    bool declined = false;
    QString failure;
    // Another shop's books in the vault: the progress card makes way for the second
    // question and comes back only when the user agrees. The frame of this flow outlives
    // the coordinator's call, so the question may hold its locals.
    const auto askOtherShop = [&context, &progress, &declined](const QByteArray &bytes) -> QFuture<bool> {
        // The callback receives the bytes by reference, but the coroutine it starts takes them by
        // value, so they stay available after this lambda has returned.
        return askAboutVaultFile(context, progress, declined, bytes).future();
    };
    try {
        restored = co_await context.services.syncCoordinator().restoreFromCloudVault(askOtherShop);
    } catch (...) {
        // Only the text is kept here, since a dialog cannot be awaited inside a handler; it is
        // shown further down.
        failure = backupFailureText(std::current_exception());
    }
    closeProgress(progress);
    // The refusal is tested before the other outcomes. The user who has just said no would
    // otherwise see "Restore Not Applied" or a failure, depending on how the coordinator answers a
    // false.
    if (!context.stillShown() || declined)
        co_return;
    if (!failure.isEmpty()) {
        co_await tellOutcome(context, QStringLiteral("restoreFailedDialog"), QStringLiteral("✖"),
            palette::state::kError, QStringLiteral("Restore Failed"),
            QStringLiteral("Failed to restore from Cloud Vault: ") + failure, QStringLiteral("Close"), std::nullopt);
        co_return;
    }
    if (!restored) {
        // A sync of the coordinator was running, or the guarded restore refused the snapshot:
        // the books are as they were, and the user learns that nothing happened.
        co_await tellOutcome(context, QStringLiteral("restoreNotAppliedDialog"), QStringLiteral("ℹ"),
            palette::state::kNotice, QStringLiteral("Restore Not Applied"),
            QStringLiteral("The Cloud Vault snapshot was not restored: a sync is running or the snapshot did not "
                           "pass the safety checks. Your local data is unchanged; please try again in a moment."),
            QStringLiteral("OK"), std::nullopt);
        co_return;
    }
    // Reached only when the coordinator answered true, so a refused or failed restore does not
    // make the holders load again.
    reloadAllAppData(context);
    // The number of records comes from the metadata read before the question, as the restore
    // itself answers only yes or no.
    co_await tellOutcome(context, QStringLiteral("restoreCompleteDialog"), QStringLiteral("✔"),
        palette::state::kSuccess, QStringLiteral("Restore Complete!"),
        QStringLiteral("All ") + QString::number(info->totalRecords)
            + QStringLiteral(" records (products, batches, invoices, and doctors) have been restored into your local "
                             "database."),
        QStringLiteral("Done"), palette::state::kSuccessButton);
}

} // namespace

void reloadAllAppData(const BackupContext &context)
{
    // The holders are asked in the order below and the first missing one ends the run. If the
    // contacts holder is missing, products and invoices have already been asked, while expenses,
    // finance, settings and the dashboard are not. The dashboard alone may be absent without an
    // exception.
    const SharedHolders &holders = context.services.holders;
    try {
        requireHolder(holders.products, "ProductBloc").add(LoadProducts {});
        // The sales list is read again only when a screen has asked for it; until then a
        // restore would read the whole history for nobody.
        requireHolder(holders.invoices, "InvoiceBloc").refresh();
        requireHolder(holders.contacts, "ContactBloc").add(LoadContacts {});
        requireHolder(holders.expenses, "ExpenseBloc").add(LoadExpenses {});
        requireHolder(holders.finance, "FinanceBloc").add(LoadFinanceData {});
        requireHolder(holders.settings, "SettingsBloc").add(LoadSettings {});
        // The home screen's figures come from the same books.
        if (DashboardBloc *dashboard = holders.dashboard ? holders.dashboard() : nullptr)
            dashboard->add(LoadDashboardData {});
    } catch (const std::exception &error) {
        // The books are already replaced at this point, so a missing holder is logged and not
        // passed on. In the ZIP flow an exception from here would land in the handler that tells
        // the user the restore failed.
        qCDebug(lcBackup).noquote() << QStringLiteral("Error reloading app data after restore: ")
                + QString::fromUtf8(error.what());
    }
}

// Does not compare the shops itself; the caller must already know that the file belongs to another
// one. Payment details are added only on request, so that a flow that has listed them before does
// not repeat them.
QFuture<bool> confirmOtherShopRestore(const BackupContext &context, const BackupDescription &file, bool paymentDetails)
{
    // The id decides, not the name: without an id the file is called "another shop" even if it
    // carries a shop name.
    const QString fileShop
        = file.shopId.isEmpty() ? QStringLiteral("another shop") : shopLabel(file.shopName, file.shopId);
    return askToReplace(context, QStringLiteral("restoreOtherShopDialog"), QStringLiteral("Backup of Another Shop"),
        QStringLiteral("This backup holds the books of ") + fileShop + QStringLiteral(", not of your shop ")
            + shopLabel(context.services.shopName(), DatabaseHelper::_currentUserId())
            + QStringLiteral(".\n\nRestoring it replaces your shop's books and payment details with that shop's. "
                             "Restore it anyway?")
            + (paymentDetails ? paymentLines(file) : QString()),
        QStringLiteral("Yes, Restore Other Shop"));
}

// Only asks; the caller starts the restore after a true. The two variants differ in object name
// and title, while the warning and the button are the same.
QFuture<bool> confirmRestoreDialog(const BackupContext &context, bool latest)
{
    return askToReplace(context,
        latest ? QStringLiteral("confirmLatestRestoreDialog") : QStringLiteral("confirmFallbackRestoreDialog"),
        latest ? QStringLiteral("Confirm 1-Click Restore") : QStringLiteral("Confirm Fallback Restore"),
        QStringLiteral("Restoring will replace current local database records with the selected Google Drive "
                       "snapshot. Your products, invoices, and parties will immediately update to this point in "
                       "time.\n\nAre you sure you want to proceed?"),
        QStringLiteral("Yes, Restore Database"));
}

namespace {

// The returned future finishes when the flow ends, when it fails and when the owner's approval is
// refused, so a caller waiting on it is released in each case. It does not tell these apart.
QFuture<void> afterOwnerApproval(BackupContext context, std::function<QFuture<void>(BackupContext)> run)
{
    // A restore replaces the books: the owner's to start, with the master PIN once one is set.
    auto promise = std::make_shared<QPromise<void>>();
    // A QPromise has to be started before it is finished. It is held by a shared pointer because
    // several callbacks need it and QPromise itself cannot be copied.
    promise->start();
    QFuture<void> done = promise->future();
    // Taken out beforehand because the context is moved into the lambda within the same call, and
    // the order in which arguments are evaluated is not fixed.
    QWidget *over = context.screen;
    requestOwnerApproval(
        over, QStringLiteral("A restore replaces every record of the shop."),
        [promise, context = std::move(context), run = std::move(run)] {
            // The flow gets a copy of the context, so it does not depend on how long this callback
            // lives. An exception that escapes the flow skips the first continuation and reaches
            // the second, which finishes the promise without passing the error on.
            run(context).then([promise] { promise->finish(); }).onFailed([promise] { promise->finish(); });
        },
        [promise] { promise->finish(); });
    return done;
}

} // namespace

QFuture<void> restoreFromLocalZipFile(BackupContext context)
{
    return afterOwnerApproval(std::move(context), &runLocalZipRestore);
}

QFuture<void> showCloudVaultRestoreDialog(BackupContext context)
{
    // The approval comes before the first vault request, so a refusal shows no progress card and
    // contacts no server.
    return afterOwnerApproval(std::move(context), &runVaultRestore);
}

// Converts to local time first, then writes a 12-hour clock: 14:07 local time on 5 March 2024
// becomes "05 Mar 2024, 02:07 PM". An invalid time gives an empty string.
QString _formatDateTime(const QDateTime &time)
{
    // English month names whatever the system's language, as every other date of the app.
    return QLocale(QLocale::English, QLocale::UnitedStates)
        .toString(time.toLocalTime(), QStringLiteral("dd MMM yyyy, hh:mm AP"));
}

} // namespace tarvello
