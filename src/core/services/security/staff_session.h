// Who is at the counter of this PC: the owner or one staff member, and what that person
// may open and see.
#pragma once

#include "core/models/team_member.h"

#include <QtCore/QObject>
#include <QtCore/QString>

#include <optional>

namespace tarvello {

class TeamService;

// One per process (instance()), used from the UI thread.
//
// The owner holds every right. A member holds the flags of their permission map, read
// afresh from the staff service on every change of its list: narrowed rights apply at
// once, and a member who is blocked or removed (here or by a list from the backend) is
// signed out at once (revoked()). Signed out, nobody holds any right; the route guard then
// admits only the lock screen, where the next person signs in.
class StaffSession final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(StaffSession)

public:
    enum class Who { Owner, Member, Nobody };

    // The permission keys a member's map holds.
    static inline const QString kViewPos = QStringLiteral("can_view_pos");
    static inline const QString kViewInventory = QStringLiteral("can_view_inventory");
    static inline const QString kEditInventory = QStringLiteral("can_edit_inventory");
    static inline const QString kViewPurchasePrice = QStringLiteral("can_view_purchase_price");
    static inline const QString kViewFinancials = QStringLiteral("can_view_financials");
    static inline const QString kViewContacts = QStringLiteral("can_view_contacts");
    static inline const QString kViewReports = QStringLiteral("can_view_reports");
    static inline const QString kManageSettings = QStringLiteral("can_manage_settings");

    static StaffSession &instance();

    // A session of its own (tests) following `team`; the owner's at first.
    explicit StaffSession(TeamService *team, QObject *parent = nullptr);

    Who who() const { return _who; }
    bool isOwner() const { return _who == Who::Owner; }
    bool isMember() const { return _who == Who::Member; }
    bool isSignedOut() const { return _who == Who::Nobody; }
    // The signed-in member as last read, or nothing.
    std::optional<TeamMember> member() const { return _member; }
    // The name the home screen greets: the member's, or empty for the owner.
    QString memberName() const { return _member ? _member->name : QString(); }

    // Whether the person signed in holds `key`: the owner always, a member by their map
    // (a key missing from it reads as its default), nobody never.
    bool allows(const QString &key) const;

    void signInOwner();
    // Refused (false, nothing changes) for a member who is inactive or has no PIN of
    // their own. The caller has checked the member's PIN.
    bool signInMember(const TeamMember &member);
    // Back to nobody (switch user, or a member revoked).
    void signOut();

    // Tests: back to the owner's session as at a fresh start.
    void resetForTests();

Q_SIGNALS:
    // After every change of who is signed in or of their rights.
    void changed();
    // A signed-in member was blocked or removed and is signed out.
    void revoked(const QString &memberName);

private:
    void followTeam();

    TeamService *_team = nullptr;
    Who _who = Who::Owner;
    std::optional<TeamMember> _member;
};

} // namespace tarvello
