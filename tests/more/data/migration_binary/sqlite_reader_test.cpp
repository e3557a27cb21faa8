// The foreign SQLite reader: pages and resume, value limits, object limits, caps, and an untouched source.
#include "more/data/migration_sqlite_extractor.h"

#include "core/database/sqlite/sqlite_database.h"
#include "more/data/migration_reader_errors.h"
#include "support/test_support.h"

#include <QtCore/QCryptographicHash>
#include <QtCore/QDir>
#include <QtCore/QFile>

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

using namespace tarvello;

namespace {

// Gives each test a database path in a folder of its own and a read() that collects what the
// reader hands over. Tests build the database in an inner scope, so the writing connection is
// closed before read() opens the same file.
class SqliteReaderTest : public tarvello::test::PlatformTest
{
protected:
    void SetUp() override
    {
        PlatformTest::SetUp();
        sqlite::DatabaseFactory::installNative();
        QDir().mkpath(tempPath(QStringLiteral("source")));
        path = tempPath(QStringLiteral("source/shop.db"));
    }

    std::unique_ptr<sqlite::Database> create()
    {
        return sqlite::DatabaseFactory::open(path, sqlite::OpenMode::ReadWriteCreate);
    }

    // Row i gets the label "row i" but id i + 1, because SQLite numbers an empty INTEGER PRIMARY
    // KEY table from 1. The name is put between double quotes as it stands, so it must not contain
    // a double quote itself.
    void fillTable(sqlite::Database &db, const QString &name, int rows)
    {
        db.exec(QStringLiteral("CREATE TABLE \"%1\" (id INTEGER PRIMARY KEY, label TEXT)").arg(name));
        // One transaction around the loop spares a commit for each inserted row.
        sqlite::Transaction transaction(db);
        for (int i = 0; i < rows; ++i)
            db.execute(
                QStringLiteral("INSERT INTO \"%1\" (label) VALUES (?)").arg(name), { QStringLiteral("row %1").arg(i) });
        transaction.commit();
    }

    // Runs the reader and keeps what its callback receives. The collections are cleared first, so
    // a test can call this repeatedly and see only the latest run. start counts records across all
    // tables and views, not within one of them.
    MigrationStreamingResult read(qint64 start = 0, const MigrationSqliteLimits &limits = {})
    {
        chunkSizes.clear();
        offsets.clear();
        records.clear();
        types.clear();
        return extractSqliteFileStreaming(
            [this](const MigrationRecordGroups &chunk, qint64 offset, qint64 found, qint64 skipped) {
                chunkSizes.push_back(chunk.totalRecords());
                offsets.push_back(offset);
                // found is the count of this chunk alone, not a running total; the running
                // position is in offset.
                EXPECT_EQ(found, chunk.totalRecords());
                EXPECT_EQ(skipped, 0);
                for (const auto &[type, list] : chunk.groups()) {
                    for (const auto &record : list) {
                        records.push_back(record);
                        types << type;
                    }
                }
            },
            QStringLiteral("data/shop.db"), path, start, limits);
    }

    QString path;
    // chunkSizes and offsets have one entry per chunk. records and types have one entry per record
    // and run in parallel, so types[i] belongs to records[i].
    std::vector<qsizetype> chunkSizes;
    std::vector<qint64> offsets;
    MigrationRecordList records;
    QStringList types;
};

} // namespace

TEST_F(SqliteReaderTest, refusesFilesWithoutTheSignature)
{
    // The signature is 16 bytes long and ends in a zero byte. The first input has only 15 bytes;
    // the second is long enough but has the wrong digit. Its explicit size of 32 is needed because
    // QByteArray would otherwise stop at the embedded zero.
    for (const QByteArray &bytes :
        { QByteArray("SQLite format 3"), QByteArray("SQLite format 2\0aaaaaaaaaaaaaaaa", 32) }) {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(bytes);
        file.close();
        try {
            read();
            // A non-fatal failure lets the loop go on to the next input. An exception of another
            // type passes the handler and fails the test as well.
            ADD_FAILURE() << "read a file without the signature";
        } catch (const MigrationFormatError &error) {
            EXPECT_STREQ(error.what(), "SQLite file signature was not found.");
        }
    }
}

TEST_F(SqliteReaderTest, handsOverInChunksOf250)
{
    struct Case
    {
        int rows;
        std::vector<qsizetype> chunks;
    };
    // The cases sit on the chunk boundary: 250 rows make one full chunk with no empty one after
    // it, 251 leave a second chunk of one record, and an empty table makes no callback at all.
    for (const Case &c : std::vector<Case> { { 250, { 250 } }, { 251, { 250, 1 } }, { 0, {} } }) {
        // The cases share one path, and CREATE TABLE would fail if the table of the previous case
        // were still there.
        QFile::remove(path);
        {
            auto db = create();
            fillTable(*db, QStringLiteral("Order Lines"), c.rows);
        }
        const auto result = read();
        EXPECT_EQ(chunkSizes, c.chunks) << c.rows;
        EXPECT_EQ(result.recordsFound, c.rows);
        EXPECT_EQ(result.nextRecordOffset, c.rows);
        EXPECT_FALSE(result.partial);
        if (c.rows > 0) {
            // The record type is the table name in lower case with the space turned into an
            // underscore, while source_key and source_locator keep the name as written. Their row
            // number starts at 0, so row 0 holds id 1.
            EXPECT_EQ(types.first(), QStringLiteral("sqlite_order_lines"));
            EXPECT_EQ(records[0]["source_key"], "Order Lines:0");
            EXPECT_EQ(records[0]["source_locator"], "sqlite-table:Order Lines:row:0");
            EXPECT_EQ(records[0]["raw"]["source_object_type"], "table");
            EXPECT_EQ(records[0]["raw"]["values"]["label"], "row 0");
            EXPECT_EQ(records[0]["raw"]["values"]["id"], 1);
            EXPECT_EQ(records[0]["normalized"]["column_names"], JsonMap::parse(R"(["id","label"])"));
            EXPECT_EQ(records[0]["normalized"]["source_format"], "sqlite");
        }
    }
}

// A resume offset runs through the objects in reading order: 200 rows of a, 200 of b and 3 of the
// view make 403. Starting at 300 skips all of a and the first 100 rows of b, which leaves 100 + 3
// = 103 records.
TEST_F(SqliteReaderTest, resumesAcrossTables)
{
    {
        auto db = create();
        fillTable(*db, QStringLiteral("a"), 200);
        fillTable(*db, QStringLiteral("b"), 200);
        // Doubled quotes inside a quoted SQL identifier stand for one, so the view is named say
        // "hi". The reader has to quote such a name again to select from it.
        db->exec(QStringLiteral("CREATE VIEW \"say \"\"hi\"\"\" AS SELECT label FROM a WHERE id <= 3"));
    }
    const auto result = read(300);
    // nextRecordOffset counts from the very beginning, whereas recordsFound counts only what this
    // run read.
    EXPECT_EQ(result.nextRecordOffset, 403);
    EXPECT_EQ(result.recordsFound, 103);
    ASSERT_EQ(records.size(), 103u);
    EXPECT_EQ(records[0]["source_key"], "b:100");
    EXPECT_EQ(records[99]["source_key"], "b:199");
    EXPECT_EQ(records[100]["source_key"], "say \"hi\":0");
    EXPECT_EQ(records[100]["raw"]["source_object_type"], "view");
    // The space and the quote next to it collapse into a single underscore; the closing quote
    // becomes the last one.
    EXPECT_EQ(types.last(), QStringLiteral("sqlite_say_hi_"));
    EXPECT_EQ(offsets.back(), 403);
}

// Both limits are 131072, in bytes for blobs and in characters for text. The first row stays
// within them and the second is one past each, so the test pins the exact edge.
TEST_F(SqliteReaderTest, cutsOversizedValues)
{
    {
        auto db = create();
        db->exec(QStringLiteral("CREATE TABLE t (id INTEGER, data BLOB, note TEXT, price REAL)"));
        // Each of these characters takes three bytes in UTF-8. The text is 300,000 bytes but only
        // 100,000 characters, and it would be cut if the limit counted bytes.
        db->execute(QStringLiteral("INSERT INTO t VALUES (1, ?, ?, 2.5)"),
            { QByteArray(131072, 'b'), QString(100000, QChar(0x0915)) });
        db->execute(QStringLiteral("INSERT INTO t VALUES (2, ?, ?, NULL)"),
            { QByteArray(131073, 'c'), QString(131073, QLatin1Char('x')) });
    }
    const auto result = read();
    ASSERT_EQ(records.size(), 2u);
    const JsonMap &first = records[0]["raw"]["values"];
    EXPECT_EQ(first["data"]["binary_length"], 131072);
    // Base64 writes four characters for each started group of three bytes: 131072 bytes make 43691
    // groups, and 43691 * 4 = 174764.
    EXPECT_EQ(first["data"]["binary_base64"].get<std::string>().size(), 174764u);
    EXPECT_EQ(fromStdString(first["note"].get<std::string>()).size(), 100000); // kept whole
    EXPECT_EQ(first["price"], 2.5);
    const JsonMap &second = records[1]["raw"]["values"];
    EXPECT_EQ(second["data"]["binary_length"], 131073);
    // An oversized blob is not shortened to the limit. Just its first 256 bytes are kept, with the
    // true length beside them, whereas oversized text keeps its first 131072 characters.
    EXPECT_EQ(second["data"]["base64_prefix"], QByteArray(256, 'c').toBase64().toStdString());
    EXPECT_EQ(second["data"]["truncated"], true);
    EXPECT_EQ(second["note"].get<std::string>().size(), 131072u);
    EXPECT_TRUE(second["price"].is_null());
    EXPECT_EQ(result.warnings,
        QStringList({ QStringLiteral("t.note has an oversized text value; staged preview was truncated."),
            QStringLiteral("t.data has an oversized binary value; only a prefix was retained.") }));
}

// An object that breaks a size limit loses its remaining rows and marks the result partial, but
// reading goes on with the next object. That is why large is still staged although huge fails.
TEST_F(SqliteReaderTest, valuesAreJudgedBeforeTheyAreBuilt)
{
    {
        auto db = create();
        fillTable(*db, QStringLiteral("items"), 3);
        // Each value SQLite would make is larger than the object's length limit.
        db->exec(QStringLiteral("CREATE VIEW huge AS SELECT zeroblob(500000000) AS a, zeroblob(500000000) AS b"));
        // 70,000,000 bytes is just over the limit of 67,108,864, so a single column is enough to
        // trip it.
        db->exec(QStringLiteral("CREATE VIEW single AS SELECT zeroblob(70000000) AS a"));
        // Under the limit, over the staged size: only a prefix is copied and staged.
        db->exec(QStringLiteral("CREATE VIEW large AS SELECT zeroblob(200000) AS z, 7 AS n"));
        // 200 texts of 100,000 characters: a row of about 40 MB as staged.
        QStringList texts;
        // Each text is below the 131072 character cut and would be kept whole. Only the sum,
        // 20,000,000 characters, takes the row past 16 MiB (16,777,216 bytes).
        for (int i = 0; i < 200; ++i)
            texts << QStringLiteral("printf('%.100000c', 'x') AS t%1").arg(i);
        db->exec(QStringLiteral("CREATE VIEW wide AS SELECT ") + texts.join(QStringLiteral(", ")));
    }
    const auto result = read();
    EXPECT_TRUE(result.partial);
    QStringList staged;
    for (const auto &record : records)
        staged << toQString(record["source_key"]);
    EXPECT_EQ(staged,
        (QStringList { QStringLiteral("items:0"), QStringLiteral("items:1"), QStringLiteral("items:2"),
            QStringLiteral("large:0") }));
    const JsonMap &large = records.back()["raw"]["values"];
    EXPECT_EQ(large["z"]["binary_length"], 200000);
    EXPECT_EQ(large["z"]["base64_prefix"], QByteArray(256, '\0').toBase64().toStdString());
    EXPECT_EQ(large["n"], 7);
    // The warnings follow the names of the views, not their creation: single was created before
    // large but is reported after it.
    EXPECT_EQ(result.warnings,
        (QStringList {
            QStringLiteral("huge holds a value larger than the safety limit of 67108864 bytes; the remaining "
                           "rows were not staged."),
            QStringLiteral("large.z has an oversized binary value; only a prefix was retained."),
            QStringLiteral("single holds a value larger than the safety limit of 67108864 bytes; the remaining rows "
                           "were not staged."),
            QStringLiteral("wide has a row larger than the safety limit of 16 MiB; the remaining rows were not "
                           "staged.") }));
}

// No single value or row is too large here; the budget is on the sum over the run. At about
// 240,000 bytes a record, 64 MiB is used up after roughly 280 of the 1,000 rows, hence the bounds
// of 200 and 300.
TEST_F(SqliteReaderTest, stagedBytesAreBudgeted)
{
    {
        auto db = create();
        // 1,000 rows of 120,000 characters from a file of a few KB: far past 64 MiB as staged.
        db->exec(QStringLiteral("CREATE VIEW grows AS WITH RECURSIVE c(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM c "
                                "WHERE x < 1000) SELECT x, printf('%.120000c', 'x') AS t FROM c"));
    }
    const auto result = read();
    EXPECT_TRUE(result.partial);
    EXPECT_EQ(result.warnings,
        QStringList { QStringLiteral("SQLite reading stopped at the staged-data safety limit of 64 MiB; the remaining "
                                     "tables and rows were not staged.") });
    // About 240 KB per record as staged: a chunk is handed over at 8 MiB, not at 250 records.
    EXPECT_GT(result.recordsFound, 200);
    EXPECT_LT(result.recordsFound, 300);
    ASSERT_FALSE(chunkSizes.empty());
    // 8 MiB divided by about 240,000 bytes gives some 35 records for the first chunk.
    EXPECT_LT(chunkSizes.front(), 40);
    // The last chunk must reach the reported position. Otherwise a resume from nextRecordOffset
    // would pass over rows that were never handed over.
    EXPECT_EQ(offsets.back(), result.nextRecordOffset);
}

TEST_F(SqliteReaderTest, readsOnlyTheFirstThousandObjects)
{
    {
        auto db = create();
        sqlite::Transaction transaction(*db);
        // Numbers are padded to four digits so that sorting by name equals sorting by number.
        // t0999 is then the thousandth table, and t1000 is the one left out. Each table holds one
        // row, so records and tables count alike.
        for (int i = 0; i < 1001; ++i)
            db->exec(QStringLiteral("CREATE TABLE t%1 (v INTEGER); INSERT INTO t%1 VALUES (%2);")
                         .arg(i, 4, 10, QLatin1Char('0'))
                         .arg(i));
        transaction.commit();
    }
    const auto result = read();
    EXPECT_TRUE(result.partial);
    EXPECT_EQ(result.recordsFound, 1000);
    EXPECT_EQ(result.warnings,
        QStringList { QStringLiteral("Only the first 1000 of 1001 SQLite tables/views were inspected.") });
    EXPECT_EQ(records.back()["source_key"], "t0999:0");
}

// Two kinds of endless view need two caps. endless keeps yielding rows and is stopped by the row
// cap; silent must finish an infinite count before its first row, so only the step cap can end it.
TEST_F(SqliteReaderTest, recursiveViewsStopAtTheirCaps)
{
    {
        auto db = create();
        fillTable(*db, QStringLiteral("items"), 5);
        db->exec(QStringLiteral(
            "CREATE VIEW endless AS WITH RECURSIVE c(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM c) SELECT x FROM c"));
        db->exec(QStringLiteral("CREATE VIEW silent AS WITH RECURSIVE c(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM c) "
                                "SELECT count(*) AS n FROM c"));
    }
    MigrationSqliteLimits limits;
    limits.rowsPerObject = 700;
    // The step cap has to be high enough for endless to reach its 700 rows first, or its warning
    // would be the one about time.
    limits.stepsPerObject = 2000000;
    const auto result = read(0, limits);
    EXPECT_TRUE(result.partial);
    // 5 rows of items plus 700 of endless; silent adds none.
    EXPECT_EQ(result.recordsFound, 705);
    EXPECT_EQ(result.nextRecordOffset, 705);
    EXPECT_EQ(result.warnings,
        QStringList(
            { QStringLiteral("endless has more rows than the safety limit of 700; the remaining rows were not staged."),
                QStringLiteral("silent took too long to read; the remaining rows were not staged.") }));

    // 300 is below the 700 still allowed per object, so this time the total stops the run.
    limits.rowsTotal = 300;
    const auto capped = read(0, limits);
    EXPECT_EQ(capped.recordsFound, 300);
    EXPECT_TRUE(capped.warnings.contains(QStringLiteral(
        "SQLite reading stopped at the safety limit of 300 rows; the remaining tables and rows were not staged.")));
}

TEST_F(SqliteReaderTest, leavesTheSourceAndItsFolderUntouched)
{
    // Records name, content hash and modification time of each file, hidden ones included. A
    // changed byte, a rewritten file or a journal left beside the database makes the lists differ.
    auto snapshot = [this] {
        QStringList entries;
        for (const QFileInfo &info :
            QDir(tempPath(QStringLiteral("source"))).entryInfoList(QDir::Files | QDir::Hidden)) {
            QFile file(info.absoluteFilePath());
            EXPECT_TRUE(file.open(QIODevice::ReadOnly));
            entries << info.fileName() + QLatin1Char(' ')
                    + QString::fromLatin1(QCryptographicHash::hash(file.readAll(), QCryptographicHash::Sha256).toHex())
                    + QLatin1Char(' ') + info.lastModified().toString(Qt::ISODateWithMs);
        }
        return entries;
    };

    { // a plain rollback-journal file
        auto db = create();
        fillTable(*db, QStringLiteral("items"), 10);
    }
    QStringList before = snapshot();
    EXPECT_EQ(read().recordsFound, 10);
    EXPECT_EQ(snapshot(), before);

    { // a WAL file whose log was never checkpointed: copied aside while the writer still has it open
        // QFile::copy does not overwrite an existing file, so the database of the first part has
        // to go.
        QFile::remove(path);
        // The live database sits outside the source folder, which keeps the writer's own side
        // files out of the snapshot.
        const QString live = tempPath(QStringLiteral("live.db"));
        auto db = sqlite::DatabaseFactory::open(live, sqlite::OpenMode::ReadWriteCreate);
        // Without automatic checkpoints the inserted rows stay in the log and are not moved into
        // the main file.
        db->exec(QStringLiteral("PRAGMA journal_mode = WAL; PRAGMA wal_autocheckpoint = 0;"));
        db->exec(QStringLiteral("CREATE TABLE items (v INTEGER)"));
        for (int i = 0; i < 12; ++i)
            db->execute(QStringLiteral("INSERT INTO items VALUES (?)"), { i });
        // Both copies must be made while db is open: closing the last connection checkpoints the
        // log and removes it.
        ASSERT_TRUE(QFile::copy(live, path));
        ASSERT_TRUE(QFile::copy(live + QStringLiteral("-wal"), path + QStringLiteral("-wal")));
    }
    before = snapshot();
    // Just the database and its log are there. The shared-memory index was not copied, so the
    // reader has to manage without it and must not leave one behind.
    ASSERT_EQ(before.size(), 2);
    EXPECT_EQ(read().recordsFound, 12); // the rows in the log are read too
    EXPECT_EQ(snapshot(), before);
}
