// Place of supply: the customer's GSTIN, then a PIN code in the address, then the seller's
// state; the manual choice; the typed-name match; reverse charge resetting with the customer.
#include "features/billing/domain/bill_totals.h"
#include "features/billing/domain/place_of_supply.h"

#include "billing_fixtures.h"
#include "support/test_support.h"

using namespace tarvello;

namespace {

// The seller's state for each test here. A result of "27" therefore means a sale within the state,
// and any other code means inter-state.
const QString kSeller = QStringLiteral("27");

// Fields left out stay nullopt, so a case sets just the sources it wants to test. The name is
// stored as given, trailing spaces included, which the name matching test relies on.
Contact customer(const QString &name, std::optional<QString> gstin = {}, std::optional<QString> address = {},
    std::optional<QString> shipping = {})
{
    Contact c;
    c.id = name.toLower();
    c.name = name;
    c.gstin = std::move(gstin);
    c.address = std::move(address);
    c.shippingAddress = std::move(shipping);
    return c;
}

} // namespace

TEST(PlaceOfSupplyTest, WalkInTakesTheSellersState)
{
    PlaceOfSupply pos;
    // A null contact stands for a buyer with no record: there is no GSTIN or address to read, so
    // the seller's own state is used.
    pos.autoResolve(nullptr, kSeller);
    EXPECT_EQ(pos.stateCode, std::optional<QString>(QStringLiteral("27")));
    EXPECT_EQ(pos.label, std::optional<QString>(QStringLiteral("27 - Maharashtra")));
    EXPECT_FALSE(pos.isInterState);
}

struct ResolveCase
{
    const char *name;
    std::optional<QString> gstin;
    std::optional<QString> address;
    std::optional<QString> shipping;
    const char *code;
    bool interState;
};

class PlaceOfSupplyResolveTest : public ::testing::TestWithParam<ResolveCase>
{
};

TEST_P(PlaceOfSupplyResolveTest, FromTheCustomer)
{
    const ResolveCase &c = GetParam();
    const Contact buyer = customer(QStringLiteral("Buyer"), c.gstin, c.address, c.shipping);
    PlaceOfSupply pos;
    pos.autoResolve(&buyer, kSeller);
    // A missing state code becomes an empty string here, so it shows up as an ordinary mismatch
    // against the expected code.
    EXPECT_EQ(pos.stateCode.value_or(QString()), QString::fromUtf8(c.code));
    EXPECT_EQ(pos.isInterState, c.interState);
}

// The sources are tried in order: GSTIN prefix, billing PIN, shipping PIN, seller's state. A
// prefix that is no known state, such as 99, passes on to the PIN. A PIN must be a run of exactly
// six digits not starting with 0: "5600012" contains 560001, which would give 29, yet the result
// is the seller's 27.
INSTANTIATE_TEST_SUITE_P(Cases, PlaceOfSupplyResolveTest,
    ::testing::Values(ResolveCase { "gstin_karnataka", QStringLiteral("29AABCU9603R1ZM"), {}, {}, "29", true },
        ResolveCase { "gstin_wins_over_pin", QStringLiteral("29AABCU9603R1ZM"), QStringLiteral("Fort, Mumbai 400001"),
            {}, "29", true },
        ResolveCase {
            "unknown_gstin_state_then_pin", QStringLiteral("99XYZ"), QStringLiteral("Mumbai 400001"), {}, "27", false },
        ResolveCase { "pin_in_address", {}, QStringLiteral("12 MG Road, Bengaluru 560001"), {}, "29", true },
        ResolveCase { "billing_before_shipping", {}, QStringLiteral("Bengaluru 560001"),
            QStringLiteral("Mumbai 400001"), "29", true },
        ResolveCase { "shipping_when_billing_has_none", {}, QStringLiteral("no pin"),
            QStringLiteral("Bengaluru 560001"), "29", true },
        ResolveCase { "five_digits_no_pin", {}, QStringLiteral("Plot 56000"), {}, "27", false },
        ResolveCase { "seven_digits_no_pin", {}, QStringLiteral("Ph 5600012"), {}, "27", false },
        ResolveCase { "leading_zero_no_pin", {}, QStringLiteral("Box 056001"), {}, "27", false }),
    tarvello::test::CaseNamed());

TEST(PlaceOfSupplyTest, ManualChoiceStaysUntilTheCustomerChangeClearsIt)
{
    const Contact karnataka = customer(QStringLiteral("K"), QStringLiteral("29AABCU9603R1ZM"));
    PlaceOfSupply pos;
    pos.autoResolve(nullptr, kSeller);
    // 07 differs from the seller's 27, so the choice also turns the bill inter-state.
    pos.choose(QStringLiteral("07"), kSeller);
    EXPECT_TRUE(pos.manual);
    EXPECT_TRUE(pos.isInterState);
    // The last argument decides whether a manual choice survives: with false, 07 stays despite the
    // buyer's 29 GSTIN; with true, the state is resolved again from that GSTIN.
    pos.customerChanged(&karnataka, kSeller, false);
    EXPECT_EQ(pos.stateCode, std::optional<QString>(QStringLiteral("07")));
    pos.customerChanged(&karnataka, kSeller, true);
    EXPECT_EQ(pos.stateCode, std::optional<QString>(QStringLiteral("29")));

    pos.switchToIntraState(kSeller);
    EXPECT_EQ(pos.stateCode, std::optional<QString>(kSeller));
    EXPECT_FALSE(pos.isInterState);
    // Going back to automatic drops the manual mark and reads the customer again, so 27 gives way
    // to 29.
    pos.resetAuto(&karnataka, kSeller);
    EXPECT_FALSE(pos.manual);
    EXPECT_EQ(pos.stateCode, std::optional<QString>(QStringLiteral("29")));
}

TEST(PlaceOfSupplyTest, ReverseChargeResetsWithTheCustomer)
{
    PlaceOfSupply pos;
    // Set beforehand so that the check below passes only if the customer change clears it.
    pos.reverseCharge = true;
    pos.customerChanged(nullptr, kSeller, true); // the bill was saved: next is a walk-in
    EXPECT_FALSE(pos.reverseCharge);
}

TEST(PlaceOfSupplyTest, TypedNameFindsTheStoredParty)
{
    // The matches are compared by address, so they must point into this list and not at copies.
    const QList<Contact> contacts { customer(QStringLiteral("Walk-in Customer")),
        customer(QStringLiteral("City Medicals "), QStringLiteral("29AABCU9603R1ZM")) };
    // Case and outer spaces are ignored: the stored name ends in a space and still matches.
    EXPECT_EQ(matchContactByName(QStringLiteral("city medicals"), contacts), &contacts[1]);
    // The walk-in name gives no match even though a contact with that name is stored.
    EXPECT_EQ(matchContactByName(QStringLiteral("Walk-in Customer"), contacts), nullptr);
    EXPECT_EQ(matchContactByName(QStringLiteral("Cash Sale"), contacts), nullptr);
    EXPECT_EQ(matchContactByName(QStringLiteral("  "), contacts), nullptr);
    // A contact already picked wins over the typed text, which alone would have found contacts[1].
    EXPECT_EQ(effectiveCustomer(&contacts[0], QStringLiteral("city medicals"), contacts), &contacts[0]);
}

// The typed name of a registered out-of-state customer reaches the tax as IGST.
TEST(PlaceOfSupplyTest, TypedOutOfStateCustomerIsTaxedWithIgst)
{
    const QList<Contact> contacts { customer(QStringLiteral("City Medicals"), QStringLiteral("29AABCU9603R1ZM")) };
    PlaceOfSupply pos;
    // With no contact picked, the typed name decides: it finds the party in spite of its capitals,
    // and the GSTIN gives state 29.
    pos.autoResolve(effectiveCustomer(nullptr, QStringLiteral("CITY MEDICALS"), contacts), kSeller);
    BillInputs in;
    in.items = { test::line(100, 1, 18) };
    in.sellerStateCode = kSeller;
    in.placeOfSupplyStateCode = pos.stateCode;
    const BillTotals totals(in);
    // Seller 27 against supply 29 is inter-state, so the whole tax, 18% of 100 = 18, is IGST and
    // no CGST is charged.
    EXPECT_DOUBLE_EQ(totals.gstBreakdown().igstAmount, 18.0);
    EXPECT_DOUBLE_EQ(totals.gstBreakdown().cgstAmount, 0.0);
}
