// Period bounds of the reports screen, at the moments where they turn.
#include "features/reports/domain/report_period.h"

#include "core/platform/clock.h"
#include "core/platform/platform_services.h"
#include "fake_report_queries.h"
#include "features/reports/domain/reports_bloc.h"
#include "support/test_support.h"

#include <QtTest/QSignalSpy>

using namespace tarvello;

namespace {

// Checks how a period label and a moment turn into a start and an end, first by calling
// reportPeriodFor directly and then through ReportsBloc with a clock the test moves. In the
// expected values a period starts at midnight of its first day and ends at the given moment,
// except "Today", which runs to 23:59:59. The bloc test starts real loads on fake queries, so it
// has to wait for them to finish.
QDateTime at(int y, int m, int d, int h = 0, int min = 0, int s = 0)
{
    return QDateTime(QDate(y, m, d), QTime(h, min, s));
}

} // namespace

TEST(ReportPeriod, BoundsAtTheTurningDays)
{
    const struct
    {
        const char *label;
        QDateTime now;
        QDateTime start;
        QDateTime end; // invalid: ends at now
    } cases[] = {
        // 15 Feb belongs to the year that began last April; 1 Apr starts a new one.
        { "This FY", at(2026, 2, 15, 11, 30), at(2025, 4, 1), {} },
        { "This FY", at(2026, 4, 1, 0, 0, 1), at(2026, 4, 1), {} },
        { "This FY", at(2026, 3, 31, 23, 59, 59), at(2025, 4, 1), {} },
        // 2026-12-14 is a Monday, 2026-12-20 a Sunday.
        { "This Week", at(2026, 12, 14, 9, 15), at(2026, 12, 14), {} },
        { "This Week", at(2026, 12, 20, 22, 0), at(2026, 12, 14), {} },
        { "This Quarter", at(2026, 2, 10, 8, 0), at(2026, 1, 1), {} },
        { "This Quarter", at(2026, 12, 31, 8, 0), at(2026, 10, 1), {} },
        { "This Quarter", at(2026, 4, 1, 8, 0), at(2026, 4, 1), {} },
        { "This Month", at(2026, 3, 31, 18, 0), at(2026, 3, 1), {} },
        { "Today", at(2026, 5, 7, 13, 45, 12), at(2026, 5, 7), at(2026, 5, 7, 23, 59, 59) },
    };
    for (const auto &c : cases) {
        const ReportPeriod period = reportPeriodFor(QString::fromLatin1(c.label), c.now);
        SCOPED_TRACE(std::string(c.label) + " at " + c.now.toString(Qt::ISODate).toStdString());
        // Stops the test when a bound is missing, since reading an empty optional on the next
        // lines would be undefined.
        ASSERT_TRUE(period.start && period.end);
        EXPECT_EQ(*period.start, c.start);
        EXPECT_EQ(*period.end, c.end.isValid() ? c.end : c.now);
        EXPECT_EQ(period.label, QString::fromLatin1(c.label));
    }
}

TEST(ReportPeriod, AllTimeAndUnknownLabelsHaveNoBounds)
{
    // The lower-case "this month" is treated like an unknown label: matching is case-sensitive,
    // and a label without a match gives no bounds rather than a default period.
    for (const char *label : { "All Time", "Last Decade", "this month" }) {
        const ReportPeriod period = reportPeriodFor(QString::fromLatin1(label), at(2026, 6, 1, 12));
        EXPECT_FALSE(period.start) << label;
        EXPECT_FALSE(period.end) << label;
    }
}

TEST(ReportPeriod, TheBarOffersSixLabelsInOrder)
{
    EXPECT_EQ(reportPeriodLabels(),
        QStringList({ QStringLiteral("Today"), QStringLiteral("This Week"), QStringLiteral("This Month"),
            QStringLiteral("This Quarter"), QStringLiteral("This FY"), QStringLiteral("All Time") }));
}

class ReportPeriodClockTest : public test::PlatformTest
{
protected:
    void TearDown() override
    {
        // Gates are opened before the base class tears the platform down, so a query still held
        // can finish first.
        fake.releaseAll();
        PlatformTest::TearDown();
    }
    test::FakeReports fake;
};

TEST_F(ReportPeriodClockTest, TheHolderReadsTheClockOnceWhenThePeriodIsApplied)
{
    auto clock = std::make_shared<ManualClock>(at(2026, 2, 15, 10, 0));
    platform::setClock(clock);
    ReportsBloc bloc(fake.queries());
    EXPECT_EQ(bloc.state().dayBookDate, at(2026, 2, 15, 10, 0));

    bloc.add(ApplyPeriodFilter { QStringLiteral("This FY") });
    EXPECT_EQ(bloc.state().selectedPeriod, QStringLiteral("This FY"));
    // 15 February 2026 lies before 1 April, so the year in force began on 1 April 2025.
    EXPECT_EQ(bloc.state().periodStart, at(2025, 4, 1));
    EXPECT_EQ(bloc.state().periodEnd, at(2026, 2, 15, 10, 0));

    // Later records appear only after the next load: the end stays where the tap left it.
    clock->set(at(2026, 4, 1, 9, 0));
    // The clock has already jumped to April when this load ends, so the next check would catch an
    // end that is read again on completion.
    QTRY_VERIFY(!bloc.state().isLoading);
    EXPECT_EQ(bloc.state().periodEnd, at(2026, 2, 15, 10, 0));
    bloc.add(ApplyPeriodFilter { QStringLiteral("This FY") });
    // The same label now starts a year later, because applying it reads the clock again and 1
    // April 2026 09:00 falls in the new year.
    EXPECT_EQ(bloc.state().periodStart, at(2026, 4, 1));
    EXPECT_EQ(bloc.state().periodEnd, at(2026, 4, 1, 9, 0));
    bloc.add(ApplyPeriodFilter { QStringLiteral("All Time") });
    EXPECT_FALSE(bloc.state().periodStart);
    EXPECT_FALSE(bloc.state().periodEnd);
    // Waits for the last load, so none is still running when the bloc goes out of scope.
    QTRY_VERIFY(!bloc.state().isLoading);
}
