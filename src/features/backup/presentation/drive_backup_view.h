// The Google Drive tab of the backup card: the not-connected (or paused) view and the
// connected view, following the application's Drive holder.
#pragma once

#include "core/net/async_task.h"
#include "features/backup/domain/drive_backup_state.h"
#include "features/backup/presentation/backup_context.h"

#include <QtWidgets/QWidget>

#include <functional>
#include <optional>

class QLabel;
class QPushButton;
class QStackedWidget;
class QToolButton;

namespace tarvello {

class ButtonSpinner;

// Sends the holder connect, disconnect and list requests and turns each of its new
// outcomes into a floating message: a red one for an error (silent for a cancelled or
// closed sign-in), a green one for a success, after reloading the shared holders when the
// success is a restore's.
class DriveBackupView final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(DriveBackupView)

public:
    // `context` gives the card's context (its screen and services) when a flow starts.
    explicit DriveBackupView(std::function<BackupContext()> context, QWidget *parent = nullptr);
    ~DriveBackupView() override;

    // Draws the view of the holder's current state.
    void refresh();

private:
    void onState(const DriveBackupState &state);
    void announce(const DriveBackupState &state);
    Async<void> runConnect();
    Async<void> runDriveSync();
    Async<void> runDisconnect();
    void restoreFromDrive();
    DriveBackupState state() const;
    QWidget *buildNotConnectedView();
    QWidget *buildConnectedView();

    std::function<BackupContext()> _context;
    std::optional<DriveBackupState> _announced; // the last state whose messages were shown
    bool _driveSync = false;

    QStackedWidget *_views = nullptr;
    QWidget *_pausedBanner = nullptr;
    QLabel *_pausedText = nullptr;
    QPushButton *_connect = nullptr;
    ButtonSpinner *_connectSpinner = nullptr;
    QLabel *_email = nullptr;
    QLabel *_lastBackup = nullptr;
    QWidget *_sizeColumn = nullptr;
    QLabel *_size = nullptr;
    QPushButton *_syncDrive = nullptr;
    ButtonSpinner *_syncSpinner = nullptr;
};

} // namespace tarvello
