// The backup panel of the storage sheet: the server vault tab and the Google Drive tab.
#pragma once

#include "core/net/async_task.h"
#include "features/backup/domain/sync_status_state.h"
#include "features/backup/presentation/backup_context.h"

#include <QtWidgets/QWidget>

#include <optional>

class QLabel;
class QPushButton;
class QTabWidget;
class QToolButton;

namespace tarvello {

class ButtonSpinner;
class DriveBackupView;

// Writes nothing itself: uploads run in the sync coordinator, Drive work in the Drive
// holder, vault reads in the vault client, restores in the restore flows. Opening the card
// fetches the vault's description once; Ctrl+Tab switches between the tabs.
class CloudBackupCard final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(CloudBackupCard)

public:
    static constexpr int kVaultTab = 0;
    static constexpr int kDriveTab = 1;

    explicit CloudBackupCard(BackupServices services, QWidget *parent = nullptr);
    ~CloudBackupCard() override;

    // The context the card's restore flows run in.
    BackupContext context();
    // Loads the vault's description again (the refresh button); the future ends when the
    // card has shown the answer.
    QFuture<void> loadVpsMetadata();
    // "Sync Now (Force)": one forced manual sync at a time from this card, then the
    // attempt's outcome as a floating message and a fresh vault description.
    QFuture<void> triggerManualVpsSync();

    // A byte count as "1023 B", "1.0 KB" or "1.00 MB"; nothing larger.
    static QString _formatBytes(qint64 bytes);
    // The vault's records line: "12 Items • 3 Batches • 40 Invoices • 5 Parties (1.0 KB)",
    // batches and parties only when there are some.
    static QString vaultRecordsText(const VpsFileInfo &info);

protected:
    void showEvent(QShowEvent *event) override;

private:
    Async<void> runLoadVpsMetadata();
    Async<void> runManualVpsSync();
    QWidget *buildVaultView();
    void refreshVault();
    // The line under the shop's name follows the coordinator: red while uploads fail.
    void showSyncStatus(const SyncStatusState &state);
    bool vaultBusy() const;
    bool shown() const { return isVisible(); }

    BackupServices _services;
    QTabWidget *_tabs = nullptr;
    DriveBackupView *_drive = nullptr;
    std::optional<VpsFileInfo> _metadata;
    bool _metadataLoading = false;
    bool _manualVaultSync = false;
    bool _metadataRequested = false;

    QLabel *_shopName = nullptr;
    QLabel *_autoSyncDot = nullptr;
    QLabel *_autoSync = nullptr;
    QPushButton *_signInAgain = nullptr;
    QToolButton *_refresh = nullptr;
    ButtonSpinner *_refreshSpinner = nullptr;
    QLabel *_tenant = nullptr;
    QLabel *_snapshot = nullptr;
    QWidget *_recordsRow = nullptr;
    QLabel *_records = nullptr;
    QPushButton *_syncNow = nullptr;
    ButtonSpinner *_syncSpinner = nullptr;
};

} // namespace tarvello
