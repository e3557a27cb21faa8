// What shops export, read as written: UTF-16 text with and without a byte-order mark, times
// with a zone, and dBASE tables in their DOS code page, each staged with its label, its values
// and its financial year.
#include "extraction_test_support.h"
#include "migration_binary/dbf_test_writer.h"

#include "core/database/sqlite/sqlite_database.h"
#include "migration_readers/zip_test_writer.h"
#include "more/data/migration_locator_order.h"
#include "more/domain/migration/migration_row_label.h"

#include <QtCore/QStringEncoder>

#include <gtest/gtest.h>

namespace tarvello::test {
namespace {

// Writes small exports in several encodings, scans and extracts them, and checks the staged rows
// in the store. The parameterized test takes its cases from readCases() and runs each one twice,
// with the default limits and with limits so low that the file has to be streamed; both runs must
// stage the same expected label, text, date and year. Further tests check that source locators
// sort by number, that they turn into the row numbers seen on a sheet, and that previews and pages
// follow that order. A test writes its source file first, then saves a scan of it, then extracts,
// because extraction works on the saved job.
enum class Bytes { utf8, utf16le, utf16leBom, utf16be, utf16beBom };

QByteArray encoded(const QString &text, Bytes form)
{
    switch (form) {
    case Bytes::utf8:
        return text.toUtf8();
    case Bytes::utf16le:
    case Bytes::utf16leBom: {
        // Only WriteBom puts the mark in front, FF FE in this byte order. With Default the text
        // starts at once, so "S1" becomes 53 00 31 00 and the reader has to find the encoding from
        // the zeros.
        QStringEncoder encoder(QStringEncoder::Utf16LE,
            form == Bytes::utf16leBom ? QStringEncoder::Flag::WriteBom : QStringEncoder::Flag::Default);
        // encode() gives a lazy result that still needs the encoder. Returning it as a QByteArray
        // converts it here, while the encoder exists.
        return encoder.encode(text);
    }
    case Bytes::utf16be:
    case Bytes::utf16beBom: {
        // The mark is FE FF in this order, and without it "S1" becomes 00 53 00 31.
        QStringEncoder encoder(QStringEncoder::Utf16BE,
            form == Bytes::utf16beBom ? QStringEncoder::Flag::WriteBom : QStringEncoder::Flag::Default);
        return encoder.encode(text);
    }
    }
    // The switch returns for each enumerator and has no default; this line only gives the function
    // a value on the remaining path.
    return {};
}

// One header and one sale. The date goes in without quotes, so it must not contain a comma.
QString salesCsv(const char *date)
{
    return QStringLiteral("Invoice No,Date,Party Name,Item Name,Qty,Rate\nS1,") + QString::fromUtf8(date)
        + QStringLiteral(",Ravi Traders,Soap,2,30\n");
}

// The declaration says UTF-16 but not which byte order, so a reader has to take that from the mark
// or, without one, from the first bytes: 00 3C for a big-endian "<".
const QString kItemsXml = QStringLiteral(
    "<?xml version=\"1.0\" encoding=\"UTF-16\"?>\n<items><item><name>Kaju Barfi</name><rate>450</rate></item>"
    "<item><name>Soan Papdi</name><rate>120</rate></item></items>\n");

struct ReadCase
{
    // Becomes part of the test's name, so it must be unique and made of letters, digits or
    // underscores.
    const char *name;
    const char *relativePath;
    // The exact bytes of the file, already encoded.
    QByteArray content;
    const char *label; // the format written for the file
    const char *value; // a text that one staged payload holds
    const char *date; // the transaction date staged ("" for none)
    // Compared only when date is not empty.
    const char *year; // the financial year staged ("" for none)
};

QByteArray cp437Table()
{
    // "CAFÉ" and "NAÏVE" in code page 437 (É is 90, Ï is 8B), driver byte 01.
    DbfSpec table;
    table.fields = { { "ITEM_NAME", 'C', 12 }, { "QTY", 'N', 4 } };
    // A hex escape runs on for as long as hex digits follow. It ends after 8B because "V" is not
    // one; a letter from A to F there would be taken into the number.
    table.rows = { { QByteArray("CAF\x90"), "2" }, { QByteArray("NA\x8BVE"), "5" } };
    // The table's only statement of its code page. Read as Latin-1, byte 90 would be a control
    // character and the expected "CAFÉ" would not be found.
    table.languageDriver = 0x01;
    return dbfBytes(table);
}

std::vector<ReadCase> readCases()
{
    // The day 13 can't be a month, so 13/04/2024 reads only as 13 April. The zoned times lie near
    // the start of the financial year on 1 April and must keep the date as written. 00:30+05:30 on
    // 1 April is 19:00 UTC on 31 March, so a change to UTC would put it in 2023-24. 23:30Z on 31
    // March is 05:00 on 1 April in India, so a change to Indian time would put it in 2024-25.
    return {
        { "Utf16LeWithMark", "sales_le_bom.csv", encoded(salesCsv("13/04/2024"), Bytes::utf16leBom), "Delimited text",
            "Ravi Traders", "2024-04-13", "2024-25" },
        { "Utf16LeWithoutMark", "sales_le.csv", encoded(salesCsv("13/04/2024"), Bytes::utf16le), "Delimited text",
            "Ravi Traders", "2024-04-13", "2024-25" },
        { "Utf16BeWithMark", "sales_be_bom.csv", encoded(salesCsv("13/04/2024"), Bytes::utf16beBom), "Delimited text",
            "Ravi Traders", "2024-04-13", "2024-25" },
        { "Utf16BeWithoutMark", "sales_be.csv", encoded(salesCsv("13/04/2024"), Bytes::utf16be), "Delimited text",
            "Ravi Traders", "2024-04-13", "2024-25" },
        { "XmlUtf16LeWithMark", "items_le.xml", encoded(kItemsXml, Bytes::utf16leBom), "XML", "Kaju Barfi", "", "" },
        { "XmlUtf16BeWithoutMark", "items_be.xml", encoded(kItemsXml, Bytes::utf16be), "XML", "Soan Papdi", "", "" },
        { "IndiaTimeJustAfterMidnight", "sales_ist.csv", encoded(salesCsv("2024-04-01T00:30+05:30"), Bytes::utf8),
            "Delimited text", "Ravi Traders", "2024-04-01", "2024-25" },
        { "UtcTimeLateOnTheLastDay", "sales_utc.csv", encoded(salesCsv("2024-03-31T23:30:00Z"), Bytes::utf8),
            "Delimited text", "Ravi Traders", "2024-03-31", "2023-24" },
        { "TimeWithoutZone", "sales_local.csv", encoded(salesCsv("2024-04-01 00:30"), Bytes::utf8), "Delimited text",
            "Ravi Traders", "2024-04-01", "2024-25" },
        { "DbfInCodePage437", "ITEMS.DBF", cp437Table(), "DBF", "CAFÉ", "", "" },
    };
}

// Each case is read whole in memory and streamed as a file too large for that would be.
class ExtractionEncodingsTest : public ExtractionTest, public ::testing::WithParamInterface<std::tuple<ReadCase, bool>>
{
protected:
    void SetUp() override { ExtractionTest::SetUp(); }
    void TearDown() override { ExtractionTest::TearDown(); }
};

TEST_P(ExtractionEncodingsTest, IsStagedWithItsLabelValuesAndYear)
{
    const auto &[c, streamed] = GetParam();
    const QString path = QString::fromUtf8(c.relativePath);
    const QString value = QString::fromUtf8(c.value);
    const QString date = QString::fromUtf8(c.date);
    writeSource(path, c.content);
    const SavedJob job = saveScan({ path });
    MigrationExtractionOptions options;
    if (streamed) {
        // Every case is longer than 16 bytes, so each file passes both limits.
        options.inMemoryTextLimitBytes = 16;
        options.wholeReadLimitBytes = 16;
    }
    const MigrationExtractionResult result = extract(job, QStringLiteral("Marg ERP"), options);
    EXPECT_EQ(result.status, QStringLiteral("complete")) << result.warnings.join(u'|').toStdString();
    EXPECT_EQ(fileRow(job, path).value(QStringLiteral("format")).toString(), QString::fromUtf8(c.label));

    bool valueSeen = false;
    QStringList dates, years;
    // The evidence row kept for the file itself is left out, so the text has to come from a row
    // that was really parsed.
    for (const sqlite::Row &row : store().database()->select(
             QStringLiteral("SELECT raw_payload_json, transaction_date, financial_year FROM staged_records "
                            "WHERE source_file_id = ? AND record_type <> 'raw_file_evidence'"),
             { job.fileId(path) })) {
        valueSeen = valueSeen || row.value(0).toString().contains(value);
        // NULLs are skipped, so an empty list means that no parsed row has a date.
        if (!row.value(1).isNull())
            dates << row.value(1).toString();
        if (!row.value(2).isNull())
            years << row.value(2).toString();
    }
    EXPECT_TRUE(valueSeen) << c.value;
    // A case without a date demands that no row has one. Otherwise one row with the expected date,
    // and one with the expected year, is enough.
    if (date.isEmpty()) {
        EXPECT_TRUE(dates.isEmpty()) << dates.join(u',').toStdString();
    } else {
        EXPECT_TRUE(dates.contains(date)) << dates.join(u',').toStdString();
        EXPECT_TRUE(years.contains(QString::fromUtf8(c.year))) << years.join(u',').toStdString();
    }
}

// Ten cases times two modes make twenty tests.
INSTANTIATE_TEST_SUITE_P(Exports, ExtractionEncodingsTest,
    ::testing::Combine(::testing::ValuesIn(readCases()), ::testing::Bool()),
    [](const ::testing::TestParamInfo<std::tuple<ReadCase, bool>> &param) {
        // The suffix keeps the two runs of a case apart, since test names must be unique; one of
        // them ends in "DbfInCodePage437Streamed".
        return std::string(std::get<0>(param.param).name) + (std::get<1>(param.param) ? "Streamed" : "InMemory");
    });

// Bytes with zeros in no pattern stay a binary: kept as evidence, not read as UTF-16 text.
TEST_F(ExtractionTest, ARealBinaryIsNotTakenForUtf16Text)
{
    QByteArray binary;
    // Zeros fall at the multiples of 251 and of 256, so at 251, 256, 502, 512 and 753, on odd and
    // even offsets alike. Latin text in UTF-16 has them in every second byte.
    for (int i = 0; i < 4096; ++i)
        binary.append(char((i * 7919) % 251 == 0 ? 0 : (i * 31) % 256));
    // The length is given because the literal contains zeros. Four bytes replace four, so the size
    // stays 4096.
    binary.replace(0, 4, QByteArray("\x00\x01\x00\x00", 4));
    writeSource(QStringLiteral("data.bin"), binary);
    const SavedJob job = saveScan({ QStringLiteral("data.bin") });
    extract(job);
    const QString format = fileRow(job, QStringLiteral("data.bin")).value(QStringLiteral("format")).toString();
    EXPECT_NE(format, QStringLiteral("Delimited text"));
    EXPECT_NE(format, QStringLiteral("Text"));
    EXPECT_EQ(fileRow(job, QStringLiteral("data.bin")).value(QStringLiteral("parse_status")).toString(),
        QStringLiteral("unsupported"));
}

} // namespace
} // namespace tarvello::test

namespace tarvello::test {
namespace {

TEST(MigrationLocatorOrder, NumbersInLocatorsCompareAsNumbers)
{
    // Plain text order would put "row:10" before "row:9". The first difference from the left
    // decides, so "Sheet1!row:200" comes before "Sheet2!row:1" although 200 is greater than 1.
    const std::vector<std::pair<const char *, const char *>> ascending = {
        { "row:1", "row:2" },
        { "row:9", "row:10" },
        { "row:10", "row:100" },
        { "Sheet1!row:2", "Sheet1!row:10" },
        { "Sheet1!row:200", "Sheet2!row:1" },
        { "$[9]", "$[10]" },
        { "archive:a.json:$[2]", "archive:a.json:$[11]" },
        { "row:7", "row:007" }, // the same number: fewer zeros first
        { "row:", "row:1" },
        { "line:3", "row:1" },
    };
    for (const auto &[lower, higher] : ascending) {
        // Checked both ways round, because a sort needs the comparison to change sign when its
        // arguments are swapped.
        EXPECT_LT(compareMigrationLocators(lower, higher), 0) << lower << " < " << higher;
        EXPECT_GT(compareMigrationLocators(higher, lower), 0) << higher << " > " << lower;
    }
    EXPECT_EQ(compareMigrationLocators("row:12", "row:12"), 0);
}

TEST_F(ExtractionTest, PreviewAndPagesListRowsInSourceOrder)
{
    QString csv = QStringLiteral("Invoice No,Date,Party Name,Item Name,Qty,Rate\n");
    // With 120 rows the locators have one, two and three digits, so sorting them as text would
    // show up as row:1, row:10, row:100.
    for (int i = 1; i <= 120; ++i)
        csv += QStringLiteral("S%1,13/04/2024,Ravi Traders,Soap,1,%2\n").arg(i).arg(10 + i);
    writeSource(QStringLiteral("sales.csv"), csv.toUtf8());
    const SavedJob job = saveScan({ QStringLiteral("sales.csv") });
    ASSERT_EQ(extract(job).status, QStringLiteral("complete"));

    QStringList preview;
    QString recordType;
    for (const MigrationStagingRow &row : store().stagedRecordPreview(job.jobId)) {
        preview << row.value(QStringLiteral("source_locator")).toString();
        // The type is taken from the preview and used as the filter for the pages below.
        recordType = row.value(QStringLiteral("record_type")).toString();
    }
    QStringList first25;
    for (int i = 1; i <= 25; ++i)
        first25 << QStringLiteral("row:%1").arg(i);
    EXPECT_EQ(preview, first25);

    QStringList paged;
    // Offsets 0, 50 and 100 give pages of 50, 50 and 20 rows. A row that is repeated or lost
    // between two pages would break the list.
    for (int offset = 0; offset < 120; offset += 50) {
        const MigrationStagingStore::StagedRecordPage page
            = store().stagedRecordPage(std::nullopt, job.jobId, 50, offset, { recordType }, QString());
        for (const MigrationStagingRow &row : page.records)
            paged << row.value(QStringLiteral("source_locator")).toString();
    }
    // Stops the test on a wrong count, since at() below must not go past the end.
    ASSERT_EQ(paged.size(), 120);
    for (int i = 0; i < 120; ++i)
        EXPECT_EQ(paged.at(i), QStringLiteral("row:%1").arg(i + 1));
}

TEST(MigrationRowLabel, RowsAreNumberedAsOnTheSheet)
{
    // The label is the locator's number plus one, because the header takes the first line of the
    // sheet. A sheet name follows in brackets without its folder and extension. A null label means
    // that the locator gets none: the number is zero or missing, something follows it, or it names
    // a JSON path or a database table.
    const std::vector<std::pair<const char *, const char *>> cases = {
        { "row:1", "2" }, // a delimited file's first data row, below its header
        { "csv-row:119", "120" },
        { "Sheet1!row:2", "2 (Sheet1)" },
        { "xl/worksheets/sheet1.xml!row:120", "120 (sheet1)" },
        { "row:0", nullptr },
        { "row:", nullptr },
        { "row:12:grand_total", nullptr },
        { "$[9]", nullptr },
        { "sqlite-table:items:row:3", nullptr },
    };
    for (const auto &[locator, label] : cases) {
        const std::optional<QString> shown = spreadsheetRowLabel(QString::fromUtf8(locator));
        if (label)
            EXPECT_EQ(shown, QString::fromUtf8(label)) << locator;
        else
            EXPECT_FALSE(shown) << locator;
    }
}

// The same 120 lines exported as CSV and as a workbook: the preview and the pages show them in
// order and under the same row numbers.
TEST_F(ExtractionTest, TheSameLinesAsCsvAndAsWorkbookShowTheSameRowNumbers)
{
    QString csv = QStringLiteral("Invoice No,Date,Party Name,Item Name,Qty,Rate\n");
    QString rowsXml = QStringLiteral("<row r=\"1\"><c r=\"A1\" t=\"inlineStr\"><is><t>Invoice No</t></is></c>"
                                     "<c r=\"B1\" t=\"inlineStr\"><is><t>Rate</t></is></c></row>");
    for (int i = 1; i <= 120; ++i) {
        csv += QStringLiteral("S%1,13/04/2024,Ravi Traders,Soap,1,%2\n").arg(i).arg(10 + i);
        // Line i goes to sheet row i + 1, below the header: S1 is in A2 with the rate 11 in B2,
        // and S120 is in A121.
        rowsXml += QStringLiteral("<row r=\"%1\"><c r=\"A%1\" t=\"inlineStr\"><is><t>S%2</t></is></c>"
                                  "<c r=\"B%1\"><v>%3</v></c></row>")
                       .arg(i + 1)
                       .arg(i)
                       .arg(10 + i);
    }
    writeSource(QStringLiteral("sales.csv"), csv.toUtf8());
    writeSource(
        QStringLiteral("sales.xlsx"), makeXlsx({ { QStringLiteral("xl/worksheets/sheet1.xml"), sheetXml(rowsXml) } }));

    QStringList shown[2];
    for (const int form : { 0, 1 }) {
        const QString path = form == 0 ? QStringLiteral("sales.csv") : QStringLiteral("sales.xlsx");
        SCOPED_TRACE(path.toStdString());
        const SavedJob job = saveScan({ path });
        const MigrationExtractionResult result = extract(job);
        ASSERT_EQ(result.status, QStringLiteral("complete")) << result.warnings.join(u'\n').toStdString();
        QString recordType;
        for (const MigrationStagingRow &row : store().stagedRecordPreview(job.jobId)) {
            const QString locator = row.value(QStringLiteral("source_locator")).toString();
            // Cuts "2 (sheet1)" down to "2", so that the workbook's labels can be compared with
            // those of the CSV. A locator without a label stays as it is and shows up in the
            // failure.
            shown[form] << spreadsheetRowLabel(locator).value_or(locator).section(u' ', 0, 0);
            recordType = row.value(QStringLiteral("record_type")).toString();
            // The line shown is the one that sheet row holds.
            EXPECT_TRUE(row.value(QStringLiteral("raw_payload_json"))
                            .toString()
                            .contains(QStringLiteral("\"S%1\"").arg(shown[form].back().toInt() - 1)))
                << locator.toStdString();
        }
        QStringList paged;
        for (int offset = 0; offset < 120; offset += 50) {
            for (const MigrationStagingRow &row :
                store().stagedRecordPage(std::nullopt, job.jobId, 50, offset, { recordType }, QString()).records) {
                const QString locator = row.value(QStringLiteral("source_locator")).toString();
                paged << spreadsheetRowLabel(locator).value_or(locator).section(u' ', 0, 0);
            }
        }
        // The 120 data lines are on sheet rows 2 to 121, and the preview has the first 25 of them,
        // 2 to 26.
        QStringList sheetRows;
        for (int i = 2; i <= 121; ++i)
            sheetRows << QString::number(i);
        EXPECT_EQ(paged, sheetRows);
        EXPECT_EQ(shown[form], sheetRows.mid(0, 25));
    }
    EXPECT_EQ(shown[0], shown[1]);
}

} // namespace
} // namespace tarvello::test
