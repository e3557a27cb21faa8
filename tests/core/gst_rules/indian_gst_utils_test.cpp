// GSTIN state codes, PIN-code states, place-of-supply text, the inter-state test and slabs.
#include "core/utils/indian_gst_utils.h"

#include "core/models/gst_state.h"

#include "support/test_support.h"

#include <limits>

using namespace tarvello;

namespace {

// Checks how a state is derived from a GSTIN or a PIN code, how a place of supply is written, when
// a supply counts as inter-state, and which tax rates are slabs. The extraction tests are tables
// of inputs in which a null expectation means that the function must return an empty optional. The
// list of state names comes first because both extractors answer with codes from it, and each of
// its codes must also exist in the GstState table.
TEST(IndianGstUtils, StateNamesAreThe37PlacesOfSupplyWithoutOldAndhra)
{
    const auto &entries = IndianGstUtils::stateNames();
    ASSERT_EQ(entries.size(), 37);
    // Strict order also rules out duplicates, so the count above is a count of distinct codes.
    for (qsizetype i = 1; i < entries.size(); ++i)
        EXPECT_LT(entries[i - 1].code, entries[i].code);
    // Code 28 is a row of the GstState table but not a place of supply, which is the difference
    // between 38 rows there and 37 here.
    EXPECT_FALSE(IndianGstUtils::stateName(QStringLiteral("28")));
    // This list spells the name with "and" where the GstState table uses "&", so match entries of
    // the two by code and not by name.
    EXPECT_EQ(
        IndianGstUtils::stateName(QStringLiteral("26")), QStringLiteral("Dadra and Nagar Haveli and Daman and Diu"));
    EXPECT_EQ(IndianGstUtils::stateName(QStringLiteral("35")), QStringLiteral("Andaman and Nicobar Islands"));
    // Every place of supply is a row of the state table, so the calculator can tax it.
    for (const auto &entry : entries)
        EXPECT_NE(GstState::fromCode(entry.code), nullptr) << entry.code.toStdString();
}

struct GstinCase
{
    const char *gstin;
    const char *expected; // nullptr: no code
};

// Lets GoogleTest show the input in quotes, so leading and trailing blanks can be seen in a
// failure.
void PrintTo(const GstinCase &c, std::ostream *os)
{
    *os << '"' << c.gstin << '"';
}

class GstinStateCode : public ::testing::TestWithParam<GstinCase>
{
};

TEST_P(GstinStateCode, Extracts)
{
    const GstinCase &c = GetParam();
    const auto code = IndianGstUtils::extractStateCodeFromGstin(QString::fromUtf8(c.gstin));
    // The optional is dereferenced only in the failure message of the else branch, which is
    // evaluated only when a code was found.
    if (c.expected)
        EXPECT_EQ(code, QString::fromUtf8(c.expected)) << c.gstin;
    else
        EXPECT_FALSE(code) << c.gstin << " gave " << code->toStdString();
}

// Blanks and hyphens are skipped before the first two characters are taken: " 9 7XYZ" gives 97 and
// "--2-9ABCDE1234F1Z5" gives 29. The rest is not validated, as the short 97XYZ shows. Two digits
// are not enough either: 25, 28 and 99 are not places of supply and give nothing, and neither do
// "2A" or a lone "7".
INSTANTIATE_TEST_SUITE_P(IndianGstUtils, GstinStateCode,
    ::testing::Values(GstinCase { "27AAPFU0939F1ZV", "27" }, GstinCase { "07AAACB1234C1Z9", "07" },
        GstinCase { "27-ABCDE 1234F1Z5", "27" }, GstinCase { " 9 7XYZ", "97" },
        GstinCase { "--2-9ABCDE1234F1Z5", "29" }, GstinCase { "27abcde1234f1z5", "27" },
        GstinCase { "\t33AAAAA0000A1Z5\n", "33" }, GstinCase { "28ABCDE1234F1Z5", nullptr },
        GstinCase { "25ABCDE1234F1Z5", nullptr }, GstinCase { "99ABCDE1234F1Z5", nullptr },
        GstinCase { "AB12CDE1234F1Z5", nullptr }, GstinCase { "2A12CDE1234F1Z5", nullptr }, GstinCase { "7", nullptr },
        GstinCase { "", nullptr }, GstinCase { "  -  ", nullptr }),
    [](const ::testing::TestParamInfo<GstinCase> &row) { return test::paramCaseName(row.index, row.param.gstin); });

// One text, either a bare PIN or a whole address, with the state code it must resolve to.
struct PinCase
{
    const char *text;
    const char *expectedCode; // nullptr: no state
};

void PrintTo(const PinCase &c, std::ostream *os)
{
    *os << '"' << c.text << '"';
}

class PincodeState : public ::testing::TestWithParam<PinCase>
{
};

// The name is compared with stateName for the same code, so a resolved state cannot carry a
// spelling that differs from the list.
TEST_P(PincodeState, Resolves)
{
    const PinCase &c = GetParam();
    const auto state = IndianGstUtils::resolveStateFromPincode(QString::fromUtf8(c.text));
    if (!c.expectedCode) {
        EXPECT_FALSE(state) << c.text << " gave " << state->code.toStdString();
        return;
    }
    // Stops the test here when nothing was found, since the lines below dereference the optional.
    ASSERT_TRUE(state) << c.text;
    EXPECT_EQ(state->code, QString::fromUtf8(c.expectedCode)) << c.text;
    EXPECT_EQ(state->name, IndianGstUtils::stateName(state->code).value_or(QString()));
}

// The prefix decides, not the town: 160055 lies in Punjab alone but shares its prefix with
// Chandigarh, so it gives nothing. Three digits do not always suffice, as 682001 is Kerala (32)
// and 682555 Lakshadweep (31). In running text a PIN may be split once after the third digit, so
// "560 001" counts but "5 6 0 0 0 1" does not. Longer digit runs such as a phone number are passed
// over, and so is 345-678 inside 12-345-678.
INSTANTIATE_TEST_SUITE_P(IndianGstUtils, PincodeState,
    ::testing::Values(
        // Real PIN codes.
        PinCase { "400001", "27" }, // Mumbai
        PinCase { "403001", "30" }, // Panaji
        PinCase { "682555", "31" }, // Kavaratti
        PinCase { "682001", "32" }, // Kochi
        PinCase { "248001", "05" }, // Dehradun
        PinCase { "263001", "05" }, // Nainital
        PinCase { "249401", "05" }, // Haridwar
        PinCase { "250001", "09" }, // Meerut
        PinCase { "245101", "09" }, // Hapur
        PinCase { "600001", "33" }, // Chennai
        PinCase { "744101", "35" }, // Port Blair
        PinCase { "194101", "38" }, // Leh
        PinCase { "190001", "01" }, // Srinagar
        PinCase { "500001", "36" }, // Hyderabad
        PinCase { "520001", "37" }, // Vijayawada
        PinCase { "560001", "29" }, // Bengaluru
        PinCase { "110001", "07" }, // New Delhi
        PinCase { "122001", "06" }, // Gurugram
        PinCase { "141001", "03" }, // Ludhiana
        PinCase { "171001", "02" }, // Shimla
        PinCase { "302001", "08" }, // Jaipur
        PinCase { "380001", "24" }, // Ahmedabad
        PinCase { "462001", "23" }, // Bhopal
        PinCase { "492001", "22" }, // Raipur
        PinCase { "700001", "19" }, // Kolkata
        PinCase { "737101", "11" }, // Gangtok
        PinCase { "751001", "21" }, // Bhubaneswar
        PinCase { "781001", "18" }, // Guwahati
        PinCase { "791111", "12" }, // Itanagar
        PinCase { "793001", "17" }, // Shillong
        PinCase { "795001", "14" }, // Imphal
        PinCase { "796001", "15" }, // Aizawl
        PinCase { "797001", "13" }, // Kohima
        PinCase { "799001", "16" }, // Agartala
        PinCase { "800001", "10" }, // Patna
        PinCase { "823001", "10" }, // Gaya
        PinCase { "821115", "10" }, // Sasaram
        PinCase { "814112", "20" }, // Deoghar
        PinCase { "834001", "20" }, // Ranchi
        PinCase { "831001", "20" }, // Jamshedpur
        // Prefixes shared by two states or territories give no state.
        PinCase { "160017", nullptr }, // Chandigarh, and Mohali in Punjab
        PinCase { "160055", nullptr }, // Mohali
        PinCase { "605001", nullptr }, // Puducherry, and Villupuram in Tamil Nadu
        PinCase { "609602", nullptr }, // Karaikal
        PinCase { "673310", nullptr }, // Mahe
        PinCase { "533464", nullptr }, // Yanam
        PinCase { "244713", nullptr }, // Kashipur, and Moradabad in Uttar Pradesh
        PinCase { "247667", nullptr }, // Roorkee, and Saharanpur in Uttar Pradesh
        PinCase { "396230", nullptr }, // Silvassa, and Valsad in Gujarat
        PinCase { "362520", nullptr }, // Diu
        // Written forms of a PIN.
        PinCase { "110 001", "07" }, PinCase { "110-001", "07" }, PinCase { "  411001  ", "27" },
        PinCase { "PIN: 411001.", "27" },
        // A PIN inside an address: only a PIN standing on its own counts.
        PinCase { "12, MG Road, Bengaluru 560001", "29" },
        PinCase { "House No. 12 Street 5, Bengaluru - 560 001", "29" }, PinCase { "Ph 9876543210, Pune 411001", "27" },
        PinCase { "8-3-318/11, Ameerpet, Hyderabad 500073", "36" },
        PinCase { "Shop 4, 1st Floor, Sector 17, Chandigarh", nullptr },
        PinCase { "Plot 12-345-678, Industrial Area", nullptr }, PinCase { "Flat 402, Tower 11, Noida", nullptr },
        PinCase { "Ph 9876543210", nullptr },
        // Malformed input.
        PinCase { "", nullptr }, PinCase { "   ", nullptr }, PinCase { "abcdef", nullptr }, PinCase { "4", nullptr },
        PinCase { "79", nullptr }, PinCase { "400", nullptr }, PinCase { "56000", nullptr },
        PinCase { "5600011", nullptr }, PinCase { "012345", nullptr }, PinCase { "290001", nullptr },
        PinCase { "350001", nullptr }, PinCase { "860001", nullptr }, PinCase { "545001", nullptr },
        PinCase { "5 6 0 0 0 1", nullptr }),
    [](const ::testing::TestParamInfo<PinCase> &row) { return test::paramCaseName(row.index, row.param.text); });

// No trimming here, unlike the inter-state test: " 33" is not found. A code without a name comes
// back as it was given, so 28 stays "28" and an empty string stays empty.
TEST(IndianGstUtils, FormatPlaceOfSupplyLooksTheCodeUpExactly)
{
    EXPECT_EQ(IndianGstUtils::formatPlaceOfSupply(QStringLiteral("33")), QStringLiteral("33 - Tamil Nadu"));
    EXPECT_EQ(IndianGstUtils::formatPlaceOfSupply(QStringLiteral("27")), QStringLiteral("27 - Maharashtra"));
    EXPECT_EQ(IndianGstUtils::formatPlaceOfSupply(QStringLiteral(" 33")), QStringLiteral(" 33"));
    EXPECT_EQ(IndianGstUtils::formatPlaceOfSupply(QStringLiteral("28")), QStringLiteral("28"));
    EXPECT_EQ(IndianGstUtils::formatPlaceOfSupply(QString()), QString());
}

TEST(IndianGstUtils, InterStateWhenTrimmedCodesDiffer)
{
    // An empty code on either side gives false, since there is nothing to compare. Two blanks are
    // not treated as empty: against 27 they count as a different code and give true.
    const struct
    {
        const char *a, *b;
        bool inter;
    } cases[] = {
        { "27", " 27", false },
        { "27", "", false },
        { "", "", false },
        { "", "27", false },
        { "27", "29", true },
        { "27", "  ", true },
        { "04", "04", false },
    };
    for (const auto &c : cases) {
        // The quotes in the message make an empty code distinguishable from a blank one.
        EXPECT_EQ(IndianGstUtils::isInterStateSupply(QString::fromUtf8(c.a), QString::fromUtf8(c.b)), c.inter)
            << '"' << c.a << "\" \"" << c.b << '"';
    }
}

// The list is compared in full, so adding, removing or reordering a slab has to be matched here.
TEST(IndianGstUtils, RateSlabsIncludeForty)
{
    EXPECT_EQ(IndianGstUtils::gstRateSlabs(), (QList<double> { 0, 5, 12, 18, 28, 40 }));
    for (double rate : { 0.0, 5.0, 12.0, 18.0, 28.0, 40.0 })
        EXPECT_TRUE(IndianGstUtils::isGstRateSlab(rate)) << rate;
    // Only exact slab values count: 39.9 is not rounded up to 40. NaN compares unequal to every
    // number, so it must come out as no slab.
    for (double rate : { 3.0, 39.9, 41.0, -5.0, std::numeric_limits<double>::quiet_NaN() })
        EXPECT_FALSE(IndianGstUtils::isGstRateSlab(rate)) << rate;
}

} // namespace
