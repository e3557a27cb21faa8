// The streaming DBF reader: hand-overs and resume, short files, field types and header errors.
#include "more/data/migration_dbf_extractor.h"
#include "more/data/migration_reader_errors.h"
#include "more/data/migration_streaming_support.h"

#include "more/data/migration_binary/dbf_test_writer.h"
#include "support/test_support.h"

#include <QtCore/QFile>
#include <QtCore/QtEndian>

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

using namespace tarvello;
using tarvello::test::dbfBytes;
using tarvello::test::DbfSpec;

namespace {

class DbfTest : public tarvello::test::PlatformTest
{
protected:
    // The helper returns a value, so it uses EXPECT_TRUE: the ASSERT macros need a void function.
    // The file is closed when it goes out of scope on return, which flushes the bytes before a
    // reader opens it.
    QString write(const QByteArray &bytes, const QString &name = QStringLiteral("ITEM.DBF"))
    {
        const QString path = tempPath(name);
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        return path;
    }

    // One entry for each hand-over. The offset is the table position reached so far, while found
    // and skipped cover that chunk alone.
    struct Chunk
    {
        qsizetype records;
        qint64 offset;
        qint64 found;
        qint64 skipped;
    };

    // Both lists are cleared first, so they describe the latest call. A reference into records
    // from an earlier read must not be used after another one. The start value is the number of
    // rows to pass over.
    MigrationStreamingResult read(const QString &path, qint64 start = 0)
    {
        chunks.clear();
        records.clear();
        return extractDbfFileStreaming(
            [this](const MigrationRecordGroups &chunk, qint64 offset, qint64 found, qint64 skipped) {
                chunks.push_back(
                    { qsizetype(chunk.records(QStringLiteral("dbf_rows")).size()), offset, found, skipped });
                EXPECT_EQ(chunk.recordTypes(), QStringList { QStringLiteral("dbf_rows") });
                for (const auto &record : chunk.records(QStringLiteral("dbf_rows")))
                    records.push_back(record);
            },
            QStringLiteral("marg/ITEM.DBF"), path, start);
    }

    std::vector<Chunk> chunks;
    MigrationRecordList records;
};

// Row i holds i and 2i. A record is 15 bytes: one for the deletion flag, 6 for CODE and 8 for QTY.
// The byte offset check further down depends on these widths.
DbfSpec numbered(int rows)
{
    DbfSpec table;
    table.fields = { { "CODE", 'C', 6 }, { "QTY", 'N', 8 } };
    for (int i = 1; i <= rows; ++i)
        table.rows.push_back({ QByteArray::number(i), QByteArray::number(i * 2) });
    return table;
}

} // namespace

TEST_F(DbfTest, theFieldListIsStagedWithTheFirstRowOnly)
{
    const QString path = write(dbfBytes(numbered(3)));
    read(path);
    ASSERT_EQ(records.size(), 3u);
    EXPECT_EQ(records[0]["raw"]["fields"].dump(),
        R"([{"name":"CODE","type":"C","length":6},{"name":"QTY","type":"N","length":8}])");
    EXPECT_FALSE(records[1]["raw"].contains("fields"));
    // Later rows still carry the field names, so each can be understood without the full field
    // list of the first.
    EXPECT_EQ(records[1]["normalized"]["field_names"].dump(), R"(["CODE","QTY"])");
    read(path, 1);
    ASSERT_EQ(records.size(), 2u);
    // "First" means the first row of the table, not of the run. A resumed read does not stage the
    // list again, as the run that began at row 1 already did.
    EXPECT_FALSE(records[0]["raw"].contains("fields"));
}

TEST_F(DbfTest, manyNarrowFieldsAreHeldToTheStagedBudget)
{
    // 2,046 one-byte fields (as many as a header can describe): each 2 KB row stages about 200 KB.
    DbfSpec table;
    // The header length is a 16-bit number: 32 + 32 * 2046 + 1 is 65,505, and one more field would
    // make 65,537, which no longer fits.
    for (int f = 0; f < 2046; ++f)
        table.fields.push_back({ "F" + QByteArray::number(f), 'C', 1 });
    table.rows.assign(600, std::vector<QByteArray>(2046, QByteArray("x")));
    const auto result = read(write(dbfBytes(table)));
    EXPECT_TRUE(result.partial);
    // At about 200 KB a row, 64 MiB is used up after some 330 rows. The bounds are wide so that
    // small changes in the record layout do not break the test.
    EXPECT_GT(result.recordsFound, 200);
    EXPECT_LT(result.recordsFound, 600);
    // The stopping point is a valid start for the next call, so the remaining rows can be read
    // from there.
    EXPECT_EQ(result.nextRecordOffset, result.recordsFound);
    const QString number = QString::number(result.recordsFound);
    EXPECT_EQ(result.warnings,
        (QStringList { QStringLiteral("DBF staging stopped at the staged-data safety limit of 64 MiB after row ")
                + number + QStringLiteral("; the remaining rows were not staged."),
            QStringLiteral("DBF extraction is partial: ") + number
                + QStringLiteral(" of 600 declared rows were available/read.") }));
    // Hand-overs come at 8 MiB as staged, long before 500 records.
    ASSERT_FALSE(chunks.empty());
    // 8 MiB at about 200 KB a row is roughly 41 rows.
    EXPECT_LT(chunks.front().records, 60);
}

TEST_F(DbfTest, handsOverInChunksOf500AndResumes)
{
    const QString path = write(dbfBytes(numbered(1200)));
    const auto result = read(path);
    ASSERT_EQ(chunks.size(), 3u);
    // The last chunk is handed over at the end of the table although it holds fewer than 500 rows.
    // Offsets add up over the chunks; record counts do not.
    const std::vector<std::pair<qsizetype, qint64>> expected = { { 500, 500 }, { 500, 1000 }, { 200, 1200 } };
    for (std::size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(chunks[i].records, expected[i].first);
        EXPECT_EQ(chunks[i].offset, expected[i].second);
        EXPECT_EQ(chunks[i].found, expected[i].first);
        EXPECT_EQ(chunks[i].skipped, 0);
    }
    EXPECT_EQ(result.recordsFound, 1200);
    EXPECT_EQ(result.recordsSkipped, 0);
    EXPECT_EQ(result.nextRecordOffset, 1200);
    EXPECT_FALSE(result.partial);
    EXPECT_TRUE(result.warnings.isEmpty()) << result.warnings.join(QLatin1Char('|')).toStdString();
    EXPECT_EQ(records[0]["source_locator"], "dbf-record:1");
    EXPECT_EQ(records[1199]["source_key"], "record:1200");

    const auto resumed = read(path, 1000);
    ASSERT_EQ(chunks.size(), 1u);
    EXPECT_EQ(chunks[0].records, 200);
    // The count covers this run alone, while nextRecordOffset stays relative to the whole table.
    EXPECT_EQ(resumed.recordsFound, 200);
    EXPECT_EQ(resumed.nextRecordOffset, 1200);
    // The start value counts rows already done and locators begin at 1, so starting at 1000 gives
    // record 1001.
    EXPECT_EQ(records[0]["source_locator"], "dbf-record:1001");
    // The header is 32 bytes, two field descriptors of 32 bytes and a terminator. A thousand
    // records of 15 bytes follow, so this row begins at byte 15,097.
    EXPECT_EQ(records[0]["raw"]["byte_offset"], 32 + 64 + 1 + 15 * 1000);
}

TEST_F(DbfTest, shortFileGivesThePartialResult)
{
    DbfSpec table = numbered(60);
    // The header promises 100 rows while 60 are written. The reader keeps the complete ones and
    // reports a partial result instead of throwing.
    table.declaredRows = 100;
    const auto result = read(write(dbfBytes(table)));
    EXPECT_EQ(result.recordsFound, 60);
    EXPECT_EQ(result.nextRecordOffset, 60);
    EXPECT_TRUE(result.partial);
    EXPECT_EQ(result.warnings,
        QStringList(
            { QStringLiteral(
                  "DBF file is shorter than its declared row count; available complete rows only will be read."),
                QStringLiteral("DBF extraction is partial: 60 of 100 declared rows were available/read.") }));

    DbfSpec none = numbered(5);
    // Five rows are in the file but the header declares none. The declared count caps the read,
    // and no empty chunk is handed over.
    none.declaredRows = 0;
    const auto zero = read(write(dbfBytes(none), QStringLiteral("ZERO.DBF")));
    EXPECT_EQ(zero.recordsFound, 0);
    EXPECT_TRUE(chunks.empty());
    EXPECT_FALSE(zero.partial);
    EXPECT_TRUE(zero.warnings.isEmpty());
}

TEST_F(DbfTest, decodesFieldsAndKeepsRawBytes)
{
    DbfSpec table;
    // The repeated NAME and the real NAME_5 force the renaming checked below, and the lowercase
    // 'd' must be treated as a date type.
    table.fields = { { "ID", 'N', 4 }, { "NAME", 'C', 10 }, { "OK", 'L', 1 }, { "ON", 'd', 8 }, { "NAME", 'C', 4 },
        { "NAME_5", 'C', 2 }, { "NOTE", 'M', 10 }, { "AMT", 'F', 8 } };
    table.rows = { { "  12", "Caf\xE9 ", "?", "20240331", "x", "y", "       123", " -1.5e2" },
        { "abc", "", "t", "2024", "", "", "", "" } };
    table.deleted = { false, true };
    const auto result = read(write(dbfBytes(table)));
    ASSERT_EQ(records.size(), 2u);
    const JsonMap &values = records[0]["normalized"]["values"];
    EXPECT_EQ(values["ID"], 12);
    EXPECT_TRUE(values["ID"].is_number_integer());
    EXPECT_EQ(values["NAME"], "Café");
    // A logical field holding "?" is neither true nor false, so the text is kept instead of
    // choosing one.
    EXPECT_EQ(values["OK"], "?");
    EXPECT_EQ(values["ON"], "2024-03-31");
    EXPECT_EQ(values["NAME_5"], "x"); // the second NAME, at position 5
    EXPECT_EQ(values["NAME_5_6"], "y"); // the real NAME_5 does not collide with it
    EXPECT_EQ(values["NOTE"], "123");
    EXPECT_EQ(values["AMT"], -150.0);
    EXPECT_EQ(records[0]["raw"]["raw_fields"]["NAME"]["raw_text"], "Café      ");
    // The four bytes of the name and six padding spaces fill the 10-byte field, giving 20 hex
    // digits. The accented letter is the single byte e9 here, though the decoded text holds it as
    // a longer UTF-8 sequence.
    EXPECT_EQ(records[0]["raw"]["raw_fields"]["NAME"]["raw_bytes_hex"], "436166e9202020202020");
    EXPECT_EQ(records[0]["raw"]["raw_fields"]["NAME"]["raw_bytes_hex"].get<std::string>().size(), 20u);
    EXPECT_FALSE(records[0]["raw"]["deleted_record"].get<bool>());

    // Values that do not fit their type stay as text: "abc" in a number field and "2024" in a date
    // field. An empty character field becomes null.
    const JsonMap &second = records[1]["normalized"]["values"];
    EXPECT_EQ(second["ID"], "abc");
    EXPECT_TRUE(second["NAME"].is_null());
    EXPECT_EQ(second["OK"], true);
    EXPECT_EQ(second["ON"], "2024");
    // A row marked as deleted is still staged; the flag appears in both the raw and normalized
    // parts so that later steps can decide.
    EXPECT_TRUE(records[1]["raw"]["deleted_record"].get<bool>());
    EXPECT_TRUE(records[1]["normalized"]["deleted_record"].get<bool>());
    EXPECT_EQ(records[1]["normalized"]["source_format"], "DBF");
    // The memo notice is given once for the table, not for each row.
    EXPECT_EQ(result.warnings,
        QStringList { QStringLiteral(
            "DBT/FPT memo sidecar values are not decoded; memo fields retain only their DBF pointer text.") });
}

TEST_F(DbfTest, headerWithoutTerminatorUsesTheFieldsRead)
{
    DbfSpec table = numbered(2);
    // Without the terminator the reader still uses the descriptors it found, and the doubt about
    // the schema becomes a warning, not an error.
    table.terminator = false;
    const auto result = read(write(dbfBytes(table)));
    EXPECT_EQ(result.recordsFound, 2);
    EXPECT_EQ(result.warnings,
        QStringList { QStringLiteral("DBF field descriptor terminator was missing; schema may be incomplete.") });
}

TEST_F(DbfTest, refusesBrokenHeaders)
{
    struct Case
    {
        const char *name;
        std::function<void(QByteArray &)> damage;
        const char *message;
    };
    // Bytes 8 and 10 hold the header and record lengths, the first descriptor starts at byte 32,
    // and its field length is 16 bytes further on. A record length of 5 cannot hold the 15 bytes
    // the fields need. Putting 0x0D at byte 32 ends the field list before it begins.
    const std::vector<Case> cases = {
        { "20 bytes", [](QByteArray &b) { b.truncate(20); }, "DBF header is incomplete." },
        { "header length 20", [](QByteArray &b) { qToLittleEndian<quint16>(20, b.data() + 8); },
            "DBF header lengths are invalid." },
        { "header beyond file", [](QByteArray &b) { qToLittleEndian<quint16>(60000, b.data() + 8); },
            "DBF header lengths are invalid." },
        { "record length 0", [](QByteArray &b) { qToLittleEndian<quint16>(0, b.data() + 10); },
            "DBF header lengths are invalid." },
        { "empty name", [](QByteArray &b) { b[32] = '\0'; }, "DBF field descriptor is invalid." },
        { "zero length", [](QByteArray &b) { b[32 + 16] = '\0'; }, "DBF field descriptor is invalid." },
        { "fields too long", [](QByteArray &b) { qToLittleEndian<quint16>(5, b.data() + 10); },
            "DBF has no usable fields or invalid row length." },
        { "no fields", [](QByteArray &b) { b[32] = 0x0D; }, "DBF has no usable fields or invalid row length." },
    };
    for (const Case &c : cases) {
        // Each case damages a fresh copy, so no fault carries over into the next.
        QByteArray bytes = dbfBytes(numbered(3));
        c.damage(bytes);
        try {
            read(write(bytes, QStringLiteral("BAD.DBF")));
            // Reaching this line means the reader accepted the damaged header; without it such a
            // case would pass silently.
            ADD_FAILURE() << c.name << ": no error";
        } catch (const MigrationFormatError &error) {
            EXPECT_STREQ(error.what(), c.message) << c.name;
        }
    }
}

// The staged budget and the 8 MiB hand-overs count each row by the size of its record, which
// the rows reader works out without making the record.
TEST_F(DbfTest, aRowCountsAsTheSizeOfItsRecord)
{
    DbfSpec table;
    table.languageDriver = 0x01;
    table.fields = { { "CODE", 'C', 6 }, { "QTY", 'N', 22 }, { "RATE", 'F', 8 }, { "OK", 'L', 1 }, { "ON", 'D', 8 },
        { "NOTE", 'M', 10 } };
    // The rows cover values whose stored size is easy to get wrong: bytes above 0x7F that grow in
    // UTF-8, an integer too large for 64 bits, 1e400, which is beyond a double, malformed dates,
    // and a row with nothing in it.
    table.rows = { { "A1", "12", "4.5", "Y", "20240401", "" },
        { "\x82t\xFF", "99999999999999999999", "1e400", "?", "2024", "7" }, { "", "", "", "", "", "" },
        { "  x ", "-3", ".5", "f", "abcdefgh", "" } };
    table.deleted = { false, true, false, false };
    std::size_t checked = 0;
    extractDbfRows(
        [&](const MigrationDbfRowChunk &rows, qint64, qint64, qint64) {
            // The counter lives outside the callback, so it runs on over all chunks, while i
            // restarts in each.
            for (std::size_t i = 0; i < rows.size(); ++i, ++checked)
                EXPECT_EQ(rows.stagedSize(i), approximateJsonSize(rows.record(i))) << "row " << rows.row(i).number;
        },
        QStringLiteral("marg/ITEM.DBF"), write(dbfBytes(table)), 0);
    // If no chunk were handed over, the comparison would never run and the test would pass. The
    // count of four also shows that the deleted row is included.
    EXPECT_EQ(checked, 4u);
}
