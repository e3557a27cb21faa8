// The twelve tabs of the reports screen and the deep-link keys that open them.
#pragma once

#include <QtCore/QString>

#include <optional>

namespace tarvello {

enum class ReportTab : int {
    ProfitAndLoss = 0,
    TarvelloSheet,
    DayBook,
    ExpensesLog,
    AgingAndDues,
    ItemProfitMatrix,
    GstSummary,
    GstAndTax,
    PharmacyInspection,
    SalesPurchase,
    Comparative,
    Advisor,
};
inline constexpr int kReportTabCount = 12;

// The tab's label as the tab bar shows it ("Profit & Loss", …).
QString reportTabLabel(ReportTab tab);

// Whether the tab shows loaded figures (and so the spinner and the error panel while a
// load runs or after it failed); the two compliance workspaces do not.
bool isLoadedReportTab(ReportTab tab);

// The tab a deep-link key opens, compared exactly and case-sensitively; no key or an
// unknown one opens "Profit & Loss".
int initialReportTabIndex(const std::optional<QString> &key);

} // namespace tarvello
