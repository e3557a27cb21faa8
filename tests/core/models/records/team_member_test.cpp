// The team member record: lenient reads, the active rule, permissions and the JSON text.
#include "core/models/team_member.h"

#include "core/config/config_values.h"
#include "core/models/record_fields.h"

#include "record_test_support.h"
#include "support/test_support.h"

#include <nlohmann/json.hpp>

using namespace tarvello;
using tarvello::test::fixedNow;
using tarvello::test::keysOf;
using tarvello::test::parse;
using tarvello::test::q;

namespace {

// Checks how a team member record is read from a map or from JSON text and how it is written back.
// Read tests pass parsed JSON and a fixed clock to fromMap, so a missing or impossible creation
// date has one predictable result. Write tests start from the filled record that cashier() returns
// and compare it after a round trip. The default PIN comes from configuration, which outlives a
// single test, so the fixture clears the overrides before and after each one; otherwise a PIN set
// by one test would leak into the next.
class TeamMemberTest : public ::testing::Test
{
protected:
    void SetUp() override { config::clearOverrides(); }
    void TearDown() override { config::clearOverrides(); }
};

// Fills the record with values that differ from the read defaults: role Manager instead of
// Cashier, PIN 4821 instead of 1234, both flags true instead of false. A field lost in a round
// trip would come back as its default and show up as a difference.
TeamMember cashier()
{
    TeamMember m;
    m.id = q("stf_1a2b3c4d");
    m.name = q("Ravi");
    m.email = q("ravi@example.com");
    m.phone = q("9000000002");
    m.role = q("Manager");
    m.pin = q("4821");
    m.isEmailVerified = true;
    m.isActive = true;
    m.permissions = TeamMember::defaultPermissions();
    // This key is false by default and the next one is not among the defaults, so the record
    // covers both a changed entry and an added one, which goes to the end.
    m.permissions.set(q("can_view_reports"), true);
    m.permissions.set(q("custom_flag"), true);
    // The 250 milliseconds make the round trip fail if the written text stops at whole seconds.
    m.createdAt = QDateTime(QDate(2026, 1, 2), QTime(9, 0, 0, 250));
    return m;
}

} // namespace

TEST_F(TeamMemberTest, DefaultPermissionsInOrder)
{
    const TeamPermissions defaults = TeamMember::defaultPermissions();
    const auto &entries = defaults.entries();
    const QStringList keys = test::words("can_view_pos can_view_inventory can_edit_inventory can_view_purchase_price "
                                         "can_view_financials can_view_contacts can_view_reports can_manage_settings");
    // Matched to keys by position, so a new default permission needs an entry in both lists at the
    // same index.
    const bool allowed[] = { true, true, false, false, false, true, false, false };
    // Has to stop the test on a mismatch, because the loop indexes keys and allowed by the size of
    // entries.
    ASSERT_EQ(entries.size(), keys.size());
    for (qsizetype i = 0; i < entries.size(); ++i) {
        EXPECT_EQ(entries.at(i).first, keys.at(i));
        EXPECT_EQ(entries.at(i).second, allowed[i]) << keys.at(i).toStdString();
    }
}

TEST_F(TeamMemberTest, ReadsAnEmptyMapWithDefaults)
{
    const TeamMember m = TeamMember::fromMap(JsonMap::object(), fixedNow());
    EXPECT_EQ(m.id, QString());
    EXPECT_EQ(m.name, QString());
    EXPECT_EQ(m.email, QString());
    EXPECT_FALSE(m.phone.has_value());
    EXPECT_EQ(m.role, q("Cashier"));
    // Holds only while no override is set, which SetUp ensures.
    EXPECT_EQ(m.pin, q("1234"));
    EXPECT_FALSE(m.isEmailVerified);
    // With neither a status nor an isActive key the member counts as inactive, so access is not
    // granted by omission.
    EXPECT_FALSE(m.isActive);
    EXPECT_EQ(m.permissions, TeamMember::defaultPermissions());
    EXPECT_EQ(m.createdAt, fixedNow());
}

TEST_F(TeamMemberTest, TheDefaultPinIsAConfigurationValue)
{
    // The leading zero shows that a PIN is handled as text; as a number, 0907 would become 907.
    config::setOverride(TeamMember::defaultPinConfigKey(), q("0907"));
    // A null PIN is treated like a missing one and takes the configured default, while a stored
    // PIN wins over it, even when stored as a number.
    EXPECT_EQ(TeamMember::fromMap(parse(R"({"pin": null})"), fixedNow()).pin, q("0907"));
    EXPECT_EQ(TeamMember::fromMap(parse(R"({"pin": "5555"})"), fixedNow()).pin, q("5555"));
    EXPECT_EQ(TeamMember::fromMap(parse(R"({"pin": 5555})"), fixedNow()).pin, q("5555"));
    // A configured value that is not four digits is not used as a PIN.
    for (const char *bad : { "12345", "12a4", "" }) {
        config::setOverride(TeamMember::defaultPinConfigKey(), q(bad));
        EXPECT_EQ(TeamMember::defaultStaffPin(), q("1234")) << bad;
    }
}

TEST_F(TeamMemberTest, TheStatusKeyDecidesTheActiveState)
{
    // When the status key is present it decides alone, even when it is null, and only the exact
    // lower-case "active" passes. Without it, isActive counts as true for true, 1 and 1.0, but not
    // for 2 or the text "true".
    const struct
    {
        const char *json;
        bool active;
    } cases[] = {
        { R"({"status": "inactive", "isActive": true})", false },
        { R"({"status": null, "isActive": true})", false },
        { R"({"status": "active", "isActive": false})", true },
        { R"({"status": "Active"})", false },
        { R"({"isActive": 1})", true },
        { R"({"isActive": 1.0})", true },
        { R"({"isActive": true})", true },
        { R"({"isActive": "true"})", false },
        { R"({"isActive": 2})", false },
        { R"({})", false },
    };
    for (const auto &c : cases)
        EXPECT_EQ(TeamMember::fromMap(parse(c.json), fixedNow()).isActive, c.active) << c.json;
}

TEST_F(TeamMemberTest, StoredPermissionsOverrideTheDefaults)
{
    // Stored entries are laid over the eight defaults: known keys change in place and new ones are
    // appended, which gives 8 + 2 = 10 entries.
    const TeamMember m = TeamMember::fromMap(
        parse(R"({"permissions": {"can_view_reports": 1, "can_view_pos": false, "own_key": true, "odd": "yes"}})"),
        fixedNow());
    EXPECT_TRUE(m.permissions.value(q("can_view_reports")));
    EXPECT_FALSE(m.permissions.value(q("can_view_pos")));
    EXPECT_TRUE(m.permissions.value(q("own_key")));
    // The text "yes" does not grant the permission, yet the key is kept with the value false, so
    // the true passed here is not what comes back.
    EXPECT_FALSE(m.permissions.value(q("odd"), true));
    EXPECT_TRUE(m.permissions.value(q("can_view_inventory")));
    EXPECT_TRUE(m.permissions.value(q("can_view_contacts")));
    EXPECT_EQ(m.permissions.entries().size(), 10);
    // Index 8 is the first place after the defaults. Added keys keep the order of the JSON text;
    // sorted by name, "odd" would stand here.
    EXPECT_EQ(m.permissions.entries().at(8).first, q("own_key"));

    // Permissions that are not an object are ignored as a whole, so a list that names
    // can_view_reports does not grant it.
    for (const char *json :
        { R"({"permissions": ["can_view_reports"]})", R"({"permissions": "all"})", R"({"permissions": null})" })
        EXPECT_EQ(TeamMember::fromMap(parse(json), fixedNow()).permissions, TeamMember::defaultPermissions()) << json;
}

TEST_F(TeamMemberTest, ReadsFlagsAndDatesLeniently)
{
    // 30 February does not exist, so createdAt falls back to the passed time. The numeric id and
    // phone become text.
    const TeamMember m = TeamMember::fromMap(parse(R"({"id": 9, "isEmailVerified": 1, "phone": 98765,
        "createdAt": "2026-02-30T10:00:00"})"),
        fixedNow());
    EXPECT_EQ(m.id, q("9"));
    EXPECT_TRUE(m.isEmailVerified);
    EXPECT_EQ(m.phone, q("98765"));
    EXPECT_EQ(m.createdAt, fixedNow());
    EXPECT_FALSE(TeamMember::fromMap(parse(R"({"isEmailVerified": "1"})"), fixedNow()).isEmailVerified);
}

TEST_F(TeamMemberTest, MapFormAndJsonRoundTrip)
{
    const TeamMember member = cashier();
    const JsonMap map = member.toMap();
    // The order of the keys is checked too, not just their presence.
    EXPECT_EQ(
        keysOf(map), test::words("id name email phone role pin isEmailVerified isActive status permissions createdAt"));
    // The state is written under two keys. As status wins on reading, the two must agree.
    EXPECT_EQ(map["status"], "active");
    EXPECT_EQ(map["isActive"], true);
    EXPECT_EQ(map["createdAt"], "2026-01-02T09:00:00.250");
    EXPECT_EQ(keysOf(map["permissions"]).last(), q("custom_flag"));
    // The passed time differs from the member's createdAt, so a date that failed to read would
    // break the equality.
    EXPECT_EQ(TeamMember::fromMap(map, fixedNow()), member);
    EXPECT_EQ(TeamMember::fromJson(member.toJson(), fixedNow()), member);

    const TeamMember blocked = member.copyWith(false);
    const JsonMap blockedMap = blocked.toMap();
    EXPECT_EQ(blockedMap["isActive"], false);
    EXPECT_EQ(blockedMap["status"], "inactive");
    EXPECT_EQ(TeamMember::fromJson(blocked.toJson(), fixedNow()), blocked);

    TeamMember noPhone = member;
    noPhone.phone.reset();
    EXPECT_TRUE(noPhone.toMap()["phone"].is_null());
}

TEST_F(TeamMemberTest, FromJsonRefusesAnythingButAnObject)
{
    // Three of these texts are valid JSON but not objects. They must raise the same error type as
    // broken text, so a caller has one exception to catch; a bad field inside an object is
    // tolerated instead.
    for (const char *text : { "", "not json", "[1,2]", "\"text\"", "42", "{\"id\": " })
        EXPECT_THROW(TeamMember::fromJson(q(text), fixedNow()), RecordFormatError) << text;
}

TEST_F(TeamMemberTest, CopyWithNeverSharesPermissions)
{
    const TeamMember original = cashier();
    TeamMember copy = original.copyWith(false);
    EXPECT_TRUE(original.isActive);
    EXPECT_FALSE(copy.isActive);
    // The permission is false in the original, so it could turn true there only if both records
    // shared their storage.
    copy.permissions.set(q("can_manage_settings"), true);
    EXPECT_FALSE(original.permissions.value(q("can_manage_settings")));
    EXPECT_EQ(original.copyWith(), original);
}
