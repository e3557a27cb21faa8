// Period bounds of the reports screen.
#include "features/reports/domain/report_period.h"

namespace tarvello {

// Turns a period label and a moment into the bounds the report queries use. Labels are matched as
// exact text, so a label added to the list needs its own branch below, or it comes out with no
// bounds.
const QStringList &reportPeriodLabels()
{
    static const QStringList labels { QStringLiteral("Today"), QStringLiteral("This Week"),
        QStringLiteral("This Month"), QStringLiteral("This Quarter"), QStringLiteral("This FY"),
        QStringLiteral("All Time") };
    return labels;
}

ReportPeriod reportPeriodFor(const QString &label, const QDateTime &now)
{
    const QDate today = now.date();
    const auto midnight = [](const QDate &day) { return QDateTime(day, QTime(0, 0)); };
    ReportPeriod period { label, std::nullopt, std::nullopt };
    if (label == QLatin1String("Today")) {
        period.start = midnight(today);
        period.end = QDateTime(today, QTime(23, 59, 59));
    } else if (label == QLatin1String("This Week")) {
        // Qt numbers Monday 1 and Sunday 7, so Monday steps back 0 days and Sunday 6.
        period.start = midnight(today.addDays(-(today.dayOfWeek() - 1)));
        period.end = now;
    } else if (label == QLatin1String("This Month")) {
        period.start = midnight(QDate(today.year(), today.month(), 1));
        period.end = now;
    } else if (label == QLatin1String("This Quarter")) {
        // Integer division finds the quarter's first month: August gives (8 - 1) / 3 * 3 + 1 = 7.
        const int firstMonth = (today.month() - 1) / 3 * 3 + 1;
        period.start = midnight(QDate(today.year(), firstMonth, 1));
        period.end = now;
    } else if (label == QLatin1String("This FY")) {
        // January to March belong to the year begun the April before: February 2025 starts at 1
        // April 2024.
        const int year = today.month() >= 4 ? today.year() : today.year() - 1;
        period.start = midnight(QDate(year, 4, 1));
        period.end = now;
    }
    return period;
}

} // namespace tarvello
