// The reports screen's period choices and the bounds each gives at a moment.
#pragma once

#include <QtCore/QDateTime>
#include <QtCore/QString>
#include <QtCore/QStringList>

#include <optional>

namespace tarvello {

struct ReportPeriod
{
    QString label;
    // Both absent for "All Time" (and any label not offered): the queries cover every date.
    std::optional<QDateTime> start;
    std::optional<QDateTime> end;
};

// "Today", "This Week", "This Month", "This Quarter", "This FY", "All Time", in the order
// the period bar shows them.
const QStringList &reportPeriodLabels();
inline QString defaultReportPeriodLabel()
{
    return QStringLiteral("This Month");
}

// The bounds of `label` for the local moment `now`. Weeks start on Monday; the financial
// year starts on 1 April. "Today" ends at 23:59:59; every other period ends at `now`.
ReportPeriod reportPeriodFor(const QString &label, const QDateTime &now);

} // namespace tarvello
