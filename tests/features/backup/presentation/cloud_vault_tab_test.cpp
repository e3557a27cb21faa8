// The vault tab of the backup card by keyboard: the description fetched on opening and on
// refresh, the records line, the sizes, and "Sync Now (Force)" over the sync coordinator.
#include "backup_ui_test_support.h"

#include "core/theme/palette.h"
#include "features/backup/presentation/backup_widgets.h"
#include "features/backup/presentation/cloud_backup_card.h"
#include "support/screenshots.h"
#include "support/test_support.h"
#include "support/widget_checks.h"

#include <QtCore/QPromise>
#include <QtTest/QTest>
#include <QtWidgets/QApplication>
#include <QtWidgets/QLabel>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QTabWidget>
#include <QtWidgets/QToolButton>
#include <QtWidgets/QVBoxLayout>

using namespace tarvello;
using tarvello::test::q;

namespace {

VpsFileInfo snapshot(qint64 items, qint64 batches, qint64 sales, qint64 parties, qint64 size)
{
    VpsFileInfo info;
    info.itemsCount = items;
    info.batchesCount = batches;
    info.salesCount = sales;
    info.partiesCount = parties;
    // The total is kept equal to the sum of the four counts, for example 12 + 3 + 40 + 5 = 60. The
    // time is fixed, so the card is expected to show "05 Mar 2026, 02:07 PM" for each snapshot
    // made here.
    info.totalRecords = items + batches + sales + parties;
    info.size = size;
    info.modifiedTime = QDateTime(QDate(2026, 3, 5), QTime(14, 7));
    return info;
}

class CloudVaultTabTest : public test::BackupUiTest
{
protected:
    // Call this once per test, because a widget takes one layout and the host window is shared
    // through screenWindow(). The card belongs to that window and dies with it in TearDown; `card`
    // is just a borrowed pointer.
    CloudBackupCard *open(BackupServices with)
    {
        QWidget *host = screenWindow();
        auto *layout = new QVBoxLayout(host);
        card = new CloudBackupCard(std::move(with), host);
        layout->addWidget(card);
        card->show();
        return card;
    }
    CloudBackupCard *open() { return open(services()); }
    template<typename T = QWidget> T *child(const char *name) const
    {
        return card->findChild<T *>(QLatin1String(name));
    }
    QString text(const char *name) const
    {
        auto *label = child<QLabel>(name);
        return label ? label->text() : q("<none>");
    }

    CloudBackupCard *card = nullptr;
};

TEST_F(CloudVaultTabTest, OpeningFetchesTheDescriptionOnceAndRefreshFetchesAgainWithProgress)
{
    // The snapshot has to be in the vault before the card opens, because opening already fetches
    // it.
    rig->vault->stored = snapshot(12, 3, 40, 5, 2048);
    auto held = std::make_shared<QPromise<std::optional<VpsFileInfo>>>();
    BackupServices with = services();
    bool hold = false;
    // This replaces the fixture's fetch but keeps its counting. While `hold` is false it answers
    // from the vault; once the test sets it, the fetch stays pending until the test finishes
    // `held`, which makes the progress state observable.
    with.fetchVaultMetadata = [this, &hold, held] {
        ++metadataFetches;
        if (hold) {
            held->start();
            return held->future();
        }
        return rig->vault->fetchMetadata();
    };
    open(std::move(with));
    QTRY_COMPARE(text("recordsValueLabel"), q("12 Items • 3 Batches • 40 Invoices • 5 Parties (2.0 KB)"));
    // The records line appears after the first fetch, so this extra wait gives a wrongly repeated
    // fetch time to show up in the count.
    QTest::qWait(50);
    EXPECT_EQ(metadataFetches, 1);
    EXPECT_EQ(text("vaultShopNameLabel"), q("Gupta Kirana Store"));
    EXPECT_EQ(text("tenantValueLabel"), q("shop-a"));
    EXPECT_EQ(text("snapshotValueLabel"), q("05 Mar 2026, 02:07 PM"));
    test::saveScreenshot(screenWindow(), q("cloud_backup_vault_tab"));

    hold = true;
    auto *refresh = child<QToolButton>("refreshVaultButton");
    ASSERT_TRUE(test::pressByKeyboard(refresh));
    // Checked without waiting: the press itself must start the fetch.
    EXPECT_EQ(metadataFetches, 2);
    auto *spinner = refresh->findChild<ButtonSpinner *>();
    ASSERT_NE(spinner, nullptr);
    EXPECT_TRUE(spinner->isSpinning());
    // The button stays enabled while it spins; a disabled button would lose the keyboard focus.
    EXPECT_TRUE(refresh->isEnabled());
    // The stored description stays on screen while the new one is on its way.
    EXPECT_EQ(text("snapshotValueLabel"), q("05 Mar 2026, 02:07 PM"));
    // With 0 batches and 0 parties both parts drop out of the line, one item takes the singular,
    // and 900 is below 1024 and so stays in bytes: "1 Item • 2 Invoices (900 B)".
    held->addResult(snapshot(1, 0, 2, 0, 900));
    held->finish();
    QTRY_COMPARE(text("recordsValueLabel"), q("1 Item • 2 Invoices (900 B)"));
    EXPECT_FALSE(spinner->isSpinning());
}

TEST_F(CloudVaultTabTest, WithoutASnapshotThePanelWaitsForTheAutoSync)
{
    // An empty optional stands for a vault without a snapshot. That is an ordinary state and not
    // an error, which is why the test also expects no floating message.
    rig->vault->stored.reset();
    open();
    QTRY_COMPARE(text("snapshotValueLabel"), q("Auto-Sync in progress..."));
    // isHidden() asks whether the section itself was hidden, which does not depend on whether its
    // parents are on screen.
    EXPECT_TRUE(child("recordsSection")->isHidden());
    EXPECT_EQ(text("retentionValueLabel"), q("60-Day Cold Vault Protected"));
    EXPECT_EQ(test::floatingText(card), QString());
}

struct RecordsCase
{
    const char *name;
    qint64 items, batches, sales, parties, size;
    const char *expected;
};

class VaultRecordsLine : public ::testing::TestWithParam<RecordsCase>
{
};

TEST_P(VaultRecordsLine, ReadsAsTheVaultHoldsIt)
{
    const RecordsCase &row = GetParam();
    // The text is built by a static function, so these cases need neither a card nor a database.
    EXPECT_EQ(CloudBackupCard::vaultRecordsText(snapshot(row.items, row.batches, row.sales, row.parties, row.size)),
        q(row.expected));
}

// Items and invoices are named even at 0, while batches and parties are left out at 0. The
// singular is used for exactly 1, so 0 reads "0 Items". The sizes 1023, 1024 and 1048576 sit on
// the borders between bytes, KB and MB.
INSTANTIATE_TEST_SUITE_P(Cases, VaultRecordsLine,
    ::testing::Values(
        RecordsCase { "allKinds", 12, 3, 40, 5, 1023, "12 Items • 3 Batches • 40 Invoices • 5 Parties (1023 B)" },
        RecordsCase { "noBatchesNoParties", 12, 0, 40, 0, 1024, "12 Items • 40 Invoices (1.0 KB)" },
        RecordsCase { "batchesOnly", 1, 1, 0, 0, 1048576, "1 Item • 1 Batch • 0 Invoices (1.00 MB)" },
        RecordsCase { "partiesOnly", 0, 0, 0, 1, 0, "0 Items • 0 Invoices • 1 Party (0 B)" },
        RecordsCase { "oneOfEach", 1, 1, 1, 1, 10, "1 Item • 1 Batch • 1 Invoice • 1 Party (10 B)" },
        RecordsCase { "twoOfEach", 2, 2, 2, 2, 10, "2 Items • 2 Batches • 2 Invoices • 2 Parties (10 B)" }),
    test::CaseNamed {});

TEST(BackupSizes, ShowBytesKilobytesAndMegabytes)
{
    EXPECT_EQ(CloudBackupCard::_formatBytes(0), q("0 B"));
    EXPECT_EQ(CloudBackupCard::_formatBytes(1023), q("1023 B"));
    EXPECT_EQ(CloudBackupCard::_formatBytes(1024), q("1.0 KB"));
    // The unit is chosen from the byte count before rounding. 1048575 is one byte short of a
    // megabyte, so it stays in KB, and 1023.999 rounded to one decimal gives "1024.0 KB".
    EXPECT_EQ(CloudBackupCard::_formatBytes(1048575), q("1024.0 KB"));
    EXPECT_EQ(CloudBackupCard::_formatBytes(1048576), q("1.00 MB"));
    // Megabytes are the largest unit, so 5 GiB reads as 5 × 1024 = 5120 MB. The cast to qint64
    // comes before the shift because 5 << 30 does not fit in a 32-bit int.
    EXPECT_EQ(CloudBackupCard::_formatBytes(qint64(5) << 30), q("5120.00 MB"));
}

TEST_F(CloudVaultTabTest, SyncNowTwiceQuicklyRunsOneSyncAndEndsGreen)
{
    rig->vault->stored = snapshot(5, 0, 0, 0, 4096);
    // The upload is held so that the first sync is certainly still running when the second press
    // and the direct call arrive.
    rig->vault->holdUploads = true;
    open();
    // The opening fetch has to be counted before the sync starts; otherwise the later wait for 2
    // could not tell it from the fetch that follows the sync.
    QTRY_COMPARE(metadataFetches, 1);
    auto *sync = child<QPushButton>("syncNowButton");
    ASSERT_TRUE(test::pressByKeyboard(sync));
    // The second press comes before the first sync answered: the button is off, and a
    // direct second call is refused by the card.
    EXPECT_FALSE(sync->isEnabled());
    EXPECT_EQ(sync->text(), q("Syncing..."));
    QTest::keyClick(sync, Qt::Key_Space);
    // This goes past the disabled button, so it tests the card's own guard. Draining the events
    // afterwards lets a wrongly started second upload reach the vault before the uploads are
    // counted.
    card->triggerManualVpsSync();
    test::drainEvents();
    EXPECT_EQ(rig->vault->uploadsAtMs.size(), 1);
    test::saveScreenshot(screenWindow(), q("cloud_backup_vault_syncing"));
    rig->vault->releaseHeld(true);
    QTRY_COMPARE(test::floatingText(card), q("Successfully synced your store data to Tarvello Cloud Vault!"));
    EXPECT_EQ(test::floatingColour(card), palette::state::kSuccess);
    // One entry that is true means a single upload was made and that it was a forced one.
    EXPECT_EQ(rig->vault->forcedFlags, QList<bool> { true });
    // The description is read again after the sync.
    QTRY_COMPARE(metadataFetches, 2);
    QTRY_VERIFY(sync->isEnabled());
    EXPECT_EQ(sync->text(), q("⟳ Sync Now (Force)"));
}

TEST_F(CloudVaultTabTest, AFailedSyncShowsThisAttemptsFailureInRed)
{
    rig->vault->failing = true;
    open();
    ASSERT_TRUE(test::pressByKeyboard(child<QPushButton>("syncNowButton")));
    // The message carries the error text of the attempt just made, including the status 503,
    // behind the "Sync notice:" prefix.
    QTRY_COMPARE(test::floatingText(card), q("Sync notice: Exception: VPS Backup Upload failed (503): unavailable"));
    EXPECT_EQ(test::floatingColour(card), palette::state::kError);
}

TEST_F(CloudVaultTabTest, TheAutoSyncLineTurnsRedWhileUploadsFailAndBackWhenOneSucceeds)
{
    open();
    auto *line = child<QLabel>("autoSyncLabel");
    EXPECT_EQ(line->text(), q("Auto-Sync Active (Every 5 mins & on changes)"));
    rig->vault->failing = true;
    // An automatic attempt fails, with nobody looking at the card's buttons.
    QFuture<bool> failed = rig->coordinator->triggerSync(SyncTriggerReason::debounce, true);
    QTRY_VERIFY(failed.isFinished());
    EXPECT_EQ(line->text(),
        q("Backups failing: Exception: VPS Backup Upload failed (503): unavailable Your changes stay on this "
          "computer until an upload succeeds."));
    // The red comes from the style sheet through this property, so the test checks the role
    // instead of a colour.
    EXPECT_EQ(line->property("role").toString(), q("fieldError"));
    test::saveScreenshot(card, q("cloud_vault_failing"));
    rig->vault->failing = false;
    // Success has to clear the failure text by itself; the card is not reopened or refreshed in
    // between.
    QFuture<bool> synced = rig->coordinator->triggerSync(SyncTriggerReason::debounce, true);
    QTRY_VERIFY(synced.isFinished());
    EXPECT_TRUE(synced.result());
    EXPECT_EQ(line->text(), q("Auto-Sync Active (Every 5 mins & on changes)"));
}

// The vault refuses the sign-in: the line never reads "Auto-Sync Active" meanwhile, not
// even after a new sale, and signing in again is one key away.
TEST_F(CloudVaultTabTest, ARefusedSignInStaysRedAndOffersSigningInAgain)
{
    int signIns = 0;
    BackupServices with = services();
    // The card only reports the wish to sign in through this callback, so counting the calls is
    // enough and no real sign-in runs.
    with.signInAgain = [&signIns] { ++signIns; };
    open(std::move(with));
    auto *line = child<QLabel>("autoSyncLabel");
    auto *signIn = child<QPushButton>("signInAgainButton");
    ASSERT_NE(signIn, nullptr);
    // The button exists from the start but is hidden while the vault accepts the sign-in.
    EXPECT_FALSE(signIn->isVisible());
    rig->vault->refusesSignIn = true;
    QFuture<bool> failed = rig->coordinator->triggerSync(SyncTriggerReason::debounce, true);
    QTRY_VERIFY(failed.isFinished());
    const QString stopped = q("Backups stopped: your sign-in has expired and the Cloud Vault refuses every upload. "
                              "Your changes stay on this computer. Sign in again to resume cloud backups.");
    EXPECT_EQ(line->text(), stopped);
    EXPECT_EQ(line->property("role").toString(), q("fieldError"));
    EXPECT_TRUE(signIn->isVisible());
    // A data change would normally mean that a new sync is due. It must not replace the red text,
    // because the next upload would be refused as well.
    rig->coordinator->notifyDataChanged();
    EXPECT_EQ(line->text(), stopped);
    test::saveScreenshot(card, q("cloud_vault_sign_in_expired"));
    ASSERT_TRUE(test::pressByKeyboard(signIn));
    EXPECT_EQ(signIns, 1);
}

TEST_F(CloudVaultTabTest, AnOfflineSyncIsAmberNotUpToDateEvenAfterAnEarlierFailure)
{
    // An earlier failure is still the coordinator's last error.
    rig->vault->failing = true;
    QFuture<bool> failed = rig->coordinator->triggerSync(SyncTriggerReason::manual, true);
    QTRY_VERIFY(failed.isFinished());
    EXPECT_FALSE(failed.result());
    // This makes sure the old error really is there; without it the later check that "503" is
    // absent would prove nothing.
    ASSERT_TRUE(rig->coordinator->lastError().has_value());
    // Both destinations have to be out of reach, the vault and Drive, for the attempt to count as
    // offline.
    rig->vault->available = false;
    rig->drive->connected = false;
    open();
    ASSERT_TRUE(test::pressByKeyboard(child<QPushButton>("syncNowButton")));
    QTRY_VERIFY(test::floatingText(card).startsWith(q("Sync notice: Offline.")));
    EXPECT_EQ(test::floatingColour(card), palette::state::kNotice);
    // The message must describe this attempt: neither the remembered 503 nor a claim of being up
    // to date may appear.
    EXPECT_FALSE(test::floatingText(card).contains(q("503")));
    EXPECT_FALSE(test::floatingText(card).contains(q("up-to-date")));
}

TEST_F(CloudVaultTabTest, ASyncRefusedWhileAnotherRunsIsAmber)
{
    rig->vault->holdUploads = true;
    // The held upload keeps the coordinator busy, and draining the events lets the sync get as far
    // as the vault before the card is opened.
    QFuture<bool> running = rig->coordinator->triggerSync(SyncTriggerReason::debounce, true);
    test::drainEvents();
    ASSERT_TRUE(rig->coordinator->isSyncing());
    open();
    // The coordinator's own sync shows on the card's button too.
    auto *sync = child<QPushButton>("syncNowButton");
    // The card opened after the sync had begun, so it has to read the coordinator's present state
    // and not wait for the next change.
    EXPECT_FALSE(sync->isEnabled());
    // The button is off, so the method is called directly to get the refusal message. The upload
    // count below stays at 1, which shows that no second sync was started.
    card->triggerManualVpsSync();
    QTRY_VERIFY(!test::floatingText(card).isEmpty());
    EXPECT_EQ(test::floatingText(card),
        q("Sync notice: A backup or restore is already running. Please try again in a moment."));
    EXPECT_EQ(test::floatingColour(card), palette::state::kNotice);
    EXPECT_EQ(rig->vault->uploadsAtMs.size(), 1);
    // The first sync is let go before the test ends, so that it is not left pending when the
    // coordinator is torn down.
    rig->vault->releaseHeld(true);
}

TEST_F(CloudVaultTabTest, CtrlTabSwitchesTabsAndTabReachesEveryButton)
{
    open();
    auto *tabs = child<QTabWidget>("backupTabWidget");
    ASSERT_EQ(tabs->currentIndex(), CloudBackupCard::kVaultTab);
    auto *refresh = child<QToolButton>("refreshVaultButton");
    // Each tabTo() starts from where the last one left the focus, so the loop also shows that Tab
    // does not get trapped in a part of the card.
    for (const char *name : { "refreshVaultButton", "syncNowButton", "restoreVaultButton", "restoreZipButton" })
        EXPECT_TRUE(test::tabTo(child(name))) << name;
    refresh->setFocus();
    QTest::keyClick(refresh, Qt::Key_Tab, Qt::ControlModifier);
    EXPECT_EQ(tabs->currentIndex(), CloudBackupCard::kDriveTab);
    // The key goes to whatever has the focus now, because the refresh button is on the tab that
    // has just been left.
    test::keyOn(card->window(), Qt::Key_Tab, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(tabs->currentIndex(), CloudBackupCard::kVaultTab);
    EXPECT_TRUE(test::loneAmpersands(card).isEmpty()) << test::loneAmpersands(card).join(q(", ")).toStdString();
}

} // namespace

TEST_F(CloudVaultTabTest, TheCardPromisesNoEncryptionItDoesNotHave)
{
    // Backups are plain ZIP files; only the way to the vault and to Drive is encrypted.
    CloudBackupCard *shown = open();
    // An empty list means that no text on the card claims a protection that the backups lack.
    EXPECT_EQ(test::untrueClaims(shown), QStringList());
}
