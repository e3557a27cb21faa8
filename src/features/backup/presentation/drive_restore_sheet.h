// The Drive restore sheet: the latest and the previous Drive snapshot, each restored
// through the Drive holder, and the way to a backup ZIP on disk.
#pragma once

#include "features/backup/data/drive_backup_item.h"
#include "features/backup/domain/drive_backup_state.h"
#include "features/backup/presentation/backup_context.h"

#include "core/presentation/widgets/overlay_dialog.h"

#include <QtCore/QList>

#include <optional>

class QVBoxLayout;

namespace tarvello {

// The two snapshots the sheet offers, from the holder's list (newest first).
struct DriveRestoreCandidates
{
    static constexpr const char *kLiveName = "dodivur_udazir.zip";
    static constexpr const char *kPreviousName = "vedurir_odezeriz.zip";

    // The live snapshot, else the newest file; none for an empty list.
    std::optional<DriveBackupItem> latest;
    // The kept previous snapshot, else the second file when it is not the latest.
    std::optional<DriveBackupItem> previous;

    static DriveRestoreCandidates of(const QList<DriveBackupItem> &backups);
};

// A sheet that rises from the bottom of the window and follows the holder: restoring (no
// way to close it then), empty, or the list. It closes itself when a restore it showed
// ends, then says how the restore went over the calling screen.
class DriveRestoreSheet final : public OverlayDialog
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(DriveRestoreSheet)

public:
    static constexpr int kMaxWidth = 620;

    explicit DriveRestoreSheet(BackupContext context);

    void reject() override;
    void done(int result) override;

protected:
    QSize contentSize(QSize area) const override;
    void resizeEvent(QResizeEvent *event) override;

private:
    enum class View { none, restoring, empty, list };

    void onState(const DriveBackupState &state);
    // Sends the restore of `fileId` to the Drive holder, with the other shop the user
    // agreed to (empty: none).
    void requestRestore(const QString &fileId, const QString &acceptedOtherShop);
    void askAboutOtherShop(const BackupDescription &file);
    void showView(const DriveBackupState &state);
    QWidget *restoringView();
    QWidget *emptyView();
    QWidget *listView(const DriveRestoreCandidates &candidates);
    QWidget *snapshotCard(const QString &objectName, const QString &title, bool recommended,
        const DriveBackupItem &item, const QString &button, const QString &buttonName, bool latest);
    void restoreFromZip();
    void place();
    bool restoring() const;

    BackupContext _context;
    QWidget *_card = nullptr;
    QVBoxLayout *_body = nullptr;
    QWidget *_view = nullptr;
    View _shown = View::none;
    QString _shownKey; // what the list view shows, to redraw only on a change
    DriveStatus _lastStatus = DriveStatus::initial;
    QString _restoringFileId; // the file of the restore this sheet last asked for
};

} // namespace tarvello
