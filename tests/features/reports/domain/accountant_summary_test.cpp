// The accountant summary text and the click-to-chat link that carries it.
#include "features/reports/domain/accountant_summary.h"

#include "core/config/click_to_chat.h"
#include "core/config/config_values.h"
#include "features/reports/domain/reports_bloc.h"

#include <gtest/gtest.h>

#include <QtCore/QUrlQuery>

#include <nlohmann/json.hpp>

using namespace tarvello;

namespace {

// Works out gross and net profit from its arguments but stores the margin percentage as given, so
// a test may pass one that does not agree with its amounts. Receivables and inventory have the
// same fixed values in each state built here, and the period fields keep their defaults until a
// test sets them.
ReportsState stateWith(double sales, double cogs, double expenses, double netMarginPct, double taxes)
{
    ReportsState state;
    auto data = std::make_shared<ReportsData>();
    JsonMap pl = JsonMap::object();
    pl["grossSales"] = sales;
    pl["cogs"] = cogs;
    pl["grossProfit"] = sales - cogs;
    pl["totalExpenses"] = expenses;
    pl["netProfit"] = sales - cogs - expenses;
    pl["netMarginPct"] = netMarginPct;
    pl["totalTaxes"] = taxes;
    data->set(ReportQuery::ProfitAndLoss, pl);
    JsonMap sheet = JsonMap::object();
    sheet["accountsReceivable"] = 125400.5;
    sheet["inventoryValuation"] = 342000.0;
    data->set(ReportQuery::TarvelloSheet, sheet);
    // The results are filled through the non-const pointer first, because the state holds them as
    // const and they could not be written through it.
    state.data = data;
    return state;
}

// A text of 18 lines that ends in a line feed splits into 19 parts, the last one empty. That part
// is checked and dropped, so index i is printed line i. Without the final line feed the check
// fails but the test goes on, and the line dropped is then a real one.
QStringList linesOf(const QString &text)
{
    QStringList lines = text.split(QLatin1Char('\n'));
    EXPECT_EQ(lines.last(), QString()) << "one line feed after the last line";
    lines.removeLast();
    return lines;
}

} // namespace

TEST(AccountantSummary, GoldenTextForAllTime)
{
    ReportsState state = stateWith(1234567.5, 800000, 150000, 23.3712, 61728.38);
    state.selectedPeriod = QStringLiteral("All Time");
    const QString expected = QString::fromUtf8("*TARVELLO MSME - FINANCIAL SUMMARY FOR CA*\n"
                                               "*Period:* All Time (Start to Present)\n"
                                               "------------------------------------------\n"
                                               "*1. PROFIT & LOSS:*\n"
                                               "• Gross Turnover: ₹12,34,567.50\n"
                                               "• Cost of Goods Sold (COGS): ₹8,00,000.00\n"
                                               "• Gross Margin: ₹4,34,567.50\n"
                                               "• Operating Expenses: ₹1,50,000.00\n"
                                               "• *Net Profit:* ₹2,84,567.50 (23.4%)\n"
                                               "\n"
                                               "*2. TAX & STATUTORY:*\n"
                                               "• Output GST Collected: ₹61,728.38\n"
                                               "\n"
                                               "*3. ASSETS & RECEIVABLES:*\n"
                                               "• Total Debtors (Receivables): ₹1,25,400.50\n"
                                               "• Closing Inventory Valuation: ₹3,42,000.00\n"
                                               "------------------------------------------\n"
                                               "_Generated securely via Tarvello MSME Business App._\n");
    const QString text = accountantSummaryText(state);
    EXPECT_EQ(text, expected);
    // The two blank lines count towards the 18, and index 2 is the first dashed rule.
    EXPECT_EQ(linesOf(text).size(), 18);
    EXPECT_EQ(linesOf(text).at(2).size(), 42);
}

// Start and end fall on the same day, and the date is still written on both sides of "to". The
// times of day do not appear.
TEST(AccountantSummary, TodayPrintsTodayTwice)
{
    ReportsState state = stateWith(0, 0, 0, 0, 0);
    state.selectedPeriod = QStringLiteral("Today");
    state.periodStart = QDateTime(QDate(2026, 12, 14), QTime(0, 0));
    state.periodEnd = QDateTime(QDate(2026, 12, 14), QTime(23, 59, 59));
    EXPECT_EQ(
        linesOf(accountantSummaryText(state)).at(1), QStringLiteral("*Period:* Today (14 Dec 2026 to 14 Dec 2026)"));
}

// 15000 - 12000 - 4250 = -1250, so both the amount and the percentage are negative. Index 8 is the
// net profit line.
TEST(AccountantSummary, ALossKeepsItsMinusBeforeTheRupeeSign)
{
    ReportsState state = stateWith(15000, 12000, 4250, -8.333, 0);
    EXPECT_EQ(linesOf(accountantSummaryText(state)).at(8), QString::fromUtf8("• *Net Profit:* -₹1,250.00 (-8.3%)"));
}

TEST(AccountantSummary, BeforeAnyLoadEveryAmountIsZero)
{
    ReportsState fresh; // as the holder starts: empty results
    fresh.data = std::make_shared<const ReportsData>();
    const QStringList lines = linesOf(accountantSummaryText(fresh));
    // Stops the test here if lines are missing, since the at() calls below need indexes up to 15.
    ASSERT_EQ(lines.size(), 18);
    // Indexes 4 to 7 are the profit and loss amounts, 11 is the tax, 14 and 15 are the assets.
    // Index 8 ends in a percentage and is checked on its own.
    for (int i : { 4, 5, 6, 7, 11, 14, 15 })
        EXPECT_TRUE(lines.at(i).endsWith(QString::fromUtf8(": ₹0.00"))) << lines.at(i).toStdString();
    EXPECT_EQ(lines.at(8), QString::fromUtf8("• *Net Profit:* ₹0.00 (0.0%)"));
    // The default period has a label but no dates, so "Start to Present" comes from the missing
    // bounds and not from the label "All Time".
    EXPECT_EQ(lines.at(1), QStringLiteral("*Period:* This Month (Start to Present)"));
}

TEST(ClickToChat, CarriesTheTextWithOnlyTheUnreservedMarksLeft)
{
    // Overrides outlive the test that sets them, and the host checked below is the one used when
    // none is set.
    config::clearOverrides();
    const QString text = QString::fromUtf8("*Bold* line\n• ₹1,250.00 (-8.3%) _it_ ~!'&=#+?/");
    const QUrl url = clickToChatUrl(QString(), text);
    ASSERT_TRUE(url.isValid());
    EXPECT_EQ(url.scheme(), QStringLiteral("https"));
    EXPECT_EQ(url.host(), QStringLiteral("wa.me"));
    const QByteArray encoded = url.toEncoded();
    // Taken from the encoded bytes, as a decoded query would hide the escapes. If "?text=" were
    // missing, indexOf would give -1 and the cut would start at byte 5, the colon after "https",
    // which the loop rejects.
    const QByteArray query = encoded.mid(encoded.indexOf("?text=") + 6);
    // Letters, digits, - _ . ~ ! * ' ( ) and the escapes' own % stand as they are.
    for (char ch : query) {
        // The cast is needed because isalnum is undefined for negative values, which a plain char
        // can hold for bytes above 127.
        const bool plain = std::isalnum(static_cast<unsigned char>(ch)) || QByteArray("-_.~!*'()%").contains(ch);
        EXPECT_TRUE(plain) << "unencoded " << ch;
    }
    EXPECT_TRUE(query.contains("%20"));
    EXPECT_TRUE(query.contains("%0A"));
    EXPECT_TRUE(query.startsWith("*Bold*"));
    // The round trip covers what the loop cannot: a bare & would end the item early and a bare #
    // would start the fragment, and either would lose the rest of the text.
    EXPECT_EQ(QUrlQuery(url).queryItemValue(QStringLiteral("text"), QUrl::FullyDecoded), text);
}

TEST(ClickToChat, TheBaseIsAConfigurationValue)
{
    config::setOverride(config::kClickToChatKey, QStringLiteral("https://chat.example.test/send/"));
    const QUrl url = clickToChatUrl(QStringLiteral("919876543210"), QStringLiteral("Hi there"));
    // Cleared as soon as the link is built, so that the override does not reach later tests.
    config::clearOverrides();
    // The number goes straight after the base, which brings its own closing slash, and the blank
    // becomes %20 rather than a plus sign.
    EXPECT_EQ(url.toString(QUrl::FullyEncoded),
        QStringLiteral("https://chat.example.test/send/919876543210?text=Hi%20there"));
}
