// The value rules that registers and writers read stored values through.
#include "features/reports/services/compliance_reports_service.h"

#include "compliance_service_fixture.h"

#include <QtCore/QTimeZone>

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

namespace tarvello::test {
namespace {

using Service = ComplianceReportsService;

// No zone is passed, so Qt takes the value as local time, which is how stored dates without a zone
// are expected to read. The time defaults to midnight.
QDateTime local(int y, int m, int d, int h = 0, int min = 0, int s = 0, int ms = 0)
{
    return QDateTime(QDate(y, m, d), QTime(h, min, s, ms));
}

TEST(ComplianceValueRules, DatesReadOnlyWhenTheyExist)
{
    // Year-first text follows the ISO forms; text split by slashes, dots or dashes with the year
    // last is read day first. So "01/04/2025" is 1 April, and "12/31/2024" fails because there is
    // no month 31; it is not retried month first. Digits beyond milliseconds are cut, .123456 to
    // 123. An expected nullopt means that the text must be refused.
    const struct
    {
        const char *text;
        std::optional<QDateTime> expected;
    } cases[] = {
        { "2024-02-29", local(2024, 2, 29) },
        { "2024-02-30", std::nullopt }, // never rolled into March
        { "2023-02-29", std::nullopt },
        { "2025-04-01T10:30:00", local(2025, 4, 1, 10, 30) },
        { "2025-04-01 10:30", local(2025, 4, 1, 10, 30) },
        { "2026-04-01T09:05:07.123", local(2026, 4, 1, 9, 5, 7, 123) },
        { "2026-04-01T09:05:07.123456", local(2026, 4, 1, 9, 5, 7, 123) },
        { "20250401", local(2025, 4, 1) },
        { "20250401T103000", local(2025, 4, 1, 10, 30) },
        { "20240230", std::nullopt }, // the basic form is no way round the calendar
        { "2025-04-01T25:00", std::nullopt },
        { "2025-04-01T10:61", std::nullopt },
        { "  2025-04-01  ", local(2025, 4, 1) },
        { "01/04/2025", local(2025, 4, 1) },
        { "1.4.2025", local(2025, 4, 1) },
        { "31-12-2024", local(2024, 12, 31) },
        { "04/31/2025", std::nullopt },
        { "12/31/2024", std::nullopt },
        { "2025/04/01", std::nullopt },
        { "29/02/2023", std::nullopt },
        { "01/04", std::nullopt },
        { "01/04/2025/1", std::nullopt },
        { "01/+4/2025", std::nullopt },
        { "01 / 04 / 2025", std::nullopt },
        { "aa/bb/cccc", std::nullopt },
        { "99999999999/1/2025", std::nullopt },
        { "yesterday", std::nullopt },
        { "", std::nullopt },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.text);
        const auto parsed = Service::date(QString::fromLatin1(c.text));
        // Fatal on purpose: going on with a parsed date where none is expected would dereference
        // an empty optional.
        ASSERT_EQ(parsed.has_value(), c.expected.has_value());
        if (parsed) {
            EXPECT_EQ(*parsed, *c.expected);
        }
    }
}

TEST(ComplianceValueRules, ZonedDatesKeepTheirInstantAndZone)
{
    const auto utc = Service::date(QStringLiteral("2025-04-01T10:30:00Z"));
    ASSERT_TRUE(utc);
    EXPECT_EQ(*utc, QDateTime(QDate(2025, 4, 1), QTime(10, 30), QTimeZone::utc()));
    // QDateTime's == compares instants only, so the offset needs its own check.
    EXPECT_EQ(utc->offsetFromUtc(), 0);

    const auto india = Service::date(QStringLiteral("2025-04-01T16:00:00+05:30"));
    ASSERT_TRUE(india);
    // 16:00 at +05:30 is 10:30 UTC, so the two are equal although their offsets differ.
    EXPECT_EQ(*india, *utc);
    // 5.5 hours x 3600 = 19800 seconds.
    EXPECT_EQ(india->offsetFromUtc(), 19800);
    EXPECT_EQ(Service::date(QStringLiteral("20250401T160000+0530")), india);
}

TEST(ComplianceValueRules, DatesOfAnyStoredKind)
{
    EXPECT_EQ(Service::date(JsonMap("01/04/2025")), local(2025, 4, 1));
    // An integer is read through its digits, as the basic form yyyyMMdd, and not as a timestamp.
    EXPECT_EQ(Service::date(JsonMap(20250401)), local(2025, 4, 1));
    EXPECT_FALSE(Service::date(JsonMap(nullptr)));
    EXPECT_FALSE(Service::date(JsonMap(true)));
    EXPECT_FALSE(Service::date(JsonMap::object()));
}

// Builds a register row. The taxable value is the same in each one, so a search for it matches
// them all.
JsonMap row(const char *number, const char *date, const char *category = "B2C")
{
    JsonMap map = JsonMap::object();
    map["invoice_number"] = number;
    // A null pointer must become JSON null here, because building a JSON string from it is
    // undefined; it also keeps "no date" apart from an empty date text.
    map["invoice_date"] = date == nullptr ? JsonMap(nullptr) : JsonMap(date);
    map["category"] = category;
    map["taxable"] = 100.5;
    return map;
}

// Lists the invoice numbers in row order, so comparing the lists also checks that filter keeps the
// order.
QStringList numbers(const Service::Rows &rows)
{
    QStringList list;
    for (const JsonMap &r : rows)
        list.append(QString::fromStdString(r["invoice_number"].get<std::string>()));
    return list;
}

TEST(ComplianceValueRules, FilterKeepsUndatedRowsOnlyWithoutBounds)
{
    // Two rows have a readable date; B, C and D are undated through empty text, null and text that
    // does not parse.
    const Service::Rows rows = { row("A", "2025-04-01T00:00:00"), row("B", ""), row("C", nullptr),
        row("D", "not a date"), row("E", "2025-04-30T23:59:59") };
    EXPECT_EQ(numbers(Service::filter(rows, QStringLiteral("invoice_date"))), texts({ "A", "B", "C", "D", "E" }));
    // One bound is enough to drop the undated rows, even when the lower one is open.
    EXPECT_EQ(numbers(Service::filter(rows, QStringLiteral("invoice_date"), std::nullopt, local(2025, 5, 1))),
        texts({ "A", "E" }));
    // A key that no row has makes all of them undated, so a bound leaves nothing.
    EXPECT_EQ(numbers(Service::filter(rows, QStringLiteral("missing_key"), local(2025, 1, 1))), QStringList());
    EXPECT_EQ(rows.size(), 5u); // the input is not changed
}

TEST(ComplianceValueRules, FilterBoundsAreInclusiveToTheMillisecond)
{
    // The upper bound is an exact instant, not widened to the end of its second or day:
    // 23:59:59.001 falls outside 23:59:59. The day-first row passes because stored text is parsed
    // before it is compared.
    const Service::Rows rows = { row("before", "2025-03-31T23:59:59.999"), row("from", "2025-04-01T00:00:00"),
        row("to", "2025-04-30T23:59:59"), row("after", "2025-04-30T23:59:59.001"), row("dayfirst", "15/04/2025") };
    EXPECT_EQ(numbers(Service::filter(
                  rows, QStringLiteral("invoice_date"), local(2025, 4, 1), local(2025, 4, 30, 23, 59, 59))),
        texts({ "from", "to", "dayfirst" }));
}

TEST(ComplianceValueRules, FilterQueryIsTrimmedAndIgnoresCase)
{
    const Service::Rows rows
        = { row("INV-b2b-7", "", "B2C"), row("INV-2", "", "B2B"), row("INV-3", "", "B2C"), row("INV-4", "", "") };
    // With no date key and no bounds only the query filters. The first row matches through its
    // invoice number and the second through its category, so the search covers more than one
    // field.
    EXPECT_EQ(numbers(Service::filter(rows, QString(), std::nullopt, std::nullopt, QStringLiteral("  B2B \t"))),
        texts({ "INV-b2b-7", "INV-2" }));
    // Numbers are searched in their plain text form.
    EXPECT_EQ(Service::filter(rows, QString(), std::nullopt, std::nullopt, QStringLiteral("100.5")).size(), 4u);
    // Blanks alone trim to an empty query, which filters nothing.
    EXPECT_EQ(Service::filter(rows, QString(), std::nullopt, std::nullopt, QStringLiteral("   ")).size(), 4u);
}

TEST(ComplianceValueRules, PostedSales)
{
    // Status is compared trimmed and without case, so " Draft " counts as a draft. A sale also
    // stops being posted once deleted_at holds text; empty text and null both mean not deleted.
    const struct
    {
        const char *json;
        bool posted;
    } cases[] = {
        { R"({"status": " Draft "})", false },
        { R"({"status": "CANCELLED"})", false },
        { R"({"status": "paid", "deleted_at": ""})", true },
        { R"({"status": "paid", "deleted_at": null})", true },
        { R"({"status": "paid", "deleted_at": "2025-04-01T10:00:00"})", false },
        { R"({"status": "pending"})", true },
        { R"({"status": ""})", true }, // stored but unknown: read as pending
        // No register lists a sale without a status, so no write accepts one as posted.
        { R"({})", false },
        { R"({"status": null})", false },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.json);
        EXPECT_EQ(Service::posted(JsonMap::parse(c.json)), c.posted);
    }
}

// The whole text must be a number after trimming: "12abc" gives 0 and not 12. "nan" also gives 0,
// so it cannot spread through a sum, and true does not count as 1. Callers cannot tell a stored
// zero from an unreadable value.
TEST(ComplianceValueRules, Numbers)
{
    EXPECT_EQ(Service::number(JsonMap(7)), 7.0);
    EXPECT_EQ(Service::number(JsonMap(-2.25)), -2.25);
    EXPECT_EQ(Service::number(JsonMap("12.50")), 12.5);
    EXPECT_EQ(Service::number(JsonMap(" 3 ")), 3.0);
    EXPECT_EQ(Service::number(JsonMap("1e3")), 1000.0);
    EXPECT_EQ(Service::number(JsonMap(nullptr)), 0.0);
    EXPECT_EQ(Service::number(JsonMap("abc")), 0.0);
    EXPECT_EQ(Service::number(JsonMap("12abc")), 0.0);
    EXPECT_EQ(Service::number(JsonMap("nan")), 0.0);
    EXPECT_EQ(Service::number(JsonMap(true)), 0.0);
}

// The check takes the text as it stands, without trimming or changing case, so a caller has to
// clean up typed input first.
TEST(ComplianceValueRules, Gstins)
{
    const QString good = QStringLiteral("27AAPFU0939F1ZV");
    EXPECT_TRUE(Service::validGstin(good));
    // The thirteenth place may be a letter (A) and the last a digit (1), the reverse of the first
    // example.
    EXPECT_TRUE(Service::validGstin(QStringLiteral("07AAACB2894GAZ1")));
    EXPECT_FALSE(Service::validGstin(good.toLower()));
    EXPECT_FALSE(Service::validGstin(good.left(14)));
    EXPECT_FALSE(Service::validGstin(QStringLiteral("27AAPFU0939F0ZV"))); // 0 at the thirteenth place
    EXPECT_FALSE(Service::validGstin(QStringLiteral("27AAPFU0939F1YV"))); // no Z at the fourteenth
    EXPECT_FALSE(Service::validGstin(QStringLiteral(" ") + good));
    // Guards the end of the match: in many pattern languages a plain $ also matches just before a
    // final line break.
    EXPECT_FALSE(Service::validGstin(good + QStringLiteral("\n")));
    EXPECT_FALSE(Service::validGstin(good + QStringLiteral("5")));
    EXPECT_FALSE(Service::validGstin(QString()));
}

} // namespace
} // namespace tarvello::test
