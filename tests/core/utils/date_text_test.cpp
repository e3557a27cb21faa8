// ISO date text in and out.
#include "core/utils/date_text.h"

#include "support/test_support.h"

#include <QtCore/QRegularExpression>

using namespace tarvello;

// Checks ISO text written from dates, the same text read back, and the English dates shown to
// people. Reading is tested twice: against a table of fixed answers, and against a regular
// expression that serves as a slower reference for the parser. Zoned text is left out of that
// comparison and has its own test. The last test changes the process-wide default locale and has
// to put it back.
TEST(DateText, WritesLocalIsoWithMilliseconds)
{
    // With no zone given, this is local time. The 42 milliseconds must print as ".042", padded to
    // three digits.
    const QDateTime at(QDate(2026, 4, 1), QTime(9, 5, 7, 42));
    EXPECT_EQ(isoDateTimeText(at), QStringLiteral("2026-04-01T09:05:07.042"));
    EXPECT_EQ(isoDateText(QDate(2026, 4, 1)), QStringLiteral("2026-04-01"));
}

TEST(DateText, ReadsTheFormsStoredTextTakes)
{
    const struct
    {
        const char *text;
        // When false, the parser must return nothing, and the day and hour beside it are not
        // looked at.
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
        // Stops the test on a mismatch, so the dereferences below are reached only when a value
        // was both expected and returned.
        ASSERT_EQ(parsed.has_value(), c.valid) << c.text;
        if (parsed) {
            EXPECT_EQ(parsed->date().day(), c.day) << c.text;
            EXPECT_EQ(parsed->time().hour(), c.hour) << c.text;
        }
    }
}

// The stored forms are read by hand; every text must read as the general pattern reads it.
TEST(DateText, TheStoredFormReadsAsTheGeneralPatternDoes)
{
    // Groups 1 to 3 hold the date, 4 to 6 the time, 7 the fraction and 8 the zone. The time, its
    // seconds and the fraction are optional, and the fraction may follow a dot or a comma.
    static const QRegularExpression general(QStringLiteral("^\\s*(\\d{4})-(\\d{2})-(\\d{2})"
                                                           "(?:[T ](\\d{2}):(\\d{2})(?::(\\d{2})(?:[.,](\\d{1,9}))?)?)?"
                                                           "\\s*(Z|[+-]\\d{2}:?\\d{2})?\\s*$"));
    const char *const texts[] = { "2026-04-01", "2026-04-01T09:05", "2026-04-01 09:05:07", "2026-04-01T09:05:07.042",
        "2026-04-01T09:05:07,5", "2026-04-01T09:05:07.123456789", "2026-04-01T09:05:07.1234567890",
        "2026-04-01T09:05:07.", "2026-04-01T09:05:07.04x", "2026-04-01X09:05", "2026-04-01T9:05:07", "2026-4-01",
        "2026-04-01T24:00", "2026-04-01T23:60", "2026-04-01T23:59:60", "0000-01-01", "2024-02-29", "2025-02-29",
        "2026-04-01T09:05Z", "2026-04-01T09:05:07+05:30", " 2026-04-01", "2026-04-01 ", "2026-04-01T09-05", "20260401",
        "2026-04-01T09:05:07.000" };
    for (const char *text : texts) {
        const QString value = QString::fromLatin1(text);
        const auto parsed = parseIsoDateTime(value);
        const QRegularExpressionMatch m = general.match(value);
        // The shape itself is wrong, so the parser must refuse too. A ten-digit fraction ends up
        // here because the pattern takes at most nine digits.
        if (!m.hasMatch()) {
            EXPECT_FALSE(parsed) << text;
            continue;
        }
        if (!m.captured(8).isEmpty())
            continue; // zoned text converts to local time; the next test covers it
        const QDate date(m.captured(1).toInt(), m.captured(2).toInt(), m.captured(3).toInt());
        // Missing groups are empty and read as 0, so a bare date means midnight. The fraction is
        // padded, then cut to milliseconds: "5" becomes "500", "042" stays 42 and "123456789"
        // becomes 123, without rounding.
        const QTime time(m.captured(4).toInt(), m.captured(5).toInt(), m.captured(6).toInt(),
            m.captured(7).leftJustified(3, QLatin1Char('0')).left(3).toInt());
        // The shape is right but the value does not exist, as with 2025-02-29, 24:00, second 60 or
        // year 0, which QDate does not have.
        if (!date.isValid() || !time.isValid()) {
            EXPECT_FALSE(parsed) << text;
            continue;
        }
        ASSERT_TRUE(parsed) << text;
        EXPECT_EQ(*parsed, QDateTime(date, time)) << text;
    }
}

TEST(DateText, ZonedTextIsConvertedToLocal)
{
    const auto parsed = parseIsoDateTime(QStringLiteral("2026-04-01T00:00:00Z"));
    ASSERT_TRUE(parsed.has_value());
    // Comparing in UTC keeps the test independent of the time zone of the machine it runs on.
    EXPECT_EQ(parsed->toUTC(), QDateTime(QDate(2026, 4, 1), QTime(0, 0), Qt::UTC));
}

TEST(DateText, ShownDatesAreEnglishWhateverTheSystemLocale)
{
    // A default-constructed QLocale takes the current default, which the end of the test restores.
    const QLocale before;
    // Under a Hindi default, month names taken from the default locale would not come out in
    // English.
    QLocale::setDefault(QLocale(QLocale::Hindi, QLocale::India));
    EXPECT_EQ(englishDateText(QDate(2025, 1, 5)), QStringLiteral("05 Jan 2025"));
    EXPECT_EQ(englishDateText(QDate(2026, 12, 31), u"dd MMM yy"), QStringLiteral("31 Dec 26"));
    EXPECT_EQ(englishDateTimeText(QDateTime(QDate(2026, 3, 9), QTime(14, 5)), u"dd MMM yyyy, hh:mm AP"),
        QStringLiteral("09 Mar 2026, 02:05 PM"));
    EXPECT_EQ(englishDateText(QDate()), QString());
    // The default locale is shared by the whole process, so leaving Hindi set would leak into
    // later tests.
    QLocale::setDefault(before);
}
