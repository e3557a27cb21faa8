// The backup panel of the storage sheet.
#include "features/backup/presentation/cloud_backup_card.h"

#include "core/presentation/widgets/floating_message.h"
#include "core/theme/palette.h"
#include "features/backup/domain/sync_coordinator_service.h"
#include "features/backup/presentation/backup_widgets.h"
#include "features/backup/presentation/drive_backup_view.h"
#include "features/backup/presentation/restore_modal_helper.h"

#include <QtGui/QShowEvent>
#include <QtWidgets/QFrame>
#include <QtWidgets/QGridLayout>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QStyle>
#include <QtWidgets/QTabWidget>
#include <QtWidgets/QToolButton>
#include <QtWidgets/QVBoxLayout>

#include <memory>

namespace tarvello {

namespace {

// A label over its value, one row of the vault panel.
QWidget *panelRow(const QString &label, QLabel *value, const QString &objectName)
{
    auto *row = new QWidget;
    row->setObjectName(objectName);
    auto *line = new QHBoxLayout(row);
    line->setContentsMargins(14, 10, 14, 10);
    auto *name = plainLabel(label, objectName + QStringLiteral("NameLabel"), "body");
    name->setWordWrap(false);
    line->addWidget(name);
    line->addStretch();
    value->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    value->setProperty("role", QStringLiteral("heading"));
    value->setStyleSheet(QStringLiteral("font-weight: %1;").arg(palette::font::kBold));
    line->addWidget(value, 1);
    return row;
}

QFrame *hairline()
{
    auto *line = new QFrame;
    line->setProperty("role", QStringLiteral("hairline"));
    return line;
}

// The message a forced manual sync ends with: what this attempt did, never an older
// failure's text or "up to date" for an attempt that did not run.
FloatingMessageContent syncOutcome(
    bool confirmed, const std::optional<SyncStatusState> &attempt, const std::optional<QString> &lastError)
{
    FloatingMessageContent message;
    message.durationMs = kBackupMessageMs;
    if (confirmed) {
        message.text = QStringLiteral("Successfully synced your store data to Tarvello Cloud Vault!");
        message.colour = QColor::fromRgba(palette::state::kSuccess);
        message.icon = QStringLiteral("✔");
        return message;
    }
    if (attempt && attempt->status == SyncStatus::error) {
        message.text
            = QStringLiteral("Sync notice: ") + attempt->errorMessage.value_or(lastError.value_or(attempt->message));
        message.colour = QColor::fromRgba(palette::state::kError);
        message.icon = QStringLiteral("✖");
        return message;
    }
    message.colour = QColor::fromRgba(palette::state::kNotice);
    message.icon = QStringLiteral("ℹ");
    if (!attempt)
        message.text = QStringLiteral("Sync notice: A backup or restore is already running. Please try again in a "
                                      "moment.");
    else if (attempt->status == SyncStatus::offline)
        message.text = QStringLiteral("Sync notice: Offline. Your changes are saved locally on this device and "
                                      "will sync once the Cloud Vault is reachable.");
    else
        message.text = QStringLiteral("Sync notice: ") + attempt->message;
    return message;
}

} // namespace

CloudBackupCard::CloudBackupCard(BackupServices services, QWidget *parent)
    : QWidget(parent)
    , _services(std::move(services))
{
    setObjectName(QStringLiteral("cloudBackupCard"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    _tabs = new QTabWidget;
    _tabs->setObjectName(QStringLiteral("backupTabWidget"));
    _tabs->setDocumentMode(true);
    _tabs->addTab(buildVaultView(), QStringLiteral("☁ Tarvello Cloud Vault (Auto)"));
    _drive = new DriveBackupView([this] { return context(); });
    _tabs->addTab(_drive, QStringLiteral("⊕ Google Drive (Gmail)"));
    _tabs->setCurrentIndex(kVaultTab);
    // The coordinator is read when the card draws, not watched: a tab change draws again.
    connect(_tabs, &QTabWidget::currentChanged, this, [this] {
        refreshVault();
        _drive->refresh();
    });
    layout->addWidget(_tabs);
    // Whether uploads succeed is watched, though: a failing sync must show while it fails.
    connect(
        &_services.syncCoordinator(), &SyncCoordinatorService::statusChanged, this, &CloudBackupCard::showSyncStatus);
    refreshVault();
}

CloudBackupCard::~CloudBackupCard() = default;

BackupContext CloudBackupCard::context()
{
    return BackupContext { this, _services };
}

QWidget *CloudBackupCard::buildVaultView()
{
    auto *view = new QWidget;
    view->setObjectName(QStringLiteral("cloudVaultView"));
    auto *column = new QVBoxLayout(view);
    column->setContentsMargins(4, 14, 4, 4);
    column->setSpacing(palette::spacing::kMedium);

    auto *header = new QHBoxLayout;
    auto *icon = plainLabel(QStringLiteral("⟲"), QStringLiteral("vaultIconLabel"), "accentTile");
    icon->setWordWrap(false);
    icon->setAlignment(Qt::AlignCenter);
    icon->setFixedSize(40, 40);
    header->addWidget(icon);
    auto *titles = new QVBoxLayout;
    titles->setSpacing(2);
    _shopName = plainLabel(QString(), QStringLiteral("vaultShopNameLabel"), "heading");
    _shopName->setStyleSheet(QStringLiteral("font-size: %1px;").arg(palette::font::kTitle - 2));
    titles->addWidget(_shopName);
    auto *status = new QHBoxLayout;
    status->setSpacing(6);
    _autoSyncDot = statusDot(palette::state::kSuccess);
    status->addWidget(_autoSyncDot);
    _autoSync = plainLabel(
        QStringLiteral("Auto-Sync Active (Every 5 mins & on changes)"), QStringLiteral("autoSyncLabel"), "successText");
    status->addWidget(_autoSync, 1);
    titles->addLayout(status);
    _signInAgain
        = filledButton(QStringLiteral("Sign In Again"), QStringLiteral("signInAgainButton"), palette::state::kDeepRed);
    _signInAgain->setVisible(false);
    connect(_signInAgain, &QPushButton::clicked, this, [this] { _services.startSignInAgain(); });
    titles->addWidget(_signInAgain, 0, Qt::AlignLeft);
    header->addLayout(titles, 1);
    _refresh = new QToolButton;
    _refresh->setObjectName(QStringLiteral("refreshVaultButton"));
    _refresh->setText(QStringLiteral("⟳"));
    _refresh->setToolTip(QStringLiteral("Refresh Cloud Status"));
    _refresh->setAccessibleName(QStringLiteral("Refresh Cloud Status"));
    _refresh->setFocusPolicy(Qt::StrongFocus);
    _refresh->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    _refreshSpinner = new ButtonSpinner(_refresh, palette::state::kSuccess);
    connect(_refresh, &QToolButton::clicked, this, [this] { loadVpsMetadata(); });
    header->addWidget(_refresh, 0, Qt::AlignTop);
    column->addLayout(header);

    column->addWidget(tonedBanner(QStringLiteral("vaultAutomationBanner"), QStringLiteral("🛡"),
        QStringLiteral("Automated Cloud Vault: Your local SQLite data is primary and completely offline-safe. Every "
                       "5 minutes and on new billing changes, a backup of your books is sent over an encrypted "
                       "connection to your private VPS Cloud Vault. You do NOT have to click manually."),
        BackupTone::plain));

    auto *panel = new QFrame;
    panel->setObjectName(QStringLiteral("vaultDetailsPanel"));
    panel->setProperty("role", QStringLiteral("quietPanel"));
    panel->setStyleSheet(
        QStringLiteral("QFrame#vaultDetailsPanel { border-radius: %1px; }").arg(palette::radius::kCard));
    auto *rows = new QVBoxLayout(panel);
    rows->setContentsMargins(0, 0, 0, 0);
    rows->setSpacing(0);
    _tenant = new QLabel;
    _tenant->setObjectName(QStringLiteral("tenantValueLabel"));
    _tenant->setTextFormat(Qt::PlainText);
    rows->addWidget(panelRow(QStringLiteral("Cloud Tenant / Shop ID"), _tenant, QStringLiteral("tenantRow")));
    rows->addWidget(hairline());
    _snapshot = new QLabel;
    _snapshot->setObjectName(QStringLiteral("snapshotValueLabel"));
    _snapshot->setTextFormat(Qt::PlainText);
    rows->addWidget(panelRow(QStringLiteral("Last Cloud Vault Snapshot"), _snapshot, QStringLiteral("snapshotRow")));
    _records = new QLabel;
    _records->setObjectName(QStringLiteral("recordsValueLabel"));
    _records->setTextFormat(Qt::PlainText);
    _records->setWordWrap(true);
    _recordsRow = new QWidget;
    _recordsRow->setObjectName(QStringLiteral("recordsSection"));
    auto *recordsColumn = new QVBoxLayout(_recordsRow);
    recordsColumn->setContentsMargins(0, 0, 0, 0);
    recordsColumn->setSpacing(0);
    recordsColumn->addWidget(hairline());
    recordsColumn->addWidget(panelRow(QStringLiteral("Vault Records & Size"), _records, QStringLiteral("recordsRow")));
    rows->addWidget(_recordsRow);
    rows->addWidget(hairline());
    auto *retention = new QLabel(QStringLiteral("60-Day Cold Vault Protected"));
    retention->setObjectName(QStringLiteral("retentionValueLabel"));
    rows->addWidget(panelRow(QStringLiteral("Disaster Retention"), retention, QStringLiteral("retentionRow")));
    column->addWidget(panel);

    auto *buttons = new QHBoxLayout;
    buttons->setSpacing(palette::spacing::kMedium);
    _syncNow
        = filledButton(QStringLiteral("Sync Now (Force)"), QStringLiteral("syncNowButton"), palette::kind::kShield);
    _syncSpinner = new ButtonSpinner(_syncNow, palette::reports::kOnAccent);
    connect(_syncNow, &QPushButton::clicked, this, [this] { triggerManualVpsSync(); });
    buttons->addWidget(_syncNow, 1);
    auto *restoreVault
        = outlineButton(QStringLiteral("Restore from Cloud Vault"), QStringLiteral("restoreVaultButton"));
    connect(restoreVault, &QPushButton::clicked, this, [this] { showCloudVaultRestoreDialog(context()); });
    buttons->addWidget(restoreVault, 1);
    column->addLayout(buttons);
    auto *fromZip
        = textButton(QStringLiteral("⤒ Restore from Downloaded ZIP File"), QStringLiteral("restoreZipButton"));
    connect(fromZip, &QPushButton::clicked, this, [this] { restoreFromLocalZipFile(context()); });
    column->addWidget(fromZip, 0, Qt::AlignHCenter);
    column->addStretch();
    return view;
}

bool CloudBackupCard::vaultBusy() const
{
    return _manualVaultSync || _services.syncCoordinator().isSyncing();
}

void CloudBackupCard::refreshVault()
{
    const QString name = _services.shopName().trimmed();
    _shopName->setText(name.isEmpty() ? QStringLiteral("My Store") : name);
    const QString tenant = _services.tenantId();
    _tenant->setText(tenant.isEmpty() ? QStringLiteral("Default Account") : tenant);
    showSyncStatus(_services.syncCoordinator().lastStatus());
    if (_metadata)
        _snapshot->setText(_formatDateTime(_metadata->modifiedTime));
    else
        _snapshot->setText(
            _metadataLoading ? QStringLiteral("Checking...") : QStringLiteral("Auto-Sync in progress..."));
    _recordsRow->setVisible(_metadata.has_value());
    if (_metadata)
        _records->setText(vaultRecordsText(*_metadata));
    if (_metadataLoading)
        _refreshSpinner->start();
    else
        _refreshSpinner->stop();
    const bool busy = vaultBusy();
    // The focus leaves a button that turns disabled: keep it on the card for the keyboard.
    if (busy && _syncNow->hasFocus())
        _refresh->setFocus(Qt::OtherFocusReason);
    _syncNow->setEnabled(!busy);
    _syncNow->setText(busy ? QStringLiteral("Syncing...") : QStringLiteral("⟳ Sync Now (Force)"));
    if (busy)
        _syncSpinner->start();
    else
        _syncSpinner->stop();
}

void CloudBackupCard::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // The description is fetched once the card is first on screen: a fetch for a card
    // never shown would end at once.
    if (!_metadataRequested) {
        _metadataRequested = true;
        loadVpsMetadata();
    }
}

QFuture<void> CloudBackupCard::loadVpsMetadata()
{
    return runLoadVpsMetadata();
}

Async<void> CloudBackupCard::runLoadVpsMetadata()
{
    if (!shown())
        co_return;
    _metadataLoading = true;
    refreshVault();
    try {
        std::optional<VpsFileInfo> answer = co_await _services.vaultMetadata();
        if (!shown())
            co_return;
        _metadata = std::move(answer);
    } catch (...) {
        // The stored description stays.
    }
    _metadataLoading = false;
    if (shown())
        refreshVault();
}

void CloudBackupCard::showSyncStatus(const SyncStatusState &state)
{
    QString text = QStringLiteral("Auto-Sync Active (Every 5 mins & on changes)");
    const char *role = "successText";
    QRgb dot = palette::state::kSuccess;
    // Failing uploads stay on show until one succeeds: a new change (a pending status)
    // does not make them look healthy.
    if (state.signInRequired) {
        text = QStringLiteral("Backups stopped: your sign-in has expired and the Cloud Vault refuses every upload. "
                              "Your changes stay on this computer. Sign in again to resume cloud backups.");
        role = "fieldError";
        dot = palette::state::kError;
    } else if (state.lastFailure || state.status == SyncStatus::error) {
        text = QStringLiteral("Backups failing: ")
            + state.lastFailure.value_or(state.errorMessage.value_or(state.message))
            + QStringLiteral(" Your changes stay on this computer until an upload succeeds.");
        role = "fieldError";
        dot = palette::state::kError;
    } else if (state.status == SyncStatus::offline) {
        text = QStringLiteral("Auto-Sync Paused: no cloud backup is connected. Changes stay on this computer.");
        role = "body";
        dot = palette::state::kNotice;
    }
    _signInAgain->setVisible(state.signInRequired);
    _autoSync->setText(text);
    _autoSync->setProperty("role", QLatin1String(role));
    _autoSync->style()->unpolish(_autoSync);
    _autoSync->style()->polish(_autoSync);
    _autoSyncDot->setStyleSheet(QStringLiteral("background: %1; border-radius: 4px;").arg(palette::css(dot)));
}

QFuture<void> CloudBackupCard::triggerManualVpsSync()
{
    return runManualVpsSync();
}

Async<void> CloudBackupCard::runManualVpsSync()
{
    if (_manualVaultSync)
        co_return;
    _manualVaultSync = true;
    refreshVault();
    SyncCoordinatorService &coordinator = _services.syncCoordinator();
    // What this attempt published: the coordinator answers false alike for a failure, an
    // offline shop and a refused start, and only its status tells them apart.
    auto attempt = std::make_shared<std::optional<SyncStatusState>>();
    const QMetaObject::Connection watch = connect(&coordinator, &SyncCoordinatorService::statusChanged, this,
        [attempt](const SyncStatusState &state) { *attempt = state; });
    bool confirmed = false;
    try {
        confirmed = co_await coordinator.triggerSync(SyncTriggerReason::manual, true);
    } catch (...) {
        disconnect(watch);
        _manualVaultSync = false;
        if (shown())
            refreshVault();
        throw;
    }
    disconnect(watch);
    if (shown()) {
        FloatingMessage::show(this, syncOutcome(confirmed, *attempt, coordinator.lastError()));
        co_await runLoadVpsMetadata();
    }
    _manualVaultSync = false;
    if (shown())
        refreshVault();
}

QString CloudBackupCard::_formatBytes(qint64 bytes)
{
    // The vault and Drive sizes read alike.
    return VpsFileInfo::formatBackupSize(bytes);
}

QString CloudBackupCard::vaultRecordsText(const VpsFileInfo &info)
{
    // A count of one names its kind in the singular.
    const auto counted = [](qint64 count, const char *one, const char *many) -> QString {
        return QString::number(count) + QLatin1Char(' ') + QLatin1String(count == 1 ? one : many);
    };
    QString text = counted(info.itemsCount, "Item", "Items") + QStringLiteral(" • ");
    if (info.batchesCount >= 1)
        text += counted(info.batchesCount, "Batch", "Batches") + QStringLiteral(" • ");
    text += counted(info.salesCount, "Invoice", "Invoices");
    if (info.partiesCount >= 1)
        text += QStringLiteral(" • ") + counted(info.partiesCount, "Party", "Parties");
    return text + QStringLiteral(" (") + info.formattedSize() + QStringLiteral(")");
}

} // namespace tarvello
