// The period of a question: its label in every language and its instants on the clock.
#include "core/database/sqlite/sqlite_database.h"
#include "core/platform/clock.h"
#include "core/platform/platform_services.h"
#include "features/assistant/services/execution_ai_executor.h"
#include "support/test_support.h"

namespace tarvello {
namespace {

// A range is asked for by timeframe alone, so the present moment comes from the platform clock. A
// test that wants a range or a period filter sets that clock through at() first; without it the
// expected texts would depend on the day of the run.
class PeriodTest : public test::PlatformTest
{
protected:
    // Each call installs a new ManualClock, so a loop may jump to an earlier moment than the one
    // before, as RangesOnTheClock does from Sunday 9 March back to 1 March.
    void at(const QDateTime &now) { platform::setClock(std::make_shared<ManualClock>(now)); }
};

struct RangeCase
{
    const char *name;
    QDateTime now;
    AiTimeframe timeframe;
    const char *start;
    const char *end;
};

TEST_F(PeriodTest, RangesOnTheClock)
{
    const QDateTime monday(QDate(2025, 3, 3), QTime(10, 15));
    const QDateTime sunday(QDate(2025, 3, 9), QTime(22, 0));
    const QDateTime firstOfMarch(QDate(2025, 3, 1), QTime(0, 30));
    // A period ends with the day of the question, not with the week or month: asked on Monday 3
    // March this week is one day, asked on Sunday 9 March it is seven. Weeks start on Monday, so
    // that Sunday still belongs to the week of the 3rd. 2025 is no leap year, so the day before 1
    // March is 28 February.
    const RangeCase cases[] = {
        { "today", monday, AiTimeframe::today, "2025-03-03T00:00:00.000", "2025-03-03T23:59:59.000" },
        { "this week on a Monday", monday, AiTimeframe::thisWeek, "2025-03-03T00:00:00.000",
            "2025-03-03T23:59:59.000" },
        { "this week on a Sunday", sunday, AiTimeframe::thisWeek, "2025-03-03T00:00:00.000",
            "2025-03-09T23:59:59.000" },
        { "yesterday on 1 March", firstOfMarch, AiTimeframe::yesterday, "2025-02-28T00:00:00.000",
            "2025-02-28T23:59:59.000" },
        { "this month", sunday, AiTimeframe::thisMonth, "2025-03-01T00:00:00.000", "2025-03-09T23:59:59.000" },
        { "this month on its first day", firstOfMarch, AiTimeframe::thisMonth, "2025-03-01T00:00:00.000",
            "2025-03-01T23:59:59.000" },
    };
    for (const RangeCase &c : cases) {
        SCOPED_TRACE(c.name);
        at(c.now);
        const auto range = ExecutionAiExecutor::_getDateRange(c.timeframe);
        ASSERT_TRUE(range.has_value());
        EXPECT_EQ(range->startText(), QLatin1String(c.start));
        EXPECT_EQ(range->endText(), QLatin1String(c.end));
    }
}

TEST_F(PeriodTest, AllTimeHasNoRangeAndNoCondition)
{
    at(QDateTime(QDate(2025, 4, 1), QTime(9, 0)));
    EXPECT_FALSE(ExecutionAiExecutor::_getDateRange(AiTimeframe::allTime).has_value());
    const AiPeriodFilter filter = ExecutionAiExecutor::_getPeriodFilter(AiTimeframe::allTime, QStringLiteral("i.date"));
    EXPECT_TRUE(filter.sql.isEmpty());
    EXPECT_TRUE(filter.values.isEmpty());
}

TEST_F(PeriodTest, PeriodConditionBindsItsInstants)
{
    at(QDateTime(QDate(2025, 4, 1), QTime(9, 0)));
    const AiPeriodFilter filter = ExecutionAiExecutor::_getPeriodFilter(AiTimeframe::today, QStringLiteral("i.date"));
    // The fragment opens with AND, so it has to follow an existing WHERE condition. Both bounds
    // are inclusive, and the values stand in the order of the placeholders, start before end.
    EXPECT_EQ(filter.sql, QStringLiteral(" AND i.date >= ? AND i.date <= ?"));
    EXPECT_EQ(filter.values,
        QVariantList({ QStringLiteral("2025-04-01T00:00:00.000"), QStringLiteral("2025-04-01T23:59:59.000") }));
}

// The day condition selects exactly the stored dates a LIKE on the day's prefix selects,
// however their time is written, on a day ending in 9 as well.
TEST_F(PeriodTest, DayConditionSelectsWhatThePrefixSelects)
{
    sqlite::DatabaseFactory::installNative();
    auto db = sqlite::DatabaseFactory::open(tempPath(QStringLiteral("days.db")));
    db->exec(QStringLiteral("CREATE TABLE t (date TEXT NOT NULL)"));
    // Five texts carry the prefix of the 29th, among them a bare date, one with a space before the
    // time and one with a stray x. Others sit just outside: 2026-03-2: sorts after everything that
    // starts with 2026-03-29, because the colon follows 9 in ASCII, and 2026-03-3 and 2026-03-32
    // lie on either side of the 31st.
    for (const char *date : { "2026-03-29", "2026-03-29T00:00:00.000", "2026-03-29 18:30", "2026-03-29T23:59:59.999",
             "2026-03-29x", "2026-03-28T23:59:59.999", "2026-03-2:", "2026-03-30T00:00:00.000", "2026-03-31",
             "2026-03-31T12:00:00", "2026-03-3", "2026-03-32", "2026-04-01T00:00:00.000" })
        db->execute(QStringLiteral("INSERT INTO t VALUES (?)"), { QString::fromUtf8(date) });
    for (const QDate &day : { QDate(2026, 3, 29), QDate(2026, 3, 31) }) {
        SCOPED_TRACE(day.toString(Qt::ISODate).toStdString());
        const AiPeriodFilter filter = aiDayFilter(day, QStringLiteral("date"));
        // WHERE 1 holds for all rows and gives the fragment's leading AND something to follow; the
        // ordering makes two result lists comparable.
        const auto dates = [&db](const QString &where, const QVariantList &values) {
            QStringList found;
            for (const sqlite::Row &row : db->select(
                     QStringLiteral("SELECT date FROM t WHERE 1") + where + QStringLiteral(" ORDER BY date"), values))
                found << row.value(0).toString();
            return found;
        };
        const QStringList byPrefix
            = dates(QStringLiteral(" AND date LIKE ?"), { QString(day.toString(Qt::ISODate) + QLatin1Char('%')) });
        EXPECT_EQ(dates(filter.sql, filter.values), byPrefix);
        // Two empty lists would be equal as well, so the number is checked too: five texts start
        // with 2026-03-29 and two with 2026-03-31.
        EXPECT_EQ(byPrefix.size(), day.day() == 29 ? 5 : 2);
    }
}

TEST(TimeframeLabel, EveryTimeframeInEveryLanguage)
{
    struct LabelCase
    {
        AiTimeframe timeframe;
        const char *english;
        const char *hindi;
        const char *hinglish;
    };
    // Most labels are possessives because a noun follows them in a title, as in Today's Sales.
    const LabelCase cases[] = {
        { AiTimeframe::today, "Today's", "आज की", "Aaj Ka" },
        { AiTimeframe::yesterday, "Yesterday's", "कल की", "Kal Ka" },
        { AiTimeframe::thisWeek, "This Week's", "इस हफ्ते की", "Is Hafte Ka" },
        { AiTimeframe::thisMonth, "This Month's", "इस महीने की", "Is Mahine Ka" },
        { AiTimeframe::allTime, "All Time", "कुल", "All Time" },
    };
    for (const LabelCase &c : cases) {
        SCOPED_TRACE(c.english);
        EXPECT_EQ(
            ExecutionAiExecutor::_getTimeframeLabel(c.timeframe, AiLanguage::english), QString::fromUtf8(c.english));
        EXPECT_EQ(ExecutionAiExecutor::_getTimeframeLabel(c.timeframe, AiLanguage::hindi), QString::fromUtf8(c.hindi));
        EXPECT_EQ(
            ExecutionAiExecutor::_getTimeframeLabel(c.timeframe, AiLanguage::hinglish), QString::fromUtf8(c.hinglish));
    }
}

TEST(AiText, MissingFormsFallBackToEnglish)
{
    constexpr AiText three { "Sales", "बिक्री", "Bikri" };
    // The Hinglish form left out here falls back to English, not to the Hindi form beside it.
    constexpr AiText two { "Sales", "बिक्री" };
    constexpr AiText one { "GST" };
    EXPECT_EQ(three.in(AiLanguage::hinglish), QStringLiteral("Bikri"));
    EXPECT_EQ(two.in(AiLanguage::hinglish), QStringLiteral("Sales"));
    EXPECT_EQ(two.in(AiLanguage::hindi), QStringLiteral("बिक्री"));
    EXPECT_EQ(one.in(AiLanguage::hindi), QStringLiteral("GST"));
}

TEST(AnswerReads, NullsReadAsZeroOrTheFallback)
{
    // An invalid QVariant and one holding nullptr are two ways for a value to be absent, and both
    // read as 0. Text that is no number does the same, so a sum over such values still works.
    EXPECT_EQ(realOf(QVariant()), 0.0);
    EXPECT_EQ(realOf(QVariant::fromValue(nullptr)), 0.0);
    EXPECT_EQ(realOf(QVariant(qint64(12))), 12.0);
    EXPECT_EQ(realOf(QVariant(QStringLiteral("abc"))), 0.0);
    EXPECT_EQ(countOf(QVariant()), 0);
    EXPECT_EQ(countOf(QVariant(qint64(7))), 7);
    EXPECT_EQ(textOf(QVariant(), QStringLiteral("Customer")), QStringLiteral("Customer"));
    EXPECT_EQ(textOf(QVariant(QStringLiteral("Ravi")), QStringLiteral("Customer")), QStringLiteral("Ravi"));
}

} // namespace
} // namespace tarvello
