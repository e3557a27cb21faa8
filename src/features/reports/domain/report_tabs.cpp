// Tab labels and the deep-link table.
#include "features/reports/domain/report_tabs.h"

#include <array>

namespace tarvello {

// Maps tabs to their labels and deep-link keys to tab positions. The enum's values serve both as
// indexes into the label array and as the positions returned for links, so the enum, its count and
// the labels must stay in the same order.
QString reportTabLabel(ReportTab tab)
{
    static const std::array<QString, kReportTabCount> labels { QStringLiteral("Profit & Loss"),
        QStringLiteral("Tarvello Sheet"), QStringLiteral("Day Book"), QStringLiteral("Expenses Log"),
        QStringLiteral("Aging & Dues"), QStringLiteral("Item Profit Matrix"), QStringLiteral("GST Summary"),
        QStringLiteral("GST & Tax"), QStringLiteral("Pharmacy Inspection"), QStringLiteral("Sales / Purchase"),
        QStringLiteral("Comparative"), QStringLiteral("Dizodevi VO") };
    const int index = static_cast<int>(tab);
    // A value cast from an index outside 0 to 11 gives an empty text instead of a read past the
    // array.
    return index >= 0 && index < kReportTabCount ? labels[size_t(index)] : QString();
}

bool isLoadedReportTab(ReportTab tab)
{
    return tab != ReportTab::GstAndTax && tab != ReportTab::PharmacyInspection;
}

int initialReportTabIndex(const std::optional<QString> &key)
{
    if (!key)
        return static_cast<int>(ReportTab::ProfitAndLoss);
    // Rows name their tab, so their order is free and several keys can share one: "gst" and
    // "gst-tax" both return 7.
    static const struct
    {
        const char *key;
        ReportTab tab;
    } links[] = {
        { "expenses", ReportTab::ExpensesLog },
        { "expense", ReportTab::ExpensesLog },
        { "daybook", ReportTab::DayBook },
        { "gst-summary", ReportTab::GstSummary },
        { "gst-tax", ReportTab::GstAndTax },
        { "gst", ReportTab::GstAndTax },
        { "pharmacy", ReportTab::PharmacyInspection },
        { "pharmacy-inspection", ReportTab::PharmacyInspection },
        { "registers", ReportTab::SalesPurchase },
    };
    for (const auto &link : links) {
        if (*key == QLatin1String(link.key))
            return static_cast<int>(link.tab);
    }
    return static_cast<int>(ReportTab::ProfitAndLoss);
}

} // namespace tarvello
