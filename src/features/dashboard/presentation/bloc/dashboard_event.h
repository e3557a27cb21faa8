// The events the dashboard state holder takes.
#pragma once

#include <QtCore/QString>

#include <optional>
#include <variant>

namespace tarvello {

// Computes the home screen's figures for `timeframe` ("Today", "Weekly", "Monthly"; any
// other text has no window start). None lets the loader choose: "Today" when a live
// invoice is dated today, else "Weekly".
struct LoadDashboardData
{
    std::optional<QString> timeframe;
};

// The window picked on the timeframe pills; the holder turns it into a load of that window.
struct UpdateTimeframe
{
    QString timeframe;
};

using DashboardEvent = std::variant<LoadDashboardData, UpdateTimeframe>;

} // namespace tarvello
