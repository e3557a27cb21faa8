// "Master Reset: Clear All Data?": the typed confirmation before every business record is
// wiped, and the wait for the wipe to finish.
#pragma once

#include "core/presentation/widgets/overlay_dialog.h"

#include <QtCore/QMetaObject>

class QLabel;
class QLineEdit;
class QPushButton;

namespace tarvello {

class BusyButton;
class SettingsBloc;

class MasterResetDialog final : public OverlayDialog
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(MasterResetDialog)

public:
    static const QString &confirmationPhrase();
    // Whether `typed`, without surrounding blanks, is the phrase exactly (letter case too).
    static bool isConfirmation(const QString &typed);

    // Over the window of `context`. "Confirm Reset" sends ResetAllData to `settings` and
    // waits for the holder to finish; the dialog closes once it has (accepted) and raises
    // resetFinished. Cancel, Escape or a click outside close it (rejected) unless a reset
    // is running.
    MasterResetDialog(QWidget *context, SettingsBloc *settings);
    ~MasterResetDialog() override;

    bool isResetting() const { return _resetting; }
    void confirm();
    void reject() override;

Q_SIGNALS:
    // The reset has finished: `error` is empty when the records were deleted, else the
    // holder's message ("Failed to reset all data: ...").
    void resetFinished(const QString &error);

protected:
    QSize contentSize(QSize area) const override;

private:
    void finish();

    SettingsBloc *_settings = nullptr;
    QLineEdit *_field = nullptr;
    QPushButton *_cancel = nullptr;
    BusyButton *_confirm = nullptr;
    bool _resetting = false;
    QString _error;
    QMetaObject::Connection _onError;
    QMetaObject::Connection _onIdle;
};

} // namespace tarvello
