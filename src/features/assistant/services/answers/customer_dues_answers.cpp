// Customers' dues: ageing, one customer's statement, 30-day recovery, the recovery script
// and whom to remind first.
#include "features/assistant/services/answers/dues_and_cash_answers.h"

#include "core/database/posted_invoice.h"
#include "core/database/sqlite/sqlite_database.h"
#include "core/platform/clock.h"
#include "core/platform/platform_services.h"
#include "core/services/ai/advisor/prakoria_predictive_service.h"
#include "core/utils/date_text.h"
#include "features/assistant/services/ai_answer_support.h"

#include <QtCore/QLocale>

namespace tarvello::detail {
namespace {

// The statement answer picks between these two: blue once a customer is found, amber on the
// not-found card and its contacts button.
constexpr AiColor kStatementBlue = 0xFF3B82F6;
constexpr AiColor kNotFoundAmber = 0xFFF59E0B;

// ---- Overdue ---------------------------------------------------------------------------
constexpr AiText kOverdueTitle { "Overdue & Aging Debtors ⏳", "पुराना फंसा हुआ उधार (Aging Report) ⏳",
    "Purana Fasa Hua Udhar (Aging Report) ⏳" };
constexpr AiText kOverdueNone { "No Overdue Dues! 🎉", "कोई पुराना उधार नहीं! 🎉", "Koi Purana Udhar Nahi! 🎉" };
// The slots run from the oldest group to the newest and take buckets 0, 1 and 2 of
// _executeOverdueDues. A limit belongs to the older group: exactly 90 days counts in {a}, 60 in
// {b} and 30 in {c}. A translation may move the slots about but must keep their letters.
constexpr AiText kOverdueDescription { "Dues older than 30 days. 90+ days: {a} • 60-90 days: {b} • 30-60 days: {c}",
    "30 दिन से पुराना उधार। 90+ दिन: {a} • 60-90 दिन: {b} • 30-60 दिन: {c}",
    "30+ din purana udhar. 90+ din: {a} • 60-90 din: {b} • 30-60 din: {c}" };
constexpr AiText kOverdueClear { "All clients have cleared dues within 30 days. Excellent recovery!",
    "सभी ग्राहकों ने 30 दिनों के भीतर भुगतान कर दिया है। बढ़िया वसूली!",
    "Sabhi grahakon ne 30 dino me payment kar diya hai. Vasooli time par hai!" };
constexpr AiText kDaysOverdue { "{days} days overdue", "{days} दिन से बाकी", "{days} din se baki" };
constexpr AiText kRecoveryList { "Recovery List", "वसूली सूची", "Vasooli List" };

// ---- Statement -------------------------------------------------------------------------
constexpr AiText kStatementTitle { "Account Statement: {customer}", "{customer} का खाता विवरण",
    "{customer} Ka Pura Hisab Kitab" };
constexpr AiText kStatementDue { "{due} Due", "{due} बाकी", "{due} Baki" };
constexpr AiText kStatementSettled { "Account Fully Settled! ✅", "खाता बिल्कुल साफ़ है! ✅", "Khata Saaf Hai! ✅" };
// The slot names must match the keys of the fills list in _executeCustomerStatement. That one list
// also fills the title, the headline and the billed label, each of which uses just some of its
// keys.
constexpr AiText kStatementDescription { "{orders} orders • Billed {billed} • Paid {paid}",
    "कुल {orders} बिल • खरीदारी {billed} • भुगतान {paid}", "{orders} bills • Kharidari {billed} • Paid {paid}" };
constexpr AiText kBilledLabel { "Total Billed ({orders} Invoices)", "कुल खरीदारी ({orders} बिल)",
    "Kul Kharidari ({orders} Bills)" };
constexpr AiText kBilledDetail { "Lifetime purchases", "अब तक की कुल बिक्री", "Ab tak ki kul bikri" };
constexpr AiText kReceivedLabel { "Total Received (Paid)", "प्राप्त राशि (Paid)", "Prapt Rashi (Paid)" };
constexpr AiText kReceivedDetail { "Settled payments", "सफलतापूर्वक भुगतान", "Jama hua paisa" };
constexpr AiText kDueLabel { "Current Reridar (Due)", "बाकी उधार (Pending)", "Baki Udhar (Pending)" };
constexpr AiText kDueDetail { "Payment pending", "देय राशि बाकी है", "Vasooli baki hai" };
constexpr AiText kNoDueDetail { "No pending dues", "कोई उधार नहीं", "Khata saaf hai" };
// The key passed for this slot is upper case too, and the value is upper-cased before filling, so
// a stored "paid" reads "Status: PAID".
constexpr AiText kInvoiceStatus { "Status: {STATUS}", "स्थिति: {STATUS}", "Status: {STATUS}" };
constexpr AiText kSendStatement { "Send Statement", "व्हाट्सएप पर हिसाब भेजें", "WhatsApp Statement" };
constexpr AiText kViewProfile { "View Profile", "ग्राहक खाता खोलें", "Khata Kholein" };
constexpr AiText kNotFoundTitle { "Statement for \"{typed}\"", "खाता विवरण \"{typed}\"", "Hisab Kitab \"{typed}\"" };
constexpr AiText kNotFoundHeadline { "Customer Not Found", "ग्राहक नहीं मिला", "Grahak Nahi Mila" };
// {typed} is the trimmed name from the question, so when no name was given the quotes stand empty.
constexpr AiText kNotFoundDescription { "No customer or transactions matching \"{typed}\" were found.",
    "बहीखाते में \"{typed}\" नाम से कोई ग्राहक या बिल नहीं मिला।",
    "Aapke ledger me \"{typed}\" naam ka koi grahak ya bill nahi mila." };
constexpr AiText kViewContacts { "View Contacts", "सभी संपर्क देखें", "Contacts Dekhein" };

// ---- Recovery --------------------------------------------------------------------------
constexpr AiText kRecoveryTitle { "Payment Recovery & Overdue Aging ⚠️",
    "पुरानी उधारी व बकाया वसूली ⚠️",
    "Purani Udhari & Recovery List ⚠️" };
constexpr AiText kRecoveryNone { "No 30+ Day Overdue Reridars! 🎉", "30 दिन से पुराना कोई बकाया नहीं! 🎉",
    "30+ Din Ka Koi Baki Nahi! 🎉" };
constexpr AiText kRecoveryTip { "Prakoria Tip: Recover aged dues before extending fresh credit to prevent bad debts.",
    "प्राकोरिया सलाह: नया उधार देने से पहले पुराना बकाया वसूलें, ताकि पैसा न डूबे।",
    "Prakoria Tip: \"Pehle purani udhari nikaalein\" — default karne walo ko naya udhar na dein." };
constexpr AiText kRecoveryClear { "Excellent! All customer receivables are current and within 30 days.",
    "बहुत बढ़िया! सभी ग्राहकों का बकाया 30 दिनों के भीतर है।",
    "Bohot badhiya! Sabhi grahakon ki udhari samay par vasool ho rahi hai." };
constexpr AiText kRecoveryDetail { "{days} days overdue • {count} unpaid bills", "{days} दिन से बाकी • {count} बिल बाकी",
    "{days} din se baki • {count} bill baki" };
constexpr AiText kReminderButton { "WhatsApp Reminder", "तकादा संदेश" };
constexpr AiText kAllDues { "All Dues", "सभी बकाया", "Sabhi Baki" };

// ---- Script ----------------------------------------------------------------------------
constexpr AiText kScriptTitle { "Polite WhatsApp Recovery Script 💬", "व्हाट्सएप वसूली संदेश ड्राफ्ट 💬",
    "WhatsApp Courtesy Reminder Draft 💬" };
constexpr AiText kScriptDescription { "Courteous reminder drafted with business respect and clear payment details:",
    "सम्मान के साथ और साफ़ भुगतान विवरण वाला विनम्र संदेश तैयार है:",
    "Rishta kharab kiye bina respect ke sath payment lene ke liye ready script:" };

// ---- Reminders -------------------------------------------------------------------------
constexpr AiText kRemindTitle { "Customer Payment Reminders", "व्हाट्सएप वसूली और तगादा", "WhatsApp Vasooli & Reminders" };
constexpr AiText kRemindHeadline { "{n} Pending Customers ({total})", "{n} ग्राहकों का बकाया ({total})" };
constexpr AiText kRemindDescription { "Tap WhatsApp to send instant payment reminder.",
    "तुरंत भुगतान याद दिलाने के लिए व्हाट्सएप दबाएं।", "Tap WhatsApp button to send instant friendly reminder message." };
constexpr AiText kRemindClear { "No pending dues! All accounts clear. 🎉", "कोई उधार बाकी नहीं! सभी खाते साफ़ हैं। 🎉",
    "Koi udhar baki nahi hai! Sab hisab clear hai. 🎉" };
constexpr AiText kLastInvoice { "Last invoice", "अंतिम बिल", "Last bill" };
constexpr AiText kNoPhone { "No phone", "फोन नंबर नहीं" };
constexpr AiText kRemindWhatsApp { "WhatsApp", "व्हाट्सएप", "WhatsApp Vasooli" };
constexpr AiText kAllContacts { "All Contacts", "सभी संपर्क" };

// The owner's open posted invoices with their customer: name (the contact's, else the
// bill's, else "Walk-in Customer"), contact id and phone.
QString openDuesGroups(const QString &extra, const QString &order, int limit)
{
    // Callers read the columns by position: 0 contact id, 1 party, 2 phone, 3 due, 4 first open
    // bill date, 5 last one. The LEFT JOIN keeps bills without a contact; their id and phone are
    // null, and they gather by the name on the bill. Grouping by id as well as name keeps two
    // contacts with the same name apart. The remaining-amount text goes into the first literal
    // alone, because arg() runs before the parts are joined. extra must bring its own leading "
    // AND ", and order is raw SQL such as "due DESC".
    QString sql
        = QStringLiteral("SELECT c.id, COALESCE(c.name, i.customer_name, 'Walk-in Customer') AS party, c.phone, "
                         "SUM(%1) AS due, MIN(i.date), MAX(i.date) FROM invoices i "
                         "LEFT JOIN contacts c ON c.id = i.contact_id WHERE ")
              .arg(aiRemainingAmountSql(QStringLiteral("i.")))
        + aiOwnedSaleScanCondition(QStringLiteral("i.")) + QStringLiteral(" AND ")
        + aiOpenInvoiceCondition(QStringLiteral("i.")) + extra
        + QStringLiteral(" GROUP BY party, c.id, c.phone ORDER BY ") + order;
    // Zero or less means no limit. The number is written into the text instead of being bound, so
    // the callers bind the owner id and nothing after it.
    if (limit > 0)
        sql += QStringLiteral(" LIMIT %1").arg(limit);
    return sql;
}

// Builds the row through aiRow and then attaches the button. An empty optional, as when
// aiWhatsAppButton yields none for the phone, leaves the row without an action.
AiBreakdownItem duesRow(
    const QString &label, const QString &detail, const QString &value, std::optional<AiAction> button)
{
    AiBreakdownItem row = aiRow(label, detail, value);
    row.action = std::move(button);
    return row;
}

} // namespace

// Reads the open dues without a limit, because the totals cover more customers than the rows show.
// A customer's age is that of the oldest open bill, and the group's whole due goes into the one
// bucket for that age: open bills 95 and 5 days old put both amounts in the 90+ bucket.
AiQueryResult _executeOverdueDues(const AiHandlerContext &context)
{
    const AiLanguage language = context.parsed.language;
    const auto groups
        = context.database->select(openDuesGroups({}, QStringLiteral("MIN(i.date) ASC"), 0), { context.ownerId });
    double buckets[3] = { 0.0, 0.0, 0.0 }; // 90+, 60-90, 30-60
    double overdue = 0.0;
    AiQueryResult card = aiCard(context, kAiOverdueRed, QStringLiteral("schedule"));
    for (const sqlite::Row &group : groups) {
        // A date that gives no age counts as 0 days, so the test below leaves that customer out of
        // both the sums and the rows.
        const qint64 days = aiDaysSince(group.value(4)).value_or(0);
        if (days < 30)
            continue;
        const double due = realOf(group.value(3));
        // The tests run from the oldest group down, so the first that holds decides: 90 gives
        // index 0, 89 and 60 give 1, 59 and 30 give 2. Younger groups were skipped above, so the
        // last case needs no test of its own.
        buckets[days >= 90 ? 0 : days >= 60 ? 1 : 2] += due;
        overdue += due;
        // The limit is on rows, not on the loop: later customers still add to the buckets and the
        // headline. As the query orders by first bill date, the five shown are the longest
        // waiting, not the largest debtors.
        if (card.breakdownItems.size() < 5)
            card.breakdownItems.append(duesRow(textOf(group.value(1)),
                aiFill(kDaysOverdue.in(language), { { "days", QString::number(days) } }), context.money.format(due),
                aiWhatsAppButton(QStringLiteral("WhatsApp"), group.value(2))));
    }
    card.title = kOverdueTitle.in(language);
    card.headline = overdue > 0 ? context.money.format(overdue) : kOverdueNone.in(language);
    card.description = overdue > 0 ? aiFill(kOverdueDescription.in(language),
                           { { "a", context.money.format(buckets[0]) }, { "b", context.money.format(buckets[1]) },
                               { "c", context.money.format(buckets[2]) } })
                                   : kOverdueClear.in(language);
    AiAction list = aiNavigateButton(kRecoveryList.in(language), QStringLiteral("/finance/contacts"));
    list.color = kAiOverdueRed;
    card.actions = { list };
    return card;
}

// Finds the customer in two steps, first among the contacts and then among the names on bills, and
// takes the figures from a single query over that customer's posted bills. The card then shows
// three total rows, up to five recent bills and the buttons. A contact without bills still gets a
// statement, with no bill rows.
AiQueryResult _executeCustomerStatement(const AiHandlerContext &context)
{
    const AiLanguage language = context.parsed.language;
    const QString typed = context.parsed.customerName.value_or(QString()).trimmed();
    // One pattern serves both lookups and the bill filter. The queries compare it with LOWER(...)
    // and name the backslash as escape, so it has to be lower case with its own wildcards escaped
    // that way.
    const QString pattern = aiContainsPattern(typed);
    // Shared by the two early exits, an empty name and a name found neither in contacts nor on
    // bills. It captures by reference and builds the card only when called.
    const auto notFound = [&] {
        AiQueryResult card = aiCard(context, kNotFoundAmber, QStringLiteral("warning"));
        card.title = aiFill(kNotFoundTitle.in(language), { { "typed", typed } });
        card.headline = kNotFoundHeadline.in(language);
        card.description = aiFill(kNotFoundDescription.in(language), { { "typed", typed } });
        AiAction contacts = aiNavigateButton(kViewContacts.in(language), QStringLiteral("/finance/contacts"));
        contacts.color = kNotFoundAmber;
        card.actions = { contacts };
        return card;
    };
    // Without a name every customer would match: that is no one's statement.
    if (typed.isEmpty())
        return notFound();

    QVariant id;
    // The typed text stands in until a stored name replaces it, and it is the fallback again where
    // the stored name gives no text.
    QString customer = typed;
    QVariant phone;
    const auto contacts = context.database->select(QStringLiteral("SELECT id, name, phone FROM contacts WHERE ")
            + aiOwnerFilter() + QStringLiteral(" AND LOWER(name) LIKE ? ESCAPE '\\' LIMIT 1"),
        { context.ownerId, pattern });
    if (!contacts.empty()) {
        id = contacts.front().value(0);
        customer = textOf(contacts.front().value(1), typed);
        phone = contacts.front().value(2);
    } else {
        // A customer known only from bills: the phone of the contact its bills name, if any.
        const auto named = context.database->select(
            QStringLiteral(
                "SELECT i.contact_id, i.customer_name, (SELECT c.phone FROM contacts c WHERE c.id = i.contact_id) "
                "FROM invoices i WHERE ")
                + aiOwnerScanFilter(QStringLiteral("i."))
                + QStringLiteral(
                    " AND LOWER(i.customer_name) LIKE ? ESCAPE '\\' GROUP BY i.customer_name, i.contact_id LIMIT 1"),
            { context.ownerId, pattern });
        if (named.empty())
            return notFound();
        // This id is null when the matched bills name no contact. The phone subquery then finds
        // nothing either, so the statement has no number to send to.
        id = named.front().value(0);
        customer = textOf(named.front().value(1), typed);
        phone = named.front().value(2);
    }
    // Both tests matter. A null or empty id must not enter the bill filter, where an empty one
    // could match bills stored with an empty contact, nor the profile link, which would end in a
    // bare slash.
    const bool hasId = !id.isNull() && !id.toString().isEmpty();

    QString match = QStringLiteral("LOWER(customer_name) LIKE ? ESCAPE '\\'");
    QVariantList values { context.ownerId };
    if (hasId) {
        // The brackets are needed because AND binds tighter than OR. Without them the name test
        // would stand apart from the owner and posted-sale conditions and let in bills that fail
        // those. With an id, a bill counts if it is linked to the contact or merely carries the
        // name.
        match = QStringLiteral("(contact_id = ? OR ") + match + QLatin1Char(')');
        values << id;
    }
    // Values are bound in the order of the question marks: owner, then the id if there is one,
    // then the pattern. Adding a condition to the query means adding its value at the same place
    // here.
    values << pattern;
    // One pass over the bills: the five latest, each carrying the figures of all of them.
    const auto recent = context.database->select(
        QStringLiteral("SELECT invoice_number, date, total_amount, status, COUNT(*) OVER (), "
                       "COALESCE(SUM(total_amount) OVER (), 0), "
                       "COALESCE(SUM(CASE WHEN %1 THEN %2 ELSE 0 END) OVER (), 0), "
                       "COALESCE(SUM(paid_amount) OVER (), 0) FROM invoices WHERE ")
                .arg(aiOpenInvoiceCondition(), aiRemainingAmountSql())
            + aiOwnedSaleScanCondition() + QStringLiteral(" AND ") + match
            + QStringLiteral(" ORDER BY date DESC LIMIT 5"),
        values);
    // Window totals are worked out before LIMIT, so with 12 matching bills each of the five rows
    // holds 12 in column 4, and the first row is enough. With no bills there is no first row to
    // read, and an empty value is returned instead.
    const auto figure = [&recent](int column) { return recent.empty() ? QVariant() : recent.front().value(column); };
    const qint64 orders = countOf(figure(4));
    const double billed = realOf(figure(5));
    // The due adds only bills that pass the open condition, while billed and paid add all matching
    // posted bills. So billed minus paid can differ from the due, and none of the three should be
    // derived from the others.
    const double due = realOf(figure(6));
    const double paid = realOf(figure(7));

    AiQueryResult card = aiCard(context, kStatementBlue, QStringLiteral("account_balance"));
    // The pairs live as long as this variable because the list is initialised here directly.
    // Assigning a braced list to it later would leave it pointing at pairs already destroyed.
    const std::initializer_list<std::pair<const char *, QString>> fills
        = { { "customer", customer }, { "due", context.money.format(due) }, { "orders", QString::number(orders) },
              { "billed", context.money.format(billed) }, { "paid", context.money.format(paid) } };
    card.title = aiFill(kStatementTitle.in(language), fills);
    card.headline = due > 0 ? aiFill(kStatementDue.in(language), fills) : kStatementSettled.in(language);
    card.description = aiFill(kStatementDescription.in(language), fills);
    card.breakdownItems = {
        aiRow(aiFill(kBilledLabel.in(language), fills), kBilledDetail.in(language), context.money.format(billed)),
        aiRow(kReceivedLabel.in(language), kReceivedDetail.in(language), context.money.format(paid)),
        aiRow(kDueLabel.in(language), (due > 0 ? kDueDetail : kNoDueDetail).in(language), context.money.format(due)),
    };
    for (const sqlite::Row &bill : recent) {
        // A missing or unreadable date gives "Recent" below. The C locale keeps English month
        // names whatever the system language, so 5 March 2024 reads "05 Mar 2024".
        const auto date = bill.value(1).isNull() ? std::nullopt : parseIsoDateTime(bill.value(1).toString());
        const QString when
            = date ? QLocale::c().toString(date->date(), QStringLiteral("dd MMM yyyy")) : QStringLiteral("Recent");
        card.breakdownItems.append(
            aiRow(QStringLiteral("#") + textOf(bill.value(0), QStringLiteral("Bill")) + QStringLiteral(" • ") + when,
                aiFill(kInvoiceStatus.in(language),
                    { { "STATUS", textOf(bill.value(3), QStringLiteral("unpaid")).toUpper() } }),
                context.money.format(realOf(bill.value(2)))));
    }
    // The send button depends on the phone giving one. The profile button is added in either case,
    // and without a usable id it opens the contact list instead of one contact.
    if (auto send = aiWhatsAppButton(kSendStatement.in(language), phone))
        card.actions.append(*send);
    card.actions.append(aiNavigateButton(kViewProfile.in(language),
        hasId ? QStringLiteral("/finance/contacts/") + id.toString() : QStringLiteral("/finance/contacts")));
    return card;
}

// Unlike the ageing answer, this one sums just the bills older than the cutoff: a customer with
// 500 open for 40 days and 900 open for 10 days shows 500 here, while _executeOverdueDues would
// count 1400. The inner join also limits it to bills linked to a contact, so debtors known only by
// a name on a bill do not appear.
AiQueryResult _executePaymentRecovery(const AiHandlerContext &context)
{
    const AiLanguage language = context.parsed.language;
    // 2,592,000 seconds are 30 days of 86,400. The query compares this with the bill date as text,
    // which follows time only while both are written in the same ISO form.
    const QString cutoff = isoDateTimeText(platform::clock().now().addSecs(-2592000));
    const auto groups = context.database->select(
        QStringLiteral("SELECT c.id, c.name, c.phone, MIN(i.date), COUNT(i.id), SUM(%1) AS overdue FROM contacts c "
                       "JOIN invoices i ON c.id = i.contact_id WHERE ")
                .arg(aiRemainingAmountSql(QStringLiteral("i.")))
            + aiOwnerFilter(QStringLiteral("c.")) + QStringLiteral(" AND ")
            + postedInvoiceCondition(QStringLiteral("i."))
            + QStringLiteral(" AND %1 > 0 AND i.date < ? GROUP BY c.id, c.name, c.phone ORDER BY overdue DESC LIMIT 5")
                  .arg(aiRemainingAmountSql(QStringLiteral("i."))),
        { context.ownerId, cutoff });
    AiQueryResult card = aiCard(context, kAiOverdueRed, QStringLiteral("warning"));
    double total = 0.0;
    for (const sqlite::Row &group : groups) {
        // The fallback is 30, not 0 as in _executeOverdueDues, because the query has already let
        // through only bills dated before the 30-day cutoff.
        const qint64 days = aiDaysSince(group.value(3)).value_or(30);
        const qint64 count = group.value(4).isNull() ? 1 : countOf(group.value(4));
        const double overdue = realOf(group.value(5));
        // The query stops at five customers, so the headline is the sum of the rows shown.
        total += overdue;
        card.breakdownItems.append(duesRow(textOf(group.value(1)),
            aiFill(kRecoveryDetail.in(language),
                { { "days", QString::number(days) }, { "count", QString::number(count) } }),
            context.money.format(overdue), aiWhatsAppButton(kReminderButton.in(language), group.value(2))));
    }
    card.title = kRecoveryTitle.in(language);
    card.headline = groups.empty() ? kRecoveryNone.in(language) : context.money.format(total);
    card.description = (groups.empty() ? kRecoveryClear : kRecoveryTip).in(language);
    AiAction all = aiNavigateButton(kAllDues.in(language), QStringLiteral("/finance/contacts"));
    all.color = kAiOverdueRed;
    card.actions = { all };
    return card;
}

// Drafts a reminder for the customer who owes most. Bills are grouped by contact id, or by the
// name on the bill where there is no contact, and the largest sum comes first.
AiQueryResult _executeRecoveryScript(const AiHandlerContext &context)
{
    const AiLanguage language = context.parsed.language;
    const auto groups = context.database->select(
        QStringLiteral("SELECT COALESCE(c.name, i.customer_name, 'Valued Customer'), c.phone, SUM(%1) AS due, "
                       "MAX(i.invoice_number) FROM invoices i LEFT JOIN contacts c ON c.id = i.contact_id WHERE ")
                .arg(aiRemainingAmountSql(QStringLiteral("i.")))
            + aiOwnedSaleScanCondition(QStringLiteral("i.")) + QStringLiteral(" AND ")
            + aiOpenInvoiceCondition(QStringLiteral("i."))
            + QStringLiteral(" GROUP BY COALESCE(i.contact_id, i.customer_name) ORDER BY due DESC LIMIT 1"),
        { context.ownerId });
    // With nothing owed the draft shows on sample figures, and says so.
    const bool example = groups.empty();
    // Sample values for when nothing is owed. The name and bill number also stand in for a real
    // debtor whose row gives no text for them.
    QString name = QStringLiteral("Customer");
    QString last = QStringLiteral("INV-101");
    double due = 3500.0;
    QVariant phone;
    if (!example) {
        const sqlite::Row &group = groups.front();
        name = textOf(group.value(0), name);
        phone = group.value(1);
        due = group.value(2).isNull() ? due : realOf(group.value(2));
        last = textOf(group.value(3), last);
    }
    // The message is built once and used for both the preview row and the button, so the owner
    // sees exactly the text that is sent.
    const QString message = PrakoriaPredictiveService::generatePoliteWhatsAppReminder(name, last, due);
    AiQueryResult card = aiCard(context, kAiWhatsAppGreen, QStringLiteral("whatsapp"));
    card.title = kScriptTitle.in(language);
    card.headline = (example ? QStringLiteral("Example: ") : QString()) + name + QStringLiteral(" • ")
        + context.money.format(due);
    card.description = kScriptDescription.in(language);
    card.breakdownItems
        = { aiRow(QStringLiteral("Draft Script Preview") + (example ? QStringLiteral(" (example)") : QString()),
            message, QStringLiteral("Ready to Send")) };
    // aiWhatsAppButton is called here just to learn whether the phone gives a button; the one
    // added carries the draft. The sample draft gets none, since it is addressed to nobody.
    if (!example && aiWhatsAppButton(QStringLiteral("Send on WhatsApp"), phone))
        card.actions = { aiWhatsAppMessageButton(QStringLiteral("Send on WhatsApp"), message, phone) };
    return card;
}

// Lists the five largest debtors whatever the age of the bills, so a due from yesterday can
// appear. The count and total in the headline cover these listed customers; with none the headline
// reads 0 and the description changes to the all-clear text.
AiQueryResult _executeRemindCustomer(const AiHandlerContext &context)
{
    const AiLanguage language = context.parsed.language;
    const auto groups
        = context.database->select(openDuesGroups({}, QStringLiteral("due DESC"), 5), { context.ownerId });
    AiQueryResult card = aiCard(context, kAiWhatsAppGreen, QStringLiteral("whatsapp"));
    double total = 0.0;
    for (const sqlite::Row &group : groups) {
        const double due = realOf(group.value(3));
        total += due;
        const auto last = group.value(5).isNull() ? std::nullopt : parseIsoDateTime(group.value(5).toString());
        const QString phone = textOf(group.value(2)).trimmed();
        // The detail takes the first thing known: the newest open bill's date, as in "Last
        // invoice: 05 Mar", then the phone, then the no-phone text.
        const QString detail = last ? kLastInvoice.in(language) + QStringLiteral(": ")
                + QLocale::c().toString(last->date(), QStringLiteral("dd MMM"))
            : !phone.isEmpty() ? phone
                               : kNoPhone.in(language);
        card.breakdownItems.append(duesRow(textOf(group.value(1)), detail, context.money.format(due),
            aiWhatsAppButton(kRemindWhatsApp.in(language), group.value(2))));
    }
    card.title = kRemindTitle.in(language);
    card.headline = aiFill(kRemindHeadline.in(language),
        { { "n", QString::number(groups.size()) }, { "total", context.money.format(total) } });
    card.description = (groups.empty() ? kRemindClear : kRemindDescription).in(language);
    AiAction all = aiNavigateButton(kAllContacts.in(language), QStringLiteral("/finance/contacts"));
    all.color = kAiWhatsAppGreen;
    card.actions = { all };
    return card;
}

} // namespace tarvello::detail
