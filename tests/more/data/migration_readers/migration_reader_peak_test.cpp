// Hostile inputs that once made a reader build far more than the file holds. Each fixture is
// generated here, read by the reader in a child process (peak_probe.h), and the reader's peak
// resident memory on it is held under kReaderPeakBoundMiB.
#include "core/database/sqlite/sqlite_database.h"
#include "libs/legacy_xls/xls_test_writer.h"
#include "peak_probe.h"
#include "zip_test_writer.h"

#include <QtCore/QFileInfo>
#include <QtCore/QTemporaryDir>
#include <QtCore/QtEndian>

#include <gtest/gtest.h>

#include <cstdio>

namespace tarvello {
namespace {

using test::kReaderPeakBoundMiB;
using test::runPeakProbe;
using test::ZipTestEntry;

void expectBounded(const test::PeakProbeResult &result)
{
    ASSERT_TRUE(result.finished) << result.error.toStdString();
    EXPECT_LT(result.peakMiB, kReaderPeakBoundMiB);
    ::testing::Test::RecordProperty("peak_mib", int(result.peakMiB));
    std::printf("peak %lld MiB\n", static_cast<long long>(result.peakMiB));
}

TEST(ReaderPeakTest, WorkbookWithASecondDirectory)
{
    // 300 MB of rows deflate to a few hundred KB; the decoy directory behind the real one
    // declares 11 bytes in all.
    const test::ZipDeflatedContent rows = test::deflateRepeated(QByteArrayLiteral("<worksheet><sheetData>"),
        QByteArrayLiteral("<row><c r=\"A1\"><v>1</v></c></row>"), 300000000 / 35,
        QByteArrayLiteral("</sheetData></worksheet>"));
    const QByteArray real = test::makeZip({ { QStringLiteral("xl/workbook.xml"), QByteArrayLiteral("<workbook/>") },
        { QStringLiteral("xl/worksheets/sheet1.xml"), {}, true, std::nullopt, rows } });
    const QByteArray bytes = test::appendDecoyDirectory(
        real, { { QStringLiteral("xl/workbook.xml"), 11u }, { QStringLiteral("xl/worksheets/sheet1.xml"), 0u } });
    const auto result = runPeakProbe(QStringLiteral("generic"), bytes, QStringLiteral("book.xlsx"));
    expectBounded(result);
    EXPECT_EQ(result.records, 0);
    EXPECT_EQ(result.warnings,
        QStringList { QStringLiteral("Workbook has an invalid, ZIP64, or unreadable archive directory.") });
}

TEST(ReaderPeakTest, ArchiveNamingOneMemberFourThousandTimes)
{
    std::vector<ZipTestEntry> entries { { QStringLiteral("m0000.txt"), {}, true, std::nullopt,
        test::deflateRepeated({}, QByteArrayLiteral("line of text\n"), 33554432 / 13, {}) } };
    std::vector<std::pair<QString, quint32>> decoy { { entries.front().name, 1u } };
    for (int i = 1; i < 4000; ++i) {
        const QString name = QStringLiteral("m%1.txt").arg(i, 4, 10, QLatin1Char('0'));
        entries.push_back({ name, {}, false, std::nullopt, std::nullopt, 0 });
        decoy.push_back({ name, 1u });
    }
    const QByteArray bytes = test::appendDecoyDirectory(test::makeZip(entries), decoy);
    const auto result = runPeakProbe(QStringLiteral("generic"), bytes, QStringLiteral("a.zip"));
    expectBounded(result);
    EXPECT_EQ(result.warnings,
        QStringList { QStringLiteral("Archive directory is invalid, encrypted, ZIP64, or unreadable; source bytes will "
                                     "be preserved for review.") });
}

// A small archive whose one member is `unit` repeated until the member is about `size` bytes.
QByteArray archiveOf(
    const QString &member, const QByteArray &head, const QByteArray &unit, qint64 size, const QByteArray &tail)
{
    return test::makeZip({ { member, {}, true, std::nullopt,
        test::deflateRepeated(head, unit, (size - head.size() - tail.size()) / unit.size(), tail) } });
}

TEST(ReaderPeakTest, ArchivedJsonOfTinyValues)
{
    // A 4 KB archive holding a 4 MB [0,0,...].
    const QByteArray bytes = archiveOf(QStringLiteral("a.json"), "[", "0,", 4000000, "0]");
    EXPECT_LT(bytes.size(), 8192);
    const auto result = runPeakProbe(QStringLiteral("generic"), bytes, QStringLiteral("a.zip"));
    expectBounded(result);
    EXPECT_EQ(result.records, 100000);
    EXPECT_TRUE(
        result.warnings.contains(QStringLiteral("a.json: JSON review-record safety limit (100,000) was reached.")));
}

TEST(ReaderPeakTest, JsonAtTheValueBudget)
{
    // Records of ten keys each, as many as the value budget allows, in a member of about 10 MB.
    QByteArray object = "{";
    for (int i = 0; i < 10; ++i)
        object += QByteArray(i ? "," : "") + "\"key" + QByteArray::number(i) + "\":\"value\"";
    object += "},";
    const QByteArray bytes = archiveOf(QStringLiteral("a.json"), "[", object, 100000 * object.size(), "{}]");
    const auto result = runPeakProbe(QStringLiteral("generic"), bytes, QStringLiteral("a.zip"));
    expectBounded(result);
    EXPECT_GT(result.records, 90000);
}

TEST(ReaderPeakTest, JsonLinesAndTextOfTinyLines)
{
    const auto lines = runPeakProbe(QStringLiteral("generic"),
        archiveOf(QStringLiteral("a.jsonl"), "{}\n", "0\n", 4000000, ""), QStringLiteral("a.zip"));
    expectBounded(lines);
    EXPECT_EQ(lines.records, 100000);
    // 32 MiB of line breaks: the lines are walked, not listed.
    const auto text = runPeakProbe(QStringLiteral("generic"),
        archiveOf(QStringLiteral("a.txt"), "notes\n", "\n", 33554432, ""), QStringLiteral("a.zip"));
    expectBounded(text);
    EXPECT_EQ(text.records, 1);
}

TEST(ReaderPeakTest, XmlOfTinyElements)
{
    // 500,000 empty elements in 2 MB, and the same kind of element filling a 32 MiB member.
    const auto small = runPeakProbe(QStringLiteral("generic"),
        QByteArray("<r>") + QByteArray("<a/>").repeated(500000) + "</r>", QStringLiteral("a.xml"));
    expectBounded(small);
    EXPECT_EQ(small.records, 100000);
    const auto large = runPeakProbe(QStringLiteral("generic"),
        archiveOf(QStringLiteral("a.xml"), "<r>", "<a/>", 33554432, "</r>"), QStringLiteral("a.zip"));
    expectBounded(large);
    EXPECT_EQ(large.records, 100000);
}

TEST(ReaderPeakTest, XmlAtTheNodeBudget)
{
    // Records of ten fields each, as many as the node budget allows.
    QByteArray item = "<item>";
    for (int i = 0; i < 10; ++i)
        item += "<field" + QByteArray::number(i) + ">value</field" + QByteArray::number(i) + ">";
    item += "</item>";
    const auto result = runPeakProbe(QStringLiteral("generic"),
        archiveOf(QStringLiteral("a.xml"), "<r>", item, 100000 * item.size(), "</r>"), QStringLiteral("a.zip"));
    expectBounded(result);
    EXPECT_GT(result.records, 90000);
}

TEST(ReaderPeakTest, ArchiveOfMembersEachAtItsBudget)
{
    // A JSON and an XML member, each as large as its own budget allows: read one after the
    // other they once held both members' records (about 700 MiB); now they share one budget.
    QByteArray object = "{";
    for (int i = 0; i < 10; ++i)
        object += QByteArray(i ? "," : "") + "\"key" + QByteArray::number(i) + "\":\"value\"";
    object += "},";
    QByteArray item = "<item>";
    for (int i = 0; i < 10; ++i)
        item += "<field" + QByteArray::number(i) + ">value</field" + QByteArray::number(i) + ">";
    item += "</item>";
    const QByteArray bytes = test::makeZip(
        { { QStringLiteral("a.json"), {}, true, std::nullopt, test::deflateRepeated("[", object, 100000, "{}]") },
            { QStringLiteral("b.xml"), {}, true, std::nullopt, test::deflateRepeated("<r>", item, 100000, "</r>") } });
    const auto result = runPeakProbe(QStringLiteral("generic"), bytes, QStringLiteral("a.zip"));
    expectBounded(result);
    EXPECT_GT(result.records, 90000);
    EXPECT_LT(result.records, 100000);
    EXPECT_TRUE(
        result.warnings.contains(QStringLiteral("a.json: JSON value safety limit (2,000,000 values) was reached.")));
    EXPECT_TRUE(
        result.warnings.contains(QStringLiteral("b.xml: XML value safety limit (1,000,000 nodes) was reached.")));
}

TEST(ReaderPeakTest, DelimitedTextWithAWideHeader)
{
    // A 200 KB file: a header of 200,000 empty fields, then 40 short rows (each row was given a
    // value for every header), and 40 rows as wide as the header.
    const QByteArray header = QByteArray(199999, ',') + "last\n";
    const auto shortRows
        = runPeakProbe(QStringLiteral("delimited"), header + QByteArray("x\n").repeated(40), QStringLiteral("a.csv"));
    expectBounded(shortRows);
    EXPECT_EQ(shortRows.records, 40);
    const auto wideRows = runPeakProbe(QStringLiteral("delimited"),
        header + QByteArray(QByteArray("x,").repeated(199999) + "x\n").repeated(40), QStringLiteral("a.csv"));
    expectBounded(wideRows);
    EXPECT_EQ(wideRows.records, 40);
}

TEST(ReaderPeakTest, ArchivedRegistersOfEmptyCells)
{
    // 33 MB members of rows of 511 cells, nearly all empty. The register reader once held every
    // cell of every row as a string and gave each record every header twice: the item list ran
    // out of a 6 GiB address space, the table that is no register reached 1.1 GiB.
    const QByteArray blanks(507, ',');
    const auto items = runPeakProbe(QStringLiteral("generic"),
        archiveOf(QStringLiteral("items.csv"), "Item Name,HSN,MRP,Unit" + blanks + "\n",
            "Soap,3401,35,pcs" + blanks + "\n", 33000000, ""),
        QStringLiteral("a.zip"));
    expectBounded(items);
    EXPECT_GT(items.records, 2000);
    EXPECT_TRUE(items.warnings.contains(
        QStringLiteral("items.csv: Delimited register value safety limit (2,000,000 values) was reached.")));
    const auto table = runPeakProbe(QStringLiteral("generic"),
        archiveOf(QStringLiteral("a.csv"), "a,b,c\n", QByteArray(510, ',') + "\n", 33000000, ""),
        QStringLiteral("a.zip"));
    expectBounded(table);
    EXPECT_EQ(table.records, 25000);
}

TEST(ReaderPeakTest, SqliteViewsOfComputedValues)
{
    // Files of a few KB whose one view computes values SQLite would build in full.
    QTemporaryDir dir;
    sqlite::DatabaseFactory::installNative();
    const auto probe = [&](const QString &name, const QString &view) {
        const QString path = dir.filePath(name + QStringLiteral(".db"));
        sqlite::DatabaseFactory::open(path, sqlite::OpenMode::ReadWriteCreate)
            ->exec(QStringLiteral("CREATE VIEW ") + name + QStringLiteral(" AS ") + view);
        EXPECT_LT(QFileInfo(path).size(), 65536);
        return runPeakProbe(QStringLiteral("sqlite"), path);
    };
    const auto columns = [](int count, const QString &value) {
        QStringList list;
        for (int i = 0; i < count; ++i)
            list << value + QStringLiteral(" AS c%1").arg(i);
        return list.join(QStringLiteral(", "));
    };
    const QString rows
        = QStringLiteral("WITH RECURSIVE r(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM r WHERE x < %1) ");

    // Ten zeroblob(5e8) columns in one row.
    const auto huge
        = probe(QStringLiteral("huge"), QStringLiteral("SELECT ") + columns(10, QStringLiteral("zeroblob(500000000)")));
    expectBounded(huge);
    EXPECT_EQ(huge.warnings,
        QStringList { QStringLiteral("huge holds a value larger than the safety limit of 13421772 bytes; the remaining "
                                     "rows were not staged.") });
    // 2,000 columns, each at the per-column limit: each value is staged as a prefix, about 1.6 MB
    // a row, until the staged-bytes budget ends the file.
    const QString budget = QStringLiteral("SQLite reading stopped at the staged-data safety limit of 64 MiB; the "
                                          "remaining tables and rows were not staged.");
    const auto wide = probe(QStringLiteral("wide"),
        rows.arg(100) + QStringLiteral("SELECT ") + columns(2000, QStringLiteral("zeroblob(163840)"))
            + QStringLiteral(" FROM r"));
    expectBounded(wide);
    EXPECT_GT(wide.records, 30);
    EXPECT_TRUE(wide.warnings.contains(budget));
    // Rows of the largest text staged whole, until the staged-bytes budget ends the file.
    const auto grows = probe(
        QStringLiteral("grows"), rows.arg(100000) + QStringLiteral("SELECT x, printf('%.131072c', 'x') AS t FROM r"));
    expectBounded(grows);
    EXPECT_EQ(grows.warnings, QStringList { budget });
}

// A dBASE table of `fields` one-byte character fields and `rows` rows of "x".
QByteArray narrowDbf(int fields, int rows)
{
    QByteArray bytes(32, '\0');
    bytes[0] = 0x03;
    const int headerLength = 32 + 32 * fields + 1;
    qToLittleEndian<quint32>(quint32(rows), bytes.data() + 4);
    qToLittleEndian<quint16>(quint16(headerLength), bytes.data() + 8);
    qToLittleEndian<quint16>(quint16(fields + 1), bytes.data() + 10);
    for (int f = 0; f < fields; ++f) {
        QByteArray descriptor(32, '\0');
        const QByteArray name = "F" + QByteArray::number(f);
        descriptor.replace(0, name.size(), name);
        descriptor[11] = 'C';
        descriptor[16] = 1;
        bytes += descriptor;
    }
    bytes += '\x0D';
    bytes += QByteArray(" " + QByteArray(fields, 'x')).repeated(rows);
    return bytes;
}

TEST(ReaderPeakTest, DbfOfManyNarrowFields)
{
    // 2,046 one-byte fields by 2,000 rows: 4 MB that staged 532 MB.
    const auto result = runPeakProbe(QStringLiteral("dbf"), narrowDbf(2046, 2000), QStringLiteral("WIDE.DBF"));
    expectBounded(result);
    EXPECT_LT(result.records, 2000);
    EXPECT_TRUE(
        result.warnings.value(0).startsWith(QStringLiteral("DBF staging stopped at the staged-data safety limit of ")));
}

TEST(ReaderPeakTest, WorkbookOfALongSheet)
{
    // 70 MB of sheet in a 230 KB workbook: the sheet is walked as a stream, never held, so the
    // reader holds the workbook, its 25,000 kept records and a piece of the sheet at a time.
    const qint64 rows = 1500000;
    const test::ZipDeflatedContent sheet
        = test::deflateRepeated("<worksheet><sheetData><row><c r=\"A1\" t=\"inlineStr\"><is><t>n</t></is></c></row>",
            "<row><c r=\"A2\"><v>7</v></c><c r=\"B2\"><v>8</v></c></row>", rows, "</sheetData></worksheet>");
    const QByteArray bytes = test::makeZip({ { QStringLiteral("xl/workbook.xml"), QByteArrayLiteral("<workbook/>") },
        { QStringLiteral("xl/worksheets/sheet1.xml"), {}, true, std::nullopt, sheet } });
    const auto result = runPeakProbe(QStringLiteral("generic"), bytes, QStringLiteral("book.xlsx"));
    expectBounded(result);
    // Against the same probe on a workbook of two rows, whatever the probe itself holds.
    const auto tiny = runPeakProbe(QStringLiteral("generic"),
        test::makeXlsx({ { QStringLiteral("xl/worksheets/sheet1.xml"),
            test::sheetXml(
                QStringLiteral("<row><c r=\"A1\"><v>n</v></c></row><row><c r=\"A2\"><v>7</v></c></row>")) } }),
        QStringLiteral("book.xlsx"));
    ASSERT_TRUE(tiny.finished) << tiny.error.toStdString();
    EXPECT_LT(result.peakMiB, tiny.peakMiB + 64);
    EXPECT_EQ(result.records, 25000);
    EXPECT_EQ(result.skipped, rows - 25000);
}

TEST(ReaderPeakTest, WorkbooksOfWideRows)
{
    // An 11 KB workbook: four sheets of 25,000 one-cell rows under a header of 50 cells, so
    // every row is 50 cells wide (5,000,000 cells once reached about 920 MiB).
    QString header = QStringLiteral("<row>");
    for (int c = 0; c < 50; ++c)
        header += QStringLiteral("<c r=\"%1%2\" t=\"inlineStr\"><is><t>h%3</t></is></c>")
                      .arg(c < 26 ? QString(QChar('A' + c)) : QStringLiteral("A") + QChar('A' + c - 26))
                      .arg(1)
                      .arg(c);
    header += QStringLiteral("</row>");
    const QString sheet
        = test::sheetXml(header + QStringLiteral("<row><c r=\"A2\"><v>1</v></c></row>").repeated(25000));
    std::vector<std::pair<QString, QString>> sheets;
    for (int i = 1; i <= 4; ++i)
        sheets.push_back({ QStringLiteral("xl/worksheets/sheet%1.xml").arg(i), sheet });
    const auto xlsx = runPeakProbe(QStringLiteral("generic"), test::makeXlsx(sheets), QStringLiteral("book.xlsx"));
    expectBounded(xlsx);
    EXPECT_LT(xlsx.records, 100000);
    EXPECT_TRUE(xlsx.warnings.contains(QStringLiteral("Workbook cell safety limit (2,000,000 values) was reached.")));

    // The legacy form: eight sheets of 25,000 one-number rows whose dimensions say 256 columns.
    using namespace legacy_xls::test;
    std::vector<TestSheet> legacy;
    for (int i = 0; i < 8; ++i) {
        TestSheet wide { QStringLiteral("S%1").arg(i), {} };
        for (int r = 0; r < 25000; ++r)
            wide.rows.push_back({ double(r) });
        wide.dimensions = std::array<quint32, 4> { 0, 25000, 0, 256 };
        legacy.push_back(wide);
    }
    const auto xls = runPeakProbe(QStringLiteral("generic"), xlsFile(legacy), QStringLiteral("book.xls"));
    expectBounded(xls);
    EXPECT_LT(xls.records, 100000);
    EXPECT_TRUE(xls.warnings.contains(QStringLiteral("Workbook cell safety limit (2,000,000 values) was reached.")));
}

TEST(ReaderPeakTest, LegacyWorkbookOfSharedBlankRuns)
{
    using namespace legacy_xls::test;
    // 16 MB of MULBLANK records (4,096 blanks each) in one sheet that 100 BOUNDSHEETs point at.
    QByteArray formats;
    for (int c = 0; c < 4096; ++c)
        formats += u16(0x000F);
    QByteArray blanks;
    for (int row = 1; row <= 2000; ++row)
        blanks += biffRecord(0x00BE, u16(quint16(row)) + u16(0) + formats + u16(4095));
    TestSheet first { QStringLiteral("Blank"), { { QStringLiteral("Item"), 1.0 } } };
    first.dimensions = std::array<quint32, 4> { 0, 2001, 0, 256 };
    first.extraRecords = blanks;
    std::vector<TestSheet> sheets { first };
    for (int i = 1; i < 100; ++i) {
        TestSheet copy { QStringLiteral("Copy%1").arg(i), {} };
        copy.sharesRecordsOf = 0;
        sheets.push_back(copy);
    }
    const QByteArray bytes
        = buildCompoundFile({ { QStringLiteral("Workbook"), workbookStream(sheets) } }, { 12 }).bytes;
    const auto result = runPeakProbe(QStringLiteral("generic"), bytes, QStringLiteral("book.xls"));
    expectBounded(result);
    EXPECT_EQ(result.records, 1);
    EXPECT_EQ(result.warnings.size(), 99);
}

} // namespace
} // namespace tarvello
