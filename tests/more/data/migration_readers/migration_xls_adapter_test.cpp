// Tests of the legacy workbook adapter of the generic dispatch.
#include "more/data/migration_generic_extractor_internal.h"

#include "libs/legacy_xls/xls_test_writer.h"
#include "support/test_support.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

namespace tarvello {
namespace {

using legacy_xls::test::TestSheet;
using legacy_xls::test::TestValue;
using legacy_xls::test::xlsFile;

// Runs hand-built legacy workbooks through the generic extractor and pins the records, counters
// and warnings that come out. Most tests enter through readXls; the budget and deferral tests call
// the internal readers with limits of their own. In the tests that state all three counts,
// rowsRead equals the records kept plus the rows skipped, and blank rows inside the row limit
// count in neither.
GenericMigrationExtractionResult readXls(const QByteArray &bytes)
{
    return extractGenericMigrationFile(bytes, QStringLiteral("Marg ERP"), QStringLiteral("/d/items.xls"));
}

TEST(XlsAdapterTest, FirstNonEmptyRowIsTheHeaderAndAlsoARecord)
{
    const TestValue none;
    // Items has five rows. The empty first and the whitespace-only fourth give nothing, so it
    // yields three records, and Second yields two more.
    const std::vector<TestSheet> sheets = {
        { QStringLiteral("Items"),
            { { none, none, none }, { QStringLiteral("ItemCode"), QStringLiteral("ItemName"), 2023.0 },
                { QStringLiteral("A1"), QStringLiteral("Soap"), 12.5 }, { QStringLiteral("  "), none, none },
                { QStringLiteral("A2"), none, true } } },
        { QStringLiteral("Second"), { { QStringLiteral("X"), QStringLiteral("") }, { 1.0, 2.0 } } },
    };
    const auto result = readXls(xlsFile(sheets));
    EXPECT_EQ(result.format, QStringLiteral("XLS"));
    ASSERT_EQ(result.records.size(), 5u);
    EXPECT_EQ(result.rowsRead, 5);
    EXPECT_EQ(result.skipped, 0);
    // Locators count sheet rows from 1 with blank rows included, so the header in the second row
    // is row:2.
    EXPECT_EQ(result.records[0]["source_locator"], "Items!row:2");
    // The header row is keyed by its own text. A numeric header becomes the string key "2023.0",
    // while its value stays a number.
    EXPECT_EQ(
        result.records[0]["raw"]["value"].dump(), R"({"ItemCode":"ItemCode","ItemName":"ItemName","2023.0":2023.0})");
    EXPECT_EQ(result.records[1]["raw"]["value"].dump(), R"({"ItemCode":"A1","ItemName":"Soap","2023.0":12.5})");
    // A missing cell is an explicit null, not a dropped key, and a boolean keeps its type.
    EXPECT_EQ(result.records[2]["raw"]["value"].dump(), R"({"ItemCode":"A2","ItemName":null,"2023.0":true})");
    EXPECT_EQ(result.records[2]["normalized"]["data_kind_hint"], "items");
    EXPECT_EQ(result.records[4]["source_locator"], "Second!row:2");
    // A blank header cell is named after its 1-based position, hence column_2.
    EXPECT_EQ(result.records[4]["raw"]["value"].dump(), R"({"X":1.0,"column_2":2.0})");
}

TEST(XlsAdapterTest, RowBoundsComeFromDimensions)
{
    TestSheet tall { QStringLiteral("Tall"), { { QStringLiteral("h") }, { QStringLiteral("v") } } };
    // The bounds are first row, end row, first column and end column, with exclusive ends. They
    // claim 30,000 rows although two are written.
    tall.dimensions = std::array<quint32, 4> { 0, 30000, 0, 1 };
    const auto limited = readXls(xlsFile({ tall }));
    EXPECT_EQ(limited.records.size(), 2u);
    // Rows past the limit count as skipped even where nothing was written: 30,000 - 25,000 =
    // 5,000. The two records bring rowsRead to 5,002.
    EXPECT_EQ(limited.skipped, 5000);
    EXPECT_EQ(limited.rowsRead, 5002);
    EXPECT_EQ(limited.warnings, QStringList { QStringLiteral("Sheet \"Tall\" exceeded the 25000-row safety limit.") });

    TestSheet noDimensions { QStringLiteral("S"), { { QStringLiteral("h") } } };
    // Without this record the sheet has no bounds to walk, so its one written cell is not reached.
    noDimensions.writeDimensions = false;
    const auto empty = readXls(xlsFile({ noDimensions }));
    EXPECT_TRUE(empty.records.empty());
    EXPECT_EQ(empty.warnings,
        QStringList { QStringLiteral("Legacy workbook was readable, but no non-empty rows were found.") });

    // Hostile column bounds are held to the format's 256 columns.
    TestSheet wide { QStringLiteral("W"), { { QStringLiteral("h") } } };
    wide.dimensions = std::array<quint32, 4> { 0, 1, 0, 65535 };
    const auto bounded = readXls(xlsFile({ wide }));
    ASSERT_EQ(bounded.records.size(), 1u);
    EXPECT_EQ(bounded.records[0]["raw"]["value"].size(), 256u);
}

TEST(XlsAdapterTest, RowsAreHeldToTheBuildBudget)
{
    // Rows as wide as the sheet's 256 columns, keyed "v0", "column_2" ... "column_256": 332
    // values a row (a cell each and one for every 64 bytes of keys, twice, and text).
    TestSheet wide { QStringLiteral("W"), {} };
    for (int i = 0; i < 100; ++i)
        wide.rows.push_back({ QStringLiteral("v%1").arg(i) });
    // Only the first column is written. The other 255 exist through these bounds alone and still
    // use up budget.
    wide.dimensions = std::array<quint32, 4> { 0, 100, 0, 256 };
    const auto result = _extractXls(QStringLiteral("/d/w.xls"), xlsFile({ wide }), { 100000, 10000 });
    EXPECT_EQ(result.records.size(), 30u);
    EXPECT_EQ(result.skipped, 70);
    EXPECT_EQ(result.rowsRead, 100);
    // The keys take 2 + 8*8 + 90*9 + 157*10 = 2,446 bytes, or 38 whole blocks of 64. Doubled and
    // added to 256 cells, that is 332. Thirty rows cost 9,960, and one more would pass 10,000.
    EXPECT_EQ(result.valuesBuilt, 30 * 332);
    EXPECT_EQ(
        result.warnings, QStringList { QStringLiteral("Workbook cell safety limit (2,000,000 values) was reached.") });
}

TEST(XlsAdapterTest, RecordsMadeAsTheStoreTakesThemAreTheRecordsReadAtOnce)
{
    // Two sheets of items and one of parties (so no one kind for the workbook), a sheet whose
    // rows run past the record limit, and one of items alone.
    TestSheet items { QStringLiteral("Items"),
        { { QStringLiteral("ItemCode"), QStringLiteral("ItemName"), QStringLiteral("MRP") } } };
    // With the header row, which is a record too, the sheet gives 41 records.
    for (int i = 0; i < 40; ++i)
        items.rows.push_back({ QStringLiteral("I%1").arg(i), QStringLiteral("Item \u20B9 %1").arg(i), 10.5 + i });
    TestSheet parties { QStringLiteral("Parties"),
        { { QStringLiteral("PartyName"), QStringLiteral("Phone") }, { QStringLiteral("Ravi"), 98.0 } } };
    TestSheet blank { QStringLiteral("Blank"), {} };
    struct Case
    {
        std::vector<TestSheet> sheets;
        MigrationBuildBudget limits;
    };
    // The second case caps records at 25, below the sheet's 41. The third lowers the value budget
    // to 900 over two sheets. The last has no rows, so deferral must also work with nothing to
    // hand out.
    const std::vector<Case> cases = { { { items, blank, parties, items }, {} }, { { items }, { 25, 100000 } },
        { { items, items }, { 100000, 900 } }, { { items }, {} }, { { blank }, {} } };
    for (const Case &c : cases) {
        const QByteArray bytes = xlsFile(c.sheets);
        const GenericMigrationExtractionResult held
            = _extractOleOrPreserve(QStringLiteral("/d/items.xls"), bytes, c.limits, false);
        const GenericMigrationExtractionResult taken
            = _extractOleOrPreserve(QStringLiteral("/d/items.xls"), bytes, c.limits, true);
        EXPECT_FALSE(held.deferredRecords);
        // Asserted and not just expected, because the lines below dereference it.
        ASSERT_TRUE(taken.deferredRecords);
        EXPECT_TRUE(taken.records.empty());
        ASSERT_EQ(taken.recordCount(), held.records.size());
        // Comparing dumped text also catches a changed key order or number type.
        for (std::size_t i = 0; i < held.records.size(); ++i)
            EXPECT_EQ(taken.deferredRecords->record(i).dump(), held.records[i].dump()) << i;
        EXPECT_EQ(taken.recordType, held.recordType);
        EXPECT_EQ(taken.format, held.format);
        EXPECT_EQ(taken.rowsRead, held.rowsRead);
        EXPECT_EQ(taken.skipped, held.skipped);
        EXPECT_EQ(taken.warnings, held.warnings);
        EXPECT_EQ(taken.valuesBuilt, held.valuesBuilt);
    }
}

TEST(XlsAdapterTest, OtherCompoundFilesArePreserved)
{
    // The path still ends in .xls, so the content and not the name decides that this file is kept
    // raw.
    const auto word = readXls(
        legacy_xls::test::buildCompoundFile({ { QStringLiteral("WordDocument"), QByteArray(600, 'w') } }).bytes);
    EXPECT_EQ(word.format, QStringLiteral("OLE compound document"));
    EXPECT_EQ(word.recordType, QStringLiteral("raw_file"));
    EXPECT_EQ(word.warnings.size(), 1);
}

} // namespace
} // namespace tarvello
