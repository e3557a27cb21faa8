// Supplier payables: the period's purchases with suppliers' opening amounts, where the
// purchase money goes, longer credit terms, and paying early for a cash discount.
#include "features/assistant/services/answers/dues_and_cash_answers.h"

#include "core/database/sqlite/sqlite_database.h"
#include "features/assistant/services/ai_answer_support.h"
#include "features/assistant/services/answers/party_balances.h"
#include "features/assistant/services/execution_ai_executor.h"

#include <QtCore/QHash>

#include <algorithm>
#include <array>
#include <cmath>

namespace tarvello::detail {
namespace {

// One accent colour for each of the four handlers below, passed to aiCard.
constexpr AiColor kSupplierIndigo = 0xFF4F46E5;
constexpr AiColor kNegotiationColor = 0xFF0D9488;
constexpr AiColor kTermsColor = 0xFF2563EB;
constexpr AiColor kDiscountColor = 0xFF059669;

// The strings of a text stand in a fixed order: English, Hindi in Devanagari, Hindi in Latin
// letters. The names in braces are keys for aiFill, so renaming one means changing it in each
// language and in the handler's list of fills.
constexpr AiText kDuesTitle { "{label} Purchases & Supplier Dues", "{label} खरीद और सप्लायर बकाया" };
constexpr AiText kPayable { "Payable: {payable}", "देय बकाया: {payable}", "Dena Hai: {payable}" };
constexpr AiText kPurchases { "Purchases: {purchases}", "कुल खरीद: {purchases}", "Kul Kharid: {purchases}" };
// {k} is filled with the number of all supplier balances, not just the five that get a row.
constexpr AiText kPurchasesRecorded { "{count} purchases recorded • {k} active suppliers",
    "{count} खरीद दर्ज की गईं • {k} सक्रिय सप्लायर" };
constexpr AiText kSuppliersOnly { "{k} registered suppliers in contact list", "{k} पंजीकृत सप्लायर संपर्क सूची में हैं" };
constexpr AiText kSupplierWord { "Supplier", "सप्लायर" };
constexpr AiText kCall { "Call", "कॉल करें" };
constexpr AiText kContacts { "View Contacts", "संपर्क देखें", "Contacts Dekhein" };

constexpr AiText kNegotiationTitle { "Supplier & Purchase Intelligence 🚚", "सप्लायर व खरीद विश्लेषण (सस्ती खरीद नीति) 🚚",
    "Supplier & Purchase Negotiation 🚚" };
// The nullptr holds the place of the Devanagari text, so that the string after it stays in third
// position.
constexpr AiText kNegotiationEmpty { "No Expense Data", nullptr, "No Purchase Data" };
constexpr AiText kNegotiationTip { "Prakoria Tip: \"Profits are made at purchase, not at sale\" — Negotiate 15-30 day "
                                   "payment terms and bulk tier discounts.",
    nullptr,
    "Prakoria Tip: \"Munafa bechte waqt nahi, khareedte waqt banta hai\" — Suppliers se bulk discount aur 15-30 din ki "
    "credit terms maangein." };
constexpr AiText kNegotiationNone { "Record your inventory and supplier expenses to see insights.", nullptr,
    "Supplier aur purchase expenses enter karein insights dekhne ke liye." };
constexpr AiText kNegotiationDetail { "{count} purchases • Avg: {avg}" };
constexpr AiText kViewExpenses { "View Expenses", "खर्चे देखें", "Kharche Dekhein" };

constexpr AiText kTermsTitle { "Supplier Credit Terms Extension Negotiator",
    "सप्लायर उधारी अवधि विस्तार और मोलभाव वार्ताकार", "Supplier Credit Terms Extension & Negotiation" };
constexpr AiText kTermsDescription { "Statutory MSME Norms (Section 15): Up to 45 days credit is legally permitted. "
                                     "Leveraging your consistent payment history to extend from 15 to 45 days provides "
                                     "zero-interest cash float.",
    nullptr,
    "Prakoria Negotiation Law: Regular payment track record ke dam par supplier se credit window 15 se badhakar 45 din "
    "karein. Dukan ka working capital 60% badhega:" };

constexpr AiText kDiscountTitle { "Vendor Early Payment Discount ROI Optimizer",
    "सप्लायर नकद छूट (2/10 नेट 30) आरओआई विश्लेषक", "Supplier Early Discount Optimizer (2/10 Net 30)" };
// The percentages are plain text, not computed. The headline and kDiscountRows repeat some of
// them, so a change here has to be carried over there.
constexpr AiText kDiscountDescription { "Prakoria Financial Arbitrage: Taking a 2% prompt settlement discount within "
                                        "10 days instead of net 30 days yields an "
                                        "annualized return of 36.7%. Even after paying 11.5% bank overdraft interest, "
                                        "you pocket a risk-free +24.7% net margin.",
    nullptr,
    "Prakoria Arbitrage Formula: Supplier ko 10 din me pay karke 2% cash discount lena 36.7% saalana munafa deta hai. "
    "Agar "
    "bank CC 11% par hai, tab bhi discount lekar pay karna behad faydemand hai:" };
// One row of a card whose wording is fixed. The pointers refer to string literals, which live for
// the whole program, so the table can be constexpr and nothing has to be freed.
struct FixedRow
{
    const char *label;
    const char *detail;
    const char *value;
};
// The size is written out: a fifth row does not compile until it is raised, while raising it
// without adding a row leaves null pointers in the last entry. The savings row works out as 2% of
// ₹5,00,000 = ₹10,000 a month, times 12 = ₹1,20,000 a year.
constexpr std::array<FixedRow, 4> kDiscountRows = { {
    { "2/10 Net 30 Effective Annualized Return (APR)",
        "Formula: (Discount% / (100 - Discount%)) * (365 / (Credit Days - Discount Days))", "36.7% Annualized ROI" },
    { "Benchmark Bank Overdraft / CC Borrowing Cost", "Typical commercial bank CC/OD working capital rate in India",
        "10.5% - 12.0% p.a." },
    { "Working Capital ROI Rule of Thumb", "If bank OD cost < 36.7%, draw cash credit to capture discount immediately",
        "Always Pay in 10 Days" },
    { "Monthly Cash Savings Potential", "On ₹5,00,000 monthly purchase volume, 2% discount saves ₹10,000 pure profit",
        "₹1,20,000 / Year Savings" },
} };

// Builds the message in English whatever the card's language. The name goes in as given, so the
// caller replaces an empty one first.
QString termsRequest(const QString &name)
{
    return QStringLiteral("Respected ") + name
        + QStringLiteral(
            ", We value our regular trade relationship. As our monthly billing has grown consistently with "
            "prompt payments, we kindly request extending our credit term from 15 days to 45 days. This will "
            "allow us to double our monthly order volume. Thank you!");
}

} // namespace

// Joins two separate reads: the purchases of the asked period and the suppliers' balances. Only
// the purchases read is guarded; an exception from the balances or from the contacts query leaves
// the handler, because without them there would be no dues to show.
AiQueryResult _executeSupplierDues(const AiHandlerContext &context)
{
    const AiLanguage language = context.parsed.language;
    // The filter's SQL is appended directly to the WHERE clause below, so it has to bring its own
    // AND or be empty, and its values are bound along with it.
    const AiPeriodFilter period
        = ExecutionAiExecutor::_getPeriodFilter(context.parsed.timeframe, QStringLiteral("date"));
    // Every account's purchases of the period, cancelled ones left out; a failed read counts none.
    double purchases = 0.0;
    qint64 count = 0;
    try {
        // An aggregate without GROUP BY returns one row even when no purchase matches, so front()
        // is valid; the outer COALESCE turns the null sum of that case into 0. The inner one keeps
        // purchases with a null status, which a bare != would drop. The row is copied because the
        // result it comes from is a temporary.
        const sqlite::Row row
            = context.database
                  ->select(QStringLiteral("SELECT COALESCE(SUM(total_amount), 0), COUNT(*) FROM purchases "
                                          "WHERE LOWER(COALESCE(status, '')) != 'cancelled'")
                          + period.sql,
                      period.values)
                  .front();
        purchases = realOf(row.value(0));
        count = countOf(row.value(1));
    } catch (const std::exception &) {
        // Both are reset together, so that an exception between the two assignments cannot leave
        // an amount without its count.
        purchases = 0.0;
        count = 0;
    }
    // Each supplier's balance as its ledger shows it: the opening amount by its side, plus
    // what its bills still owe.
    const PartyBalances balances = partyBalances(context);
    // Company names by contact id, looked up for the rows below. The type is compared in lower
    // case, so "Supplier" and "VENDOR" match too.
    QHash<QString, QString> companies;
    for (const sqlite::Row &row : context.database->select(QStringLiteral("SELECT id, company FROM contacts WHERE ")
                 + aiOwnerFilter() + QStringLiteral(" AND LOWER(type) IN ('supplier', 'vendor')"),
             { context.ownerId }))
        companies.insert(textOf(row.value(0)), textOf(row.value(1)).trimmed());
    AiQueryResult card = aiCard(context, kSupplierIndigo, QStringLiteral("account_balance"));
    // Taken from the balances rather than added up from the rows, so the headline is not limited
    // to the five suppliers shown.
    const double payable = balances.payable;
    // The first five in the order partyBalances returns them; nothing is sorted here.
    const std::size_t shown = std::min<std::size_t>(balances.suppliers.size(), 5);
    for (std::size_t i = 0; i < shown; ++i) {
        const PartyBalance &supplier = balances.suppliers[i];
        const QString company = companies.value(supplier.id);
        const QString phone = supplier.phone.toString().trimmed();
        // The second line of the row is the company, else the phone number, else the plain word
        // for supplier. An id missing from the map gives an empty company and falls through in the
        // same way.
        AiBreakdownItem row = aiRow(supplier.name,
            !company.isEmpty()     ? company
                : !phone.isEmpty() ? phone
                                   : kSupplierWord.in(language),
            context.money.format(supplier.pendingDue));
        // The margin of 0.005 keeps rounding remains of sums from counting as a debt: 0.004 is
        // CLEAR, 0.01 is PAYABLE. A negative balance is CLEAR as well.
        row.badge = supplier.pendingDue > 0.005 ? QStringLiteral("PAYABLE") : QStringLiteral("CLEAR");
        if (!phone.isEmpty()) {
            AiAction call;
            call.label = kCall.in(language);
            call.icon = QStringLiteral("call");
            call.type = AiActionType::call;
            call.target = phone;
            row.action = call;
        }
        card.breakdownItems.append(row);
    }
    const qsizetype supplierCount = qsizetype(balances.suppliers.size());
    // One list serves the title, headline and description, though no text uses all the keys. The
    // array behind a named initializer_list lives as long as the list, so it can be passed three
    // times.
    const std::initializer_list<std::pair<const char *, QString>> fills
        = { { "label", ExecutionAiExecutor::_getTimeframeLabel(context.parsed.timeframe, language) },
              { "payable", context.money.format(payable) }, { "purchases", context.money.format(purchases) },
              { "count", QString::number(count) }, { "k", QString::number(supplierCount) } };
    card.title = aiFill(kDuesTitle.in(language), fills);
    // With nothing payable the headline falls back to the period's purchases, which may itself be
    // a zero amount.
    card.headline = aiFill((payable > 0 ? kPayable : kPurchases).in(language), fills);
    // The amount decides, not the count: purchases that add up to 0, or a failed read, give the
    // line with the number of suppliers.
    card.description = aiFill((purchases > 0 ? kPurchasesRecorded : kSuppliersOnly).in(language), fills);
    card.actions = { aiNavigateButton(kContacts.in(language), QStringLiteral("/finance/contacts")) };
    return card;
}

// Works from the expenses, grouped by category and without a period filter, and lists the five
// largest groups. The LEFT JOIN keeps expenses that have no matching category; they are gathered
// under 'General'. A failed query is not caught here.
AiQueryResult _executeVendorNegotiation(const AiHandlerContext &context)
{
    const AiLanguage language = context.parsed.language;
    // Each account has its own database file, so expenses carry no owner.
    const auto categories = context.database->select(QStringLiteral(
        "SELECT COALESCE(ec.name, 'General') AS category, COUNT(*), SUM(e.amount) AS spent, AVG(e.amount) "
        "FROM expenses e LEFT JOIN expense_categories ec ON ec.id = e.category_id "
        "GROUP BY category ORDER BY spent DESC LIMIT 5"));
    AiQueryResult card = aiCard(context, kNegotiationColor, QStringLiteral("shopping_basket"));
    double total = 0.0;
    for (const sqlite::Row &category : categories) {
        const double spent = realOf(category.value(2));
        // The headline total is the sum of the categories listed, so it agrees with the rows
        // beneath it.
        total += spent;
        const qint64 count = category.value(1).isNull() ? 1 : countOf(category.value(1));
        card.breakdownItems.append(aiRow(textOf(category.value(0), QStringLiteral("General")),
            aiFill(kNegotiationDetail.in(language),
                { { "count", QString::number(count) }, { "avg", context.money.format(realOf(category.value(3))) } }),
            context.money.format(spent)));
    }
    card.title = kNegotiationTitle.in(language);
    // Tests for missing rows, not for a zero total: categories that add up to 0 still show an
    // amount and the tip.
    card.headline = categories.empty() ? kNegotiationEmpty.in(language) : context.money.format(total);
    card.description = (categories.empty() ? kNegotiationNone : kNegotiationTip).in(language);
    card.actions = { aiNavigateButton(kViewExpenses.in(language), QStringLiteral("/expenses")) };
    return card;
}

// Unlike the dues card, this one catches a failure of partyBalances and treats it as having no
// suppliers, which leads to the marked example.
AiQueryResult _executeSupplierCreditPeriodExtensionNegotiator(const AiHandlerContext &context)
{
    const AiLanguage language = context.parsed.language;
    std::vector<PartyBalance> suppliers;
    try {
        suppliers = partyBalances(context).suppliers;
    } catch (const std::exception &) {
        suppliers.clear();
    }
    // The check is needed because resize also grows: on a list of two it would append four blank
    // suppliers.
    if (suppliers.size() > 6)
        suppliers.resize(6);
    AiQueryResult card = aiCard(context, kTermsColor, QStringLiteral("account_balance"));
    double sum = 0.0;
    for (const PartyBalance &supplier : suppliers) {
        // The replacement is used for both the row and the message, so the request never greets an
        // empty name.
        const QString name = supplier.name.isEmpty() ? QStringLiteral("Key Distributor") : supplier.name;
        sum += supplier.pendingDue;
        // The 15 days are fixed wording; the unpaid amount is what comes from the supplier's
        // balance.
        AiBreakdownItem row = aiRow(name,
            QStringLiteral("Current Terms: 15 Days | Unpaid Ledger: ") + context.money.format(supplier.pendingDue),
            QStringLiteral("Request 30-45 Days Terms"));
        // The button gets a label and a text but no phone number.
        row.action = aiWhatsAppMessageButton(QStringLiteral("Send Request"), termsRequest(name));
        card.breakdownItems.append(row);
    }
    // No suppliers: two sample suppliers show what a request looks like, and say so.
    const bool example = suppliers.empty();
    if (example) {
        // Stands in for the missing balances so that the headline has an amount: 0.65 × 245,000 =
        // 159,250.
        sum = 245000.0;
        AiBreakdownItem apex = aiRow(QStringLiteral("Apex Consumer Goods & FMCG Depot (example)"),
            QStringLiteral("Current Terms: 15 Days | Monthly Volume: ₹1,80,000"),
            QStringLiteral("Target: 45 Days Credit"));
        // A sample distributor has no chat to send a request to.
        card.breakdownItems = { apex,
            aiRow(QStringLiteral("National Electricals & Hardware Supplies (example)"),
                QStringLiteral("Current Terms: 7 Days (Cash & Carry)"), QStringLiteral("Target: 30 Days Credit")) };
    }
    card.title = kTermsTitle.in(language);
    // The float is 65% of the unpaid sum of the suppliers listed, at most six: 100,000 unpaid
    // gives 65,000. The prefix marks the headline when the sum is the sample one.
    card.headline = (example ? QStringLiteral("Example: ") : QString())
        + QStringLiteral("15 Days ➔ 45 Days Credit Window (+") + context.money.format(0.65 * sum)
        + QStringLiteral(" Working Float)");
    card.description = kTermsDescription.in(language);
    card.actions
        = { aiNavigateButton(QStringLiteral("Suppliers Directory"), QStringLiteral("/finance/contacts?tab=vendors")) };
    return card;
}

// Queries nothing itself: the context supplies the language and is handed to aiCard, while the
// figures are constants. The title and description follow the language; the headline and rows read
// the same in all of them.
AiQueryResult _executeVendorPaymentEarlyDiscountOptimizer(const AiHandlerContext &context)
{
    const AiLanguage language = context.parsed.language;
    AiQueryResult card = aiCard(context, kDiscountColor, QStringLiteral("trending_up"));
    card.title = kDiscountTitle.in(language);
    card.headline = QStringLiteral("36.7% Annualized ROI • Net +24.7% Spread Over Bank CC Rate");
    card.description = kDiscountDescription.in(language);
    // The literals contain the ₹ sign, so they are decoded as UTF-8 explicitly.
    for (const FixedRow &row : kDiscountRows)
        card.breakdownItems.append(
            aiRow(QString::fromUtf8(row.label), QString::fromUtf8(row.detail), QString::fromUtf8(row.value)));
    card.actions = { aiNavigateButton(QStringLiteral("Parties & Vendors"), QStringLiteral("/parties")) };
    return card;
}

} // namespace tarvello::detail
