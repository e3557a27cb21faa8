// The window rule of a load: which window, where it starts.
#include "features/dashboard/presentation/bloc/dashboard_figures.h"

#include "core/utils/date_text.h"
#include "support/test_support.h"

#include <QtCore/QLocale>

#include <nlohmann/json.hpp>

using namespace tarvello;

namespace {

JsonMap invoiceRow(const char *date, const char *status)
{
    JsonMap row = JsonMap::object();
    row["date"] = date;
    if (status)
        row["status"] = status;
    return row;
}

const QDateTime kNow(QDate(2026, 4, 1), QTime(10, 0));

} // namespace

TEST(DashboardWindow, WithoutARequestTodayNeedsALiveInvoiceOfToday)
{
    const struct
    {
        const char *date;
        const char *status;
        const char *window;
    } cases[] = {
        { "2026-04-01T09:00:00.000", "pending", "Today" },
        { "2026-04-01T09:00:00.000", nullptr, "Today" }, // a missing status qualifies
        { "2026-04-01T09:00:00.000", "Paid", "Today" },
        { "2026-04-01", "pending", "Today" }, // a date alone is midnight, one second past the bound
        { "2026-04-01T23:59:59.500", "pending", "Today" }, // the day's last moment
        { "2026-04-02T00:00:00.000", "pending", "Weekly" }, // tomorrow does not count
        { "2026-04-01T09:00:00.000", "cancelled", "Weekly" },
        { "2026-04-01T09:00:00.000", "DRAFT", "Weekly" },
        { "2026-03-31T23:59:59.000", "pending", "Weekly" }, // exactly one second before today
        { "not a date", "pending", "Weekly" },
    };
    for (const auto &c : cases) {
        const DashboardWindow window = chooseDashboardWindow(std::nullopt, { invoiceRow(c.date, c.status) }, kNow);
        EXPECT_EQ(window.name, QString::fromLatin1(c.window)) << c.date << " " << (c.status ? c.status : "-");
    }
    EXPECT_EQ(chooseDashboardWindow(std::nullopt, {}, kNow).name, QStringLiteral("Weekly"));
}

TEST(DashboardWindow, ANamedWindowIsKeptWhateverWasSoldToday)
{
    const std::vector<JsonMap> today { invoiceRow("2026-04-01T09:00:00.000", "pending") };
    const DashboardWindow weekly = chooseDashboardWindow(QStringLiteral("Weekly"), today, kNow);
    EXPECT_EQ(weekly.name, QStringLiteral("Weekly"));
    EXPECT_EQ(weekly.start, kNow.addSecs(-604800));

    const DashboardWindow yearly = chooseDashboardWindow(QStringLiteral("Yearly"), today, kNow);
    EXPECT_EQ(yearly.name, QStringLiteral("Yearly"));
    EXPECT_FALSE(yearly.start.has_value());

    EXPECT_FALSE(yearly.end.has_value());

    const DashboardWindow todays = chooseDashboardWindow(QStringLiteral("Today"), {}, kNow);
    EXPECT_EQ(todays.start, QDateTime(kNow.date(), QTime(0, 0)));
    // A window ends with today, as the reports' periods do.
    EXPECT_EQ(todays.end, QDateTime(kNow.date(), QTime(23, 59, 59)));
    EXPECT_EQ(weekly.end, QDateTime(kNow.date(), QTime(23, 59, 59)));
}

TEST(DashboardWindow, MonthlyStartsOnTheSameDayOfThePreviousMonthRunningOnPastItsEnd)
{
    const struct
    {
        QDate today;
        QDate start;
    } cases[] = {
        { QDate(2024, 3, 31), QDate(2024, 3, 2) }, // leap year: 29 February + 2
        { QDate(2026, 3, 31), QDate(2026, 3, 3) },
        { QDate(2026, 1, 15), QDate(2025, 12, 15) }, // month 0 is December of the year before
        { QDate(2026, 5, 31), QDate(2026, 5, 1) }, // 31 April is 1 May
        { QDate(2026, 4, 1), QDate(2026, 3, 1) },
    };
    for (const auto &c : cases) {
        const DashboardWindow window
            = chooseDashboardWindow(QStringLiteral("Monthly"), {}, QDateTime(c.today, QTime(15, 30)));
        ASSERT_TRUE(window.start.has_value());
        EXPECT_EQ(*window.start, QDateTime(c.start, QTime(0, 0))) << c.today.toString(Qt::ISODate).toStdString();
    }
}

TEST(DashboardFiguresRules, MonthlyChartPutsABoundaryInTheOlderBucketAndDropsWhatIsOlderThanThirtyDays)
{
    const QLocale previous;
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    // 31 May: the window starts on 1 May (31 April runs on), 30.5 days back.
    const QDateTime now(QDate(2026, 5, 31), QTime(12, 0));
    const DashboardWindow window = chooseDashboardWindow(QStringLiteral("Monthly"), {}, now);
    const auto sale = [](const QDateTime &when, double total) {
        JsonMap row = JsonMap::object();
        row["date"] = isoDateTimeText(when).toStdString();
        row["status"] = "paid";
        row["total_amount"] = total;
        return row;
    };
    DashboardReads reads;
    reads.invoices = {
        sale(now.addDays(-5), 10), // on the boundary of the two newest buckets: the older one
        sale(now.addDays(-5).addSecs(1), 20), sale(now.addDays(-27), 40),
        sale(QDateTime(QDate(2026, 5, 1), QTime(6, 0)), 80), // in the window, older than any bucket
        sale(QDateTime(QDate(2026, 4, 30), QTime(23, 0)), 160), // before the window
    };
    const DashboardLoaded loaded = computeDashboardFigures(window, reads, now);
    EXPECT_EQ(loaded.salesChartValues, (QList<double> { 40, 0, 0, 0, 10, 20 }));
    ASSERT_EQ(loaded.salesChartLabels.size(), 6);
    EXPECT_EQ(loaded.salesChartLabels.first(), QStringLiteral("May 2"));
    EXPECT_EQ(loaded.salesChartLabels.last(), QStringLiteral("May 27"));
    // Paid in full with no amount recorded: the total was received, in cash.
    EXPECT_DOUBLE_EQ(loaded.cashInHand, 150);
    QLocale::setDefault(previous);
}
