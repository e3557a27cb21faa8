// The staff service against the loopback backend double: the local copy and its move out
// of the preferences, the backend mirror and its failures, accounts, and the e-mail codes.
#include "fake_outside_services.h"

#include "core/config/config_values.h"
#include "core/platform/platform_services.h"
#include "core/platform/preference_store.h"
#include "core/platform/secure_store.h"
#include "core/services/security/staff_session.h"
#include "core/services/team_service.h"
#include "core/utils/pin_hash.h"
#include "support/test_support.h"

#include <QtTest/QSignalSpy>
#include <QtTest/QTest>

#include <nlohmann/json.hpp>

#include <memory>

namespace tarvello::test {
namespace {

using Json = FakeOutsideServices::Json;

// Polls the future while running the event loop, so replies delivered through that loop can finish
// it. The limit is 30000 ms, and an overrun is recorded with EXPECT because a function that
// returns a value cannot use ASSERT. After an overrun result() still blocks until the future
// finishes.
template<typename T> T awaitResult(QFuture<T> future)
{
    const bool finished = QTest::qWaitFor([&] { return future.isFinished(); }, 30000);
    EXPECT_TRUE(finished) << "the operation never finished";
    return future.result();
}

TeamMember member(const QString &id, const QString &name, bool active = true)
{
    TeamMember m;
    m.id = id;
    m.name = name;
    m.email = id + QStringLiteral("@shop.in");
    m.pin = QStringLiteral("4821");
    m.isActive = active;
    m.createdAt = QDateTime(QDate(2026, 3, 1), QTime(9, 30));
    return m;
}

// Keeps the order of the list, so comparing the result checks positions as well as membership.
QStringList idsOf(const QList<TeamMember> &members)
{
    QStringList ids;
    for (const TeamMember &m : members)
        ids.append(m.id);
    return ids;
}

// Parses with exceptions off: a body that is not JSON gives a discarded value instead of throwing
// out of the test.
Json bodyOf(const FakeOutsideServices::Request &request)
{
    return Json::parse(request.body, nullptr, false);
}

// Holds two accounts, in-memory stores and a service that reads its account through callbacks. A
// test switches account by assigning current and then calling accountChanged(); the service itself
// is not rebuilt for that.
class TeamServiceTest : public PlatformTest
{
protected:
    // What the account callbacks report. A default-constructed value has three empty strings,
    // which is how a test signs out.
    struct Signed
    {
        QString uid;
        QString email;
        QString token;
    };

    void SetUp() override
    {
        PlatformTest::SetUp();
        // Overrides left by an earlier test go before the backend double is put in place for the
        // configuration.
        config::clearOverrides();
        backend = std::make_unique<FakeOutsideServices>();
        backend->useForConfiguration();
        secure = std::make_shared<MemorySecureStore>();
        platform::setSecureStore(secure);
        preferences = std::make_shared<MemoryPreferenceStore>();
        platform::setPreferences(preferences);

        a = signUp("asha@shop.in");
        b = signUp("bala@other.in");
        current = a;
        TeamAccount &account = teamAccount;
        // The callbacks read current when they are called, not when they are set, so a later
        // assignment to current or to its token takes effect in the same service.
        account.accountId = [this] { return current.uid; };
        account.email = [this] { return current.email; };
        account.businessName = [] { return QStringLiteral("Asha Stores"); };
        account.idToken = [this] {
            // An empty token is reported as no token at all, through a future that has already
            // finished. Clearing current.token is therefore enough to simulate a missing token.
            return QtFuture::makeReadyFuture(
                current.token.isEmpty() ? std::optional<QString>() : std::optional<QString>(current.token));
        };
        service = std::make_unique<TeamService>(account);
    }
    void TearDown() override
    {
        // The service goes before the backend it talks to, while the fixture members used by its
        // callbacks still exist.
        service.reset();
        backend.reset();
        config::clearOverrides();
        PlatformTest::TearDown();
    }

    // Registers the account with the backend double and keeps the first of the issued tokens.
    // Tests later compare the Bearer header with this same token, and the double uses it to tell
    // whose staff a request concerns.
    Signed signUp(const std::string &email)
    {
        const std::string uid = backend->addAccount(email, "secret-pass", "Owner", true);
        return { QString::fromStdString(uid), QString::fromStdString(email),
            QString::fromStdString(backend->issueTokens(uid).first) };
    }
    // The per-account key is the storage key, an underscore and the account's uid. The bare
    // storage key holds a copy that belongs to no account.
    QString keyOf(const Signed &account) const { return TeamService::kStorageKey + QLatin1Char('_') + account.uid; }
    // Reads the secure store directly, past the service's own list, to show what was really
    // written. A missing entry and a stored "[]" both come back empty here, so a test that must
    // tell them apart reads the raw text. Text that is not JSON makes the parse throw.
    QList<TeamMember> stored(const Signed &account) const
    {
        const std::optional<QString> text = secure->read(keyOf(account));
        QList<TeamMember> members;
        if (!text)
            return members;
        for (const Json &element : Json::parse(text->toStdString()))
            members.append(TeamMember::fromMap(element));
        return members;
    }
    // Writes the members as given, without going through the service, so a clear PIN from member()
    // lands in the store unhashed and the next load has to deal with it.
    void storeLocal(const Signed &account, const QList<TeamMember> &members)
    {
        Json array = Json::array();
        for (const TeamMember &m : members)
            array.push_back(m.toMap());
        secure->write(keyOf(account), QString::fromStdString(array.dump()));
    }
    // Waits for the list request of a load and its reply to be handled.
    void settleListRequest(size_t requests = 1)
    {
        // The count runs from the start of the test, not from the last call, so a test passes 2
        // when it waits for a second list request. A failed ASSERT here leaves only this helper;
        // the test goes on.
        ASSERT_TRUE(QTest::qWaitFor([&] { return backend->count(FakeOutsideServices::staffListPath) >= requests; }));
        // The count shows that the request reached the backend, not that the service has handled
        // the reply, hence the extra 300 ms with the event loop running.
        QTest::qWait(300);
    }

    std::unique_ptr<FakeOutsideServices> backend;
    // Shared with the platform layer, so a test sees what the service wrote and can prepare
    // entries before a load. It also outlives a single service, which lets a second one start from
    // the same stored state.
    std::shared_ptr<MemorySecureStore> secure;
    std::shared_ptr<MemoryPreferenceStore> preferences;
    Signed a;
    Signed b;
    Signed current;
    // Kept beside the service so that a test can build another TeamService over the same callbacks
    // and stores.
    TeamAccount teamAccount;
    std::unique_ptr<TeamService> service;
};

TEST_F(TeamServiceTest, OlderPreferenceListsMoveIntoTheSecureStore)
{
    // An empty list under the newer preference key must not hide the two members under the older
    // one.
    preferences->setValue(TeamService::kStorageKey, QStringList());
    preferences->setValue(TeamService::kOlderPreferenceKey,
        QStringList { member(QStringLiteral("stf_1"), QStringLiteral("Ravi")).toJson(),
            member(QStringLiteral("stf_2"), QStringLiteral("Meena")).toJson() });
    QSignalSpy changed(service.get(), &TeamService::changed);

    const QList<TeamMember> loaded = service->loadTeamMembers();

    EXPECT_EQ(idsOf(loaded), (QStringList { QStringLiteral("stf_1"), QStringLiteral("stf_2") }));
    EXPECT_EQ(idsOf(stored(a)), idsOf(loaded));
    // The members went into the preferences with clear PINs; the move stores a hash that still
    // verifies against the digits.
    EXPECT_TRUE(pin_hash::verify(QStringLiteral("4821"), stored(a).at(0).pin));
    EXPECT_FALSE(preferences->contains(TeamService::kStorageKey));
    EXPECT_FALSE(preferences->contains(TeamService::kOlderPreferenceKey));
    // Checked before the event loop runs again, so this counts the load itself and no backend
    // reply.
    EXPECT_EQ(changed.count(), 1);
}

TEST_F(TeamServiceTest, AnEmptyStoredListLoadsEmptyWithoutReadingThePreferences)
{
    // A stored "[]" is a valid list with nobody in it, which differs from having no entry. If it
    // counted as missing, the older preference list would be moved in and Ravi would appear.
    secure->write(keyOf(a), QStringLiteral("[]"));
    preferences->setValue(TeamService::kOlderPreferenceKey,
        QStringList { member(QStringLiteral("stf_1"), QStringLiteral("Ravi")).toJson() });

    EXPECT_TRUE(service->loadTeamMembers().isEmpty());
    EXPECT_TRUE(preferences->contains(TeamService::kOlderPreferenceKey));
}

TEST_F(TeamServiceTest, AnUnreadableCopyLoadsEmptyAndIsKeptAsideBeforeASaveReplacesIt)
{
    // JSON cut off in the middle, so the text exists but cannot be parsed.
    secure->write(keyOf(a), QStringLiteral("[{\"id\":"));
    QSignalSpy changed(service.get(), &TeamService::changed);

    EXPECT_TRUE(service->loadTeamMembers().isEmpty());
    EXPECT_EQ(changed.count(), 0);
    QTest::qWait(100);
    // A load that could not read its copy does not ask the backend for a list either. The 100 ms
    // before this gives a request time to show up.
    EXPECT_EQ(backend->count(FakeOutsideServices::staffListPath), 0u);

    awaitResult(service->saveMember(member(QStringLiteral("stf_9"), QStringLiteral("Nisha"))));
    // The save writes a fresh list under the account's key, so the damaged text has to be moved to
    // the "_unreadable" key first or it would be lost.
    EXPECT_EQ(secure->read(keyOf(a) + QStringLiteral("_unreadable")), QStringLiteral("[{\"id\":"));
    EXPECT_EQ(idsOf(stored(a)), QStringList { QStringLiteral("stf_9") });
}

TEST_F(TeamServiceTest, ACopyKeptForNoAccountMovesToTheFirstAccountThatLoads)
{
    // The bare storage key, without a uid, holds the copy that belongs to no account yet.
    Json array = Json::array({ member(QStringLiteral("stf_1"), QStringLiteral("Ravi")).toMap() });
    secure->write(TeamService::kStorageKey, QString::fromStdString(array.dump()));

    EXPECT_EQ(idsOf(service->loadTeamMembers()), QStringList { QStringLiteral("stf_1") });
    // The entry is removed once it has moved. If it stayed, the second account below would load
    // the same staff.
    EXPECT_FALSE(secure->read(TeamService::kStorageKey).has_value());
    EXPECT_EQ(idsOf(stored(a)), QStringList { QStringLiteral("stf_1") });

    current = b;
    service->accountChanged();
    EXPECT_TRUE(service->loadTeamMembers().isEmpty());
}

TEST_F(TeamServiceTest, EachAccountKeepsItsOwnStaff)
{
    service->loadTeamMembers();
    awaitResult(service->saveMember(member(QStringLiteral("stf_a"), QStringLiteral("Ravi"))));

    current = b;
    service->accountChanged();
    // accountChanged() empties the list in memory at once, so the previous account's staff is not
    // visible before the next load.
    EXPECT_TRUE(service->members().isEmpty());
    EXPECT_TRUE(service->loadTeamMembers().isEmpty());
    // Two requests in total, one for each account's load so far. After the reply the list must
    // still be empty, which shows that the second account was not given the first one's staff.
    settleListRequest(2);
    EXPECT_TRUE(service->members().isEmpty());

    current = a;
    service->accountChanged();
    EXPECT_EQ(idsOf(service->loadTeamMembers()), QStringList { QStringLiteral("stf_a") });
    // The backend keeps the staff of the account whose token came with the call.
    EXPECT_EQ(backend->staffOf(a.uid.toStdString()).size(), 1u);
    EXPECT_EQ(backend->staffOf(b.uid.toStdString()).size(), 0u);
}

TEST_F(TeamServiceTest, AChangeMadeBeforeAnAccountLoadedDoesNotOverwriteItsCopy)
{
    // The second account already has a stored list, but after the switch the test saves without
    // calling loadTeamMembers() first.
    storeLocal(b, { member(QStringLiteral("stf_b"), QStringLiteral("Bala's cashier")) });
    service->loadTeamMembers();
    current = b;
    service->accountChanged();

    awaitResult(service->saveMember(member(QStringLiteral("stf_new"), QStringLiteral("Kiran"))));

    // The save has to read the account's stored copy before adding to it. Starting from the empty
    // list in memory would write stf_new alone and lose stf_b; instead the new member goes in
    // front of the existing one.
    EXPECT_EQ(idsOf(stored(b)), (QStringList { QStringLiteral("stf_new"), QStringLiteral("stf_b") }));
}

TEST_F(TeamServiceTest, WithoutATokenNothingIsSentAndTheChangeStaysLocal)
{
    current.token.clear();
    service->loadTeamMembers();

    // The result says whether the backend took the change, not whether the change was made: false
    // here, although the member is stored.
    EXPECT_FALSE(awaitResult(service->saveMember(member(QStringLiteral("stf_1"), QStringLiteral("Ravi")))));
    EXPECT_FALSE(awaitResult(service->toggleActive(QStringLiteral("stf_1"))));
    const StaffCodeResult code
        = awaitResult(service->sendVerificationOtp(QStringLiteral("r@shop.in"), QStringLiteral("Ravi")));

    EXPECT_FALSE(code.success);
    // A code request has no local part to fall back on, so the missing token comes back as a
    // failure message rather than as an unsent change.
    EXPECT_TRUE(code.message.startsWith(QStringLiteral("Failed to send OTP: ")));
    EXPECT_TRUE(backend->requests().empty());
    EXPECT_EQ(idsOf(stored(a)), QStringList { QStringLiteral("stf_1") });
    // The member was saved active, so the one switch leaves it inactive even though nothing could
    // be sent.
    EXPECT_FALSE(stored(a).at(0).isActive);
    // Sent once a token is there.
    EXPECT_EQ(service->unsentChanges(), QStringList { QStringLiteral("stf_1") });
}

TEST_F(TeamServiceTest, ChangesTheBackendMissedAreSentBeforeItsListIsTaken)
{
    backend->setStaff(
        a.uid.toStdString(), Json::array({ member(QStringLiteral("stf_old"), QStringLiteral("Old")).toMap() }));
    // Nothing is stored locally yet, so this load takes stf_old from the backend. The later
    // removal needs it in the local list.
    service->loadTeamMembers();
    settleListRequest();
    FakeOutsideServices::Scripted down;
    down.status = 503;
    // Each of the three paths fails once and then works again, so the next session's attempts get
    // through.
    down.times = 1;
    backend->script(FakeOutsideServices::staffSavePath, down);
    backend->script(FakeOutsideServices::staffTogglePath, down);
    backend->script(FakeOutsideServices::staffDeletePath, down);

    EXPECT_FALSE(awaitResult(service->saveMember(member(QStringLiteral("stf_new"), QStringLiteral("Kiran")))));
    // The save and the switch concern the same id, so they end up as one entry in the unsent list
    // rather than two.
    EXPECT_FALSE(awaitResult(service->toggleActive(QStringLiteral("stf_new"))));
    EXPECT_FALSE(awaitResult(service->deleteMember(QStringLiteral("stf_old"))));
    EXPECT_EQ(service->unsentChanges(), (QStringList { QStringLiteral("stf_new"), QStringLiteral("stf_old") }));

    // The next session sends the member as it stands now and the removal, then takes
    // the backend's list, which holds them.
    TeamService later(teamAccount);
    QSignalSpy changed(&later, &TeamService::changed);
    // The local copy is returned before anything is sent: stf_new is there and the removed stf_old
    // does not come back.
    EXPECT_EQ(idsOf(later.loadTeamMembers()), QStringList { QStringLiteral("stf_new") });
    // The second list request goes out only after the unsent changes have been accepted, so
    // waiting for it also covers the resend.
    settleListRequest(2);

    const Json remote = backend->staffOf(a.uid.toStdString());
    ASSERT_EQ(remote.size(), 1u);
    EXPECT_EQ(remote[0]["id"], "stf_new");
    // The save was first tried with an active member. The resend carries the state after the
    // switch, so the backend gets the member as inactive in a single request.
    EXPECT_EQ(remote[0]["isActive"], false);
    EXPECT_EQ(idsOf(later.members()), QStringList { QStringLiteral("stf_new") });
    EXPECT_FALSE(later.members().at(0).isActive);
    EXPECT_TRUE(later.unsentChanges().isEmpty());
    // With nothing left to send, the entry under the "_pending" key is removed rather than kept
    // empty.
    EXPECT_FALSE(secure->read(keyOf(a) + QStringLiteral("_pending")).has_value());
    EXPECT_EQ(backend->count(FakeOutsideServices::staffTogglePath), 1u); // the whole state went by /save
}

TEST_F(TeamServiceTest, WhileAChangeStaysUnsentTheBackendListIsNotTaken)
{
    backend->setStaff(
        a.uid.toStdString(), Json::array({ member(QStringLiteral("stf_old"), QStringLiteral("Old")).toMap() }));
    FakeOutsideServices::Scripted down;
    // No times value is set here: the test needs this path to fail for the second session's resend
    // as well as for the first save.
    down.status = 502;
    backend->script(FakeOutsideServices::staffSavePath, down);
    service->loadTeamMembers();
    settleListRequest();
    EXPECT_FALSE(awaitResult(service->saveMember(member(QStringLiteral("stf_new"), QStringLiteral("Kiran")))));

    TeamService later(teamAccount);
    later.loadTeamMembers();
    // One save comes from the first service and one from the resend by the second.
    ASSERT_TRUE(QTest::qWaitFor([&] { return backend->count(FakeOutsideServices::staffSavePath) == 2; }));
    QTest::qWait(300);

    // The count stays at the first session's request. The backend's list holds only stf_old, so
    // taking it now would drop stf_new, which the backend has never received.
    EXPECT_EQ(backend->count(FakeOutsideServices::staffListPath), 1u);
    EXPECT_EQ(idsOf(later.members()), (QStringList { QStringLiteral("stf_new"), QStringLiteral("stf_old") }));
    EXPECT_EQ(later.unsentChanges(), QStringList { QStringLiteral("stf_new") });
}

TEST_F(TeamServiceTest, AChangeTheBackendRefusesIsNotSentAgain)
{
    backend->setStaff(
        a.uid.toStdString(), Json::array({ member(QStringLiteral("stf_2"), QStringLiteral("Sita")).toMap() }));
    service->loadTeamMembers();
    settleListRequest();
    FakeOutsideServices::Scripted refused;
    // A 400 is an answer to the change itself, so it is not kept for another try, unlike the 502
    // and 503 replies in the tests above.
    refused.status = 400;
    refused.body = R"({"success":false,"message":"Bad member"})";
    refused.times = 1;
    backend->script(FakeOutsideServices::staffSavePath, refused);

    EXPECT_FALSE(awaitResult(service->saveMember(member(QStringLiteral("stf_1"), QStringLiteral("Ravi")))));
    EXPECT_TRUE(service->unsentChanges().isEmpty());
    // A switch that goes through leaves an earlier unsent save waiting: it carries only
    // the active flag.
    current.token.clear();
    // Leaves the new name unsent: the backend still has "Sita" while the local copy says "Sita
    // Devi".
    EXPECT_FALSE(awaitResult(service->saveMember(member(QStringLiteral("stf_2"), QStringLiteral("Sita Devi")))));
    current = a;
    EXPECT_TRUE(awaitResult(service->toggleActive(QStringLiteral("stf_2"))));
    // The switch succeeded but did not carry the name, so clearing the entry here would leave the
    // backend with "Sita" for good.
    EXPECT_EQ(service->unsentChanges(), QStringList { QStringLiteral("stf_2") });
}

TEST_F(TeamServiceTest, EachAccountKeepsItsOwnUnsentChanges)
{
    current.token.clear();
    service->loadTeamMembers();
    EXPECT_FALSE(awaitResult(service->saveMember(member(QStringLiteral("stf_a"), QStringLiteral("Ravi")))));

    current = b;
    service->accountChanged();
    service->loadTeamMembers();
    settleListRequest();
    EXPECT_TRUE(service->unsentChanges().isEmpty());
    // The first account's waiting save must not go out under the second account's token, or stf_a
    // would land in the wrong store.
    EXPECT_EQ(backend->count(FakeOutsideServices::staffSavePath), 0u);

    current = a;
    service->accountChanged();
    service->loadTeamMembers();
    // The first load had no token and sent no list request, so the second account's request is
    // number one and this load's is number two. The latter follows the resend, which is why stf_a
    // is already at the backend below.
    settleListRequest(2);
    EXPECT_EQ(backend->staffOf(a.uid.toStdString()).size(), 1u);
    EXPECT_EQ(backend->staffOf(b.uid.toStdString()).size(), 0u);
}

TEST_F(TeamServiceTest, SignedOutNothingIsSent)
{
    // Empties the uid and the e-mail as well as the token, unlike the test that clears the token
    // alone.
    current = Signed {};
    service->loadTeamMembers();
    EXPECT_FALSE(awaitResult(service->deleteMember(QStringLiteral("stf_1"))));
    EXPECT_TRUE(backend->requests().empty());
}

// A scripted answer to the list request that must leave the local list untouched.
struct IgnoredReply
{
    const char *name;
    int status;
    const char *body;
};

class IgnoredListReply : public TeamServiceTest, public ::testing::WithParamInterface<IgnoredReply>
{
};

// Starts from one stored member, so a reply that was wrongly accepted would show up as stf_remote
// or as an empty list.
TEST_P(IgnoredListReply, LeavesTheLocalListAsItWas)
{
    storeLocal(a, { member(QStringLiteral("stf_local"), QStringLiteral("Ravi")) });
    FakeOutsideServices::Scripted reply;
    reply.status = GetParam().status;
    reply.body = GetParam().body;
    backend->script(FakeOutsideServices::staffListPath, reply);
    QSignalSpy changed(service.get(), &TeamService::changed);

    service->loadTeamMembers();
    settleListRequest();

    EXPECT_EQ(idsOf(service->members()), QStringList { QStringLiteral("stf_local") });
    EXPECT_EQ(idsOf(stored(a)), QStringList { QStringLiteral("stf_local") });
    EXPECT_EQ(changed.count(), 1); // the load alone
}

// The list is taken only from a 200 reply whose success is the boolean true, so 201, "true" and 1
// each fail. An empty staff array is ignored rather than clearing the local list, and a single
// element that is not an object rejects the whole list, including the good stf_remote beside it.
INSTANTIATE_TEST_SUITE_P(Replies, IgnoredListReply,
    ::testing::Values(IgnoredReply { "EmptyStaff", 200, R"({"success":true,"staff":[]})" },
        IgnoredReply { "Status201", 201, R"({"success":true,"staff":[{"id":"stf_remote","name":"Remote"}]})" },
        IgnoredReply { "SuccessAsText", 200, R"({"success":"true","staff":[{"id":"stf_remote","name":"Remote"}]})" },
        IgnoredReply { "SuccessAsOne", 200, R"({"success":1,"staff":[{"id":"stf_remote","name":"Remote"}]})" },
        IgnoredReply { "OneElementNotAnObject", 200, R"({"success":true,"staff":[{"id":"stf_remote"},"stf_x"]})" },
        IgnoredReply { "NotJson", 200, "<html>busy</html>" }, IgnoredReply { "ServerError", 500, "{}" }),
    CaseNamed());

TEST_F(TeamServiceTest, ANonEmptyBackendListReplacesTheLocalOne)
{
    storeLocal(a, { member(QStringLiteral("stf_local"), QStringLiteral("Ravi")) });
    backend->setStaff(a.uid.toStdString(),
        Json::array({ member(QStringLiteral("stf_r1"), QStringLiteral("Remote one")).toMap(),
            member(QStringLiteral("stf_r2"), QStringLiteral("Remote two")).toMap() }));
    QSignalSpy changed(service.get(), &TeamService::changed);

    service->loadTeamMembers();
    // The first signal is the load of the local copy and the second is the backend's list
    // replacing it.
    ASSERT_TRUE(QTest::qWaitFor([&] { return changed.count() == 2; }));

    EXPECT_EQ(idsOf(service->members()), (QStringList { QStringLiteral("stf_r1"), QStringLiteral("stf_r2") }));
    EXPECT_EQ(idsOf(stored(a)), idsOf(service->members()));
    const auto list = backend->requests(FakeOutsideServices::staffListPath);
    ASSERT_EQ(list.size(), 1u);
    EXPECT_EQ(list[0].query, "storeId=asha_shop_in");
    EXPECT_EQ(list[0].authorization, "Bearer " + a.token.toStdString());
}

// A staff list from the backend that blocks or drops the member signed in at the counter
// signs them out at once; one that narrows their rights narrows them at once.
TEST_F(TeamServiceTest, ABackendListThatBlocksDropsOrNarrowsTheSignedInMemberAppliesAtOnce)
{
    enum class Change { block, remove, narrow };
    // Each pass builds its own stored list, service and session, and expects the effect without
    // any call on the session after the sign-in.
    for (const Change change : { Change::block, Change::remove, Change::narrow }) {
        SCOPED_TRACE(int(change));
        TeamMember ravi = member(QStringLiteral("stf_ravi"), QStringLiteral("Ravi"));
        ravi.pin = pin_hash::make(QStringLiteral("4821"));
        ravi.hasOwnPin = true;
        ravi.permissions.set(QStringLiteral("can_view_reports"), true);
        storeLocal(a, { ravi });
        service = std::make_unique<TeamService>(teamAccount);
        // The session holds a plain pointer to the service. It is local to the loop body, so it is
        // gone before the next pass replaces that service.
        StaffSession session(service.get());
        ASSERT_TRUE(session.signInMember(ravi));
        QSignalSpy revoked(&session, &StaffSession::revoked);

        // Meena is listed in each case because an empty staff list is ignored: without her the
        // removal case would send an empty list and Ravi would stay signed in.
        Json listed = Json::array({ member(QStringLiteral("stf_meena"), QStringLiteral("Meena")).toMap() });
        TeamMember remote = ravi;
        // Inactive only in the blocking case. In the removal case this copy is built but not sent.
        remote.isActive = change != Change::block;
        // The right is withdrawn in the narrowing case while the member stays active, so only the
        // permission check may change.
        remote.permissions.set(QStringLiteral("can_view_reports"), false);
        if (change != Change::remove)
            listed.push_back(remote.toMap());
        backend->setStaff(a.uid.toStdString(), listed);
        QSignalSpy changed(service.get(), &TeamService::changed);
        service->loadTeamMembers();
        // Signal one is the local load, where Ravi still has his rights; signal two is the
        // backend's list being applied.
        ASSERT_TRUE(QTest::qWaitFor([&] { return changed.count() == 2; }));

        if (change == Change::narrow) {
            EXPECT_TRUE(session.isMember());
            EXPECT_FALSE(session.allows(QStringLiteral("can_view_reports")));
            EXPECT_EQ(revoked.count(), 0);
        } else {
            EXPECT_TRUE(session.isSignedOut());
            ASSERT_EQ(revoked.count(), 1);
            // The signal carries the member's name, still available although the member may
            // already be gone from the list.
            EXPECT_EQ(revoked.at(0).at(0).toString(), QStringLiteral("Ravi"));
        }
    }
}

TEST_F(TeamServiceTest, AListReplyAskedForBeforeALocalSaveIsDropped)
{
    backend->setStaff(
        a.uid.toStdString(), Json::array({ member(QStringLiteral("stf_old"), QStringLiteral("Old")).toMap() }));
    // Holds the first list reply back for 600 ms so that the save below happens between the
    // request and its reply.
    backend->delay(FakeOutsideServices::staffListPath, 600, 1);

    service->loadTeamMembers();
    awaitResult(service->saveMember(member(QStringLiteral("stf_new"), QStringLiteral("Kiran"))));
    // 900 ms is longer than the 600 ms delay, so the late reply has arrived by the time of the
    // checks. It knows nothing of stf_new, so applying it would replace the new member with
    // stf_old.
    QTest::qWait(900);

    EXPECT_EQ(idsOf(service->members()), QStringList { QStringLiteral("stf_new") });
    EXPECT_EQ(idsOf(stored(a)), QStringList { QStringLiteral("stf_new") });
}

TEST_F(TeamServiceTest, SavingReplacesInPlaceOrPutsANewMemberFirst)
{
    // The backend has no staff for this account; its empty list is ignored, so these four stay in
    // place after the load.
    storeLocal(a,
        { member(QStringLiteral("stf_1"), QStringLiteral("One")),
            member(QStringLiteral("stf_2"), QStringLiteral("Two")),
            member(QStringLiteral("stf_3"), QStringLiteral("Three")),
            member(QStringLiteral("stf_4"), QStringLiteral("Four")) });
    service->loadTeamMembers();
    settleListRequest();
    QSignalSpy changed(service.get(), &TeamService::changed);

    TeamMember edited = member(QStringLiteral("stf_3"), QStringLiteral("Three edited"));
    EXPECT_TRUE(awaitResult(service->saveMember(edited)));
    // stf_3 keeps the third position and only its content changes.
    EXPECT_EQ(idsOf(service->members()),
        (QStringList {
            QStringLiteral("stf_1"), QStringLiteral("stf_2"), QStringLiteral("stf_3"), QStringLiteral("stf_4") }));
    EXPECT_EQ(service->members().at(2).name, QStringLiteral("Three edited"));

    EXPECT_TRUE(awaitResult(service->saveMember(member(QStringLiteral("stf_5"), QStringLiteral("Five")))));
    EXPECT_EQ(idsOf(stored(a)).first(), QStringLiteral("stf_5"));
    // The spy was created after the load, so the count is one signal for each of the two saves.
    EXPECT_EQ(changed.count(), 2);

    const auto saves = backend->requests(FakeOutsideServices::staffSavePath);
    ASSERT_EQ(saves.size(), 2u);
    const Json body = bodyOf(saves[0]);
    // Checks the position of the key and not just its presence: storeId comes before the member's
    // own fields.
    EXPECT_EQ(body.begin().key(), "storeId");
    EXPECT_EQ(body["storeId"], "asha_shop_in");
    EXPECT_EQ(body["pin"], "4821");
    EXPECT_EQ(saves[0].contentType, "application/json");
    EXPECT_EQ(saves[0].authorization, "Bearer " + a.token.toStdString());
}

TEST_F(TeamServiceTest, SwitchingAnUnknownIdSendsAndAnnouncesNothing)
{
    service->loadTeamMembers();
    settleListRequest();
    QSignalSpy changed(service.get(), &TeamService::changed);

    // There is no local member to flip, so there is no new status to send and the call reports
    // false.
    EXPECT_FALSE(awaitResult(service->toggleActive(QStringLiteral("stf_missing"))));
    EXPECT_EQ(changed.count(), 0);
    EXPECT_EQ(backend->count(FakeOutsideServices::staffTogglePath), 0u);
}

TEST_F(TeamServiceTest, RemovingAnUnknownIdStillWritesAnnouncesAndSends)
{
    service->loadTeamMembers();
    settleListRequest();
    QSignalSpy changed(service.get(), &TeamService::changed);

    // Unlike a switch, a removal needs nothing from the local member but its id, so it goes to the
    // backend even when the local list does not have it.
    EXPECT_TRUE(awaitResult(service->deleteMember(QStringLiteral("stf_missing"))));
    EXPECT_EQ(changed.count(), 1);
    // The empty list is written out as "[]", which later loads treat as a stored list and not as a
    // missing one.
    EXPECT_EQ(secure->read(keyOf(a)), QStringLiteral("[]"));
    const auto deletes = backend->requests(FakeOutsideServices::staffDeletePath);
    ASSERT_EQ(deletes.size(), 1u);
    // Comparing the dumped text fixes the order of the keys as well as their values.
    EXPECT_EQ(bodyOf(deletes[0]).dump(), R"({"storeId":"asha_shop_in","staffId":"stf_missing"})");
}

TEST_F(TeamServiceTest, SwitchingAnActiveMemberSendsInactive)
{
    storeLocal(a, { member(QStringLiteral("stf_1"), QStringLiteral("Ravi"), true) });
    // The backend's copy has the same member, so taking its list during the load does not remove
    // the one about to be switched.
    backend->setStaff(
        a.uid.toStdString(), Json::array({ member(QStringLiteral("stf_1"), QStringLiteral("Ravi")).toMap() }));
    service->loadTeamMembers();
    settleListRequest();

    EXPECT_TRUE(awaitResult(service->toggleActive(QStringLiteral("stf_1"))));

    EXPECT_FALSE(stored(a).at(0).isActive);
    // The stored text carries a status word in addition to the isActive flag, and the two have to
    // agree after a switch.
    EXPECT_NE(secure->read(keyOf(a))->indexOf(QStringLiteral("\"status\":\"inactive\"")), -1);
    const auto toggles = backend->requests(FakeOutsideServices::staffTogglePath);
    ASSERT_EQ(toggles.size(), 1u);
    // The status sent is the one after the switch: an active member gives "inactive".
    EXPECT_EQ(bodyOf(toggles[0]).dump(), R"({"storeId":"asha_shop_in","staffId":"stf_1","status":"inactive"})");
    EXPECT_EQ(backend->staffOf(a.uid.toStdString())[0]["status"], "inactive");
}

TEST_F(TeamServiceTest, ABackendFailureKeepsTheChangeAndReportsIt)
{
    service->loadTeamMembers();
    settleListRequest();
    FakeOutsideServices::Scripted refused;
    refused.status = 500;
    refused.body = R"({"success":false})";
    backend->script(FakeOutsideServices::staffSavePath, refused);
    QSignalSpy changed(service.get(), &TeamService::changed);

    // The future is kept rather than awaited, so the next checks run before the event loop has
    // handled any reply.
    QFuture<bool> saving = service->saveMember(member(QStringLiteral("stf_1"), QStringLiteral("Ravi")));
    // Stored and announced before the backend answers.
    EXPECT_EQ(changed.count(), 1);
    EXPECT_EQ(idsOf(stored(a)), QStringList { QStringLiteral("stf_1") });
    EXPECT_FALSE(awaitResult(saving));

    // A backend that no longer listens: the change stays too.
    backend.reset();
    // Switches the member whose save was refused. It was stored active, so the local copy must now
    // be inactive although no request can succeed.
    EXPECT_FALSE(awaitResult(service->toggleActive(QStringLiteral("stf_1"))));
    EXPECT_FALSE(stored(a).at(0).isActive);
    EXPECT_EQ(service->members().size(), 1);
}

TEST_F(TeamServiceTest, ASlowBackendTimesOutAndTheChangeStays)
{
    // All three limits are set to 300, well under the 1500 delay given to the save below, while
    // the undelayed list request still has time to finish.
    service->setTimeouts({ 300, 300, 300 });
    service->loadTeamMembers();
    settleListRequest();
    backend->delay(FakeOutsideServices::staffSavePath, 1500, 1);

    EXPECT_FALSE(awaitResult(service->saveMember(member(QStringLiteral("stf_1"), QStringLiteral("Ravi")))));
    EXPECT_EQ(idsOf(stored(a)), QStringList { QStringLiteral("stf_1") });
}

TEST_F(TeamServiceTest, TheCodeFlowVerifiesTheMailedCode)
{
    const StaffCodeResult sent
        = awaitResult(service->sendVerificationOtp(QStringLiteral("ravi@shop.in"), QStringLiteral("Ravi")));
    EXPECT_TRUE(sent.success);
    EXPECT_EQ(sent.message, QStringLiteral("OTP sent to ravi@shop.in"));
    const auto sends = backend->requests(FakeOutsideServices::staffSendOtpPath);
    ASSERT_EQ(sends.size(), 1u);
    EXPECT_EQ(bodyOf(sends[0]).dump(),
        R"({"storeId":"asha_shop_in","storeName":"Asha Stores","staffEmail":"ravi@shop.in","staffName":"Ravi"})");

    // A wrong attempt must not use up the mailed code, since the right one is tried afterwards and
    // has to succeed.
    const StaffCodeResult wrong
        = awaitResult(service->verifyOtp(QStringLiteral("000000"), QStringLiteral("ravi@shop.in")));
    EXPECT_FALSE(wrong.success);
    EXPECT_EQ(wrong.message, QStringLiteral("Invalid or expired OTP"));

    // The double hands out the code it would have mailed, standing in for the recipient's inbox.
    const std::optional<std::string> code = backend->staffCodeFor("ravi@shop.in");
    ASSERT_TRUE(code.has_value());
    const StaffCodeResult right
        = awaitResult(service->verifyOtp(QString::fromStdString(*code), QStringLiteral("ravi@shop.in")));
    EXPECT_TRUE(right.success);
    const auto verifies = backend->requests(FakeOutsideServices::staffVerifyOtpPath);
    ASSERT_EQ(verifies.size(), 2u);
    // Index 1 is the second attempt. A verification names the e-mail and the code but, unlike the
    // send request, no store.
    EXPECT_EQ(bodyOf(verifies[1]).dump(), R"({"staffEmail":"ravi@shop.in","otp":")" + *code + R"("})");
    EXPECT_EQ(verifies[1].authorization, "Bearer " + a.token.toStdString());
}

// One scripted reply with the result expected from it. The verifying flag chooses both the path
// that is scripted and the call that is made, so the two cannot drift apart.
struct CodeReply
{
    const char *name;
    bool verifying;
    int status;
    const char *body;
    bool success;
    const char *message;
};

class CodeReplies : public TeamServiceTest, public ::testing::WithParamInterface<CodeReply>
{
};

TEST_P(CodeReplies, GiveTheirResult)
{
    const CodeReply &row = GetParam();
    FakeOutsideServices::Scripted reply;
    reply.status = row.status;
    reply.body = row.body;
    backend->script(
        row.verifying ? FakeOutsideServices::staffVerifyOtpPath : FakeOutsideServices::staffSendOtpPath, reply);

    const StaffCodeResult result = awaitResult(row.verifying
            ? service->verifyOtp(QStringLiteral("123456"), QStringLiteral("ravi@shop.in"))
            : service->sendVerificationOtp(QStringLiteral("ravi@shop.in"), QStringLiteral("Ravi")));

    EXPECT_EQ(result.success, row.success);
    EXPECT_EQ(result.message, QString::fromUtf8(row.message));
}

// A message in the reply is used even with status 500, and a missing or null one falls back to a
// fixed text. Success must be the boolean true, and a verification also needs verified to be true:
// success true with verified false still fails. The body "[1]" is valid JSON but not an object, so
// it is reported as unreadable, just like "Bad gateway".
INSTANTIATE_TEST_SUITE_P(Codes, CodeReplies,
    ::testing::Values(CodeReply { "Send500WithMessage", false, 500,
                          R"({"success":false,"message":"Mail quota used up"})", false, "Mail quota used up" },
        CodeReply { "SendWithoutMessage", false, 200, R"({"success":true})", true, "OTP sent" },
        CodeReply { "SendNullMessage", false, 200, R"({"success":true,"message":null})", true, "OTP sent" },
        CodeReply { "SendSuccessAsText", false, 200, R"({"success":"true"})", false, "OTP sent" },
        CodeReply { "SendNotJson", false, 502, "Bad gateway", false,
            "Failed to send OTP: The server's reply could not be read." },
        CodeReply {
            "VerifiedFalse", true, 200, R"({"success":true,"verified":false})", false, "Verification completed" },
        CodeReply { "VerifiedTrue", true, 200, R"({"success":true,"verified":true,"message":"Done"})", true, "Done" },
        CodeReply {
            "VerifyNotJson", true, 200, "[1]", false, "Verification failed: The server's reply could not be read." }),
    CaseNamed());

TEST_F(TeamServiceTest, AnUnreachableBackendGivesTheFailureText)
{
    backend.reset();
    const StaffCodeResult result
        = awaitResult(service->verifyOtp(QStringLiteral("123456"), QStringLiteral("ravi@shop.in")));
    EXPECT_FALSE(result.success);
    EXPECT_TRUE(result.message.startsWith(QStringLiteral("Verification failed: "))) << result.message.toStdString();
    // The prefix "Verification failed: " is 21 characters long, so a longer message proves that a
    // reason follows it.
    EXPECT_GT(result.message.size(), 21);
}

TEST(TeamStoreId, ReplacesEveryOtherCharacter)
{
    // Without an e-mail there is nothing to derive an id from, so a fixed one is used.
    EXPECT_EQ(TeamService::storeIdFor(QString()), QStringLiteral("store_default"));
    EXPECT_EQ(TeamService::storeIdFor(QStringLiteral("ravi.k@shop")), QStringLiteral("ravi_k_shop"));
    // The accented letter is one character, although two bytes in UTF-8, and gives one underscore;
    // the plus sign gives the second. Being a letter is not enough to be kept.
    EXPECT_EQ(TeamService::storeIdFor(QString::fromUtf8("é+1")), QStringLiteral("__1"));
}

} // namespace
} // namespace tarvello::test

namespace tarvello::test {
namespace {

// The one save request the backend received last.
Json lastSaveBody(const FakeOutsideServices &backend)
{
    const auto saves = backend.requests(FakeOutsideServices::staffSavePath);
    // Without any save this returns a null value, on which a caller's value() lookup throws, so a
    // save that was never sent fails the test instead of passing unnoticed.
    return saves.empty() ? Json() : bodyOf(saves.back());
}

TEST_F(TeamServiceTest, ASavedPinIsKeptOnlyAsItsSaltedHash)
{
    service->loadTeamMembers();
    awaitResult(service->saveMember(member(QStringLiteral("stf_1"), QStringLiteral("Ravi"))));

    const QString text = secure->read(keyOf(a)).value_or(QString());
    EXPECT_FALSE(text.isEmpty());
    EXPECT_FALSE(text.contains(QStringLiteral("4821")));
    const TeamMember kept = stored(a).at(0);
    EXPECT_TRUE(pin_hash::isHash(kept.pin));
    EXPECT_TRUE(pin_hash::verify(QStringLiteral("4821"), kept.pin));
    // The list in memory holds the same hash as the store, so the clear digits do not remain in
    // the service's members after a save.
    EXPECT_EQ(service->members().at(0).pin, kept.pin);
    // The save that set the PIN carries its digits, as the backend's peer expects a PIN.
    EXPECT_EQ(lastSaveBody(*backend).value("pin", std::string()), "4821");

    // A save that keeps the PIN (the form left it empty) carries the hash, never digits.
    TeamMember renamed = kept;
    // Only the name changes. The PIN field still holds the hash read back from the store, as it
    // does when a form leaves the PIN alone.
    renamed.name = QStringLiteral("Ravi K");
    awaitResult(service->saveMember(renamed));
    // The hash must be recognised and kept as it is. Hashing it again would give a value that no
    // longer verifies against the member's digits.
    EXPECT_EQ(stored(a).at(0).pin, kept.pin);
    EXPECT_EQ(QString::fromStdString(lastSaveBody(*backend).value("pin", std::string())), kept.pin);
}

TEST_F(TeamServiceTest, AClearCopyFromAnOlderVersionIsRewrittenHashed)
{
    TeamMember noPin = member(QStringLiteral("stf_2"), QStringLiteral("Meena"));
    JsonMap withoutPin = noPin.toMap();
    // Removes the key itself, so the stored element has no pin field at all rather than an empty
    // or null one.
    withoutPin.erase("pin");
    Json array = Json::array({ member(QStringLiteral("stf_1"), QStringLiteral("Ravi")).toMap(), withoutPin });
    secure->write(keyOf(a), QString::fromStdString(array.dump()));

    const QList<TeamMember> loaded = service->loadTeamMembers();

    ASSERT_EQ(loaded.size(), 2);
    // Loading alone rewrites the stored text; no save is needed to get rid of the clear digits.
    EXPECT_FALSE(secure->read(keyOf(a)).value_or(QString()).contains(QStringLiteral("4821")));
    EXPECT_TRUE(pin_hash::verify(QStringLiteral("4821"), stored(a).at(0).pin));
    // A member read without a PIN has none of their own: nothing to hash, null when stored.
    EXPECT_FALSE(loaded.at(1).hasOwnPin);
    EXPECT_FALSE(stored(a).at(1).hasOwnPin);
    // The missing key comes back as an explicit null after the rewrite; at() would throw if the
    // key were still absent.
    EXPECT_TRUE(Json::parse(secure->read(keyOf(a))->toStdString()).at(1).at("pin").is_null());
}

TEST_F(TeamServiceTest, AClearPinFromTheBackendIsHashedBeforeItIsStored)
{
    backend->setStaff(
        a.uid.toStdString(), Json::array({ member(QStringLiteral("stf_b"), QStringLiteral("Bala")).toMap() }));
    service->loadTeamMembers();
    settleListRequest();

    // Nothing was stored locally before, so the first non-empty copy can only have come from the
    // backend's list.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !stored(a).isEmpty(); }));
    EXPECT_FALSE(secure->read(keyOf(a)).value_or(QString()).contains(QStringLiteral("4821")));
    EXPECT_TRUE(pin_hash::verify(QStringLiteral("4821"), stored(a).at(0).pin));
    // The members in memory get the hash too, so a PIN check against the list works the same
    // before and after a restart.
    EXPECT_TRUE(pin_hash::verify(QStringLiteral("4821"), service->members().at(0).pin));
}

} // namespace
} // namespace tarvello::test
