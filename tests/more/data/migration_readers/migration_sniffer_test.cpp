// Tests of format sniffing and the ZIP expansion budget.
#include "more/data/migration_generic_extractor_internal.h"

#include "support/test_support.h"
#include "zip_test_writer.h"

#include <gtest/gtest.h>

namespace tarvello {
namespace {

using test::makeZip;
using test::ZipTestEntry;

// A count of zero or less gives empty bytes. The two long JSON samples use this to outgrow the
// 4,096-byte window: 200 lines of 36 bytes come to 7,200 bytes, and 2,000 lines of 5 bytes to
// 10,000.
QByteArray repeated(const QByteArray &unit, int times)
{
    QByteArray out;
    for (int i = 0; i < times; ++i)
        out += unit;
    return out;
}

// Fills everything with spaces except the version in byte 0 and the header length in bytes 8 and
// 9, low byte first: 65 becomes 0x41 0x00. That zero high byte is why a refused header lands among
// the binary labels and not in "Text". The size must be at least 10, or the writes fall outside
// the array.
QByteArray dbfHeader(quint8 version, quint16 headerLength, int size)
{
    QByteArray bytes(size, ' ');
    bytes[0] = char(version);
    bytes[8] = char(headerLength & 0xFF);
    bytes[9] = char(headerLength >> 8);
    return bytes;
}

// One row of the table below. The label only appears in the failure message, so that a failing row
// can be found without counting.
struct SniffCase
{
    const char *label;
    QByteArray bytes;
    QString name;
    const char *expected;
};

TEST(MigrationSnifferTest, LabelsByContentAndName)
{
    // Holds a worksheet part, and is later named "book.bin", so nothing but the entry layout can
    // lead to "XLSX".
    const QByteArray workbook = test::makeXlsx({ { QStringLiteral("xl/worksheets/sheet1.xml"), test::sheetXml({}) } });
    const QByteArray plainZip = makeZip({ { QStringLiteral("a.csv"), QByteArrayLiteral("a,b,c\n1,2,3\n") } });
    // A Devanagari letter (3 bytes) straddling byte 4,096.
    QByteArray cutInsideCharacter = QByteArray(4095, 'a') + QByteArray("\xE0\xA4\x95") + QByteArray(100, 'b');
    // C3 opens a two-byte character, but 28 is "(" and no continuation byte. The fault sits inside
    // the window, so the name's extension ends up in an "Opaque" label.
    QByteArray malformedInWindow = QByteArray("abc\xC3\x28 more text");
    // Byte 4,150 lies past the first 4,096 bytes, so this zero must not change the answer, while
    // the zero at byte 50 in the next sample must.
    QByteArray zeroAfterWindow = QByteArray(4200, 'x');
    zeroAfterWindow[4150] = '\0';
    QByteArray zeroInWindow = QByteArray(100, 'x');
    zeroInWindow[50] = '\0';
    // The last item leaves a comma before the closing bracket, which strict JSON forbids, so the
    // expected "JSON" cannot come from parsing the complete text.
    QByteArray longPrettyJson = "{\n  \"company\": \"A\",\n  \"items\": [\n"
        + repeated("    {\"code\": \"X1\", \"name\": \"Soap\"},\n", 200) + "  ]\n}\n";
    // Also longer than the window, but without any key and colon; it is expected to stay "Text",
    // unlike the short array "[1, 2]", which is JSON.
    QByteArray longJsonArray = "[\n" + repeated("  1,\n", 2000) + "  1\n]";

    // Neighbouring rows differ in one condition to pin a boundary: 32 against 31 bytes for DBF,
    // three columns against two for a table, a brace with and without a colon. Samples holding a
    // zero byte pass their length explicitly, because a QByteArray built from a plain C string
    // stops at the first zero.
    const std::vector<SniffCase> cases = {
        { "empty", QByteArray(), QStringLiteral("a.txt"), "Empty text" },
        { "bom and blanks", QByteArray("\xEF\xBB\xBF  \n\t"), QStringLiteral("a.txt"), "Empty text" },
        { "xlsx by name", plainZip, QStringLiteral("book.XLSX"), "XLSX" },
        { "xlsx by layout", workbook, QStringLiteral("book.bin"), "XLSX" },
        { "xlsx prefix only", workbook.left(20), QStringLiteral("book.bin"), "ZIP archive" },
        { "zip", plainZip, QStringLiteral("export.zip"), "ZIP archive" },
        { "sqlite", QByteArray("SQLite format 3\0", 16), QStringLiteral("x.db"), "SQLite" },
        { "pdf", QByteArray("%PDF-1.7\n"), QStringLiteral("x"), "PDF" },
        { "ole", QByteArray("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1\0\0", 10), QStringLiteral("a.xls"),
            "OLE compound document" },
        { "short signature", QByteArray("PK\x03"), QStringLiteral("a"), "Text" },
        { "dbf", dbfHeader(0x03, 65, 32), QStringLiteral("ITEM.DBF"), "DBF" },
        { "dbf too short", dbfHeader(0x03, 65, 31), QStringLiteral("ITEM.DBF"), "Opaque .dbf binary" },
        { "dbf zero header", dbfHeader(0x03, 0, 40), QStringLiteral("ITEM"), "Unknown binary" },
        { "opaque with extension", QByteArray("\x01\x02\0\x03", 4), QStringLiteral("ledger.DAT"),
            "Opaque .dat binary" },
        { "opaque no extension", QByteArray("\x01\x02\0\x03", 4), QStringLiteral("ledger"), "Unknown binary" },
        { "opaque folder dot", QByteArray("\x01\0", 2), QStringLiteral("D:\\Books.2023\\LEDGER"),
            "Opaque .2023\\ledger binary" },
        { "zero in window", zeroInWindow, QStringLiteral("a.txt"), "Opaque .txt binary" },
        { "zero after window", zeroAfterWindow, QStringLiteral("a.log"), "Text" },
        { "cut inside character", cutInsideCharacter, QStringLiteral("a.log"), "Text" },
        { "malformed in window", malformedInWindow, QStringLiteral("a.log"), "Opaque .log binary" },
        { "json object", QByteArray("{\"a\": 1}"), QStringLiteral("a.txt"), "JSON" },
        { "json with bom", QByteArray("\xEF\xBB\xBF [1, 2]"), QStringLiteral("a"), "JSON" },
        { "json lines", QByteArray("{\"a\":1}\n{\"a\":2}\n"), QStringLiteral("a.json"), "JSON Lines" },
        { "json lines by name", QByteArray("{\"a\":1}\n{\"a\":"), QStringLiteral("a.ndjson"), "JSON Lines" },
        { "long pretty json", longPrettyJson, QStringLiteral("a.txt"), "JSON" },
        { "long json array", longJsonArray, QStringLiteral("a.txt"), "Text" },
        { "brace without colon", QByteArray("{abc def"), QStringLiteral("notes"), "Text" },
        { "brace without colon csv", QByteArray("{abc def"), QStringLiteral("notes.csv"), "Delimited text" },
        { "xml document", QByteArray("<?xml version=\"1.0\"?><a><b>1</b></a>"), QStringLiteral("a.txt"), "XML" },
        { "html prefix", QByteArray("<html lang=\"en\"><body><p>unclosed"), QStringLiteral("a.htm"), "XML" },
        { "broken xml by name", QByteArray("<1abc"), QStringLiteral("a.xml"), "XML" },
        { "lt digit", QByteArray("<1abc"), QStringLiteral("a.txt"), "Text" },
        { "csv by name", QByteArray("just one line"), QStringLiteral("a.CSV"), "Delimited text" },
        { "tsv by name", QByteArray("x"), QStringLiteral("a.tsv"), "Delimited text" },
        { "xlsx name on text", QByteArray("plain"), QStringLiteral("a.xlsx"), "XLSX" },
        { "table of three", QByteArray("a,b,c\n1,2,3\n"), QStringLiteral("export"), "Delimited text" },
        { "table with pipes", QByteArray("a|b|c\r\n1|2|3\r\n4|5|6"), QStringLiteral("export"), "Delimited text" },
        { "table of two", QByteArray("a,b\n1,2\n"), QStringLiteral("export"), "Text" },
        { "one line", QByteArray("a,b,c,d"), QStringLiteral("export"), "Text" },
        { "uneven table", QByteArray("a,b,c\n1,2\n"), QStringLiteral("export"), "Text" },
    };
    for (const SniffCase &c : cases)
        EXPECT_EQ(sniffMigrationFormat(c.bytes, c.name), QString::fromLatin1(c.expected)) << c.label;
}

// The text after the last dot is taken and lowercased. No path handling is involved, which is why
// a dot in a folder name gives "2023\ledger" in the table above.
TEST(MigrationSnifferTest, ExtensionSplitsTheWholeName)
{
    EXPECT_EQ(_migrationExtension(QStringLiteral("a.b.CSV")), QStringLiteral("csv"));
    EXPECT_EQ(_migrationExtension(QStringLiteral("noext")), QString());
    EXPECT_EQ(_migrationExtension(QStringLiteral("trailing.")), QString());
}

// The budget is 100 + 0 + 2 = 102 bytes. The folder entry adds no bytes but still counts as an
// entry and keeps its place in the names.
TEST(ZipExpansionBudgetTest, ReadsTheDirectory)
{
    const QByteArray zip = makeZip({ { QStringLiteral("a.txt"), QByteArray(100, 'a'), true },
        { QStringLiteral("dir/"), QByteArray() }, { QStringLiteral("b.txt"), QByteArray("bb") } });
    const auto budget = _zipExpansionBudget(zip);
    ASSERT_TRUE(budget.has_value());
    EXPECT_EQ(budget->entryCount, 3);
    EXPECT_EQ(budget->expandedBytes, 102);
    EXPECT_EQ(
        budget->entryNames, (QStringList { QStringLiteral("a.txt"), QStringLiteral("dir/"), QStringLiteral("b.txt") }));

    // An archive without entries is valid: the result holds a value with a count of zero, which
    // callers must tell apart from the empty optional given for a broken directory.
    const auto empty = _zipExpansionBudget(makeZip({}));
    ASSERT_TRUE(empty.has_value());
    EXPECT_EQ(empty->entryCount, 0);
    EXPECT_TRUE(empty->entryNames.isEmpty());
}

// Each sample damages one field of an otherwise good archive, so a refusal can be traced to that
// field.
TEST(ZipExpansionBudgetTest, RefusesBrokenDirectories)
{
    const QByteArray zip = makeZip({ { QStringLiteral("a.txt"), QByteArray("abc") } });
    // The end record of a ZIP takes 22 bytes when no comment follows, so it starts here. Offsets
    // 10, 12 and 16 within it hold the entry count, the directory size and the directory offset.
    const qsizetype end = zip.size() - 22;

    QByteArray zip64 = zip;
    zip64[end + 10] = char(0xFF);
    zip64[end + 11] = char(0xFF);
    QByteArray allOnesSize = zip;
    for (int i = 12; i < 16; ++i)
        allOnesSize[end + i] = char(0xFF);
    QByteArray allOnesOffset = zip;
    for (int i = 16; i < 20; ++i)
        allOnesOffset[end + i] = char(0xFF);
    QByteArray nameRunsPast = zip;
    // A directory entry has 46 fixed bytes, then its name, here the 5 bytes of "a.txt". Offset 28
    // holds the name length; 60 would need far more than the 27 bytes left in the file.
    const qsizetype directory = end - (46 + 5);
    nameRunsPast[directory + 28] = char(60);
    // A ZIP comment can have 65,535 bytes at most, so the end record must start within the last
    // 65,557 bytes. Here it starts 65,580 bytes before the end.
    QByteArray farEnd = zip + QByteArray(65558, '\0'); // the end record lies too far from the end
    // One byte of content is declared as 0xFFFFFFFF bytes; the entry must be refused, not added to
    // the sum.
    QByteArray lyingSize = makeZip({ { QStringLiteral("a"), QByteArray("x"), false, 0xFFFFFFFFu } });

    // One byte less than the smallest possible end record.
    EXPECT_FALSE(_zipExpansionBudget(QByteArray(21, 'P')).has_value());
    for (const QByteArray &bad : { zip64, allOnesSize, allOnesOffset, nameRunsPast, farEnd, lyingSize })
        EXPECT_FALSE(_zipExpansionBudget(bad).has_value());
    // A short comment after the end record is fine.
    EXPECT_TRUE(_zipExpansionBudget(QByteArray(zip + QByteArray(100, 'c'))).has_value());
}

} // namespace
} // namespace tarvello
