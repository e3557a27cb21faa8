// A register too large to read in memory is streamed row by row; its rows must still carry the
// date, financial year, keys and amounts the in-memory reader gives them, or the year overview
// of the largest shops stays empty.
#include "extraction_test_support.h"

#include "core/database/sqlite/sqlite_database.h"

#include <QtCore/QMap>

#include <gtest/gtest.h>

namespace tarvello::test {
namespace {

// Every kind of row a register holds: lines of one bill (its grand total counted once), dates
// written three ways, a date whose order is ambiguous, a total line, a blank line, a line
// without a party and one whose quantity is no number.
const QByteArray kSales = "Invoice No,Date,Party Name,Item Name,Qty,Rate,Tax Amount,Net Amount,Grand Total\n"
                          "S1,13/04/2024,Ravi Traders,Soap,2,30,10.80,70.80,130.80\n"
                          "S1,13/04/2024,Ravi Traders,Oil,1,50,9.00,60.00,130.80\n"
                          "S2,2024-04-01T00:30+05:30,Meena Stores,Rice,5,\"1,200\",300,\"6,300.00\",6300\n"
                          "S3,31-Mar-2024,Meena Stores,Dal,1,90,,90,90\n"
                          "S4,04/05/2024,Ravi Traders,Soap,3,30,16.20,106.20,106.20\n"
                          ",,,Grand Total,,,,,6627.80\n"
                          "\n"
                          "S5,14/04/2024,,Soap,1,30,5.40,35.40,35.40\n"
                          "S6,15/04/2024,Ravi Traders,Soap,abc,30,5.40,35.40,35.40\n"
                          "S7,16/04/2024,Ravi Traders,Soap,1,30,5.40,35.40,35.40\n";

const char *const kOwnColumns
    = "source_document_key, financial_year, transaction_date, party_source_key, item_source_key, quantity, "
      "gross_amount, discount_amount, net_amount, tax_amount, amount_paid, reridar_due, source_grand_total";

class StreamedRegisterTest : public ExtractionTest
{
protected:
    // Data row number -> the row's own columns as one text, for every staged row of the file.
    QMap<qint64, QString> ownColumns(const SavedJob &job, const QString &relativePath)
    {
        QMap<qint64, QString> rows;
        const auto found = store().database()->select(
            QStringLiteral("SELECT source_locator, %1 FROM staged_records WHERE job_id = ? AND source_file_id = ? "
                           "AND record_type <> 'source_total_observation'")
                .arg(QLatin1String(kOwnColumns)),
            { job.jobId, job.fileId(relativePath) });
        for (const sqlite::Row &row : found) {
            const QString locator = row.value(0).toString();
            QStringList values;
            for (int c = 1; c < 14; ++c)
                values << (row.value(c).isNull() ? QStringLiteral("-") : row.value(c).toString());
            rows.insert(locator.section(u':', 1).toLongLong(), values.join(u'|'));
        }
        return rows;
    }
    // Financial year -> staged rows, net amount and grand totals: what the year overview shows.
    QMap<QString, QString> yearTotals(const SavedJob &job)
    {
        QMap<QString, QString> years;
        for (const MigrationStagingRow &row : store().financialYearSummaries(job.jobId)) {
            QString &line = years[row.value(QStringLiteral("financial_year")).toString()];
            line += QStringLiteral("%1 rows, net %2, totals %3;")
                        .arg(row.value(QStringLiteral("record_count")).toLongLong())
                        .arg(row.value(QStringLiteral("net_amount")).toDouble(), 0, 'f', 2)
                        .arg(row.value(QStringLiteral("source_grand_total")).toDouble(), 0, 'f', 2);
        }
        return years;
    }
};

TEST_F(StreamedRegisterTest, ReadInMemoryAndStreamedARegistersRowsTakeTheSameColumns)
{
    writeSource(QStringLiteral("sales.csv"), kSales);
    const SavedJob inMemory = saveScan({ QStringLiteral("sales.csv") });
    ASSERT_EQ(extract(inMemory).status, QStringLiteral("partial"));
    const SavedJob streamed = saveScan({ QStringLiteral("sales.csv") });
    MigrationExtractionOptions small;
    small.inMemoryTextLimitBytes = 64;
    const MigrationExtractionResult result = extract(streamed, QStringLiteral("Marg ERP"), small);
    ASSERT_EQ(fileRow(streamed, QStringLiteral("sales.csv")).value(QStringLiteral("parse_status")).toString(),
        QStringLiteral("partial")) // the blank line counts as skipped
        << result.warnings.join(u'\n').toStdString();

    // The register's own reading, row by row (data rows counted from 1).
    const QMap<qint64, QString> expected {
        { 1, QStringLiteral("S1|2024-25|2024-04-13|Ravi Traders|Soap|2|60|-|70.8|10.8|-|-|130.8") },
        { 2, QStringLiteral("S1|2024-25|2024-04-13|Ravi Traders|Oil|1|50|-|60|9|-|-|-") },
        { 3, QStringLiteral("S2|2024-25|2024-04-01|Meena Stores|Rice|5|6000|-|6300|300|-|-|6300") },
        { 4, QStringLiteral("S3|2023-24|2024-03-31|Meena Stores|Dal|1|90|-|90|-|-|-|90") },
        { 5, QStringLiteral("S4|-|-|Ravi Traders|Soap|3|90|-|106.2|16.2|-|-|106.2") },
        { 10, QStringLiteral("S7|2024-25|2024-04-16|Ravi Traders|Soap|1|30|-|35.4|5.4|-|-|35.4") },
    };
    EXPECT_EQ(ownColumns(inMemory, QStringLiteral("sales.csv")), expected);

    // Streamed, every line is kept as evidence; those the register stages take its columns and
    // the others none.
    const QMap<qint64, QString> streamedRows = ownColumns(streamed, QStringLiteral("sales.csv"));
    for (const qint64 line : { 1, 2, 3, 4, 5, 6, 8, 9, 10 })
        EXPECT_TRUE(streamedRows.contains(line)) << "data row " << line;
    for (auto row = streamedRows.cbegin(); row != streamedRows.cend(); ++row) {
        const QString none = QStringList(13, QStringLiteral("-")).join(u'|');
        EXPECT_EQ(row.value(), expected.value(row.key(), none)) << "data row " << row.key();
    }
    // What the year overview adds up is the same either way.
    EXPECT_EQ(yearTotals(streamed), yearTotals(inMemory));
    EXPECT_EQ(yearTotals(streamed).keys(), (QStringList { QStringLiteral("2023-24"), QStringLiteral("2024-25") }));
}

// A file that is no register (no invoice, item or party columns) is streamed as before: its
// rows keep no own columns.
TEST_F(StreamedRegisterTest, AStreamedFileThatIsNoRegisterTakesNoColumns)
{
    writeSource(QStringLiteral("notes.csv"), "Day,Remark,Amount\n13/04/2024,Shop shut early,100\n");
    const SavedJob streamed = saveScan({ QStringLiteral("notes.csv") });
    MigrationExtractionOptions small;
    small.inMemoryTextLimitBytes = 16;
    extract(streamed, QStringLiteral("Marg ERP"), small);
    const QMap<qint64, QString> rows = ownColumns(streamed, QStringLiteral("notes.csv"));
    ASSERT_EQ(rows.size(), 1);
    EXPECT_EQ(rows.first(), QStringList(13, QStringLiteral("-")).join(u'|'));
}

} // namespace
} // namespace tarvello::test
