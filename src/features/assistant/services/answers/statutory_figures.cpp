// The financial year of a day.
#include "features/assistant/services/answers/statutory_figures.h"

namespace tarvello::statutory {

QString FinancialYear::label() const
{
    // The second year is written as its last digits, without a leading zero.
    return QString::number(startYear) + QLatin1Char('-') + QString::number((startYear + 1) % 100);
}

FinancialYear financialYearOf(const QDate &day)
{
    const QDate thisYearsStart(day.year(), kFinancialYearFirstMonth, kFinancialYearFirstDay);
    const int startYear = day < thisYearsStart ? day.year() - 1 : day.year();
    const QDate first(startYear, kFinancialYearFirstMonth, kFinancialYearFirstDay);
    const QDate last = first.addYears(1).addDays(-1);
    return { startYear, QDateTime(first, QTime(0, 0)), QDateTime(last, QTime(23, 59, 59)) };
}

} // namespace tarvello::statutory
