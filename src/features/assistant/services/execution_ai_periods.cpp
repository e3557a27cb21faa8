// The period of a question: its label, its instants and its SQL condition.
#include "features/assistant/services/execution_ai_executor.h"

#include "core/platform/clock.h"
#include "core/platform/platform_services.h"

#include <array>

namespace tarvello {
namespace {

// By AiTimeframe value.
constexpr std::array<AiText, 5> kTimeframeLabels = { {
    { "Today's", "आज की", "Aaj Ka" },
    { "Yesterday's", "कल की", "Kal Ka" },
    { "This Week's", "इस हफ्ते की", "Is Hafte Ka" },
    { "This Month's", "इस महीने की", "Is Mahine Ka" },
    { "All Time", "कुल", "All Time" },
} };

// Midnight that opens the day, in local time, since a QDateTime built from a date and a time alone
// is local.
QDateTime startOf(const QDate &day)
{
    return QDateTime(day, QTime(0, 0));
}

// The last whole second of the day, meant for an inclusive comparison.
QDateTime lastSecondOf(const QDate &day)
{
    return QDateTime(day, QTime(23, 59, 59));
}

} // namespace

QString ExecutionAiExecutor::_getTimeframeLabel(AiTimeframe timeframe, AiLanguage language)
{
    const auto index = static_cast<std::size_t>(timeframe);
    // A value beyond the five labels gives an empty string instead of reading past the array.
    return index < kTimeframeLabels.size() ? kTimeframeLabels[index].in(language) : QString();
}

// Both ends are inclusive. The clock is read once, so the two ends cannot fall on different sides
// of midnight.
std::optional<AiDateRange> ExecutionAiExecutor::_getDateRange(AiTimeframe timeframe)
{
    const QDateTime now = platform::clock().now();
    const QDate today = now.date();
    switch (timeframe) {
    case AiTimeframe::today:
        return AiDateRange { startOf(today), lastSecondOf(today) };
    case AiTimeframe::yesterday: {
        const QDate day = now.addSecs(-86400).date();
        return AiDateRange { startOf(day), lastSecondOf(day) };
    }
    // On a Wednesday (day 3) this goes back 1 - 3 = -2 days to Monday; on a Sunday (day 7) it goes
    // back 6. The range ends today, not at the end of the week.
    case AiTimeframe::thisWeek:
        // Monday is day 1 of the week, Sunday day 7.
        return AiDateRange { startOf(today.addDays(1 - today.dayOfWeek())), lastSecondOf(today) };
    case AiTimeframe::thisMonth:
        return AiDateRange { startOf(QDate(today.year(), today.month(), 1)), lastSecondOf(today) };
    case AiTimeframe::allTime:
        break;
    }
    return std::nullopt;
}

// The text starts with AND, so it must follow an existing condition. The column name is pasted
// into the SQL, as names cannot be bound; pass only names fixed in the code.
AiPeriodFilter ExecutionAiExecutor::_getPeriodFilter(AiTimeframe timeframe, const QString &column)
{
    const auto range = _getDateRange(timeframe);
    if (!range)
        return {};
    // For a column named day this gives " AND day >= ? AND day <= ?". The two values must be bound
    // in this order, start before end. For allTime both the text and the values are empty.
    return { QStringLiteral(" AND ") + column + QStringLiteral(" >= ? AND ") + column + QStringLiteral(" <= ?"),
        { range->startText(), range->endText() } };
}

} // namespace tarvello
