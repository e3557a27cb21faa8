// The sheet that adds or edits one staff member, with the e-mail code check, and the
// dialog that removes a member.
#pragma once

#include "core/models/team_member.h"
#include "core/presentation/widgets/overlay_dialog.h"

#include <QtGui/QColor>

#include <functional>
#include <optional>

class QAction;
class QLabel;
class QLineEdit;
class QPushButton;
class QVBoxLayout;

namespace tarvello {

class BusyButton;
class TeamService;
class ToggleSwitch;

// Shows a transient message on the staff page (when it is still open): text, colour, ms.
using TeamMessage = std::function<void(const QString &text, const QColor &colour, int ms)>;

// One permission row of the form: its key, the value a missing key reads as, and whether
// the switch is worded as a lock (on while the permission is false).
struct TeamPermissionRow
{
    const char *key;
    const char *label;
    const char *subtitle;
    bool missingReadsAs;
    bool inverted;
};

// The rises-from-the-bottom form. Its state lives as long as it is open; closing it by the
// close button, Escape or a click outside drops every change. Saving checks the name, the
// e-mail and the PIN, stores the member through the service and closes; a second press
// while the save waits does nothing.
class MemberFormSheet final : public OverlayDialog
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(MemberFormSheet)

public:
    MemberFormSheet(QWidget *context, TeamService &service, std::optional<TeamMember> editing, TeamMessage message);

    static const QList<TeamPermissionRow> &permissionRows();
    // The member the form would save now (id and times as saving gives them).
    TeamMember memberFromForm() const;
    bool emailVerified() const { return _verified; }
    bool codeSent() const { return _codeSent; }
    QString role() const { return _role; }

    void save();
    // Stores and posts the member whose PIN is already hashed (`typedPin`: its digits).
    void submit(const TeamMember &member, const std::optional<QString> &typedPin);
    void sendCode();
    void verifyCode();

protected:
    QSize contentSize(QSize area) const override;
    void resizeEvent(QResizeEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    void build();
    void refresh();
    void placeSheet();
    QWidget *permissionRow(const TeamPermissionRow &row);

    TeamService &_service;
    std::optional<TeamMember> _editing;
    TeamMessage _message;
    QString _newId;

    QString _role;
    bool _verified = false;
    bool _sendingCode = false;
    bool _checkingCode = false;
    bool _codeSent = false;
    bool _pinHidden = true;
    bool _saving = false;
    TeamPermissions _permissions;

    QLineEdit *_name = nullptr;
    QLineEdit *_email = nullptr;
    QAction *_emailCheck = nullptr;
    QLabel *_verifiedBadge = nullptr;
    BusyButton *_sendCode = nullptr;
    QWidget *_codeBox = nullptr;
    QLineEdit *_code = nullptr;
    BusyButton *_verify = nullptr;
    QLineEdit *_pin = nullptr;
    QPushButton *_pinEye = nullptr;
    QLineEdit *_phone = nullptr;
    QList<QPushButton *> _roleChips;
    QList<std::pair<const TeamPermissionRow *, ToggleSwitch *>> _switches;
    BusyButton *_saveButton = nullptr;
};

// "Remove <name>?": Cancel closes it; Remove (pressed once) removes the member through the
// service, closes and tells the page.
class StaffRemovalDialog final : public OverlayDialog
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(StaffRemovalDialog)

public:
    StaffRemovalDialog(QWidget *context, TeamService &service, TeamMember member, TeamMessage message);

    void remove();

protected:
    QSize contentSize(QSize area) const override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    TeamService &_service;
    TeamMember _member;
    TeamMessage _message;
    BusyButton *_removeButton = nullptr;
    bool _removing = false;
};

} // namespace tarvello
