// The owner's staff page: the banner, the owner card, the figures and one card per staff
// member, with the add/edit form sheet and the removal dialog.
#pragma once

#include "core/models/team_member.h"
#include "features/teams/presentation/member_form_sheet.h"

#include <QtCore/QPointer>
#include <QtWidgets/QWidget>

#include <functional>
#include <optional>

class QPushButton;
class QScrollArea;
class QVBoxLayout;

namespace tarvello {

class AppLockService;

class TeamService;

class TeamManagementScreen final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TeamManagementScreen)

public:
    struct Deps
    {
        TeamService *service = nullptr; // required; outlives the page
        std::function<QString()> userName; // "User" when none
        std::function<QString()> businessName; // "My Store" when none
        // A transient message over the page's window.
        std::function<void(const QString &text, const QColor &colour, int ms)> showMessage;
        // The master lock staff sign in through; when active staff exist without it, the
        // page asks the owner to set a master PIN. Null: never asked (tests of the list).
        AppLockService *lock = nullptr;
    };

    // The tint and ink of a role's initials circle and tag.
    struct RoleColours
    {
        QRgb tint;
        QRgb ink;
    };

    explicit TeamManagementScreen(Deps deps, QWidget *parent = nullptr);
    ~TeamManagementScreen() override;

    // The first characters of the first two single-space parts of the trimmed name,
    // upper-cased; "ST" for an empty name.
    static QString initialsOf(const QString &name);
    static RoleColours roleColours(const QString &role);

    // Reads the staff list again (F5 does the same).
    void loadData();
    // Opens the form sheet, for a new member when none is given.
    void showMemberForm(const std::optional<TeamMember> &member = std::nullopt);
    void confirmDelete(const TeamMember &member);
    void toggleMember(const TeamMember &member);
    void askForMasterLock();

    MemberFormSheet *formSheet() const { return _sheet; }
    StaffRemovalDialog *removalDialog() const { return _removal; }

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void rebuild();
    QWidget *buildBanner();
    QWidget *buildOwnerCard();
    QWidget *buildFigures();
    QWidget *buildEmptyCard();
    QWidget *buildMemberCard(const TeamMember &member);
    void placeFloatingButton();
    TeamMessage messenger();

    Deps _deps;
    bool _loading = true;
    QScrollArea *_scroll = nullptr;
    QWidget *_list = nullptr;
    QVBoxLayout *_listLayout = nullptr;
    QPushButton *_fab = nullptr;
    QPointer<MemberFormSheet> _sheet;
    QPointer<StaffRemovalDialog> _removal;
    QPointer<QDialog> _lockPrompt;
};

} // namespace tarvello
