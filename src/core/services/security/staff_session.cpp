// The counter's session: the owner or one staff member.
#include "core/services/security/staff_session.h"

#include "core/services/team_service.h"

#include <QtCore/QLoggingCategory>

#include <algorithm>

namespace tarvello {
namespace {

// Holds one sign-in state, the kind of person and, for a member, a copy of their record. The
// sign-in and sign-out methods set both before they emit changed(), so a listener sees a
// consistent pair. Each change of the staff list leads to followTeam(), which refreshes the copy
// or ends the session.
Q_LOGGING_CATEGORY(lcStaffSession, "tarvello.staff-session")

} // namespace

StaffSession &StaffSession::instance()
{
    // Created on first use and never deleted, so no destructor runs at exit.
    static StaffSession *session = new StaffSession(&TeamService::instance());
    return *session;
}

StaffSession::StaffSession(TeamService *team, QObject *parent)
    : QObject(parent)
    , _team(team)
{
    if (_team)
        connect(_team, &TeamService::changed, this, &StaffSession::followTeam);
}

bool StaffSession::allows(const QString &key) const
{
    switch (_who) {
    case Who::Owner:
        return true;
    case Who::Nobody:
        return false;
    case Who::Member:
        break;
    }
    // Two fallbacks: a key missing from the member's map takes its default, and a key unknown
    // there too is refused.
    return _member->permissions.value(key, TeamMember::defaultPermissions().value(key, false));
}

void StaffSession::signInOwner()
{
    _who = Who::Owner;
    _member.reset();
    qCDebug(lcStaffSession) << "StaffSession.signInOwner: the owner is at the counter";
    Q_EMIT changed();
}

bool StaffSession::signInMember(const TeamMember &member)
{
    if (!member.isActive || !member.hasOwnPin)
        return false;
    _who = Who::Member;
    _member = member;
    qCDebug(lcStaffSession) << "StaffSession.signInMember:" << member.id << "is at the counter";
    Q_EMIT changed();
    return true;
}

void StaffSession::signOut()
{
    _who = Who::Nobody;
    _member.reset();
    Q_EMIT changed();
}

void StaffSession::resetForTests()
{
    _who = Who::Owner;
    _member.reset();
}

void StaffSession::followTeam()
{
    if (_who != Who::Member || !_team)
        return;
    // Copied first because signOut() clears _member, and revoked() still needs the name.
    const QString id = _member->id;
    const QString name = _member->name;
    const QList<TeamMember> members = _team->members();
    const auto found
        = std::find_if(members.cbegin(), members.cend(), [&id](const TeamMember &member) { return member.id == id; });
    // An account switch empties the list for a moment; the member is gone all the same.
    if (found == members.cend() || !found->isActive) {
        qCDebug(lcStaffSession) << "StaffSession: member" << id << "was blocked or removed; signed out";
        signOut();
        Q_EMIT revoked(name);
        return;
    }
    // Only a change of rights or name is passed on; a list change that touches neither emits
    // nothing.
    if (found->permissions == _member->permissions && found->name == name)
        return;
    _member = *found;
    Q_EMIT changed();
}

} // namespace tarvello
