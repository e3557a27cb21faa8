// Pins what a streamed delimited file leaves in the staging store, byte for byte: every staged
// row (type, keys, amounts, both payloads with their key order and text), each file's outcome
// and the run's counters and warnings, for files that exercise the reader's edge cases (quotes,
// line ends, blank, short and long rows, generated and repeated header names, fields past the
// 512th, control and non-ASCII characters, conflicting columns, the item "name" rule).
//
// The expected text is golden/streamed_delimited_rows.jsonl. Run the test with
// TARVELLO_WRITE_GOLDEN=1 to write it anew after a deliberate change of the stored form.
#include "extraction_test_support.h"

#include "core/platform/windows_path.h"
#include "more/data/migration_delimited_rows.h"
#include "more/data/migration_extraction_handlers.h"
#include "more/data/migration_streaming_extractors.h"
#include "support/test_support.h"

#include <QtCore/QCryptographicHash>
#include <QtCore/QFile>

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <map>

namespace tarvello::test {
namespace {

const QString kGolden = QStringLiteral("more/data/migration_extraction/golden/streamed_delimited_rows.jsonl");

QByteArray numbered(const char *prefix, int from, int to)
{
    QByteArray cells;
    for (int i = from; i <= to; ++i)
        cells += (i > from ? "," : "") + QByteArray(prefix) + QByteArray::number(i);
    return cells;
}

struct Fixture
{
    const char *relativePath;
    QByteArray bytes;
};

// Each 64 KiB read of the reader ends inside something: a three-byte character, a four-byte
// one, a line end inside quotes and outside, a doubled quote, a closing quote before a
// delimiter and before text, a no-break space after a closing quote, and the file's last quote.
QByteArray acrossReadPieces()
{
    constexpr qsizetype piece = 65536;
    QByteArray bytes = "a,b\n";
    // The cell being written runs on with "x" until the next character lands at `end`.
    const auto padTo = [&bytes](qsizetype end) { bytes.append(QByteArray(end - bytes.size(), 'x')); };
    bytes += "1,";
    padTo(piece - 1);
    bytes += "\xE2\x82\xB9 rupee\n";
    bytes += "\"2";
    padTo(2 * piece - 2);
    bytes += "\xF0\x9F\x99\x82\",b\n";
    bytes += "\"3";
    padTo(3 * piece - 1);
    bytes += "\r\nnext\",b\n";
    bytes += "4,";
    padTo(4 * piece - 1);
    bytes += "\r\n";
    bytes += "\"5";
    padTo(5 * piece - 1);
    bytes += "\"\"tail\",b\n";
    bytes += "\"6";
    padTo(6 * piece - 1);
    bytes += "\",after\n";
    bytes += "\"7";
    padTo(7 * piece - 1);
    bytes += "\"x,b\n";
    bytes += "\"8";
    padTo(8 * piece - 2);
    bytes += "\"\xC2\xA0,b\n";
    bytes += "\"9";
    padTo(9 * piece - 1);
    bytes += "\"";
    return bytes;
}

// `count` rows of `width` bytes after a header.
QByteArray rowsOfWidth(int count, int width)
{
    QByteArray bytes = "n,v\n";
    for (int i = 0; i < count; ++i) {
        const QByteArray number = QByteArray::number(i);
        bytes += number + ',' + QByteArray(width - number.size() - 2, 'v') + '\n';
    }
    return bytes;
}

std::vector<Fixture> fixtures()
{
    return {
        { "Sales/SalesRegister.csv",
            "\xEF\xBB\xBF"
            "Invoice No,Date,Party Name,GSTIN,Item Name,HSN,Qty,Quantity,Rate,Taxable Value,GST Amount,Net "
            "Amount,,invoice-no\r\n"
            "INV-1,2024-04-01,\"Gupta & Sons, Pune\",27AAB1Z1,Sugar 1kg,1701,2,2,45.50,91.00,16.38,107.38,x,INV-1\r\n"
            "INV-1,2024-04-01,\"Ravi \"\"RT\"\" Traders\",27AAB2Z1,\"Rice\r\n5kg\",1006,3,4,60,180,32.4,212.4\n"
            "INV-2,01/04/2024,Shree \xE2\x82\xB9 Medicals \xF0\x9F\x99\x82,,\"Para\tcetamol\",3004,1,1,\"1,200.50\","
            ",,,extra1,INV-9,extra2,\"ex,tra3\"\n"
            "   ,  ,\n"
            "\n"
            "\xC2\xA0,\xE3\x80\x80\n"
            "INV-3,2024-04-03,\"tab\tand \\ back / slash \x01\x08\x0c\x7f\",,\"q\" trailing,,,,,,,\r"
            "INV-4,2024-04-04,Om Kirana Store,,\"Toor\nDal\"!,,5,,,,,999\n"
            "INV-5,2024-04-05,\"ends in a quote\"" },
        { "Masters/ItemList.csv",
            "name;unit;HSN Code;MRP;_extra_columns\n"
            "Sugar;kg;1701;45;a\n"
            "Soap;pcs;3401;30;b\n"
            "Salt;kg;2501;20;c\n"
            "Tea;box;0902;120;d\n"
            "Rice;bag;1006;600;e\n"
            "Oil;ltr;1512;180;g;h;\"i;j\"\n"
            "Ghee;ltr\n" },
        { "Stock/opening stock.tsv", "A\tA\tA_2\t\t Qty \n1\t2\t3\t4\t5\n\t\t \t\t\nx\ty\n" },
        { "Wide/wide.csv",
            numbered("c", 1, 514) + "\n" + numbered("v", 1, 512) + ",\"a,b\",\"say \"\"hi\"\"\",plain,\"two\nlines\"\n"
                + numbered("w", 1, 3) + "\n" },
        { "Zbad/unterminated.csv", "a,b\n1,2\n3,\"open\n" },
        // Files kept in the golden file as one digest each.
        { "Edge/across read pieces.csv", acrossReadPieces() },
        { "Edge/space after quote.csv", "h,x\n\"a\"\xC2\xA0,1\n\xC2\x85,\xE2\x80\x83\n\"c\" \xE2\x82\xAC,3\n" },
        { "Edge/text after quote.csv", "h,x\n\"b\"\xE2\x82\xAC,2\n\"d\"\xF0\x9F\x99\x82,4\n" },
        // Limits count UTF-16 units: 1,048,576 three-byte characters are one cell; as many
        // units of four-byte characters and one more are not.
        { "Edge/cell at the limit.csv", "h\n\"" + QByteArray("\xE2\x82\xB9").repeated(1048576) + "\"\n" },
        { "Edge/cell over the limit.csv", "h\n" + QByteArray("\xF0\x9F\x99\x82").repeated(524288) + "x\n" },
        // Invalid UTF-8 in the second read: the rows handed over from the first stay.
        { "Edge/latin1 in the second piece.csv", rowsOfWidth(700, 100) + "\xE9\n" + rowsOfWidth(10, 20) },
    };
}

class StreamedDelimitedPin : public ExtractionTest
{
protected:
    // The run over the fixtures, every delimited file streamed, as JSON lines: the run's result,
    // each file's outcome, then each staged row.
    std::vector<std::string> runLines()
    {
        QStringList paths;
        for (const Fixture &fixture : fixtures()) {
            writeSource(QString::fromUtf8(fixture.relativePath), fixture.bytes);
            paths << QString::fromUtf8(fixture.relativePath);
        }
        const SavedJob job = saveScan(paths);
        MigrationExtractionOptions streamEverything;
        streamEverything.inMemoryTextLimitBytes = 0;
        const MigrationExtractionResult result = extract(job, QStringLiteral("Marg ERP"), streamEverything);

        std::vector<std::string> lines;
        JsonMap run = JsonMap::array();
        run.push_back(result.status.toStdString());
        for (const qint64 count :
            { result.recordsStaged, qint64(result.filesParsed), qint64(result.filesUnsupported), result.rowsSkipped })
            run.push_back(count);
        for (const QString &warning : result.warnings)
            run.push_back(warning.toStdString());
        lines.push_back(run.dump());

        const std::shared_ptr<sqlite::Database> db = store().database();
        for (const sqlite::Row &row :
            db->select(QStringLiteral("SELECT relative_path, format, parse_status, records_found, records_skipped, "
                                      "warnings_json FROM source_files WHERE job_id = ? ORDER BY relative_path"),
                { job.jobId }))
            lines.push_back(rowJson(row, 6).dump());
        // The rows of the large files are kept as one digest per file.
        std::map<std::string, std::pair<qint64, QCryptographicHash>> digests;
        for (const sqlite::Row &row : db->select(
                 QStringLiteral("SELECT f.relative_path, r.record_type, r.source_key, r.source_locator, "
                                "r.source_document_key, r.financial_year, r.transaction_date, r.party_source_key, "
                                "r.item_source_key, r.quantity, r.gross_amount, r.discount_amount, r.net_amount, "
                                "r.tax_amount, r.amount_paid, r.reridar_due, r.source_grand_total, "
                                "r.raw_payload_json, r.normalized_payload_json, r.validation_status "
                                "FROM staged_records r JOIN source_files f ON f.id = r.source_file_id "
                                "WHERE r.job_id = ? ORDER BY f.relative_path, r.source_locator, r.record_type"),
                 { job.jobId })) {
            const std::string line = rowJson(row, 20).dump();
            const QString path = row.value(0).toString();
            if (!path.startsWith(QLatin1String("Edge/"))) {
                lines.push_back(line);
                continue;
            }
            auto found = digests.try_emplace(path.toStdString(), 0, QCryptographicHash::Sha256).first;
            ++found->second.first;
            found->second.second.addData(QByteArray::fromStdString(line + "\n"));
        }
        for (auto &[path, digest] : digests)
            lines.push_back(
                JsonMap::array({ path, digest.first, digest.second.result().toHex().toStdString() }).dump());
        return lines;
    }

    // Every column but the id and time of the job's staged rows, in order.
    std::vector<std::string> stagedColumns(const QString &jobId)
    {
        std::vector<std::string> rows;
        for (const sqlite::Row &row : store().database()->select(
                 QStringLiteral("SELECT record_type, source_key, source_locator, source_document_key, financial_year, "
                                "transaction_date, party_source_key, item_source_key, quantity, gross_amount, "
                                "discount_amount, net_amount, tax_amount, amount_paid, reridar_due, "
                                "source_grand_total, raw_payload_json, normalized_payload_json, validation_status "
                                "FROM staged_records WHERE job_id = ? ORDER BY rowid"),
                 { jobId }))
            rows.push_back(rowJson(row, 19).dump());
        return rows;
    }

    static JsonMap rowJson(const sqlite::Row &row, int columns)
    {
        JsonMap line = JsonMap::array();
        for (int c = 0; c < columns; ++c) {
            const QVariant value = row.value(c);
            if (value.isNull())
                line.push_back(nullptr);
            else if (value.typeId() == QMetaType::LongLong)
                line.push_back(value.toLongLong());
            else if (value.typeId() == QMetaType::Double)
                line.push_back(value.toDouble());
            else
                line.push_back(value.toString().toStdString());
        }
        return line;
    }
};

TEST_F(StreamedDelimitedPin, StagedRowsAreByteForByteThePinnedOnes)
{
    const std::vector<std::string> lines = runLines();
    ASSERT_GT(lines.size(), 10u);
    QFile golden(testDataPath(kGolden));
    if (qEnvironmentVariableIsSet("TARVELLO_WRITE_GOLDEN")) {
        ASSERT_TRUE(golden.open(QIODevice::WriteOnly | QIODevice::Truncate));
        for (const std::string &line : lines)
            golden.write(QByteArray::fromStdString(line + "\n"));
        return;
    }
    ASSERT_TRUE(golden.open(QIODevice::ReadOnly)) << golden.fileName().toStdString();
    std::vector<std::string> expected;
    for (const QByteArray &line : golden.readAll().split('\n'))
        if (!line.isEmpty())
            expected.push_back(line.toStdString());
    ASSERT_EQ(lines.size(), expected.size());
    for (std::size_t i = 0; i < lines.size(); ++i)
        EXPECT_EQ(lines[i], expected[i]) << "line " << i + 1;
}

// The store's two ways in for a streamed delimited file give the same rows: the records the
// reader makes for callers that want maps, and the rows written straight from their cells.
TEST_F(StreamedDelimitedPin, RowsWrittenFromTheCellsEqualThoseOfTheRecordMaps)
{
    for (const Fixture &fixture : fixtures()) {
        const QString relativePath = QString::fromUtf8(fixture.relativePath);
        SCOPED_TRACE(fixture.relativePath);
        writeSource(relativePath, fixture.bytes);
        const QString delimiter = migration_stage2::_guessDelimitedDelimiter(
            fixture.bytes, winpath::extension(winpath::fileName(relativePath)));
        std::vector<std::string> stored[2];
        QString errors[2];
        for (const bool fromCells : { false, true }) {
            const SavedJob job = saveScan({ relativePath });
            const QString fileId = job.fileId(relativePath);
            store().markSourceFileProcessing(job.jobId, fileId, kFileTime, fixture.bytes.size());
            QString error;
            try {
                if (fromCells)
                    extractDelimitedTextRows(
                        delimiter,
                        [&](const MigrationDelimitedRowChunk &rows, qint64 offset, qint64 found, qint64 skipped) {
                            store().stageDelimitedRowChunk(rows, job.jobId, offset, found, skipped, fileId);
                        },
                        relativePath, sourcePath(relativePath), 0);
                else
                    extractDelimitedTextFile(
                        delimiter,
                        [&](const MigrationRecordGroups &chunk, qint64 offset, qint64 found, qint64 skipped) {
                            store().stageCheckpointChunk(chunk, job.jobId, offset, found, skipped, fileId);
                        },
                        relativePath, sourcePath(relativePath), 0);
            } catch (const std::exception &failure) {
                error = QString::fromUtf8(failure.what());
            }
            errors[fromCells] = error;
            stored[fromCells] = stagedColumns(job.jobId);
        }
        EXPECT_EQ(errors[1], errors[0]);
        EXPECT_EQ(stored[1], stored[0]);
    }
}

} // namespace
} // namespace tarvello::test
