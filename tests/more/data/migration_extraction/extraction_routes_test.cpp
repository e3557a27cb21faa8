// Stage 2 end to end over small real folders: one file per route, with the file's outcome,
// the run's counters and warnings, and the evidence kept for what no reader interprets.
#include "extraction_test_support.h"
#include "migration_binary/dbf_test_writer.h"
#include "migration_readers/zip_test_writer.h"

#include "core/database/sqlite/sqlite_database.h"
#include "more/data/migration_raw_artifact_store.h"

#include <QtCore/QDir>
#include <QtCore/QFile>

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

namespace tarvello::test {
namespace {

// Runs whole extractions and compares three views of each: the result returned to the caller, the
// file rows with their checkpoints, and the staged records. A test writes its sources, saves a
// scan job for them and extracts it; the order matters, because the job refers to files that must
// already be there. Small builders make the Tally, binary and oversized inputs, so that each
// content leads to a chosen reader. Limits are reached either with a really large file, with a
// lowered option or with a fixed answer for free disk space, and that answer has to be cleared
// again after use.
QByteArray tallyEnvelope(const QString &messages)
{
    return (QStringLiteral("<ENVELOPE><HEADER><TALLYREQUEST>Import Data</TALLYREQUEST></HEADER><BODY><IMPORTDATA>"
                           "<REQUESTDATA>")
        + messages + QStringLiteral("</REQUESTDATA></IMPORTDATA></BODY></ENVELOPE>"))
        .toUtf8();
}

// Binary bytes around one printable run.
QByteArray opaqueBytes(const char *text)
{
    // The 300 zero bytes push the text past the 64 bytes kept as the header prefix, so only a scan
    // of the body can find it.
    return QByteArray(300, '\0') + QByteArray(text) + QByteArray(300, '\x02');
}

// A 300 MiB file whose first 32 KiB are `start` followed by `element` repeated (readable JSON
// text), the rest a hole that reads as zero bytes without taking disk space.
void writeSparseJson(const QString &path, const QByteArray &start, const QByteArray &element)
{
    QByteArray head = start;
    // Whole elements are added until the head reaches 32768 bytes, so the readable part does not
    // break off inside an element.
    while (head.size() < 32768)
        head += element;
    QFile file(path);
    // gtest's ASSERT macros return without a value, which is why this helper is void.
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    ASSERT_EQ(file.write(head), head.size());
    // 300 MiB is above the 256 MiB limit of the in-memory JSON reader, and growing the file by
    // resize avoids writing all of it.
    ASSERT_TRUE(file.resize(qint64(300) << 20));
}

struct RouteCase
{
    QString relativePath;
    QByteArray content;
    // This is the file's own status; the run's status is checked separately and can differ, as one
    // unsupported file is enough to make a run partial.
    QString status;
    QString format;
    // A negative number leaves records_found unchecked, as the two archives do.
    qint64 found;
    // Skipped rows are also part of the found count: the one data row of e_notes.csv appears as 1
    // found and 1 skipped.
    qint64 skipped;
    bool evidence; // a raw_file_evidence header record is staged
    QString warningStart; // a run warning starts with the path + this ("" for none checked)
};

class ExtractionRoutesTest : public ExtractionTest
{
};

TEST_F(ExtractionRoutesTest, EachRouteEndsWithItsStatusCountersAndEvidence)
{
    // An archive inside an archive is the member that gets skipped, which turns h_archive.zip
    // partial and earns it an evidence record. i_whole.zip holds the same JSON without it and ends
    // as staged.
    const QByteArray inner = makeZip({ { QStringLiteral("x.txt"), QByteArray("x") } });
    const QByteArray zipWithSkipped
        = makeZip({ { QStringLiteral("a/items.json"), QByteArray(R"([{"ItemCode":"1","ItemName":"Soap"}])") },
            { QStringLiteral("c/inner.zip"), inner } });
    // A workbook the generic reader reads but finds no data row in.
    const QByteArray headerOnlyBook = makeZip({ { QStringLiteral("xl/worksheets/sheet1.xml"),
        QByteArray("<worksheet><sheetData><row r=\"1\"><c r=\"A1\" t=\"inlineStr\"><is><t>Item</t></is></c></row>"
                   "</sheetData></worksheet>") } });
    const QByteArray zipAllRead
        = makeZip({ { QStringLiteral("a/items.json"), QByteArray(R"([{"ItemCode":"1","ItemName":"Soap"}])") } });

    // One character field and one numeric field, with two rows, which is where the expected count
    // of 2 for a_items.dbf comes from.
    DbfSpec itemTable;
    itemTable.fields = { { "NAME", 'C', 8 }, { "RATE", 'N', 6 } };
    itemTable.rows = { { "Soap", "30" }, { "Oil", "40" } };

    // Being recognised is not the same as being staged. c_empty_tally.xml is known as Tally XML
    // and f_header_only.xlsx as XLSX, yet both end as unsupported with evidence because neither
    // yields a record to stage. The .vyb entry leaves its format empty, so the format is not
    // compared there.
    const std::vector<RouteCase> cases = {
        { QStringLiteral("a_lines.jsonl"), jsonLines(3), QStringLiteral("staged"), QStringLiteral("JSON Lines"), 3, 0,
            false, {} },
        { QStringLiteral("a_items.dbf"), dbfBytes(itemTable), QStringLiteral("staged"), QStringLiteral("DBF"), 2, 0,
            false, {} },
        { QStringLiteral("b_tally.xml"),
            tallyEnvelope(QStringLiteral("<TALLYMESSAGE><LEDGER NAME=\"Ravi Traders\"><PARENT>Sundry "
                                         "Debtors</PARENT></LEDGER><STOCKITEM NAME=\"Soap\"/></TALLYMESSAGE>")),
            QStringLiteral("staged"), QStringLiteral("Tally XML"), 2, 0, false, {} },
        { QStringLiteral("c_empty_tally.xml"), tallyEnvelope(QStringLiteral("<TALLYMESSAGE></TALLYMESSAGE>")),
            QStringLiteral("unsupported"), QStringLiteral("Tally XML"), 0, 0, true, QStringLiteral(": ") },
        { QStringLiteral("d_sales.csv"),
            QByteArray("Invoice No,Date,Party Name,Item Name,Qty,Rate,Grand Total\n"
                       "S1,13/04/2024,Ravi,Soap,2,30,100\nS1,13/04/2024,Ravi,Oil,1,40,100\n"),
            QStringLiteral("staged"), QStringLiteral("Delimited text"), 2, 0, false, {} },
        { QStringLiteral("e_notes.csv"), QByteArray("a,b,c\n1,2,3\n"), QStringLiteral("unsupported"),
            QStringLiteral("Delimited text"), 1, 1, true,
            QStringLiteral(": Could not identify one unambiguous register type") },
        { QStringLiteral("f_items.json"), QByteArray(R"([{"ItemCode":"1","ItemName":"Soap"}])"),
            QStringLiteral("staged"), QStringLiteral("JSON"), 1, 0, false, {} },
        { QStringLiteral("f_header_only.xlsx"), headerOnlyBook, QStringLiteral("unsupported"), QStringLiteral("XLSX"),
            1, 0, true, QStringLiteral(": Workbook sheets were readable, but no non-empty data rows were found.") },
        { QStringLiteral("g_backup.vyb"), opaqueBytes("Soap Company Ltd"), QStringLiteral("unsupported"), {}, 1, 0,
            true, QStringLiteral(": This file format was identified but has no safe structured reader yet.") },
        { QStringLiteral("h_archive.zip"), zipWithSkipped, QStringLiteral("partial"), QStringLiteral("ZIP archive"), -1,
            1, true, {} },
        { QStringLiteral("i_whole.zip"), zipAllRead, QStringLiteral("staged"), QStringLiteral("ZIP archive"), -1, 0,
            false, {} },
    };
    QStringList paths;
    for (const RouteCase &c : cases) {
        writeSource(c.relativePath, c.content);
        paths << c.relativePath;
    }
    const SavedJob job = saveScan(paths);

    std::vector<MigrationExtractionProgress> progress;
    const MigrationExtractionResult result = extract(job, QStringLiteral("Marg ERP"), {}, {},
        [&](const MigrationExtractionProgress &report) { progress.push_back(report); });

    for (const RouteCase &c : cases) {
        SCOPED_TRACE(c.relativePath.toStdString());
        const MigrationStagingRow row = fileRow(job, c.relativePath);
        EXPECT_EQ(row.value(QStringLiteral("parse_status")).toString(), c.status);
        if (!c.format.isEmpty()) {
            EXPECT_EQ(row.value(QStringLiteral("format")).toString(), c.format);
        }
        if (c.found >= 0) {
            EXPECT_EQ(row.value(QStringLiteral("records_found")).toLongLong(), c.found);
        }
        if (c.skipped >= 0) {
            EXPECT_EQ(row.value(QStringLiteral("records_skipped")).toLongLong(), c.skipped);
        }
        const QHash<QString, int> types = typeCounts(job, c.relativePath);
        // Checked in both directions: a file that was read in full must not carry an evidence
        // record either.
        EXPECT_EQ(types.contains(QStringLiteral("raw_file_evidence")), c.evidence);
        if (c.status != QLatin1String("unsupported")) {
            // The evidence record is itself one of the counted types, so it is subtracted first.
            // Otherwise the partial archive would pass with evidence alone and no item staged.
            EXPECT_GT(types.size() - (c.evidence ? 1 : 0), 0) << "records staged";
        }
        if (!c.warningStart.isEmpty()) {
            const QString start = c.relativePath + c.warningStart;
            // Only the beginning has to match. For c_empty_tally.xml the start is just the path
            // and ": ", so any warning about that file will do.
            EXPECT_TRUE(std::any_of(result.warnings.cbegin(), result.warnings.cend(), [&](const QString &w) {
                return w.startsWith(start);
            })) << result.warnings.join(u'\n').toStdString();
        }
        // The checkpoint is completed for unsupported files as well: it says that the file was
        // dealt with, not that its content was understood.
        EXPECT_EQ(checkpointStatus(job, c.relativePath), QStringLiteral("completed"));
    }

    EXPECT_EQ(result.status, QStringLiteral("partial"));
    // The partial archive counts as parsed, so six staged files and that one make 7; with the 4
    // unsupported ones this accounts for the 11 files.
    EXPECT_EQ(result.filesParsed, 7);
    EXPECT_EQ(result.filesUnsupported, 4);
    // The archive's skipped member and the data row of the unmapped CSV.
    EXPECT_EQ(result.rowsSkipped, 1 + 1);
    // The counter in the result has to agree with the rows really in the store, evidence records
    // included.
    EXPECT_EQ(result.recordsStaged, store().stagedRecordCount(job.jobId));
    // removeDuplicates returns how many entries it removed, so 0 means that no warning was given
    // twice. It works on a copy because the result is const.
    EXPECT_EQ(QStringList(result.warnings).removeDuplicates(), 0);
    EXPECT_EQ(jobStatus(job), QStringLiteral("extraction_partial"));
    EXPECT_TRUE(result.warnings.contains(
        QStringLiteral("e_notes.csv: This CSV layout is not mapped confidently enough to stage.")));

    // Progress before each file and once at the end.
    ASSERT_EQ(progress.size(), cases.size() + 1);
    // a_lines.jsonl is first in the table, but a_items.dbf sorts before it and is reported first,
    // so do not rely on the order of the table.
    EXPECT_EQ(progress.front().relativePath, QStringLiteral("a_items.dbf"));
    // The closing report is told apart by its empty path, and by then its count of completed files
    // has reached 11.
    EXPECT_EQ(progress.back().completedFiles, int(cases.size()));
    EXPECT_TRUE(progress.back().relativePath.isEmpty());
}

TEST_F(ExtractionRoutesTest, EvidenceHoldsTheCopyTheHeaderAndThePrintableText)
{
    // The first two bytes are given with their length because one is zero. The file has 2 + 300 +
    // 20 + 300 = 622 bytes.
    const QByteArray bytes = QByteArray("\x00\x01", 2) + opaqueBytes("Shree Ganesh Traders");
    writeSource(QStringLiteral("company.bak"), bytes);
    const SavedJob job = saveScan({ QStringLiteral("company.bak") });
    const MigrationExtractionResult result = extract(job, QStringLiteral("Marg ERP"));
    EXPECT_EQ(result.status, QStringLiteral("partial"));
    EXPECT_EQ(result.filesUnsupported, 1);
    // The reader's own reason, as the user sees it.
    EXPECT_EQ(result.warnings,
        QStringList { QStringLiteral("company.bak: This file format was identified but has no safe structured reader "
                                     "yet. The source file was left unchanged.") });

    const auto rows = store().database()->select(
        QStringLiteral("SELECT raw_payload_json, normalized_payload_json FROM staged_records WHERE "
                       "record_type = 'raw_file_evidence'"));
    ASSERT_EQ(rows.size(), 1u);
    const JsonMap raw = JsonMap::parse(rows[0].value(0).toString().toStdString());
    const JsonMap normalized = JsonMap::parse(rows[0].value(1).toString().toStdString());
    EXPECT_EQ(raw["file_size_bytes"], bytes.size());
    EXPECT_EQ(raw["source_content_copied"], true);
    // Four bytes take 11 characters with their spaces: the two leading bytes, then the first two
    // zeros of the padding.
    EXPECT_EQ(raw["header_hex_prefix"].get<std::string>().substr(0, 11), "00 01 00 00");
    // Of the 622 bytes only 64 are shown, hence 191 characters; the complete content is in the
    // copy checked below.
    EXPECT_EQ(raw["header_hex_prefix"].get<std::string>().size(), std::size_t(64 * 3 - 1));
    EXPECT_EQ(normalized["evidence_type"], "raw_source_artifact");
    EXPECT_EQ(normalized["payload_interpreted"], false);
    // The recorded path is resolved against the staging folder, so it is not relative to the
    // source folder or the working directory.
    const QString copy = QDir(folder()).filePath(QString::fromStdString(raw["raw_artifact_path"].get<std::string>()));
    QFile copied(copy);
    ASSERT_TRUE(copied.open(QIODevice::ReadOnly));
    EXPECT_EQ(copied.readAll(), bytes);

    // Text found in the bytes is staged as a record of its own, apart from the file evidence. One
    // printable run gives exactly one such record.
    const auto fragments = store().database()->select(
        QStringLiteral("SELECT raw_payload_json FROM staged_records WHERE record_type = 'opaque_text_evidence'"));
    ASSERT_EQ(fragments.size(), 1u);
    EXPECT_NE(fragments[0].value(0).toString().indexOf(QStringLiteral("Shree Ganesh Traders")), -1);
}

TEST_F(ExtractionRoutesTest, TallyIsRecognisedFromItsContentWhateverTheSource)
{
    writeSource(QStringLiteral("daybook.xml"),
        tallyEnvelope(QStringLiteral("<TALLYMESSAGE><STOCKITEM NAME=\"Soap\"/></TALLYMESSAGE>")));
    writeSource(QStringLiteral("plain.xml"), QByteArray("<rows><row><name>Soap</name></row></rows>"));
    const SavedJob job = saveScan({ QStringLiteral("daybook.xml"), QStringLiteral("plain.xml") });
    // The run is started for a source other than Tally, so the name cannot be what selects the
    // Tally reader. The envelope does that for daybook.xml, while plain.xml lacks one and goes to
    // the general XML reader.
    const MigrationExtractionResult result = extract(job, QStringLiteral("Duruda"));
    EXPECT_EQ(result.status, QStringLiteral("complete")) << result.warnings.join(u'\n').toStdString();
    EXPECT_EQ(fileRow(job, QStringLiteral("daybook.xml")).value(QStringLiteral("format")).toString(),
        QStringLiteral("Tally XML"));
    EXPECT_EQ(
        fileRow(job, QStringLiteral("plain.xml")).value(QStringLiteral("format")).toString(), QStringLiteral("XML"));
}

TEST_F(ExtractionRoutesTest, SqliteStreamsAndAWalSidecarMakesItPartial)
{
    for (const QString &name : { QStringLiteral("books.db"), QStringLiteral("live.db") }) {
        // The connection lives for one pass of the loop, so each database is closed before the
        // scan and the extraction look at it.
        std::unique_ptr<sqlite::Database> db = sqlite::DatabaseFactory::open(sourcePath(name));
        db->exec(QStringLiteral("CREATE TABLE items(name TEXT, price REAL); INSERT INTO items VALUES ('Soap', 30), "
                                "('Oil', 40);"));
    }
    // The log is empty, so its presence beside live.db is enough to make the outcome partial.
    // books.db has the same table and no log, and is staged.
    writeSource(QStringLiteral("live.db-wal"), QByteArray());
    const SavedJob job = saveScan({ QStringLiteral("books.db"), QStringLiteral("live.db") });
    const MigrationExtractionResult result = extract(job);
    EXPECT_EQ(fileRow(job, QStringLiteral("books.db")).value(QStringLiteral("parse_status")).toString(),
        QStringLiteral("staged"));
    EXPECT_EQ(fileRow(job, QStringLiteral("books.db")).value(QStringLiteral("records_found")).toLongLong(), 2);
    EXPECT_EQ(fileRow(job, QStringLiteral("live.db")).value(QStringLiteral("parse_status")).toString(),
        QStringLiteral("partial"));
    EXPECT_TRUE(result.warnings.contains(
        QStringLiteral("live.db: A SQLite WAL sidecar exists. Verify the database and sidecar are a consistent "
                       "snapshot before relying on every row.")));
    EXPECT_EQ(result.status, QStringLiteral("partial"));
    // A partial file still counts as parsed, although it keeps the run from being complete.
    EXPECT_EQ(result.filesParsed, 2);
}

TEST_F(ExtractionRoutesTest, ASqliteFileWithItsLogIsCopiedOnlyWhereTheDiskHasRoom)
{
    {
        std::unique_ptr<sqlite::Database> db = sqlite::DatabaseFactory::open(sourcePath(QStringLiteral("live.db")));
        db->exec(QStringLiteral("CREATE TABLE items(name TEXT); INSERT INTO items VALUES ('Soap');"));
    }
    // These bytes are not a valid SQLite log and add no rows, so the one row inserted above is
    // what a successful read finds.
    writeSource(QStringLiteral("live.db-wal"), QByteArray(4096, 'w'));
    const SavedJob job = saveScan({ QStringLiteral("live.db") });
    // Reports 1 MiB free for any folder. The database and its log are far smaller than that, so
    // the refusal means that more room is demanded than the copy itself takes.
    MigrationRawArtifactStore::setFreeSpaceProbe([](const QString &) { return qint64(1) << 20; });
    const MigrationExtractionResult refused = extract(job);
    // The probe is static; left in place, it would refuse the second run below and affect later
    // tests.
    MigrationRawArtifactStore::setFreeSpaceProbe({});
    EXPECT_EQ(refused.recordsStaged, 0);
    EXPECT_TRUE(std::any_of(refused.warnings.cbegin(), refused.warnings.cend(), [](const QString &warning) {
        return warning.startsWith(QStringLiteral("live.db"))
            && warning.contains(QStringLiteral("Not enough free disk space"));
    })) << refused.warnings.join(u'|').toStdString();

    // With room, the same file is read from its private copy.
    const MigrationExtractionResult read = extract(job);
    // This is the same saved job, so a refusal for lack of space must not close the file to
    // another attempt.
    EXPECT_EQ(fileRow(job, QStringLiteral("live.db")).value(QStringLiteral("records_found")).toLongLong(), 1);
    EXPECT_GT(read.recordsStaged, 0);
}

TEST_F(ExtractionRoutesTest, LargeJsonIsStreamedOnlyWhenItIsAnArray)
{
    // The document opens with a brace, so the array inside it must not send the file to the
    // streaming reader.
    writeSparseJson(sourcePath(QStringLiteral("object.json")), "{\"a\":[", "1,");
    // A byte order mark, blank lines and spaces come before the bracket, and the choice of route
    // has to look past them. After these 10 bytes, 4095 elements of 8 bytes fill the head.
    writeSparseJson(sourcePath(QStringLiteral("array.json")), "\xEF\xBB\xBF\n\n  \r\n[", "{\"a\":1},");
    const SavedJob job = saveScan({ QStringLiteral("array.json"), QStringLiteral("object.json") });
    // The evidence copy of the object would need 300 MiB more; a small free-space answer
    // refuses it without writing, which is enough to show the route.
    MigrationRawArtifactStore::setFreeSpaceProbe([](const QString &) { return qint64(1) << 20; });
    const MigrationExtractionResult result = extract(job);
    MigrationRawArtifactStore::setFreeSpaceProbe({});

    const QString tooLarge = QStringLiteral("object.json was identified as JSON but is larger than the safe reader "
                                            "limit (256 MiB). Only source-file evidence was retained.");
    EXPECT_TRUE(result.warnings.contains(tooLarge)) << result.warnings.join(u'\n').toStdString();
    // The array went to the streaming reader, which read its first element and then met the
    // zero bytes: a format error of that reader, after its records were staged through the
    // checkpoint.
    const MigrationStagingRow array = fileRow(job, QStringLiteral("array.json"));
    // A file can be failed and still have staged rows, so this status does not mean that nothing
    // was kept.
    EXPECT_EQ(array.value(QStringLiteral("parse_status")).toString(), QStringLiteral("failed"));
    EXPECT_TRUE(std::any_of(result.warnings.cbegin(), result.warnings.cend(), [](const QString &w) {
        return w.startsWith(QStringLiteral("array.json has unsupported text encoding: "));
    })) << result.warnings.join(u'\n').toStdString();
    // The readable head holds 4095 elements. Asking for more than 1000 proves that rows were saved
    // before the error without fixing how many.
    EXPECT_GT(typeCounts(job, QStringLiteral("array.json")).value(QStringLiteral("json_array_rows")), 1000);
    // Builds the same size warning for array.json by swapping the name, and requires it to be
    // absent: the array must not have been turned away for its size.
    EXPECT_FALSE(
        result.warnings.contains(QString(tooLarge).replace(QStringLiteral("object"), QStringLiteral("array"))));
}

TEST_F(ExtractionRoutesTest, LargeJsonObjectKeepsEvidence)
{
    writeSparseJson(sourcePath(QStringLiteral("object.json")), "{\"a\":[", "1,");
    const SavedJob job = saveScan({ QStringLiteral("object.json") });
    // No free-space answer is set here, so the evidence copy is really made and the disk needs
    // room for another 300 MiB.
    const MigrationExtractionResult result = extract(job);
    const MigrationStagingRow row = fileRow(job, QStringLiteral("object.json"));
    EXPECT_EQ(row.value(QStringLiteral("parse_status")).toString(), QStringLiteral("unsupported"));
    // Nothing inside the object was read, yet the count is 1, matching the single evidence record
    // below.
    EXPECT_EQ(row.value(QStringLiteral("records_found")).toLongLong(), 1);
    EXPECT_EQ(typeCounts(job, QStringLiteral("object.json")).value(QStringLiteral("raw_file_evidence")), 1);
    EXPECT_EQ(result.status, QStringLiteral("partial"));
    EXPECT_EQ(result.filesUnsupported, 1);
    // Nothing was parsed, yet the evidence makes the run partial rather than failed.
    EXPECT_EQ(result.filesParsed, 0);
    EXPECT_EQ(jobStatus(job), QStringLiteral("extraction_partial"));
}

TEST_F(ExtractionRoutesTest, RegistersAndTallyBeyondTheInMemoryLimitStreamEveryRow)
{
    // The separator is a semicolon although the name ends in .csv, so the streaming reader cannot
    // simply assume a comma.
    QByteArray sales("Invoice No;Date;Party Name;Item Name;Qty;Rate\n");
    for (int i = 0; i < 120; ++i)
        sales += QStringLiteral("S%1;13/04/2024;Ravi;Soap;2;30\n").arg(i).toUtf8();
    writeSource(QStringLiteral("sales.csv"), sales);
    QString messages;
    for (int i = 0; i < 40; ++i)
        messages += QStringLiteral("<TALLYMESSAGE><LEDGER NAME=\"Party %1\"><PARENT>Sundry Debtors</PARENT></LEDGER>"
                                   "</TALLYMESSAGE>")
                        .arg(i);
    writeSource(QStringLiteral("masters.xml"), tallyEnvelope(messages));
    const SavedJob job = saveScan({ QStringLiteral("masters.xml"), QStringLiteral("sales.csv") });
    MigrationExtractionOptions small;
    // With a limit of 1024 bytes both files are too large for the in-memory readers: the register
    // alone is over 3,600 bytes. This reaches the streaming route without large files.
    small.inMemoryTextLimitBytes = 1024;
    const MigrationExtractionResult result = extract(job, QStringLiteral("Duruda"), small);
    EXPECT_EQ(result.status, QStringLiteral("complete")) << result.warnings.join(u'\n').toStdString();

    const MigrationStagingRow csv = fileRow(job, QStringLiteral("sales.csv"));
    EXPECT_EQ(csv.value(QStringLiteral("parse_status")).toString(), QStringLiteral("staged"));
    EXPECT_EQ(csv.value(QStringLiteral("format")).toString(), QStringLiteral("Delimited text"));
    EXPECT_EQ(csv.value(QStringLiteral("records_found")).toLongLong(), 120);
    // Read with the guessed delimiter: six named columns, not one.
    const QString raw = store()
                            .database()
                            ->scalar(QStringLiteral("SELECT raw_payload_json FROM staged_records WHERE "
                                                    "source_file_id = ? LIMIT 1"),
                                { job.fileId(QStringLiteral("sales.csv")) })
                            .toString();
    EXPECT_NE(raw.indexOf(QStringLiteral("Party Name")), -1) << raw.toStdString();

    const MigrationStagingRow tally = fileRow(job, QStringLiteral("masters.xml"));
    EXPECT_EQ(tally.value(QStringLiteral("parse_status")).toString(), QStringLiteral("staged"));
    EXPECT_EQ(tally.value(QStringLiteral("format")).toString(), QStringLiteral("Tally XML"));
    // The Tally element names, though the source is not Tally: one record per LEDGER.
    EXPECT_EQ(tally.value(QStringLiteral("records_found")).toLongLong(), 40);
    // 120 register rows and 40 ledgers: the streaming route added no evidence or other extra
    // records for either file.
    EXPECT_EQ(store().stagedRecordCount(job.jobId), 160);
}

// A register the in-memory reader cuts at one of its safety limits (here a cell over 65,536
// characters) is read again whole by the streaming reader: every row is staged and the file is
// "staged" only after its last one.
TEST_F(ExtractionRoutesTest, ARegisterCutAtASafetyLimitIsStreamedWhole)
{
    QByteArray sales("Invoice No,Date,Party Name,Item Name,Qty,Rate\n");
    for (int i = 0; i < 30; ++i) {
        // Only i = 10 exceeds the limit, with 70,000 characters against 65,536. Ten good rows come
        // before it and nineteen after, so a reader that stopped there, or dropped that row, would
        // miss the count of 30.
        const QByteArray party = i == 10 ? QByteArray(70000, 'R') : QByteArray("Ravi");
        sales += "S" + QByteArray::number(i) + ",13/04/2024," + party + ",Soap,2,30\n";
    }
    writeSource(QStringLiteral("sales.csv"), sales);
    const SavedJob job = saveScan({ QStringLiteral("sales.csv") });
    const MigrationExtractionResult result = extract(job);
    EXPECT_EQ(result.status, QStringLiteral("complete")) << result.warnings.join(u'\n').toStdString();

    const MigrationStagingRow csv = fileRow(job, QStringLiteral("sales.csv"));
    EXPECT_EQ(csv.value(QStringLiteral("parse_status")).toString(), QStringLiteral("staged"));
    EXPECT_EQ(csv.value(QStringLiteral("format")).toString(), QStringLiteral("Delimited text"));
    EXPECT_EQ(csv.value(QStringLiteral("records_found")).toLongLong(), 30);
    EXPECT_EQ(checkpointStatus(job, QStringLiteral("sales.csv")), QStringLiteral("completed"));
    // Only the streamed rows (located by their row): none from the register's pass that was cut.
    EXPECT_EQ(store().stagedRecordCount(job.jobId), 30);
    // The total above is also 30, so together the two counts leave no room for a record with
    // another kind of locator.
    EXPECT_EQ(store()
                  .database()
                  ->scalar(QStringLiteral("SELECT COUNT(*) FROM staged_records WHERE source_file_id = ? AND "
                                          "source_locator LIKE 'csv-row:%'"),
                      { job.fileId(QStringLiteral("sales.csv")) })
                  .toLongLong(),
        30);
    const QString longRow = store()
                                .database()
                                ->scalar(QStringLiteral("SELECT raw_payload_json FROM staged_records WHERE "
                                                        "source_file_id = ? AND source_locator = 'csv-row:11'"),
                                    { job.fileId(QStringLiteral("sales.csv")) })
                                .toString();
    // Rows are numbered from 1 without the header, which makes i = 10 row 11. The long cell must
    // be there at its full 70,000 characters, not shortened to the limit.
    EXPECT_NE(longRow.indexOf(QString(70000, u'R')), -1);
}

} // namespace
} // namespace tarvello::test
