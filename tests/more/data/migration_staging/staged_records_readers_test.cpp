// What the store writes for the records of every reader: both payload columns equal the
// encoding of the mapper's copy of the record, and the stored type follows the mapping.
#include "core/database/sqlite/sqlite_database.h"
#include "more/data/migration_binary_text_evidence.h"
#include "more/data/migration_csv_extractor.h"
#include "more/data/migration_dbf_extractor.h"
#include "more/data/migration_generic_extractor.h"
#include "more/data/migration_json_array_streaming.h"
#include "more/data/migration_record_mapper.h"
#include "more/data/migration_sha256.h"
#include "more/data/migration_sqlite_extractor.h"
#include "more/data/migration_staging_store.h"
#include "more/data/migration_streaming_extractors.h"
#include "more/data/tally_xml_extractor.h"
#include "staging_test_support.h"

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QtEndian>

#include <nlohmann/json.hpp>

namespace tarvello::test {
namespace {

// A dBASE III table of one row: ITEMNAME (C, 10) "Sugar" and MRP (N, 8) 45.50.
QByteArray oneRowDbf()
{
    // The fixed header is 32 bytes and starts zeroed, so the fields not set below read as zero.
    // All multi-byte numbers in it are little-endian whatever the host.
    QByteArray bytes(32, '\0');
    bytes[0] = 0x03;
    qToLittleEndian<quint32>(1, bytes.data() + 4);
    // Header length is 32 fixed bytes, two 32-byte column descriptors and one terminator, 97 in
    // all. A reader finds the first row at this offset, so it must change with the number of
    // columns.
    qToLittleEndian<quint16>(quint16(32 + 2 * 32 + 1), bytes.data() + 8);
    // Row length is one deletion-flag byte plus the column widths: 1 + 10 + 8 = 19. It must match
    // the length of the row text appended below.
    qToLittleEndian<quint16>(quint16(1 + 10 + 8), bytes.data() + 10);
    for (const auto &[name, type, length] : { std::tuple("ITEMNAME", 'C', 10), std::tuple("MRP", 'N', 8) }) {
        QByteArray descriptor(32, '\0');
        // Replaces exactly as many bytes as the name has, so the descriptor stays 32 bytes long
        // and the rest of the name field stays zero.
        descriptor.replace(0, qsizetype(qstrlen(name)), name);
        descriptor[11] = type;
        descriptor[16] = char(length);
        bytes.append(descriptor);
    }
    bytes.append('\x0D');
    // The leading space marks the row as not deleted. "Sugar" is padded on the right to 10
    // characters and 45.50 on the left to 8, which gives the 19 bytes the header announces.
    bytes.append(" Sugar        45.50");
    bytes.append('\x1A');
    return bytes;
}

// One sample for the payload test. The label only names the reader in a failure trace; the type
// and record are what gets staged.
struct ReaderRecord
{
    const char *reader;
    QString recordType; // the type the reader staged it under
    JsonMap record;
};

class StoredText : public StagingStoreTest
{
protected:
    // The file closes when the function returns, so the bytes are on disk before a reader opens
    // the path. The open is checked with EXPECT because ASSERT cannot be used in a function that
    // returns a value.
    QString write(const QString &name, const QByteArray &bytes)
    {
        const QString path = QDir(folder()).filePath(name);
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        return path;
    }

    // The first record a streaming reader hands over.
    ReaderRecord firstStreamed(
        const char *reader, const std::function<MigrationStreamingResult(const MigrationPersistChunk &)> &read)
    {
        // A null record means nothing has been captured yet. It is also what the caller sees if
        // the reader hands over no rows, and the test checks for it.
        ReaderRecord first { reader, {}, JsonMap() };
        read([&](const MigrationRecordGroups &chunk, qint64, qint64, qint64) {
            // Later chunks are ignored because the record is no longer null by then. The emptiness
            // checks come before front(), which must not be called on an empty list.
            if (first.record.is_null() && !chunk.groups().empty() && !chunk.groups().front().second.empty()) {
                first.recordType = chunk.groups().front().first;
                first.record = chunk.groups().front().second.front();
            }
        });
        return first;
    }

    // Writes a small input for each reader and keeps one record from it. Streaming readers go
    // through firstStreamed, the whole-document extractors return their records directly, and the
    // text evidence extractor hands over batches without a type.
    std::vector<ReaderRecord> oneRecordOfEachReader()
    {
        std::vector<ReaderRecord> records;
        // The item name ends in a rupee sign written as UTF-8 bytes, so the payload comparison
        // also covers text outside ASCII.
        const QString csv = write(QStringLiteral("Purchase.csv"),
            "Bill No,Date,Net Amount,Item Name,Qty\nB-1,2024-04-02,590.00,Sugar \xE2\x82\xB9,2\n");
        records.push_back(firstStreamed("delimited", [&](const MigrationPersistChunk &persist) {
            return extractDelimitedTextFile(QStringLiteral(","), persist, QStringLiteral("Purchase.csv"), csv, 0);
        }));
        const QString jsonl
            = write(QStringLiteral("items.jsonl"), "{\"Item Code\":\"A1\",\"Barcode\":8901,\"Unit\":\"kg\"}\n");
        records.push_back(firstStreamed("jsonl", [&](const MigrationPersistChunk &persist) {
            return extractJsonLinesFile(persist, QStringLiteral("items.jsonl"), jsonl, 0);
        }));
        const QString array
            = write(QStringLiteral("parties.json"), "[{\"Party Name\":\"Ravi\",\"Mobile\":\"98\",\"GSTIN\":\"27AB\"}]");
        records.push_back(firstStreamed("jsonArray", [&](const MigrationPersistChunk &persist) {
            return extractJsonArrayFile(persist, QStringLiteral("parties.json"), array, 0);
        }));
        const QString xml = write(
            QStringLiteral("stock.xml"), "<rows><row><name>Sugar</name><unit>kg</unit><qty>4</qty></row></rows>");
        records.push_back(firstStreamed("xml", [&](const MigrationPersistChunk &persist) {
            return extractXmlRecordElements(persist, { QStringLiteral("row") }, QStringLiteral("stock.xml"), xml, 0);
        }));
        const QString sqlitePath = QDir(folder()).filePath(QStringLiteral("shop.sqlite"));
        {
            // The inner block closes this connection before the streaming reader opens the same
            // file.
            std::unique_ptr<sqlite::Database> db = sqlite::DatabaseFactory::open(sqlitePath);
            // The columns cover text, a real number, digits kept as text and a blob of two bytes.
            // The record made from them must still be one the store can encode.
            db->exec(QStringLiteral("CREATE TABLE products (sku TEXT, mrp REAL, hsn TEXT, photo BLOB);"
                                    "INSERT INTO products VALUES ('S1', 45.5, '1701', x'00ff');"));
        }
        records.push_back(firstStreamed("sqlite", [&](const MigrationPersistChunk &persist) {
            return extractSqliteFileStreaming(persist, QStringLiteral("shop.sqlite"), sqlitePath, 0);
        }));

        const QString dbf = write(QStringLiteral("ITEM.DBF"), oneRowDbf());
        records.push_back(firstStreamed("dbf", [&](const MigrationPersistChunk &persist) {
            return extractDbfFileStreaming(persist, QStringLiteral("ITEM.DBF"), dbf, 0);
        }));

        // The generic extractor gets its content as bytes in memory. The path is passed along with
        // it, but nothing is written there.
        const GenericMigrationExtractionResult generic
            = extractGenericMigrationFile(QByteArrayView("[{\"item_name\":\"Soap\",\"unit\":\"pcs\"}]"),
                QStringLiteral("Marg ERP"), QDir(folder()).filePath(QStringLiteral("items.json")));
        records.push_back({ "genericJson", generic.recordType, generic.records.at(0) });
        const GenericMigrationExtractionResult genericXml = extractGenericMigrationFile(
            QByteArrayView("<Parties><Party><Name>Ravi</Name><Phone>98</Phone></Party></Parties>"),
            QStringLiteral("Marg ERP"), QDir(folder()).filePath(QStringLiteral("parties.xml")));
        records.push_back({ "genericXml", genericXml.recordType, genericXml.records.at(0) });

        // The balance is quoted because it contains a comma; unquoted, 1,200.50 would split into
        // two cells. The variable ends in an underscore because the bare word is reserved in C++.
        const MigrationCsvExtractionResult register_ = extractMigrationCsv(
            QStringLiteral("Invoice No,Date,Party Name,Item Name,Qty,Rate,Balance Due\nS1,13/04/2024,Ravi,Soap,2,30,"
                           "\"1,200.50\"\n"),
            QStringLiteral("Marg ERP"), QStringLiteral("sales_register.csv"));
        records.push_back({ "csvRegister", register_.recordType, register_.records.at(0) });

        const TallyXmlExtractionResult tally = extractTallyXml(
            QStringLiteral("<ENVELOPE><HEADER><TALLYREQUEST>Import Data</TALLYREQUEST></HEADER><BODY><IMPORTDATA>"
                           "<REQUESTDATA><TALLYMESSAGE><STOCKITEM NAME=\"Soap\"><BASEUNITS>Nos</BASEUNITS>"
                           "</STOCKITEM></TALLYMESSAGE></REQUESTDATA></IMPORTDATA></BODY></ENVELOPE>"),
            QStringLiteral("tally/Master.xml"));
        records.push_back(
            { "tallyXml", tally.recordGroups.groups().at(0).first, tally.recordGroups.groups().at(0).second.at(0) });

        // The length is given explicitly because the data contains a zero byte, at which a plain C
        // string would end. It is 2 + 14 + 2 = 18 bytes.
        const QByteArray opaque("\x01\x02PRINTABLE TEXT\x00\x03", 18);
        const QString opaquePath = write(QStringLiteral("blob.dat"), opaque);
        // The type is set by hand because the callback below receives only a list of records.
        ReaderRecord evidence { "textEvidence", QStringLiteral("opaque_text_evidence"), JsonMap() };
        extractOpaqueTextEvidence(
            MigrationSha256::hexDigest(opaque),
            [&](const MigrationRecordList &batch) {
                if (evidence.record.is_null())
                    evidence.record = batch.at(0);
            },
            QStringLiteral("blob.dat"), opaquePath);
        records.push_back(evidence);
        return records;
    }
};

// Stages one record per reader, then maps the same record again here and compares the stored row
// with that result.
TEST_F(StoredText, BothPayloadsAreTheEncodingOfTheMappersCopy)
{
    const SavedJob job = saveJobWithFiles({ QStringLiteral("a") });
    const QString fileId = job.fileId(QStringLiteral("a"));
    for (const ReaderRecord &r : oneRecordOfEachReader()) {
        SCOPED_TRACE(r.reader);
        ASSERT_FALSE(r.record.is_null());
        // Leaves a single row in the table, so the unfiltered SELECT below can only return this
        // reader's record, and equal locators from two readers cannot collide.
        store().database()->exec(QStringLiteral("DELETE FROM staged_records"));
        MigrationRecordGroups groups;
        groups.add(r.recordType, r.record);
        ASSERT_EQ(store().stageRecordGroups(groups, job.jobId, fileId), 1);
        const sqlite::Row row = store().database()->select(
            QStringLiteral("SELECT record_type, raw_payload_json, normalized_payload_json FROM staged_records"))[0];

        const JsonMap mapped = mapMigrationRecordForReview(r.record, r.recordType);
        // A mapped record without "raw" counts as its own raw payload, so the expected text then
        // comes from the record as the reader produced it.
        const auto raw = mapped.find("raw");
        EXPECT_EQ(row.value(1).toString().toStdString(), migrationPayloadText(raw != mapped.end() ? *raw : r.record));
        EXPECT_EQ(row.value(2).toString().toStdString(), migrationPayloadText(mapped["normalized"]));
        const JsonMap &review = mapped["normalized"]["review_mapping"];
        // The mapper's type replaces the reader's only at a confidence of 0.65 or more, and not
        // when it is the raw candidate. Otherwise the row keeps the type it was staged under.
        const bool adopted
            = review["confidence"].get<double>() >= 0.65 && review["candidate_record_type"] != "raw_record_candidate";
        EXPECT_EQ(row.value(0).toString(),
            adopted ? QString::fromStdString(review["candidate_record_type"].get<std::string>()) : r.recordType);
    }
}

} // namespace
} // namespace tarvello::test
