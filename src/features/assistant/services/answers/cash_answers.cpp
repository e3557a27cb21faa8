// Cash and working capital: expected collections, the cash conversion cycle, the drawer
// tally (two floats), UPI collections to reconcile, and cheque guidance.
#include "features/assistant/services/answers/dues_and_cash_answers.h"

#include "core/database/sqlite/sqlite_database.h"
#include "core/platform/clock.h"
#include "core/platform/platform_services.h"
#include "core/utils/date_text.h"
#include "features/assistant/services/ai_answer_support.h"
#include "features/assistant/services/answers/party_balances.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace tarvello::detail {
namespace {

// Builds the cards on cash: what is expected in, how long money stays tied up, what the drawer
// should hold today, what came in by UPI, and guidance on cheques. Handlers read sums first and
// then fill a card from the text tables here; the cheque card uses fixed texts alone. The two
// drawer handlers share todaysCashSales and todaysCashExpenses but pass their own payment
// conditions and use different opening floats, so their results can differ for the same day. Some
// figures are worked out with fixed assumptions in the code, such as the floats and the cost share
// of sales, and not from the books.
constexpr AiColor kForecastColor = 0xFF10B981;
constexpr AiColor kCycleColor = 0xFF6366F1;
constexpr AiColor kDrawerColor = 0xFF0EA5E9;
constexpr AiColor kBankColor = 0xFF2563EB;
constexpr AiColor kChequeColor = 0xFF64748B;

constexpr AiText kForecastTitle { "Cash Flow & Liquidity Forecast 💵", "भविष्य का नकद प्रवाह (कैश फ्लो) 💵",
    "Cash Flow & Rokda Forecast 💵" };
constexpr AiText kForecastDescription {
    "Prakoria Tip: Maintain strong liquid reserves to seize bulk purchase discounts.",
    "प्राकोरिया नीति: \"कोश मूलो दण्ड:\" — रोकड़ हमेशा पर्याप्त रखें ताकि समय पर नया माल लाया जा सके।",
    "Prakoria Tip: \"Rokad hi vyapar ka bal hai\" — Cash reserves bana ke rakhein naye maal ke liye."
};
// Holds only the words of a row. Its amount is computed per question and joined to it by position.
struct ForecastRow
{
    AiText label;
    AiText detail;
};
// The order is fixed by the `values` array in _executeCashFlowForecast: 7 days, 14 days, 30 days,
// pending expenses. Moving a row here without moving its value puts an amount under the wrong
// label.
constexpr std::array<ForecastRow, 4> kForecastRows = { {
    { { "Next 7 Days Inflow", "अगले 7 दिन (आने वाला नकद)", "Agle 7 Din (Expected)" },
        { "Invoices maturing this week", "नजदीकी देय तारीख वाले बिल", "Billein jo is hafte due hain" } },
    { { "Next 14 Days Inflow", "अगले 14 दिन (आने वाला नकद)", "Agle 14 Din (Expected)" },
        { "Two-week projected receivables", "दो हफ्तों का अनुमान", "Do hafte ka collection estimate" } },
    { { "30 Days Total Receivables", "30 दिन कुल प्राप्य राशि", "30 Din Kul Udhari Inflow" },
        { "All customer unpaid reridars", "सभी ग्राहकों से कुल बकाया", "Total customer pending udhari" } },
    { { "Pending Expenses (Outflow)", "लंबित खर्चे (देय राशि)", "Pending Kharcha (Payable)" },
        { "Supplier & operational payables", "सप्लायर व परिचालन खर्च", "Supplier aur dukaan ke kharche" } },
} };
constexpr AiText kViewReceivables { "View Receivables", "उधार देखें", "Pending Dues" };

constexpr AiText kCycleTitle { "Working Capital & Cash Conversion Cycle 🔄",
    "वर्किंग कैपिटल व रोकड़ चक्र (Cash Conversion Cycle) 🔄", "Working Capital & Cash Rotation Cycle 🔄" };
constexpr AiText kCycleHeadline { "Net Cycle: ~{cycle} Days (Cash Velocity)", "कुल चक्र: ~{cycle} दिन (कैश रोटेशन स्पीड)",
    "Net Cycle: ~{cycle} Din (Cash Rotation)" };
// The null second form makes a Hindi question fall back to English, and it must stay in place so
// that the third form remains the Hinglish one. Other descriptions below do the same.
constexpr AiText kCycleDescription { "Takes ~{cycle} days for cash deployed in stock to cycle back into your counter. "
                                     "Shorter cycles free up working capital.",
    nullptr,
    "Stock me lagaya paisa wapas counter par aane me ~{cycle} din leta hai. Cycle chhota hone se cash hamesha rehta "
    "hai." };
constexpr AiText kAdviceLabel { "Prakoria Capital Advice", "प्राकोरिया वित्तीय सलाह" };
// Only the Hindi form has a place for {quarter}. The handler passes the value for each language,
// and the English text, which also serves Hinglish, simply has nowhere to put it.
constexpr AiText kAdviceDetail {
    "Cut DSO by 7 days via automated WhatsApp reminders to unlock instant working capital.",
    "व्हाट्सएप तकाजा भेजकर DSO 7 दिन घटाएं — {quarter} तुरंत फ्री कैश बनेगा।"
};
constexpr AiText kAdviceValue { "Unlock Cash", "तेज वसूली" };

constexpr AiText kDrawerTitle { "Cash Drawer & Galla Reconciliation 💵", "गल्ला & कैश ड्रॉअर मिलान (Cash Tally) 💵",
    "Galla & Cash Drawer Audit Tally 💵" };
// The English form uses the bill count and both amounts, the Hinglish one only the count; the
// amounts still appear in the card's rows.
constexpr AiText kDrawerDescription {
    "Counter physical tally based on {bills} cash bills (+{sales}) minus recorded cash expenses (-{expenses}).",
    nullptr, "Aaj {bills} cash bills bane. Galla closing reridar physical tally ke sath match karein:"
};

constexpr AiText kTallyTitle { "Daily Cash Register & Drawer Reconciliation", "दैनिक रोकड़ और गल्ला मिलान ऑडिट",
    "Daily Cash Register Tally & Drawer Audit" };
// Only the Hinglish form names {expected}. The other languages see that amount in the headline and
// the last row.
constexpr AiText kTallyDescription {
    "Prakoria Treasury Directive: Reconcile physical drawer currency against recorded "
    "bills before evening shutter closing to identify cash leakage or unrecorded petty "
    "vouchers.",
    nullptr,
    "Prakoria Sutra: Sham ko dukan band karne se pehle galle ka physical cash system se match karein. Aaj dukan galle "
    "me "
    "total {expected} rokad honi chahiye:"
};

constexpr AiText kBankTitle { "Bank Statement & UPI Reconciliation (BRS) 🏦", "बैंक समाधान व यूपीआई सेटलमेंट मिलान (BRS) 🏦",
    "Bank Passbook & UPI Settlement (BRS) 🏦" };
constexpr AiText kBankHeadline { "UPI Collections: {upi} ({n} Invoices)" };
constexpr AiText kBankDescription { "Reconcile digital QR transactions against bank ledger credits to eliminate "
                                    "settlement leakage.",
    nullptr, "Digital QR payments aur bank credit ka milan. Zero rokad leak sunishchit karein:" };
// A row of fixed text in a single form, shared by the bank and the cheque card. Unlike AiText it
// has no language forms, so these rows read the same in each language.
struct BankRow
{
    const char *label;
    const char *detail;
    const char *value;
};
constexpr std::array<BankRow, 4> kBankRows = { {
    { "1. T+1 UPI Settlement", "QR transactions after 11 PM credit automatically next morning at 7:00 AM",
        "Auto Credit" },
    { "2. Uncleared Cheques", "Verify bank clearance on cheques deposited within 48-72 hours", "Clearance T+2" },
    { "3. Zero MDR Verification", "Govt mandated 0% MDR on UPI QR transactions — zero deduction verification",
        "0% Charge" },
    // The books cannot see the bank's side: this is the check to make, not a result.
    { "4. Passbook Reconciliation", "Invoice UPI totals mirror bank credit notification records 100%",
        "Match with passbook" },
} };

constexpr AiText kChequeTitle { "Cheque Clearance, Floating Aging & PDC Audit",
    "चेक क्लीयरेंस, फ्लोटिंग अवधि और पीडीसी सुरक्षा ऑडिट", "Cheque Clearance & PDC Transit Aging Audit" };
constexpr AiText kChequeDescription {
    "Prudent Cash Management: Never commit funds against uncleared CTS cheques. Notify "
    "clients 24 hours prior to presenting PDCs to prevent dishonour penalties and "
    "preserve ledger liquidity.",
    nullptr,
    "Prakoria Banking Guard: Cheque clear hone se pehle rokad ko karch na karein. PDC cheque deposit karne se 1 din "
    "pehle "
    "party ko remind karein taaki cheque bounce na ho:"
};
constexpr std::array<BankRow, 4> kChequeRows = { {
    { "Deposited Cheques in Clearing Transit (CTS / NACH)", "Average 2-3 business days banking clearance cycle",
        "Floating Bank Transit" },
    { "Post-Dated Cheques (PDC) Maturing This Week", "Remind customer 24 hours prior to depositing in bank",
        "Advance Notification Buffer" },
    { "Statutory Section 138 NI Act Protection", "Legal notice timeline: 30 days from cheque return memo",
        "15-Day Demand Notice Window" },
    { "Reconciled Bank Float vs Book Ledger", "Maintain real-time separation of cleared vs uncleared funds",
        "Zero BRS Discrepancies" },
} };

// Today's stored dates in `column`, however their time is written.
AiPeriodFilter today(const QString &column)
{
    // The day comes from the platform clock, not from the database. The returned SQL starts with "
    // AND ", so a caller must place it after a finished condition.
    return aiDayFilter(platform::clock().now().date(), column);
}

// The zero defaults are also what the register tally falls back to when its sales read fails.
struct CashSales
{
    double sales = 0.0;
    qint64 bills = 0;
};

// Today's posted sales of the owner whose payment method meets `methodCondition`.
CashSales todaysCashSales(const AiHandlerContext &context, const QString &methodCondition)
{
    // `methodCondition` goes into the SQL as text and brings no values, so it must be fixed SQL
    // from this code. The owner id is bound before the day's two values, matching their order in
    // the statement. A failed query throws; whether that matters is left to the caller.
    const AiPeriodFilter day = today(QStringLiteral("date"));
    QVariantList values { context.ownerId };
    values.append(day.values);
    // The sum takes the whole bill total, GST included, and not the amount paid. An invoice with
    // no payment method matches neither condition used here, since a comparison with null is not
    // true. The aggregate returns one row even on a day without sales, so front() is valid.
    const sqlite::Row row
        = context.database
              ->select(QStringLiteral("SELECT COALESCE(SUM(total_amount), 0), COUNT(*) FROM invoices WHERE ")
                      + aiOwnedSaleScanCondition() + day.sql + QStringLiteral(" AND ") + methodCondition,
                  values)
              .front();
    return { realOf(row.value(0)), countOf(row.value(1)) };
}

// Today's cash expenses, rejected ones left out; a failed read counts none. Each account has
// its own database file, so expenses carry no owner.
double todaysCashExpenses(const AiHandlerContext &context, const QString &methodCondition)
{
    // Here the method condition stands first and the day's " AND " follows it directly, so a
    // condition containing OR has to come in parentheses.
    const AiPeriodFilter day = today(QStringLiteral("date"));
    try {
        return realOf(context.database->scalar(QStringLiteral("SELECT COALESCE(SUM(amount), 0) FROM expenses WHERE ")
                + methodCondition + day.sql + QStringLiteral(" AND (status IS NULL OR LOWER(status) != 'rejected')"),
            day.values));
    } catch (const std::exception &) {
        // With no expenses to subtract, the expected drawer amount is then the float plus the cash
        // sales.
        return 0.0;
    }
}

} // namespace

// Reads the unpaid part of the owner's posted sales in one pass, split by due date, and then the
// pending expenses. The windows count from this moment, not from midnight, and a failure in either
// read ends the answer.
AiQueryResult _executeCashFlowForecast(const AiHandlerContext &context)
{
    const AiLanguage language = context.parsed.language;
    const QDateTime now = platform::clock().now();
    // One expression for what remains on an invoice serves the four sums and the final filter, so
    // they cannot disagree on what is unpaid.
    const QString unpaid = aiRemainingAmountSql();
    // The windows are cumulative and have only an upper bound, so an overdue invoice counts in
    // each of them. With 1000 due in 5 days and 2000 due in 10, the sums are 1000, 3000 and 3000.
    // An invoice without a due date fails the comparisons and appears only in the fourth sum. The
    // seconds are 7, 14 and 30 days. The three dates are bound before the owner id because their
    // places come first, in the SELECT list.
    const sqlite::Row row
        = context.database
              ->select(
                  QStringLiteral("SELECT COALESCE(SUM(CASE WHEN due_date <= ? THEN %1 ELSE 0 END), 0), "
                                 "COALESCE(SUM(CASE WHEN due_date <= ? THEN %1 ELSE 0 END), 0), "
                                 "COALESCE(SUM(CASE WHEN due_date <= ? THEN %1 ELSE 0 END), 0), COALESCE(SUM(%1), 0) "
                                 "FROM invoices WHERE ")
                          .arg(unpaid)
                      + aiOwnedSaleScanCondition() + QStringLiteral(" AND ") + unpaid + QStringLiteral(" > 0"),
                  { isoDateTimeText(now.addSecs(604800)), isoDateTimeText(now.addSecs(1209600)),
                      isoDateTimeText(now.addSecs(2592000)), context.ownerId })
              .front();
    const double due7 = realOf(row.value(0));
    const double due14 = realOf(row.value(1));
    const double due30 = realOf(row.value(2));
    const double receivable = realOf(row.value(3));
    // Expenses still to be paid are those whose status is pending; expenses carry no owner.
    const double pending = realOf(context.database->scalar(
        QStringLiteral("SELECT COALESCE(SUM(amount), 0) FROM expenses WHERE LOWER(status) = 'pending'")));

    AiQueryResult card = aiCard(context, kForecastColor, QStringLiteral("trending_up"));
    card.title = kForecastTitle.in(language);
    // Uses the full receivable, including what falls due after 30 days or has no due date. With
    // 50000 receivable and 8000 pending it shows 42000; it goes negative when pending expenses are
    // larger.
    card.headline = context.money.format(receivable - pending) + QStringLiteral(" Net Inflow");
    card.description = kForecastDescription.in(language);
    // When nothing falls due within 30 days, as when no invoice has a due date, the third row
    // shows the whole receivable instead of zero. The order must follow kForecastRows, since the
    // loop pairs the two by index.
    const std::array<double, 4> values = { due7, due14, due30 > 0 ? due30 : receivable, pending };
    for (std::size_t i = 0; i < kForecastRows.size(); ++i)
        card.breakdownItems.append(aiRow(kForecastRows[i].label.in(language), kForecastRows[i].detail.in(language),
            context.money.format(values[i])));
    card.actions = { aiNavigateButton(kViewReceivables.in(language), QStringLiteral("/finance/contacts")) };
    return card;
}

// Estimates three spans of days from balances: receivables against daily sales, and stock and
// payables against daily cost. The cycle is the first two less the third. What customers owe and
// what is owed to suppliers come from one partyBalances call, so both sides are counted by the
// same rules.
AiQueryResult _executeWorkingCapitalCycle(const AiHandlerContext &context)
{
    const AiLanguage language = context.parsed.language;
    const PartyBalances balances = partyBalances(context);
    const double receivable = balances.receivable;
    const double sales = realOf(context.database->scalar(
        QStringLiteral("SELECT COALESCE(SUM(total_amount), 0) FROM invoices WHERE ") + aiOwnedSaleScanCondition(),
        { context.ownerId }));
    // Only products with both stock and a purchase price above zero count, so an oversold item
    // with negative stock does not lower the value of the rest.
    const double stock = realOf(context.database->scalar(
        QStringLiteral("SELECT COALESCE(SUM(purchase_price * current_stock), 0) FROM products WHERE ")
            + aiOwnerScanFilter() + QStringLiteral(" AND current_stock > 0 AND purchase_price > 0"),
        { context.ownerId }));
    const double payable = balances.payable;
    // The sales total is divided by 30 for a daily figure. Without sales 1000 is used, which keeps
    // this figure and the cost derived from it above zero, as both are divisors below.
    const double daily = sales > 0 ? sales / 30.0 : 1000.0;
    // Cost is taken as 80% of sales. With sales of 300000, a day is 10000 and its cost 8000;
    // 150000 receivable then gives 15 days, 240000 of stock 30 and 80000 payable 10, for a cycle
    // of 15 + 30 - 10 = 35.
    const double cost = 0.8 * daily;
    // Clamps before rounding, so a negative balance gives 0 days and a huge one stops at the
    // ceiling, well within the range of long.
    const auto days = [](double value, double ceiling) { return std::lround(std::clamp(value, 0.0, ceiling)); };
    const long dso = days(receivable / daily, 90);
    const long dio = days(stock / cost, 120);
    const long dpo = days(payable / cost, 90);
    // The parts alone could reach from -90 to 210, so the shown cycle may differ from the sum of
    // the rows at the extremes: 90 + 120 - 0 is shown as 180. The bounds are long literals because
    // std::clamp needs one type for its three arguments.
    const long cycle = std::clamp(dso + dio - dpo, -30L, 180L);

    AiQueryResult card = aiCard(context, kCycleColor, QStringLiteral("refresh"));
    const QString cycleText = QString::number(cycle);
    card.title = kCycleTitle.in(language);
    card.headline = aiFill(kCycleHeadline.in(language), { { "cycle", cycleText } });
    card.description = aiFill(kCycleDescription.in(language), { { "cycle", cycleText } });
    card.breakdownItems = {
        aiRow(QStringLiteral("1. Debtor Collection (DSO)"), QStringLiteral("Avg days customers take to clear udhar"),
            QStringLiteral("~%1 Days").arg(dso)),
        aiRow(QStringLiteral("2. Inventory Holding (DIO)"), QStringLiteral("Avg days stock stays on shelf before sale"),
            QStringLiteral("~%1 Days").arg(dio)),
        aiRow(QStringLiteral("3. Supplier Payables (DPO)"), QStringLiteral("Days of credit received from distributors"),
            QStringLiteral("~%1 Days").arg(dpo)),
        aiRow(kAdviceLabel.in(language),
            aiFill(kAdviceDetail.in(language), { { "quarter", context.money.format(0.25 * receivable) } }),
            kAdviceValue.in(language)),
    };
    card.actions = { aiNavigateButton(QStringLiteral("Udhar Contacts"), QStringLiteral("/finance/contacts")),
        aiNavigateButton(QStringLiteral("Financial Reports"), QStringLiteral("/reports")) };
    return card;
}

// Counts only payments stored exactly as "cash", in any letter case, for both sales and expenses.
// A failed sales read ends the answer, while failed expenses count as 0.
AiQueryResult _executeCashDrawerAudit(const AiHandlerContext &context)
{
    const AiLanguage language = context.parsed.language;
    const CashSales cash = todaysCashSales(context, QStringLiteral("LOWER(payment_method) = 'cash'"));
    const double expenses = todaysCashExpenses(context, QStringLiteral("LOWER(payment_method) = 'cash'"));
    // 5000 is the assumed opening float, repeated as the amount of the first row below; change
    // both together. With 12000 of cash sales and 1500 of cash expenses the drawer should hold
    // 15500.
    const double expected = 5000.0 + cash.sales - expenses;
    AiQueryResult card = aiCard(context, kDrawerColor, QStringLiteral("point_of_sale"));
    card.title = kDrawerTitle.in(language);
    card.headline = QStringLiteral("Expected Cash: ") + context.money.format(expected);
    card.description = aiFill(kDrawerDescription.in(language),
        { { "bills", QString::number(cash.bills) }, { "sales", context.money.format(cash.sales) },
            { "expenses", context.money.format(expenses) } });
    card.breakdownItems = {
        aiRow(QStringLiteral("Opening Cash Float (09:00 AM)"), QStringLiteral("Base change and coin drawer float"),
            context.money.format(5000.0)),
        aiRow(QStringLiteral("Counter Cash Collected"), QStringLiteral("%1 cash billing transactions").arg(cash.bills),
            QStringLiteral("+ ") + context.money.format(cash.sales)),
        aiRow(QStringLiteral("Cash Outflow & Expenses"),
            QStringLiteral("Recorded local tea, labor & supplier cash payouts"),
            QStringLiteral("- ") + context.money.format(expenses)),
        aiRow(QStringLiteral("Physical Cash To Count"), QStringLiteral("Audit drawer against this calculated figure"),
            context.money.format(expected)),
    };
    card.actions = { aiNavigateButton(QStringLiteral("Open Day Book"), QStringLiteral("/reports?tab=daybook")) };
    return card;
}

// A wider tally than _executeCashDrawerAudit: a payment method that merely contains "cash" counts
// as a cash sale, with the bill's whole total, and an expense with no method counts as cash. A
// card is still made when the sales or expenses cannot be read.
AiQueryResult _executeDailyCashRegisterTallyAudit(const AiHandlerContext &context)
{
    const AiLanguage language = context.parsed.language;
    CashSales cash;
    try {
        cash = todaysCashSales(context, QStringLiteral("LOWER(payment_method) LIKE '%cash%'"));
    } catch (const std::exception &) {
        // Sales and the bill count fall back to zero together, so the card never shows a count
        // without its amount.
        cash = {};
    }
    // The parentheses hold the OR together before the day condition is appended. Without them,
    // expenses with no payment method would count from every day, not just today.
    const double expenses
        = todaysCashExpenses(context, QStringLiteral("(payment_method IS NULL OR LOWER(payment_method) = 'cash')"));
    // The assumed float is 2500 here, and the first row repeats it. With 12000 of sales and 1500
    // of expenses the result is 13000.
    const double expected = 2500.0 + cash.sales - expenses;
    AiQueryResult card = aiCard(context, kDrawerColor, QStringLiteral("point_of_sale"));
    card.title = kTallyTitle.in(language);
    card.headline = context.money.format(expected) + QStringLiteral(" Expected in Drawer (Till Float)");
    card.description = aiFill(kTallyDescription.in(language), { { "expected", context.money.format(expected) } });
    card.breakdownItems = {
        aiRow(QStringLiteral("Morning Opening Cash Float (दुकान गल्ला शुरुआत)"),
            QStringLiteral("Standard base petty cash in till drawer"), context.money.format(2500.0)),
        aiRow(QStringLiteral("Today's Cash Inflow (आज की नकद बिक्री)"),
            QStringLiteral("%1 cash bills registered today").arg(cash.bills),
            QStringLiteral("+") + context.money.format(cash.sales)),
        aiRow(QStringLiteral("Today's Cash Outflow (दैनिक नकद खर्चे / चाय / पेट्रोल)"),
            QStringLiteral("Petty vouchers and cash expenses deducted"),
            QStringLiteral("-") + context.money.format(expenses)),
        aiRow(QStringLiteral("Target Drawer Rokad (शाम को गल्ले में होना चाहिए)"),
            QStringLiteral("Opening Float + Cash Sales - Cash Expenses"), context.money.format(expected)),
    };
    card.actions = { aiNavigateButton(
        QStringLiteral("Record Cash Expense"), QStringLiteral("/expenses"), QStringLiteral("add")) };
    return card;
}

// Only the headline comes from the books; the four rows are fixed reminders of what to check
// against the bank.
AiQueryResult _executeBankReconciliationHelper(const AiHandlerContext &context)
{
    const AiLanguage language = context.parsed.language;
    // Sums the amount paid, not the bill total, so a part-paid UPI bill adds only what was
    // received. No period is applied, and a method that contains "upi" in any letter case matches,
    // whatever else it names.
    const sqlite::Row row
        = context.database
              ->select(QStringLiteral("SELECT COALESCE(SUM(paid_amount), 0), COUNT(*) FROM invoices WHERE ")
                      + aiOwnedSaleScanCondition() + QStringLiteral(" AND LOWER(payment_method) LIKE '%upi%'"),
                  { context.ownerId })
              .front();
    AiQueryResult card = aiCard(context, kBankColor, QStringLiteral("account_balance"));
    card.title = kBankTitle.in(language);
    card.headline = aiFill(kBankHeadline.in(language),
        { { "upi", context.money.format(realOf(row.value(0))) }, { "n", QString::number(countOf(row.value(1))) } });
    card.description = kBankDescription.in(language);
    for (const BankRow &fixed : kBankRows)
        card.breakdownItems.append(
            aiRow(QString::fromUtf8(fixed.label), QString::fromUtf8(fixed.detail), QString::fromUtf8(fixed.value)));
    card.actions = { aiNavigateButton(QStringLiteral("Payment Ledger"), QStringLiteral("/finance")) };
    return card;
}

// Reads nothing from the database, so no query can fail here. Apart from the echoed question, the
// card varies only in its title and description, which follow the language.
AiQueryResult _executeChequeClearanceFloatingAgingAudit(const AiHandlerContext &context)
{
    const AiLanguage language = context.parsed.language;
    AiQueryResult card = aiCard(context, kChequeColor, QStringLiteral("account_balance"));
    card.title = kChequeTitle.in(language);
    card.headline = QStringLiteral("Floating Transit CTS Clearance • Section 138 Statutory Protection");
    card.description = kChequeDescription.in(language);
    for (const BankRow &fixed : kChequeRows)
        card.breakdownItems.append(
            aiRow(QString::fromUtf8(fixed.label), QString::fromUtf8(fixed.detail), QString::fromUtf8(fixed.value)));
    card.actions = { aiNavigateButton(QStringLiteral("Payment Entries"), QStringLiteral("/finance/invoices")) };
    return card;
}

} // namespace tarvello::detail
