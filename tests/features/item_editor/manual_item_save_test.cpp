// Saving a typed item without widgets or a database: bill figures and typed totals, vendor
// suggestions and checks, tags, typed expiry dates, the form resets and the records built.
#include "features/item_editor/domain/manual_item_save.h"

#include "support/test_support.h"

#include <gtest/gtest.h>

using namespace tarvello;

namespace {

// The shop type sets the form's defaults, so a test picks its shop on purpose: clearing the form
// for the pharmacy, for example, brings the category Medicine and switches batch tracking on.
const StoreAdaptiveConfig kGroceryShop = StoreAdaptiveConfig::fromType(QStringLiteral("Retail & Grocery"));
const StoreAdaptiveConfig kElectronicsShop = StoreAdaptiveConfig::fromType(QStringLiteral("Electronics & Mobile"));
const StoreAdaptiveConfig kPharmacyShop = StoreAdaptiveConfig::fromType(QStringLiteral("Pharmacy & Medical"));

// An empty phone, GSTIN or company is not assigned at all, so the contact keeps its default for
// that field. AnEmptySavedGstinTakesTheTypedText relies on this to get a vendor with no saved
// GSTIN.
Contact vendor(const QString &id, const QString &name, const QString &phone = {}, const QString &gstin = {},
    const QString &company = {})
{
    Contact contact;
    contact.id = id;
    contact.name = name;
    contact.type = ContactType::vendor;
    if (!phone.isEmpty())
        contact.phone = phone;
    if (!gstin.isEmpty())
        contact.gstin = gstin;
    if (!company.isEmpty())
        contact.company = company;
    return contact;
}

// Quantity and price go in as text, just as the form holds them, so the state's own parsing is
// part of what gets tested. The assignments follow the constructor and so override whatever
// defaults the shop brought.
AddItemDialogState billState(const QString &quantity, const QString &price, double rate, bool inclusive)
{
    AddItemDialogState state(kGroceryShop, AddItemMode::manual);
    state.stockController = quantity;
    state.purchasePriceController = price;
    state.gstRate = rate;
    state.isTaxInclusive = inclusive;
    return state;
}

// One bill line and its result. `expected` is filled by position: subtotal, tax, the two tax
// halves, the two totals, then the price per unit as typed. Reordering the fields of
// PurchaseAmounts would silently change what the rows mean.
struct AmountCase
{
    const char *name;
    const char *quantity;
    const char *price;
    double rate;
    bool inclusive;
    PurchaseAmounts expected;
};

class PurchaseAmountsTest : public ::testing::TestWithParam<AmountCase>
{
};

// The whole PurchaseAmounts is compared at once, so a single wrong figure fails the row.
TEST_P(PurchaseAmountsTest, BillFiguresInWholePaise)
{
    const AmountCase &row = GetParam();
    const AddItemDialogState state
        = billState(QString::fromLatin1(row.quantity), QString::fromLatin1(row.price), row.rate, row.inclusive);
    // The quantity is an argument, while price, rate and tax mode are read from the state. Here it
    // is the state's own parsed stock.
    EXPECT_EQ(state.purchaseAmounts(state.stockQuantity()), row.expected);
}

// Inclusive: 5 x 20 = 100 already holds the tax, so the subtotal is 100 / 1.18 = 84.75 and the tax
// is the rest, 15.25. Half of that is 7.625; one half rounds up to 7.63 and the other takes what
// remains, 7.62, so the halves still add up to the tax. For halfPaisaUp, 5% of 0.10 is 0.005,
// which rounds up to 0.01 and leaves nothing for the second half. In oddPaiseTax, 0.0025 rounds to
// no tax. A negative rate counts as 0, and a blank or NaN price as 0.
INSTANTIATE_TEST_SUITE_P(Cases, PurchaseAmountsTest,
    ::testing::Values(AmountCase { "exclusive", "5", "20", 18, false, { 100, 18, 9, 9, 118, 118, 20 } },
        AmountCase { "inclusive", "5", "20", 18, true, { 84.75, 15.25, 7.63, 7.62, 100, 100, 20 } },
        AmountCase { "inclusiveEven", "2", "59", 18, true, { 100, 18, 9, 9, 118, 118, 59 } },
        AmountCase { "noRate", "3", "10.5", 0, true, { 31.5, 0, 0, 0, 31.5, 31.5, 10.5 } },
        AmountCase { "negativeRateIsNone", "1", "10", -5, false, { 10, 0, 0, 0, 10, 10, 10 } },
        AmountCase { "blankPrice", "4", "", 18, false, { 0, 0, 0, 0, 0, 0, 0 } },
        AmountCase { "nanPriceIsNoPrice", "4", "NaN", 18, false, { 0, 0, 0, 0, 0, 0, 0 } },
        AmountCase { "oddPaiseTax", "1", "0.05", 5, false, { 0.05, 0, 0, 0, 0.05, 0.05, 0.05 } },
        AmountCase { "halfPaisaUp", "1", "0.1", 5, false, { 0.1, 0.01, 0.01, 0, 0.11, 0.11, 0.1 } }),
    test::CaseNamed {});

// Typed totals are tied to the quantity, price, rate and tax mode they were entered with. Other
// inputs bring back the computed figures, but the typed ones are kept and apply again when the old
// inputs return.
TEST(ManualItemSaveTest, TypedTotalsApplyOnlyToTheInputsTheyWereTypedFor)
{
    AddItemDialogState state = billState(QStringLiteral("5"), QStringLiteral("20"), 18, false);
    // The signature is the key for that match: quantity, price and rate with four decimals, then
    // the tax mode. The quantity comes from the argument, so 2.5 appears here although the form
    // says 5.
    EXPECT_EQ(state.purchaseSummarySignature(2.5), QStringLiteral("2.5000|20.0000|18.0000|false"));
    // The tax of 500 is there to be ignored: the tax is taken from the two typed halves, 9.1 + 9.2
    // = 18.3.
    state.setPurchaseSummaryOverride({ { QStringLiteral("subtotal"), 99 }, { QStringLiteral("cgst"), 9.1 },
        { QStringLiteral("sgst"), 9.2 }, { QStringLiteral("total"), 117.3 }, { QStringLiteral("tax"), 500 } });
    const PurchaseAmounts typed = state.purchaseAmounts(5);
    EXPECT_DOUBLE_EQ(typed.subtotal, 99);
    EXPECT_DOUBLE_EQ(typed.tax, 18.3);
    EXPECT_DOUBLE_EQ(typed.total, 117.3);
    EXPECT_DOUBLE_EQ(typed.lineTotal, 118); // the line keeps its computed total
    state.stockController = QStringLiteral("6");
    // Computed again: 6 x 20 = 120, plus 18% is 141.6.
    EXPECT_DOUBLE_EQ(state.purchaseAmounts(6).total, 141.6);
    state.stockController = QStringLiteral("5");
    EXPECT_DOUBLE_EQ(state.purchaseAmounts(5).total, 117.3);
    // Quantity and price are as before, but the tax mode is part of the signature, so the typed
    // 117.3 no longer applies. With the tax inside the price the total is 5 x 20 = 100.
    state.isTaxInclusive = true;
    EXPECT_DOUBLE_EQ(state.purchaseAmounts(5).total, 100);
}

// The bill here is 100 plus 18% = 118. A paid amount may exceed it by one paisa, which leaves room
// for rounding: 118.01 passes and 118.02 is refused.
TEST(ManualItemSaveTest, PaidAmountAgainstTheBill)
{
    AddItemDialogState state = billState(QStringLiteral("5"), QStringLiteral("20"), 18, false);
    // Writes the text into the shared state and returns the message of the first paidAmount error,
    // or an empty string when there is none. Errors of other fields are skipped, since this bare
    // state may have some. The text stays in the state after the call.
    auto paidError = [&state](const QString &paid) {
        state.paidAmountController = paid;
        for (const FieldError &error : state.validate())
            if (error.field == QLatin1String("paidAmount"))
                return error.message;
        return QString();
    };
    EXPECT_EQ(paidError(QStringLiteral("118.01")), QString());
    EXPECT_EQ(paidError(QStringLiteral("118.02")), QStringLiteral("Bill total se zyada nahi"));
    EXPECT_EQ(paidError(QStringLiteral("-1")), QStringLiteral("Amount sahi enter karein"));
    EXPECT_EQ(paidError(QStringLiteral("NaN")), QStringLiteral("Amount sahi enter karein"));
    EXPECT_EQ(paidError(QString()), QString());
    // The paid text is still empty from the call above, and a blank amount is no reason to refuse.
    // paidRefusal gets the bill total from its caller, whereas validate works it out from the
    // state.
    EXPECT_EQ(manual_item::paidRefusal(state, 118), QString());
    state.paidAmountController = QStringLiteral("118.02");
    EXPECT_EQ(
        manual_item::paidRefusal(state, 118), QStringLiteral("Paid Now amount bill total se zyada nahi ho sakta."));
    // Without stock there is no bill to compare with.
    state.stockController.clear();
    EXPECT_EQ(paidError(QStringLiteral("500")), QString());
}

// The contact list is filtered and sorted when it is set. The search then works on that list, so
// the index used further down depends on the sorted order.
TEST(ManualItemSaveTest, SuggestionsNameFirstThenByName)
{
    AddItemDialogState state(kGroceryShop, AddItemMode::manual);
    // A customer whose name would match the search: it has to be dropped when the contacts are
    // set, which leaves four of the five.
    Contact customer = vendor(QStringLiteral("c"), QStringLiteral("Amar Customer"));
    customer.type = ContactType::customer;
    state.setSupplierContacts(
        { vendor(QStringLiteral("1"), QStringLiteral("Zeta Traders"), {}, {}, QStringLiteral("Amul Dist")),
            vendor(QStringLiteral("2"), QStringLiteral("amba foods")),
            vendor(QStringLiteral("3"), QStringLiteral("Bharat"), QStringLiteral("98100")), customer,
            vendor(QStringLiteral("4"), QStringLiteral("Kamal Agencies")) });
    ASSERT_EQ(state.supplierContacts.size(), 4);
    // Sorting ignores case. By character code the lower-case "amba foods" would come after all the
    // capitalised names.
    EXPECT_EQ(state.supplierContacts.constFirst().name, QStringLiteral("amba foods"));
    // A search of spaces alone offers nothing rather than the whole list.
    EXPECT_TRUE(state.matchingSuppliers(QStringLiteral("   ")).isEmpty());
    QStringList names;
    // The search text is trimmed and matched without regard to case, anywhere in the text: "am" is
    // in "amba foods" and "Kamal Agencies", while Zeta Traders is found through its company, Amul
    // Dist.
    for (const Contact &found : state.matchingSuppliers(QStringLiteral(" AM ")))
        names << found.name;
    EXPECT_EQ(names,
        (QStringList {
            QStringLiteral("amba foods"), QStringLiteral("Kamal Agencies"), QStringLiteral("Zeta Traders") }));
    // Phones are searched too: "981" is found in Bharat's 98100.
    EXPECT_EQ(state.matchingSuppliers(QStringLiteral("981")).size(), 1);

    state.onSupplierNameChanged(QStringLiteral("Xyz New"));
    EXPECT_TRUE(state.showsNewVendorNote());
    // Index 1 is Bharat, second after "amba foods" in the sorted list. Picking it fills in the
    // saved phone and takes away the new-vendor note.
    state.pickSupplier(state.supplierContacts.at(1));
    EXPECT_EQ(state.supplierPhoneController, QStringLiteral("98100"));
    EXPECT_FALSE(state.showsNewVendorNote());
    // Case and outer spaces do not count as a different name, so a vendor is still selected. One
    // more letter makes it another name and drops the selection; otherwise the item would be saved
    // against a vendor the user no longer sees.
    state.onSupplierNameChanged(QStringLiteral("  BHARAT "));
    EXPECT_TRUE(state.selectedSupplier);
    state.onSupplierNameChanged(QStringLiteral("Bharatx"));
    EXPECT_FALSE(state.selectedSupplier);
}

// `pickFirst` stands for choosing the first vendor from the dropdown; without it there is just the
// typed text. The strings are never null, because the test reads their first character to see
// whether they are empty.
struct VendorCase
{
    const char *name;
    QList<Contact> vendors;
    bool pickFirst;
    const char *typedName;
    const char *phone;
    const char *gstin;
    const char *refusal; // empty: accepted
    const char *chosenId; // empty: a new vendor
};

class VendorChecksTest : public ::testing::TestWithParam<VendorCase>
{
};

// A decision is a refusal, an existing vendor or a new one. A refused row ends after its message
// has been compared, so its `chosenId` is not looked at.
TEST_P(VendorChecksTest, RefusesWhatCannotBeTold)
{
    const VendorCase &row = GetParam();
    std::optional<Contact> picked;
    if (row.pickFirst)
        picked = row.vendors.constFirst();
    // The id and the time for a new vendor are passed in, so the function makes up neither and the
    // test can check the id exactly.
    const VendorDecision decision
        = decideVendor(row.vendors, picked, QString::fromUtf8(row.typedName), QString::fromUtf8(row.phone),
            QString::fromUtf8(row.gstin), QStringLiteral("new-id"), QDateTime(QDate(2026, 4, 1), QTime(9, 0)));
    EXPECT_EQ(decision.refusal, QString::fromUtf8(row.refusal));
    // An empty literal starts with the terminating zero, so this is false for rows that should be
    // accepted.
    if (*row.refusal)
        return;
    if (*row.chosenId) {
        ASSERT_TRUE(decision.chosen);
        EXPECT_EQ(decision.chosen->id, QString::fromUtf8(row.chosenId));
        EXPECT_FALSE(decision.newVendor);
    } else {
        ASSERT_TRUE(decision.newVendor);
        EXPECT_EQ(decision.newVendor->id, QStringLiteral("new-id"));
        EXPECT_EQ(decision.newVendor->type, ContactType::vendor);
    }
}

// The two are alike in three ways: same GSTIN, same name once trimmed and case-folded, same phone
// digits (98-100 and 98100). That lets one list serve all three "multiple vendors" refusals.
const QList<Contact> kTwoMehtas {
    vendor(QStringLiteral("m1"), QStringLiteral("Mehta"), QStringLiteral("98-100"), QStringLiteral("27AAAPL1234C1ZV")),
    vendor(QStringLiteral("m2"), QStringLiteral(" mehta "), QStringLiteral("98100"), QStringLiteral("27AAAPL1234C1ZV"))
};
// Full ten-digit numbers that differ in the last digit alone, so a country code or trunk zero has
// to be stripped without losing any digit that tells the two apart.
const QList<Contact> kTenDigitGupta {
    vendor(QStringLiteral("g1"), QStringLiteral("Gupta"), QStringLiteral("98111-22233")),
    vendor(QStringLiteral("g2"), QStringLiteral("Gupta Two"), QStringLiteral("98111-22234")),
};
const QList<Contact> kOneMehta { vendor(
    QStringLiteral("m1"), QStringLiteral("Mehta"), QStringLiteral("98100"), QStringLiteral("27AAAPL1234C1ZV")) };

// A GSTIN or phone that fits one vendor chooses it even under another name, but a matching name by
// itself is refused until the vendor is picked. For a picked vendor, blank phone and GSTIN pass,
// while filled ones must agree with the saved values. Both are compared without punctuation: "(98)
// 100" becomes 98100, and "27aaapl-1234c1zv" matches 27AAAPL1234C1ZV.
INSTANTIATE_TEST_SUITE_P(Cases, VendorChecksTest,
    ::testing::Values(VendorCase { "newVendor", kOneMehta, false, "Sharma", "", "", "", "" },
        VendorCase { "twoWithGstin", kTwoMehtas, false, "X", "", "27AAAPL1234C1ZV",
            "Is GSTIN se multiple vendors mile. Parties mein sahi vendor select karein.", "" },
        VendorCase { "twoWithPhone", kTwoMehtas, false, "X", "+98 100", "",
            "Is phone number se multiple vendors mile. Dropdown se sahi vendor select karein.", "" },
        VendorCase { "oneWithNameNotPicked", kOneMehta, false, "  MEHTA ", "", "",
            "Yeh vendor Parties mein pehle se hai. Dropdown se select karein, phir Enter dabayein.", "" },
        VendorCase { "twoWithName", kTwoMehtas, false, "mehta", "", "",
            "Is naam ke multiple vendors hain. Dropdown se sahi vendor select karein.", "" },
        VendorCase { "gstinDiffers", kOneMehta, true, "Mehta", "", "29BBBBB1234C1ZV",
            "Vendor ka saved GSTIN aur entered GSTIN match nahi karta. Parties profile verify karein.", "" },
        VendorCase { "phoneDiffers", kOneMehta, true, "Mehta", "97000", "",
            "Vendor ka saved phone aur entered phone match nahi karta. Parties profile verify karein.", "" },
        VendorCase { "pickedPasses", kOneMehta, true, "Mehta", "", "", "", "m1" },
        VendorCase { "lowerHyphenGstinMatches", kOneMehta, false, "Someone", "", "27aaapl-1234c1zv", "", "m1" },
        VendorCase { "phoneDigitsMatch", kOneMehta, false, "Someone", "(98) 100", "", "", "m1" },
        VendorCase { "countryCodeMatches", kTenDigitGupta, false, "Someone", "+91 98111 22233", "", "", "g1" },
        VendorCase { "trunkZeroMatchesWhenPicked", kTenDigitGupta, true, "Gupta", "098111-22233", "", "", "g1" }),
    test::CaseNamed {});

// One Indian number, however it is written, is one key; other numbers keep their digits.
TEST(ManualItemSaveTest, APhoneKeyDropsTheCountryCodeAndTheTrunkZero)
{
    // A prefix goes when ten digits remain behind it: "+91 98111 22233" has twelve digits starting
    // with 91 and keeps the last ten, and "(011) 2345-6789" has eleven starting with 0. "91 98111"
    // has just seven digits, so its 91 is part of the number. "+44 20 7946 0958" also has twelve
    // digits but another country code, so all of them stay.
    const struct
    {
        const char *typed, *key;
    } cases[] = {
        { "98111 22233", "9811122233" },
        { "+91 98111 22233", "9811122233" },
        { "+91-98111-22233", "9811122233" },
        { "0091 9811122233", "9811122233" },
        { "098111 22233", "9811122233" },
        { "(011) 2345-6789", "1123456789" },
        { "+91 11 2345 6789", "1123456789" },
        { "91 98111", "9198111" }, // too short to carry a code
        { "+44 20 7946 0958", "442079460958" },
        { "", "" },
    };
    for (const auto &c : cases)
        EXPECT_EQ(vendorPhoneKey(QString::fromUtf8(c.typed)), QLatin1String(c.key)) << c.typed;
}

// A refused name names the vendor to pick only when one vendor has it.
TEST(ManualItemSaveTest, ANameAloneOffersItsOneVendorToPick)
{
    // The namesake is a suggestion and not a choice, so `chosen` stays empty and the caller still
    // has to ask. The new id and time can be left blank because no vendor is created on this path.
    const VendorDecision one = decideVendor(kOneMehta, std::nullopt, QStringLiteral(" mehta"), {}, {}, {}, {});
    ASSERT_TRUE(one.namesake);
    EXPECT_EQ(one.namesake->id, QStringLiteral("m1"));
    EXPECT_FALSE(one.chosen);
    EXPECT_FALSE(decideVendor(kTwoMehtas, std::nullopt, QStringLiteral("Mehta"), {}, {}, {}, {}).namesake);
    EXPECT_FALSE(
        decideVendor(kOneMehta, std::nullopt, QStringLiteral("Mehta"), QStringLiteral("98100"), {}, {}, {}).namesake)
        << "the phone names the vendor: nothing to ask";
}

// A picked vendor's missing details are filled from the form. The update holds just the fields
// that change: the phone equals the saved one and is left out.
TEST(ManualItemSaveTest, AnEmptySavedGstinTakesTheTypedText)
{
    const QList<Contact> vendors { vendor(QStringLiteral("v"), QStringLiteral("Gupta"), QStringLiteral("98100")) };
    const VendorDecision decision = decideVendor(vendors, vendors.constFirst(), QStringLiteral("Gupta"),
        QStringLiteral("98100"), QStringLiteral(" 27aaapl-1234c1zv "), {}, {});
    ASSERT_TRUE(decision.update);
    // The text is stored trimmed but otherwise as typed, in lower case and with its hyphen. The
    // comparison of GSTINs ignores both, so such a value still matches later.
    EXPECT_EQ((*decision.update)["gstin"], "27aaapl-1234c1zv");
    EXPECT_FALSE(decision.update->contains("phone"));
    // Nothing to fill: no update at all.
    const VendorDecision same
        = decideVendor(vendors, vendors.constFirst(), QStringLiteral("Gupta"), QString(), QString(), {}, {});
    EXPECT_FALSE(same.update);
}

struct ExpiryCase
{
    const char *name;
    const char *text;
    QDate date; // invalid: no date
};

class TypedExpiryTest : public ::testing::TestWithParam<ExpiryCase>
{
};

// The date must follow the text at once. A valid date is typed first, so a row without a date also
// proves that the old one is cleared and could not be saved behind an unreadable text.
TEST_P(TypedExpiryTest, TheSavedDateIsTheOneShown)
{
    const ExpiryCase &row = GetParam();
    AddItemDialogState state(kGroceryShop, AddItemMode::manual);
    state.onExpiryTyped(QStringLiteral("01/2030"));
    state.onExpiryTyped(QString::fromLatin1(row.text));
    EXPECT_EQ(state.expiryDate.value_or(QDate()), row.date);
    bool refused = false;
    for (const FieldError &error : state.validate())
        refused = refused || error.field == QLatin1String("expiry");
    // Unreadable text is an error, but an empty field is not: the expiry is optional here.
    EXPECT_EQ(refused, !row.date.isValid() && !QString::fromLatin1(row.text).trimmed().isEmpty());
}

// Without a day the date is the last of the month, so "2/28" is February 2028 and gives the 29th,
// 2028 being a leap year. Two-digit years fall in the 2000s. A day past the month's end is pulled
// back, 31 April to the 30th, but day 0 and month 13 give no date.
INSTANTIATE_TEST_SUITE_P(Cases, TypedExpiryTest,
    ::testing::Values(ExpiryCase { "monthYear", "12/26", QDate(2026, 12, 31) },
        ExpiryCase { "leapFebruary", "2/28", QDate(2028, 2, 29) },
        ExpiryCase { "fourDigitYear", "02/2027", QDate(2027, 2, 28) },
        ExpiryCase { "dayPastMonthEnd", "31/04/2026", QDate(2026, 4, 30) },
        ExpiryCase { "twoDigitYearDate", "31/12/26", QDate(2026, 12, 31) },
        ExpiryCase { "maskOfSixDigits", "12/03/26", QDate(2026, 3, 12) },
        ExpiryCase { "monthThirteen", "13/26", QDate() }, ExpiryCase { "notYetADate", "12/0", QDate() },
        ExpiryCase { "dayZero", "00/05/2026", QDate() }, ExpiryCase { "empty", "", QDate() }),
    test::CaseNamed {});

// Feeds the keys one by one as a line edit would: the mask gets the text before and after the key,
// and its output is the starting point for the next one. The slashes therefore come from the mask,
// not from the keys.
TEST(ManualItemSaveTest, TypingSixDigitsThroughTheMaskGivesThatDay)
{
    AddItemDialogState state(kGroceryShop, AddItemMode::manual);
    QString text;
    for (const QChar key : QStringLiteral("120326")) {
        text = AddItemDialogState::formatExpiryEdit(text, text + key).text;
        state.onExpiryTyped(text);
    }
    EXPECT_EQ(text, QStringLiteral("12/03/26"));
    EXPECT_EQ(state.expiryDate, QDate(2026, 3, 12));
}

// `keys` has digits alone and `shown` is the text with the slashes the mask put in. An invalid
// `date` means that the state must hold none.
struct TypedExpiryKeys
{
    const char *name;
    const char *keys;
    const char *shown;
    QDate date;
};

class ExpiryTypedKeyByKeyTest : public ::testing::TestWithParam<TypedExpiryKeys>
{
};

// The date is parsed again after each key, as in the form, so a date read from a half-typed text
// must not outlive the next key.
TEST_P(ExpiryTypedKeyByKeyTest, TheMaskKeepsTheShapeTheDigitsCanOnlyMean)
{
    AddItemDialogState state(kGroceryShop, AddItemMode::manual);
    QString text;
    for (const QChar key : QString::fromLatin1(GetParam().keys)) {
        text = AddItemDialogState::formatExpiryEdit(text, text + key).text;
        state.onExpiryTyped(text);
    }
    EXPECT_EQ(text, QString::fromLatin1(GetParam().shown));
    EXPECT_EQ(state.expiryDate.value_or(QDate()), GetParam().date);
}

// Six digits are read as day, month and short year if that can be a date: 120326 becomes 12/03/26.
// For 082027 that reading needs a month 20, so it becomes 08/2027. The same goes for 132027, which
// gets its shape but no date, as there is no month 13. Four digits already count as month and
// short year: 0820 is August 2020 until more keys arrive.
INSTANTIATE_TEST_SUITE_P(Cases, ExpiryTypedKeyByKeyTest,
    ::testing::Values(TypedExpiryKeys { "monthAndFullYear", "082027", "08/2027", QDate(2027, 8, 31) },
        TypedExpiryKeys { "februaryOfALeapYear", "022028", "02/2028", QDate(2028, 2, 29) },
        TypedExpiryKeys { "dayMonthShortYear", "120326", "12/03/26", QDate(2026, 3, 12) },
        TypedExpiryKeys { "fullDate", "31082027", "31/08/2027", QDate(2027, 8, 31) },
        TypedExpiryKeys { "monthShortYearSoFar", "0820", "08/20", QDate(2020, 8, 31) },
        TypedExpiryKeys { "monthThirteenFullYear", "132027", "13/2027", QDate() }),
    test::CaseNamed {});

TEST(ManualItemSaveTest, APastedMonthAndFullYearKeepsItsShape)
{
    // An empty earlier text means that the whole value arrived at once, as with a paste. In the
    // second call five digits are left, 08202, and they fall back to the day/month/year grouping
    // 08/20/2.
    EXPECT_EQ(AddItemDialogState::formatExpiryEdit({}, QStringLiteral("08/2027")).text, QStringLiteral("08/2027"));
    // Taking a digit off the year leaves a text that is no date yet.
    EXPECT_EQ(AddItemDialogState::formatExpiryEdit(QStringLiteral("08/2027"), QStringLiteral("08/202")).text,
        QStringLiteral("08/20/2"));
}

// Trade details are saved as entries of one comma-separated tag string, where a comma inside a
// value would split it in two. The name is filled in because the full list of errors is compared,
// in order.
TEST(ManualItemSaveTest, CommasInTradeDetailsAreRefused)
{
    AddItemDialogState state(kElectronicsShop, AddItemMode::manual);
    state.nameController = QStringLiteral("Phone");
    state.imeiController = QStringLiteral("111,222");
    state.colorController = QStringLiteral("Red, Blue");
    QStringList fields;
    for (const FieldError &error : state.validate())
        fields << error.field;
    EXPECT_EQ(fields, (QStringList { QStringLiteral("imei"), QStringLiteral("color") }));
}

// Tags the form does not own survive an edit, trimmed and in their old order, and blank entries
// disappear. Tags the form does own are rebuilt from its fields and follow them, with the tax mode
// last.
TEST(ManualItemSaveTest, TagsKeepForeignEntriesAndOneTaxMode)
{
    Product stored;
    stored.id = QStringLiteral("p");
    stored.tags = QStringLiteral("fragile, imei:123,tax_inclusive,,size:L,tax_exclusive, seasonal");
    AddItemDialogState state(kElectronicsShop, AddItemMode::manual, stored);
    // Emptying a field has to remove its tag. The stored imei:123 and size:L must not slip back in
    // as foreign entries.
    state.imeiController.clear();
    state.sizeController.clear();
    state.warrantyController = QStringLiteral(" 1 year ");
    state.isTaxInclusive = false;
    EXPECT_EQ(state.buildProductTags(), QStringLiteral("fragile,seasonal,warranty:1 year,tax_exclusive"));
    stored.tags = state.buildProductTags();
    // A second round through load and build must not pile up tax modes: the tag written before is
    // replaced, not added to.
    const AddItemDialogState again(kElectronicsShop, AddItemMode::manual, stored);
    EXPECT_EQ(again.buildProductTags().count(QStringLiteral("tax_")), 1);
}

// Covers the fallbacks for a new item: a blank selling price takes the MRP, 9999, and the one code
// passed in becomes both SKU and barcode.
TEST(ManualItemSaveTest, NewItemRecord)
{
    AddItemDialogState state(kElectronicsShop, AddItemMode::manual);
    state.nameController = QStringLiteral(" Redmi 12 ");
    state.sellingPriceController.clear();
    state.mrpController = QStringLiteral("9999");
    state.stockController = QStringLiteral("3");
    state.minStockController = QStringLiteral("abc");
    state.imeiController = QStringLiteral("8612");
    state.gstRate = 18;
    const QDateTime now(QDate(2026, 4, 1), QTime(10, 0));
    const Product plain = manual_item::newProduct(state, QStringLiteral("C1"), false, QStringLiteral("id"), now);
    EXPECT_EQ(plain.name, QStringLiteral("Redmi 12"));
    EXPECT_EQ(plain.sku, QStringLiteral("C1"));
    EXPECT_EQ(plain.barcode, QStringLiteral("C1"));
    EXPECT_DOUBLE_EQ(plain.sellingPrice, 9999);
    // "abc" is no number, so the minimum stock falls back to 5. A typed 0, tested at the end, is a
    // real value and must not be mistaken for a missing one.
    EXPECT_EQ(plain.minStock, 5);
    EXPECT_EQ(plain.batchNumber, QStringLiteral("8612")); // the IMEI is also the batch
    EXPECT_TRUE(plain.tags->startsWith(QStringLiteral("imei:8612")));
    EXPECT_DOUBLE_EQ(plain.currentStock, 3);
    // With the third argument true the record starts at stock 0, although the form says 3.
    EXPECT_DOUBLE_EQ(manual_item::newProduct(state, {}, true, QStringLiteral("id"), now).currentStock, 0);
    state.minStockController = QStringLiteral("0");
    EXPECT_EQ(manual_item::newProduct(state, {}, false, QStringLiteral("id"), now).minStock, 0);
}

// A service keeps no stock: the services variant of the form, or a service unit anywhere.
TEST(ManualItemSaveTest, ServicesAreSavedWithoutStock)
{
    const StoreAdaptiveConfig servicesShop = StoreAdaptiveConfig::fromType(QStringLiteral("General Services"));
    const QDateTime now(QDate(2026, 4, 1), QTime(10, 0));
    struct Case
    {
        const StoreAdaptiveConfig *shop;
        QString unit;
        bool keepsStock;
    };
    const Case cases[] = { { &servicesShop, QStringLiteral("hrs"), false },
        { &kGroceryShop, QStringLiteral("job"), false }, { &kGroceryShop, QStringLiteral("visit"), false },
        { &kGroceryShop, QStringLiteral("kg"), true }, { &kElectronicsShop, QStringLiteral("pcs"), true } };
    for (const Case &c : cases) {
        AddItemDialogState state(*c.shop, AddItemMode::manual);
        state.nameController = QStringLiteral("Repair");
        state.selectedUnit = c.unit;
        EXPECT_EQ(manual_item::newProduct(state, {}, false, QStringLiteral("id"), now).trackStock, c.keepsStock)
            << c.unit.toStdString();
    }
    // The stored unit is pcs, which keeps stock in the electronics row above. So the services form
    // itself has to switch tracking off when an item is edited.
    Product stored;
    stored.id = QStringLiteral("p");
    stored.name = QStringLiteral("AC Service");
    stored.unit = QStringLiteral("pcs");
    AddItemDialogState edit(servicesShop, AddItemMode::manual, stored);
    EXPECT_FALSE(manual_item::editedProduct(edit, QString(), now).trackStock);
}

// Pack size and second unit cannot be changed by an edit: the form says 15 capsules and the record
// keeps 10 tablets. A blank code or an emptied brand also leaves the stored value in place.
TEST(ManualItemSaveTest, EditKeepsPackStoredCodeAndStock)
{
    Product stored;
    stored.id = QStringLiteral("p");
    stored.name = QStringLiteral("Crocin");
    stored.unit = QStringLiteral("strip");
    stored.secondaryUnit = QStringLiteral("tablet");
    stored.conversionRate = 10;
    stored.barcode = QStringLiteral("890123");
    stored.sku = QStringLiteral("890123");
    stored.currentStock = 10;
    stored.brand = QStringLiteral("GSK");
    AddItemDialogState state(kPharmacyShop, AddItemMode::manual, stored);
    state.conversionRateController = QStringLiteral("15");
    state.secondaryUnitController = QStringLiteral("capsule");
    state.brandController.clear();
    const Product edited = manual_item::editedProduct(state, QString(), QDateTime::currentDateTime());
    EXPECT_EQ(edited.secondaryUnit, QStringLiteral("tablet"));
    EXPECT_DOUBLE_EQ(edited.conversionRate, 10);
    EXPECT_EQ(edited.barcode, QStringLiteral("890123"));
    EXPECT_EQ(edited.brand, QStringLiteral("GSK"));
    EXPECT_DOUBLE_EQ(edited.currentStock, 10);
    // No value, rather than 0, says that the stock was left alone. Otherwise the result is typed
    // minus stored: 12 - 10 = 2.0.
    EXPECT_FALSE(manual_item::stockChange(state));
    state.stockController = QStringLiteral("12");
    EXPECT_EQ(manual_item::stockChange(state), 2.0);
}

// Barcodes and SKUs go into one set, trimmed, and the blank SKU of `b` adds nothing. Leaving out
// the edited item by its id keeps it from clashing with its own codes.
TEST(ManualItemSaveTest, CodesInUseLeaveOutTheEditedItem)
{
    Product a;
    a.id = QStringLiteral("a");
    a.barcode = QStringLiteral(" 111 ");
    a.sku = QStringLiteral("SKU-A");
    Product b;
    b.id = QStringLiteral("b");
    b.barcode = QStringLiteral("222");
    b.sku = QStringLiteral("  ");
    EXPECT_EQ(manual_item::codesInUse({ a, b }, std::nullopt),
        (QSet<QString> { QStringLiteral("111"), QStringLiteral("SKU-A"), QStringLiteral("222") }));
    EXPECT_EQ(manual_item::codesInUse({ a, b }, QStringLiteral("a")), (QSet<QString> { QStringLiteral("222") }));
    // A check takes only the codes that can clash with its own, trimmed before the test.
    const auto sameAs111 = [](const QString &code) { return code == QLatin1String("111"); };
    EXPECT_EQ(manual_item::codesInUse({ a, b }, std::nullopt, sameAs111), (QSet<QString> { QStringLiteral("111") }));
}

TEST(ManualItemSaveTest, AddAnotherKeepsWhatTheNextItemShares)
{
    AddItemDialogState state(kGroceryShop, AddItemMode::manual);
    state.onCategorySelected(QStringLiteral("Snacks"));
    state.onUnitChosen(QStringLiteral("pcs"));
    state.gstRate = 5;
    state.onExpiryTyped(QStringLiteral("12/26"));
    state.nameController = QStringLiteral("Chips");
    state.sellingPriceController = QStringLiteral("20");
    state.supplierNameController = QStringLiteral("Mehta");
    state.paidAmountController = QStringLiteral("50");
    state.paymentMethod = QStringLiteral("Cash");
    state.setPurchaseSummaryOverride({ { QStringLiteral("total"), 10 } });
    // Drops the date but leaves the text 12/26, so the date expected below can only come from the
    // reset reading the text again.
    state.expiryDate.reset();
    state.resetForNextItem();
    EXPECT_EQ(state.categoryController, QStringLiteral("Snacks"));
    EXPECT_EQ(state.selectedUnit, QStringLiteral("pcs"));
    EXPECT_DOUBLE_EQ(state.gstRate, 5);
    EXPECT_EQ(state.expiryController, QStringLiteral("12/26"));
    EXPECT_EQ(state.expiryDate, QDate(2026, 12, 31));
    EXPECT_TRUE(state.nameController.isEmpty());
    EXPECT_TRUE(state.sellingPriceController.isEmpty());
    EXPECT_TRUE(state.supplierNameController.isEmpty());
    EXPECT_EQ(state.paidAmountController, QStringLiteral("0"));
    EXPECT_EQ(state.paymentMethod, QStringLiteral("UPI"));
    // The typed totals are still held after the reset, but purchaseAmounts uses them only while
    // the inputs match those they were typed for.
    EXPECT_TRUE(state.purchaseSummaryOverride);
    EXPECT_TRUE(state.enableWholesale);
}

TEST(ManualItemSaveTest, ClearingTheFormBringsBackTheStoreDefaults)
{
    AddItemDialogState state(kGroceryShop, AddItemMode::manual);
    state.nameController = QStringLiteral("Paracetamol");
    state.onExpiryTyped(QStringLiteral("12/26"));
    state.isTaxInclusive = false;
    state.supplierNameController = QStringLiteral("Mehta");
    // Unlike resetForNextItem, this also clears the expiry, text and date alike. The defaults come
    // from the config passed in, here the pharmacy's, not from the grocery shop the state was
    // built with.
    state.clearManualForm(kPharmacyShop);
    EXPECT_TRUE(state.nameController.isEmpty());
    EXPECT_TRUE(state.expiryController.isEmpty());
    EXPECT_FALSE(state.expiryDate);
    EXPECT_TRUE(state.isTaxInclusive);
    EXPECT_TRUE(state.supplierNameController.isEmpty());
    EXPECT_EQ(state.categoryController, QStringLiteral("Medicine"));
    EXPECT_TRUE(state.trackBatchExpiry);
}

// Details of the linked purchase arrive after the form is open, so they must not overwrite what
// the user has already typed: the name stays and the empty phone and bill number are filled.
TEST(ManualItemSaveTest, LinkedSupplierFillsOnlyEmptyFields)
{
    Product stored;
    stored.id = QStringLiteral("p");
    AddItemDialogState state(kGroceryShop, AddItemMode::manual, stored);
    state.supplierNameController = QStringLiteral("Typed First");
    JsonMap row = JsonMap::object();
    row["supplier_name"] = "Mehta";
    row["supplier_phone"] = "98100";
    // A column without a value arrives as null, and the fill has to cope with it.
    row["supplier_gstin"] = nullptr;
    row["bill_number"] = "B-17";
    row["bill_date"] = "2026-03-10T00:00:00.000";
    row["payment_method"] = "UPI";
    row["paid_amount"] = 500;
    state.applyLinkedSupplier(row);
    EXPECT_EQ(state.supplierNameController, QStringLiteral("Typed First"));
    EXPECT_EQ(state.supplierPhoneController, QStringLiteral("98100"));
    EXPECT_EQ(state.supplierBillNumberController, QStringLiteral("B-17"));
    EXPECT_EQ(state.supplierBillDate.date(), QDate(2026, 3, 10));
    EXPECT_EQ(state.paidAmountController, QStringLiteral("500.0"));
    // The comparison is with the form as it stood once the row was applied, not with the row's
    // "Mehta". Case and outer spaces are ignored, so "typed first " is no change and "Sharma" is.
    EXPECT_FALSE(state.supplierChanged());
    state.supplierNameController = QStringLiteral("typed first ");
    EXPECT_FALSE(state.supplierChanged());
    state.supplierNameController = QStringLiteral("Sharma");
    EXPECT_TRUE(state.supplierChanged());
}

} // namespace
