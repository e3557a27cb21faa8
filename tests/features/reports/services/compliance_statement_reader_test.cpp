// The supplier statement reader: the round trip through the register CSV, the CSV quoting
// rules, JSON records, the file name, the UTF-8 check and the size limit.
#include "features/reports/services/compliance_export.h"

#include "support/test_support.h"

#include <nlohmann/json.hpp>

#include <gtest/gtest.h>

namespace tarvello {
namespace {

using Rows = ComplianceReportExport::Rows;

// The records as one JSON list, so a failure prints them and a comparison checks both
// the key order and the value types.
JsonMap listOf(const Rows &rows)
{
    // Starts as an array, so no rows gives [] and not null.
    JsonMap list = JsonMap::array();
    for (const JsonMap &row : rows)
        list.push_back(row);
    return list;
}

// The message parseStatement fails with, or empty when it reads the file.
QString failureOf(const QByteArray &bytes, const QString &name)
{
    // Only DatabaseFormatError is turned into text; any other exception leaves the function and
    // fails the test. An empty result therefore means that the file was read.
    try {
        ComplianceReportExport::parseStatement(bytes, name);
    } catch (const DatabaseFormatError &error) {
        return error.message();
    }
    return {};
}

TEST(StatementReader, ARegisterCsvReadsBackWithItsHeaderValuesAndNumbers)
{
    // The values are the awkward ones for CSV: a comma and quotes in one cell, a line break inside
    // another, text beyond ASCII, an empty note and a day-first date that must stay text.
    const Rows written { JsonMap::parse(R"({"supplier_gstin":"27AAAAA0000A1Z5","invoice_number":"ZP/1, \"A\"",
            "invoice_date":"2026-03-03","taxable_value":1000.5,"total_tax":180,"note":"two\r\nlines",
            "supplier_name":"रमेश फार्मा"})"),
        JsonMap::parse(R"({"supplier_gstin":"29AABCN1234F1Z8","invoice_number":"N-2","invoice_date":"04/03/2026",
            "taxable_value":0.1,"total_tax":0.0,"note":"","supplier_name":"Nova"})") };
    const QByteArray csv = ComplianceReportExport::csv(written);
    // The writer puts a byte order mark first. The reader has to drop it, or the first key would
    // no longer equal supplier_gstin.
    ASSERT_TRUE(csv.startsWith("\xEF\xBB\xBF"));
    ASSERT_TRUE(csv.contains("\r\n"));

    const Rows read = ComplianceReportExport::parseStatement(csv, QStringLiteral("march.CSV"));
    EXPECT_EQ(listOf(read), listOf(written));
    // The JSON library's == treats 180 and 180.0 as equal, so the kind of number needs its own
    // checks: 1000.5 reads as floating, 180 as an integer.
    EXPECT_TRUE(read[0]["taxable_value"].is_number_float());
    EXPECT_TRUE(read[0]["total_tax"].is_number_integer());
}

// One file text with either the records it gives or the error it fails with.
struct CsvCase
{
    const char *name;
    const char *text;
    const char *records; // JSON list, or nullptr when the file fails
    const char *failure = "";
};

class StatementCsv : public ::testing::TestWithParam<CsvCase>
{
};

TEST_P(StatementCsv, ReadsTheRecords)
{
    const CsvCase &row = GetParam();
    // The length is taken up to the first zero byte, so a case text cannot contain one.
    const QByteArray bytes(row.text);
    // A null `records` selects the failure check, and the early return keeps the null pointer away
    // from JsonMap::parse.
    if (!row.records) {
        EXPECT_EQ(failureOf(bytes, QStringLiteral("s.csv")), QString::fromUtf8(row.failure));
        return;
    }
    EXPECT_EQ(
        listOf(ComplianceReportExport::parseStatement(bytes, QStringLiteral("s.csv"))), JsonMap::parse(row.records));
}

// A record is skipped when all its cells are empty, so ",," and "\"\"" vanish, but a line with one
// space has a non-empty cell and gives {"a":" ","b":""}. Amounts are tried as integers first: " 12
// " gives 12, while 99999999999999999999 does not fit 64 bits and becomes 1e20. "1,000" and 0x10
// give null, not a partial number. The byte order mark literals are split because a hex escape
// would swallow a following "a" or "1" as another digit.
INSTANTIATE_TEST_SUITE_P(Cases, StatementCsv,
    ::testing::Values(CsvCase { "HeaderAlone", "a,b\r\n", nullptr, "CSV header and records are required." },
        CsvCase { "HeaderAloneWithoutLineEnd", "a,b", nullptr, "CSV header and records are required." },
        CsvCase { "Empty", "", nullptr, "CSV header and records are required." },
        CsvCase { "HeaderAndBlankLinesOnly", "a,b\n\n,,\n\"\"\n", nullptr, "CSV header and records are required." },
        CsvCase { "BlankAndCommaOnlyLinesAreSkippedAOneBlankLineCounts", "a,b\n\n,,\r\n1,2\r\n\r\n \n",
            R"([{"a":"1","b":"2"},{"a":" ","b":""}])" },
        CsvCase { "OpenQuoteAtTheEnd", "a,b\n1,\"2", nullptr, "Unclosed CSV quote." },
        CsvCase { "OpenQuoteAfterAComma", "a\n1,\"", nullptr, "Unclosed CSV quote." },
        CsvCase { "QuotedCommasLineBreaksAndDoubledQuotes", "a,b\n\"x,\"\"y\"\"\r\nz\",2",
            R"([{"a":"x,\"y\"\r\nz","b":"2"}])" },
        CsvCase { "AQuoteInsideACellOpensQuoting", "a,b\nx\"y,z\"w,2", R"([{"a":"xy,zw","b":"2"}])" },
        CsvCase { "ACarriageReturnAloneEndsARecord", "a\r1\r2", R"([{"a":"1"},{"a":"2"}])" },
        CsvCase { "HeaderNamesAreTrimmedValuesAreNot", " a ,\tb\n 1 , 2 ", R"([{"a":" 1 ","b":" 2 "}])" },
        CsvCase { "ARepeatedHeaderKeepsItsFirstPlaceAndTheLaterValue", "a,b,a\n1,2,3", R"([{"a":"3","b":"2"}])" },
        CsvCase { "AShortRecordGivesEmptyTextExtraCellsAreIgnored", "a,b,taxable_value\n1\n1,2,3,4",
            R"([{"a":"1","b":"","taxable_value":null},{"a":"1","b":"2","taxable_value":3}])" },
        CsvCase { "AmountsReadAsWholeThenFloatingNumbers",
            "taxable_value,total_tax\n 12 ,12.50\n-5,1e3\n+7,.5\n\"1,000\",abc\n,\" \"\n99999999999999999999,0x10",
            R"([{"taxable_value":12,"total_tax":12.5},{"taxable_value":-5,"total_tax":1000.0},
                {"taxable_value":7,"total_tax":0.5},{"taxable_value":null,"total_tax":null},
                {"taxable_value":null,"total_tax":null},{"taxable_value":1e20,"total_tax":null}])" },
        CsvCase { "OnlyTheExactLowerCaseAmountNamesAreNumbers", "Taxable_Value,total_tax \n5,6",
            R"([{"Taxable_Value":"5","total_tax":6}])" },
        CsvCase { "TheFirstByteOrderMarkIsRemoved",
            "\xEF\xBB\xBF"
            "a\n\xEF\xBB\xBF"
            "1",
            "[{\"a\":\"\xEF\xBB\xBF"
            "1\"}]" },
        CsvCase {
            "TextBeyondAsciiIsKept", "name\n\xE0\xA4\xB0\xE0\xA4\xAE", "[{\"name\":\"\xE0\xA4\xB0\xE0\xA4\xAE\"}]" }),
    test::CaseNamed {});

TEST(StatementReader, JsonRecordsKeepTheirTypes)
{
    // Holds an integer, a fraction, a boolean, a null and a nested object whose keys are not in
    // alphabetical order; the second record shares no key with the first.
    const char *const array = R"([{"supplier_gstin":"27AAAAA0000A1Z5","taxable_value":1000,"total_tax":180.5,
        "reviewed":true,"note":null,"extra":{"z":1,"a":[1,"x"]}},{"invoice_number":7}])";
    EXPECT_EQ(listOf(ComplianceReportExport::parseStatement(QByteArray(array), QStringLiteral("s.json"))),
        JsonMap::parse(array));

    // The same array inside an object: the mark at the start is dropped, "period" beside the
    // records does no harm, and the upper-case extension still selects JSON.
    const QByteArray wrapped = QByteArray("\xEF\xBB\xBF{\"period\":\"2026-03\",\"records\":") + array + "}";
    const Rows read = ComplianceReportExport::parseStatement(wrapped, QStringLiteral("S.JSON"));
    ASSERT_EQ(read.size(), 2u);
    EXPECT_TRUE(read[0]["taxable_value"].is_number_integer());
    EXPECT_TRUE(read[0]["reviewed"].is_boolean());
    EXPECT_TRUE(read[1]["invoice_number"].is_number());

    // An empty array is a valid statement with no records, unlike a CSV header alone, which fails.
    EXPECT_TRUE(ComplianceReportExport::parseStatement(QByteArray("[]"), QStringLiteral("s.json")).empty());
    EXPECT_TRUE(
        ComplianceReportExport::parseStatement(QByteArray(R"({"records":[]})"), QStringLiteral("s.json")).empty());
}

TEST(StatementReader, JsonWithoutARecordsArrayOfObjectsIsRefused)
{
    const QString required = QStringLiteral("Use the reviewed statement template: a records array is required.");
    // One element that is not an object, the 7 after a good record, refuses the whole file; it is
    // not skipped. A list at the top level is held to the same rule, so [1] and [[]] fail too.
    for (const char *text : { R"({"records":[{"a":1},7]})", R"({"records":{"a":1}})", R"({"rows":[]})", "[1]", "[[]]",
             "\"records\"", "42", "null" }) {
        SCOPED_TRACE(text);
        EXPECT_EQ(failureOf(QByteArray(text), QStringLiteral("s.json")), required);
    }
    // Broken syntax reports the parser's own message and not the template text. Only a fragment is
    // compared, because the rest of the wording belongs to the library.
    const QString broken = failureOf(QByteArray("[{\"a\":1}"), QStringLiteral("s.json"));
    EXPECT_TRUE(broken.contains(QStringLiteral("parse error"))) << broken.toStdString();
}

TEST(StatementReader, OnlyCsvAndJsonNamesAreRead)
{
    // The bytes are a readable CSV throughout, so the refusal comes from the name alone. The last
    // extension decides: "statement.csv.bak" fails, and so does "csv", which has no dot.
    for (const char *name : { "statement.txt", "statement.xlsx", "statement", "csv", "statement.csv.bak", "" }) {
        SCOPED_TRACE(name);
        EXPECT_EQ(failureOf(QByteArray("a\n1"), QString::fromUtf8(name)),
            QStringLiteral("Select a JSON or CSV working statement."));
    }
    EXPECT_EQ(ComplianceReportExport::parseStatement(QByteArray("a\n1"), QStringLiteral("x.Csv")).size(), 1u);
}

TEST(StatementReader, BytesThatAreNotUtf8AreRefused)
{
    // Four ways to break UTF-8: a byte that never occurs in it, a two-byte sequence cut short, an
    // overlong form, and an encoded surrogate. The last two look well formed by their bit pattern,
    // so a loose decoder would let them through.
    for (const char *bytes : { "a\n\xFF", "a\n\xC3", "a\n\xC0\xAF", "a\n\xED\xA0\x80" }) {
        EXPECT_EQ(failureOf(QByteArray(bytes), QStringLiteral("s.csv")),
            QStringLiteral("Statement file is not valid UTF-8 text."));
    }
}

TEST(StatementReader, AFileOverTenMegabytesIsRefusedBeforeItIsRead)
{
    // The limit counts 1024-based megabytes, 10,485,760 bytes, and is inclusive: one byte more is
    // refused, while exactly this many reaches the CSV rules.
    const qsizetype limit = 10 * 1024 * 1024;
    // Bytes that are not even UTF-8: the size is refused first.
    EXPECT_EQ(failureOf(QByteArray(limit + 1, '\xFF'), QStringLiteral("s.csv")),
        QStringLiteral("Statement file is too large (limit 10 MB)."));
    // A file of exactly the limit is read (one long header cell, no record).
    EXPECT_EQ(failureOf(QByteArray(limit, 'a'), QStringLiteral("s.csv")),
        QStringLiteral("CSV header and records are required."));
}

} // namespace
} // namespace tarvello
