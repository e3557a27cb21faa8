// The Drive restore sheet.
#include "features/backup/presentation/drive_restore_sheet.h"

#include "core/net/async_task.h"
#include "core/theme/palette.h"
#include "features/backup/domain/drive_backup_bloc.h"
#include "features/backup/presentation/backup_widgets.h"
#include "features/backup/presentation/restore_modal_helper.h"

#include <QtCore/QPointer>
#include <QtGui/QResizeEvent>
#include <QtWidgets/QFrame>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QVBoxLayout>

namespace tarvello {

// Chooses up to two Drive backups to offer, shows them in a sheet at the bottom of the screen and
// follows a restore to its end. Opening the sheet requests a fresh list; onState receives the
// bloc's changes and showView swaps between the list, empty and restoring views. A confirmed
// choice goes through requestRestore to the bloc. The step from restoring to another status,
// tracked in _lastStatus, tells how it ended: a backup of another shop leads to a question and
// perhaps a second request, while success or error closes the sheet before the outcome is shown.
DriveRestoreCandidates DriveRestoreCandidates::of(const QList<DriveBackupItem> &backups)
{
    DriveRestoreCandidates found;
    for (const DriveBackupItem &item : backups) {
        // The first item of a given name wins; later ones with the same name are ignored.
        if (!found.latest && item.name == QLatin1String(kLiveName))
            found.latest = item;
        if (!found.previous && item.name == QLatin1String(kPreviousName))
            found.previous = item;
    }
    // With no item of the live name the first in the list stands in, so latest is empty only when
    // the list is.
    if (!found.latest && !backups.isEmpty())
        found.latest = backups.first();
    // The second item fills in unless it is already the latest. For [A, B] without known names
    // this gives A and B; for [A, live] the latest is the second item, so there is no previous.
    // More than one item means latest was set above, which makes the dereference valid.
    if (!found.previous && backups.size() > 1 && !(backups.at(1) == *found.latest))
        found.previous = backups.at(1);
    return found;
}

namespace {

// Used both for the card's text and for listKey, so whatever changes the visible line also changes
// the key and gets the list redrawn.
QString snapshotLine(const DriveBackupItem &item)
{
    return _formatDateTime(item.modifiedTime) + QStringLiteral(" • ") + item.formattedSize();
}

// Joins id, name and visible line of both candidates, as in "id|name|line/id|name|line". A missing
// candidate leaves its side empty, so the arrival of a previous backup changes the key as well.
QString listKey(const DriveRestoreCandidates &candidates)
{
    auto key = [](const std::optional<DriveBackupItem> &item) {
        return item ? item->id + QLatin1Char('|') + item->name + QLatin1Char('|') + snapshotLine(*item) : QString();
    };
    return key(candidates.latest) + QLatin1Char('/') + key(candidates.previous);
}

void focusFirstButton(QWidget *view)
{
    for (QPushButton *button : view->findChildren<QPushButton *>()) {
        if (button->isEnabled()) {
            button->setFocus(Qt::OtherFocusReason);
            return;
        }
    }
}

} // namespace

// Returns null, with nothing requested or shown, when there is no bloc or no screen to lie over.
// Otherwise the sheet deletes itself after closing, so a caller that keeps the pointer needs a
// QPointer.
DriveRestoreSheet *showDriveRestoreBottomSheet(const BackupContext &context)
{
    DriveBackupBloc *bloc = context.services.drive;
    if (!bloc || !context.screen)
        return nullptr;
    // Requested before the sheet exists, which loses nothing: the constructor reads the bloc's
    // current state and then listens for changes, so an answer is seen whether it comes at once or
    // later.
    bloc->add(DriveBackupListEvent {});
    auto *sheet = new DriveRestoreSheet(context);
    // done looks at this attribute to decide whether the sheet deletes itself.
    sheet->setAttribute(Qt::WA_DeleteOnClose);
    sheet->present();
    return sheet;
}

DriveRestoreSheet::DriveRestoreSheet(BackupContext context)
    : OverlayDialog(context.screen)
    , _context(std::move(context))
{
    setObjectName(QStringLiteral("driveRestoreSheet"));
    setWindowTitle(QStringLiteral("Drive Disaster Recovery"));
    _card = new QFrame;
    _card->setObjectName(QStringLiteral("driveSheetCard"));
    // The theme's form card follows a switch between light and dark while the sheet shows.
    _card->setProperty("role", QStringLiteral("formCard"));
    // A single arg fills both corners, because it replaces each occurrence of %1. The id selector
    // keeps the rounding on the card itself.
    _card->setStyleSheet(QStringLiteral("QFrame#driveSheetCard { border-top-left-radius: %1px;"
                                        " border-top-right-radius: %1px; }"
                                        " QFrame#driveSheetCard QLabel { background: transparent; border: none; }")
                             .arg(palette::radius::kCard * 2));
    _body = new QVBoxLayout(_card);
    _body->setContentsMargins(24, 20, 24, 24);
    setContent(_card);
    DriveBackupBloc *bloc = _context.services.drive;
    const DriveBackupState current = bloc ? bloc->state() : DriveBackupState {};
    // Taken from the state at opening, so a sheet opened while a restore is already running still
    // recognises its end.
    _lastStatus = current.status;
    if (bloc)
        connect(bloc, &DriveBackupBloc::stateChanged, this, &DriveRestoreSheet::onState);
    showView(current);
}

// Goes by the view on show and not by the bloc's status; onState resets _shown before closing for
// that reason.
bool DriveRestoreSheet::restoring() const
{
    return _shown == View::restoring;
}

void DriveRestoreSheet::reject()
{
    // While a restore runs the sheet stays: neither Escape nor a click outside closes it.
    if (restoring())
        return;
    OverlayDialog::reject();
}

// Each way of closing that ends here also frees the sheet if it was marked for that. deleteLater
// waits for the event loop, which is needed because done runs inside the sheet's own handlers,
// such as onState or a button's click.
void DriveRestoreSheet::done(int result)
{
    OverlayDialog::done(result);
    if (testAttribute(Qt::WA_DeleteOnClose))
        deleteLater();
}

// Used for both attempts: the first carries no accepted shop, the second the id of the shop the
// user agreed to. It does nothing if the calling screen has gone or there is no bloc.
void DriveRestoreSheet::requestRestore(const QString &fileId, const QString &acceptedOtherShop)
{
    if (!_context.stillShown() || !_context.services.drive)
        return;
    // Remembered because the question about another shop has to repeat the request for the same
    // file, and askAboutOtherShop takes the id from here.
    _restoringFileId = fileId;
    _context.services.drive->add(DriveBackupRestoreEvent { fileId, acceptedOtherShop });
}

void DriveRestoreSheet::askAboutOtherShop(const BackupDescription &file)
{
    // The sheet stays on its list behind the question; nothing was restored.
    const QString fileId = _restoringFileId;
    // The sheet can be closed while the question is open; the pointer then reads null and the
    // answer is dropped.
    const QPointer<DriveRestoreSheet> sheet(this);
    // The file id and shop id are copied into the continuation, since the description belongs to a
    // state that may be gone by the time the user answers. Agreement sends the same file again,
    // now with that shop accepted.
    confirmOtherShopRestore(_context, file, true)
        .then(lifetimeSafeContext(), [sheet, fileId, shop = file.shopId](bool agreed) {
            if (agreed && sheet)
                sheet->requestRestore(fileId, shop);
        });
}

void DriveRestoreSheet::onState(const DriveBackupState &state)
{
    // Stores the new status and yields the old one in a single step, ahead of the early returns
    // below, so no path leaves _lastStatus behind.
    const DriveStatus previous = std::exchange(_lastStatus, state.status);
    // Asked only on the step out of restoring; a later state that still carries the description
    // does not raise the question again.
    if (previous == DriveStatus::restoring && state.otherShopBackup && !state.otherShopBackup->shopId.isEmpty()) {
        // Redrawn before the question, so the sheet has left the restoring view and shows what
        // lies behind the dialog.
        showView(state);
        askAboutOtherShop(*state.otherShopBackup);
        return;
    }
    // Only a restore that was running can end. From loading to error, as when a list request
    // fails, the sheet stays open; from restoring to error it closes.
    const bool ended = previous == DriveStatus::restoring
        && (state.status == DriveStatus::success || state.status == DriveStatus::error);
    if (!ended) {
        showView(state);
        return;
    }
    // The sheet goes first; what follows shows over the calling screen.
    const BackupContext context = _context;
    // From here restoring() is false, so the guard in reject no longer holds the sheet open.
    _shown = View::none;
    // This may schedule the sheet's deletion, so the lines after it work with the copied context
    // and the given state instead of members.
    done(state.status == DriveStatus::success ? Accepted : Rejected);
    // Without the calling screen there is nothing to lay a dialog over, and the reload is skipped
    // too.
    if (!context.stillShown())
        return;
    if (state.status == DriveStatus::success) {
        // Started before the dialog opens, since its default text tells the user that local data
        // has been refreshed.
        reloadAllAppData(context);
        BackupDialogContent told;
        told.objectName = QStringLiteral("restoreSuccessDialog");
        told.icon = QStringLiteral("✔");
        told.iconColour = palette::state::kSuccess;
        told.title = QStringLiteral("Restore Successful");
        told.text = state.successMessage.value_or(
            QStringLiteral("Database restored successfully! Local data has been refreshed."));
        told.buttons
            = { { QStringLiteral("OK"), QStringLiteral("closeOutcomeButton"), palette::state::kSuccessButton, true } };
        BackupDialog::ask(context.screen, std::move(told));
        return;
    }
    BackupDialogContent told;
    told.objectName = QStringLiteral("restoreFailedDialog");
    told.icon = QStringLiteral("✖");
    told.iconColour = palette::state::kError;
    told.title = QStringLiteral("Restore Failed");
    // The bloc's own message is preferred; the general sentence appears only when it gave none.
    told.text = state.errorMessage.value_or(QStringLiteral("An error occurred while restoring the database snapshot."));
    told.buttons = { { QStringLiteral("Close"), QStringLiteral("closeOutcomeButton"), std::nullopt, true } };
    BackupDialog::ask(context.screen, std::move(told));
}

// Rebuilds the view only when its kind or content changed. A running restore takes precedence over
// the list, and the list needs at least a latest candidate.
void DriveRestoreSheet::showView(const DriveBackupState &state)
{
    const DriveRestoreCandidates candidates = DriveRestoreCandidates::of(state.backups);
    const View next = state.status == DriveStatus::restoring ? View::restoring
        : candidates.latest                                  ? View::list
                                                             : View::empty;
    // Only the list has content that varies; the other two views are told apart by their kind
    // alone.
    const QString key = next == View::list ? listKey(candidates) : QString();
    // A state that changes nothing visible, such as the same list reported twice, keeps the
    // widgets and with them the keyboard focus.
    if (next == _shown && key == _shownKey)
        return;
    _shown = next;
    _shownKey = key;
    if (_view) {
        _body->removeWidget(_view);
        // Hidden at once because deleteLater only takes effect in the event loop; until then the
        // old view would lie over the new one. Deleting it directly could destroy a button whose
        // click is still being handled.
        _view->hide();
        _view->deleteLater();
    }
    _view = next == View::restoring ? restoringView() : next == View::list ? listView(candidates) : emptyView();
    _body->addWidget(_view);
    // The new view can have another height, so the card is measured and moved right after the
    // swap.
    place();
    focusFirstButton(_view);
    // The restoring view has no button to take the focus, so the sheet takes it itself; otherwise
    // the focus would be lost with the old view.
    if (next == View::restoring)
        setFocus(Qt::OtherFocusReason);
}

// Has no close button, in keeping with reject, which refuses to close while this view is shown.
QWidget *DriveRestoreSheet::restoringView()
{
    auto *view = new QWidget;
    view->setObjectName(QStringLiteral("driveRestoringView"));
    auto *column = new QVBoxLayout(view);
    column->setContentsMargins(0, 12, 0, 12);
    column->setSpacing(palette::spacing::kMedium);
    column->addWidget(new BusyIndicator(palette::state::kSuccess, 40), 0, Qt::AlignHCenter);
    auto *title = plainLabel(QStringLiteral("Restoring Database..."), QStringLiteral("restoringTitleLabel"), "heading");
    title->setAlignment(Qt::AlignHCenter);
    title->setStyleSheet(QStringLiteral("font-size: %1px;").arg(palette::font::kTitle));
    column->addWidget(title);
    auto *text = plainLabel(QStringLiteral("Downloading and unpacking JSON schemas from Google Drive AppData."),
        QStringLiteral("restoringTextLabel"), "body");
    text->setAlignment(Qt::AlignHCenter);
    column->addWidget(text);
    return view;
}

QWidget *DriveRestoreSheet::emptyView()
{
    auto *view = new QWidget;
    view->setObjectName(QStringLiteral("driveEmptyView"));
    auto *column = new QVBoxLayout(view);
    column->setContentsMargins(0, 8, 0, 0);
    column->setSpacing(palette::spacing::kMedium);
    auto *icon = plainLabel(QStringLiteral("☁"), QStringLiteral("emptyIconLabel"), "faint");
    icon->setAlignment(Qt::AlignHCenter);
    icon->setStyleSheet(QStringLiteral("font-size: %1px;").arg(palette::font::kHeadline * 2));
    column->addWidget(icon);
    auto *title = plainLabel(QStringLiteral("No Cloud Backups Found"), QStringLiteral("emptyTitleLabel"), "heading");
    title->setAlignment(Qt::AlignHCenter);
    title->setStyleSheet(QStringLiteral("font-size: %1px;").arg(palette::font::kTitle));
    column->addWidget(title);
    auto *text = plainLabel(QStringLiteral("No previous backups were found in your Google Drive AppData folder.\nTap "
                                           "\"Sync Now\" to create your first backup."),
        QStringLiteral("emptyTextLabel"), "body");
    text->setAlignment(Qt::AlignHCenter);
    column->addWidget(text);
    auto *buttons = new QHBoxLayout;
    buttons->setSpacing(palette::spacing::kMedium);
    auto *zip = filledButton(
        QStringLiteral("Restore from Local ZIP"), QStringLiteral("restoreLocalZipButton"), palette::brand::kLink);
    // Offers a way to restore that does not depend on Drive having any backup.
    connect(zip, &QPushButton::clicked, this, &DriveRestoreSheet::restoreFromZip);
    buttons->addWidget(zip, 1);
    auto *close = outlineButton(QStringLiteral("Close"), QStringLiteral("closeSheetButton"));
    connect(close, &QPushButton::clicked, this, &DriveRestoreSheet::reject);
    buttons->addWidget(close, 1);
    column->addLayout(buttons);
    return view;
}

// objectName also names the labels and the style selector: "latestSnapshotCard" gives
// "latestSnapshotCardTitleLabel". It therefore has to be valid as a style sheet id. The flag
// latest only picks the wording request for the confirmation; the file is fixed by the item's id.
QWidget *DriveRestoreSheet::snapshotCard(const QString &objectName, const QString &title, bool recommended,
    const DriveBackupItem &item, const QString &button, const QString &buttonName, bool latest)
{
    auto *card = new QFrame;
    card->setObjectName(objectName);
    card->setProperty("role", recommended ? QStringLiteral("successPanel") : QStringLiteral("quietPanel"));
    card->setStyleSheet(
        QStringLiteral("QFrame#%1 { border-radius: %2px; }").arg(objectName).arg(palette::radius::kCard));
    auto *row = new QHBoxLayout(card);
    row->setContentsMargins(14, 12, 14, 12);
    auto *texts = new QVBoxLayout;
    texts->setSpacing(4);
    auto *heading = new QHBoxLayout;
    heading->setSpacing(palette::spacing::kSmall);
    auto *name = plainLabel(title, objectName + QStringLiteral("TitleLabel"), "heading");
    name->setWordWrap(false);
    name->setStyleSheet(QStringLiteral("font-weight: %1;").arg(palette::font::kBold));
    heading->addWidget(name);
    if (recommended) {
        auto *badge = plainLabel(QStringLiteral("RECOMMENDED"), QStringLiteral("recommendedBadgeLabel"));
        badge->setWordWrap(false);
        // This form of arg takes strings only, hence the conversion of both numbers.
        badge->setStyleSheet(
            QStringLiteral("background: %1; color: white; border-radius: 6px; padding: 1px 6px;"
                           " font-size: %2px; font-weight: %3;")
                .arg(palette::css(palette::state::kSuccessButton), QString::number(palette::font::kCaption - 2),
                    QString::number(palette::font::kBold)));
        heading->addWidget(badge);
    }
    heading->addStretch();
    texts->addLayout(heading);
    texts->addWidget(plainLabel(snapshotLine(item), objectName + QStringLiteral("LineLabel"), "body"));
    row->addLayout(texts, 1);
    auto *restore = recommended ? filledButton(button, buttonName, palette::state::kSuccessButton)
                                : outlineButton(button, buttonName);
    // Copied because item refers to candidates that live only as long as showView; the click comes
    // much later.
    const QString fileId = item.id;
    connect(restore, &QPushButton::clicked, this, [this, fileId, latest] {
        const BackupContext context = _context;
        const QPointer<DriveRestoreSheet> sheet(this);
        // Nothing is requested until the user confirms, and only if the sheet still exists by
        // then. No shop is accepted in this first attempt, so a backup of another shop comes back
        // as a question.
        confirmRestoreDialog(context, latest).then(lifetimeSafeContext(), [sheet, fileId](bool confirmed) {
            if (confirmed && sheet)
                sheet->requestRestore(fileId, QString());
        });
    });
    row->addWidget(restore, 0, Qt::AlignVCenter);
    return card;
}

// Needs candidates.latest to be set, since it is dereferenced below unchecked; showView chooses
// this view only in that case. The previous card is optional.
QWidget *DriveRestoreSheet::listView(const DriveRestoreCandidates &candidates)
{
    auto *view = new QWidget;
    view->setObjectName(QStringLiteral("driveListView"));
    auto *column = new QVBoxLayout(view);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(palette::spacing::kMedium);
    auto *header = new QHBoxLayout;
    auto *title = plainLabel(QStringLiteral("Drive Disaster Recovery"), QStringLiteral("sheetTitleLabel"), "heading");
    title->setStyleSheet(QStringLiteral("font-size: %1px;").arg(palette::font::kTitle));
    header->addWidget(title, 1);
    auto *close = outlineButton(QStringLiteral("✕"), QStringLiteral("closeSheetButton"));
    close->setToolTip(QStringLiteral("Close"));
    close->setAccessibleName(QStringLiteral("Close"));
    close->setFixedWidth(44);
    connect(close, &QPushButton::clicked, this, &DriveRestoreSheet::reject);
    header->addWidget(close);
    column->addLayout(header);
    column->addWidget(plainLabel(
        QStringLiteral("1-Click restore replaces your current local database with a validated Google Drive snapshot."),
        QStringLiteral("sheetIntroLabel"), "body"));
    column->addWidget(snapshotCard(QStringLiteral("latestSnapshotCard"), QStringLiteral("Latest Primary Snapshot"),
        true, *candidates.latest, QStringLiteral("Restore Now"), QStringLiteral("restoreLatestButton"), true));
    if (candidates.previous)
        column->addWidget(snapshotCard(QStringLiteral("previousSnapshotCard"),
            QStringLiteral("Previous Rolling Snapshot"), false, *candidates.previous,
            QStringLiteral("Restore Fallback"), QStringLiteral("restoreFallbackButton"), false));
    auto *zipRow
        = new QPushButton(buttonText(QStringLiteral("⤒  Restore from Downloaded ZIP File\n"
                                                    "     Select a backup ZIP downloaded from Chrome or computer")));
    zipRow->setObjectName(QStringLiteral("restoreZipRowButton"));
    zipRow->setProperty("role", QStringLiteral("quiet"));
    // In a dialog an auto-default button that has the focus is pressed by Enter, not just by
    // Space.
    zipRow->setAutoDefault(true);
    zipRow->setStyleSheet(QStringLiteral("text-align: left; padding: 10px 14px;"));
    connect(zipRow, &QPushButton::clicked, this, &DriveRestoreSheet::restoreFromZip);
    column->addWidget(zipRow);
    return view;
}

void DriveRestoreSheet::restoreFromZip()
{
    // Copied before the sheet closes, because closing may schedule its deletion while the ZIP flow
    // goes on over the calling screen.
    const BackupContext context = _context;
    reject();
    restoreFromLocalZipFile(context);
}

// Fits the card into the area: at most kMaxWidth wide and at least 48 pixels short of the full
// height. For an area 700 high, a card that wants 900 gets 652 and one that wants 400 keeps 400.
// heightForWidth gives -1 where height does not depend on width, and the size hint is used then.
QSize DriveRestoreSheet::contentSize(QSize area) const
{
    const int width = qMax(0, qMin(kMaxWidth, area.width()));
    const int height = _card->heightForWidth(width);
    return QSize(width, qMin(height > 0 ? height : _card->sizeHint().height(), qMax(0, area.height() - 48)));
}

void DriveRestoreSheet::place()
{
    // Brings the layout up to date first; after a swap of views the measurements could otherwise
    // still be those of the old one.
    _card->layout()->activate();
    const QSize wanted = contentSize(size());
    // Centred across and flush with the bottom edge: in a sheet of 1000 by 800, a card of 600 by
    // 500 is placed at x 200, y 300.
    _card->setGeometry(QRect(QPoint((width() - wanted.width()) / 2, height() - wanted.height()), wanted));
}

void DriveRestoreSheet::resizeEvent(QResizeEvent *event)
{
    OverlayDialog::resizeEvent(event);
    // Runs after the base class, so the position set here is the one that stands.
    place();
}

} // namespace tarvello
