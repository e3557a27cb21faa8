// The staff member Ravi at the counter: the one member the screen tests sign in to see
// what a member's rights open and hide.
#pragma once

#include "core/models/team_member.h"
#include "core/services/security/staff_session.h"

#include <initializer_list>
#include <utility>

namespace tarvello::test {

using StaffRights = std::initializer_list<std::pair<QString, bool>>;

// Ravi ("stf_1"): active, with a PIN of his own, his map holding only `rights` (a key
// missing from it reads as its default).
inline TeamMember memberRavi(StaffRights rights = {})
{
    TeamMember ravi;
    ravi.id = QStringLiteral("stf_1");
    ravi.name = QStringLiteral("Ravi");
    ravi.isActive = true;
    ravi.hasOwnPin = true;
    for (const auto &[key, allowed] : rights)
        ravi.permissions.set(key, allowed);
    return ravi;
}

// Signs Ravi in with `rights`; false when the session refuses him.
[[nodiscard]] inline bool signInRavi(StaffRights rights = {})
{
    return StaffSession::instance().signInMember(memberRavi(rights));
}

// Puts the owner back at the counter as at a fresh start when it goes out of scope, so a
// failed check leaves no member signed in for the next test.
struct OwnerAgain
{
    OwnerAgain() = default;
    OwnerAgain(const OwnerAgain &) = delete;
    OwnerAgain &operator=(const OwnerAgain &) = delete;
    ~OwnerAgain() { StaffSession::instance().resetForTests(); }
};

} // namespace tarvello::test
