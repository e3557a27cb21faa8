// The period's sales, profit, expenses and GST, and the best sellers of all time.
#include "features/assistant/services/answers/figure_answers.h"

#include "core/database/posted_purchase.h"
#include "core/database/sale_totals.h"
#include "core/database/sqlite/sqlite_database.h"
#include "features/assistant/services/ai_answer_support.h"
#include "features/assistant/services/answers/book_figures.h"
#include "features/assistant/services/execution_ai_executor.h"

namespace tarvello::detail {
namespace {

// Turns sums from the books into answer cards. A handler reads its figures first, through the
// shared sums of book_figures.h or a query of its own, then starts a card with aiCard and fills in
// the texts of the question's language, the rows and the buttons. The question's timeframe reaches
// the figures in two forms: a date range for the report-based sales and profit, and an SQL
// condition with bound values for expenses and GST; the best sellers use neither. A failed read
// leaves the handler as an exception and no card is made, except for the purchase tax in the GST
// summary, which then counts as 0.
constexpr AiColor kFigureIndigo = 0xFF4F46E5;
constexpr AiColor kFigureGreen = 0xFF10B981;
constexpr AiColor kFigureAmber = 0xFFF59E0B;
constexpr AiColor kFigureViolet = 0xFF8B5CF6;
constexpr AiColor kFigureSkyBlue = 0xFF0EA5E9;

// ---- Sales -----------------------------------------------------------------------------
constexpr AiText kSalesTitle { "{label} Sales", "{label} कुल बिक्री" };
// The names in braces must match the ones _executeSales hands to aiFill, in each language form. A
// renamed place in one form would be left unfilled in that language only.
constexpr AiText kSalesDescription { "{count} invoices recorded • excl. GST • {gross} with GST",
    "{count} बिल दर्ज किए गए • जीएसटी छोड़कर • {gross} जीएसटी सहित",
    "{count} bills record huye • GST chhodkar • {gross} GST ke saath" };
constexpr AiText kSalesModeDetail { "Payment Mode (incl. GST)", "भुगतान माध्यम (जीएसटी सहित)" };
constexpr AiText kSalesCreateInvoice { "Create Invoice", "नया बिल बनाएं" };
constexpr AiText kSalesViewInvoices { "View Invoices", "सभी बिल देखें" };

// ---- Profit ----------------------------------------------------------------------------
constexpr AiText kProfitTitle { "{label} Net Profit", "{label} शुद्ध मुनाफा" };
constexpr AiText kProfitDescription { "Sales excl. GST − cost of goods − expenses • Margin: {margin}%",
    "जीएसटी छोड़कर बिक्री − माल की लागत − खर्चे • मार्जिन: {margin}%" };
constexpr AiText kProfitSales { "Sales (excl. GST)", "बिक्री (जीएसटी छोड़कर)" };
constexpr AiText kProfitCogs { "Cost of Goods Sold", "बेचे गए माल की लागत" };
constexpr AiText kProfitExpenses { "Expenses", "खर्चे" };
constexpr AiText kProfitViewFinance { "View Finance", "वित्तीय स्थिति" };

// ---- Expenses --------------------------------------------------------------------------
constexpr AiText kExpensesTitle { "{label} Expenses", "{label} कुल खर्चे" };
constexpr AiText kExpensesDescription { "{count} expense items recorded", "{count} खर्चे दर्ज किए गए" };
// Stands for the category name when an expense has no category or its category row is gone.
constexpr AiText kExpensesUncategorized { "Uncategorized", "अन्य" };
constexpr AiText kExpensesAdd { "Add Expense", "खर्चा जोड़ें" };

// ---- Top sellers -----------------------------------------------------------------------
constexpr AiText kBestSellersTitle { "Top Selling Products", "सबसे ज्यादा बिकने वाला सामान" };
constexpr AiText kBestSellersHeadline { "{n} Best Sellers", "{n} सबसे ज्यादा बिकने वाले सामान" };
constexpr AiText kTopDescription { "Sorted by total quantity sold", "कुल बिक्री मात्रा के अनुसार" };
constexpr AiText kTopDetail { "{quantity} {unit} sold", "{quantity} {unit} बिकीं" };
constexpr AiText kTopViewInventory { "View Inventory", "स्टॉक देखें" };

// ---- GST -------------------------------------------------------------------------------
constexpr AiText kGstTitle { "{label} GST Summary", "{label} जीएसटी रिपोर्ट" };
// Used only when tax is owed; otherwise kGstNothingOwed, which has no places to fill, takes its
// place.
constexpr AiText kGstPayable { "Net GST Payable: {net} • ITC: {itc}", "देय जीएसटी: {net} • आईटीसी: {itc}" };
constexpr AiText kGstNothingOwed { "Total GST collected • No pending tax liability",
    "कुल एकत्रित टैक्स • कोई बकाया टैक्स देनदारी नहीं" };
constexpr AiText kGstOutputLabel { "Output GST (Sales Tax)", "बिक्री पर टैक्स (Output GST)",
    "Output GST (Bikri par Tax)" };
constexpr AiText kGstOutputDetail { "Tax collected across {count} invoices", "{count} बिलों पर एकत्रित टैक्स" };
constexpr AiText kGstInputLabel { "Input Tax Credit (ITC)", "खरीद पर छूट (ITC)" };
constexpr AiText kGstInputDetail { "Tax paid on purchases (Credit)", "खरीद पर चुकाया गया टैक्स (छूट)" };
constexpr AiText kGstNetLabel { "Net GST Liability", "शुद्ध देय जीएसटी" };
constexpr AiText kGstNetOwed { "Payable to Govt", "सरकार को देय" };
constexpr AiText kGstNetNil { "ITC Surplus / Zero Liability", "आईटीसी सरप्लस / शून्य देनदारी" };
constexpr AiText kGstTurnoverLabel { "Taxable Sales Turnover", "कर योग्य बिक्री कारोबार" };
constexpr AiText kGstTurnoverDetail { "Gross: {gross}" };
constexpr AiText kGstViewInvoices { "View Invoices", "बिल देखें" };
constexpr AiText kGstReports { "Finance Reports", "वित्तीय रिपोर्ट" };

QString periodLabel(const AiHandlerContext &context)
{
    return ExecutionAiExecutor::_getTimeframeLabel(context.parsed.timeframe, context.parsed.language);
}

// `column` becomes part of the SQL text, so it must be a fixed name from this code and never user
// input. A query that joins tables passes the qualified name, such as "e.date".
AiPeriodFilter periodOn(const AiHandlerContext &context, const char *column)
{
    return ExecutionAiExecutor::_getPeriodFilter(context.parsed.timeframe, QString::fromLatin1(column));
}

// Values bind by position, so the owner id comes first, as the owner filter stands before the
// period in the SQL. For a period with two bounds the list is owner, start, end; for all time it
// is the owner alone.
QVariantList ownerThen(const AiHandlerContext &context, const QVariantList &more)
{
    QVariantList values { context.ownerId };
    values.append(more);
    return values;
}

// A sold quantity as the shop counts it: "3", "2.6", "0.75" (at most three decimals).
QString quantityText(double quantity)
{
    // Three fixed decimals are written and then trimmed: 2.6 becomes "2.600" and then "2.6". For
    // 10 the text is "10.000"; the loop stops at the point, so "10." loses only the point and the
    // zero of the ten survives.
    QString text = QString::number(quantity, 'f', 3);
    while (text.endsWith(QLatin1Char('0')))
        text.chop(1);
    if (text.endsWith(QLatin1Char('.')))
        text.chop(1);
    // A tiny negative sum such as -0.0001 can be trimmed down to "-0", which is shown as a plain
    // zero.
    return text == QLatin1String("-0") ? QStringLiteral("0") : text;
}

// Takes the button by value and returns the changed copy, because aiNavigateButton has no colour
// parameter. It lets a coloured button be written straight into an action list.
AiAction coloured(AiAction action, AiColor color)
{
    action.color = color;
    return action;
}

} // namespace

// A single bookSales call feeds the headline, the count, the GST-inclusive total and the rows, so
// they cover the same dates. The rows are to be compared with the GST-inclusive total in the
// description, not with the headline, which leaves GST out.
AiQueryResult _executeSales(const AiHandlerContext &context)
{
    const AiLanguage language = context.parsed.language;
    // The headline is the sales figure of home and of the profit and loss report, at taxable
    // value, over the report's own dates; what each payment mode took is what the bills came
    // to, GST included.
    const BookSales sales = bookSales(context, ExecutionAiExecutor::_getDateRange(context.parsed.timeframe));

    AiQueryResult card = aiCard(context, kFigureIndigo, QStringLiteral("trending_up"));
    card.title = aiFill(kSalesTitle.in(language), { { "label", periodLabel(context) } });
    card.headline = context.money.format(sales.sales);
    card.description = aiFill(kSalesDescription.in(language),
        { { "count", QString::number(sales.count) }, { "gross", context.money.format(sales.withGst) } });
    // Rows keep the order bookSales gives them, and a period without sales yields a card with no
    // rows.
    for (const BookSales::Method &method : sales.methods)
        card.breakdownItems.append(
            aiRow(method.method.toUpper(), kSalesModeDetail.in(language), context.money.format(method.amount)));
    card.actions = {
        coloured(
            aiNavigateButton(kSalesCreateInvoice.in(language), QStringLiteral("/finance/add"), QStringLiteral("add")),
            kFigureIndigo),
        aiNavigateButton(kSalesViewInvoices.in(language), QStringLiteral("/finance/invoices"), QStringLiteral("list")),
    };
    return card;
}

// The headline and the margin come from the report as they are and are not worked out again from
// the three rows below, so a change in how profit is counted belongs in the report, not here.
AiQueryResult _executeProfit(const AiHandlerContext &context)
{
    const AiLanguage language = context.parsed.language;
    // The profit and loss report's own figure, so that the home screen, the report and this
    // answer never disagree.
    const BookProfit figures = bookProfit(context, ExecutionAiExecutor::_getDateRange(context.parsed.timeframe));

    AiQueryResult card = aiCard(context, kFigureGreen, QStringLiteral("currency_rupee"));
    card.title = aiFill(kProfitTitle.in(language), { { "label", periodLabel(context) } });
    card.headline = context.money.format(figures.netProfit);
    // One decimal is enough for the text: a margin of 12.34 reads "12.3%". The percent sign is
    // part of the text, not of the value.
    card.description
        = aiFill(kProfitDescription.in(language), { { "margin", QString::number(figures.netMarginPct, 'f', 1) } });
    card.breakdownItems = {
        aiRow(kProfitSales.in(language), {}, context.money.format(figures.sales)),
        aiRow(kProfitCogs.in(language), {}, context.money.format(figures.cogs)),
        aiRow(kProfitExpenses.in(language), {}, context.money.format(figures.expenses)),
    };
    card.actions = { aiNavigateButton(
        kProfitViewFinance.in(language), QStringLiteral("/finance"), QStringLiteral("account_balance")) };
    return card;
}

// Two reads make this card: the total and count over the period's counted expenses, and the five
// largest categories. With more than five categories the rows add up to less than the headline.
// Both reads must leave out the same expenses, so a change to the rejected-status rule here has to
// be made in expenseTotal too.
AiQueryResult _executeExpenses(const AiHandlerContext &context)
{
    const AiLanguage language = context.parsed.language;
    const ExpenseTotal total = expenseTotal(context, periodOn(context, "date"));
    const AiPeriodFilter period = periodOn(context, "e.date");
    // The left join keeps expenses without a category; they form one group with a null name. The
    // parentheses round the status test are needed because period.sql begins with " AND ", which
    // binds tighter than OR: without them an expense with no status would count whatever its date.
    // Grouping by name merges categories that share one, and equal amounts are ordered by name so
    // the list is stable.
    const auto categories
        = context.database->select(QStringLiteral("SELECT c.name AS name, COALESCE(SUM(e.amount), 0) AS amount "
                                                  "FROM expenses e LEFT JOIN expense_categories c ON c.id = "
                                                  "e.category_id WHERE (e.status IS NULL OR LOWER(e.status) != "
                                                  "'rejected')")
                + period.sql + QStringLiteral(" GROUP BY c.name ORDER BY amount DESC, name LIMIT 5"),
            period.values);

    AiQueryResult card = aiCard(context, kFigureAmber, QStringLiteral("receipt_long"));
    card.title = aiFill(kExpensesTitle.in(language), { { "label", periodLabel(context) } });
    card.headline = context.money.format(total.total);
    card.description = aiFill(kExpensesDescription.in(language), { { "count", QString::number(total.count) } });
    for (const sqlite::Row &category : categories)
        card.breakdownItems.append(aiRow(textOf(category.value(0), kExpensesUncategorized.in(language)), {},
            context.money.format(realOf(category.value(1)))));
    card.actions
        = { coloured(aiNavigateButton(kExpensesAdd.in(language), QStringLiteral("/expenses"), QStringLiteral("add")),
            kFigureAmber) };
    return card;
}

// Ignores the question's timeframe: the ranking covers the kept totals of the owner's posted sales
// as a whole, and the title therefore carries no period label.
AiQueryResult _executeTopSelling(const AiHandlerContext &context)
{
    const AiLanguage language = context.parsed.language;
    // One row per product, whatever name each line was billed with (a batch tag in the name
    // splits nothing), in the product's unit. A line whose product is gone still sold, under
    // the name it was billed with. The kept per-product totals of posted sales stand for the
    // lines; their stock quantity is in the product's unit.
    requireSaleTotals(*context.database);
    // The "id:" and "name:" prefixes keep a product's key apart from a billed name that happens to
    // equal its id. MIN picks one billed name or unit for a group, so the fallback is the same on
    // each run. Blank names end as 'Item' and blank units as 'units'. Rows are read by position
    // below: 1 is the name, 2 the quantity, 3 the amount, 4 the unit; 0 is only the grouping key.
    const auto items = context.database->select(
        QStringLiteral("SELECT CASE WHEN p.id IS NULL THEN 'name:' || COALESCE(NULLIF(s.item_name, ''), 'Item') "
                       "ELSE 'id:' || p.id END AS k, COALESCE(NULLIF(p.name, ''), NULLIF(MIN(s.item_name), ''), "
                       "'Item') AS item, COALESCE(SUM(s.stock_quantity + s.loose_quantity), 0) AS quantity, "
                       "COALESCE(SUM(s.total), 0), COALESCE(NULLIF(TRIM(p.unit), ''), NULLIF(TRIM(MIN(s.unit)), ''), "
                       "'units') FROM sale_totals s LEFT JOIN products p ON p.id = s.product_id WHERE ")
            + aiOwnerScanFilter(QStringLiteral("s."))
            + QStringLiteral(" GROUP BY k ORDER BY quantity DESC, item LIMIT 5"),
        { context.ownerId });

    AiQueryResult card = aiCard(context, kFigureViolet, QStringLiteral("star"));
    card.title = kBestSellersTitle.in(language);
    // Counts the rows found, not the limit: three products sold gives 3, and no sales gives 0.
    card.headline = aiFill(kBestSellersHeadline.in(language), { { "n", QString::number(items.size()) } });
    card.description = kTopDescription.in(language);
    for (const sqlite::Row &item : items)
        card.breakdownItems.append(aiRow(textOf(item.value(1)),
            aiFill(kTopDetail.in(language),
                { { "quantity", quantityText(realOf(item.value(2))) }, { "unit", textOf(item.value(4)) } }),
            context.money.format(realOf(item.value(3)))));
    card.actions = {
        aiNavigateButton(kTopViewInventory.in(language), QStringLiteral("/items"), QStringLiteral("inventory")),
    };
    return card;
}

// Sets the tax on posted sales against the tax on posted purchases of the same period. Both tables
// name their date column "date", so one period filter serves both queries; only the sales query
// binds the owner before it.
AiQueryResult _executeGst(const AiHandlerContext &context)
{
    const AiLanguage language = context.parsed.language;
    const AiPeriodFilter period = periodOn(context, "date");
    // An aggregate without GROUP BY returns one row even when no invoice matches, so front() is
    // valid, and COALESCE turns the empty sums into 0. The columns are tax, taxable value, bill
    // total and count, in the order read below.
    const sqlite::Row sales = context.database
                                  ->select(QStringLiteral("SELECT COALESCE(SUM(tax_amount), 0), "
                                                          "COALESCE(SUM(subtotal), 0), COALESCE(SUM(total_amount), 0), "
                                                          "COUNT(*) FROM invoices WHERE ")
                                          + aiOwnedSaleScanCondition() + period.sql,
                                      ownerThen(context, period.values))
                                  .front();
    const double output = realOf(sales.value(0));
    // Each account has its own file, so purchases carry no owner. Without a purchase
    // register to read, the summary still stands, with no credit.
    double input = 0.0;
    // Only the purchase read is guarded. A failure in the sales query above still ends the answer,
    // since without output tax there is nothing to report.
    try {
        input = realOf(
            context.database->scalar(QStringLiteral("SELECT COALESCE(SUM(tax_amount), 0) FROM purchases WHERE ")
                    + postedPurchaseCondition() + period.sql,
                period.values));
    } catch (const std::exception &) {
        input = 0.0;
    }
    // The net never goes below zero. With 18000 collected and 5000 of credit, 13000 is owed; with
    // 20000 of credit nothing is owed and the net is 0, while the credit row still shows the full
    // 20000. Equal amounts also count as nothing owed.
    const bool owed = output - input > 0;
    const double net = owed ? output - input : 0.0;
    const QString netText = context.money.format(net);
    const QString inputText = context.money.format(input);

    AiQueryResult card = aiCard(context, kFigureSkyBlue, QStringLiteral("receipt_long"));
    card.title = aiFill(kGstTitle.in(language), { { "label", periodLabel(context) } });
    // The headline is the tax collected, not the net; the net stands in the description when it is
    // owed and in its own row either way.
    card.headline = context.money.format(output);
    card.description = owed ? aiFill(kGstPayable.in(language), { { "net", netText }, { "itc", inputText } })
                            : kGstNothingOwed.in(language);
    AiBreakdownItem netRow = aiRow(kGstNetLabel.in(language), (owed ? kGstNetOwed : kGstNetNil).in(language), netText);
    // The badge is a fixed English word in each language; the row's detail text carries the
    // translated meaning.
    netRow.badge = owed ? QStringLiteral("PAYABLE") : QStringLiteral("NIL");
    card.breakdownItems = {
        aiRow(kGstOutputLabel.in(language),
            aiFill(kGstOutputDetail.in(language), { { "count", QString::number(countOf(sales.value(3))) } }),
            card.headline),
        aiRow(kGstInputLabel.in(language), kGstInputDetail.in(language), inputText),
        netRow,
        aiRow(kGstTurnoverLabel.in(language),
            aiFill(kGstTurnoverDetail.in(language), { { "gross", context.money.format(realOf(sales.value(2))) } }),
            context.money.format(realOf(sales.value(1)))),
    };
    card.actions = {
        coloured(aiNavigateButton(kGstViewInvoices.in(language), QStringLiteral("/finance"), QStringLiteral("list")),
            kFigureSkyBlue),
        aiNavigateButton(kGstReports.in(language), QStringLiteral("/finance"), QStringLiteral("bar_chart")),
    };
    return card;
}

} // namespace tarvello::detail
