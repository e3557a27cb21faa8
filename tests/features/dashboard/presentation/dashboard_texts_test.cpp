// The home screen's money format and the texts of its tiles, chart axis and stock alerts.
#include "features/dashboard/presentation/widgets/dashboard_texts.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

using namespace tarvello;
namespace texts = tarvello::dashboard_texts;

namespace {

// Feeds fixed inputs to the free functions of dashboard_texts and compares the strings and numbers
// they return, without building a widget or opening a database. Where a test walks a table, each
// row is independent, and streaming the input into the check tells which row failed. Expected
// texts with the rupee sign or a bullet are narrow literals, decoded here from UTF-8. The tests
// together fix two different roundings of money: whole units for the tiles, two decimals for the
// profit figure.
QString u8(const char *text)
{
    return QString::fromUtf8(text);
}

} // namespace

TEST(DashboardTextsTest, CurrencyIsTheSymbolABlankAndIndianWholeUnits)
{
    // Grouping takes the last three digits and then pairs, so 1234567 becomes 12,34,567. The
    // amount is rounded before it is grouped and signed: 999.5 gains its comma as 1,000, and -0.4
    // loses its minus.
    const struct
    {
        double amount;
        const char *text;
    } cases[] = {
        { 125000.5, "₹ 1,25,001" },
        { 1234567.4, "₹ 12,34,567" },
        { 0, "₹ 0" },
        { -1234, "₹ -1,234" },
        { -0.4, "₹ 0" }, // rounds to nothing: no minus
        { 999.5, "₹ 1,000" },
        { -2.5, "₹ -3" }, // halves away from zero
        { 100000, "₹ 1,00,000" },
    };
    for (const auto &c : cases)
        EXPECT_EQ(texts::formatCurrency(c.amount, u8("₹")), u8(c.text)) << c.amount;
    // The symbol comes from the caller and does not change the grouping or the blank after it.
    EXPECT_EQ(texts::formatCurrency(1500, QStringLiteral("$")), QStringLiteral("$ 1,500"));
}

// The profit tile reads the Profit & Loss figure as that report shows it: to the paisa,
// whole rupees without decimals.
TEST(DashboardTextsTest, TheExactFormatKeepsThePaise)
{
    // Whether decimals are shown is decided after rounding to two places: 99.999 becomes 100.00
    // and prints as 100, while 0.004 becomes plain 0. The sum 0.1 + 0.2 is slightly above 0.3 in
    // binary and must still print 0.30. Unlike in the whole-unit format, -0.4 keeps its minus
    // here.
    const struct
    {
        double amount;
        const char *text;
    } cases[] = {
        { -51.72, "₹ -51.72" },
        { 125000.5, "₹ 1,25,000.50" },
        { 1500, "₹ 1,500" },
        { 0.004, "₹ 0" },
        { -0.4, "₹ -0.40" },
        { 0.1 + 0.2, "₹ 0.30" },
        { 99.999, "₹ 100" },
    };
    for (const auto &c : cases)
        EXPECT_EQ(texts::formatCurrencyExact(c.amount, u8("₹")), u8(c.text)) << c.amount;
}

TEST(DashboardTextsTest, TileTitlesFollowTheWindow)
{
    // An empty window gets the same titles as Yearly, so a tile has a title even when no window is
    // set.
    const struct
    {
        const char *window, *sales, *purchases;
    } cases[] = {
        { "Today", "Today's Sales", "Today's Purchases" },
        { "Weekly", "Weekly Sales", "Weekly Purchases" },
        { "Monthly", "Monthly Sales", "Monthly Purchases" },
        { "Yearly", "Total Sales", "Total Purchases" },
        { "", "Total Sales", "Total Purchases" },
    };
    for (const auto &c : cases) {
        EXPECT_EQ(texts::salesTitle(u8(c.window)), u8(c.sales));
        EXPECT_EQ(texts::purchasesTitle(u8(c.window)), u8(c.purchases));
    }
}

TEST(DashboardTextsTest, ProfitAndLowStockSubLabels)
{
    EXPECT_EQ(texts::profitSubLabel(0, 0, 0), QStringLiteral("No sales in period"));
    // The percentage is cut to one decimal, -12.34 giving -12.3, and keeps its minus beside the
    // word Loss.
    EXPECT_EQ(texts::profitSubLabel(1000, -200, -12.34), QStringLiteral("Loss (-12.3%)"));
    EXPECT_EQ(texts::profitSubLabel(1000, 125, 12.5), u8("12.5% Margin • Profitable"));
    EXPECT_EQ(texts::profitSubLabel(0, 50, 0), QStringLiteral("Profitable")); // profit without sales
    EXPECT_EQ(texts::profitSubLabel(500, 0, 0), QStringLiteral("Profitable")); // sales that broke even

    // The first count includes the items that are out of stock, so the low ones are the
    // difference: 5 - 2 = 3. With 2 and 2 nothing is left over and the second half of the text is
    // dropped.
    EXPECT_EQ(texts::lowStockSubLabel(5, 2), u8("2 out of stock • 3 low"));
    EXPECT_EQ(texts::lowStockSubLabel(2, 2), QStringLiteral("2 out of stock"));
    EXPECT_EQ(texts::lowStockSubLabel(0, 0), QStringLiteral("Stock healthy"));
    EXPECT_EQ(texts::lowStockSubLabel(3, 0), QStringLiteral("3 running low"));
}

TEST(DashboardTextsTest, TheAxisTopLiesAboveTheLargestValueOnARoundStep)
{
    // The top is strictly above the largest value, so 1000 gives 2000 and not 1000. The rows fit a
    // step of 1000 up to 5000, 2500 up to 20000, 10000 up to 100000 and 50000 beyond: 5001 lies
    // between 5000 and 7500 and gives 7500. Zero and negative values still give an axis of 1000.
    const struct
    {
        double largest, top;
    } cases[] = {
        { 0, 1000 },
        { -40, 1000 },
        { 1, 1000 },
        { 1000, 2000 },
        { 3000, 4000 },
        { 3200, 4000 },
        { 5000, 6000 },
        { 5001, 7500 },
        { 20000, 22500 },
        { 20001, 30000 },
        { 100000, 110000 },
        { 100001, 150000 },
        { 150000, 200000 },
    };
    for (const auto &c : cases)
        EXPECT_DOUBLE_EQ(texts::chartTop(c.largest), c.top) << c.largest;
}

TEST(DashboardTextsTest, AxisLabelsInThousands)
{
    // Below 1000 the label has no K and no decimals, and 562.5 shows as 562, not as the 563 that
    // formatCurrency's rounding would give. From 1000 on, a decimal appears only when it is
    // needed.
    const struct
    {
        double value;
        const char *text;
    } cases[] = {
        { 0, "₹ 0" },
        { 250, "₹ 250" },
        { 562.5, "₹ 562" },
        { 1000, "₹ 1K" },
        { 2500, "₹ 2.5K" },
        { 5000, "₹ 5K" },
        { 7500, "₹ 7.5K" },
        { 27500, "₹ 27.5K" },
        { 150000, "₹ 150K" },
    };
    for (const auto &c : cases)
        EXPECT_EQ(texts::chartAxisLabel(c.value, u8("₹")), u8(c.text)) << c.value;
}

TEST(DashboardTextsTest, StockLinesOfTheRadarAndTheSheet)
{
    const auto row = [](const char *json) { return JsonMap::parse(json); };
    // The rows cover the fallbacks: no unit means pcs, and a missing or zero min_stock means 5,
    // while 7.9 is cut to 7. A stock of -3 reads as 0 on the radar but stays -3 on the sheet.
    const struct
    {
        const char *json;
        const char *radar;
        bool out;
        const char *alert;
        const char *left;
    } cases[] = {
        { R"({"name":"Rice","calculated_stock":2.5,"unit":"kg","min_stock":10})", "2.5 kg remaining", false,
            "Min Alert: 10 kg", "2.5 kg left" },
        { R"({"calculated_stock":4})", "4 pcs remaining", false, "Min Alert: 5 pcs", "4 pcs left" },
        { R"({"calculated_stock":0,"min_stock":0})", "0 pcs remaining (Out of stock)", true, "Min Alert: 5 pcs",
            "0 pcs left" },
        { R"({"calculated_stock":-3,"unit":"box"})", "0 box remaining (Out of stock)", true, "Min Alert: 5 box",
            "-3 box left" },
        { R"({"current_stock":3,"min_stock":0,"barcode":"8901"})", "3 pcs remaining", false,
            "Min Alert: 5 pcs • Barcode: 8901", "3 pcs left" },
        { R"({"name":"Oil","min_stock":7.9,"barcode":""})", "0 pcs remaining (Out of stock)", true, "Min Alert: 7 pcs",
            "0 pcs left" },
    };
    for (const auto &c : cases) {
        const JsonMap map = row(c.json);
        // Starts as the opposite of the expected value, so the check below fails if radarStockLine
        // leaves the flag unwritten.
        bool out = !c.out;
        EXPECT_EQ(texts::radarStockLine(map, &out), u8(c.radar)) << c.json;
        EXPECT_EQ(out, c.out) << c.json;
        EXPECT_EQ(texts::sheetAlertLine(map), u8(c.alert)) << c.json;
        EXPECT_EQ(texts::sheetStockText(map), u8(c.left)) << c.json;
    }
    EXPECT_EQ(texts::rowName(row(R"({"calculated_stock":1})")), QStringLiteral("Item"));
    // The calculated stock wins over the stored one.
    EXPECT_DOUBLE_EQ(texts::rowStock(row(R"({"calculated_stock":1,"current_stock":9})")), 1);
}

TEST(DashboardTextsTest, RadarSubtitleAndToastLine)
{
    // Any item out of stock takes over the subtitle, and the second count is used only when the
    // first is zero.
    EXPECT_EQ(texts::radarSubtitle(1, 1), QStringLiteral("1 item out of stock"));
    EXPECT_EQ(texts::radarSubtitle(2, 5), QStringLiteral("2 items out of stock"));
    EXPECT_EQ(texts::radarSubtitle(0, 2), QStringLiteral("2 items running low"));
    EXPECT_EQ(texts::radarSubtitle(0, 1), QStringLiteral("1 item running low"));
    EXPECT_EQ(texts::radarSubtitle(0, 0), QStringLiteral("All inventory healthy"));
    EXPECT_EQ(texts::toastLine(1), QStringLiteral("1 Item Out of Stock"));
    EXPECT_EQ(texts::toastLine(2), QStringLiteral("2 Items Out of Stock"));
    EXPECT_EQ(texts::toastLine(3), QStringLiteral("3 Items Out of Stock"));
}
