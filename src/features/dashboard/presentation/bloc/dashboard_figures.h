// The home screen's figures computed from the rows the database service returns. Pure: no
// database, no clock; the loader hands in the rows and "now".
#pragma once

#include "features/dashboard/presentation/bloc/dashboard_state.h"

#include <QtCore/QDateTime>

#include <optional>
#include <stdexcept>

namespace tarvello {

// A row whose numeric column holds something other than a number.
class DashboardDataError final : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

// The time window of one load: its name, where it starts (none: every date counts) and
// where it ends (the last second of today, for a window with a start). Every figure of the
// window, the report's and the chart's alike, counts the rows dated from the start to the
// end of today; a row dated after today counts in none.
struct DashboardWindow
{
    QString name;
    std::optional<QDateTime> start;
    std::optional<QDateTime> end;
};

// How many of the newest invoices home lists.
inline constexpr int kDashboardRecentInvoices = 10;

// Everything one load reads, in the order it reads it.
struct DashboardReads
{
    // Newest date first: every invoice, or at least every one the figures can count
    // (see dashboardReadsFrom).
    std::vector<JsonMap> invoices;
    // The newest invoices, whole rows; none: the first ones of `invoices`.
    std::optional<std::vector<JsonMap>> recentInvoices;
    // Every active product, or at least every one the stock alerts can list.
    std::vector<JsonMap> products;
    // Every expense, or at least every one of the window and every one still owed.
    std::vector<JsonMap> expenses;
    JsonMap profitAndLoss; // the report over the window
    std::vector<JsonMap> purchases; // dated in the window
    std::vector<JsonMap> contacts;
};

// The window to compute. A requested name is taken as it is; without one the window is
// "Today" when an invoice that is neither cancelled nor a draft is dated today, else
// "Weekly".
DashboardWindow chooseDashboardWindow(
    const std::optional<QString> &requested, const std::vector<JsonMap> &invoices, const QDateTime &now);

// The first day whose invoices a load over `requested` can count beside the open ones,
// with a margin for dates written with a zone; none when every invoice counts.
std::optional<QString> dashboardReadsFrom(const std::optional<QString> &requested, const QDateTime &now);

// All sixteen figures. Throws DashboardDataError when a numeric column holds text.
DashboardLoaded computeDashboardFigures(
    const DashboardWindow &window, const DashboardReads &reads, const QDateTime &now);

} // namespace tarvello
