// Tests of the XLSX workbook and ZIP archive readers and their archive limits.
#include "libs/office_formats/xlsx_parts.h"
#include "more/data/migration_generic_extractor_internal.h"

#include "support/test_support.h"
#include "xlsx_whole_sheet_reference.h"
#include "zip_test_writer.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

namespace tarvello {
namespace {

using test::makeXlsx;
using test::makeZip;
using test::sheetXml;
using test::ZipTestEntry;

QString inlineRow(int r, const std::vector<std::pair<QString, QString>> &cells)
{
    QString xml = QStringLiteral("<row r=\"%1\">").arg(r);
    for (const auto &[ref, text] : cells)
        xml += QStringLiteral("<c r=\"%1\" t=\"inlineStr\"><is><t>%2</t></is></c>").arg(ref, text);
    return xml + QStringLiteral("</row>");
}

// Every workbook these tests read is also read by the reader the streaming one replaced, and
// the two must agree.
GenericMigrationExtractionResult readXlsx(const QByteArray &bytes)
{
    return test::readXlsxCheckedAgainstReference(bytes);
}

TEST(XlsxReaderTest, ReadsRowsWithHeadersAndSharedStrings)
{
    const QString shared = QStringLiteral(
        "<sst><si><t>Item</t></si><si><r><t>Na</t></r><r><t>me</t></r></si><si><t>Soap</t></si></sst>");
    const QString sheet = sheetXml(
        QStringLiteral("<row r=\"1\"><c r=\"A1\" t=\"s\"><v>0</v></c><c r=\"B1\" t=\"s\"><v>1</v></c>"
                       "<c r=\"D1\" t=\"inlineStr\"><is><t>Price</t></is></c></row>"
                       "<row r=\"2\"><c r=\"A2\" t=\"s\"><v>2</v></c><c r=\"B2\" t=\"s\"><v>99</v></c><c><v>7</v></c>"
                       "<c r=\"D2\"><v>12.5</v></c><c r=\"E2\"><v>x</v></c><c r=\"G2\"><v>gap</v></c></row>"
                       "<row r=\"3\"><c r=\"A3\" t=\"inlineStr\"><is><t>   </t></is></c></row>"
                       "<row r=\"9\"><c r=\"XFE9\"><v>beyond</v></c><c r=\"A9\"><v>last</v></c></row>"));
    const auto result = readXlsx(makeXlsx({ { QStringLiteral("xl/worksheets/sheet1.xml"), sheet } }, shared));
    EXPECT_EQ(result.format, QStringLiteral("XLSX"));
    ASSERT_EQ(result.records.size(), 2u);
    EXPECT_EQ(result.rowsRead, 2);
    EXPECT_EQ(result.skipped, 0);
    EXPECT_TRUE(result.warnings.isEmpty());
    const JsonMap &first = result.records.front();
    EXPECT_EQ(first["source_locator"], "xl/worksheets/sheet1.xml!row:2");
    EXPECT_EQ(first["raw"]["value"].dump(), R"({"Item":"Soap","Name":"","column_3":"","Price":"12.5","column_5":"x"})");
    // The fourth row element is row 4 whatever its r attribute says; XFE is past the last column.
    EXPECT_EQ(result.records.back()["source_locator"], "xl/worksheets/sheet1.xml!row:4");
    EXPECT_EQ(result.records.back()["raw"]["value"].dump(), R"({"Item":"last","Name":"","column_3":"","Price":""})");
}

TEST(XlsxReaderTest, ColumnNumbersAreBounded)
{
    EXPECT_EQ(xlsxColumnNumber(QStringLiteral("A7")), 1);
    EXPECT_EQ(xlsxColumnNumber(QStringLiteral("z1")), 26);
    EXPECT_EQ(xlsxColumnNumber(QStringLiteral("AA3")), 27);
    EXPECT_EQ(xlsxColumnNumber(QStringLiteral("XFD1")), 16384);
    EXPECT_EQ(xlsxColumnNumber(QStringLiteral("XFE1")), 0);
    EXPECT_EQ(xlsxColumnNumber(QString(5000, QLatin1Char('Z'))), 0);
    EXPECT_EQ(xlsxColumnNumber(QStringLiteral("7A")), 0);
}

TEST(XlsxReaderTest, RowsAreHeldToTheBuildBudget)
{
    // A row costs a value a cell and one for every 64 bytes of its keys (twice) and text.
    struct Case
    {
        const char *name;
        QString header;
        std::size_t records;
    };
    const QString wideHeaders = QString(3200, QLatin1Char('h'));
    for (const Case &c : {
             // One header cell in the last column makes every row 16,384 cells wide: 22,180 values.
             Case { "far header", inlineRow(1, { { QStringLiteral("XFD1"), QStringLiteral("far") } }), 4 },
             // Two headers of 3,200 characters: 202 values a row.
             Case { "long headers",
                 inlineRow(1,
                     { { QStringLiteral("A1"), wideHeaders + QLatin1Char('a') },
                         { QStringLiteral("B1"), wideHeaders } }),
                 495 },
         }) {
        QString xml = c.header;
        for (int r = 2; r <= 1001; ++r)
            xml += QStringLiteral("<row><c r=\"A%1\"><v>1</v></c></row>").arg(r);
        const auto result = test::readXlsxCheckedAgainstReference(
            makeXlsx({ { QStringLiteral("xl/worksheets/sheet1.xml"), sheetXml(xml) } }), { 100000, 100000 }, c.name);
        EXPECT_EQ(result.records.size(), c.records) << c.name;
        EXPECT_EQ(result.rowsRead, 1000) << c.name;
        EXPECT_EQ(result.skipped, qint64(1000 - c.records)) << c.name;
        EXPECT_LE(result.valuesBuilt, 100000) << c.name;
        EXPECT_EQ(result.warnings,
            QStringList { QStringLiteral("Workbook cell safety limit (2,000,000 values) was reached.") })
            << c.name;
    }
}

TEST(XlsxReaderTest, SheetOrderAndSheetLimit)
{
    std::vector<std::pair<QString, QString>> sheets;
    for (int i = 1; i <= 12; ++i)
        sheets.push_back({ QStringLiteral("xl/worksheets/sheet%1.xml").arg(i),
            sheetXml(inlineRow(1, { { QStringLiteral("A1"), QStringLiteral("h") } })
                + inlineRow(2, { { QStringLiteral("A2"), QString::number(i) } })) });
    const auto result = readXlsx(makeXlsx(sheets));
    QStringList order;
    for (const auto &record : result.records)
        order << toQString(record["raw"]["value"]["h"]);
    EXPECT_EQ(order.mid(0, 5),
        (QStringList { QStringLiteral("1"), QStringLiteral("10"), QStringLiteral("11"), QStringLiteral("12"),
            QStringLiteral("2") }));

    std::vector<std::pair<QString, QString>> many;
    for (int i = 1; i <= 101; ++i)
        many.push_back({ QStringLiteral("xl/worksheets/sheet%1.xml").arg(i, 3, 10, QLatin1Char('0')),
            sheetXml(inlineRow(1, { { QStringLiteral("A1"), QStringLiteral("h") } })
                + inlineRow(2, { { QStringLiteral("A2"), QString::number(i) } })) });
    const auto limited = readXlsx(makeXlsx(many));
    EXPECT_EQ(limited.records.size(), 100u);
    EXPECT_EQ(limited.warnings, QStringList { QStringLiteral("Workbook sheet safety limit (100) was reached.") });
    EXPECT_EQ(limited.records.back()["raw"]["value"]["h"], "100");
}

TEST(XlsxReaderTest, RowLimitPerSheet)
{
    for (const int rows : { 25001, 25002 }) {
        QString xml;
        xml += inlineRow(1, { { QStringLiteral("A1"), QStringLiteral("h") } });
        for (int r = 2; r <= rows; ++r)
            xml += QStringLiteral("<row><c r=\"A%1\"><v>%1</v></c></row>").arg(r);
        const auto result = readXlsx(makeXlsx({ { QStringLiteral("xl/worksheets/sheet1.xml"), sheetXml(xml) } }));
        EXPECT_EQ(result.records.size(), 25000u) << rows;
        if (rows == 25001) {
            EXPECT_TRUE(result.warnings.isEmpty());
            EXPECT_EQ(result.skipped, 0);
        } else {
            EXPECT_EQ(result.warnings,
                QStringList {
                    QStringLiteral("Sheet \"xl/worksheets/sheet1.xml\" exceeded the 25,000-row safety limit.") });
            EXPECT_EQ(result.skipped, 1);
            EXPECT_EQ(result.rowsRead, 25001);
        }
    }
}

TEST(XlsxReaderTest, RefusalsAndDamage)
{
    const auto noSheet = readXlsx(makeZip({ { QStringLiteral("xl/workbook.xml"), QByteArrayLiteral("<workbook/>") } }));
    EXPECT_EQ(noSheet.warnings, QStringList { QStringLiteral("No worksheet XML was found in the workbook.") });
    EXPECT_EQ(noSheet.recordType, QStringLiteral("raw_file"));

    const auto empty = readXlsx(makeXlsx({ { QStringLiteral("xl/worksheets/sheet1.xml"),
        sheetXml(inlineRow(1, { { QStringLiteral("A1"), QStringLiteral("h") } })) } }));
    EXPECT_EQ(empty.recordType, QStringLiteral("raw_record"));
    EXPECT_EQ(empty.warnings,
        QStringList { QStringLiteral("Workbook sheets were readable, but no non-empty data rows were found.") });

    const auto broken
        = readXlsx(makeXlsx({ { QStringLiteral("xl/worksheets/sheet1.xml"), QStringLiteral("<worksheet><row>") } }));
    EXPECT_EQ(broken.recordType, QStringLiteral("raw_file"));
    ASSERT_EQ(broken.warnings.size(), 1);
    EXPECT_TRUE(broken.warnings.front().startsWith(QStringLiteral("The file could not be decoded safely: ")));

    // A worksheet that inflates to more than its directory declares is damage, not a bigger buffer.
    const QString big = sheetXml(inlineRow(1, { { QStringLiteral("A1"), QString(5000, QLatin1Char('h')) } }));
    const QByteArray lying = makeZip({ { QStringLiteral("xl/workbook.xml"), QByteArrayLiteral("<workbook/>"), true },
        { QStringLiteral("xl/worksheets/sheet1.xml"), big.toUtf8(), true, 100 } });
    const auto refused = readXlsx(lying);
    EXPECT_EQ(refused.recordType, QStringLiteral("raw_file"));
    ASSERT_EQ(refused.warnings.size(), 1);
    EXPECT_TRUE(refused.warnings.front().startsWith(QStringLiteral("Format parser could not read this file: ")))
        << refused.warnings.front().toStdString();
}

TEST(XlsxReaderTest, SharedStringsAreCappedLikeArchiveMembersSheetsAreStreamed)
{
    const QString sheet = sheetXml(inlineRow(1, { { QStringLiteral("A1"), QStringLiteral("h") } })
        + inlineRow(2, { { QStringLiteral("A2"), QStringLiteral("v") } }));
    const auto workbook = [&](quint32 sheet2Declared, std::optional<quint32> stringsDeclared) {
        std::vector<ZipTestEntry> entries { { QStringLiteral("xl/workbook.xml"), QByteArrayLiteral("<workbook/>") },
            { QStringLiteral("xl/worksheets/sheet1.xml"), sheet.toUtf8(), true },
            { QStringLiteral("xl/worksheets/sheet2.xml"), sheet.toUtf8(), true, sheet2Declared } };
        if (stringsDeclared)
            entries.push_back(
                { QStringLiteral("xl/sharedStrings.xml"), QByteArrayLiteral("<sst/>"), true, *stringsDeclared });
        // Not against the reference: it inflated sheets whole, so it left one over 32 MiB unread.
        return extractGenericMigrationFile(makeZip(entries), QStringLiteral("Duruda"), QStringLiteral("/d/book.xlsx"));
    };
    // A sheet is walked as a stream whatever it declares; only the archive's expanded limit holds it.
    const auto largeSheet = workbook(33554433u, std::nullopt);
    EXPECT_EQ(largeSheet.records.size(), 2u);
    EXPECT_TRUE(largeSheet.warnings.isEmpty()) << largeSheet.warnings.join(u'|').toStdString();
    // The shared strings are held: a part that declares exactly 32 MiB is read, one byte more
    // is not inflated at all, and without them every text cell would read empty, so the
    // workbook is refused.
    EXPECT_EQ(workbook(quint32(sheet.size()), 33554432u).records.size(), 2u);
    const auto noStrings = workbook(quint32(sheet.size()), 33554433u);
    EXPECT_EQ(noStrings.recordType, QStringLiteral("raw_file"));
    EXPECT_EQ(noStrings.warnings,
        QStringList { QStringLiteral("Workbook part \"xl/sharedStrings.xml\" exceeds the 32 MiB safe parser limit "
                                     "and was not read.") });
}

TEST(ZipReaderTest, ASecondDirectoryIsRefused)
{
    // The real directory declares a worksheet of 3 MB; a decoy appended behind it declares 11 bytes,
    // and the directory pre-check, which reads the last end record, believes the decoy.
    const test::ZipDeflatedContent rows = test::deflateRepeated(QByteArrayLiteral("<worksheet><sheetData>"),
        QByteArrayLiteral("<row><c r=\"A1\"><v>1</v></c></row>"), 100000,
        QByteArrayLiteral("</sheetData></worksheet>"));
    std::vector<ZipTestEntry> entries { { QStringLiteral("xl/workbook.xml"), QByteArrayLiteral("<workbook/>") },
        { QStringLiteral("xl/worksheets/sheet1.xml"), {}, true, std::nullopt, rows } };
    const QByteArray real = makeZip(entries);
    const QByteArray decoyed = test::appendDecoyDirectory(
        real, { { QStringLiteral("xl/workbook.xml"), 11u }, { QStringLiteral("xl/worksheets/sheet1.xml"), 0u } });
    ASSERT_TRUE(_zipExpansionBudget(decoyed).has_value());
    EXPECT_EQ(_zipExpansionBudget(decoyed)->expandedBytes, 11);
    EXPECT_TRUE(_zipLayoutIsSound(real));
    EXPECT_FALSE(_zipLayoutIsSound(decoyed));

    const auto workbook = test::readXlsxCheckedAgainstReference(decoyed);
    EXPECT_EQ(workbook.recordType, QStringLiteral("raw_file"));
    EXPECT_EQ(workbook.warnings,
        QStringList { QStringLiteral("Workbook has an invalid, ZIP64, or unreadable archive directory.") });
    const auto archive = _extractZipArchive(QStringLiteral("a.zip"), decoyed, QString());
    EXPECT_EQ(archive.warnings,
        QStringList { QStringLiteral("Archive directory is invalid, encrypted, ZIP64, or unreadable; source bytes will "
                                     "be preserved for review.") });
}

TEST(ZipReaderTest, EntriesSharingOrOverlappingDataAreRefused)
{
    const QString invalid = QStringLiteral(
        "Archive directory is invalid, encrypted, ZIP64, or unreadable; source bytes will be preserved for review.");
    // Many names for one member's data: each would inflate the same stream again.
    std::vector<ZipTestEntry> shared { { QStringLiteral("m0.txt"), QByteArray(2000, 'a'), true } };
    for (std::size_t i = 1; i < 50; ++i)
        shared.push_back({ QStringLiteral("m%1.txt").arg(i), {}, false, std::nullopt, std::nullopt, 0 });
    const QByteArray sharing = makeZip(shared);
    EXPECT_FALSE(_zipLayoutIsSound(sharing));
    EXPECT_EQ(_extractZipArchive(QStringLiteral("a.zip"), sharing, QString()).warnings, QStringList { invalid });

    // An entry whose local header lies inside another member's stored data.
    const QByteArray innerName("in.txt");
    QByteArray hidden = makeZip({ { QString::fromLatin1(innerName), QByteArray("hello\n") } });
    hidden.truncate(30 + innerName.size() + 6); // its local header and data only
    const QString outerName = QStringLiteral("outer.bin");
    const QByteArray overlapping = makeZip({ { outerName, hidden },
        { QString::fromLatin1(innerName), QByteArray("hello\n"), false, std::nullopt, std::nullopt, std::nullopt,
            quint32(30 + outerName.size()) } });
    EXPECT_FALSE(_zipLayoutIsSound(overlapping));
    EXPECT_EQ(_extractZipArchive(QStringLiteral("a.zip"), overlapping, QString()).warnings, QStringList { invalid });

    // An archive holding a stored archive (whose own end record sits inside a member) is sound.
    const QByteArray nested = makeZip({ { QStringLiteral("a.txt"), QByteArray("a\nb\n") },
        { QStringLiteral("inner.zip"), makeZip({ { QStringLiteral("x.txt"), QByteArray("x") } }) } });
    EXPECT_TRUE(_zipLayoutIsSound(nested));
    EXPECT_TRUE(_zipLayoutIsSound(makeZip({})));
}

TEST(ZipReaderTest, BudgetEdges)
{
    std::vector<ZipTestEntry> entries;
    for (int i = 0; i < 4001; ++i)
        entries.push_back({ QStringLiteral("e%1.txt").arg(i, 4, 10, QLatin1Char('0')), QByteArray() });
    const QByteArray tooMany = makeZip(entries);
    entries.pop_back();
    const QByteArray justEnough = makeZip(entries);
    const auto a = _zipExpansionBudget(justEnough);
    ASSERT_TRUE(a.has_value());
    EXPECT_EQ(a->entryCount, 4000);
    const QString limit = QStringLiteral(
        "Archive exceeds the safe entry or expanded-content limit; source bytes will be preserved for review.");
    EXPECT_EQ(_extractZipArchive(QStringLiteral("a.zip"), tooMany, QString()).warnings, QStringList { limit });
    const auto passed = _extractZipArchive(QStringLiteral("a.zip"), justEnough, QString());
    EXPECT_NE(passed.warnings.value(0), limit);
    EXPECT_EQ(passed.recordType, QStringLiteral("raw_file")); // empty members give no records

    // The declared expanded total: exactly 96 MiB passes the budget, one byte more does not.
    const QByteArray exact = makeZip({ { QStringLiteral("big.bin"), QByteArray("x"), false, 100663296u } });
    const QByteArray over = makeZip({ { QStringLiteral("big.bin"), QByteArray("x"), false, 100663297u } });
    EXPECT_EQ(_zipExpansionBudget(exact)->expandedBytes, 100663296);
    EXPECT_EQ(_extractZipArchive(QStringLiteral("a.zip"), over, QString()).warnings, QStringList { limit });
    EXPECT_EQ(_extractZipArchive(QStringLiteral("a.zip"), exact, QString()).warnings,
        QStringList { QStringLiteral("big.bin: member exceeds the 32 MiB safe parser limit.") });

    const QByteArray zip64 = makeZip({ { QStringLiteral("a.txt"), QByteArray("a") } }, { quint16(0xFFFF) });
    EXPECT_EQ(_extractZipArchive(QStringLiteral("a.zip"), zip64, QString()).warnings,
        QStringList { QStringLiteral("Archive directory is invalid, encrypted, ZIP64, or unreadable; source bytes will "
                                     "be preserved for review.") });
}

TEST(ZipReaderTest, MemberSizeLimitAndLyingMembers)
{
    QByteArray exactly(33554432, 'a');
    const auto atLimit = _extractZipArchive(
        QStringLiteral("a.zip"), makeZip({ { QStringLiteral("m.txt"), exactly, true } }), QString());
    EXPECT_FALSE(atLimit.warnings.contains(QStringLiteral("m.txt: member exceeds the 32 MiB safe parser limit.")));
    const auto over = _extractZipArchive(
        QStringLiteral("a.zip"), makeZip({ { QStringLiteral("m.txt"), exactly + "a", true } }), QString());
    EXPECT_EQ(over.warnings, QStringList { QStringLiteral("m.txt: member exceeds the 32 MiB safe parser limit.") });

    // Declares 10 bytes, inflates to a megabyte: the read stops and the archive is refused.
    const QByteArray bomb = makeZip({ { QStringLiteral("m.txt"), QByteArray(1 << 20, 'a'), true, 10 } });
    const auto refused = extractGenericMigrationFile(bomb, QString(), QStringLiteral("a.zip"));
    EXPECT_EQ(refused.recordType, QStringLiteral("raw_file"));
    ASSERT_EQ(refused.warnings.size(), 1);
    EXPECT_TRUE(refused.warnings.front().startsWith(QStringLiteral("Format parser could not read this file: ")));
}

TEST(ZipReaderTest, MembersAreReadAndReKeyed)
{
    const QByteArray inner = makeZip({ { QStringLiteral("x.txt"), QByteArray("x") } });
    const QByteArray zip = makeZip({ { QStringLiteral("b/notes.txt"), QByteArray("hello\nworld\n"), true },
        { QStringLiteral("a/items.json"), QByteArray(R"([{"ItemCode":"1","ItemName":"Soap"}])") },
        { QStringLiteral("c/inner.zip"), inner }, { QStringLiteral("d/"), QByteArray() },
        { QStringLiteral("e/table.csv"), QByteArray("a,b,c\n1,2,3\n") },
        { QStringLiteral("f/bad.json"), QByteArray("[1,") } });
    const auto result = extractGenericMigrationFile(zip, QStringLiteral("Duruda"), QStringLiteral("/d/a.zip"));
    EXPECT_EQ(result.format, QStringLiteral("ZIP archive"));
    QStringList keys;
    for (const auto &record : result.records)
        keys << toQString(record["source_locator"]);
    EXPECT_EQ(keys,
        (QStringList { QStringLiteral("archive:a/items.json:$[0]"), QStringLiteral("archive:b/notes.txt:line:1"),
            QStringLiteral("archive:b/notes.txt:line:2"), QStringLiteral("archive:e/table.csv:line:1"),
            QStringLiteral("archive:e/table.csv:line:2") }));
    const JsonMap &first = result.records.front();
    EXPECT_EQ(first["source_key"], "archive:a/items.json:$[0]");
    EXPECT_EQ(first["raw"]["archive_path"], "/d/a.zip");
    EXPECT_EQ(first["raw"]["archive_entry"], "a/items.json");
    EXPECT_EQ(first["raw"]["source_path"], "/d/a.zip!/a/items.json");
    EXPECT_TRUE(result.warnings.contains(QStringLiteral("c/inner.zip: nested archives are not expanded.")));
    EXPECT_EQ(result.skipped, 2); // the nested archive and the broken JSON member
    EXPECT_EQ(result.rowsRead, 1 + 2 + 1 + 2 + 1);
}

TEST(ZipReaderTest, MembersDrawOnOneBuildBudget)
{
    // Three records a member, each {"a":n} three values (the object, its key and its number).
    const QByteArray json(R"([{"a":1},{"a":2},{"a":3}])");
    const QByteArray zip = makeZip({ { QStringLiteral("a.json"), json }, { QStringLiteral("b.json"), json } });
    struct Case
    {
        MigrationBuildBudget limits;
        QString warning; // of the second member
        qint64 rowsRead;
        qint64 skipped;
    };
    // The record limit ends the member's parse at its first record past it; the value budget
    // only stops building, so the rest is still counted.
    for (const Case &c : { Case { { 4, 1000 },
                               QStringLiteral("b.json: JSON review-record safety limit (100,000) was "
                                              "reached."),
                               5, 1 },
             Case { { 1000, 12 }, QStringLiteral("b.json: JSON value safety limit (2,000,000 values) was reached."), 6,
                 2 } }) {
        const auto result = _extractZipArchive(QStringLiteral("a.zip"), zip, QString(), c.limits);
        QStringList keys;
        for (const auto &record : result.records)
            keys << toQString(record["source_locator"]);
        EXPECT_EQ(keys,
            (QStringList { QStringLiteral("archive:a.json:$[0]"), QStringLiteral("archive:a.json:$[1]"),
                QStringLiteral("archive:a.json:$[2]"), QStringLiteral("archive:b.json:$[0]") }));
        EXPECT_EQ(result.rowsRead, c.rowsRead);
        EXPECT_EQ(result.skipped, c.skipped);
        EXPECT_EQ(result.valuesBuilt, 12);
        EXPECT_TRUE(result.warnings.contains(c.warning)) << result.warnings.join(QLatin1Char('|')).toStdString();
    }
    // A member left nothing to build is counted as one skipped row: its parse ends at once.
    const auto spent = _extractZipArchive(QStringLiteral("a.zip"), zip, QString(), { 3, 1000 });
    EXPECT_EQ(spent.records.size(), 3u);
    EXPECT_EQ(spent.rowsRead, 4);
    EXPECT_EQ(spent.skipped, 1);
}

// A JSON array of `count` records, each unlike the others, so that its deflated stream grows
// with it and a cut in the stream falls part way through the records.
QByteArray itemArray(int count)
{
    QByteArray json("[");
    for (int i = 0; i < count; ++i) {
        if (i)
            json += ',';
        json += R"({"name":"Item )" + QByteArray::number(i * 7919 % 100003) + R"(","qty":)" + QByteArray::number(i % 97)
            + '}';
    }
    return json + ']';
}

QStringList memberLocators(const GenericMigrationExtractionResult &result)
{
    QStringList keys;
    for (const auto &record : result.records)
        keys << toQString(record["source_locator"]);
    return keys;
}

// A large JSON member is inflated only as far as its parse reads: the same records and
// refusals as the same bytes read as a file, and damage past the record limit is never reached.
TEST(ZipReaderTest, AJsonMemberIsInflatedOnlyAsFarAsItsParseReads)
{
    const QByteArray json = itemArray(20000); // about 600 KB: many pieces
    ASSERT_GT(json.size(), 400 * 1024);
    test::ZipDeflatedContent cut = test::deflateRepeated(json, {}, 0, {});
    cut.data.truncate(cut.data.size() / 2);
    const QByteArray whole = makeZip({ { QStringLiteral("items.json"), json, true } });
    const QByteArray damaged = makeZip({ { QStringLiteral("items.json"), {}, true, {}, cut } });
    // A member whose own text ends inside the array, and one with a malformed byte in its second half.
    QByteArray badByte = json;
    badByte[badByte.size() - 100] = char(0xFF);
    const QByteArray shortText = json.first(json.size() - 20);

    struct Case
    {
        const char *name;
        QByteArray zip;
        QByteArray plain; // the member's bytes, read as a file; empty: the archive is refused
        MigrationBuildBudget limits;
    };
    for (const Case &c : {
             Case { "limit reached early", whole, json, { 5, 1000000 } },
             Case { "read to the end", whole, json, {} },
             Case { "damaged past the limit", damaged, json, { 5, 1000000 } },
             Case { "value budget spent, the rest counted", whole, json, { 100000, 3000 } },
             Case { "text cut short", makeZip({ { QStringLiteral("items.json"), shortText, true } }), shortText, {} },
             Case { "malformed byte", makeZip({ { QStringLiteral("items.json"), badByte, true } }), badByte, {} },
             Case { "damaged before the limit", damaged, {}, {} },
         }) {
        SCOPED_TRACE(c.name);
        const auto zipped = extractGenericMigrationFile(c.zip, QString(), QStringLiteral("/d/a.zip"), c.limits);
        if (c.plain.isEmpty()) {
            EXPECT_EQ(zipped.recordType, QStringLiteral("raw_file"));
            ASSERT_EQ(zipped.warnings.size(), 1);
            EXPECT_TRUE(zipped.warnings.front().startsWith(QStringLiteral(
                "Format parser could not read this file: Archive member items.json could not be expanded")))
                << zipped.warnings.front().toStdString();
            continue;
        }
        const auto plain = extractGenericMigrationFile(c.plain, QString(), QStringLiteral("/d/items.json"), c.limits);
        if (plain.records.empty()) {
            // The member is refused with the file's own words, and so is the archive it is alone in.
            ASSERT_EQ(plain.warnings.size(), 1);
            EXPECT_EQ(zipped.warnings, QStringList { QStringLiteral("items.json: ") + plain.warnings.front() });
            EXPECT_TRUE(zipped.records.empty());
            continue;
        }
        QStringList expected;
        for (const QString &key : memberLocators(plain))
            expected << QStringLiteral("archive:items.json:") + key;
        EXPECT_EQ(memberLocators(zipped), expected);
        EXPECT_EQ(zipped.rowsRead, plain.rowsRead);
        EXPECT_EQ(zipped.skipped, plain.skipped);
        EXPECT_EQ(zipped.valuesBuilt, plain.valuesBuilt);
        for (const QString &warning : plain.warnings)
            EXPECT_TRUE(zipped.warnings.contains(QStringLiteral("items.json: ") + warning)) << warning.toStdString();
        ASSERT_FALSE(zipped.records.empty());
        EXPECT_EQ(zipped.records.back()["raw"]["value"], plain.records.back()["raw"]["value"]);
    }
}

// The members that are not a UTF-8 array of records are read whole, as before: one large
// object without arrays is one record, and a UTF-16 array is converted.
TEST(ZipReaderTest, LargeJsonMembersWithoutAStreamableArrayAreReadWhole)
{
    const QByteArray object = R"({"note":")" + QByteArray(100 * 1024, 'x') + R"("})";
    const QByteArray array = itemArray(3000);
    QByteArray wide("\xFF\xFE");
    const QString text = QString::fromUtf8(array);
    wide.append(reinterpret_cast<const char *>(text.utf16()), text.size() * 2);
    const auto result = extractGenericMigrationFile(
        makeZip({ { QStringLiteral("a/note.json"), object, true }, { QStringLiteral("b/wide.json"), wide, true } }),
        QString(), QStringLiteral("/d/a.zip"));
    const QStringList keys = memberLocators(result);
    ASSERT_EQ(keys.size(), 1 + 3000);
    EXPECT_EQ(keys.front(), QStringLiteral("archive:a/note.json:$"));
    EXPECT_EQ(keys.back(), QStringLiteral("archive:b/wide.json:$[2999]"));
    EXPECT_EQ(result.records.front()["raw"]["value"]["note"].get_ref<const std::string &>().size(), 100u * 1024);
    EXPECT_TRUE(result.warnings.isEmpty()) << result.warnings.join(QLatin1Char('|')).toStdString();
}

TEST(ZipReaderTest, NoRecordsGivesTheJoinedWarnings)
{
    const auto none = _extractZipArchive(QStringLiteral("a.zip"), makeZip({}), QString());
    EXPECT_EQ(none.warnings, QStringList { QStringLiteral("Archive contained no supported business-data files.") });
    const auto pdf = _extractZipArchive(
        QStringLiteral("a.zip"), makeZip({ { QStringLiteral("x.pdf"), QByteArray("%PDF-1") } }), QString());
    EXPECT_EQ(pdf.warnings,
        QStringList { QStringLiteral("x.pdf: This file format was identified but has no safe structured reader yet. "
                                     "The source file was left unchanged.") });
}

} // namespace
} // namespace tarvello
