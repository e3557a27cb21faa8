// ISO date text in and out.
#include "core/utils/date_text.h"

#include "support/test_support.h"

using namespace tarvello;

TEST(DateText, WritesLocalIsoWithMilliseconds)
{
    const QDateTime at(QDate(2026, 4, 1), QTime(9, 5, 7, 42));
    EXPECT_EQ(isoDateTimeText(at), QStringLiteral("2026-04-01T09:05:07.042"));
    EXPECT_EQ(isoDateText(QDate(2026, 4, 1)), QStringLiteral("2026-04-01"));
}

TEST(DateText, ReadsTheFormsStoredTextTakes)
{
    const struct
    {
        const char *text;
        bool valid;
        int day;
        int hour;
    } cases[] = {
        { "2026-04-01", true, 1, 0 },
        { "2026-04-01T23:59:59.5", true, 1, 23 },
        { "2026-04-01 10:30", true, 1, 10 },
        { "2026-04-01T10:30:00.123456", true, 1, 10 },
        { "2026-02-30", false, 0, 0 },
        { "2026-13-01", false, 0, 0 },
        { "2026-04-01T25:00", false, 0, 0 },
        { "", false, 0, 0 },
        { "01/04/2026", false, 0, 0 },
    };
    for (const auto &c : cases) {
        const auto parsed = parseIsoDateTime(QString::fromLatin1(c.text));
        ASSERT_EQ(parsed.has_value(), c.valid) << c.text;
        if (parsed) {
            EXPECT_EQ(parsed->date().day(), c.day) << c.text;
            EXPECT_EQ(parsed->time().hour(), c.hour) << c.text;
        }
    }
}

TEST(DateText, ZonedTextIsConvertedToLocal)
{
    const auto parsed = parseIsoDateTime(QStringLiteral("2026-04-01T00:00:00Z"));
    ASSERT_TRUE(parsed.has_value());
    EXPECT_EQ(parsed->toUTC(), QDateTime(QDate(2026, 4, 1), QTime(0, 0), Qt::UTC));
}

TEST(DateText, ShownDatesAreEnglishWhateverTheSystemLocale)
{
    const QLocale before;
    QLocale::setDefault(QLocale(QLocale::Hindi, QLocale::India));
    EXPECT_EQ(englishDateText(QDate(2025, 1, 5)), QStringLiteral("05 Jan 2025"));
    EXPECT_EQ(englishDateText(QDate(2026, 12, 31), u"dd MMM yy"), QStringLiteral("31 Dec 26"));
    EXPECT_EQ(englishDateTimeText(QDateTime(QDate(2026, 3, 9), QTime(14, 5)), u"dd MMM yyyy, hh:mm AP"),
        QStringLiteral("09 Mar 2026, 02:05 PM"));
    EXPECT_EQ(englishDateText(QDate()), QString());
    QLocale::setDefault(before);
}
