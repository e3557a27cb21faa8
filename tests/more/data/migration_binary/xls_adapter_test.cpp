// The legacy workbook adapter: header rows, sheet and row limits, and the preserve-only result.
#include "more/data/migration_generic_extractor.h"

#include "xls_test_writer.h"

#include <QtCore/QtEndian>

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

using namespace tarvello;
using namespace tarvello::legacy_xls::test;

namespace {

// Builds legacy workbooks as bytes in memory, damages or oversizes some of them, and checks what
// the generic extractor returns. Every test goes through extract(), which holds the source name
// and path fixed so that only the bytes differ. A file that can't be read as a workbook must give
// no records and exactly this warning. Readable ones must give records up to the row, sheet and
// cell limits, with a warning that names the limit reached.
const QString preserveWarning = QStringLiteral("OLE container detected, but it is not a readable BIFF8 workbook. Bytes "
                                               "are preserved as migration evidence; a vendor "
                                               "decoder/export is required for proprietary data.");

GenericMigrationExtractionResult extract(const QByteArray &bytes)
{
    return extractGenericMigrationFile(bytes, QStringLiteral("Marg ERP"), QStringLiteral("/data/stock.xls"));
}

} // namespace

TEST(XlsAdapter, damagedOrForeignCompoundFilesArePreserved)
{
    TestSheet sheet { QStringLiteral("S"), { { QStringLiteral("A") }, { QStringLiteral("b") } } };
    const QByteArray good = xlsFile({ sheet });
    QByteArray shift40 = good;
    // Offset 30 of a compound file header holds the sector size as a power of two, so this claims
    // sectors of 2^40 bytes. Writing through data() detaches the copy and leaves the source array
    // as it was.
    qToLittleEndian<quint16>(40, shift40.data() + 30);

    // A workbook stream large enough for regular sectors, whose chain loops back to its start.
    TestSheet big { QStringLiteral("Big"), {} };
    // Small streams are kept in the mini stream, whose chain is not in the main FAT, so the edit
    // below needs a stream of this size to have an effect.
    for (int i = 0; i < 400; ++i)
        big.rows.push_back({ QStringLiteral("row %1").arg(i), double(i) });
    const CompoundFile bigFile = buildCompoundFile({ { QStringLiteral("Workbook"), workbookStream({ big }) } });
    QByteArray cyclic = bigFile.bytes;
    const quint32 start = bigFile.startSectors.at(QStringLiteral("Workbook"));
    // A FAT entry holds the number of the next sector. Pointing the fourth one back at the first
    // makes a loop that a reader without a bound would follow forever.
    qToLittleEndian<quint32>(start, cyclic.data() + bigFile.fatEntryOffset(start + 3));
    // The unchanged file must read in full, which shows that the one altered entry causes the
    // failure below.
    ASSERT_EQ(extract(bigFile.bytes).records.size(), 400u);

    // A sound container that has no workbook stream in it.
    const QByteArray word = buildCompoundFile({ { QStringLiteral("WordDocument"), QByteArray(700, 'w') } }).bytes;
    for (const auto &[name, bytes] : std::vector<std::pair<const char *, QByteArray>> {
             { "shift 40", shift40 }, { "cyclic FAT", cyclic }, { "word document", word } }) {
        const auto result = extract(bytes);
        EXPECT_EQ(result.format, QStringLiteral("OLE compound document")) << name;
        EXPECT_EQ(result.recordType, QStringLiteral("raw_file")) << name;
        EXPECT_TRUE(result.records.empty()) << name;
        EXPECT_EQ(result.warnings, QStringList { preserveWarning }) << name;
    }
}

TEST(XlsAdapter, sheetsWithoutDimensionsOrRowsGiveTheNoRowsWarning)
{
    TestSheet sheet { QStringLiteral("S"), { { QStringLiteral("A") } } };
    // A lone header row does give a record when the dimensions are written, as the sheet limit
    // test shows, so the missing dimensions are what leaves this sheet empty.
    sheet.writeDimensions = false;
    const auto result = extract(xlsFile({ sheet }));
    EXPECT_TRUE(result.records.empty());
    EXPECT_EQ(result.warnings,
        QStringList { QStringLiteral("Legacy workbook was readable, but no non-empty rows were found.") });
}

TEST(XlsAdapter, rowLimitPerSheet)
{
    TestSheet sheet { QStringLiteral("Huge"), {} };
    for (int i = 0; i < 30000; ++i)
        sheet.rows.push_back({ double(i) });
    // First row, row after the last, first column, column after the last: 30000 rows of one
    // column.
    sheet.dimensions = std::array<quint32, 4> { 0, 30000, 0, 1 };
    const auto result = extract(xlsFile({ sheet }));
    EXPECT_EQ(result.records.size(), 25000u);
    // Rows past the limit are still counted: 25000 kept and 5000 skipped make the 30000 read.
    EXPECT_EQ(result.skipped, 5000);
    EXPECT_EQ(result.rowsRead, 30000);
    EXPECT_TRUE(result.warnings.contains(QStringLiteral("Sheet \"Huge\" exceeded the 25000-row safety limit.")));
    // The first row holds 0 and serves as the header, so the second record has its value 1 under
    // the key "0.0".
    EXPECT_EQ(result.records[1]["raw"]["value"]["0.0"], 1.0);
}

TEST(XlsAdapter, sheetLimit)
{
    std::vector<TestSheet> sheets;
    // Each sheet has just its header row, so the 100 records stand for 100 sheets read and the
    // last one left out.
    for (int i = 0; i < 101; ++i)
        sheets.push_back(TestSheet { QStringLiteral("S%1").arg(i), { { QStringLiteral("h%1").arg(i) } } });
    const auto result = extract(xlsFile(sheets));
    EXPECT_EQ(result.records.size(), 100u);
    EXPECT_TRUE(result.warnings.contains(QStringLiteral("Workbook sheet safety limit (100) was reached.")));
}

TEST(XlsAdapter, sheetsSharingRecordsAreReadOnce)
{
    std::vector<TestSheet> sheets { TestSheet { QStringLiteral("Stock"), { { QStringLiteral("Item") }, { 1.0 } } } };
    for (int i = 1; i <= 3; ++i) {
        TestSheet copy { QStringLiteral("Copy%1").arg(i), {} };
        // An index into the sheet list: the copy starts at the records of "Stock" and has none of
        // its own.
        copy.sharesRecordsOf = 0;
        sheets.push_back(copy);
    }
    sheets.push_back(TestSheet { QStringLiteral("Other"), { { QStringLiteral("Name") }, { QStringLiteral("x") } } });
    const auto result = extract(xlsFile(sheets));
    QStringList locators;
    for (const auto &record : result.records)
        locators << toQString(record["source_locator"]);
    // The copies add no rows, and the sheet after them is still read.
    EXPECT_EQ(locators,
        (QStringList { QStringLiteral("Stock!row:1"), QStringLiteral("Stock!row:2"), QStringLiteral("Other!row:1"),
            QStringLiteral("Other!row:2") }));
    EXPECT_EQ(result.warnings,
        (QStringList { QStringLiteral("Sheet \"Copy1\" starts where sheet \"Stock\" does and was read once."),
            QStringLiteral("Sheet \"Copy2\" starts where sheet \"Stock\" does and was read once."),
            QStringLiteral("Sheet \"Copy3\" starts where sheet \"Stock\" does and was read once.") }));
}

TEST(XlsAdapter, cellsAreParsedWithinPerSheetAndWorkbookLimits)
{
    // 1,000,001 cells of one row in MULRK records of 10,000: the sheet stops at a million.
    QByteArray records;
    for (int start = 0; start < 1000001; start += 10000) {
        // The last pass starts at 1,000,000 and adds the single cell that goes over the limit.
        const int count = qMin(10000, 1000001 - start);
        // The row number grows with start, from 0 through 39 to 3906, and so stays inside the 4000
        // rows declared below.
        QByteArray payload = u16(quint16(start / 256)) + u16(0);
        // A cell is a 16-bit format index and a 32-bit RK number. Bit 1 marks an integer held in
        // the upper 30 bits, so 3 is written as 14.
        for (int i = 0; i < count; ++i)
            payload += u16(0x000F) + u32((quint32(i) << 2) | 2);
        // A full payload is 4 + 60,000 + 2 = 60,006 bytes, which still fits the record's 16-bit
        // length. The closing column field is 0, so it can't tell how many cells there are.
        records += biffRecord(0x00BD, payload + u16(0));
    }
    TestSheet big { QStringLiteral("Big"), {} };
    big.dimensions = std::array<quint32, 4> { 0, 4000, 0, 256 };
    big.extraRecords = records;
    const auto one = extract(xlsFile({ big }));
    EXPECT_TRUE(one.warnings.contains(
        QStringLiteral("Sheet \"Big\" holds more than 1,000,000 cells; the cells after them were not read.")));

    // Eleven sheets at distinct offsets of such records: the workbook stops at ten million.
    std::vector<TestSheet> sheets;
    // Ten sheets of a million cells only reach the workbook limit, so an eleventh is needed to
    // pass it. Each has its own copy of the records, which keeps the rule for shared sheets out of
    // play.
    for (int i = 0; i < 11; ++i) {
        TestSheet sheet = big;
        sheet.name = QStringLiteral("S%1").arg(i);
        sheets.push_back(sheet);
    }
    // 4 KB sectors: the header's FAT entries alone then cover a workbook of this size.
    const auto all
        = extract(buildCompoundFile({ { QStringLiteral("Workbook"), workbookStream(sheets) } }, { 12 }).bytes);
    EXPECT_TRUE(all.warnings.contains(QStringLiteral(
        "Workbook parse safety limit (10,000,000 cells) was reached; the remaining cells and sheets were not read.")))
        << all.warnings.join(QLatin1Char('|')).toStdString();
}
