// The Google Drive tab of the backup card.
#include "features/backup/presentation/drive_backup_view.h"

#include "core/presentation/app_lock/pin_form_dialog.h"
#include "core/theme/palette.h"
#include "features/backup/domain/drive_backup_bloc.h"
#include "features/backup/domain/sync_coordinator_service.h"
#include "features/backup/presentation/backup_widgets.h"
#include "features/backup/presentation/cloud_backup_card.h"
#include "features/backup/presentation/drive_restore_sheet.h"
#include "features/backup/presentation/explicit_consent_dialog.h"
#include "features/backup/presentation/restore_modal_helper.h"

#include <QtCore/QPointer>
#include <QtWidgets/QAbstractButton>
#include <QtWidgets/QFrame>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QStackedWidget>
#include <QtWidgets/QToolButton>
#include <QtWidgets/QVBoxLayout>

namespace tarvello {

namespace {

// Switches a tab between two stacked pages according to the state of the DriveBackupBloc. Clicks
// add events to the bloc, start a sync through the coordinator or open the restore sheet; the bloc
// answers with stateChanged, which onState announces when its outcome is new and then draws
// through refresh. refresh reads the bloc's state afresh, while _announced and _driveSync carry
// what must outlast one call. The context function is called again at each use, so a flow that
// waited for an answer works with the services of that moment.
constexpr int kNotConnectedPage = 0;
constexpr int kConnectedPage = 1;

// A caption over its value.
QWidget *captioned(const QString &caption, QLabel *value, const QString &objectName)
{
    auto *column = new QWidget;
    column->setObjectName(objectName);
    auto *lines = new QVBoxLayout(column);
    lines->setContentsMargins(0, 0, 0, 0);
    lines->setSpacing(2);
    // The caption's name is built from the column's: "driveSize" gives "driveSizeCaptionLabel",
    // which stays apart from the value's own "driveSizeLabel".
    lines->addWidget(plainLabel(caption, objectName + QStringLiteral("CaptionLabel"), "faint"));
    value->setProperty("role", QStringLiteral("heading"));
    value->setStyleSheet(QStringLiteral("font-weight: %1;").arg(palette::font::kBold));
    lines->addWidget(value);
    // Returning the column rather than the value lets a caller hide caption and value together, as
    // refresh does with the size.
    return column;
}

QLabel *tileIcon(const QString &icon, const QString &objectName)
{
    auto *tile = plainLabel(icon, objectName, "accentTile");
    tile->setWordWrap(false);
    tile->setAlignment(Qt::AlignCenter);
    tile->setFixedSize(40, 40);
    return tile;
}

// The holder reports what a user needs to know through its messages; a state that only
// brings a new list repeats the last ones and is not announced again.
bool sameAnnouncement(const DriveBackupState &a, const DriveBackupState &b)
{
    // A change of status alone also counts as new, even when both messages stay the same. Email,
    // size and list are left out on purpose of the comparison, so a state that differs only there
    // is drawn but not announced.
    return a.status == b.status && a.errorMessage == b.errorMessage && a.successMessage == b.successMessage;
}

} // namespace

DriveBackupView::DriveBackupView(std::function<BackupContext()> context, QWidget *parent)
    : QWidget(parent)
    , _context(std::move(context))
{
    setObjectName(QStringLiteral("driveBackupView"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(4, 14, 4, 4);
    _views = new QStackedWidget;
    // The stack numbers its pages in the order they are added, so these two calls must keep the
    // order of kNotConnectedPage (0) and kConnectedPage (1). Both pages are built before the first
    // refresh because refresh writes to the widgets of both, whichever one is showing.
    _views->addWidget(buildNotConnectedView());
    _views->addWidget(buildConnectedView());
    layout->addWidget(_views);
    layout->addStretch();
    if (DriveBackupBloc *bloc = _context().services.drive) {
        // With this view as the receiver, Qt drops the connection when the view is destroyed, so a
        // bloc that lives longer never calls into a dead tab.
        connect(bloc, &DriveBackupBloc::stateChanged, this, &DriveBackupView::onState);
        // What the holder said before the card opened was shown then.
        _announced = bloc->state();
    }
    // Draws the present state at once; without this the tab would show its unfilled labels until
    // the bloc's next change.
    refresh();
}

DriveBackupView::~DriveBackupView() = default;

DriveBackupState DriveBackupView::state() const
{
    // Without a bloc a default state stands in, so refresh has something to draw and needs no
    // check of its own.
    DriveBackupBloc *bloc = _context().services.drive;
    return bloc ? bloc->state() : DriveBackupState {};
}

QWidget *DriveBackupView::buildNotConnectedView()
{
    auto *view = new QWidget;
    view->setObjectName(QStringLiteral("driveNotConnectedView"));
    auto *column = new QVBoxLayout(view);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(palette::spacing::kMedium);
    auto *header = new QHBoxLayout;
    header->addWidget(tileIcon(QStringLiteral("☁"), QStringLiteral("driveIconLabel")));
    auto *titles = new QVBoxLayout;
    titles->setSpacing(2);
    auto *title
        = plainLabel(QStringLiteral("Google Drive Backup (Gmail)"), QStringLiteral("driveTitleLabel"), "heading");
    title->setStyleSheet(QStringLiteral("font-size: %1px;").arg(palette::font::kTitle - 2));
    titles->addWidget(title);
    titles->addWidget(plainLabel(
        QStringLiteral("Optional secondary personal cloud backup"), QStringLiteral("driveSubtitleLabel"), "body"));
    header->addLayout(titles, 1);
    column->addLayout(header);

    auto *banner
        = tonedBanner(QStringLiteral("drivePausedBanner"), QStringLiteral("ℹ"), QString(), BackupTone::warning);
    _pausedBanner = banner;
    // The label is found by the name tonedBanner gives its text. findChild returns null when the
    // name differs, and refresh uses _pausedText unchecked once an email is present, so both names
    // must change together.
    _pausedText = banner->findChild<QLabel *>(QStringLiteral("drivePausedBannerTextLabel"));
    column->addWidget(banner);
    column->addWidget(
        plainLabel(QStringLiteral("Link your personal Gmail / Google Drive account for secondary disaster "
                                  "recovery. Backups are stored in your private Google AppData folder."),
            QStringLiteral("driveExplainLabel"), "body"));

    auto *buttons = new QHBoxLayout;
    buttons->setSpacing(palette::spacing::kMedium);
    // One button serves both a first connection and a resume: refresh changes its text by whether
    // an email is known, and runConnect makes the same distinction when deciding whether to ask
    // for consent.
    _connect = filledButton(
        QStringLiteral("Connect Google Drive"), QStringLiteral("connectDriveButton"), palette::brand::kLink);
    _connectSpinner = new ButtonSpinner(_connect, palette::reports::kOnAccent);
    connect(_connect, &QPushButton::clicked, this, [this] { runConnect(); });
    buttons->addWidget(_connect, 1);
    // The connected page has a button of this same name, so a lookup by name has to start from the
    // page and not from the whole view.
    auto *restore = outlineButton(QStringLiteral("Restore from Drive"), QStringLiteral("restoreFromDriveButton"));
    connect(restore, &QPushButton::clicked, this, &DriveBackupView::restoreFromDrive);
    buttons->addWidget(restore, 1);
    column->addLayout(buttons);
    column->addStretch();
    return view;
}

QWidget *DriveBackupView::buildConnectedView()
{
    auto *view = new QWidget;
    view->setObjectName(QStringLiteral("driveConnectedView"));
    auto *column = new QVBoxLayout(view);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(palette::spacing::kMedium);
    auto *header = new QHBoxLayout;
    header->addWidget(tileIcon(QStringLiteral("☁"), QStringLiteral("driveConnectedIconLabel")));
    auto *titles = new QVBoxLayout;
    titles->setSpacing(2);
    _email = plainLabel(QString(), QStringLiteral("driveEmailLabel"), "heading");
    _email->setStyleSheet(QStringLiteral("font-size: %1px;").arg(palette::font::kTitle - 2));
    titles->addWidget(_email);
    auto *status = new QHBoxLayout;
    status->setSpacing(6);
    status->addWidget(statusDot(palette::state::kSuccess));
    status->addWidget(plainLabel(QStringLiteral("Private AppData Folder (1 GB Cap)"),
                          QStringLiteral("driveFolderLabel"), "successText"),
        1);
    titles->addLayout(status);
    header->addLayout(titles, 1);
    auto *refreshList = new QToolButton;
    refreshList->setObjectName(QStringLiteral("refreshDriveButton"));
    refreshList->setText(QStringLiteral("⟳"));
    refreshList->setToolTip(QStringLiteral("Refresh Backups"));
    refreshList->setAccessibleName(QStringLiteral("Refresh Backups"));
    refreshList->setFocusPolicy(Qt::StrongFocus);
    // The bloc is fetched at the click instead of being captured, so the button follows the
    // services the context gives at that time.
    connect(refreshList, &QToolButton::clicked, this, [this] {
        if (DriveBackupBloc *bloc = _context().services.drive)
            bloc->add(DriveBackupListEvent {});
    });
    header->addWidget(refreshList, 0, Qt::AlignTop);
    column->addLayout(header);

    auto *facts = new QFrame;
    facts->setObjectName(QStringLiteral("driveFactsPanel"));
    facts->setProperty("role", QStringLiteral("quietPanel"));
    facts->setStyleSheet(QStringLiteral("QFrame#driveFactsPanel { border-radius: %1px; }").arg(palette::radius::kCard));
    auto *row = new QHBoxLayout(facts);
    row->setContentsMargins(14, 12, 14, 12);
    _lastBackup = new QLabel;
    _lastBackup->setObjectName(QStringLiteral("lastDriveBackupLabel"));
    // QLabel guesses the format of its text by default; plain text keeps a value from being read
    // as markup.
    _lastBackup->setTextFormat(Qt::PlainText);
    row->addWidget(captioned(QStringLiteral("Last Drive Backup"), _lastBackup, QStringLiteral("lastDriveBackup")));
    row->addStretch();
    _size = new QLabel;
    _size->setObjectName(QStringLiteral("driveSizeLabel"));
    _size->setTextFormat(Qt::PlainText);
    _size->setAlignment(Qt::AlignRight);
    // The column is kept as well as the label, so that refresh can hide the "Size" caption when no
    // size is known.
    _sizeColumn = captioned(QStringLiteral("Size"), _size, QStringLiteral("driveSize"));
    row->addWidget(_sizeColumn);
    column->addWidget(facts);

    auto *buttons = new QHBoxLayout;
    buttons->setSpacing(palette::spacing::kMedium);
    _syncDrive
        = filledButton(QStringLiteral("Sync Drive Now"), QStringLiteral("syncDriveButton"), palette::brand::kLink);
    // The spinner is started and stopped only by refresh, together with the button's text and
    // enabled state, so the three cannot drift apart.
    _syncSpinner = new ButtonSpinner(_syncDrive, palette::reports::kOnAccent);
    connect(_syncDrive, &QPushButton::clicked, this, [this] { runDriveSync(); });
    buttons->addWidget(_syncDrive, 1);
    auto *restore = outlineButton(QStringLiteral("Restore from Drive"), QStringLiteral("restoreFromDriveButton"));
    connect(restore, &QPushButton::clicked, this, &DriveBackupView::restoreFromDrive);
    buttons->addWidget(restore, 1);
    column->addLayout(buttons);
    auto *disconnectButton = textButton(
        QStringLiteral("Disconnect Drive Account"), QStringLiteral("disconnectDriveButton"), BackupTone::danger);
    connect(disconnectButton, &QPushButton::clicked, this, [this] { runDisconnect(); });
    column->addWidget(disconnectButton, 0, Qt::AlignHCenter);
    column->addStretch();
    return view;
}

// Redraws both pages from the current state and may be called at any time. The hidden page is
// filled too, so it is already right when the stack turns to it.
void DriveBackupView::refresh()
{
    const DriveBackupState current = state();
    // Both conditions are needed. An email with the status disconnected is a paused link and stays
    // on the first page with its banner; a first connection, loading with no email yet, stays
    // there too, so its "Connecting..." remains in view.
    const bool connectedView = current.status != DriveStatus::disconnected && current.email.has_value();
    // Noted before the page switch and the enabling below, because Qt takes the focus from a
    // widget that gets hidden or disabled, and afterwards nobody could tell that it had been here.
    QWidget *focused = focusWidget();
    const bool focusInside = focused && isAncestorOf(focused);
    _views->setCurrentIndex(connectedView ? kConnectedPage : kNotConnectedPage);

    _pausedBanner->setVisible(current.email.has_value());
    if (current.email)
        _pausedText->setText(
            QStringLiteral("Linked: ") + *current.email + QStringLiteral(" (Paused • Tap Resume Sync)"));
    const bool connecting = current.status == DriveStatus::loading;
    // Disabled while loading, so a second click cannot add another connect event before the first
    // is answered.
    _connect->setEnabled(!connecting);
    if (connecting) {
        _connect->setText(QStringLiteral("Connecting..."));
        _connectSpinner->start();
    } else {
        _connect->setText(current.email ? QStringLiteral("Resume Sync") : QStringLiteral("Connect Google Drive"));
        _connectSpinner->stop();
    }

    _email->setText(current.email.value_or(QString()));
    _lastBackup->setText(current.formattedLastSynced());
    // With no size the whole column goes; the label keeps its old text out of sight and is written
    // again before the column is next needed with a value.
    _sizeColumn->setVisible(current.lastBackupSize.has_value());
    if (current.lastBackupSize)
        _size->setText(CloudBackupCard::_formatBytes(*current.lastBackupSize) + QStringLiteral(" (Max 1 GB)"));
    // Three sources count as busy: a sync started by this tab, a backup the bloc reports, and a
    // sync the coordinator runs for someone else. Any one of them blocks the button, so a click
    // does not start a sync on top of another.
    const bool busy
        = _driveSync || current.status == DriveStatus::backingUp || _context().services.syncCoordinator().isSyncing();
    _syncDrive->setEnabled(!busy);
    _syncDrive->setText(busy ? QStringLiteral("Syncing...") : QStringLiteral("⟳ Sync Drive Now"));
    if (busy)
        _syncSpinner->start();
    else
        _syncSpinner->stop();

    // A view or button that went away with the focus hands it on, so the keyboard stays here.
    QWidget *nowFocused = focusWidget();
    // Acts only if the focus was inside before and has now ended on nothing, or on a widget that
    // is hidden or disabled. A focus that Qt already moved to a usable widget is left alone.
    if (focusInside && (!nowFocused || !nowFocused->isVisible() || !nowFocused->isEnabled())) {
        QWidget *page = _views->currentWidget();
        for (QAbstractButton *button : page->findChildren<QAbstractButton *>()) {
            // isVisibleTo asks whether the button would show if the page did, so a button hidden
            // by itself is passed over whatever the state of the page's own parents.
            if (button->isVisibleTo(page) && button->isEnabled()) {
                button->setFocus(Qt::OtherFocusReason);
                break;
            }
        }
    }
}

void DriveBackupView::onState(const DriveBackupState &next)
{
    // The comparison needs the previous state, so _announced is replaced only afterwards. An empty
    // _announced makes the first state count as new.
    if (!_announced || !sameAnnouncement(*_announced, next))
        announce(next);
    // Stored for silent states as well. With error, loading, error and the same text both times,
    // the loading state in between differs by status, so the second failure is announced again.
    _announced = next;
    refresh();
}

// Shows at most one message for a state: an error wins over a success, and a state with neither
// shows nothing. The search for "restore" matches "restored" but not "restoring", whose letters
// part after "restor".
void DriveBackupView::announce(const DriveBackupState &next)
{
    if (next.errorMessage) {
        // Lower-casing makes the match ignore case, so "Sign-in Cancelled" is silent. The test is
        // on the wording alone: an error text that contains "cancel" for another reason is not
        // shown either, which matters when messages are reworded.
        const QString lower = next.errorMessage->toLower();
        // The user closed or cancelled the sign-in: nothing to tell.
        if (lower.contains(QLatin1String("cancel")) || lower.contains(QLatin1String("popup_closed")))
            return;
        showBackupMessage(this, *next.errorMessage, palette::state::kError, QStringLiteral("✖"));
        return;
    }
    if (!next.successMessage)
        return;
    // "Restoring ..." announces a restore under way, not one done: nothing to reload yet.
    if (next.successMessage->toLower().contains(QLatin1String("restore")))
        reloadAllAppData(_context());
    showBackupMessage(this, *next.successMessage, palette::state::kSuccess, QStringLiteral("✔"));
}

Async<void> DriveBackupView::runConnect()
{
    // Checked before the question, so that nobody is asked to agree to a connection that cannot be
    // requested.
    DriveBackupBloc *bloc = _context().services.drive;
    if (!bloc)
        co_return;
    // A known email means a paused link is being resumed, which goes straight to the connect event
    // without the consent dialog.
    if (!state().email) {
        // A first connection asks before the browser opens.
        const bool agreed = co_await ExplicitConsentDialog::show(this);
        // The dialog may stay open for a while; if the tab was hidden meanwhile, even a given
        // consent starts nothing.
        if (!agreed || !isVisible())
            co_return;
        // Fetched again because the pointer was read before the wait and the context may give
        // other services by now.
        bloc = _context().services.drive;
        if (!bloc)
            co_return;
    }
    // Nothing is drawn here: the bloc's next state brings the "Connecting..." text and, later, the
    // outcome through onState.
    bloc->add(DriveBackupConnectEvent {});
}

Async<void> DriveBackupView::runDriveSync()
{
    // Guards against a second run while the first is waiting, whatever the button looks like at
    // that time.
    if (_driveSync)
        co_return;
    _driveSync = true;
    // The flag is not part of the bloc's state, so no stateChanged would show it; this call turns
    // the button to "Syncing..." before the coordinator is even asked.
    refresh();
    try {
        co_await _context().services.syncCoordinator().triggerSync(SyncTriggerReason::manual, false);
    } catch (...) {
        // triggerSync never fails; should it, the button comes back all the same.
    }
    // Cleared before the visibility check, so a tab hidden during the sync is not left refusing
    // each later one.
    _driveSync = false;
    if (!isVisible())
        co_return;
    // Asks for the list again, since the sync may have added or replaced a backup; the answer
    // arrives as an ordinary state change.
    if (DriveBackupBloc *bloc = _context().services.drive)
        bloc->add(DriveBackupListEvent {});
    // Draws the cleared flag at once instead of waiting for the list, which might not come at all
    // without a bloc.
    refresh();
}

Async<void> DriveBackupView::runDisconnect()
{
    BackupDialogContent question;
    question.objectName = QStringLiteral("disconnectDriveDialog");
    question.icon = QStringLiteral("⚠");
    question.iconColour = palette::state::kDeepRed;
    question.title = QStringLiteral("Disconnect Google Drive");
    question.text = QStringLiteral("Are you sure you want to disconnect your Google Drive account? Your existing "
                                   "backups will remain safe in your Google Drive.");
    question.buttons = {
        { QStringLiteral("Cancel"), QStringLiteral("cancelButton"), std::nullopt, false },
        { QStringLiteral("Disconnect"), QStringLiteral("confirmDisconnectButton"), palette::state::kDeepRed, true },
    };
    const bool confirmed = co_await BackupDialog::ask(this, std::move(question));
    if (!confirmed)
        co_return;
    // Looked up only after the answer. The event is all that happens here; the page changes once
    // the bloc reports a state that refresh draws as not connected.
    if (DriveBackupBloc *bloc = _context().services.drive)
        bloc->add(DriveBackupDisconnectEvent {});
}

void DriveBackupView::restoreFromDrive()
{
    // A restore replaces the books: the owner's to start.
    QPointer<DriveBackupView> self(this);
    // The approval may come after the tab is gone; the QPointer is then null and no sheet opens.
    // The context is also taken at that moment, not when the button was clicked.
    requestOwnerApproval(this, QStringLiteral("A restore replaces every record of the shop."), [self] {
        if (self)
            showDriveRestoreBottomSheet(self->_context());
    });
}

} // namespace tarvello
