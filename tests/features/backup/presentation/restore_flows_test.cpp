// The restore flows by keyboard: the reload of the shared holders, the restore question,
// the restore from a ZIP on disk through the guarded restore, and the vault restore over
// the sync coordinator.
#include "backup_ui_test_support.h"

#include "core/models/product.h"
#include "core/presentation/app_lock/pin_form_dialog.h"
#include "core/services/security/app_lock_service.h"
#include "core/services/security/staff_session.h"
#include "core/theme/app_theme.h"
#include "core/theme/palette.h"
#include "core/zip/memory_zip.h"
#include "core/zip/memory_zip_writer.h"
#include "features/backup/data/zip_packaging_service.h"
#include "features/backup/presentation/backup_widgets.h"
#include "features/backup/presentation/restore_modal_helper.h"
#include "features/billing/presentation/bloc/invoice_bloc.h"
#include "support/screenshots.h"
#include "support/staff_member.h"
#include "support/test_support.h"
#include "support/widget_checks.h"

#include <QtCore/QPromise>
#include <QtTest/QSignalSpy>
#include <QtTest/QTest>
#include <QtWidgets/QApplication>
#include <QtWidgets/QLabel>
#include <QtWidgets/QMainWindow>
#include <QtWidgets/QPushButton>

#include <cstdlib>
#include <ctime>

using namespace tarvello;
using tarvello::test::q;

namespace {

QString dialogText(QWidget *dialog, const char *label = "dialogTextLabel")
{
    auto *shown = dialog ? dialog->findChild<QLabel *>(QLatin1String(label)) : nullptr;
    return shown ? shown->text() : q("<none>");
}

// Finds the button by object name among the dialog's descendants at any depth. The result is null
// when the dialog is null or holds no such button, so a caller that uses the pointer directly must
// know that the dialog is shown.
QAbstractButton *button(QWidget *dialog, const char *name)
{
    return dialog ? dialog->findChild<QAbstractButton *>(QLatin1String(name)) : nullptr;
}

class RestoreFlowsTest : public test::BackupUiTest
{
protected:
    // Every product made here has the price 25 and a stock of 5, and the stock goes in as a
    // separate argument, outside the map. The tests tell one state of the books from another only
    // by product ids and the row count.
    void addProduct(const QString &id, const QString &name)
    {
        Product product;
        product.id = id;
        product.name = name;
        product.sellingPrice = 25;
        helper().insertProduct(product.toMap(), 5);
    }
    qint64 productCount() { return count(q("products")); }
    // A backup of the books as they are now.
    QByteArray packNow()
    {
        // result() waits for the packing to end, so the bytes hold the books exactly as they stand
        // at the call. The tests rely on this when they add a product straight afterwards and
        // expect a restore to remove it.
        ZipPackagingService packaging(helper());
        return packaging.packageBackup().result().zipBytes;
    }
    // Writes the bytes to a temporary file and makes that path the picker's next answer, so it
    // must run before the flow starts. The name matters as well: the question and the success
    // message quote it.
    QString pickFile(const QString &name, const QByteArray &bytes)
    {
        const QString path = tempPath(name);
        test::writeFile(path, bytes);
        files.setNextOpen(path);
        return path;
    }
};

TEST_F(RestoreFlowsTest, ReloadSendsEveryHolderItsLoadInOrderThenTheDashboard)
{
    BackupContext all = context();
    reloadAllAppData(all);
    // The loads arrive through the event loop, so the count is awaited first and the order is
    // compared once all seven are in.
    QTRY_COMPARE(holders->loads.size(), 7);
    EXPECT_EQ(holders->loads,
        (QStringList { q("ProductBloc"), q("InvoiceBloc"), q("ContactBloc"), q("ExpenseBloc"), q("FinanceBloc"),
            q("SettingsBloc"), q("DashboardBloc") }));
}

TEST_F(RestoreFlowsTest, AReloadMissingAHolderReloadsThoseBeforeItAndReturns)
{
    BackupContext partial = context();
    // These lookups lack one holder. The reload stops at the first gap: the finance, settings and
    // dashboard holders are present here, yet they get no load because they come after the missing
    // expense holder.
    partial.services.holders = holders->lookups(q("ExpenseBloc"));
    reloadAllAppData(partial);
    // There is no later load to wait for, so the pending work is settled before the exact
    // comparison. Otherwise a load wrongly sent past the gap could arrive after the check and go
    // unnoticed.
    holders->settle();
    EXPECT_EQ(holders->loads, (QStringList { q("ProductBloc"), q("InvoiceBloc"), q("ContactBloc") }));

    // The log grows across reloads and has to be emptied between the two halves. The dashboard is
    // last in the order, so its absence costs only its own load: seven less one is six.
    holders->loads.clear();
    partial.services.holders = holders->lookups(q("DashboardBloc"));
    reloadAllAppData(partial);
    holders->settle();
    // Without a home screen holder the six still reload.
    EXPECT_EQ(holders->loads.size(), 6);
}

TEST_F(RestoreFlowsTest, ASalesListNoScreenAskedForIsNotReadByTheReload)
{
    // As the application makes it: the sales history is read once a screen shows it.
    holders->invoices->setLoadOnDemand();
    // The spy is connected before the reload, so a passing state such as "loading" would be
    // counted too, not just the state the holder ends in.
    QSignalSpy states(holders->invoices, &InvoiceBloc::stateChanged);
    reloadAllAppData(context());
    // Six of the seven holders load. A holder that is present but not yet asked for is passed over
    // and the ones after it still load, unlike a missing holder, which ends the reload.
    QTRY_COMPARE(holders->loads.size(), 6);
    holders->settle();
    EXPECT_FALSE(holders->loads.contains(q("InvoiceBloc"))) << holders->loads.join(u',').toStdString();
    EXPECT_EQ(states.count(), 0);
    EXPECT_TRUE(std::holds_alternative<InvoiceInitial>(holders->invoices->state()));

    // Once a screen has asked, a restore reads the list again.
    holders->invoices->ensureLoaded();
    // The first read has to finish before the spy is cleared. If it were still running, its own
    // state change could be taken for the one the reload must cause.
    QTRY_VERIFY(holders->invoices->loaded() != nullptr);
    states.clear();
    reloadAllAppData(context());
    QTRY_VERIFY(!states.isEmpty());
    holders->settle();
    EXPECT_NE(holders->invoices->loaded(), nullptr);
}

TEST_F(RestoreFlowsTest, TheRestoreQuestionAnswersOnlyItsYesButton)
{
    // One row for each wording of the question: the flag passed to confirmRestoreDialog, the
    // object name the dialog is found by, and the title it must show.
    struct Case
    {
        bool latest;
        const char *name;
        const char *title;
    };
    // Each wording is asked three times, because an answer closes the dialog: Escape gives no,
    // Enter on the untouched dialog gives no, and only moving to the yes button and pressing it
    // gives yes.
    for (const Case &row : { Case { true, "confirmLatestRestoreDialog", "Confirm 1-Click Restore" },
             Case { false, "confirmFallbackRestoreDialog", "Confirm Fallback Restore" } }) {
        QFuture<bool> escaped = confirmRestoreDialog(context(), row.latest);
        QWidget *dialog = nullptr;
        // The macro evaluates its expression again on each poll, so the assignment inside it keeps
        // looking until the dialog is up and leaves the pointer set for the lines below. The inner
        // parentheses are needed because != binds tighter than =.
        QTRY_VERIFY((dialog = test::shownDialog(q(row.name))) != nullptr);
        EXPECT_EQ(dialogText(dialog, "dialogTitleLabel"), q(row.title));
        if (row.latest)
            test::saveScreenshot(dialog, q("drive_restore_confirm"));
        QTest::keyClick(dialog, Qt::Key_Escape);
        QTRY_VERIFY(escaped.isFinished());
        EXPECT_FALSE(escaped.result());

        // Enter presses the focused "Cancel": the books are never replaced by Enter alone.
        QFuture<bool> entered = confirmRestoreDialog(context(), row.latest);
        QTRY_VERIFY((dialog = test::shownDialog(q(row.name))) != nullptr);
        test::keyOn(dialog, Qt::Key_Return);
        QTRY_VERIFY(entered.isFinished());
        EXPECT_FALSE(entered.result());

        QFuture<bool> confirmed = confirmRestoreDialog(context(), row.latest);
        QTRY_VERIFY((dialog = test::shownDialog(q(row.name))) != nullptr);
        auto *yes = button(dialog, "confirmRestoreButton");
        ASSERT_NE(yes, nullptr);
        EXPECT_EQ(yes->text(), q("Yes, Restore Database"));
        // The focus starts on "Cancel", so the yes button has to be reached with Tab. This also
        // proves that a user without a mouse can confirm.
        ASSERT_TRUE(test::tabTo(yes));
        QTest::keyClick(yes, Qt::Key_Return);
        QTRY_VERIFY(confirmed.isFinished());
        EXPECT_TRUE(confirmed.result());
    }
}

TEST_F(RestoreFlowsTest, ALocalRestoreWithACancelledPickerShowsNothing)
{
    // An empty optional stands for a picker closed without a choice. The flow must then end by
    // itself, with no question and no message.
    files.setNextOpen(std::nullopt);
    QFuture<void> flow = restoreFromLocalZipFile(context());
    QTRY_VERIFY(flow.isFinished());
    EXPECT_EQ(test::floatingText(screenWindow()), QString());
}

TEST_F(RestoreFlowsTest, AZeroByteFileCannotBeReadAndAsksNothing)
{
    // The file exists but holds no bytes, and the flow treats that like a failed read. It ends
    // before the question, which is why nothing has to be answered here.
    pickFile(q("empty.zip"), QByteArray());
    QFuture<void> flow = restoreFromLocalZipFile(context());
    QTRY_VERIFY(flow.isFinished());
    EXPECT_EQ(test::floatingText(screenWindow()), q("Could not read the selected backup file."));
    EXPECT_EQ(test::floatingColour(screenWindow()), palette::state::kError);
    EXPECT_EQ(test::shownDialog(q("restoreFileConfirmDialog")), nullptr);
}

TEST_F(RestoreFlowsTest, AConfirmationClosedByAClickOutsideRestoresNothing)
{
    int restores = 0;
    BackupContext counted = context();
    // The replacement restore counts its calls and reports success. If the flow ever reached it,
    // both checks at the end could catch it: the counter would be 1, and a success leads on to the
    // reload.
    counted.services.restoreZip = [&restores](const QByteArray &, RestoreConsent) {
        ++restores;
        return QtFuture::makeReadyFuture(RestoreResult { true });
    };
    pickFile(q("shop backup.zip"), "PK-not-read");
    QFuture<void> flow = restoreFromLocalZipFile(counted);
    BackupDialog *dialog = nullptr;
    QTRY_VERIFY((dialog = test::shownDialog(q("restoreFileConfirmDialog"))) != nullptr);
    // The text is compared in full. These bytes are no readable archive, and the question then
    // carries neither payment details nor the checksum warning that other files add to it.
    EXPECT_EQ(dialogText(dialog),
        q("Restoring from \"shop backup.zip\" will replace your current local database records with the contents of "
          "this backup file.\n\nAre you sure you want to proceed?"));
    test::saveScreenshot(dialog, q("zip_restore_confirm"));
    // The dialog's window is larger than the panel it draws, so a click at (4, 4) lands on the
    // area around the panel. That counts as a no.
    QTest::mouseClick(dialog, Qt::LeftButton, {}, QPoint(4, 4));
    QTRY_VERIFY(flow.isFinished());
    EXPECT_EQ(restores, 0);
    EXPECT_TRUE(holders->loads.isEmpty());
}

TEST_F(RestoreFlowsTest, AValidFileIsRestoredAndReloaded)
{
    addProduct(q("p-tea"), q("Assam Tea"));
    addProduct(q("p-rice"), q("Basmati Rice"));
    addProduct(q("p-dal"), q("Toor Dal"));
    const QByteArray backup = packNow();
    // A product added after the backup goes with the restore.
    addProduct(q("p-salt"), q("Rock Salt"));
    // Three products are in the backup and the fourth is not. The drop from 4 to 3 shows that a
    // restore replaces the books; a merge would leave 4.
    ASSERT_EQ(productCount(), 4);
    pickFile(q("tarvello_backup.zip"), backup);
    QFuture<void> flow = restoreFromLocalZipFile(context());
    BackupDialog *dialog = nullptr;
    QTRY_VERIFY((dialog = test::shownDialog(q("restoreFileConfirmDialog"))) != nullptr);
    ASSERT_TRUE(test::pressByKeyboard(button(dialog, "confirmRestoreButton")));
    QTRY_VERIFY((dialog = test::shownDialog(q("restoreSuccessDialog"))) != nullptr);
    EXPECT_EQ(dialogText(dialog, "dialogTitleLabel"), q("Restore Successful"));
    EXPECT_EQ(dialogText(dialog),
        q("All products, contacts, and invoices were successfully restored from \"tarvello_backup.zip\"."));
    // The progress card has to be gone by the time the result is shown, since the user cannot
    // close it and it would stay over the screen.
    EXPECT_EQ(test::shownDialog(q("zipRestoreProgressDialog")), nullptr);
    EXPECT_EQ(productCount(), 3);
    // value(0) gives an empty string for an empty list, so a missing reload fails the comparison
    // instead of reading out of range. The full order is checked by the reload test above.
    EXPECT_EQ(holders->loads.value(0), q("ProductBloc"));
    EXPECT_EQ(holders->loads.size(), 7);
    test::saveScreenshot(dialog, q("zip_restore_success"));
    // The flow's future finishes only after the success dialog is closed, so the key press has to
    // come before the wait.
    test::keyOn(dialog, Qt::Key_Return);
    QTRY_VERIFY(flow.isFinished());
}

// A restore replaces the books: with a master PIN set it is asked for in the owner's
// session and a member's alike. A wrong one restores nothing and asks nothing more; the
// right one goes on to the restore's own question.
TEST_F(RestoreFlowsTest, ALocalRestoreWaitsForTheMasterPinInEverySession)
{
    const test::OwnerAgain ownerAgain;
    AppLockService &lock = AppLockService::instance();
    // The lock is one instance shared by the whole process. It is reset before the PIN is set, so
    // that failed attempts from an earlier test cannot upset the exact counts expected below.
    lock.resetForTests();
    lock.setMasterPin(q("2580"));
    addProduct(q("p-tea"), q("Assam Tea"));
    addProduct(q("p-rice"), q("Basmati Rice"));
    addProduct(q("p-dal"), q("Toor Dal"));
    // Packed once, before the loop, with three products. Each round adds the salt to make four and
    // ends with a restore back to three, so the second round can add the same id again.
    const QByteArray backup = packNow();
    for (const bool member : { false, true }) {
        SCOPED_TRACE(member ? "member" : "owner");
        ASSERT_TRUE(test::signInOwnerOrMember(member));
        addProduct(q("p-salt"), q("Rock Salt")); // after the backup: a restore takes it away
        ASSERT_EQ(productCount(), 4);

        pickFile(q("tarvello_backup.zip"), backup);
        QFuture<void> refused = restoreFromLocalZipFile(context());
        QTRY_VERIFY(test::shownApproval());
        test::typeMasterPin(q("1111"));
        // A wrong PIN leaves the prompt open with its message and counts one failure. The flow is
        // still waiting at this point and ends only when Escape closes the prompt.
        QTRY_COMPARE(test::shownApproval()->message(), q("Incorrect PIN"));
        EXPECT_EQ(lock.failedAttempts(), 1);
        test::keyOn(test::shownApproval(), Qt::Key_Escape);
        QTRY_VERIFY(refused.isFinished());
        EXPECT_EQ(test::shownDialog(q("restoreFileConfirmDialog")), nullptr);
        EXPECT_EQ(productCount(), 4);
        // An empty log shows that the refusal stopped the reload too. The unchanged four products
        // alone would not reveal a needless reload.
        EXPECT_TRUE(holders->loads.isEmpty());

        pickFile(q("tarvello_backup.zip"), backup);
        QFuture<void> flow = restoreFromLocalZipFile(context());
        QTRY_VERIFY(test::shownApproval());
        test::typeMasterPin(q("2580"));
        BackupDialog *dialog = nullptr;
        QTRY_VERIFY((dialog = test::shownDialog(q("restoreFileConfirmDialog"))) != nullptr);
        ASSERT_TRUE(test::pressByKeyboard(button(dialog, "confirmRestoreButton")));
        QTRY_VERIFY((dialog = test::shownDialog(q("restoreSuccessDialog"))) != nullptr);
        EXPECT_EQ(productCount(), 3);
        // The right PIN sets the count back from 1 to 0. The next round depends on it, as it again
        // expects exactly one failure after its wrong PIN.
        EXPECT_EQ(lock.failedAttempts(), 0);
        test::keyOn(dialog, Qt::Key_Return);
        QTRY_VERIFY(flow.isFinished());
        // The successful restore filled the log with its reloads. It is emptied so that the next
        // round's refusal can be checked against an empty list.
        holders->loads.clear();
    }
}

// The packed file without its metadata, as an older version or another program writes one.
QByteArray withoutMetadata(const QByteArray &zip)
{
    // The entries are copied one by one into a new archive rather than cut out of the bytes, so
    // the result is a sound ZIP whose directory matches its content and which lacks only
    // metadata.json.
    const MemoryZip archive(zip);
    MemoryZipWriter writer;
    for (const MemoryZip::Entry &entry : archive.entries()) {
        if (entry.name != q("metadata.json"))
            writer.add(entry.name, archive.read(entry), 1, QDateTime(QDate(2026, 4, 1), QTime(10, 0)));
    }
    return writer.finish();
}

TEST_F(RestoreFlowsTest, AnotherShopsFileAsksASecondTimeNamingBothShopsAndItsPaymentDetails)
{
    // The shop signed in while the backup is packed is the one the file names as its owner. The
    // order is therefore fixed: sign in as the first shop, fill its books, pack, and only then
    // switch to the second shop.
    signIn(q("shop-asha"));
    addProduct(q("p-tea"), q("Assam Tea"));
    // OR REPLACE is used because a key may already have a row in the settings. These rows travel
    // inside the backup and are where the question gets the shop's name and the payment details it
    // lists.
    db()->exec(q("INSERT OR REPLACE INTO settings (key, value) VALUES ('business_name', 'Asha Kirana'), "
                 "('upiId', 'asha@okaxis'), ('bankAccountNumber', '123456789012'), ('bankName', 'SBI')"));
    const QByteArray backup = packNow();
    // Signing in as another shop switches to that shop's own books: the tea added before is not in
    // them, so after the next line they hold the rice alone.
    signIn(q("shop-ravi"));
    addProduct(q("p-rice"), q("Basmati Rice"));

    // The refusal runs first because it must leave the books untouched, so the round that agrees
    // starts from the same state.
    for (const bool agree : { false, true }) {
        pickFile(q("asha.zip"), backup);
        QFuture<void> flow = restoreFromLocalZipFile(context());
        BackupDialog *dialog = nullptr;
        QTRY_VERIFY((dialog = test::shownDialog(q("restoreFileConfirmDialog"))) != nullptr);
        // The payment details close the first question, before anyone has agreed to anything. The
        // account line joins two settings, the number and the bank's name in brackets.
        EXPECT_TRUE(dialogText(dialog).endsWith(q("This backup brings these payment details into your shop:\n"
                                                  "UPI ID: asha@okaxis\nBank account: 123456789012 (SBI)")))
            << dialogText(dialog).toStdString();
        ASSERT_TRUE(test::pressByKeyboard(button(dialog, "confirmRestoreButton")));
        QTRY_VERIFY((dialog = test::shownDialog(q("restoreOtherShopDialog"))) != nullptr);
        EXPECT_EQ(dialogText(dialog, "dialogTitleLabel"), q("Backup of Another Shop"));
        EXPECT_TRUE(dialogText(dialog).startsWith(q("This backup holds the books of \"Asha Kirana\" (shop-asha), not "
                                                    "of your shop")))
            << dialogText(dialog).toStdString();
        EXPECT_TRUE(dialogText(dialog).contains(q("shop-ravi"))) << dialogText(dialog).toStdString();
        // Enter alone answers the focused "Cancel".
        QTRY_VERIFY(button(dialog, "cancelButton")->hasFocus());
        if (!agree) {
            test::saveScreenshot(dialog, q("zip_restore_other_shop"));
            test::keyOn(dialog, Qt::Key_Return);
            QTRY_VERIFY(flow.isFinished());
            EXPECT_EQ(productCount(), 1);
            // Both shops have exactly one product, so the count is 1 whether or not the restore
            // ran. Only the id tells them apart: p-rice is the shop's own book, p-tea the restored
            // one.
            EXPECT_EQ(db()->scalar(q("SELECT id FROM products")).toString(), q("p-rice"));
            EXPECT_TRUE(holders->loads.isEmpty());
            continue;
        }
        ASSERT_TRUE(test::pressByKeyboard(button(dialog, "confirmRestoreButton")));
        QTRY_VERIFY((dialog = test::shownDialog(q("restoreSuccessDialog"))) != nullptr);
        EXPECT_EQ(db()->scalar(q("SELECT id FROM products")).toString(), q("p-tea"));
        test::keyOn(dialog, Qt::Key_Return);
        QTRY_VERIFY(flow.isFinished());
    }
}

TEST_F(RestoreFlowsTest, AFileWithoutADigestIsRestoredOnlyAfterTheWarningThatItCannotBeVerified)
{
    addProduct(q("p-tea"), q("Assam Tea"));
    addProduct(q("p-rice"), q("Basmati Rice"));
    addProduct(q("p-dal"), q("Toor Dal"));
    // The checksum travels in metadata.json, so dropping that entry gives a file whose content is
    // intact but cannot be checked.
    const QByteArray backup = withoutMetadata(packNow());
    addProduct(q("p-salt"), q("Rock Salt"));
    pickFile(q("old.zip"), backup);
    QFuture<void> flow = restoreFromLocalZipFile(context());
    BackupDialog *dialog = nullptr;
    QTRY_VERIFY((dialog = test::shownDialog(q("restoreFileConfirmDialog"))) != nullptr);
    // The warning is added at the end of the usual question and does not block the restore: the
    // same yes button still carries it out.
    EXPECT_TRUE(dialogText(dialog).endsWith(
        q("⚠ This file carries no checksum, so it cannot be verified before it replaces your data.")))
        << dialogText(dialog).toStdString();
    test::saveScreenshot(dialog, q("zip_restore_unverified"));
    ASSERT_TRUE(test::pressByKeyboard(button(dialog, "confirmRestoreButton")));
    QTRY_VERIFY((dialog = test::shownDialog(q("restoreSuccessDialog"))) != nullptr);
    EXPECT_EQ(productCount(), 3);
    test::keyOn(dialog, Qt::Key_Return);
    QTRY_VERIFY(flow.isFinished());
}

TEST_F(RestoreFlowsTest, AZipWithoutTheBackupEntriesIsNotValid)
{
    addProduct(q("p-tea"), q("Assam Tea"));
    // A real backup whose items entry is renamed: a sound ZIP without the entries.
    BackupContext withZip = context();
    // Both names are ten bytes long, so the sizes and offsets recorded in the ZIP stay right.
    // replace() changes each occurrence, which covers the name in the entry's own header and in
    // the central directory, and a ZIP checksum covers an entry's data, not its name.
    pickFile(q("photos.zip"), packNow().replace("items.json", "itemz.json"));
    QFuture<void> flow = restoreFromLocalZipFile(withZip);
    BackupDialog *dialog = nullptr;
    QTRY_VERIFY((dialog = test::shownDialog(q("restoreFileConfirmDialog"))) != nullptr);
    ASSERT_TRUE(test::pressByKeyboard(button(dialog, "confirmRestoreButton")));
    QTRY_VERIFY((dialog = test::shownDialog(q("restoreFailedDialog"))) != nullptr);
    EXPECT_EQ(dialogText(dialog), q("The selected file is not a valid or compatible Tarvello backup ZIP file."));
    EXPECT_EQ(productCount(), 1);
    EXPECT_TRUE(holders->loads.isEmpty());
    QTest::keyClick(dialog, Qt::Key_Escape);
    QTRY_VERIFY(flow.isFinished());
}

TEST_F(RestoreFlowsTest, AFileThatIsNoZipFailsWithTheArchiveErrorAndClosesTheProgress)
{
    addProduct(q("p-tea"), q("Assam Tea"));
    // The file is not empty, so the question is still asked; that the bytes are no archive comes
    // out only during the restore. This failure is told in a floating message and not in a dialog,
    // so the flow ends without another key press.
    pickFile(q("notes.zip"), "these are plain notes, not an archive");
    QFuture<void> flow = restoreFromLocalZipFile(context());
    BackupDialog *dialog = nullptr;
    QTRY_VERIFY((dialog = test::shownDialog(q("restoreFileConfirmDialog"))) != nullptr);
    ASSERT_TRUE(test::pressByKeyboard(button(dialog, "confirmRestoreButton")));
    QTRY_VERIFY(flow.isFinished());
    EXPECT_TRUE(test::floatingText(screenWindow()).startsWith(q("Failed to restore from file: ")))
        << test::floatingText(screenWindow()).toStdString();
    // The message has to be longer than its fixed beginning, so a reason must follow it. The
    // archive error's own wording is left open.
    EXPECT_GT(test::floatingText(screenWindow()).size(), q("Failed to restore from file: ").size());
    EXPECT_EQ(test::shownDialog(q("zipRestoreProgressDialog")), nullptr);
    EXPECT_EQ(productCount(), 1);
}

TEST_F(RestoreFlowsTest, TheZipProgressCardCannotBeDismissed)
{
    // A promise that is started but not finished keeps the restore running for as long as the test
    // needs. The lambda below captures the shared pointer by value, so the promise lives as long
    // as the service that hands out its future.
    auto held = std::make_shared<QPromise<RestoreResult>>();
    held->start();
    BackupContext slow = context();
    slow.services.restoreZip = [held](const QByteArray &, RestoreConsent) { return held->future(); };
    pickFile(q("shop.zip"), "PK");
    QFuture<void> flow = restoreFromLocalZipFile(slow);
    BackupDialog *dialog = nullptr;
    QTRY_VERIFY((dialog = test::shownDialog(q("restoreFileConfirmDialog"))) != nullptr);
    ASSERT_TRUE(test::pressByKeyboard(button(dialog, "confirmRestoreButton")));
    BackupDialog *progress = nullptr;
    QTRY_VERIFY((progress = test::shownDialog(q("zipRestoreProgressDialog"))) != nullptr);
    EXPECT_EQ(dialogText(progress, "progressTextLabel"), q("Restoring business data from ZIP..."));
    // Three ways to dismiss a dialog are tried in turn: Escape, a click beside the panel, and
    // close() on the window itself.
    QTest::keyClick(progress, Qt::Key_Escape);
    QTest::mouseClick(progress, Qt::LeftButton, {}, QPoint(4, 4));
    progress->close();
    // Events get time to run before the check, because a dialog that closes with a delay would
    // still be visible right after the calls.
    QTest::qWait(50);
    // Comparing the pointers shows that it is still the same card, not one that was closed and
    // opened anew.
    EXPECT_EQ(test::shownDialog(q("zipRestoreProgressDialog")), progress);
    held->addResult(RestoreResult { true });
    held->finish();
    QTRY_VERIFY(test::shownDialog(q("restoreSuccessDialog")) != nullptr);
    EXPECT_EQ(test::shownDialog(q("zipRestoreProgressDialog")), nullptr);
}

// Builds the metadata of a stored snapshot. A total of 0 also gives zero counts; any larger total
// gives 4 items and 3 sales, which add up only for a total of 7. The time has no zone and so is
// local, which makes its display independent of the machine's time zone.
VpsFileInfo vaultSnapshot(qint64 total)
{
    VpsFileInfo info;
    info.totalRecords = total;
    info.itemsCount = total > 0 ? 4 : 0;
    info.salesCount = total > 0 ? 3 : 0;
    info.size = 3000;
    info.modifiedTime = QDateTime(QDate(2026, 3, 5), QTime(14, 7));
    return info;
}

TEST_F(RestoreFlowsTest, AVaultWithoutRecordsOrAnswerHasNoCloudBackup)
{
    // Two cases must look the same to the user: the vault gives no snapshot at all, or it gives
    // one with zero records.
    for (const std::optional<VpsFileInfo> &stored : { std::optional<VpsFileInfo>(), std::optional(vaultSnapshot(0)) }) {
        rig->vault->stored = stored;
        QFuture<void> flow = showCloudVaultRestoreDialog(context());
        BackupDialog *dialog = nullptr;
        QTRY_VERIFY((dialog = test::shownDialog(q("noCloudBackupDialog"))) != nullptr);
        EXPECT_EQ(dialogText(dialog, "dialogTitleLabel"), q("No Cloud Backup Found"));
        EXPECT_EQ(dialogText(dialog),
            q("No backup snapshot was found in your VPS Cloud Vault yet. Click \"Sync Now\" to create your first "
              "cloud backup."));
        EXPECT_EQ(test::shownDialog(q("vaultCheckProgressDialog")), nullptr);
        test::keyOn(dialog, Qt::Key_Return);
        QTRY_VERIFY(flow.isFinished());
    }
}

TEST_F(RestoreFlowsTest, AValidVaultSnapshotIsRestoredWithItsTotal)
{
    // Only the metadata request is held back by the replaced service. The restore itself still
    // runs over the rig, so its vault needs the snapshot as well.
    rig->vault->stored = vaultSnapshot(7);
    auto held = std::make_shared<QPromise<std::optional<VpsFileInfo>>>();
    held->start();
    BackupContext slow = context();
    slow.services.fetchVaultMetadata = [held] { return held->future(); };
    QFuture<void> flow = showCloudVaultRestoreDialog(slow);
    BackupDialog *progress = nullptr;
    QTRY_VERIFY((progress = test::shownDialog(q("vaultCheckProgressDialog"))) != nullptr);
    EXPECT_EQ(dialogText(progress, "progressTextLabel"), q("Checking Cloud Vault on VPS..."));
    QTest::keyClick(progress, Qt::Key_Escape);
    QTest::qWait(30);
    EXPECT_TRUE(progress->isVisible());
    test::saveScreenshot(progress, q("vault_restore_checking"));
    held->addResult(rig->vault->stored);
    held->finish();

    BackupDialog *dialog = nullptr;
    QTRY_VERIFY((dialog = test::shownDialog(q("cloudRestoreConfirmDialog"))) != nullptr);
    // The figures come from vaultSnapshot: 4 items, 3 sales, and 14:07 shown on a twelve-hour
    // clock as 02:07 PM.
    EXPECT_EQ(dialogText(dialog, "snapshotItemsLabel"), q("4 Products & Batches"));
    EXPECT_EQ(dialogText(dialog, "snapshotSalesLabel"), q("3 Invoices & Sales"));
    EXPECT_EQ(dialogText(dialog, "snapshotTimeLabel"), q("05 Mar 2026, 02:07 PM"));
    test::saveScreenshot(dialog, q("vault_restore_confirm"));
    ASSERT_TRUE(test::pressByKeyboard(button(dialog, "confirmRestoreButton")));
    QTRY_VERIFY((dialog = test::shownDialog(q("restoreCompleteDialog"))) != nullptr);
    EXPECT_EQ(dialogText(dialog),
        q("All 7 records (products, batches, invoices, and doctors) have been restored into your local database."));
    // The rig's books keep the bytes of each restore. A list with a single entry shows that the
    // vault's file was restored, and restored once.
    EXPECT_EQ(rig->books->restored, QList<QByteArray> { "vault-zip" });
    EXPECT_EQ(holders->loads.size(), 7);
    test::saveScreenshot(dialog, q("vault_restore_complete"));
    test::keyOn(dialog, Qt::Key_Space);
    QTRY_VERIFY(flow.isFinished());
}

// The vault restore replaces the books as a file does: a wrong master PIN asks the vault
// nothing and restores nothing, in the owner's session and a member's alike.
TEST_F(RestoreFlowsTest, AVaultRestoreWaitsForTheMasterPinInEverySession)
{
    // The destructor does the clean-up because a failed ASSERT returns from the test at once and
    // would skip code at its end. Without it the PIN and the signed-in member would stay in the
    // shared instances and reach later tests.
    struct Reset
    {
        ~Reset()
        {
            StaffSession::instance().resetForTests();
            AppLockService::instance().resetForTests();
        }
    } reset;
    AppLockService &lock = AppLockService::instance();
    lock.resetForTests();
    lock.setMasterPin(q("2580"));
    rig->vault->stored = vaultSnapshot(7);
    for (const bool member : { false, true }) {
        SCOPED_TRACE(member ? "member" : "owner");
        ASSERT_TRUE(test::signInOwnerOrMember(member));
        rig->books->restored.clear();
        // The counter runs on through both rounds, so the refusal is measured against its value at
        // this point and not against zero.
        const int fetchesBefore = metadataFetches;

        QFuture<void> refused = showCloudVaultRestoreDialog(context());
        QTRY_VERIFY(test::shownApproval());
        test::typeMasterPin(q("1111"));
        QTRY_COMPARE(test::shownApproval()->message(), q("Incorrect PIN"));
        EXPECT_EQ(lock.failedAttempts(), 1);
        test::keyOn(test::shownApproval(), Qt::Key_Escape);
        QTRY_VERIFY(refused.isFinished());
        // An unchanged count shows the order of the steps: the PIN is asked before the vault is
        // contacted, so a refused user learns nothing about what is stored there.
        EXPECT_EQ(metadataFetches, fetchesBefore);
        EXPECT_EQ(test::shownDialog(q("cloudRestoreConfirmDialog")), nullptr);
        EXPECT_TRUE(rig->books->restored.isEmpty());
        EXPECT_TRUE(holders->loads.isEmpty());

        QFuture<void> flow = showCloudVaultRestoreDialog(context());
        QTRY_VERIFY(test::shownApproval());
        test::typeMasterPin(q("2580"));
        BackupDialog *dialog = nullptr;
        QTRY_VERIFY((dialog = test::shownDialog(q("cloudRestoreConfirmDialog"))) != nullptr);
        EXPECT_EQ(lock.failedAttempts(), 0);
        ASSERT_TRUE(test::pressByKeyboard(button(dialog, "confirmRestoreButton")));
        QTRY_VERIFY((dialog = test::shownDialog(q("restoreCompleteDialog"))) != nullptr);
        EXPECT_EQ(rig->books->restored, QList<QByteArray> { "vault-zip" });
        test::keyOn(dialog, Qt::Key_Space);
        QTRY_VERIFY(flow.isFinished());
        holders->loads.clear();
    }
}

TEST_F(RestoreFlowsTest, AFailedVaultRestoreSaysWhy)
{
    // The card saw a snapshot that the vault no longer has when the restore asks.
    BackupContext stale = context();
    // The question gets its snapshot from this replacement, while the rig's vault is empty. The
    // dialog therefore appears as usual, and the failure arises only when the restore itself asks
    // for the file.
    stale.services.fetchVaultMetadata = [] { return QtFuture::makeReadyFuture(std::optional(vaultSnapshot(9))); };
    rig->vault->stored.reset();
    QFuture<void> flow = showCloudVaultRestoreDialog(stale);
    BackupDialog *dialog = nullptr;
    QTRY_VERIFY((dialog = test::shownDialog(q("cloudRestoreConfirmDialog"))) != nullptr);
    ASSERT_TRUE(test::pressByKeyboard(button(dialog, "confirmRestoreButton")));
    QTRY_VERIFY((dialog = test::shownDialog(q("restoreFailedDialog"))) != nullptr);
    EXPECT_EQ(dialogText(dialog),
        q("Failed to restore from Cloud Vault: Exception: No cloud backup found on VPS for this store account."));
    EXPECT_EQ(test::shownDialog(q("vaultRestoreProgressDialog")), nullptr);
    EXPECT_TRUE(holders->loads.isEmpty());
    test::saveScreenshot(dialog, q("vault_restore_failed"));
    QTest::keyClick(dialog, Qt::Key_Escape);
    QTRY_VERIFY(flow.isFinished());
}

// A snapshot with one of each counts them in the singular.
TEST_F(RestoreFlowsTest, TheSnapshotSummaryCountsOneInTheSingular)
{
    // vaultSnapshot gives 4 and 3 for each total above zero, so both counts are set to 1 by hand,
    // which agrees with the total of 2.
    VpsFileInfo one = vaultSnapshot(2);
    one.itemsCount = 1;
    one.salesCount = 1;
    rig->vault->stored = one;
    QFuture<void> flow = showCloudVaultRestoreDialog(context());
    BackupDialog *dialog = nullptr;
    QTRY_VERIFY((dialog = test::shownDialog(q("cloudRestoreConfirmDialog"))) != nullptr);
    EXPECT_EQ(dialogText(dialog, "snapshotItemsLabel"), q("1 Product & Batch"));
    EXPECT_EQ(dialogText(dialog, "snapshotSalesLabel"), q("1 Invoice & Sale"));
    QTest::keyClick(dialog, Qt::Key_Escape);
    QTRY_VERIFY(flow.isFinished());
}

TEST_F(RestoreFlowsTest, ARefusedVaultRestoreTellsTheBooksAreUnchanged)
{
    rig->vault->stored = vaultSnapshot(7);
    // A refusal by the books is a different outcome from a failure: it has its own dialog, and the
    // holders are not reloaded because their data is still current.
    rig->books->refuseRestore = true;
    QFuture<void> flow = showCloudVaultRestoreDialog(context());
    BackupDialog *dialog = nullptr;
    QTRY_VERIFY((dialog = test::shownDialog(q("cloudRestoreConfirmDialog"))) != nullptr);
    ASSERT_TRUE(test::pressByKeyboard(button(dialog, "confirmRestoreButton")));
    QTRY_VERIFY((dialog = test::shownDialog(q("restoreNotAppliedDialog"))) != nullptr);
    EXPECT_TRUE(holders->loads.isEmpty());
    QTest::keyClick(dialog, Qt::Key_Escape);
    QTRY_VERIFY(flow.isFinished());
}

// The vault holds another shop's books: the second question names both shops and the
// payment details the file brings; Escape restores nothing and says nothing more, a yes
// restores the very bytes the question described.
TEST_F(RestoreFlowsTest, AVaultBackupOfAnotherShopAsksASecondTime)
{
    signIn(q("shop-asha"));
    addProduct(q("p-tea"), q("Assam Tea"));
    db()->exec(q("INSERT OR REPLACE INTO settings (key, value) VALUES ('business_name', 'Asha Kirana'), "
                 "('upiId', 'asha@okaxis')"));
    // Here the vault holds a real backup instead of its default bytes, because the second question
    // reads the shop's name and the payment details out of the file.
    rig->vault->storedBytes = packNow();
    signIn(q("shop-ravi"));
    rig->vault->stored = vaultSnapshot(7);
    rig->books->otherShop = q("shop-asha");

    for (const bool agree : { false, true }) {
        QFuture<void> flow = showCloudVaultRestoreDialog(context());
        BackupDialog *dialog = nullptr;
        QTRY_VERIFY((dialog = test::shownDialog(q("cloudRestoreConfirmDialog"))) != nullptr);
        ASSERT_TRUE(test::pressByKeyboard(button(dialog, "confirmRestoreButton")));
        QTRY_VERIFY((dialog = test::shownDialog(q("restoreOtherShopDialog"))) != nullptr);
        // The restore was already running when the other shop was noticed. Its progress card has
        // to close before the question, as it cannot be dismissed and would stand in the way.
        EXPECT_EQ(test::shownDialog(q("vaultRestoreProgressDialog")), nullptr);
        EXPECT_TRUE(dialogText(dialog).startsWith(q("This backup holds the books of \"Asha Kirana\" (shop-asha), not "
                                                    "of your shop")))
            << dialogText(dialog).toStdString();
        EXPECT_TRUE(dialogText(dialog).contains(q("shop-ravi")));
        EXPECT_TRUE(dialogText(dialog).endsWith(q("payment details into your shop:\nUPI ID: asha@okaxis")))
            << dialogText(dialog).toStdString();
        QTRY_VERIFY(button(dialog, "cancelButton")->hasFocus());
        if (!agree) {
            test::saveScreenshot(dialog, q("vault_restore_other_shop"));
            QTest::keyClick(dialog, Qt::Key_Escape);
            QTRY_VERIFY(flow.isFinished());
            EXPECT_TRUE(rig->books->restored.isEmpty());
            // The user has just said no, so no dialog reports that the restore was not applied.
            // That dialog is for a refusal the user did not make.
            EXPECT_EQ(test::shownDialog(q("restoreNotAppliedDialog")), nullptr);
            EXPECT_TRUE(holders->loads.isEmpty());
            // Saying no must also release the coordinator, because the next round starts a restore
            // over the same one.
            EXPECT_FALSE(rig->coordinator->isSyncing());
            continue;
        }
        ASSERT_TRUE(test::pressByKeyboard(button(dialog, "confirmRestoreButton")));
        QTRY_VERIFY((dialog = test::shownDialog(q("restoreCompleteDialog"))) != nullptr);
        // The list holds one entry, so the refused round added nothing, and its bytes equal the
        // vault's: the file that was described is the file that was restored.
        EXPECT_EQ(rig->books->restored, QList<QByteArray> { rig->vault->storedBytes });
        EXPECT_EQ(test::shownDialog(q("vaultRestoreProgressDialog")), nullptr);
        test::keyOn(dialog, Qt::Key_Return);
        QTRY_VERIFY(flow.isFinished());
    }
}

TEST_F(RestoreFlowsTest, AFlowWhoseScreenWentAwayShowsNothingMore)
{
    rig->vault->stored = vaultSnapshot(7);
    auto held = std::make_shared<QPromise<std::optional<VpsFileInfo>>>();
    held->start();
    BackupContext slow = context();
    slow.services.fetchVaultMetadata = [held] { return held->future(); };
    QFuture<void> flow = showCloudVaultRestoreDialog(slow);
    QTRY_VERIFY(test::shownDialog(q("vaultCheckProgressDialog")) != nullptr);
    // The window is hidden while the vault's answer is still due. When the answer comes, the flow
    // has to close its progress card and end without asking the restore question over a screen
    // that is no longer shown.
    window->hide();
    held->addResult(rig->vault->stored);
    held->finish();
    QTRY_VERIFY(flow.isFinished());
    EXPECT_EQ(test::shownDialog(q("vaultCheckProgressDialog")), nullptr);
    EXPECT_EQ(test::shownDialog(q("cloudRestoreConfirmDialog")), nullptr);
}

TEST(FormatDateTime, ShowsTheTimeInLocalTime)
{
    const QByteArray zone = qgetenv("TZ");
    // The zone is fixed so that the expected text does not depend on the machine, and tzset()
    // makes the C library take up the new value. 04:00 UTC plus 5:30 is 09:30 AM.
    qputenv("TZ", "Asia/Kolkata");
    tzset();
    EXPECT_EQ(_formatDateTime(QDateTime(QDate(2026, 3, 5), QTime(4, 0), Qt::UTC)), q("05 Mar 2026, 09:30 AM"));
    // A time without a given zone is local already and keeps its hour: 14:07 becomes 02:07 PM. The
    // next case covers midnight, where hour 0 must read as 12, so 00:05 is 12:05 AM.
    EXPECT_EQ(_formatDateTime(QDateTime(QDate(2026, 3, 5), QTime(14, 7))), q("05 Mar 2026, 02:07 PM"));
    EXPECT_EQ(_formatDateTime(QDateTime(QDate(2026, 12, 31), QTime(0, 5))), q("31 Dec 2026, 12:05 AM"));
    // A null value means that TZ was not set at all, which is different from being set to an empty
    // text. It is removed again in that case, and the second tzset() makes the old zone count for
    // the tests that follow.
    if (zone.isNull())
        qunsetenv("TZ");
    else
        qputenv("TZ", zone);
    tzset();
}

} // namespace

namespace {

// The parameter picks the theme, true for dark, so each check runs once on either theme.
class RestoreDialogPanelTest : public ::testing::TestWithParam<bool>
{
};

} // namespace

// As in the application: the theme dresses the page inside the main window, and the
// dialog is a window of its own over the main window, outside the themed page.
TEST_P(RestoreDialogPanelTest, TheDialogsTextReadsOnItsPanelOverTheThemedPage)
{
    const bool dark = GetParam();
    QMainWindow window;
    auto *page = new QWidget;
    window.setCentralWidget(page);
    AppTheme::apply(*page, dark ? AppTheme::darkTheme() : AppTheme::lightTheme());
    window.resize(900, 600);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));

    BackupDialogContent content;
    content.objectName = QStringLiteral("restoreQuestionDialog");
    content.icon = QStringLiteral("⚠");
    content.iconColour = palette::state::kNotice;
    content.title = QStringLiteral("Restore this backup?");
    content.text = QStringLiteral("Your current books are replaced by the ones in the file.");
    content.buttons = { { QStringLiteral("Cancel"), QStringLiteral("cancelButton"), std::nullopt, false },
        { QStringLiteral("Restore"), QStringLiteral("restoreButton"), palette::state::kError, true } };
    // The answer is dropped on purpose, as only the look is tested. The dialog is up as soon as
    // ask() returns, so it can be looked up on the next line without waiting.
    static_cast<void>(BackupDialog::ask(page, content));
    BackupDialog *dialog = test::shownDialog(QStringLiteral("restoreQuestionDialog"));
    ASSERT_NE(dialog, nullptr);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(dialog));

    // One picture serves all the checks below. Contrast is measured on the painted pixels and not
    // on the theme's colours, so a panel that fails to paint its background is caught.
    const QImage shot = dialog->grab().toImage();
    for (const char *name : { "dialogTitleLabel", "dialogTextLabel" }) {
        auto *label = dialog->findChild<QLabel *>(QString::fromLatin1(name));
        ASSERT_NE(label, nullptr) << name;
        EXPECT_GE(test::renderedContrast(shot, dialog, label), 4.5) << name;
    }
    // The panel stands out from the dimmed page around it by its border.
    auto *card = dialog->findChild<QFrame *>(QStringLiteral("backupDialogCard"));
    ASSERT_NE(card, nullptr);
    // Despite its name, this point is the middle of the panel's top edge. There the border runs
    // straight, away from the ends of the edge, and straight up and down lead out of the panel and
    // into it.
    const QPoint corner = card->mapTo(dialog, QPoint(card->width() / 2, 0));
    // The picture is in device pixels while widget positions are logical, so each point is scaled:
    // at a ratio of 2, (100, 40) is read at (200, 80).
    const QRgb border = shot.pixel(corner * shot.devicePixelRatio());
    // Six logical pixels above the edge is the dimmed page and six below it is the panel. The
    // three colours must differ pairwise, or the border or the panel would blend into what lies
    // beside it.
    const QRgb outside = shot.pixel((corner - QPoint(0, 6)) * shot.devicePixelRatio());
    const QRgb inside = shot.pixel((corner + QPoint(0, 6)) * shot.devicePixelRatio());
    EXPECT_NE(border, outside);
    EXPECT_NE(border, inside);
    EXPECT_NE(inside, outside);
    dialog->reject();
}

// The generator turns the flag into a readable suffix, so a failing run is listed as "light" or
// "dark" and not by its index.
INSTANTIATE_TEST_SUITE_P(Themes, RestoreDialogPanelTest, ::testing::Values(false, true),
    [](const ::testing::TestParamInfo<bool> &row) { return std::string(row.param ? "dark" : "light"); });
