/*
 * Builds the maker's legal and help pages as plain text and picks one of them by a loosely written
 * key. One function per page passes an introduction and its sections to composeDocument(), which
 * adds the shared header, numbers the sections and fills the placeholders. policies() runs all
 * these functions afresh and pairs each text with a key and a title; getPolicy() searches that
 * list and falls back to the terms. The wording is fixed in the literals, while the maker's
 * details are read from the configuration on each call. The one thing kept between calls is the
 * version line.
 */
#include "more/data/legal_content_data.h"

#include "core/config/maker_contact.h"

#include <QtCore/QStringList>

#include <initializer_list>

namespace tarvello {

namespace {

// One section as written in the literals below. It is a view used only to hand text to
// composeDocument(), which copies everything into QString lines; nothing keeps a section after
// that call.
struct LegalSection
{
    // A UTF-8 literal. composeDocument() puts the number in front, so a number written here would
    // show up twice.
    const char *heading; // in capitals, without its number
    // The list does not own its elements: the array behind it is a temporary that lives until the
    // composeDocument() call is finished. A section stored for later use would point at dead
    // memory.
    std::initializer_list<const char *> lines; // paragraphs and "• " lines
};

// Placeholders filled from the configuration: {mail}, {office}, {site}, {firm}.
QString fillMakerValues(QString text)
{
    // The text is a by-value copy, and each call replaces every occurrence, matching case. The
    // calls run one after another over the whole text, so a configured value that itself held a
    // later placeholder, such as {firm} inside the office address, would be filled too. A misspelt
    // placeholder matches nothing and stays visible on the page.
    text.replace(QLatin1String("{mail}"), config::supportMailbox());
    text.replace(QLatin1String("{office}"), config::registeredOffice());
    text.replace(QLatin1String("{site}"), config::siteBaseUrl());
    text.replace(QLatin1String("{firm}"), config::kMakerFirmName);
    return text;
}

// Collects the page line by line and joins the lines only at the end. An empty section list would
// give just the header and the introduction; a section without lines would give its heading alone.
QString composeDocument(const char *introduction, std::initializer_list<LegalSection> sections)
{
    QStringList lines;
    // The version line goes first because the terms and the privacy policy tell the reader to look
    // for the date and version at the top of the page.
    lines << LegalContentData::versionLine();
    lines << QStringLiteral("{firm} • Registered Office: {office}");
    lines << QStringLiteral("Official Support: {mail}");
    // An empty entry becomes an empty line in the joined text, here between the header and the
    // introduction.
    lines << QString();
    // The literals hold non-ASCII characters such as the bullet, so they must be decoded as UTF-8;
    // a Latin-1 conversion would break each bullet into several wrong characters.
    lines << QString::fromUtf8(introduction);
    int number = 0;
    for (const LegalSection &section : sections) {
        // Added before each heading and not after each section, so the page does not end in an
        // empty line.
        lines << QString();
        // The number is raised before it is used, so the first section gets 1: "ACCEPTANCE OF
        // TERMS" becomes "1. ACCEPTANCE OF TERMS". Numbers follow the order in the list, so
        // inserting a section renumbers the ones after it.
        lines << QString::number(++number) + QStringLiteral(". ") + QString::fromUtf8(section.heading);
        for (const char *line : section.lines)
            lines << QString::fromUtf8(line);
    }
    // Filling comes after the join, so one pass covers the header, the introduction, the headings
    // and the lines alike. That is why {firm} and {office} can already stand in the header lines
    // above.
    return fillMakerValues(lines.join(QLatin1Char('\n')));
}

// The terms, which are also the page getPolicy() gives when it can't match a key. The text refers
// by name to the Refund & Cancellation Policy, so that title and this wording belong together.
QString termsText()
{
    // In these lists neighbouring literals without a comma are joined by the compiler into one
    // paragraph, and a comma starts a new line on the page. A comma lost between two bullets would
    // therefore run them together, and one added inside a paragraph would break it. Each literal
    // that is continued needs its own space at the end.
    return composeDocument(
        "These Terms & Conditions govern your use of the Tarvello billing, inventory and accounting application "
        "published by {firm}. Please read them carefully before you use the application.",
        {
            { "ACCEPTANCE OF TERMS",
                { "By installing, signing in to or using Tarvello you agree to these terms. If you do not agree, "
                  "please do not use the application." } },
            { "ABOUT TARVELLO",
                { "Tarvello is a desktop point-of-sale, billing, inventory and accounting application for small "
                  "businesses. It offers:",
                    "• GST-ready invoices, quotations and purchase records;", "• stock, batch and expiry tracking;",
                    "• customer and supplier ledgers, expenses and reports;",
                    "• optional cloud backup of your business data." } },
            { "YOUR ACCOUNT & REGISTRATION",
                { "You are responsible for the accuracy of the details you register with, for keeping your sign-in "
                  "credentials and application PIN secret, and for every action taken under your account." } },
            { "BUSINESS DATA OWNERSHIP & RESPONSIBILITY",
                { "All business data you enter (items, invoices, parties, expenses and ledgers) belongs to you. You "
                  "are responsible for its accuracy and for how you use it." } },
            { "INVOICES, TAXES & STATUTORY COMPLIANCE",
                { "Tarvello calculates taxes from the rates and settings you enter. It does not give legal, "
                  "accounting or tax advice. Please verify your invoices and returns with a qualified professional "
                  "before you file them." } },
            { "PAYMENTS & SUBSCRIPTIONS",
                { "Some features may require a paid plan. Payments are handled by our payment processor; the price, "
                  "period and benefits of a plan are shown before you pay." } },
            { "GOOGLE DRIVE INTEGRATION & CLOUD BACKUP",
                { "When you connect Google Drive, Tarvello uses only the application-data scope: it can read and "
                  "write its own backup files and cannot see any other file in your Drive." } },
            { "ACCEPTABLE USE POLICY",
                { "You must not use Tarvello to record fraudulent transactions, to evade taxes, to break any law, or "
                  "to attack, copy or reverse-engineer the application or its services." } },
            { "INTELLECTUAL PROPERTY RIGHTS",
                { "The application, its design, code, names and logos are the intellectual property of {firm}. These "
                  "terms give you a licence to use them, not ownership." } },
            { "SERVICE AVAILABILITY & OFFLINE FUNCTIONALITY",
                { "Tarvello works offline on your computer. The application and its online services are provided "
                  "\"AS IS\" and \"AS AVAILABLE\", without a promise of uninterrupted availability." } },
            { "DATA BACKUP & SAFEGUARDING",
                { "Your data lives on your computer. Keep your own regular backups; we are not responsible for data "
                  "lost through device failure, deletion or a master reset." } },
            { "ACCOUNT SUSPENSION & TERMINATION",
                { "We may suspend or end an account that breaks these terms or endangers the service or other "
                  "users." } },
            { "CANCELLATION",
                { "You may stop using Tarvello at any time. Cancelling a paid plan is described in our Refund & "
                  "Cancellation Policy." } },
            { "LIMITATION OF LIABILITY",
                { "To the extent the law allows, {firm} is not liable for indirect or consequential losses, lost "
                  "profits or lost data arising from the use of the application. Our total liability is limited to "
                  "the amount you paid us in the twelve months before the claim." } },
            { "THIRD-PARTY SERVICES",
                { "Tarvello uses outside services, each under its own terms:", "• Google sign-in and Google Drive;",
                    "• our payment processor for paid plans." } },
            { "AMENDMENTS & REVISIONS",
                { "We may revise these terms. Each revision is marked by its date and version at the top of this "
                  "page; continuing to use the application means you accept the revised terms." } },
            { "GOVERNING LAW & DISPUTE RESOLUTION",
                { "These terms are governed by the laws of India. Disputes fall under the exclusive jurisdiction of "
                  "the courts of the district of our registered office." } },
            { "CONTACT INFORMATION",
                { "• Email: {mail}", "• Registered Office: {office}",
                    "• Support hours: Monday to Saturday, 9:30 AM to 6:30 PM IST" } },
        });
}

// The privacy policy. Its deletion section repeats what accountDeletionText() says: the menu path,
// the web page, the mail subject and the limit of 30 days. A change to any of these has to be made
// in both places.
QString privacyText()
{
    // The web address is made by writing a path right behind {site}, so the configured base URL
    // has to come without a slash at its end; otherwise the page would show two slashes before
    // account-deletion.html.
    return composeDocument("This Privacy Policy explains what information Tarvello collects, why, and the choices "
                           "you have. Tarvello is built offline-first: your business records stay on your computer.",
        {
            { "PRIVACY-FIRST COMMITMENT",
                { "Tarvello keeps your business data on your own device. We never sell your data or use it for "
                  "advertising." } },
            { "INFORMATION WE COLLECT",
                { "• Account and profile: your name, e-mail, phone, business name, type, address and GSTIN;",
                    "• Business records: items, invoices, parties and expenses you enter, stored on your computer "
                    "and in the backups you choose to make;",
                    "• Device and crash information: the application version, operating system and error reports "
                    "that help us fix faults." } },
            { "HOW WE USE YOUR INFORMATION",
                { "We use this information to sign you in, to keep your profile, to back up and restore your data "
                  "when you ask, to process payments and to provide support." } },
            { "GOOGLE AUTHENTICATION & FIREBASE SERVICES",
                { "Signing in uses Google's identity services. We receive your name, e-mail address and an account "
                  "identifier; we never see your Google password." } },
            { "GOOGLE DRIVE BACKUP & API DISCLOSURE",
                { "Drive backup uses only the application-data scope. Tarvello can read and write its own backup "
                  "files and has no access to your own documents, photos or other files in Drive." } },
            { "PAYMENT PROCESSING VIA RAZORPAY",
                { "Payments for paid plans are processed by our payment processor. Your card, UPI or bank details "
                  "go to the processor directly and never reach us." } },
            { "LOCAL DATA STORAGE & ENCRYPTION",
                { "Your records are kept in a local SQLite database on your computer. Everything sent to our "
                  "servers or to Google travels over encrypted connections." } },
            { "DATA RETENTION & SECURITY CONTROLS",
                { "We keep account information while your account is active, and backups until you delete them or "
                  "ask us to. Access to our systems is restricted and logged." } },
            { "YOUR PRIVACY RIGHTS (DPDP ACT COMPLIANCE)",
                { "Under India's Digital Personal Data Protection Act 2023 you may ask to see, correct or erase your "
                  "personal data, withdraw consent and raise a grievance." } },
            { "ACCOUNT & DATA DELETION",
                { "You can request deletion of your account and data:",
                    "• in the application: More, then Account & Data Deletion;",
                    "• on our web page {site}/account-deletion.html;",
                    "• by e-mail to {mail} with the subject \"Account Deletion Request\".",
                    "Your data is purged from our systems within 30 days of a verified request." } },
            { "THIRD-PARTY DISCLOSURES",
                { "Data is shared only with the services that run Tarvello: Google for sign-in and Drive backup, "
                  "our payment processor, and our own backup servers; or when the law requires it." } },
            { "CHILDREN'S PRIVACY",
                { "Tarvello is meant for businesses and is not for anyone under 18. We do not knowingly collect "
                  "data from children." } },
            { "UPDATES TO THIS POLICY",
                { "We may update this policy; each update is marked by its date and version at the top of this "
                  "page." } },
            { "GRIEVANCE OFFICER & CONTACT INFORMATION",
                { "For any privacy concern, write to our Grievance Officer at {mail}. We answer within 48 business "
                  "hours.",
                    "• Registered Office: {office}" } },
        });
}

// The refund policy. The 7-day limit stands in a heading, in the first eligibility bullet and in
// the section on ineligible cases, and no constant ties the three together, so they must be edited
// as one.
QString refundText()
{
    return composeDocument("This policy explains how you can cancel a paid Tarvello plan and when you can get a "
                           "refund.",
        {
            { "CANCELLATION POLICY",
                { "You may cancel a paid plan at any time. Its benefits stay active until the end of the period "
                  "you have already paid for; no further charge is made after that." } },
            { "7-DAY MONEY-BACK GUARANTEE & REFUND ELIGIBILITY",
                { "You are eligible for a full refund:", "• within 7 days of your first purchase of a plan;",
                    "• for a duplicate charge for the same plan and period;",
                    "• for a lasting outage of a paid service that we could not resolve." } },
            { "INELIGIBLE REFUND CIRCUMSTANCES",
                { "Refunds are not given for renewals after the first 7 days, for partly used periods, for accounts "
                  "suspended for breaking our terms, or for problems caused by your own device or network." } },
            { "HOW TO REQUEST A REFUND",
                { "Write to {mail} with the subject \"Refund Request\", the e-mail of your account, the payment "
                  "reference and the reason for the request." } },
            { "REFUND PROCESSING & TIMELINE",
                { "We review each request within 2 business days. An approved refund is credited to the original "
                  "payment method within 5 to 7 business days." } },
            { "FAILED TRANSACTIONS & PENDING CHARGES",
                { "If a payment failed but your account was debited, the amount is normally reversed by your bank "
                  "within 24 to 48 hours. If it is not, write to us with the payment reference." } },
            { "CONTACT INFORMATION", { "• Email: {mail}", "• Registered Office: {office}" } },
        });
}

// The account deletion page. The 30 days given here for servers must agree with the privacy
// policy, and the quoted mail subject is the same in both texts.
QString accountDeletionText()
{
    return composeDocument("You can ask us at any time to delete your Tarvello account and the data we hold about "
                           "it. This page explains how, and what is deleted.",
        {
            { "HOW TO REQUEST ACCOUNT & DATA DELETION",
                { "Use any one of these ways:",
                    "• e-mail {mail} from your registered address with the subject \"Account Deletion Request\" "
                    "and the words \"Please delete my Tarvello account and data\";",
                    "• in the application, open More, then Account & Data Deletion;",
                    "• on the web page {site}/account-deletion.html." } },
            { "VERIFICATION & PROCESSING PROCEDURE",
                { "• Step 1: we confirm the request comes from the account's registered e-mail;",
                    "• Step 2: we ask you to confirm the deletion once more, as it cannot be undone;",
                    "• Step 3: we delete the data and write to you when it is done." } },
            { "SCOPE OF DELETED DATA",
                { "Your account, profile, staff entries and the backups on our servers are deleted within 30 days "
                  "of the verified request. Data on your own computer stays until you remove the application or use "
                  "the master reset." } },
            { "GOOGLE DRIVE BACKUPS & USER CONTROL",
                { "Backups in your own Google Drive stay under your control. To remove them, open Google Drive, go "
                  "to Settings, then Manage Apps, choose Tarvello and select Delete hidden app data." } },
            { "STATUTORY & REGULATORY RETENTION EXCEPTIONS",
                { "Where tax law requires it, billing records of payments made to us are kept for 6 years and then "
                  "deleted." } },
            { "CONTACT & ASSISTANCE", { "• Email: {mail}", "• Registered Office: {office}" } },
        });
}

// The about page. {firm} is filled from the configuration in the text, but the last heading has
// its name written out in the literal, so a new firm name in the configuration does not reach that
// heading.
QString aboutText()
{
    return composeDocument("Tarvello is made by {firm} for the shopkeepers of India: simple, fast billing that "
                           "keeps working when the internet does not.",
        {
            { "OUR MISSION",
                { "To give every small business honest, easy tools for billing, stock and accounts, so the owner can "
                  "spend less time on paperwork and more on customers." } },
            { "WHAT IS TARVELLO?",
                { "A desktop application for billing, GST invoices, inventory with batches and expiry, parties and "
                  "ledgers, expenses and reports, run from the keyboard and a barcode scanner." } },
            { "OFFLINE-FIRST PHILOSOPHY",
                { "Everything works on your computer without a network. Your books are stored locally and are "
                  "always available at the counter." } },
            { "SEAMLESS GOOGLE DRIVE BACKUP",
                { "Connect Google Drive to keep backups of your books in your own Drive, and restore them on a new "
                  "computer with one click." } },
            { "ABOUT HALBERDINE TECHNOLOGIES",
                { "{firm} builds software for small businesses.", "• Registered Office: {office}", "• Email: {mail}",
                    "• Working hours: Monday to Saturday, 9:30 AM to 6:30 PM IST" } },
        });
}

// The contact page. The support hours are written out here and again in the terms, the about page
// and the help page; none of them comes from the configuration.
QString contactText()
{
    return composeDocument("We are glad to help with any question about Tarvello, your account or a payment.",
        {
            { "OFFICIAL CONTACT CHANNELS",
                { "Every channel leads to our support desk:", "• Email: {mail}",
                    "• In the application: Help Center, then Contact Support",
                    "• Support hours: Monday to Saturday, 9:30 AM to 6:30 PM IST" } },
            { "REGISTERED CORPORATE OFFICE", { "{firm}", "• Registered Office: {office}", "• Web site: {site}" } },
            { "RESPONSE COMMITMENT", { "We reply to every message within 24 to 48 business hours." } },
        });
}

// The help page. Each question and its answer form a single bullet, so they stay on one line of
// the text. The reply time of 24 to 48 business hours repeats the promise on the contact page.
QString helpText()
{
    return composeDocument("Answers to the questions we are asked most, and how to reach us when you need more.",
        {
            { "FREQUENTLY ASKED QUESTIONS",
                { "• How do I create an invoice? Open the billing counter, add items by name or barcode, pick the "
                  "customer and payment mode, and save.",
                    "• How do I change the currency? Open More, then Currency Settings, and choose your currency.",
                    "• Is my data safe? Your books are stored on your computer; connect Google Drive or make manual "
                    "backups to keep a copy elsewhere.",
                    "• How do I restore on a new computer? Install Tarvello, sign in with the same account and "
                    "restore your latest backup from the backup page.",
                    "• How are taxes calculated? From the tax rate of each item and the settings of the invoice.",
                    "• How do I delete my account? Open More, then Account & Data Deletion, or write to us." } },
            { "CONTACT SUPPORT",
                { "Write to {mail}, Monday to Saturday, 9:30 AM to 6:30 PM IST. We reply within 24 to 48 business "
                  "hours." } },
        });
}

} // namespace

// Gives a reference that stays valid until the program ends, since the string is a function-local
// static made on the first call. All pages share it, so raising the version for one page changes
// the date shown on every page.
const QString &LegalContentData::versionLine()
{
    static const QString line = QStringLiteral("Version 4.04 • Last Updated: September 2026");
    return line;
}

// Composes all the texts on every call, so a caller that needs several pages should keep the list.
// In return a changed configuration value shows up at the next call.
QList<LegalPolicy> LegalContentData::policies()
{
    // The terms must stay first: getPolicy() uses the front of this list as its last resort. The
    // keys are matched exactly by its lambda, so renaming one here means renaming it in the
    // fragment table too.
    return {
        { QStringLiteral("terms"), QStringLiteral("Terms & Conditions"), termsText() },
        { QStringLiteral("privacy"), QStringLiteral("Privacy Policy"), privacyText() },
        { QStringLiteral("refund"), QStringLiteral("Refund & Cancellation Policy"), refundText() },
        { QStringLiteral("accountDeletion"), QStringLiteral("Account & Data Deletion"), accountDeletionText() },
        { QStringLiteral("about"), QStringLiteral("About Us"), aboutText() },
        { QStringLiteral("contact"), QStringLiteral("Contact Us"), contactText() },
        { QStringLiteral("help"), QStringLiteral("Help Center"), helpText() },
    };
}

// Works in two steps: fragments of the loose key select an exact key, and that key selects the
// page. "/Refund.html" is lowered to "/refund.html", contains "refund" and so gives the refund
// page.
LegalPolicy LegalContentData::getPolicy(const std::optional<QString> &key)
{
    // The list lives only in this call, so the page has to leave it as a copy; the lambda returns
    // by value for that reason.
    const QList<LegalPolicy> all = policies();
    const auto byKey = [&all](const char *wanted) {
        for (const LegalPolicy &policy : all) {
            // An exact, case-sensitive comparison, because `wanted` comes from the literals below
            // and never from the caller. "accountDeletion" needs its capital D.
            if (policy.key == QLatin1String(wanted))
                return policy;
        }
        // Reached only if a literal below names no page of the list. front() needs a list that is
        // not empty, which the fixed list in policies() ensures.
        return all.front();
    };
    // The test for an absent key must come first, as key->isEmpty() may only be asked of an
    // optional that holds a value.
    if (!key || key->isEmpty())
        return byKey("terms");
    // Lower case makes the search below independent of how the key was written. A key of nothing
    // but spaces becomes empty here, contains no fragment and ends at the terms.
    const QString loose = key->toLower().trimmed();
    struct KeyFragment
    {
        const char *fragment;
        const char *policy;
    };
    // The first fragment found wins, so the order decides for keys that hold two:
    // "privacy-contact" gives the privacy policy and "help-delete-account" the deletion page.
    // Fragments must be lower case, as the key has been lowered. Short stems cover several forms:
    // "delet" is in both "delete" and "deletion".
    static constexpr KeyFragment fragments[] = {
        { "privac", "privacy" },
        { "refund", "refund" },
        { "cancel", "refund" },
        { "delet", "accountDeletion" },
        { "remove", "accountDeletion" },
        { "about", "about" },
        { "contact", "contact" },
        { "help", "help" },
    };
    for (const KeyFragment &fragment : fragments) {
        if (loose.contains(QLatin1String(fragment.fragment)))
            return byKey(fragment.policy);
    }
    // The terms need no fragment of their own: "terms" contains none of those above and arrives
    // here like any unknown key.
    return byKey("terms");
}

} // namespace tarvello
