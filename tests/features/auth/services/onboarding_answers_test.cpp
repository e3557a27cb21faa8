// The onboarding answers' backend shapes, the e-mail rule and the PIN-code lookup.
#include "auth_test_support.h"

#include "features/auth/data/pincode_service.h"
#include "features/auth/domain/email_rule.h"
#include "features/auth/domain/user_onboarding_model.h"

using namespace tarvello;
using namespace tarvello::test;

namespace {

using Json = FakeOutsideServices::Json;

UserOnboardingModel answers(std::optional<QString> gstin, std::optional<QString> website, std::optional<QString> social)
{
    UserOnboardingModel model;
    model.creator.name = QStringLiteral("  Ravi Kumar ");
    model.business
        = { QStringLiteral(" Kumar Medicals "), QStringLiteral("Retail "), QStringLiteral(" pharmacy"), gstin };
    model.location.pincode = QStringLiteral(" 110001 ");
    model.online = { website, QStringLiteral(" shop@kumar.in "), social };
    return model;
}

Json office(const char *name, const char *block, const char *district = "Central Delhi")
{
    return { { "Name", name }, { "Block", block }, { "District", district }, { "State", "Delhi" },
        { "Country", "India" } };
}

Json lookupReply(const Json &offices)
{
    return Json::array(
        { { { "Message", "Number of pincode(s) found:1" }, { "Status", "Success" }, { "PostOffice", offices } } });
}

class PincodeLookupTest : public AuthServiceTest
{
protected:
    std::optional<PincodeInfo> lookUp(const QString &code) { return await(PincodeService::fetchPincodeDetails(code)); }
};

} // namespace

TEST(OnboardingAnswers, PayloadKeepsKeyOrderAndTrimsEveryAnswer)
{
    const JsonMap payload
        = answers(QStringLiteral(" 07ABCDE1234F1Z5 "), QStringLiteral(" https://kumar.in "), QStringLiteral(" @kumar "))
              .toBackendPayload(QStringLiteral("ravi@kumar.in"), QStringLiteral("uid-1"));
    EXPECT_EQ(payload.dump(),
        R"({"uid":"uid-1","email":"ravi@kumar.in","creator":{"name":"Ravi Kumar"},)"
        R"("business":{"name":"Kumar Medicals","type":"Retail","category":"pharmacy","gstin":"07ABCDE1234F1Z5"},)"
        R"("location":{"pincode":"110001"},)"
        R"("online":{"website":"https://kumar.in","businessEmail":"shop@kumar.in","socialLinks":"@kumar"}})");
}

TEST(OnboardingAnswers, AbsentOptionalAnswersAreSentAsEmptyText)
{
    const JsonMap payload
        = answers(std::nullopt, std::nullopt, std::nullopt).toBackendPayload(QString(), QStringLiteral("a_b_in"));
    EXPECT_EQ(
        payload["business"].dump(), R"({"name":"Kumar Medicals","type":"Retail","category":"pharmacy","gstin":""})");
    EXPECT_EQ(payload["online"].dump(), R"({"website":"","businessEmail":"shop@kumar.in","socialLinks":""})");
    EXPECT_EQ(payload["email"], "");
}

TEST(EmailRule, AcceptsRealAddressesAndRefusesMalformedOnes)
{
    struct Case
    {
        const char *text;
        bool valid;
    };
    const Case cases[] = {
        { "ravi@shop.in", true },
        { "  ravi.kumar@shop.co.in ", true },
        { "ravi+bills@gmail.com", true },
        { "ravi-k_1@my-shop.online", true }, // a long top-level domain
        { "ravi@shop.c", false },
        { "ravi@shop", false },
        { "ravi shop@x.in", false },
        { "@shop.in", false },
        { "ravi@@shop.in", false },
        { "रवि@shop.in", false },
        { "", false },
    };
    for (const Case &c : cases)
        EXPECT_EQ(email_rule::isValid(QString::fromUtf8(c.text)), c.valid) << c.text;
}

TEST_F(PincodeLookupTest, MalformedCodesSendNoRequest)
{
    for (const char *code : { "11000", "1100011", "11O001", "", "११०००१", "110 001" })
        EXPECT_FALSE(lookUp(QString::fromUtf8(code)).has_value()) << code;
    EXPECT_TRUE(services->requests().empty());
}

TEST_F(PincodeLookupTest, BuildsThePlaceFromTheFirstPostOffice)
{
    services->setPincodeReply("110001",
        lookupReply(Json::array({ office(" Parliament House ", " NA "), office("Connaught Place", "New Delhi"),
            office("Baroda House", ""), office("Parliament House", "x"), Json("not an office"), office("  ", "y") })));

    const std::optional<PincodeInfo> info = lookUp(QStringLiteral(" 110001 "));

    ASSERT_TRUE(info.has_value());
    EXPECT_EQ(services->requests("/pincode/110001").size(), 1u);
    EXPECT_EQ(info->block, QStringLiteral("Central Delhi")); // "NA" falls back to the district
    EXPECT_EQ(info->district, QStringLiteral("Central Delhi"));
    EXPECT_EQ(info->state, QStringLiteral("Delhi"));
    EXPECT_EQ(info->country, QStringLiteral("India"));
    EXPECT_EQ(info->postOffices,
        (QStringList {
            QStringLiteral("Baroda House"), QStringLiteral("Connaught Place"), QStringLiteral("Parliament House") }));
}

TEST_F(PincodeLookupTest, LookupReplies)
{
    struct Case
    {
        const char *name;
        Json reply;
        bool found;
        QString block;
        QString state;
        QString country;
    };
    Json noCountry = office("Andheri East", "Mumbai", "Mumbai Suburban");
    noCountry.erase("Country");
    noCountry.erase("State");
    const Case cases[] = {
        { "empty block", lookupReply(Json::array({ office("A", "") })), true, QStringLiteral("Central Delhi"),
            QStringLiteral("Delhi"), QStringLiteral("India") },
        { "block kept", lookupReply(Json::array({ office("A", " Sadar ") })), true, QStringLiteral("Sadar"),
            QStringLiteral("Delhi"), QStringLiteral("India") },
        { "missing country and state", lookupReply(Json::array({ noCountry })), true, QStringLiteral("Mumbai"),
            QString(), QStringLiteral("India") },
        { "status error", Json::array({ { { "Status", "Error" }, { "PostOffice", nullptr } } }), false, {}, {}, {} },
        { "empty office list", lookupReply(Json::array()), false, {}, {}, {} },
        { "first office not an object", lookupReply(Json::array({ "x", office("A", "B") })), false, {}, {}, {} },
        { "no list", Json { { "Status", "Success" } }, false, {}, {}, {} },
        { "empty list", Json::array(), false, {}, {}, {} },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        services->setPincodeReply("400069", c.reply);
        const std::optional<PincodeInfo> info = lookUp(QStringLiteral("400069"));
        ASSERT_EQ(info.has_value(), c.found);
        if (!info)
            continue;
        EXPECT_EQ(info->block, c.block);
        EXPECT_EQ(info->state, c.state);
        EXPECT_EQ(info->country, c.country);
    }
}

TEST_F(PincodeLookupTest, FailuresGiveNothing)
{
    PincodeService::setTimeoutMs(kShortTimeoutMs);
    // A good answer stands behind every failure, so only the failure can make it nothing.
    services->setPincodeReply(
        "560001", lookupReply(Json::array({ office("Bangalore GPO", "Bangalore North", "Bangalore") })));
    ASSERT_TRUE(lookUp(QStringLiteral("560001")).has_value());
    FakeOutsideServices::Scripted down;
    down.status = 503;
    down.body = "<html>down</html>";
    down.times = 1;
    FakeOutsideServices::Scripted malformed;
    malformed.body = R"([{"Status":"Success","PostOffice":[{"Name":)";
    malformed.times = 1;
    FakeOutsideServices::Scripted slow;
    slow.delayMs = kBeyondTimeoutMs;
    slow.passThrough = true;
    slow.times = 1;
    for (const FakeOutsideServices::Scripted &reply : { down, malformed, slow }) {
        services->script("/pincode/560001", reply);
        EXPECT_FALSE(lookUp(QStringLiteral("560001")).has_value());
    }
}
