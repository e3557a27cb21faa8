// The seven built-in documents: their loose key lookup, their header lines and section
// headings, and the legal route that builds its page from them.
#include "more/data/legal_content_data.h"

#include "core/config/config_values.h"
#include "core/config/maker_contact.h"
#include "core/services/route_table.h"

#include <QtCore/QRegularExpression>

#include <gtest/gtest.h>

using namespace tarvello;

namespace {

// Checks the built-in legal documents as plain text and as the arguments of a page. `headingsOf`
// reduces a document to its numbered headings, which are compared with a written-out list, while
// `legalRoutes` wires the same document lookup into a route table so that locations can be
// resolved to a title and content. The fixture sets the mailbox and office before a test reads a
// document, because both values appear in the header lines.
QStringList headingsOf(const QString &content)
{
    // The pattern must cover the whole line and allows no lowercase letter: "1. OUR MISSION"
    // counts as a heading, while a numbered sentence such as "1. Open the page" fails at its
    // second letter. A heading using a sign outside the set would go unseen, so extend the set
    // along with the headings.
    static const QRegularExpression heading(QStringLiteral("^\\d+\\. [A-Z0-9&'\\-?(), ]+$"));
    QStringList found;
    // Lines are kept in document order with repeats, so comparing lists also notices a swapped or
    // doubled heading.
    for (const QString &line : content.split(QLatin1Char('\n'))) {
        if (heading.match(line).hasMatch())
            found << line;
    }
    return found;
}

// Fills in only the legal lookup. The lookup may answer with nothing by its type, but here it
// returns a pair for whatever key it gets, because `getPolicy` itself falls back to the terms for
// keys it can't place.
RouteTable legalRoutes()
{
    RouteTable::Lookups lookups;
    lookups.legalPolicy = [](const std::optional<QString> &key) -> std::optional<std::pair<QString, QString>> {
        const LegalPolicy policy = LegalContentData::getPolicy(key);
        return std::make_pair(policy.title, policy.content);
    };
    return RouteTable(lookups);
}

class LegalContentDataTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        config::setOverride(config::kSupportMailboxKey, QStringLiteral("help@halberdine.example"));
        config::setOverride(config::kRegisteredOfficeKey, QStringLiteral("7 Lake View, Cuttack 753001"));
    }
    // Overrides are shared by the whole program, so they would carry over into the next test if
    // left set.
    void TearDown() override { config::clearOverrides(); }
};

} // namespace

TEST_F(LegalContentDataTest, LooseKeysFindTheirDocument)
{
    struct Case
    {
        // Optional, so that a missing key and an empty one are separate cases; both must lead to
        // the terms.
        std::optional<QString> key;
        const char *expected;
    };
    // Some keys contain two known words and fix which one wins: "help-contact" gives contact
    // rather than help, and "about-refund" gives refund rather than about. Others cover blanks and
    // capitals, words that differ from the document's key, page file names with and without a
    // slash, and input that fits nothing and ends at the terms.
    const Case cases[] = {
        { std::nullopt, "terms" },
        { QString(), "terms" },
        { QStringLiteral(" PRIVACY "), "privacy" },
        { QStringLiteral("help-contact"), "contact" },
        { QStringLiteral("about-refund"), "refund" },
        { QStringLiteral("cancellation"), "refund" },
        { QStringLiteral("remove-me"), "accountDeletion" },
        { QStringLiteral("faq"), "terms" },
        { QStringLiteral("terms-of-use"), "terms" },
        { QStringLiteral("/terms.html"), "terms" },
        { QStringLiteral("/privacy.html"), "privacy" },
        { QStringLiteral("refund.html"), "refund" },
        { QStringLiteral("account-deletion.html"), "accountDeletion" },
        { QStringLiteral("/about.html"), "about" },
        { QStringLiteral("contact.html"), "contact" },
        { QStringLiteral("/help.html"), "help" },
        { QStringLiteral("\t%%\x01"), "terms" },
    };
    for (const Case &c : cases) {
        // The printed key tells which row failed; `value_or` lets the missing key be printed too.
        EXPECT_EQ(LegalContentData::getPolicy(c.key).key, QLatin1String(c.expected))
            << c.key.value_or(QStringLiteral("<none>")).toStdString();
    }
}

TEST_F(LegalContentDataTest, EveryDocumentOpensWithTheHeaderLinesAndItsSections)
{
    // The order inside each list matters, the order of the documents doesn't, since they are
    // looked up by key.
    const QMap<QString, QList<const char *>> expected {
        { QStringLiteral("terms"),
            { "1. ACCEPTANCE OF TERMS", "2. ABOUT TARVELLO", "3. YOUR ACCOUNT & REGISTRATION",
                "4. BUSINESS DATA OWNERSHIP & RESPONSIBILITY", "5. INVOICES, TAXES & STATUTORY COMPLIANCE",
                "6. PAYMENTS & SUBSCRIPTIONS", "7. GOOGLE DRIVE INTEGRATION & CLOUD BACKUP", "8. ACCEPTABLE USE POLICY",
                "9. INTELLECTUAL PROPERTY RIGHTS", "10. SERVICE AVAILABILITY & OFFLINE FUNCTIONALITY",
                "11. DATA BACKUP & SAFEGUARDING", "12. ACCOUNT SUSPENSION & TERMINATION", "13. CANCELLATION",
                "14. LIMITATION OF LIABILITY", "15. THIRD-PARTY SERVICES", "16. AMENDMENTS & REVISIONS",
                "17. GOVERNING LAW & DISPUTE RESOLUTION", "18. CONTACT INFORMATION" } },
        { QStringLiteral("privacy"),
            { "1. PRIVACY-FIRST COMMITMENT", "2. INFORMATION WE COLLECT", "3. HOW WE USE YOUR INFORMATION",
                "4. GOOGLE AUTHENTICATION & FIREBASE SERVICES", "5. GOOGLE DRIVE BACKUP & API DISCLOSURE",
                "6. PAYMENT PROCESSING VIA RAZORPAY", "7. LOCAL DATA STORAGE & ENCRYPTION",
                "8. DATA RETENTION & SECURITY CONTROLS", "9. YOUR PRIVACY RIGHTS (DPDP ACT COMPLIANCE)",
                "10. ACCOUNT & DATA DELETION", "11. THIRD-PARTY DISCLOSURES", "12. CHILDREN'S PRIVACY",
                "13. UPDATES TO THIS POLICY", "14. GRIEVANCE OFFICER & CONTACT INFORMATION" } },
        { QStringLiteral("refund"),
            { "1. CANCELLATION POLICY", "2. 7-DAY MONEY-BACK GUARANTEE & REFUND ELIGIBILITY",
                "3. INELIGIBLE REFUND CIRCUMSTANCES", "4. HOW TO REQUEST A REFUND", "5. REFUND PROCESSING & TIMELINE",
                "6. FAILED TRANSACTIONS & PENDING CHARGES", "7. CONTACT INFORMATION" } },
        { QStringLiteral("accountDeletion"),
            { "1. HOW TO REQUEST ACCOUNT & DATA DELETION", "2. VERIFICATION & PROCESSING PROCEDURE",
                "3. SCOPE OF DELETED DATA", "4. GOOGLE DRIVE BACKUPS & USER CONTROL",
                "5. STATUTORY & REGULATORY RETENTION EXCEPTIONS", "6. CONTACT & ASSISTANCE" } },
        { QStringLiteral("about"),
            { "1. OUR MISSION", "2. WHAT IS TARVELLO?", "3. OFFLINE-FIRST PHILOSOPHY",
                "4. SEAMLESS GOOGLE DRIVE BACKUP", "5. ABOUT HALBERDINE TECHNOLOGIES" } },
        { QStringLiteral("contact"),
            { "1. OFFICIAL CONTACT CHANNELS", "2. REGISTERED CORPORATE OFFICE", "3. RESPONSE COMMITMENT" } },
        { QStringLiteral("help"), { "1. FREQUENTLY ASKED QUESTIONS", "2. CONTACT SUPPORT" } },
    };
    const QList<LegalPolicy> all = LegalContentData::policies();
    ASSERT_EQ(all.size(), 7);
    for (const LegalPolicy &policy : all) {
        SCOPED_TRACE(policy.key.toStdString());
        // `QMap::value` gives an empty list for an unknown key, so without this stop a new
        // document would fail with a misleading heading mismatch.
        ASSERT_TRUE(expected.contains(policy.key));
        const QStringList lines = policy.content.split(QLatin1Char('\n'));
        // The fixed positions read below must exist before they are indexed.
        ASSERT_GT(lines.size(), 6);
        EXPECT_EQ(lines[0], QStringLiteral("Version 4.04 • Last Updated: September 2026"));
        // The office here and the mailbox on the next line are the fixture's overrides, which
        // shows that the text is filled in from the configuration.
        EXPECT_EQ(lines[1], QStringLiteral("Halberdine Technologies • Registered Office: 7 Lake View, Cuttack 753001"));
        EXPECT_EQ(lines[2], QStringLiteral("Official Support: help@halberdine.example"));
        EXPECT_EQ(lines[3], QString());
        EXPECT_FALSE(lines[4].isEmpty());
        QStringList headings;
        for (const char *heading : expected.value(policy.key))
            headings << QString::fromUtf8(heading);
        EXPECT_EQ(headingsOf(policy.content), headings);
        // Every section is set off by an empty line, and no placeholder is left.
        for (int i = 5; i < lines.size(); ++i) {
            if (headingsOf(lines[i]).size() == 1) {
                EXPECT_TRUE(lines[i - 1].isEmpty()) << lines[i].toStdString();
            }
        }
        EXPECT_FALSE(policy.content.contains(QLatin1Char('{'))) << policy.content.toStdString();
    }
    EXPECT_EQ(
        LegalContentData::getPolicy(QStringLiteral("refund")).title, QStringLiteral("Refund & Cancellation Policy"));
    // "delete" is not among the loose keys tested above, so this covers one more spelling as well
    // as the title.
    EXPECT_EQ(LegalContentData::getPolicy(QStringLiteral("delete")).title, QStringLiteral("Account & Data Deletion"));
}

TEST_F(LegalContentDataTest, LegalRouteBuildsItsPageFromTheKey)
{
    const RouteTable table = legalRoutes();
    struct Case
    {
        const char *location;
        // Left as `{}`, this is an invalid QVariant, meaning that the location came without an
        // extra.
        QVariant extra;
        const char *title;
        const char *policy; // the document whose text shows; nullptr: the extra's content
    };
    // Content that is present but empty must count as absent, so the page still takes its text
    // from the document.
    QVariantMap emptyContent { { QStringLiteral("content"), QString() } };
    // Title and content are chosen separately: with `doc=help` the given title "Our Terms" stays,
    // while the empty content is replaced by the help text.
    QVariantMap titledEmpty { { QStringLiteral("title"), QStringLiteral("Our Terms") },
        { QStringLiteral("content"), QString() } };
    // The reverse case: the given text is shown, and the missing title becomes a general one
    // rather than that of the terms.
    QVariantMap untitled { { QStringLiteral("content"), QStringLiteral("Shop rules.") } };
    // The query may name the document as `doc`, `type` or `policy`, and its value goes through the
    // loose lookup, as "about.html" shows. With neither a query nor usable content the terms
    // appear.
    const Case cases[] = {
        { "/legal?doc=refund", {}, "Refund & Cancellation Policy", "refund" },
        { "/legal?type=privacy", {}, "Privacy Policy", "privacy" },
        { "/legal?policy=about.html", {}, "About Us", "about" },
        { "/more/legal?doc=contact", emptyContent, "Contact Us", "contact" },
        { "/more/legal", emptyContent, "Terms & Conditions", "terms" },
        { "/more/legal?doc=help", titledEmpty, "Our Terms", "help" },
        { "/more/legal", untitled, "Legal & Policies", nullptr },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.location);
        // Signed out: the legal pages stay open.
        const RouteResolution resolved = table.resolve(QLatin1String(c.location), c.extra, GuardState {});
        // The match and the leaf are used next, so a failed resolution has to end the test here.
        ASSERT_TRUE(resolved.ok()) << resolved.error.toStdString();
        // Section 0 is the text before the question mark: "/legal?doc=refund" must match as
        // "/legal", and a location without a query stays whole.
        EXPECT_EQ(resolved.match.path, QString::fromLatin1(c.location).section(QLatin1Char('?'), 0, 0));
        // The leaf answers with a screen name and arguments, so the page is checked without
        // building a widget.
        const ScreenRequest request = resolved.leaf()->screen(resolved.match);
        EXPECT_EQ(request.screenName, QStringLiteral("LegalContentScreen"));
        EXPECT_EQ(request.args.value(QStringLiteral("title")).toString(), QString::fromUtf8(c.title));
        const QString expected
            = c.policy ? LegalContentData::getPolicy(QLatin1String(c.policy)).content : QStringLiteral("Shop rules.");
        EXPECT_EQ(request.args.value(QStringLiteral("content")).toString(), expected);
    }
}
