// Who is at the counter: the owner's rights, a member's, nobody's, and a member the staff
// list blocks, removes or narrows while they are signed in.
#include "core/platform/platform_services.h"
#include "core/platform/secure_store.h"
#include "core/services/security/staff_session.h"
#include "core/services/team_service.h"
#include "core/utils/pin_hash.h"
#include "support/test_support.h"

#include <QtTest/QSignalSpy>

using namespace tarvello;

namespace {

// Tests a StaffSession without a window, against a TeamService made for each test. The tests build
// their members with sessionMember, most save them to the service, and then sign them in. Later
// saves, a block or a removal go only to the service, and the session has to follow by itself; its
// state, its allows() answers and its signals show whether it did. The session is given a plain
// pointer to the service, so it is made after it and destroyed before it.
TeamMember sessionMember(const QString &id, bool active = true)
{
    TeamMember member;
    member.id = id;
    member.name = QStringLiteral("Meena");
    member.pin = pin_hash::make(QStringLiteral("1357"));
    member.isActive = active;
    return member;
}

class StaffSessionTest : public test::PlatformTest
{
protected:
    void SetUp() override
    {
        PlatformTest::SetUp();
        // Kept in memory and installed before the service is made, so the service finds this store
        // from the start.
        platform::setSecureStore(std::make_shared<MemorySecureStore>());
        team = std::make_unique<TeamService>(TeamAccount {});
        session = std::make_unique<StaffSession>(team.get());
    }
    void TearDown() override
    {
        session.reset();
        team.reset();
        PlatformTest::TearDown();
    }
    std::unique_ptr<TeamService> team;
    std::unique_ptr<StaffSession> session;
};

TEST_F(StaffSessionTest, TheOwnerHoldsEveryRightAndNobodyNone)
{
    // A new session starts as the owner's, without any sign-in.
    EXPECT_TRUE(session->isOwner());
    EXPECT_TRUE(session->allows(StaffSession::kViewPurchasePrice));
    // The owner is allowed even a key no list knows; a member is refused the same key in the next
    // test.
    EXPECT_TRUE(session->allows(QStringLiteral("a_key_of_its_own")));
    session->signOut();
    EXPECT_TRUE(session->isSignedOut());
    EXPECT_FALSE(session->allows(StaffSession::kViewPos));
}

TEST_F(StaffSessionTest, AMemberHoldsTheFlagsOfTheirMapAndTheDefaultsOfMissingKeys)
{
    TeamMember member = sessionMember(QStringLiteral("stf_1"));
    // Starts from an empty map, so every key not set below is really missing and its default has
    // to answer.
    member.permissions = TeamPermissions();
    member.permissions.set(StaffSession::kViewReports, true);
    member.permissions.set(StaffSession::kViewPos, false);
    team->saveMember(member);
    ASSERT_TRUE(session->signInMember(member));

    EXPECT_TRUE(session->allows(StaffSession::kViewReports));
    EXPECT_FALSE(session->allows(StaffSession::kViewPos));
    EXPECT_TRUE(session->allows(StaffSession::kViewInventory)); // missing: default true
    EXPECT_FALSE(session->allows(StaffSession::kViewPurchasePrice)); // missing: default false
    EXPECT_FALSE(session->allows(QStringLiteral("a_key_of_its_own")));
}

TEST_F(StaffSessionTest, ABlockedOrPinlessMemberCannotSignIn)
{
    EXPECT_FALSE(session->signInMember(sessionMember(QStringLiteral("stf_1"), false)));
    // The map has no PIN, so the member gets the default staff PIN and hasOwnPin stays false,
    // which is what sign-in refuses.
    TeamMember pinless = TeamMember::fromMap(JsonMap::object({ { "id", "stf_2" }, { "status", "active" } }));
    EXPECT_EQ(pinless.pin, TeamMember::defaultStaffPin());
    EXPECT_FALSE(pinless.hasOwnPin);
    EXPECT_FALSE(session->signInMember(pinless));
    // A refused sign-in leaves the session as it was, here the owner's.
    EXPECT_TRUE(session->isOwner());
}

TEST_F(StaffSessionTest, BlockingOrRemovingTheSignedInMemberSignsThemOut)
{
    for (const bool remove : { false, true }) {
        const TeamMember member = sessionMember(QStringLiteral("stf_1"));
        // In the second round this saves an active member over the one blocked in the first, so
        // the same id can sign in again.
        team->saveMember(member);
        ASSERT_TRUE(session->signInMember(member));
        // Made anew in each round, so the count of 1 belongs to that round alone.
        QSignalSpy revoked(session.get(), &StaffSession::revoked);

        if (remove)
            team->deleteMember(member.id);
        else
            team->toggleActive(member.id);

        EXPECT_TRUE(session->isSignedOut()) << remove;
        ASSERT_EQ(revoked.count(), 1) << remove;
        EXPECT_EQ(revoked.at(0).at(0).toString(), QStringLiteral("Meena"));
        session->signInOwner();
    }
}

TEST_F(StaffSessionTest, NarrowedRightsApplyAtOnce)
{
    TeamMember member = sessionMember(QStringLiteral("stf_1"));
    member.permissions.set(StaffSession::kViewReports, true);
    team->saveMember(member);
    ASSERT_TRUE(session->signInMember(member));
    // Made after the sign-in, so the single change it counts comes from the save.
    QSignalSpy changed(session.get(), &StaffSession::changed);

    member.permissions.set(StaffSession::kViewReports, false);
    team->saveMember(member);

    EXPECT_EQ(changed.count(), 1);
    EXPECT_TRUE(session->isMember());
    EXPECT_FALSE(session->allows(StaffSession::kViewReports));
}

} // namespace
