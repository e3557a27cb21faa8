// The deep-link table and the tab labels of the reports screen.
#include "features/reports/domain/report_tabs.h"

#include "support/test_support.h"

using namespace tarvello;

// Pins two tables of the reports screen: which tab a deep-link key opens, and what each tab is
// called. A missing, empty or unknown key falls back to tab 0, and several keys may share a tab,
// as "gst" and "gst-tax" both open 7.
TEST(ReportTabs, DeepLinksOpenTheirTab)
{
    const struct
    {
        std::optional<QString> key;
        int tab;
    } cases[] = {
        { std::nullopt, 0 },
        { QStringLiteral(""), 0 },
        { QStringLiteral("expenses"), 3 },
        { QStringLiteral("expense"), 3 },
        { QStringLiteral("Expenses"), 0 }, // exact, case-sensitive
        { QStringLiteral(" expenses"), 0 },
        { QStringLiteral("daybook"), 2 },
        { QStringLiteral("day-book"), 0 },
        { QStringLiteral("gst-summary"), 6 },
        { QStringLiteral("gst-tax"), 7 },
        { QStringLiteral("gst"), 7 },
        { QStringLiteral("GST"), 0 },
        { QStringLiteral("pharmacy"), 8 },
        { QStringLiteral("pharmacy-inspection"), 8 },
        { QStringLiteral("registers"), 9 },
        { QStringLiteral("advisor"), 0 },
    };
    for (const auto &c : cases)
        EXPECT_EQ(initialReportTabIndex(c.key), c.tab) << (c.key ? c.key->toStdString() : "<none>");
}

TEST(ReportTabs, LabelsInOrderAndWhichShowLoadedFigures)
{
    const char *labels[]
        = { "Profit & Loss", "Tarvello Sheet", "Day Book", "Expenses Log", "Aging & Dues", "Item Profit Matrix",
              "GST Summary", "GST & Tax", "Pharmacy Inspection", "Sales / Purchase", "Comparative", "Dizodevi VO" };
    // The loop index is both the ReportTab value and the position in the list, so a new tab needs
    // its label at the matching place, or the loop reads past the end.
    for (int i = 0; i < kReportTabCount; ++i) {
        EXPECT_EQ(reportTabLabel(ReportTab(i)), QString::fromLatin1(labels[i]));
        // Tabs 7 and 8, "GST & Tax" and "Pharmacy Inspection", are the two expected not to show
        // loaded figures.
        EXPECT_EQ(isLoadedReportTab(ReportTab(i)), i != 7 && i != 8) << i;
    }
}
