// The spreadsheet bill reader: delimited text, XLSX sheets and legacy workbooks read into a
// grid, the heading row search, data rows, the text rendering and hostile workbooks.
#include "core/services/document/excel_extractor.h"

#include "libs/legacy_xls/xls_test_writer.h"
#include "more/data/migration_readers/zip_test_writer.h"
#include "support/test_support.h"

#include <QtCore/QFile>

#include <functional>

using namespace tarvello;
using namespace tarvello::test;

namespace {

// The bytes go to the reader undecoded, so a caller can pass text that is not UTF-8. The array is
// built from a C string and stops at the first zero byte.
QList<SmartExtractedItem> readCsv(const char *text, const char *fileName = "stock.csv")
{
    return ExcelExtractor::extractItemsFromExcel(QByteArray(text), QString::fromUtf8(fileName));
}

// Builds the expected row. QStringList equality compares length as well as content, so empty cells
// in the middle or at the end of a row have to be written out as "".
QStringList sheetCells(std::initializer_list<const char *> texts)
{
    QStringList list;
    for (const char *text : texts)
        list << QString::fromUtf8(text);
    return list;
}

// The text sits inside the cell itself, so these sheets need no shared string table. The text is
// escaped for XML but the reference is not, so pass plain references such as "C7".
QString inlineCell(const char *ref, const char *text)
{
    return QStringLiteral("<c r=\"") + QString::fromUtf8(ref) + QStringLiteral("\" t=\"inlineStr\"><is><t>")
        + QString::fromUtf8(text).toHtmlEscaped() + QStringLiteral("</t></is></c>");
}

// The row element carries no row number. The order of the rows in the sheet, together with the
// cell references, is what the reader gets to work with.
QString sheetRow(const QStringList &xml)
{
    return QStringLiteral("<row>") + xml.join(QString()) + QStringLiteral("</row>");
}

// Compared word for word with the thrown message, so a change to the reader's wording has to be
// made here as well.
const QString kNoData = QStringLiteral("Excel file contains no data or could not be read.");

// Turns the outcome of a call into a string, so that one EXPECT_EQ checks both that it threw and
// what it said. An exception that is not a BillExtractionError passes through and fails the test.
QString sheetThrown(const std::function<void()> &call)
{
    try {
        call();
    } catch (const BillExtractionError &error) {
        return error.message();
    }
    return QStringLiteral("(no failure)");
}

TEST(ExcelExtractorTest, UpperCaseCsvExtensionIsText)
{
    // The input mixes a CRLF line end, plain LF and an empty line. Two items from it show that the
    // carriage return does not spoil the last heading and that the empty line makes no item.
    const auto items = ExcelExtractor::extractItemsFromExcel(
        QByteArrayLiteral("Item Name,Qty,Rate,MRP\r\nSoap Bar,5,40,50\n\nShampoo 200 ml,2,120,150\n"),
        QStringLiteral("stock.CSV"));
    ASSERT_EQ(items.size(), 2);
    EXPECT_EQ(items[0].name, QStringLiteral("Soap Bar"));
    EXPECT_EQ(items[0].quantity, 5);
    EXPECT_EQ(items[0].sellingPrice, 40.0); // Rate, the first price column
    EXPECT_EQ(items[0].mrp, 50.0);
    EXPECT_EQ(items[0].confidence, 0.95);
    // There is no unit column here; "ml" comes out of the name "Shampoo 200 ml".
    EXPECT_EQ(items[1].unit, QStringLiteral("ml"));
}

TEST(ExcelExtractorTest, DelimiterComesFromTheFirstLineNotTheExtension)
{
    // In the three inputs the winning delimiter stands twice in the first line and the other one
    // once. The loser stays in the cell as text, so "c\td" and "c,d" come back uncut. Here the
    // .tsv name would suggest tabs, yet the commas win.
    const auto grid = ExcelExtractor::parseGrid(QByteArrayLiteral("a,b,c\td\n1,2,3\t4\n"), QStringLiteral("data.tsv"));
    ASSERT_EQ(grid.size(), 2u);
    EXPECT_EQ(grid[0], sheetCells({ "a", "b", "c\td" }));
    const auto semicolons = ExcelExtractor::parseGrid(QByteArrayLiteral("a;b;c,d\n"), QStringLiteral("x.txt"));
    EXPECT_EQ(semicolons[0], sheetCells({ "a", "b", "c,d" }));
    const auto tabs = ExcelExtractor::parseGrid(QByteArrayLiteral("a\tb\tc,d\n"), QStringLiteral("x.csv"));
    EXPECT_EQ(tabs[0], sheetCells({ "a", "b", "c,d" }));
}

TEST(ExcelExtractorTest, QuotesGroupAndDoubleQuotesStandForOne)
{
    // Spaces around a cell are trimmed, also outside the quotes, while the comma inside the quotes
    // does not split.
    EXPECT_EQ(ExcelExtractor::splitCsvLine(QStringLiteral("a, \"b,c\" ,d"), QLatin1Char(',')),
        sheetCells({ "a", "b,c", "d" }));
    EXPECT_EQ(ExcelExtractor::splitCsvLine(QStringLiteral("\"say \"\"hi\"\"\",x"), QLatin1Char(',')),
        sheetCells({ "say \"hi\"", "x" }));
    // Two trailing delimiters make two empty cells. Dropping them would shorten the row, and it
    // would no longer line up with the heading's columns.
    EXPECT_EQ(ExcelExtractor::splitCsvLine(QStringLiteral("a,,"), QLatin1Char(',')), sheetCells({ "a", "", "" }));
}

TEST(ExcelExtractorTest, Latin1BytesAreDecodedAsLatin1)
{
    // The byte e9 followed by a space is not valid UTF-8, which is what makes the reader fall back
    // to Latin-1. The space also ends the hex escape in the C++ literal.
    const auto items = readCsv("Item Name,Qty\nCaf\xe9 Latte Powder,2\n");
    ASSERT_EQ(items.size(), 1);
    EXPECT_EQ(items[0].name, QStringLiteral("Café Latte Powder"));
}

// The text is decoded a piece at a time; one byte that is no UTF-8 past the first piece still
// makes the whole file Latin-1, and a line longer than a piece is read whole.
TEST(ExcelExtractorTest, OneLatin1ByteFarIntoTheFileMakesTheWholeFileLatin1)
{
    // This first line is valid UTF-8 by itself. It shows later which decoding was used for the
    // start of the file.
    QByteArray csv = "Item Name,Qty\nCaf\xc3\xa9 Mocha,1\n";
    // One filler line is 9 + 100 + 3 = 112 bytes, and 3 * 524288 / 112 gives 14043 copies, so
    // about 1.5 MiB lie between the first line and the invalid byte.
    const QByteArray filler = "Soap Bar " + QByteArray(100, 'x') + ",1\n";
    csv += filler.repeated(3 * (1 << 19) / filler.size());
    csv += "Caf\xe9 Latte Powder,2\n";
    csv += "Long " + QByteArray(3 << 20, 'x') + ",3\n";
    const auto items = ExcelExtractor::extractItemsFromExcel(csv, QStringLiteral("s.csv"));
    ASSERT_GE(items.size(), 4);
    // The two bytes c3 a9 come back as two Latin-1 characters. A reader that had already handed
    // out the first piece as UTF-8 would give "Café Mocha" here and fail.
    EXPECT_EQ(items.front().name, QString::fromLatin1("Caf\xc3\xa9 Mocha"));
    EXPECT_EQ(items[items.size() - 2].name, QStringLiteral("Café Latte Powder"));
    // "Long " is 5 characters and the run of x is 3 MiB, so a name cut or split at a piece
    // boundary would have a different length.
    EXPECT_EQ(items.back().name.size(), 5 + (3 << 20));
    EXPECT_EQ(items.back().quantity, 3);

    // This takes out the one byte sequence that is not UTF-8. The c3 a9 in the first line does not
    // match the pattern and stays, so the same line must now decode as UTF-8.
    csv.replace("Caf\xe9 Latte", "Tea Latte");
    const auto utf8 = ExcelExtractor::extractItemsFromExcel(csv, QStringLiteral("s.csv"));
    EXPECT_EQ(utf8.front().name, QStringLiteral("Café Mocha"));
}

// One sheet and what its last item must hold. An empty optional demands that the field be absent;
// it does not mean unchecked. The cases fill the members by position, so a new member belongs at
// the end with a default, as barcode and hsn have.
struct SheetHeaderCase
{
    const char *name;
    const char *csv;
    const char *itemName;
    double quantity;
    std::optional<double> selling;
    std::optional<double> purchase;
    std::optional<QString> barcode = std::nullopt;
    std::optional<QString> hsn = std::nullopt;
};

class ExcelHeaderTest : public ::testing::TestWithParam<SheetHeaderCase>
{
};

// Looks at the last item alone, so a case may contain lines above it that also become items.
TEST_P(ExcelHeaderTest, ReadsTheLastLine)
{
    const auto items = readCsv(GetParam().csv);
    ASSERT_FALSE(items.isEmpty());
    const SmartExtractedItem &item = items.back();
    EXPECT_EQ(item.name, QString::fromUtf8(GetParam().itemName));
    EXPECT_EQ(item.quantity, GetParam().quantity);
    EXPECT_EQ(item.sellingPrice, GetParam().selling);
    EXPECT_EQ(item.purchasePrice, GetParam().purchase);
    EXPECT_EQ(item.barcode, GetParam().barcode);
    // A code found in the sheet fills both barcode and sku, so one expected value serves the two.
    EXPECT_EQ(item.sku, GetParam().barcode);
    EXPECT_EQ(item.hsnCode, GetParam().hsn);
}

// With Cost as the sole price column, 30 fills both the selling and the purchase price. A row
// holding just "Qty" has one known heading, which is too few, so the row below it becomes the
// heading. Without any heading the cells go by position: name, quantity, selling price, giving
// "Hair Oil", 2 and 120. Where Code stands before HSN Code, SB01 is the barcode and hsnCode stays
// absent. A 13-digit number in the name becomes the barcode but also stays in the name. A quantity
// of 0 reads as 1.
INSTANTIATE_TEST_SUITE_P(Headings, ExcelHeaderTest,
    ::testing::Values(SheetHeaderCase { "CostServesAsSellingPrice", "Description,Stock,Cost\nSoap Bar,4,30\n",
                          "Soap Bar", 4, 30, 30 },
        SheetHeaderCase {
            "OneRecognisedCellIsNoHeader", "Qty\nItem,Qty\nSoap Bar,3\n", "Soap Bar", 3, std::nullopt, std::nullopt },
        SheetHeaderCase {
            "NoHeaderInFifteenRows", "Soap Bar,5,40\nHair Oil,2,120\n", "Hair Oil", 2, 120, std::nullopt },
        SheetHeaderCase { "CodeBeforeHsnCode", "Item,Code,HSN Code\nSoap Bar,SB01,3401\n", "Soap Bar", 1, std::nullopt,
            std::nullopt, QStringLiteral("SB01") },
        SheetHeaderCase { "BarcodeFromTheName", "Item,Qty\nSoap Bar 8901234567890,2\n", "Soap Bar 8901234567890", 2,
            std::nullopt, std::nullopt, QStringLiteral("8901234567890") },
        SheetHeaderCase { "ZeroQuantityReadsAsOne", "Item,Qty,HSN\nSoap Bar,0,3401\n", "Soap Bar", 1, std::nullopt,
            std::nullopt, std::nullopt, QStringLiteral("3401") }),
    CaseNamed());

TEST(ExcelExtractorTest, NoHeaderSkipsTheFirstRowAndSixteenthRowIsNoHeader)
{
    // Fifteen data rows use up the heading search, so the heading in row 16 comes too late.
    // Without a heading the first row is taken for one and dropped: 16 rows less "Soap Bar 0"
    // leave 15 items.
    QByteArray csv;
    for (int i = 0; i < 15; ++i)
        csv += "Soap Bar " + QByteArray::number(i) + ",1\n";
    csv += "Item,Qty\n";
    const auto items = ExcelExtractor::extractItemsFromExcel(csv, QStringLiteral("s.csv"));
    ASSERT_EQ(items.size(), 15); // rows 1 to 14 and the late heading row, read as a line
    EXPECT_EQ(items.front().name, QStringLiteral("Soap Bar 1"));
}

// The rows are read as they come: those held while the heading is looked for and those after
// it give the same items, in order, as the same rows read as one grid.
TEST(ExcelExtractorTest, AHeadingOnTheFifteenthLineReadsTheRowsBeforeAndAfterAlike)
{
    // The text and the grid are built side by side and must hold the same cells. Fourteen notes
    // put the heading in row 15, the last row that the search still accepts.
    QByteArray csv;
    ExcelExtractor::Grid grid;
    for (int i = 0; i < 14; ++i) {
        csv += "Stock sheet note " + QByteArray::number(i) + "\n";
        grid.push_back({ QStringLiteral("Stock sheet note %1").arg(i) });
    }
    csv += "Item,Qty,Rate\n";
    grid.push_back({ QStringLiteral("Item"), QStringLiteral("Qty"), QStringLiteral("Rate") });
    // The quantities start at 1, because 0 would read as 1 and hide a mistake in the first row.
    for (int i = 0; i < 30; ++i) {
        csv += "Soap Bar " + QByteArray::number(i) + "," + QByteArray::number(i + 1) + ",40.50\n";
        grid.push_back({ QStringLiteral("Soap Bar %1").arg(i), QString::number(i + 1), QStringLiteral("40.50") });
    }
    const auto streamed = ExcelExtractor::extractItemsFromExcel(csv, QStringLiteral("s.csv"));
    const auto whole = ExcelExtractor::extractItemsFromGrid(grid);
    // Exactly 30 items: the notes held back during the heading search must not turn into items
    // once the heading is found.
    ASSERT_EQ(streamed.size(), 30);
    ASSERT_EQ(whole.size(), 30);
    for (int i = 0; i < 30; ++i) {
        EXPECT_EQ(streamed[i].name, QStringLiteral("Soap Bar %1").arg(i));
        EXPECT_EQ(streamed[i].quantity, i + 1);
        EXPECT_EQ(streamed[i].sellingPrice, 40.5);
        EXPECT_EQ(whole[i].name, streamed[i].name);
        EXPECT_EQ(whole[i].quantity, streamed[i].quantity);
    }
}

TEST(ExcelExtractorTest, TotalRowsAndNumericFirstCellsAreSkipped)
{
    // In ",123.45," the first cell with content is a number, so the row has no name and is
    // skipped. In ",,Hair Oil" the first content is text, and it becomes the name although it
    // stands under Rate.
    const auto items
        = readCsv("Item,Qty,Rate\nSoap Bar,1,40\nTotal,,40\nGRAND TOTAL,,40\nAmount,,40\n,123.45,\n,,Hair Oil\n");
    ASSERT_EQ(items.size(), 2);
    EXPECT_EQ(items[1].name, QStringLiteral("Hair Oil"));
}

TEST(ExcelExtractorTest, CellReferencesPlaceCells)
{
    // Five rows go in and three come out. Columns count from A, so C7 gets two empty cells before
    // it, but row numbers leave no gaps: row 7 is the first of the grid. A reference far too long
    // to be a column is dropped while B9 beside it survives. XFE is one past the last column XFD,
    // and the final cell has no reference, so those two rows end up empty and vanish.
    const QByteArray book = makeXlsx({ { QStringLiteral("xl/worksheets/sheet1.xml"),
        sheetXml(sheetRow({ inlineCell("C7", "c") }) + sheetRow({ inlineCell("A8", "a"), inlineCell("D8", "d") })
            + sheetRow({ inlineCell("ZZZZZZZZZZZZZZ9", "far"), inlineCell("B9", "b") })
            + sheetRow({ inlineCell("XFE10", "beyond") }) + QStringLiteral("<row><c><v>1</v></c></row>")) } });
    const auto grid = ExcelExtractor::parseGrid(book, QStringLiteral("book.xlsx"));
    ASSERT_EQ(grid.size(), 3u);
    EXPECT_EQ(grid[0], sheetCells({ "", "", "c" }));
    EXPECT_EQ(grid[1], sheetCells({ "a", "", "", "d" }));
    EXPECT_EQ(grid[2], sheetCells({ "", "b" }));
    // Lower case letters count too: "aa" is 1 * 26 + 1 = 27, less one for the zero-based index.
    EXPECT_EQ(ExcelExtractor::colRefToIndex(QStringLiteral("aa3")), 26);
    // The highest index accepted: X is 24, F is 6 and D is 4, so (24 * 26 + 6) * 26 + 4 = 16384,
    // less one.
    EXPECT_EQ(ExcelExtractor::colRefToIndex(QStringLiteral("XFD1")), 16383);
    EXPECT_FALSE(ExcelExtractor::colRefToIndex(QStringLiteral("7")));
}

TEST(ExcelExtractorTest, SharedStringsNumbersAndSheetChoice)
{
    // The second entry is split into two formatted runs, which have to be joined into "Soap Bar".
    const QString strings
        = QStringLiteral("<sst><si><t>Item</t></si><si><r><t>Soap </t></r><r><t>Bar</t></r></si></sst>");
    // B1 points to entry 9 of a table with two entries and must read as an empty cell, not fail
    // the sheet. A2 has spaces around its index, which are ignored.
    const QString sheet
        = sheetXml(QStringLiteral("<row><c r=\"A1\" t=\"s\"><v>0</v></c><c r=\"B1\" t=\"s\"><v>9</v></c></row>"
                                  "<row><c r=\"A2\" t=\"s\"><v> 1 </v></c><c r=\"B2\"><v>2.5</v></c></row>"));
    // With no sheet1 in the package, the sheet that is there gets read.
    const auto only2 = ExcelExtractor::parseGrid(
        makeXlsx({ { QStringLiteral("xl/worksheets/sheet2.xml"), sheet } }, strings), QStringLiteral("b.xlsx"));
    ASSERT_EQ(only2.size(), 2u);
    EXPECT_EQ(only2[0], sheetCells({ "Item", "" }));
    EXPECT_EQ(only2[1], sheetCells({ "Soap Bar", "2.5" }));

    const QString other = sheetXml(sheetRow({ inlineCell("A1", "other") }));
    // Here sheet0 comes first in the package, yet sheet1 is the one read. The file name is empty,
    // so the bytes alone have to show that this is a workbook.
    const auto several = ExcelExtractor::parseGrid(makeXlsx({ { QStringLiteral("xl/worksheets/sheet0.xml"), other },
                                                                { QStringLiteral("xl/worksheets/sheet1.xml"), sheet } },
                                                       strings),
        QString());
    ASSERT_EQ(several.size(), 2u);
    EXPECT_EQ(several[1][0], QStringLiteral("Soap Bar"));
}

// The bill reads a workbook as the migration does: an inline string of several runs is the
// runs joined, not its first run alone.
TEST(ExcelExtractorTest, AnInlineStringOfSeveralRunsIsReadWhole)
{
    const QString sheet = sheetXml(QStringLiteral("<row><c r=\"A1\" t=\"inlineStr\"><is><r><t>Soap </t></r>"
                                                  "<r><t>Bar</t></r></is></c><c r=\"B1\"><v>4</v></c></row>"));
    const auto grid
        = ExcelExtractor::parseGrid(makeXlsx({ { QStringLiteral("xl/worksheets/sheet1.xml"), sheet } }), QString());
    ASSERT_EQ(grid.size(), 1u);
    EXPECT_EQ(grid[0], sheetCells({ "Soap Bar", "4" }));
}

TEST(ExcelExtractorTest, TextRenderingLeavesBlankRowsOut)
{
    // The second line has two cells that are blank after trimming, so it leaves neither a
    // separator nor an empty line in the text.
    const QByteArray csv = QByteArrayLiteral("x,y\n , \n");
    EXPECT_EQ(ExcelExtractor::extractTextFromExcel(csv, QStringLiteral("a.csv")), QStringLiteral("x | y\n"));
    // Empty input gives empty text here, whereas extractItemsFromExcel throws for an empty file.
    EXPECT_EQ(ExcelExtractor::extractTextFromExcel(QByteArray(), QStringLiteral("a.csv")), QString());
}

TEST(ExcelExtractorTest, LegacyWorkbookIsReadAsAGrid)
{
    using legacy_xls::test::TestSheet;
    using legacy_xls::test::TestValue;
    // Quantity and rate are stored as numbers, not text, and must still arrive as 12 and 40.5. The
    // second sheet must add nothing, which the item count of 1 checks.
    const std::vector<TestSheet> sheets = {
        { QStringLiteral("Stock"),
            { { QStringLiteral("Item Name"), QStringLiteral("Qty"), QStringLiteral("Rate") },
                { QStringLiteral("Soap Bar"), 12.0, 40.5 } } },
        { QStringLiteral("Other"), { { QStringLiteral("Ignored") } } },
    };
    const QByteArray file = legacy_xls::test::xlsFile(sheets);
    const auto items = ExcelExtractor::extractItemsFromExcel(file, QStringLiteral("old.xls"));
    ASSERT_EQ(items.size(), 1);
    EXPECT_EQ(items[0].name, QStringLiteral("Soap Bar"));
    EXPECT_EQ(items[0].quantity, 12);
    EXPECT_EQ(items[0].sellingPrice, 40.5);
    EXPECT_TRUE(ExcelExtractor::extractTextFromExcel(file, QStringLiteral("old.xls"))
                    .startsWith(QStringLiteral("Item Name | Qty | Rate\n")));

    // Keeps just the start of the file, so reading breaks off partway. That has to surface as the
    // ordinary no-data error; another exception type would escape sheetThrown.
    QByteArray damaged = file.left(600);
    EXPECT_EQ(sheetThrown([&] { ExcelExtractor::extractItemsFromExcel(damaged, QStringLiteral("old.xls")); }), kNoData);
}

// The file is a function so that the bytes are built when the case runs, not when the parameters
// are registered.
struct HostileBook
{
    const char *name;
    std::function<QByteArray()> file;
};

class ExcelHostileTest : public ::testing::TestWithParam<HostileBook>
{
};

// The two entry points report the same failure differently: reading items throws, while the text
// rendering returns an empty string.
TEST_P(ExcelHostileTest, GivesNoData)
{
    const QByteArray file = GetParam().file();
    EXPECT_EQ(sheetThrown([&] { ExcelExtractor::extractItemsFromExcel(file, QStringLiteral("book.xlsx")); }), kNoData);
    EXPECT_EQ(ExcelExtractor::extractTextFromExcel(file, QStringLiteral("book.xlsx")), QString());
}

// Makes a sheet whose zip entry states a size of `declared` bytes whatever it really unpacks to.
// One row is 63 bytes, so 100000 rows unpack to about 6.3 MB against a stated 200 bytes, and 100
// rows to about 6 KB against a stated 512 MiB.
QByteArray lyingSheet(qint64 rows, quint32 declared)
{
    ZipTestEntry entry { QStringLiteral("xl/worksheets/sheet1.xml"), {}, true };
    entry.deflated = deflateRepeated("<worksheet><sheetData>",
        "<row><c r=\"A1\" t=\"inlineStr\"><is><t>Soap Bar</t></is></c></row>", rows, "</sheetData></worksheet>");
    entry.declaredSize = declared;
    return makeZip({ entry });
}

INSTANTIATE_TEST_SUITE_P(Files, ExcelHostileTest,
    ::testing::Values(HostileBook { "Empty", [] { return QByteArray(); } },
        HostileBook { "PackageWithoutSheet",
            [] {
                // A proper zip package that simply holds no worksheet.
                return makeZip({ { QStringLiteral("xl/workbook.xml"), QByteArrayLiteral("<workbook/>"), true } });
            } },
        HostileBook { "MemberDeclaringHalfAGigabyte", [] { return lyingSheet(100, 512u << 20); } },
        HostileBook { "MemberExpandingBeyondItsSize", [] { return lyingSheet(100000, 200); } },
        HostileBook { "BillionLaughs",
            [] {
                // The entity b expands to ten times ten letters, just 100 characters, so a limit
                // on size alone would not turn this file down.
                return makeXlsx({ { QStringLiteral("xl/worksheets/sheet1.xml"),
                    QStringLiteral(
                        "<?xml version=\"1.0\"?><!DOCTYPE d [<!ENTITY a \"aaaaaaaaaa\">"
                        "<!ENTITY b \"&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;\">]>"
                        "<worksheet><sheetData><row><c r=\"A1\"><v>&b;</v></c></row></sheetData></worksheet>") } });
            } },
        HostileBook { "DeeplyNested",
            [] {
                // The 129 nested elements lie inside the worksheet element, which makes the tree
                // 130 levels deep.
                return makeXlsx({ { QStringLiteral("xl/worksheets/sheet1.xml"),
                    QStringLiteral("<worksheet>") + QStringLiteral("<x>").repeated(129)
                        + QStringLiteral("</x>").repeated(129) + QStringLiteral("</worksheet>") } });
            } },
        HostileBook { "OnlyCellsBeyondTheLastColumn",
            [] {
                // The one cell is dropped for its column, so no row is left and the sheet counts
                // as having no data.
                return makeXlsx({ { QStringLiteral("xl/worksheets/sheet1.xml"),
                    sheetXml(sheetRow({ inlineCell("ZZZZZZZZZZZZZZ1", "x") })) } });
            } }),
    CaseNamed());

} // namespace

namespace {

// Reads one figure from the kernel's process status, where a line looks like "VmRSS:   1234 kB".
// The field is passed with its colon. The result is -1 if the file cannot be opened or has no such
// line.
qint64 statusKiB(const char *field)
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith(field))
            return line.mid(qsizetype(qstrlen(field))).trimmed().split(' ').front().toLongLong();
    }
    return -1;
}

// How far the resident peak rose above the resident size while `run` ran, in MiB. The
// kernel's high-water mark is reset first, so earlier allocations do not count.
qint64 peakGrowthMiB(const std::function<void()> &run)
{
    QFile clear(QStringLiteral("/proc/self/clear_refs"));
    if (!clear.open(QIODevice::WriteOnly) || clear.write("5") != 1)
        return -1;
    // QFile buffers what is written, so the reset may not reach the kernel until the file is
    // closed. It has to happen before the starting size is read and the call runs.
    clear.close();
    const qint64 before = statusKiB("VmRSS:");
    run();
    // Measured from the size at the start, so memory already resident then, such as the input
    // bytes, is not charged to the call. The division turns KiB into whole MiB.
    return (statusKiB("VmHWM:") - before) / 1024;
}

// An accepted file gives "<read>", which cannot be mistaken for the expected message, so a missing
// refusal fails the comparison.
QString refusal(const QByteArray &bytes)
{
    try {
        ExcelExtractor::extractItemsFromExcel(bytes, QStringLiteral("huge.csv"));
    } catch (const BillExtractionError &error) {
        return error.message();
    }
    return QStringLiteral("<read>");
}

} // namespace

// 20 MB of one-letter lines, and one line of 20 million commas: refused with a sentence,
// never held whole.
TEST(ExcelExtractorTest, HugeDelimitedTextIsRefusedWithinItsBudget)
{
    // Taken from the error class, so this test does not carry its own copy of the wording.
    const QString tooLarge = SheetTooLargeError().message();
    QByteArray built;
    // Ten million lines of two bytes fill this exactly, so the buffer does not have to grow while
    // it is filled.
    built.reserve(20'000'000);
    for (int i = 0; i < 10'000'000; ++i)
        built.append("a\n", 2);
    const QByteArray lines = built;
    // Read in full, this single line would be 20,000,001 empty cells.
    const QByteArray commas(20'000'000, ',');
    for (const QByteArray *bytes : { &lines, &commas }) {
        QString said;
        const qint64 peak = peakGrowthMiB([&] { said = refusal(*bytes); });
        EXPECT_EQ(said, tooLarge);
        // A peak of -1 means that the kernel's mark could not be reset. Without this check it
        // would pass the limit below as if memory had been measured.
        ASSERT_GE(peak, 0) << "no /proc/self/clear_refs here";
        EXPECT_LT(peak, 200);
    }
    // A workbook whose rows each use only the last column is past the cell budget too.
    QString wide;
    // Each row has one real cell at index 16383 and is padded up to it, so 300 cells become 300 *
    // 16384 = 4,915,200. The temporary byte array behind constData() lives until the end of the
    // statement, long enough for inlineCell to copy from it.
    for (int i = 1; i <= 300; ++i)
        wide += sheetRow({ inlineCell(QStringLiteral("XFD%1").arg(i).toUtf8().constData(), "x") });
    const QByteArray book = makeXlsx({ { QStringLiteral("xl/worksheets/sheet1.xml"), sheetXml(wide) } });
    EXPECT_EQ(sheetThrown([&] { ExcelExtractor::extractItemsFromExcel(book, QStringLiteral("book.xlsx")); }), tooLarge);
    // As with unreadable files, the text rendering answers an oversized workbook with empty text
    // and does not throw.
    EXPECT_TRUE(ExcelExtractor::extractTextFromExcel(book, QStringLiteral("book.xlsx")).isEmpty());
    // Under the budgets nothing changes: the rows are read.
    EXPECT_EQ(ExcelExtractor::extractItemsFromExcel("Item,Qty\nSoap,2\n", QStringLiteral("b.csv")).size(), 1);
    EXPECT_TRUE(ExcelExtractor::extractTextFromExcel(commas, QStringLiteral("huge.csv")).isEmpty());
}
