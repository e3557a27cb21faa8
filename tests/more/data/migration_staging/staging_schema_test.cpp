// The staging file format: a new file's tables, constraints and indexes, read back through
// SQLite's own pragmas; upgrades of hand-built older files; refusal of a newer file.
#include "more/data/migration_staging_store.h"
#include "more/data/migration_state_error.h"

#include "staging_test_support.h"

#include <QtCore/QFile>

namespace tarvello::test {
namespace {

using Schema = StagingStoreTest;

struct Column
{
    const char *name;
    const char *type;
    bool notNull;
    const char *defaultValue; // as SQL text; nullptr for none
    // The column's place in the primary key, counted from 1, or 0 when it is not part of it. All
    // keys here have a single column, so 1 is the highest value.
    int primaryKey;
};

// The columns stand in the order in which a new file declares them, because the new-file test
// compares them by position.
struct Table
{
    const char *name;
    std::vector<Column> columns;
};

// The reference for the whole format. The new-file test compares it column by column, the upgrade
// test by column names, and foreignKeys walks its tables in this order. A format change therefore
// starts here, and the expected keys and indexes further down are kept separately.
const std::vector<Table> &version5Tables()
{
    // Built once, on the first call. Defaults are written as SQLite reports them, as SQL text: a
    // text default keeps its own quotes, as in "'[]'", while a number has none, as in "0".
    static const std::vector<Table> tables = {
        { "migration_jobs",
            {
                { "id", "TEXT", false, nullptr, 1 },
                { "source_name", "TEXT", true, nullptr, 0 },
                { "selected_root_path", "TEXT", true, nullptr, 0 },
                { "confirmed_data_path", "TEXT", false, nullptr, 0 },
                { "status", "TEXT", true, nullptr, 0 },
                { "started_at_utc", "TEXT", false, nullptr, 0 },
                { "completed_at_utc", "TEXT", false, nullptr, 0 },
                { "scanned_file_count", "INTEGER", true, "0", 0 },
                { "scanned_directory_count", "INTEGER", true, "0", 0 },
                { "candidate_file_count", "INTEGER", true, "0", 0 },
                { "candidate_bytes", "INTEGER", true, "0", 0 },
                { "is_truncated", "INTEGER", true, "0", 0 },
                { "warnings_json", "TEXT", true, "'[]'", 0 },
                { "created_at_utc", "TEXT", true, nullptr, 0 },
            } },
        { "discovery_locations",
            {
                { "id", "TEXT", false, nullptr, 1 },
                { "job_id", "TEXT", true, nullptr, 0 },
                { "directory_path", "TEXT", true, nullptr, 0 },
                { "software", "TEXT", true, nullptr, 0 },
                { "data_format", "TEXT", true, nullptr, 0 },
                { "company_name", "TEXT", false, nullptr, 0 },
                { "confidence", "TEXT", true, nullptr, 0 },
                { "score", "INTEGER", true, nullptr, 0 },
                { "relevant_file_count", "INTEGER", true, "0", 0 },
                { "evidence_json", "TEXT", true, "'[]'", 0 },
                { "warnings_json", "TEXT", true, "'[]'", 0 },
                { "rank", "INTEGER", true, nullptr, 0 },
            } },
        { "source_files",
            {
                { "id", "TEXT", false, nullptr, 1 },
                { "job_id", "TEXT", true, nullptr, 0 },
                { "relative_path", "TEXT", true, nullptr, 0 },
                { "file_name", "TEXT", true, nullptr, 0 },
                { "format", "TEXT", true, nullptr, 0 },
                { "classification", "TEXT", true, nullptr, 0 },
                { "data_kind", "TEXT", true, nullptr, 0 },
                { "size_bytes", "INTEGER", true, "0", 0 },
                { "modified_at_utc", "TEXT", false, nullptr, 0 },
                { "parser_version", "TEXT", false, nullptr, 0 },
                { "records_found", "INTEGER", false, nullptr, 0 },
                { "records_skipped", "INTEGER", false, nullptr, 0 },
                { "warnings_json", "TEXT", true, "'[]'", 0 },
                { "content_hash", "TEXT", false, nullptr, 0 },
                { "parse_status", "TEXT", true, "'not_parsed'", 0 },
            } },
        { "migration_file_checkpoints",
            {
                { "source_file_id", "TEXT", false, nullptr, 1 },
                { "job_id", "TEXT", true, nullptr, 0 },
                { "status", "TEXT", true, nullptr, 0 },
                { "source_size_bytes", "INTEGER", true, "0", 0 },
                { "source_modified_at_utc", "TEXT", false, nullptr, 0 },
                { "parser_version", "TEXT", true, nullptr, 0 },
                { "next_record_offset", "INTEGER", true, "0", 0 },
                { "records_found", "INTEGER", true, "0", 0 },
                { "records_skipped", "INTEGER", true, "0", 0 },
                { "error_message", "TEXT", false, nullptr, 0 },
                { "updated_at_utc", "TEXT", true, nullptr, 0 },
            } },
        { "staged_records",
            {
                { "id", "TEXT", false, nullptr, 1 },
                { "job_id", "TEXT", true, nullptr, 0 },
                { "source_file_id", "TEXT", true, nullptr, 0 },
                { "record_type", "TEXT", true, nullptr, 0 },
                { "source_key", "TEXT", false, nullptr, 0 },
                { "source_locator", "TEXT", true, nullptr, 0 },
                { "source_document_key", "TEXT", false, nullptr, 0 },
                { "financial_year", "TEXT", false, nullptr, 0 },
                { "transaction_date", "TEXT", false, nullptr, 0 },
                { "party_source_key", "TEXT", false, nullptr, 0 },
                { "item_source_key", "TEXT", false, nullptr, 0 },
                { "quantity", "REAL", false, nullptr, 0 },
                { "gross_amount", "REAL", false, nullptr, 0 },
                { "discount_amount", "REAL", false, nullptr, 0 },
                { "net_amount", "REAL", false, nullptr, 0 },
                { "tax_amount", "REAL", false, nullptr, 0 },
                { "amount_paid", "REAL", false, nullptr, 0 },
                { "reridar_due", "REAL", false, nullptr, 0 },
                { "source_grand_total", "REAL", false, nullptr, 0 },
                { "raw_payload_json", "TEXT", true, nullptr, 0 },
                { "normalized_payload_json", "TEXT", true, "'{}'", 0 },
                { "validation_status", "TEXT", true, "'needs_review'", 0 },
                { "created_at_utc", "TEXT", true, nullptr, 0 },
            } },
        { "staged_record_issues",
            {
                { "id", "TEXT", false, nullptr, 1 },
                { "staged_record_id", "TEXT", true, nullptr, 0 },
                { "severity", "TEXT", true, nullptr, 0 },
                { "field_name", "TEXT", false, nullptr, 0 },
                { "message", "TEXT", true, nullptr, 0 },
                { "resolution", "TEXT", false, nullptr, 0 },
                { "created_at_utc", "TEXT", true, nullptr, 0 },
            } },
        { "inventory_onboarding_decisions",
            {
                { "id", "TEXT", false, nullptr, 1 },
                { "staged_record_id", "TEXT", true, nullptr, 0 },
                { "approved", "INTEGER", true, nullptr, 0 },
                { "matched_live_product_id", "TEXT", false, nullptr, 0 },
                { "decision_note", "TEXT", false, nullptr, 0 },
                { "decided_at_utc", "TEXT", true, nullptr, 0 },
            } },
        { "migration_commit_receipts",
            {
                { "id", "TEXT", false, nullptr, 1 },
                { "job_id", "TEXT", true, nullptr, 0 },
                { "staged_record_id", "TEXT", true, nullptr, 0 },
                { "target_type", "TEXT", true, nullptr, 0 },
                { "target_id", "TEXT", true, nullptr, 0 },
                { "committed_at_utc", "TEXT", true, nullptr, 0 },
            } },
    };
    return tables;
}

// One foreign key: table, column, referenced table and column, delete action.
using ForeignKey = std::tuple<QString, QString, QString, QString, QString>;

// Every foreign key of the file, in table order.
std::vector<ForeignKey> foreignKeys(sqlite::Database &database)
{
    std::vector<ForeignKey> keys;
    for (const Table &table : version5Tables()) {
        // Sorted by the referencing column, so that the result does not depend on the order in
        // which SQLite lists the keys: for staged_records, job_id comes before source_file_id. The
        // names from, table and to are SQL keywords and need the quotes.
        for (const sqlite::Row &row : database.select(
                 QStringLiteral("SELECT \"from\", \"table\", \"to\", on_delete FROM pragma_foreign_key_list(?) "
                                "ORDER BY \"from\""),
                 { QString::fromLatin1(table.name) }))
            keys.emplace_back(QString::fromLatin1(table.name), row.value(0).toString(), row.value(1).toString(),
                row.value(2).toString(), row.value(3).toString());
    }
    return keys;
}

// Unique and explicit indexes of `table` as "name(columns)" with u/c origin, in name order.
QStringList indexesOf(sqlite::Database &database, const QString &table)
{
    QStringList indexes;
    for (const sqlite::Row &index : database.select(
             QStringLiteral("SELECT name, \"unique\", origin FROM pragma_index_list(?) ORDER BY name"), { table })) {
        // A TEXT PRIMARY KEY gets an automatic index of its own. It says nothing beyond the
        // primary key that the column test already checks, so it is left out.
        if (index.value(2).toString() == QStringLiteral("pk"))
            continue;
        QStringList columns;
        // Ordered by position in the index, since the order matters: an index on (job_id,status)
        // serves a lookup by job, but not one by status alone.
        for (const sqlite::Row &column :
            database.select(QStringLiteral("SELECT name FROM pragma_index_info(?) ORDER BY seqno"), { index.value(0) }))
            columns.append(column.value(0).toString());
        // Origin c marks an index made by CREATE INDEX, whose name is part of the format. The
        // index behind a UNIQUE constraint has a name generated by SQLite, so the fixed word
        // "unique" stands in for it.
        const QString name
            = index.value(2).toString() == QStringLiteral("c") ? index.value(0).toString() : QStringLiteral("unique");
        indexes.append(name + u'(' + columns.join(u',') + u')');
    }
    // The query sorted by SQLite's own names, but the generated ones have since been replaced, so
    // the list is sorted again by its final text.
    indexes.sort();
    return indexes;
}

// Opening the store on a missing file creates it. The test then compares each table with
// version5Tables by position, so a column in the wrong place fails as well as a missing one.
TEST_F(Schema, ANewFileHoldsTheVersionFiveTablesColumnByColumn)
{
    const std::shared_ptr<sqlite::Database> db = store().database();
    EXPECT_EQ(db->scalar(QStringLiteral("PRAGMA user_version")).toInt(), 5);
    // SQLite keeps this setting per connection and not in the file. Without it the foreign keys
    // would be declared but not enforced, and deleting a job would leave its rows behind.
    EXPECT_EQ(db->scalar(QStringLiteral("PRAGMA foreign_keys")).toInt(), 1);
    // Nothing else is configured: the journal stays SQLite's default.
    EXPECT_EQ(db->scalar(QStringLiteral("PRAGMA journal_mode")).toString(), QStringLiteral("delete"));

    for (const Table &table : version5Tables()) {
        SCOPED_TRACE(table.name);
        const std::vector<sqlite::Row> rows = db->select(
            QStringLiteral("SELECT name, type, \"notnull\", dflt_value, pk FROM pragma_table_info(?) ORDER BY cid"),
            { QString::fromLatin1(table.name) });
        // Must stop the test on a mismatch, because the loop below uses one index for both lists.
        ASSERT_EQ(rows.size(), table.columns.size());
        for (std::size_t i = 0; i < rows.size(); ++i) {
            const Column &expected = table.columns[i];
            SCOPED_TRACE(expected.name);
            EXPECT_EQ(rows[i].value(0).toString(), QString::fromLatin1(expected.name));
            EXPECT_EQ(rows[i].value(1).toString(), QString::fromLatin1(expected.type));
            EXPECT_EQ(rows[i].value(2).toInt() != 0, expected.notNull);
            // A column without a default reports null, which toString() would turn into an empty
            // string. The two cases are therefore checked in different ways.
            if (expected.defaultValue)
                EXPECT_EQ(rows[i].value(3).toString(), QString::fromLatin1(expected.defaultValue));
            else
                EXPECT_TRUE(rows[i].value(3).isNull());
            EXPECT_EQ(rows[i].value(4).toInt(), expected.primaryKey);
        }
    }
}

TEST_F(Schema, ANewFileCreatesTablesAndIndexesInOrder)
{
    const std::shared_ptr<sqlite::Database> db = store().database();
    QStringList order;
    // In a freshly made file the rowid order of sqlite_master is the order of creation. The name
    // filter drops the automatic indexes of primary keys and UNIQUE constraints.
    for (const sqlite::Row &row : db->select(QStringLiteral(
             "SELECT name FROM sqlite_master WHERE type IN ('table', 'index') AND name NOT LIKE 'sqlite_%' "
             "ORDER BY rowid")))
        order.append(row.value(0).toString());
    // The checkpoint index follows directly after its table, while the other three indexes come
    // after all the tables.
    EXPECT_EQ(order,
        QStringList({ QStringLiteral("migration_jobs"), QStringLiteral("discovery_locations"),
            QStringLiteral("source_files"), QStringLiteral("migration_file_checkpoints"),
            QStringLiteral("idx_migration_file_checkpoints_job_status"), QStringLiteral("staged_records"),
            QStringLiteral("staged_record_issues"), QStringLiteral("inventory_onboarding_decisions"),
            QStringLiteral("migration_commit_receipts"), QStringLiteral("idx_staged_records_fy"),
            QStringLiteral("idx_staged_records_source"), QStringLiteral("idx_discovery_locations_rank") }));
}

TEST_F(Schema, ForeignKeysCascadeWhereTheFormatSaysSo)
{
    const std::shared_ptr<sqlite::Database> db = store().database();
    const QString cascade = QStringLiteral("CASCADE");
    const QString none = QStringLiteral("NO ACTION");
    // Splits the target at the dot: "migration_jobs.id" becomes the table migration_jobs and the
    // column id, in the field order of ForeignKey.
    auto key = [](const char *table, const char *from, const char *to, const QString &action) {
        return ForeignKey(QString::fromLatin1(table), QString::fromLatin1(from),
            QString::fromLatin1(to).section(u'.', 0, 0), QString::fromLatin1(to).section(u'.', 1, 1), action);
    };
    // Listed in the order foreignKeys returns: by table, then by referencing column. Deleting a
    // job takes its locations, files, checkpoints and staged records along, and deleting a staged
    // record takes its issues and decision. NO ACTION on the receipts means that a job with
    // receipts cannot be deleted while they exist.
    EXPECT_EQ(foreignKeys(*db),
        std::vector<ForeignKey>({
            key("discovery_locations", "job_id", "migration_jobs.id", cascade),
            key("source_files", "job_id", "migration_jobs.id", cascade),
            key("migration_file_checkpoints", "job_id", "migration_jobs.id", cascade),
            key("migration_file_checkpoints", "source_file_id", "source_files.id", cascade),
            key("staged_records", "job_id", "migration_jobs.id", cascade),
            key("staged_records", "source_file_id", "source_files.id", none),
            key("staged_record_issues", "staged_record_id", "staged_records.id", cascade),
            key("inventory_onboarding_decisions", "staged_record_id", "staged_records.id", cascade),
            key("migration_commit_receipts", "job_id", "migration_jobs.id", none),
            key("migration_commit_receipts", "staged_record_id", "staged_records.id", none),
        }));
}

TEST_F(Schema, UniqueKeysAndTheFourIndexes)
{
    const std::shared_ptr<sqlite::Database> db = store().database();
    struct Expected
    {
        const char *table;
        QStringList indexes;
    };
    // The lists must be in sorted order, with "idx_" before "unique", to match indexesOf. The
    // unique keys carry the rules against duplicates: one staged record per job, file, type and
    // locator, one decision per staged record, and one receipt per job, record and target type.
    const std::vector<Expected> expected = {
        { "migration_jobs", {} },
        { "discovery_locations", { QStringLiteral("idx_discovery_locations_rank(job_id,rank)") } },
        { "source_files", { QStringLiteral("unique(job_id,relative_path)") } },
        { "migration_file_checkpoints",
            { QStringLiteral("idx_migration_file_checkpoints_job_status(job_id,status)") } },
        { "staged_records",
            { QStringLiteral("idx_staged_records_fy(job_id,financial_year,record_type)"),
                QStringLiteral("idx_staged_records_source(job_id,source_key)"),
                QStringLiteral("unique(job_id,source_file_id,record_type,source_locator)") } },
        { "staged_record_issues", {} },
        { "inventory_onboarding_decisions", { QStringLiteral("unique(staged_record_id)") } },
        { "migration_commit_receipts", { QStringLiteral("unique(job_id,staged_record_id,target_type)") } },
    };
    for (const Expected &table : expected)
        EXPECT_EQ(indexesOf(*db, QString::fromLatin1(table.table)), table.indexes) << table.table;
}

TEST_F(Schema, TheCheckpointStatusAdmitsOnlyItsThreeValues)
{
    const std::shared_ptr<sqlite::Database> db = store().database();
    // Foreign keys are enforced, so the job and its files must exist before a checkpoint can refer
    // to them. There are four files because source_file_id is the checkpoint's primary key: with a
    // file of its own, the fourth insert can fail on its status and not on a duplicate key.
    db->exec(QStringLiteral(
        "INSERT INTO migration_jobs (id, source_name, selected_root_path, status, created_at_utc) "
        "VALUES ('j', 'Tally', '/d', 'extracting', 't');"
        "INSERT INTO source_files (id, job_id, relative_path, file_name, format, classification, data_kind) "
        "VALUES ('f1', 'j', 'a', 'a', 'Text', 'c', 'unknown'), ('f2', 'j', 'b', 'b', 'Text', 'c', 'unknown'),"
        " ('f3', 'j', 'c', 'c', 'Text', 'c', 'unknown'), ('f4', 'j', 'd', 'd', 'Text', 'c', 'unknown');"));
    // Names just the columns that are NOT NULL without a default, plus the key. The sizes, offset
    // and record counts fall back to 0.
    const QString insert = QStringLiteral("INSERT INTO migration_file_checkpoints "
                                          "(source_file_id, job_id, status, parser_version, updated_at_utc) "
                                          "VALUES (?, 'j', ?, 'v', 't')");
    db->execute(insert, { QStringLiteral("f1"), QStringLiteral("processing") });
    db->execute(insert, { QStringLiteral("f2"), QStringLiteral("failed") });
    db->execute(insert, { QStringLiteral("f3"), QStringLiteral("completed") });
    // Same statement and a valid, unused file, so the status is the one thing left for the table
    // to reject.
    EXPECT_THROW(db->execute(insert, { QStringLiteral("f4"), QStringLiteral("staged") }), sqlite::SqliteError);

    // Deleting the job takes its files and checkpoints with it.
    db->execute(QStringLiteral("DELETE FROM migration_jobs WHERE id = 'j'"));
    // Four files and three checkpoints were there before the delete. The cascade reaches both
    // tables through their own job_id.
    EXPECT_EQ(db->scalar(QStringLiteral("SELECT count(*) FROM source_files")).toInt(), 0);
    EXPECT_EQ(db->scalar(QStringLiteral("SELECT count(*) FROM migration_file_checkpoints")).toInt(), 0);
}

// ---- Older files ------------------------------------------------------------------------

// Version 1: no business amounts beyond net, tax and quantity; no confirmed folder; no file
// times or parser versions; no checkpoints.
const QString kVersion1 = QStringLiteral(R"(
CREATE TABLE migration_jobs (id TEXT PRIMARY KEY, source_name TEXT NOT NULL, selected_root_path TEXT NOT NULL,
  status TEXT NOT NULL, started_at_utc TEXT, completed_at_utc TEXT,
  scanned_file_count INTEGER NOT NULL DEFAULT 0, scanned_directory_count INTEGER NOT NULL DEFAULT 0,
  candidate_file_count INTEGER NOT NULL DEFAULT 0, candidate_bytes INTEGER NOT NULL DEFAULT 0,
  is_truncated INTEGER NOT NULL DEFAULT 0, warnings_json TEXT NOT NULL DEFAULT '[]', created_at_utc TEXT NOT NULL);
CREATE TABLE discovery_locations (id TEXT PRIMARY KEY,
  job_id TEXT NOT NULL REFERENCES migration_jobs(id) ON DELETE CASCADE, directory_path TEXT NOT NULL,
  software TEXT NOT NULL, data_format TEXT NOT NULL, company_name TEXT, confidence TEXT NOT NULL,
  score INTEGER NOT NULL, relevant_file_count INTEGER NOT NULL DEFAULT 0, evidence_json TEXT NOT NULL DEFAULT '[]',
  warnings_json TEXT NOT NULL DEFAULT '[]', rank INTEGER NOT NULL);
CREATE TABLE source_files (id TEXT PRIMARY KEY, job_id TEXT NOT NULL REFERENCES migration_jobs(id) ON DELETE CASCADE,
  relative_path TEXT NOT NULL, file_name TEXT NOT NULL, format TEXT NOT NULL, classification TEXT NOT NULL,
  data_kind TEXT NOT NULL, size_bytes INTEGER NOT NULL DEFAULT 0, records_found INTEGER, records_skipped INTEGER,
  warnings_json TEXT NOT NULL DEFAULT '[]', content_hash TEXT, parse_status TEXT NOT NULL DEFAULT 'not_parsed',
  UNIQUE(job_id, relative_path));
CREATE TABLE staged_records (id TEXT PRIMARY KEY, job_id TEXT NOT NULL REFERENCES migration_jobs(id) ON DELETE CASCADE,
  source_file_id TEXT NOT NULL REFERENCES source_files(id), record_type TEXT NOT NULL, source_key TEXT,
  source_locator TEXT NOT NULL, financial_year TEXT, transaction_date TEXT, party_source_key TEXT,
  item_source_key TEXT, quantity REAL, net_amount REAL, tax_amount REAL, raw_payload_json TEXT NOT NULL,
  normalized_payload_json TEXT NOT NULL DEFAULT '{}', validation_status TEXT NOT NULL DEFAULT 'needs_review',
  created_at_utc TEXT NOT NULL, UNIQUE(job_id, source_file_id, record_type, source_locator));
CREATE TABLE staged_record_issues (id TEXT PRIMARY KEY,
  staged_record_id TEXT NOT NULL REFERENCES staged_records(id) ON DELETE CASCADE, severity TEXT NOT NULL,
  field_name TEXT, message TEXT NOT NULL, resolution TEXT, created_at_utc TEXT NOT NULL);
CREATE TABLE inventory_onboarding_decisions (id TEXT PRIMARY KEY,
  staged_record_id TEXT NOT NULL UNIQUE REFERENCES staged_records(id) ON DELETE CASCADE, approved INTEGER NOT NULL,
  matched_live_product_id TEXT, decision_note TEXT, decided_at_utc TEXT NOT NULL);
CREATE TABLE migration_commit_receipts (id TEXT PRIMARY KEY, job_id TEXT NOT NULL REFERENCES migration_jobs(id),
  staged_record_id TEXT NOT NULL REFERENCES staged_records(id), target_type TEXT NOT NULL, target_id TEXT NOT NULL,
  committed_at_utc TEXT NOT NULL, UNIQUE(job_id, staged_record_id, target_type));
CREATE INDEX idx_staged_records_fy ON staged_records(job_id, financial_year, record_type);
CREATE INDEX idx_staged_records_source ON staged_records(job_id, source_key);
CREATE INDEX idx_discovery_locations_rank ON discovery_locations(job_id, rank);
INSERT INTO migration_jobs (id, source_name, selected_root_path, status, created_at_utc)
  VALUES ('job-1', 'Marg ERP', 'D:\Marg', 'extraction_partial', '2024-04-01T10:00:00.000Z');
INSERT INTO discovery_locations (id, job_id, directory_path, software, data_format, confidence, score, rank)
  VALUES ('loc-1', 'job-1', 'D:\Marg\Data', 'Marg ERP', 'DBF', 'medium', 70, 1);
INSERT INTO source_files (id, job_id, relative_path, file_name, format, classification, data_kind, size_bytes)
  VALUES ('file-1', 'job-1', 'Data\ITEM.DBF', 'ITEM.DBF', 'DBF', 'table', 'unknown', 4096);
INSERT INTO staged_records (id, job_id, source_file_id, record_type, source_key, source_locator, net_amount,
  raw_payload_json, created_at_utc)
  VALUES ('rec-1', 'job-1', 'file-1', 'dbf_rows', 'A1', '0', 12.5, '{"a":1}', '2024-04-01T10:00:01.000Z');
PRAGMA user_version = 1;
)");

// Version 3 = version 1 plus the amount columns (version 2) and the confirmed folder.
const QString kVersion2And3Steps = QStringLiteral(R"(
ALTER TABLE staged_records ADD COLUMN source_document_key TEXT;
ALTER TABLE staged_records ADD COLUMN gross_amount REAL;
ALTER TABLE staged_records ADD COLUMN discount_amount REAL;
ALTER TABLE staged_records ADD COLUMN amount_paid REAL;
ALTER TABLE staged_records ADD COLUMN reridar_due REAL;
ALTER TABLE staged_records ADD COLUMN source_grand_total REAL;
ALTER TABLE migration_jobs ADD COLUMN confirmed_data_path TEXT;
UPDATE migration_jobs SET confirmed_data_path = 'D:\Marg\Data';
UPDATE staged_records SET gross_amount = 15.0;
PRAGMA user_version = 3;
)");

// Version 4 = version 3 plus file times, parser versions and checkpoints without a record offset.
const QString kVersion4Step = QStringLiteral(R"(
ALTER TABLE source_files ADD COLUMN modified_at_utc TEXT;
ALTER TABLE source_files ADD COLUMN parser_version TEXT;
CREATE TABLE migration_file_checkpoints (
  source_file_id TEXT PRIMARY KEY REFERENCES source_files(id) ON DELETE CASCADE,
  job_id TEXT NOT NULL REFERENCES migration_jobs(id) ON DELETE CASCADE,
  status TEXT NOT NULL CHECK(status IN ('processing', 'failed', 'completed')),
  source_size_bytes INTEGER NOT NULL DEFAULT 0, source_modified_at_utc TEXT, parser_version TEXT NOT NULL,
  records_found INTEGER NOT NULL DEFAULT 0, records_skipped INTEGER NOT NULL DEFAULT 0, error_message TEXT,
  updated_at_utc TEXT NOT NULL);
CREATE INDEX idx_migration_file_checkpoints_job_status ON migration_file_checkpoints(job_id, status);
UPDATE source_files SET modified_at_utc = '2024-03-31T18:30:00.000Z', parser_version = 'v6';
INSERT INTO migration_file_checkpoints (source_file_id, job_id, status, source_size_bytes, parser_version,
  records_found, updated_at_utc) VALUES ('file-1', 'job-1', 'completed', 4096, 'v6', 1, '2024-04-01T10:00:02.000Z');
PRAGMA user_version = 4;
)");

// Shortens the single-value queries of the upgrade test, which reads a null result as "no such
// row" when it looks for the checkpoint index.
QVariant valueOf(sqlite::Database &db, const QString &sql)
{
    return db.scalar(sql);
}

// Sorted, because ALTER TABLE ADD COLUMN appends at the end: an upgraded table has the same
// columns as a new one but in another order.
QStringList columnsOf(sqlite::Database &db, const char *table)
{
    QStringList names = db.columnNames(QString::fromLatin1(table));
    names.sort();
    return names;
}

// The expected side of the comparison with columnsOf, so it is sorted in the same way. A table
// that is not in version5Tables gives an empty list, which no real table matches.
QStringList version5ColumnsOf(const char *table)
{
    for (const Table &t : version5Tables()) {
        // Wrapped so that the text is compared; == on two plain char pointers would compare their
        // addresses.
        if (QLatin1String(t.name) == QLatin1String(table)) {
            QStringList names;
            for (const Column &column : t.columns)
                names.append(QString::fromLatin1(column.name));
            names.sort();
            return names;
        }
    }
    return {};
}

// One older file to upgrade. The version must agree with the user_version that the script sets
// last, because the test derives from it which values the old file already held.
struct UpgradeCase
{
    const char *name;
    int version;
    QString script;
};

// GoogleTest calls this to show the parameter in its messages. Without it, it would print the raw
// bytes of the struct.
void PrintTo(const UpgradeCase &c, std::ostream *out)
{
    *out << c.name;
}

// Adds the parameter to the store fixture. It needs a class of its own because TEST_P requires a
// fixture with the parameter interface, which the Schema alias does not have.
class Upgrade : public StagingStoreTest, public ::testing::WithParamInterface<UpgradeCase>
{
};

TEST_P(Upgrade, ReachesVersionFiveWithItsRowsIntact)
{
    const UpgradeCase &c = GetParam();
    // The old file has to be in place before the store is first used, since the first call to
    // database() opens and upgrades whatever it finds there.
    runScript(stagingFileOf(QStringLiteral("local_default_user")), c.script);

    const std::shared_ptr<sqlite::Database> db = store().database();
    EXPECT_EQ(valueOf(*db, QStringLiteral("PRAGMA user_version")).toInt(), 5);
    // Compares names alone. Types, defaults and column positions are checked for a new file, not
    // for an upgraded one.
    for (const Table &table : version5Tables())
        EXPECT_EQ(columnsOf(*db, table.name), version5ColumnsOf(table.name)) << table.name;
    // Versions 1 and 3 have no checkpoint table, so there the upgrade itself must have created
    // this index. The version 4 script already brings it along.
    EXPECT_FALSE(valueOf(
        *db, QStringLiteral("SELECT 1 FROM sqlite_master WHERE name = 'idx_migration_file_checkpoints_job_status'"))
                     .isNull());

    // Old rows, read by column name (an upgraded table orders its columns differently).
    const auto job = store().getJob(QStringLiteral("job-1"));
    ASSERT_TRUE(job.has_value());
    EXPECT_EQ(job->value(QStringLiteral("source_name")).toString(), QStringLiteral("Marg ERP"));
    EXPECT_EQ(job->value(QStringLiteral("status")).toString(), QStringLiteral("extraction_partial"));
    // The script for version 3 fills the folder in. In a version 1 file the upgrade adds the
    // column without a value, which reads back as an empty string.
    EXPECT_EQ(job->value(QStringLiteral("confirmed_data_path")).toString(),
        c.version >= 3 ? QStringLiteral("D:\\Marg\\Data") : QString());
    ASSERT_EQ(store().locationsForJob(QStringLiteral("job-1")).size(), 1u);
    const auto files = store().sourceFilesForJob(QStringLiteral("job-1"));
    ASSERT_EQ(files.size(), 1u);
    EXPECT_EQ(files[0].value(QStringLiteral("size_bytes")).toLongLong(), 4096);
    // The version 4 script sets both values. For older files the columns are new, and they must
    // stay null so that no file time or parser version is made up.
    EXPECT_EQ(files[0].value(QStringLiteral("modified_at_utc")).isNull(), c.version < 4);
    EXPECT_EQ(files[0].value(QStringLiteral("parser_version")).isNull(), c.version < 4);

    const std::vector<sqlite::Row> records = db->select(
        QStringLiteral("SELECT net_amount, gross_amount, source_document_key, raw_payload_json FROM staged_records"));
    ASSERT_EQ(records.size(), 1u);
    EXPECT_DOUBLE_EQ(records[0].value(0).toDouble(), 12.5);
    // The version 3 script set 15.0 here; a version 1 file had no such column, so its row gets
    // null.
    EXPECT_EQ(records[0].value(1).isNull(), c.version < 3);
    // None of the scripts sets a document key, so it is null for all three cases, whether the
    // script or the upgrade added the column.
    EXPECT_TRUE(records[0].value(2).isNull());
    EXPECT_EQ(records[0].value(3).toString(), QStringLiteral("{\"a\":1}"));

    // Before version 4 nothing was checkpointed, so every file counts as not yet extracted;
    // a version-4 checkpoint gains a record offset of 0, as its last column.
    const std::vector<sqlite::Row> checkpoints
        = db->select(QStringLiteral("SELECT next_record_offset, records_found FROM migration_file_checkpoints"));
    // Just the version 4 script inserts a checkpoint. The assertion also guards the access to
    // checkpoints[0] below.
    ASSERT_EQ(checkpoints.size(), c.version == 4 ? 1u : 0u);
    if (c.version == 4) {
        EXPECT_EQ(checkpoints[0].value(0).toLongLong(), 0);
        EXPECT_EQ(checkpoints[0].value(1).toLongLong(), 1);
        // In a new file this column stands seventh, right after parser_version. Code that reads
        // checkpoints by position would therefore mix up the columns of an upgraded file.
        EXPECT_EQ(
            db->columnNames(QStringLiteral("migration_file_checkpoints")).last(), QStringLiteral("next_record_offset"));
    }
}

// The scripts build on each other, so version 4 is all three run in a row. Each part ends by
// setting user_version, and the last one counts. The case names become part of the test names,
// where GoogleTest allows letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(OlderFiles, Upgrade,
    ::testing::Values(UpgradeCase { "version1", 1, kVersion1 },
        UpgradeCase { "version3", 3, kVersion1 + kVersion2And3Steps },
        UpgradeCase { "version4", 4, kVersion1 + kVersion2And3Steps + kVersion4Step }),
    [](const ::testing::TestParamInfo<UpgradeCase> &row) { return std::string(row.param.name); });

TEST_F(Schema, AFailedUpgradeRollsBackAndHoldsNoConnection)
{
    // A version-1 file that somehow has a file-time column already: the version-4 step fails
    // after the version-2 and 3 steps have run.
    const QString path = stagingFileOf(QStringLiteral("local_default_user"));
    // The added column leaves user_version at 1, so the upgrade starts from the first step and
    // fails when it adds modified_at_utc a second time.
    runScript(path, kVersion1 + QStringLiteral("ALTER TABLE source_files ADD COLUMN modified_at_utc TEXT;"));

    EXPECT_THROW(store().database(), sqlite::SqliteError);
    {
        // A separate connection looks at the file without going through the store, which would try
        // the upgrade again. The block closes it before the next attempt and before the file is
        // removed.
        std::unique_ptr<sqlite::Database> check = sqlite::DatabaseFactory::open(path);
        // Still 1, and the columns of the two earlier steps are gone as well. The steps are undone
        // together: the file does not stop at version 3.
        EXPECT_EQ(check->scalar(QStringLiteral("PRAGMA user_version")).toInt(), 1);
        EXPECT_FALSE(check->columnNames(QStringLiteral("staged_records")).contains(QStringLiteral("gross_amount")));
        EXPECT_FALSE(
            check->columnNames(QStringLiteral("migration_jobs")).contains(QStringLiteral("confirmed_data_path")));
        EXPECT_FALSE(check->tableExists(QStringLiteral("migration_file_checkpoints")));
    }
    // Each call tries again from the start; nothing half-open was kept.
    EXPECT_THROW(store().listJobs(), sqlite::SqliteError);
    // Windows refuses to delete a file that is still open, so there this line also shows that the
    // failed attempts left no connection behind.
    ASSERT_TRUE(QFile::remove(path));
    // The same store object recovers: with the broken file gone, it creates a new one at version 5
    // that holds no jobs.
    EXPECT_TRUE(store().listJobs().empty());
    EXPECT_EQ(store().database()->scalar(QStringLiteral("PRAGMA user_version")).toInt(), 5);
}

TEST_F(Schema, ANewerFileIsRefusedAndLeftByteForByte)
{
    const QString path = stagingFileOf(QStringLiteral("local_default_user"));
    // The table has a column this version does not know and lacks nearly all that it expects. An
    // attempt to upgrade or repair it would change the file.
    runScript(path,
        QStringLiteral("CREATE TABLE migration_jobs (id TEXT PRIMARY KEY, future_column TEXT);"
                       "INSERT INTO migration_jobs VALUES ('job-9', 'kept');"
                       "PRAGMA user_version = 6;"));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // The complete content is kept for the comparison at the end, and the file is closed so that
    // this handle is not open while the store tries.
    const QByteArray before = file.readAll();
    file.close();

    // The second round shows that the refusal holds: the first failure must not leave a connection
    // that the next call would simply use.
    for (int attempt = 0; attempt < 2; ++attempt) {
        try {
            store().listJobs();
            // Reached if listJobs returns. An exception of another type is not caught here and
            // fails the test too.
            FAIL() << "a version-6 file was opened";
        } catch (const MigrationStateError &error) {
            EXPECT_TRUE(QString::fromUtf8(error.what()).startsWith(QStringLiteral("Bad state: ")));
            EXPECT_TRUE(error.message().contains(QStringLiteral("newer version"))) << error.what();
            // The message has to name the version found in the file, 6, and not just say that it
            // is too new.
            EXPECT_TRUE(error.message().contains(QStringLiteral("schema version 6"))) << error.what();
        }
    }
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // Comparing the bytes is stricter than reading the rows back: a rewritten header or a changed
    // user_version would show up as well.
    EXPECT_EQ(file.readAll(), before);
}

} // namespace
} // namespace tarvello::test
