// The small rules of the backup file: check digits, the time rule, how numbers and stored
// values are written, and how text in number columns is read.
#include "features/backup/data/backup_json_writer.h"
#include "features/backup/data/backup_parallel_sink.h"
#include "features/backup/data/backup_row_fields.h"
#include "features/backup/data/zip_packaging_service.h"

#include "core/platform/clock.h"
#include "core/platform/platform_services.h"
#include "core/utils/date_text.h"
#include "support/test_support.h"

#include <QtCore/QTimeZone>

#include <gtest/gtest.h>

#include <cmath>
#include <ctime>
#include <limits>

using namespace tarvello;

namespace {

// Runs the given calls on a writer and returns the text they made. The writer hands its output to
// the callback in chunks, so `flush()` has to come before the return; text the writer still held
// back would otherwise be absent from the comparison.
QByteArray written(const std::function<void(BackupJsonWriter &)> &write)
{
    QByteArray text;
    BackupJsonWriter out([&](QByteArrayView chunk) { text.append(chunk); });
    write(out);
    out.flush();
    return text;
}

class ZipPackagingRulesTest : public test::PlatformTest
{
protected:
    // The zone is fixed before the first test because `kNow` and the dates without an offset are
    // local times. `tzset()` makes the C library take up the changed variable.
    static void SetUpTestSuite()
    {
        qputenv("TZ", "Asia/Kolkata");
        tzset();
    }
    // The manual clock goes in after the base class has done its own setup, so nothing done there
    // can replace it. Code that asks for the present time then gets `kNow`, which the time rule
    // falls back to.
    void SetUp() override
    {
        PlatformTest::SetUp();
        platform::setClock(std::make_shared<ManualClock>(kNow));
    }

    const QDateTime kNow { QDate(2026, 4, 1), QTime(10, 0) };
};

} // namespace

// Twelve digits are weighted 1, 3, 1, 3 and so on from the left, and the check digit fills the sum
// up to a multiple of ten. For 200000000101 that is 2 + 3 + 3 = 8, hence 2. Short input is padded
// on the left, which matters for the weights: 12345 gives 3 + 2 + 9 + 4 + 15 = 33, hence 7. A sum
// that is already a multiple of ten gives 0, as with 130 for 890123456789 and 0 for empty text.
TEST_F(ZipPackagingRulesTest, Ean13CheckDigits)
{
    const struct
    {
        const char *digits;
        int check;
    } cases[] = {
        { "200000000101", 2 }, { "200000000102", 9 }, { "200000000103", 6 }, { "12345", 7 }, // read as 000000012345
        { "890123456789", 0 }, { "", 0 },
        { "2000000001x1", 2 }, // a character that is no digit counts 0, like the "0" it replaces
        { "200000000101999", 2 }, // characters after the twelfth are ignored
    };
    for (const auto &c : cases)
        EXPECT_EQ(ZipPackagingService::calculateEan13CheckDigit(QString::fromLatin1(c.digits)), c.check) << c.digits;
}

TEST_F(ZipPackagingRulesTest, TimeRule)
{
    const qint64 now = kNow.toSecsSinceEpoch();
    const qint64 localMorning = QDateTime(QDate(2024, 1, 15), QTime(10, 30)).toSecsSinceEpoch();
    // Stops here if the zone did not take effect, since the local cases below would then fail for
    // a reason that has nothing to do with the rule.
    ASSERT_EQ(localMorning, 1705294800) << "10:30 in India is 05:00 UTC";
    // Text without an offset is local time and a bare date is local midnight, while `Z` or an
    // offset fixes the instant: midnight at -02:00 is 02:00 UTC, three hours before
    // `localMorning`. Null and unreadable values give `now`. An impossible day such as 30 February
    // is refused, not rolled over into March.
    const struct
    {
        QVariant stored;
        qint64 seconds;
    } cases[] = {
        { QVariant(), now }, { QVariant(qint64(1700000000)), 1700000000 },
        { QVariant(qint64(10000000000LL)), 10000000000LL }, // the largest seconds
        { QVariant(qint64(1700000000123LL)), 1700000000 }, // milliseconds, remainder dropped
        { QVariant(qint64(-5)), -5 }, { QVariant(QStringLiteral("2024-01-15T10:30:00.000")), localMorning },
        { QVariant(QStringLiteral("2024-01-15 10:30")), localMorning },
        { QVariant(QStringLiteral("2024-01-15")), localMorning - (10 * 3600 + 30 * 60) },
        { QVariant(QStringLiteral("2024-01-15T05:00:00Z")), localMorning },
        { QVariant(QStringLiteral("2024-01-15T10:30:00+05:30")), localMorning },
        { QVariant(QStringLiteral("2024-01-15T00:00:00-02:00")), 1705284000 },
        { QVariant(QStringLiteral("1969-12-31T23:59:59.500Z")), 0 }, // toward zero
        { QVariant(QStringLiteral("yesterday")), now }, { QVariant(QStringLiteral("2024-02-30")), now },
        { QVariant(1700000000.5), now }, // a real is read as text, which is no date
    };
    for (const auto &c : cases)
        EXPECT_EQ(ZipPackagingService::_parseUnixSeconds(c.stored), c.seconds) << c.stored.toString().toStdString();
}

TEST_F(ZipPackagingRulesTest, RealsAreShortestWithAFractionOrExponent)
{
    // The fraction or exponent is what tells a reader that 5.0 was a real and not the integer 5.
    // Otherwise the digits are the fewest that give the same double back, which for 0.1 + 0.2
    // takes seventeen.
    const struct
    {
        double value;
        const char *json;
    } cases[] = {
        { 5.0, "5.0" },
        { 0.1, "0.1" },
        { 1e-7, "1e-7" },
        { 1200.0, "1200.0" },
        { -0.0, "-0.0" },
        { 12.345678901234567, "12.345678901234567" },
        { 1e21, "1e+21" },
        { 0.1 + 0.2, "0.30000000000000004" },
    };
    for (const auto &c : cases) {
        EXPECT_EQ(written([&](BackupJsonWriter &out) { out.real(c.value); }), QByteArray(c.json)) << c.json;
        // Minus zero equals zero in this comparison, so its sign is checked by the text comparison
        // above alone.
        EXPECT_EQ(std::strtod(c.json, nullptr), c.value) << "reads back the same double";
    }
    EXPECT_EQ(written([](BackupJsonWriter &out) { out.integer(5); }), QByteArray("5"));
}

TEST_F(ZipPackagingRulesTest, CompactUtf8WithEscapes)
{
    // The calls give no commas or colons; the writer places them itself. Text outside ASCII stays
    // as UTF-8, and a lone surrogate, which UTF-8 cannot express, becomes the replacement
    // character EF BF BD.
    const QByteArray text = written([](BackupJsonWriter &out) {
        out.beginObject();
        out.key(std::string_view("a"));
        out.beginArray();
        out.text(u"say \"hi\"\\\n\t\x01");
        out.text(QStringLiteral("₹ दवा 😀"));
        out.text(QString(QChar(0xD800))); // a lone surrogate
        out.null();
        out.boolean(false);
        out.endArray();
        out.key(std::string_view("b"));
        out.beginObject();
        out.endObject();
        out.endObject();
    });
    EXPECT_EQ(text,
        QByteArray("{\"a\":[\"say \\\"hi\\\"\\\\\\n\\t\\u0001\",\"") + QStringLiteral("₹ दवा 😀").toUtf8()
            + "\",\"\xEF\xBF\xBD\",null,false],\"b\":{}}");
}

// Integer 7, real 7.0 and text "7" must stay three different things in the file. JSON has no bytes
// and no infinity, so a blob becomes an object with one `base64` key and infinity becomes a
// string.
TEST_F(ZipPackagingRulesTest, StoredValuesKeepTheirType)
{
    const QByteArray text = written([](BackupJsonWriter &out) {
        out.beginArray();
        out.storedValue(QVariant(qint64(7)));
        out.storedValue(QVariant(7.0));
        out.storedValue(QVariant(QStringLiteral("7")));
        out.storedValue(QVariant());
        // The length is given because the first byte is zero and would otherwise end the data at
        // once.
        out.storedValue(QVariant(QByteArray("\x00\xFF", 2)));
        out.storedValue(QVariant(std::numeric_limits<double>::infinity()));
        out.endArray();
    });
    EXPECT_EQ(text, QByteArray("[7,7.0,\"7\",null,{\"base64\":\"AP8=\"},\"Infinity\"]"));
}

TEST_F(ZipPackagingRulesTest, NumbersWrittenAsTextReadAsNumbers)
{
    // No number and malformed are separate answers: null has no number but is not malformed. A
    // blob is malformed even when its bytes spell digits, and so is `nan`, though many number
    // parsers accept it.
    const struct
    {
        QVariant stored;
        std::optional<double> number;
        bool malformed;
    } cases[] = {
        { QVariant(QStringLiteral("12.50")), 12.5, false },
        { QVariant(QStringLiteral(" 7 ")), 7.0, false },
        { QVariant(QStringLiteral("-1e3")), -1000.0, false },
        { QVariant(QStringLiteral("+2")), 2.0, false },
        { QVariant(QStringLiteral("abc")), std::nullopt, true },
        { QVariant(QStringLiteral("12,50")), std::nullopt, true },
        { QVariant(QStringLiteral("")), std::nullopt, true },
        { QVariant(QStringLiteral("nan")), std::nullopt, true },
        { QVariant(QByteArray("12")), std::nullopt, true },
        { QVariant(qint64(3)), 3.0, false },
        { QVariant(2.5), 2.5, false },
        { QVariant(), std::nullopt, false },
    };
    for (const auto &c : cases) {
        // Reset for each case, so a true left by an earlier row cannot stand in for one this call
        // should set.
        bool malformed = false;
        EXPECT_EQ(backup::asNumber(c.stored, &malformed), c.number) << c.stored.toString().toStdString();
        EXPECT_EQ(malformed, c.malformed) << c.stored.toString().toStdString();
    }
}

TEST_F(ZipPackagingRulesTest, WhatCountsAsCarriedUnchanged)
{
    using backup::carriesUnchanged;
    using backup::Written;
    // A value counts as carried if the written form alone is enough to get the stored one back.
    // Letter case and the difference between number and text both matter.
    EXPECT_TRUE(carriesUnchanged(QVariant(QStringLiteral("Cash")), Written(QStringLiteral("Cash"))));
    EXPECT_FALSE(carriesUnchanged(QVariant(QStringLiteral("Cash")), Written(QStringLiteral("CASH"))));
    EXPECT_FALSE(carriesUnchanged(QVariant(qint64(5)), Written(QStringLiteral("5"))));
    EXPECT_TRUE(carriesUnchanged(QVariant(qint64(5)), Written(5.0)));
    // The number is equal but the spelling with its last zero is lost.
    EXPECT_FALSE(carriesUnchanged(QVariant(QStringLiteral("12.50")), Written(12.5)));
    // 9007199254740993 is 2^53 + 1, which no double can hold. Converting it to double before
    // comparing would round it to the written value and wrongly call the two equal.
    EXPECT_FALSE(carriesUnchanged(QVariant(qint64(9007199254740993LL)), Written(9007199254740992.0)));
    EXPECT_TRUE(carriesUnchanged(QVariant(qint64(1)), Written(true)));
    EXPECT_FALSE(carriesUnchanged(QVariant(), Written(true)));
    EXPECT_FALSE(carriesUnchanged(QVariant(qint64(2)), Written(false)));
    EXPECT_TRUE(carriesUnchanged(QVariant(), Written()));
    // A null `QString` still counts as written text, unlike a `Written` made without a value.
    EXPECT_FALSE(carriesUnchanged(QVariant(), Written(QString())));
    EXPECT_TRUE(carriesUnchanged(QVariant(qint64(1700000000)), Written(qint64(1700000000))));
    EXPECT_FALSE(carriesUnchanged(QVariant(qint64(1700000000000LL)), Written(qint64(1700000000))));
}

// The time rule reads the stored form by hand and asks the zone once per local hour; it
// must agree with the general reader everywhere, also in the hours a zone changes its
// offset (and in the hour that does not exist).
TEST_F(ZipPackagingRulesTest, TimeRuleAgreesWithTheGeneralReaderAcrossDaylightSaving)
{
    // In London the hour from 01:00 does not exist on 31 March 2024 and comes twice on 27 October.
    qputenv("TZ", "Europe/London");
    tzset();
    // One rule object serves all the days below, so an answer it kept from one hour would show up
    // if used for another. Its argument is the fallback, which is why unreadable text is expected
    // to give 0.
    backup::TimeRule rule(0);
    int compared = 0;
    for (const QDate &day : { QDate(2024, 3, 30), QDate(2024, 3, 31), QDate(2024, 10, 27), QDate(2024, 10, 28) }) {
        for (int hour = 0; hour < 24; ++hour) {
            for (const char *rest : { ":00:00.000", ":30:15.5", ":59:59.999999", ":05" }) {
                const QString text = day.toString(Qt::ISODate)
                    + QStringLiteral("T%1").arg(hour, 2, 10, QLatin1Char('0')) + QString::fromLatin1(rest);
                const std::optional<QDateTime> general = parseIsoDateTime(text);
                ASSERT_TRUE(general) << text.toStdString();
                EXPECT_EQ(rule.seconds(QVariant(text)), general->toMSecsSinceEpoch() / 1000) << text.toStdString();
                ++compared;
            }
        }
    }
    // Unusual spellings, some of them unreadable. Both readers must accept the same ones, so where
    // the general reader gives nothing the rule must give its fallback.
    for (const char *text : { "2024-03-31", "2024-03-31 01:30", "2024-03-31T01:30:00,25", "2024-13-01",
             "2024-03-31T1:30", "2024-03-31T01:30:00.1234567890", " 2024-03-31", "2024-03-31T01:30:00Z" }) {
        const std::optional<QDateTime> general = parseIsoDateTime(QString::fromLatin1(text));
        EXPECT_EQ(rule.seconds(QVariant(QString::fromLatin1(text))), general ? general->toMSecsSinceEpoch() / 1000 : 0)
            << text;
    }
    // The variable holds for the whole process and the suite setup does not run again, so later
    // tests need the zone put back.
    qputenv("TZ", "Asia/Kolkata");
    tzset();
    // Four days of 24 hours with four endings each.
    EXPECT_EQ(compared, 384);
}

TEST(ParallelSinkTest, EveryConsumerSeesEveryChunkInOrderAndErrorsComeBack)
{
    QByteArray first;
    QByteArray second;
    {
        backup::ParallelSink sink({ [&](QByteArrayView chunk) { first.append(chunk); },
            [&](QByteArrayView chunk) { second.append(chunk); } });
        // The chunks are numbered, so a lost, doubled or swapped one changes the joined text.
        for (int i = 0; i < 1000; ++i)
            sink.write(QByteArray(QByteArray::number(i) + ','));
        sink.finish();
    }
    QByteArray expected;
    for (int i = 0; i < 1000; ++i)
        expected += QByteArray::number(i) + ',';
    EXPECT_EQ(first, expected);
    EXPECT_EQ(second, expected);

    int seen = 0;
    // The third chunk throws. The writes that follow must not throw themselves; the error is kept
    // and comes out of `finish()`.
    backup::ParallelSink failing({ [&](QByteArrayView) {
        if (++seen == 3)
            throw std::runtime_error("disk full");
    } });
    for (int i = 0; i < 100; ++i)
        failing.write("x");
    EXPECT_THROW(failing.finish(), std::runtime_error);
    EXPECT_EQ(seen, 3) << "no more work once a chunk failed";
}
