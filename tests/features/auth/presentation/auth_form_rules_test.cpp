// The field rules of the sign-in, sign-up, reset and onboarding forms, as one table.
#include "features/auth/presentation/auth_form_rules.h"
#include "features/auth/presentation/onboarding/business_catalogue.h"

#include "support/test_support.h"

using namespace tarvello;

namespace {

// Runs the form rules and the business catalogue against tables of input and expected result, with
// no widget or server involved. The rules take the raw field text and return a message, so one
// function pointer type serves them and a single loop compares the outcomes. The catalogue test
// works the same way, with search words and the ordered labels they should find, then checks the
// list sizes and the lookup of a business type.
struct RuleCase
{
    const char *rule;
    // A plain function pointer, so a rule that gains a parameter or another return type no longer
    // fits the table.
    QString (*check)(const QString &);
    QString input;
    QString message; // "" when the input passes
};

} // namespace

TEST(AuthFormRulesTest, EachRuleGivesItsMessage)
{
    // Shared by the sign-in and reset rows; the business e-mail rule has a shorter wording of its
    // own.
    const QString signInInvalid = QStringLiteral("Please enter a valid email address");
    const RuleCase cases[] = {
        { "sign-in e-mail blank", auth_forms::signInEmailError, QStringLiteral("   "),
            QStringLiteral("Please enter your email address") },
        { "sign-in e-mail padded", auth_forms::signInEmailError, QStringLiteral("  asha@kirana.in  "), QString() },
        { "sign-in e-mail no at", auth_forms::signInEmailError, QStringLiteral("asha.kirana.in"), signInInvalid },
        { "sign-in e-mail one-letter tld", auth_forms::signInEmailError, QStringLiteral("asha@kirana.i"),
            signInInvalid },
        { "sign-in e-mail long tld", auth_forms::signInEmailError, QStringLiteral("asha@kirana.online"), QString() },
        { "sign-in e-mail subdomain", auth_forms::signInEmailError, QStringLiteral("a-b.c_d@mail.shop.co.in"),
            QString() },
        { "sign-in password empty", auth_forms::signInPasswordError, QString(),
            QStringLiteral("Please enter your password") },
        { "sign-in password spaces", auth_forms::signInPasswordError, QStringLiteral("   "), QString() },
        { "full name one letter", auth_forms::fullNameError, QStringLiteral("  A  "),
            QStringLiteral("Please enter your full name") },
        { "full name two letters", auth_forms::fullNameError, QStringLiteral("Al"), QString() },
        { "sign-up password five", auth_forms::signUpPasswordError, QStringLiteral("abcde"),
            QStringLiteral("Password must be at least 6 characters") },
        { "sign-up password six spaces", auth_forms::signUpPasswordError, QStringLiteral("      "), QString() },
        { "reset e-mail blank", auth_forms::resetEmailError, QString(), QStringLiteral("Please enter your email") },
        { "reset e-mail invalid", auth_forms::resetEmailError, QStringLiteral("asha@"), signInInvalid },
        { "owner name spaces", auth_forms::ownerNameError, QStringLiteral("   "),
            QStringLiteral("Please enter your name") },
        { "business name spaces", auth_forms::businessNameError, QStringLiteral(" "),
            QStringLiteral("Please enter your business name") },
        { "business type blank", auth_forms::businessTypeError, QString(),
            QStringLiteral("Please select your business type") },
        { "business category blank", auth_forms::businessCategoryError, QString(),
            QStringLiteral("Please select your business category") },
        { "business e-mail blank", auth_forms::businessEmailError, QStringLiteral("  "),
            QStringLiteral("Please enter business email") },
        { "business e-mail invalid", auth_forms::businessEmailError, QStringLiteral("shop@x.y"),
            QStringLiteral("Please enter a valid email") },
        { "business e-mail padded", auth_forms::businessEmailError, QStringLiteral(" shop@sharma.in "), QString() },
        { "PIN blank", auth_forms::pincodeError, QStringLiteral("  "),
            QStringLiteral("Please enter 6-digit postal pincode") },
        { "PIN five digits", auth_forms::pincodeError, QStringLiteral("11000"),
            QStringLiteral("Pincode must be exactly 6 digits") },
        { "PIN six digits", auth_forms::pincodeError, QStringLiteral("110001"), QString() },
    };
    // EXPECT_EQ lets the remaining rows run after a failure, and the rule name tells which row
    // broke. A null QString equals an empty one, so either counts as a pass.
    for (const RuleCase &c : cases)
        EXPECT_EQ(c.check(c.input), c.message) << c.rule;
}

// Lists are compared in order, so a change in catalogue order fails here as well. "BOOKS" shows
// that case is ignored, " food " that the search is trimmed, and "solar" that no match gives an
// empty list.
TEST(BusinessCatalogueTest, SearchFindsByLabelSearchTextAndDescription)
{
    const struct
    {
        QString search;
        QStringList found;
    } cases[] = {
        { QStringLiteral("medical"), { QStringLiteral("Pharmacy & Healthcare") } },
        { QStringLiteral("mobile"),
            { QStringLiteral("Electronics & Mobile"), QStringLiteral("Automobiles & Spare Parts") } },
        { QStringLiteral("BOOKS"),
            { QStringLiteral("Stationery, Books & Printing"), QStringLiteral("Education, Books & Coaching") } },
        { QStringLiteral(" food "), { QStringLiteral("Grocery & FMCG"), QStringLiteral("Cafe & Restaurant") } },
        { QStringLiteral("solar"), {} },
    };
    for (const auto &c : cases) {
        QStringList labels;
        for (const BusinessCategoryItem &item : matchingCategories(c.search))
            labels.append(item.label);
        EXPECT_EQ(labels, c.found) << c.search.toStdString();
    }
    // A search of spaces alone filters nothing and returns the whole catalogue. These counts are
    // fixed, so adding or removing a category or type means changing them here.
    EXPECT_EQ(matchingCategories(QStringLiteral("   ")).size(), 16u);
    EXPECT_EQ(businessTypes().size(), 7u);
    // The lookup trims its input before comparing, so the padded name is still found.
    EXPECT_TRUE(isListedBusinessType(QStringLiteral("  Retail Shop ")));
    EXPECT_FALSE(isListedBusinessType(QStringLiteral("Dairy Farm")));
}
