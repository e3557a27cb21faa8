// What customers owe, one customer's due, the stock that runs low and the health check.
// All of them cover all time.
#include "features/assistant/services/answers/figure_answers.h"

#include "core/database/sqlite/sqlite_database.h"
#include "core/utils/date_text.h"
#include "features/assistant/services/ai_answer_support.h"
#include "features/assistant/services/answers/book_figures.h"

#include <QtCore/QLocale>
#include <QtCore/QRegularExpression>

namespace tarvello::detail {
namespace {

// Turns ledger queries into four answer cards: what all customers owe, what one named customer
// owes, which products run low, and a combined verdict on profit, dues and stock. Each handler
// reads the context's database, picks its wording by the parsed language, and fills a card with
// headline, description, rows and buttons. The SQL conditions for owner, owed invoices and kept
// stock come from shared helpers, so the cards agree on what counts. Low stock and the health
// check also share one running-low condition kept here. The handlers hold no state between calls
// and only read the books.
constexpr AiColor kDuesRed = 0xFFEF4444;
constexpr AiColor kDuesGreen = 0xFF10B981;
constexpr AiColor kDuesAmber = 0xFFF59E0B;
constexpr AiColor kDuesIndigo = 0xFF4F46E5;
constexpr AiColor kDuesBlue = 0xFF3B82F6;

// ---- Pending dues ----------------------------------------------------------------------
constexpr AiText kPendingTitle { "Total Pending Dues", "कुल बाकी उधार", "Total Pending Udhar" };
constexpr AiText kPendingDescription { "{count} unpaid invoices across {r} customers",
    "{r} ग्राहकों के {count} बाकी बिल" };
// Bound into the query as a value as well as shown, so nameless sales are grouped under the text
// of the reader's language. An invoice without a contact whose typed name is exactly this text
// lands in the same row.
constexpr AiText kPendingWalkIn { "Walk-in Customer" };
constexpr AiText kPendingLastInvoice { "Last invoice: {date}", "अंतिम बिल: {date}", "Last bill: {date}" };
constexpr AiText kPendingNoPhone { "No phone", "फोन नंबर नहीं" };
constexpr AiText kPendingWhatsApp { "WhatsApp" };
constexpr AiText kPendingViewAll { "View All Dues", "सभी उधार देखें" };

// ---- One customer ----------------------------------------------------------------------
constexpr AiText kCustomerNotFoundTitle { "Customer \"{name}\"", "ग्राहक \"{name}\"" };
constexpr AiText kCustomerNotFoundValue { "Not Found", "नहीं मिला", "Nahi Mila" };
constexpr AiText kCustomerNotFoundDescription { "No contact matching \"{name}\" was found in your ledger.",
    "बहीखाते में \"{name}\" नाम से कोई ग्राहक नहीं मिला।", "Aapke ledger me \"{name}\" naam se koi contact nahi mila." };
constexpr AiText kCustomerAdd { "Add Customer", "ग्राहक जोड़ें" };
constexpr AiText kCustomerDescription { "{count} pending invoices • Phone: {phone}", "{count} बाकी बिल • फोन: {phone}",
    "{count} pending bills • Phone: {phone}" };
// Fills {phone} in the description when the contact has none, so the sentence does not end in a
// blank.
constexpr AiText kCustomerNoPhone { "N/A", "उपलब्ध नहीं" };
constexpr AiText kCustomerReminder { "WhatsApp Reminder", "व्हाट्सएप तगादा" };
constexpr AiText kCustomerCall { "Call", "कॉल करें" };
constexpr AiText kCustomerNewInvoice { "New Invoice", "नया बिल" };

// ---- Low stock -------------------------------------------------------------------------
constexpr AiText kLowTitle { "Inventory Stock Alerts", "स्टॉक चेतावनी" };
constexpr AiText kLowHeadline { "{n} Items Need Attention", "{n} सामान खत्म होने वाले हैं", "{n} Items Me Maal Kam Hai" };
constexpr AiText kLowSome { "Restock recommended soon.", "जल्द नया स्टॉक मंगाने की सलाह दी जाती है।",
    "Jald naya maal mangwane ki zaroorat hai." };
constexpr AiText kLowNone { "All items are well stocked!", "सभी सामान का पर्याप्त स्टॉक उपलब्ध है!",
    "Sabhi maal ka accha stock hai!" };
constexpr AiText kLowEmptyDetail { "Out of Stock", "स्टॉक खत्म", "Maal Khatam" };
// Used only while some stock is left; at zero or below the row shows the out-of-stock text
// instead.
constexpr AiText kLowMinDetail { "Min alert: {min} {unit}", "न्यूनतम सीमा: {min} {unit}" };
constexpr AiText kLowAddStock { "Add Stock / Item", "स्टॉक जोड़ें" };
constexpr AiText kLowViewInventory { "View Inventory", "स्टॉक देखें" };

// ---- Health check ----------------------------------------------------------------------
struct HealthStatus
{
    // Title and description may both hold {n}, the count of products out of stock. In the table
    // below it occurs only in the second row, where that count is at least 1, so no verdict can
    // speak of 0 items.
    AiText title;
    AiText description;
    // Tints the whole health card: green when nothing is wrong, amber for one problem, red when
    // stock is out and the books show a loss.
    AiColor color;
};
// By [some out of stock][at a loss].
constexpr HealthStatus kHealthStatuses[2][2] = {
    { { { "🟢 Excellent (Business is Healthy)",
            "🟢 उत्कृष्ट (व्यापार स्वस्थ है)",
            "🟢 Badhiya (Duruda Majboot Hai)" },
          { "Positive profit margin & stock in good condition", "सकारात्मक मुनाफा और पर्याप्त स्टॉक उपलब्ध है" }, kDuesGreen },
        { { "🟡 Needs Attention: High Expenses", "🟡 ध्यान दें: अधिक खर्चे" },
            { "Expenses currently exceed gross product profits", "खर्चे वर्तमान में उत्पाद मुनाफे से अधिक हो गए हैं" },
            kDuesAmber } },
    { { { "🟡 Attention: {n} Items Out of Stock",
            "🟡 ध्यान दें: {n} सामान खत्म" },
          { "Profits positive, but restocking required immediately", "मुनाफा ठीक है लेकिन तुरंत नया स्टॉक मंगाना जरूरी है" },
          kDuesAmber },
        { { "🔴 Critical (Stock Out & Net Loss)", "🔴 गंभीर (स्टॉक खत्म और घाटा)" },
            { "{n} items out of stock & expenses exceed profits", "{n} सामान खत्म और खर्चे मुनाफे से अधिक हैं" }, kDuesRed } },
};
constexpr AiText kHealthProfitLabel { "📈 Net Profit", "📈 शुद्ध मुनाफा" };
constexpr AiText kHealthLossLabel { "📉 Net Loss", "📉 शुद्ध घाटा" };
constexpr AiText kHealthProfitDetail { "Gross: {profit} • Expenses: {expenses}", "सकल: {profit} • खर्चे: {expenses}" };
constexpr AiText kHealthDuesLabel { "💰 Market Dues (Pending)", "💰 बाजार उधार (बाकी)", "💰 Market Udhar (Pending)" };
constexpr AiText kHealthDuesDetail { "{count} unpaid customer bills to collect", "{count} ग्राहकों के बाकी बिल वसूलने हैं" };
constexpr AiText kHealthCollect { "Collect", "वसूली" };
constexpr AiText kHealthOutLabel { "📦 Out of Stock", "📦 स्टॉक खत्म" };
constexpr AiText kHealthOutNone { "No items out of stock", "कोई सामान खत्म नहीं है" };
constexpr AiText kHealthOutSome { "{n} items at 0 units", "{n} सामान 0 यूनिट पर हैं" };
// Shared by the out-of-stock, low-stock and catalogue rows. Write the noun as "items" in any text
// with {n} that passes through oneAsSingular, since that is the word it looks for.
constexpr AiText kHealthItems { "{n} items", "{n} सामान" };
constexpr AiText kHealthRestock { "Restock", "स्टॉक मंगाएं" };
constexpr AiText kHealthLowLabel { "⚠️ Low Stock Alert", "⚠️ कम स्टॉक चेतावनी" };
constexpr AiText kHealthLowDetail { "{n} items near depletion", "{n} सामान खत्म होने वाले हैं" };
constexpr AiText kHealthCatalogueLabel { "🏪 Total Catalogued Items", "🏪 कुल कैटलॉग सामान" };
constexpr AiText kHealthCatalogueDetail { "Active products in your business", "व्यापार में सक्रिय सामान" };
constexpr AiText kHealthViewFinance { "View Finance", "वित्तीय स्थिति" };
constexpr AiText kHealthInventory { "Inventory", "स्टॉक देखें" };
constexpr AiText kHealthCollectDues { "Collect Dues", "उधार वसूलें" };

// A count of one takes the singular in the English and Hinglish texts ("1 item", not
// "1 items"); the Hindi noun is the same for one and many.
QString oneAsSingular(QString text)
{
    // The digit must stand at the start or after a non-digit, so "1 items" matches while "11
    // items" and "21 items" stay plural. The second group keeps the case of the first letter: "1
    // Items Out of Stock" becomes "1 Item Out of Stock". Being static, the pattern is built once
    // and reused by later calls.
    static const QRegularExpression one(QStringLiteral("(^|\\D)1 ([Ii])tems\\b"));
    // After C++ unescaping the replacement reads \11 \2tem. The pattern has only two groups, so Qt
    // takes \11 as group 1 followed by a literal 1. With eleven or more groups in the pattern it
    // would mean group 11 and the digit would vanish.
    return text.replace(one, QStringLiteral("\\11 \\2tem"));
}

// Stock at or under its product's minimum, or at most five units.
const QString kRunningLow
    = QStringLiteral("(COALESCE(current_stock, 0) <= COALESCE(min_stock, 0) OR COALESCE(current_stock, 0) <= 5)");

// Takes the action by value and hands back the tinted copy, so a button can be built and coloured
// inside an initialiser list.
AiAction withColor(AiAction action, AiColor color)
{
    action.color = color;
    return action;
}

// A phone that is there and not blank.
QString phoneOf(const QVariant &phone)
{
    // Null, empty and all-space values come back as the same empty string, so callers need only
    // isEmpty() to tell whether there is a number.
    return phone.isNull() ? QString() : phone.toString().trimmed();
}

// "05 Jan" from a stored date-time, or nothing when it cannot be read.
QString dayAndMonth(const QVariant &stored)
{
    if (stored.isNull())
        return {};
    const auto date = parseIsoDateTime(stored.toString());
    // The C locale keeps the month in English whatever the answer's language, and independent of
    // the machine's settings.
    return date ? QLocale::c().toString(date->date(), QStringLiteral("dd MMM")) : QString();
}

} // namespace

// Builds the list of the largest debtors from a single query whose rows carry both their own due
// and the grand totals.
AiQueryResult _executePendingDues(const AiHandlerContext &context)
{
    const AiLanguage language = context.parsed.language;
    // A walk-in sale without a name falls under one row; a blank name counts as none. One
    // pass: the pending total and count come over all the groups, before the limit.
    const QString remaining = aiRemainingAmountSql(QStringLiteral("i."));
    // The contact's name wins over the one typed on the invoice, and the LEFT JOIN keeps invoices
    // that have no contact. Grouping by c.id as well as the name holds two contacts with the same
    // name apart. With dues of 500, 300, 100, 80, 60 and 40, five rows come back, yet each carries
    // 1080 as the total, because the window sums run before LIMIT. The bound values follow the
    // placeholders: the walk-in text stands in the SELECT, the owner in the WHERE.
    const auto parties = context.database->select(
        QStringLiteral("SELECT COALESCE(NULLIF(TRIM(c.name), ''), NULLIF(TRIM(i.customer_name), ''), ?) AS party, "
                       "c.id, c.phone, COALESCE(SUM(")
            + remaining + QStringLiteral("), 0) AS due, MAX(i.date), SUM(SUM(") + remaining
            + QStringLiteral(")) OVER (), SUM(COUNT(*)) OVER () FROM invoices i LEFT JOIN contacts c ON c.id = "
                             "i.contact_id WHERE ")
            + aiOwnerScanFilter(QStringLiteral("i.")) + QStringLiteral(" AND ")
            + aiOwedInvoiceCondition(QStringLiteral("i."))
            + QStringLiteral(" GROUP BY party, c.id, c.phone ORDER BY due DESC, party LIMIT 5"),
        { kPendingWalkIn.in(language), context.ownerId });

    // When nothing is owed there is no group, hence no row to carry the totals, and front() must
    // not be touched. Any row would do otherwise, as columns 5 and 6 repeat the same values in
    // each.
    OwedTotal owed;
    if (!parties.empty())
        owed = { realOf(parties.front().value(5)), countOf(parties.front().value(6)) };

    AiQueryResult card = aiCard(context, kDuesRed, QStringLiteral("account_balance_wallet"));
    card.title = kPendingTitle.in(language);
    card.headline = context.money.format(owed.total);
    card.description = aiFill(kPendingDescription.in(language),
        { { "count", QString::number(owed.count) }, { "r", QString::number(parties.size()) } });
    for (const sqlite::Row &party : parties) {
        const QString phone = phoneOf(party.value(2));
        const QString date = dayAndMonth(party.value(4));
        // The detail line falls back in steps: the date if it can be read, else the phone, else
        // the no-phone text. A customer with both shows the date, and the phone serves only the
        // button.
        QString detail = kPendingNoPhone.in(language);
        if (!date.isEmpty())
            detail = aiFill(kPendingLastInvoice.in(language), { { "date", date } });
        else if (!phone.isEmpty())
            detail = phone;
        AiBreakdownItem row = aiRow(textOf(party.value(0)), detail, context.money.format(realOf(party.value(3))));
        // The helper's result is optional and is stored as it comes, so a row may end up without a
        // button.
        row.action = aiWhatsAppButton(kPendingWhatsApp.in(language), phone);
        card.breakdownItems.append(row);
    }
    card.actions = {
        aiNavigateButton(kPendingViewAll.in(language), QStringLiteral("/finance/contacts"), QStringLiteral("people")),
    };
    return card;
}

// Works in two steps: find one contact by part of its name, then total that contact's owed
// invoices by id. Invoices that merely carry the same typed name without a contact are therefore
// not counted here, though the pending dues list includes them.
AiQueryResult _executeCustomerSpecific(const AiHandlerContext &context)
{
    const AiLanguage language = context.parsed.language;
    const QString name = context.parsed.customerName.value_or(QString());
    // Customers and suppliers alike; the first in the table's own order. The typed name is
    // matched as typed: its "%" and "_" are plain characters.
    const auto contacts = context.database->select(QStringLiteral("SELECT id, name, phone, email FROM contacts WHERE ")
            + aiOwnerScanFilter() + QStringLiteral(" AND LOWER(name) LIKE ? ESCAPE '\\' ORDER BY rowid LIMIT 1"),
        { context.ownerId, aiContainsPattern(name) });
    // An unknown name is an ordinary answer, not an error: the card repeats the name as asked and
    // offers to add the contact. The early return also guards the front() call below.
    if (contacts.empty()) {
        AiQueryResult card = aiCard(context, kDuesAmber, QStringLiteral("person_search"));
        card.title = aiFill(kCustomerNotFoundTitle.in(language), { { "name", name } });
        card.headline = kCustomerNotFoundValue.in(language);
        card.description = aiFill(kCustomerNotFoundDescription.in(language), { { "name", name } });
        card.actions = { withColor(aiNavigateButton(kCustomerAdd.in(language), QStringLiteral("/finance/contacts/add"),
                                       QStringLiteral("person_add")),
            kDuesIndigo) };
        return card;
    }
    const sqlite::Row &contact = contacts.front();
    // An aggregate without GROUP BY returns one row even when no invoice matches, so front() is
    // valid here. SUM would then be NULL, which COALESCE turns into 0, and the card shows a due of
    // zero with 0 invoices.
    const sqlite::Row owed = context.database
                                 ->select(QStringLiteral("SELECT COALESCE(SUM(") + aiRemainingAmountSql()
                                         + QStringLiteral("), 0), COUNT(*) FROM invoices WHERE contact_id = ? AND ")
                                         + aiOwedInvoiceCondition(),
                                     { contact.value(0) })
                                 .front();
    const double due = realOf(owed.value(0));
    const QString phone = phoneOf(contact.value(2));

    // Red needs a due above zero; a customer who owes nothing gets the green card.
    AiQueryResult card = aiCard(context, due > 0 ? kDuesRed : kDuesGreen, QStringLiteral("pending_actions"));
    card.title = textOf(contact.value(1));
    card.headline = context.money.format(due);
    card.description = aiFill(kCustomerDescription.in(language),
        { { "count", QString::number(countOf(owed.value(1))) },
            { "phone", phone.isEmpty() ? kCustomerNoPhone.in(language) : phone } });
    // The call button hangs on the reminder: if the helper gives no WhatsApp button for this
    // phone, both are left out. The new-invoice button is appended after the block and so is
    // present either way.
    if (const auto reminder = aiWhatsAppButton(kCustomerReminder.in(language), phone)) {
        card.actions.append(*reminder);
        AiAction call;
        call.label = kCustomerCall.in(language);
        call.icon = QStringLiteral("call");
        call.type = AiActionType::call;
        call.target = phone;
        call.color = kDuesBlue;
        card.actions.append(call);
    }
    card.actions.append(
        aiNavigateButton(kCustomerNewInvoice.in(language), QStringLiteral("/finance/add"), QStringLiteral("add")));
    return card;
}

// Lists products that are on sale, keep stock and meet kRunningLow. Ordering by stock puts the
// emptiest first, with names settling ties: stocks of 4, 0 and -2 come out as -2, 0, 4.
AiQueryResult _executeLowStock(const AiHandlerContext &context)
{
    const AiLanguage language = context.parsed.language;
    const auto products = context.database->select(
        QStringLiteral("SELECT id, name, COALESCE(current_stock, 0) AS stock, min_stock, unit FROM products WHERE ")
            + aiOwnerScanFilter() + QStringLiteral(" AND ") + aiActiveProductCondition() + QStringLiteral(" AND ")
            + aiStockKeptCondition() + QStringLiteral(" AND ") + kRunningLow
            + QStringLiteral(" ORDER BY stock, name LIMIT 8"),
        { context.ownerId });

    const bool some = !products.empty();
    AiQueryResult card = aiCard(context, some ? kDuesRed : kDuesGreen, QStringLiteral("inventory_2"));
    card.title = kLowTitle.in(language);
    card.headline = aiFill(kLowHeadline.in(language), { { "n", QString::number(products.size()) } });
    card.description = (some ? kLowSome : kLowNone).in(language);
    for (const sqlite::Row &product : products) {
        const double stock = realOf(product.value(2));
        // "pcs" is the fallback unit, used both in the minimum text and after the quantity.
        const QString unit = textOf(product.value(4), QStringLiteral("pcs"));
        // Stock can go below zero, and such a product counts as empty too. A stock of -2 shows the
        // out-of-stock text and EMPTY; a stock of 4 with a minimum of 10 shows the minimum and
        // LOW.
        const bool empty = stock <= 0;
        AiBreakdownItem row = aiRow(textOf(product.value(1)),
            empty ? kLowEmptyDetail.in(language)
                  : aiFill(kLowMinDetail.in(language),
                      { { "min", QString::number(countOf(product.value(3))) }, { "unit", unit } }),
            aiWholeNumber(stock) + QLatin1Char(' ') + unit);
        row.badge = empty ? QStringLiteral("EMPTY") : QStringLiteral("LOW");
        card.breakdownItems.append(row);
    }
    card.actions = {
        withColor(aiNavigateButton(kLowAddStock.in(language), QStringLiteral("/items/add"), QStringLiteral("add_box")),
            kDuesIndigo),
        aiNavigateButton(kLowViewInventory.in(language), QStringLiteral("/items"), QStringLiteral("warehouse")),
    };
    return card;
}

// Gathers profit, dues and stock counts first, then picks one of four verdicts from just two
// facts: whether anything is out of stock and whether the net is negative. Dues and low stock
// appear as rows but do not alter the verdict.
AiQueryResult _executeBusinessHealth(const AiHandlerContext &context)
{
    const AiLanguage language = context.parsed.language;
    // All time, as the profit and loss report has it: gross profit less expenses.
    const BookProfit books = bookProfit(context, std::nullopt);
    const double profit = books.grossProfit;
    const double expenses = books.expenses;
    const OwedTotal owed = owedTotal(context);
    // Every item on sale is catalogued; only those that keep stock can be out or low.
    const QString kept = aiStockKeptCondition();
    // SQLite comparisons yield 1 or 0, so SUM over a condition counts the products that meet it,
    // and one pass gives all three figures. COALESCE covers an owner without products, where SUM
    // is NULL. Out and low cannot overlap, since low demands stock above zero. Three kept products
    // with a minimum of 10 and stocks of 0, 3 and 40 give 3 catalogued, 1 out and 1 low.
    const sqlite::Row stock = context.database
                                  ->select(QStringLiteral("SELECT COUNT(*), COALESCE(SUM(") + kept
                                          + QStringLiteral(" AND COALESCE(current_stock, 0) <= 0), 0), COALESCE(SUM(")
                                          + kept + QStringLiteral(" AND COALESCE(current_stock, 0) > 0 AND ")
                                          + kRunningLow + QStringLiteral("), 0) FROM products WHERE ")
                                          + aiOwnerScanFilter() + QStringLiteral(" AND ") + aiActiveProductCondition(),
                                      { context.ownerId })
                                  .front();
    const qint64 catalogued = countOf(stock.value(0));
    const qint64 out = countOf(stock.value(1));
    const qint64 low = countOf(stock.value(2));
    const double net = books.netProfit;
    // Breaking even counts as profitable, so a net of exactly 0 takes the profit label and the
    // plus sign.
    const bool profitable = net >= 0;
    // The first index is stock, the second is loss. With 3 products out and a net of -200 this
    // picks [1][1], the critical verdict; with none out and the same net it picks [0][1], high
    // expenses.
    const HealthStatus &status = kHealthStatuses[out > 0 ? 1 : 0][profitable ? 0 : 1];
    const QString outText = QString::number(out);

    AiQueryResult card = aiCard(context, status.color, QStringLiteral("health_and_safety"));
    card.title = oneAsSingular(aiFill(status.title.in(language), { { "n", outText } }));
    // Only the plus sign is added by hand; a loss goes to the formatter as a negative amount.
    card.headline = profitable ? QLatin1Char('+') + context.money.format(net) : context.money.format(net);
    card.description = oneAsSingular(aiFill(status.description.in(language), { { "n", outText } }));

    // This row and the out-of-stock row are built ahead of the list because each gets its button
    // only under a condition. The others have none and are made in place.
    AiBreakdownItem dues = aiRow(kHealthDuesLabel.in(language),
        aiFill(kHealthDuesDetail.in(language), { { "count", QString::number(owed.count) } }),
        context.money.format(owed.total));
    if (owed.total > 0)
        dues.action = withColor(aiNavigateButton(kHealthCollect.in(language), QStringLiteral("/finance/contacts"),
                                    QStringLiteral("whatsapp")),
            kAiWhatsAppGreen);
    AiBreakdownItem outRow = aiRow(kHealthOutLabel.in(language),
        out > 0 ? oneAsSingular(aiFill(kHealthOutSome.in(language), { { "n", outText } }))
                : kHealthOutNone.in(language),
        oneAsSingular(aiFill(kHealthItems.in(language), { { "n", outText } })));
    // Same test as the one that picks the row's text, so the restock button appears just when the
    // row names a count.
    if (out > 0)
        outRow.action = withColor(
            aiNavigateButton(kHealthRestock.in(language), QStringLiteral("/items"), QStringLiteral("add_box")),
            kDuesRed);
    // The first row reuses the headline string, so the net figure and its sign read the same in
    // both places.
    card.breakdownItems = {
        aiRow((profitable ? kHealthProfitLabel : kHealthLossLabel).in(language),
            aiFill(kHealthProfitDetail.in(language),
                { { "profit", context.money.format(profit) }, { "expenses", context.money.format(expenses) } }),
            card.headline),
        dues,
        outRow,
        aiRow(kHealthLowLabel.in(language),
            oneAsSingular(aiFill(kHealthLowDetail.in(language), { { "n", QString::number(low) } })),
            oneAsSingular(aiFill(kHealthItems.in(language), { { "n", QString::number(low) } }))),
        aiRow(kHealthCatalogueLabel.in(language), kHealthCatalogueDetail.in(language),
            oneAsSingular(aiFill(kHealthItems.in(language), { { "n", QString::number(catalogued) } }))),
    };
    card.actions = {
        withColor(
            aiNavigateButton(kHealthViewFinance.in(language), QStringLiteral("/finance"), QStringLiteral("bar_chart")),
            kDuesIndigo),
        aiNavigateButton(kHealthInventory.in(language), QStringLiteral("/items"), QStringLiteral("warehouse")),
    };
    // Has to come after the assignment to card.actions, which replaces the whole list and would
    // drop a button appended earlier. The condition matches that of the dues row, so both collect
    // buttons show or hide together.
    if (owed.total > 0)
        card.actions.append(withColor(aiNavigateButton(kHealthCollectDues.in(language),
                                          QStringLiteral("/finance/contacts"), QStringLiteral("people")),
            kAiWhatsAppGreen));
    return card;
}

} // namespace tarvello::detail
