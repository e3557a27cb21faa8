// BIFF8 workbook reading: stream names, shared strings across CONTINUE records, and cell values.
#include "libs/legacy_xls/src/xls_reader_base.h"
#include "xls_test_writer.h"

#include <QtCore/QtEndian>

#include <gtest/gtest.h>

#include <cmath>

using namespace tarvello::legacy_xls;
using namespace tarvello::legacy_xls::test;

namespace {

// Keeps an absent cell apart from an empty one: a blank cell or an empty string gives empty text,
// and only a position without any cell gives "<missing>".
QString text(const XlsSheet &sheet, int row, int column)
{
    const std::optional<XlsCell> cell = sheet.cell(row, column);
    return cell ? xlsValueText(cell->value) : QStringLiteral("<missing>");
}

// Builds a sheet from raw records alone. The dimensions are set by hand because the writer would
// otherwise derive them from the rows, which are empty here. The second and fourth numbers are one
// past the last row and column.
TestSheet sheetWith(QByteArray records, quint32 rows = 4, quint32 columns = 4)
{
    TestSheet sheet;
    sheet.name = QStringLiteral("S");
    sheet.dimensions = std::array<quint32, 4> { 0, rows, 0, columns };
    sheet.extraRecords = std::move(records);
    return sheet;
}

// The six bytes that start the single-cell records: row, column and format index. The value
// follows and depends on the record type.
QByteArray cellHeader(int row, int column)
{
    return u16(quint16(row)) + u16(quint16(column)) + u16(0x000F);
}

} // namespace

TEST(XlsReader, readsStreamNamedBookInAnyCase)
{
    TestSheet sheet { QStringLiteral("Stock"), { { QStringLiteral("Item"), 2.5, true } } };
    // The same workbook is stored under each name, so a difference in the result can only come
    // from how the stream is looked up.
    for (const QString &name : { QStringLiteral("Workbook"), QStringLiteral("Book"), QStringLiteral("BOOK") }) {
        const XlsReader reader = XlsReader::fromBytes(xlsFile({ sheet }, name));
        ASSERT_EQ(reader.sheetCount(), 1) << name.toStdString();
        const XlsSheet read = reader.sheet(0);
        EXPECT_EQ(read.name, QStringLiteral("Stock"));
        EXPECT_EQ(text(read, 0, 0), QStringLiteral("Item"));
        EXPECT_EQ(text(read, 0, 1), QStringLiteral("2.5"));
        EXPECT_EQ(text(read, 0, 2), QStringLiteral("true"));
        EXPECT_EQ(read.toString(), QStringLiteral("XlsSheet(\"Stock\", rows: 1, cols: 3)"));
    }
}

TEST(XlsReader, refusesCompoundFileWithoutWorkbook)
{
    // The container itself is valid and opens, so the error has to come from the search for the
    // workbook stream.
    const QByteArray doc = buildCompoundFile({ { QStringLiteral("WordDocument"), QByteArray(300, 'w') } }).bytes;
    try {
        XlsReader::fromBytes(doc);
        FAIL() << "opened a Word document";
    } catch (const XlsFormatError &error) {
        EXPECT_STREQ(error.what(), "No Workbook stream found in the file");
    }
    // With a single sheet, index 1 is the first one past the end, and -1 covers the lower bound.
    const XlsReader reader = XlsReader::fromBytes(xlsFile({ TestSheet { QStringLiteral("A"), {} } }));
    EXPECT_THROW(reader.sheet(1), XlsRangeError);
    try {
        reader.sheet(-1);
    } catch (const XlsRangeError &error) {
        EXPECT_STREQ(error.what(), "Sheet index out of range: -1");
    }
}

TEST(XlsReader, decodesRkValues)
{
    struct Case
    {
        quint32 rk;
        double expected;
    };
    quint64 oneBits;
    const double one = 1.0;
    std::memcpy(&oneBits, &one, sizeof one);
    const quint32 oneUpper = quint32(oneBits >> 32);
    // Bit 0 means divide by 100 and bit 1 means the upper 30 bits are a signed integer; without
    // bit 1 they are the top bits of a double. So 12345 << 2 with both flags is 12345 / 100 =
    // 123.45. The upper half of 1.0 is 0x3FF00000, whose two low bits are free for flags. For -7
    // the stored word is 0xFFFFFFE6, and only a sign-extending shift turns it back into -7.
    const std::vector<Case> cases = {
        { (quint32(12345) << 2) | 0x3, 123.45 },
        { (quint32(12345) << 2) | 0x2, 12345.0 },
        { oneUpper, 1.0 },
        { oneUpper | 0x1, 0.01 },
        { (quint32(-7) << 2) | 0x2, -7.0 },
    };
    for (const Case &c : cases)
        EXPECT_DOUBLE_EQ(decodeRk(c.rk), c.expected) << std::hex << c.rk;

    QByteArray records = biffRecord(0x027E, cellHeader(0, 0) + u32((quint32(12345) << 2) | 0x3));
    // MULRK: row 1, columns 1 and 2, then the (unused) last column field.
    records += biffRecord(0x00BD, u16(1) + u16(1) + u16(0) + u32((5u << 2) | 2) + u16(0) + u32(oneUpper) + u16(2));
    // After the row and the first column come three format indexes, one per blank cell, and then
    // the last column.
    records += biffRecord(0x00BE, u16(2) + u16(0) + u16(0) + u16(0) + u16(0) + u16(2)); // MULBLANK 0..2
    const XlsSheet sheet = XlsReader::fromBytes(xlsFile({ sheetWith(records) })).sheet(0);
    EXPECT_EQ(text(sheet, 0, 0), QStringLiteral("123.45"));
    EXPECT_EQ(text(sheet, 1, 1), QStringLiteral("5.0"));
    EXPECT_EQ(text(sheet, 1, 2), QStringLiteral("1.0"));
    EXPECT_EQ(text(sheet, 1, 3), QStringLiteral("<missing>"));
    // A blank cell must be present and hold no value, which is not the same as a missing cell.
    for (int column = 0; column < 3; ++column)
        EXPECT_TRUE(std::holds_alternative<std::monostate>(sheet.cell(2, column)->value)) << column;
}

TEST(XlsReader, blankRunsAreKeptAsRuns)
{
    // Writes one format index per column between the two column fields, so columns 0 to 200 take 2
    // + 2 + 201 * 2 + 2 = 408 payload bytes.
    const auto mulBlank = [](int row, int first, int last) {
        QByteArray formats;
        for (int c = first; c <= last; ++c)
            formats += u16(0x000F);
        return biffRecord(0x00BE, u16(quint16(row)) + u16(quint16(first)) + formats + u16(quint16(last)));
    };
    // The order of these records is the point of the test: a later record replaces an earlier one
    // at the same position, whether it is a run over a value or a value over a run.
    QByteArray records = biffRecord(0x0203, cellHeader(0, 5) + f64(1.5)); // blanked by the run below
    records += mulBlank(0, 0, 200);
    records += biffRecord(0x0203, cellHeader(0, 7) + f64(2.5)); // written over the run
    records += mulBlank(0, 150, 250); // joins the first run
    records += mulBlank(0, 252, 255); // stays apart: column 251 lies between
    const XlsSheet sheet = XlsReader::fromBytes(xlsFile({ sheetWith(records, 1, 256) })).sheet(0);
    // Runs are kept per row, from first to last column. 0..200 and 150..250 overlap and become
    // 0..250, while 252..255 stays separate, which leaves two.
    ASSERT_EQ(sheet.blankRuns.at(0).size(), 2u);
    EXPECT_EQ(sheet.blankRuns.at(0).begin()->second, 250);
    EXPECT_EQ(sheet.cells.at(0).size(), 1u); // the 2.5 alone: no node per blank
    EXPECT_TRUE(std::holds_alternative<std::monostate>(sheet.cell(0, 5)->value));
    EXPECT_EQ(text(sheet, 0, 7), QStringLiteral("2.5"));
    EXPECT_TRUE(sheet.cell(0, 250).has_value());
    EXPECT_EQ(text(sheet, 0, 251), QStringLiteral("<missing>"));
    EXPECT_TRUE(sheet.cell(0, 255).has_value());
    EXPECT_EQ(text(sheet, 1, 0), QStringLiteral("<missing>"));
}

TEST(XlsReader, sheetParsingStopsAtTheCellLimit)
{
    TestSheet sheet { QStringLiteral("S"), {} };
    // One number per row, so the row count of the cell map checked below equals the number of
    // cells read.
    for (int i = 0; i < 10; ++i)
        sheet.rows.push_back({ double(i) });
    const XlsReader reader = XlsReader::fromBytes(xlsFile({ sheet }));
    // A limit equal to the number of cells is not a truncation; the flag is set only when
    // something is left unread, as with the limit of 4.
    const XlsSheet whole = reader.sheet(0, 10);
    EXPECT_FALSE(whole.truncated);
    EXPECT_EQ(whole.cells.size(), 10u);
    const XlsSheet cut = reader.sheet(0, 4);
    EXPECT_TRUE(cut.truncated);
    EXPECT_EQ(cut.cellsRead, 4);
    EXPECT_EQ(cut.cells.size(), 4u);
}

TEST(XlsReader, readsBoolErrAndFormulaResults)
{
    QByteArray records;
    // Two bytes follow the cell header: a value and a flag. Flag 1 makes the value an error code,
    // flag 0 a boolean. The explicit length of 2 is needed because some of these literals contain
    // zero bytes.
    records += biffRecord(0x0205, cellHeader(0, 0) + QByteArray("\x07\x01", 2)); // #DIV/0!
    records += biffRecord(0x0205, cellHeader(0, 1) + QByteArray("\x63\x01", 2)); // unknown code
    records += biffRecord(0x0205, cellHeader(0, 2) + QByteArray("\x01\x00", 2)); // true
    records += biffRecord(0x0205, cellHeader(0, 3) + QByteArray("\x00\x00", 2)); // false
    // The eight result bytes are either a double or, when the last two are 0xFFFF, a typed result:
    // the first byte selects text (0), boolean (1), error (2) or empty (3), and the third byte
    // carries the boolean or error code. 42.5 has 0x4045 as its top 16 bits, so it cannot be taken
    // for a typed result.
    auto formula = [](int column, QByteArray result) {
        return biffRecord(0x0006, cellHeader(1, column) + result + u16(0) + u32(0) + u16(0));
    };
    const QByteArray textResult = QByteArray("\x00\x00\x00\x00\x00\x00\xFF\xFF", 8);
    records += formula(0, textResult);
    // The text of a formula is not in the formula record. It comes in the STRING record that
    // follows and must be attached to the cell just read.
    records += biffRecord(0x0207, shortString(QStringLiteral("Total ₹")));
    records += formula(1, f64(42.5));
    records += formula(2, QByteArray("\x01\x00\x01\x00\x00\x00\xFF\xFF", 8));
    records += formula(3, QByteArray("\x02\x00\x2A\x00\x00\x00\xFF\xFF", 8));
    records += formula(4, textResult); // no STRING before the next formula
    records += formula(5, QByteArray("\x03\x00\x00\x00\x00\x00\xFF\xFF", 8));
    records += biffRecord(0x0207, shortString(QStringLiteral("stray"))); // belongs to no text formula
    records += biffRecord(0x0204, cellHeader(2, 0) + shortString(QStringLiteral("label")));
    records += biffRecord(0x0203, cellHeader(2, 1) + QByteArray(4, '\0')); // short NUMBER: no cell
    const XlsSheet sheet = XlsReader::fromBytes(xlsFile({ sheetWith(records, 3, 6) })).sheet(0);
    // Row 1, column 4 expects empty text rather than "<missing>": a text formula still makes a
    // cell when its STRING record never comes.
    const std::vector<std::tuple<int, int, QString>> expected = {
        { 0, 0, QStringLiteral("#DIV/0!") },
        { 0, 1, QStringLiteral("#ERROR") },
        { 0, 2, QStringLiteral("true") },
        { 0, 3, QStringLiteral("false") },
        { 1, 0, QStringLiteral("Total ₹") },
        { 1, 1, QStringLiteral("42.5") },
        { 1, 2, QStringLiteral("true") },
        { 1, 3, QStringLiteral("#N/A") },
        { 1, 4, QString() },
        { 1, 5, QString() },
        { 2, 0, QStringLiteral("label") },
        { 2, 1, QStringLiteral("<missing>") },
    };
    for (const auto &[row, column, value] : expected)
        EXPECT_EQ(text(sheet, row, column), value) << row << "," << column;
    // Empty text alone cannot tell a blank cell from an empty string, so the variant is checked
    // directly.
    EXPECT_TRUE(std::holds_alternative<std::monostate>(sheet.cell(1, 5)->value));
}

TEST(XlsReader, sharedStringsSurviveContinueRecords)
{
    // Small record payloads force strings to split: an ASCII start whose Devanagari rest
    // continues as UTF-16, and a UTF-16 start whose ASCII rest continues compressed.
    const QString mixed = QStringLiteral("Opening stock of ") + QStringLiteral("हिन्दी किराना");
    const QString wideFirst = QStringLiteral("दाल") + QString(40, QLatin1Char('x'));
    std::vector<QString> strings = { QStringLiteral("Item"), mixed, wideFirst, QStringLiteral("after") };
    for (int i = 0; i < 30; ++i)
        strings.push_back(QStringLiteral("name-%1").arg(i));
    // With 24-byte payloads, the 43 units of wideFirst are cut twice: five fit as UTF-16 behind
    // the header, then 23 and 15 characters follow in CONTINUE records, one byte each. A parser
    // that kept the first encoding would misread the rest, and all strings after it.
    const QByteArray records = sstRecords(strings, 24);
    BiffParser parser(records);
    const auto joined = parser.nextRecordWithContinue();
    ASSERT_TRUE(joined);
    // Guards the test itself: without enough CONTINUE records the comparison below would prove
    // nothing about splitting.
    EXPECT_GT(joined->continueStarts.size(), 5u);
    SstParser sst;
    sst.parse(*joined);
    ASSERT_EQ(sst.size(), int(strings.size()));
    for (std::size_t i = 0; i < strings.size(); ++i)
        EXPECT_EQ(sst.at(qint64(i)), strings[i]) << i;
    EXPECT_EQ(sst.at(qint64(strings.size())), QString()); // one past the end reads empty

    // The same strings again through the whole reader, with a 20-byte limit that moves the cuts to
    // other places.
    TestSheet sheet { QStringLiteral("Hindi"), { { mixed, wideFirst } } };
    const QByteArray file = buildCompoundFile({ { QStringLiteral("Workbook"), workbookStream({ sheet }, 20) } }).bytes;
    const XlsSheet read = XlsReader::fromBytes(file).sheet(0);
    EXPECT_EQ(text(read, 0, 0), mixed);
    EXPECT_EQ(text(read, 0, 1), wideFirst);
}

TEST(XlsReader, labelSstOutsideTheTableReadsEmpty)
{
    TestSheet sheet { QStringLiteral("S"), { { QStringLiteral("only") } } };
    // The table holds one string, so index 1 is the first outside it. 0xFFFFFFFF would become -1
    // if it were narrowed to a signed 32-bit index, which checks the lower bound as well.
    sheet.extraRecords
        = biffRecord(0x00FD, cellHeader(1, 0) + u32(1)) + biffRecord(0x00FD, cellHeader(1, 1) + u32(0xFFFFFFFF));
    // The writer would derive one row and one column from the rows above; the added cells lie in
    // row 1 and reach column 1.
    sheet.dimensions = std::array<quint32, 4> { 0, 2, 0, 2 };
    const XlsSheet read = XlsReader::fromBytes(xlsFile({ sheet })).sheet(0);
    EXPECT_EQ(text(read, 0, 0), QStringLiteral("only"));
    EXPECT_EQ(text(read, 1, 0), QString());
    EXPECT_EQ(text(read, 1, 1), QString());
}

TEST(XlsReader, numberTextIsShortestWithWholeNumbersMarked)
{
    // A whole number gets ".0", but one written with an exponent, such as 1e+21, does not. 0.1 and
    // 123.45 show that the fewest digits are used, not the full binary expansion.
    const std::vector<std::pair<double, QString>> cases = {
        { 2023.0, QStringLiteral("2023.0") },
        { 0.1, QStringLiteral("0.1") },
        { -1250.5, QStringLiteral("-1250.5") },
        { 1e21, QStringLiteral("1e+21") },
        { 123.45, QStringLiteral("123.45") },
    };
    for (const auto &[value, expected] : cases)
        EXPECT_EQ(xlsValueText(value), expected) << value;
}

TEST(XlsReader, truncatedStreamsEndTheSheetQuietly)
{
    TestSheet sheet { QStringLiteral("S"), { { QStringLiteral("a"), 1.0 }, { QStringLiteral("b"), 2.0 } } };
    QByteArray stream = workbookStream({ sheet });
    // The final EOF record is 4 bytes, so the other 6 come off the last NUMBER record: its header
    // still promises 14 payload bytes but 8 remain. The cut is made before the container is built,
    // so the compound file itself stays intact.
    stream.chop(10); // the last records no longer fit
    const QByteArray file = buildCompoundFile({ { QStringLiteral("Workbook"), stream } }).bytes;
    const XlsSheet read = XlsReader::fromBytes(file).sheet(0);
    EXPECT_EQ(text(read, 0, 0), QStringLiteral("a"));
}
