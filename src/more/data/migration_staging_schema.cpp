// The staging database's file format: the version-5 schema, the upgrades from versions 1 to 4
// and the versioned open that applies them.
#include "more/data/migration_locator_order.h"
#include "more/data/migration_staging_log.h"
#include "more/data/migration_staging_store.h"
#include "more/data/migration_state_error.h"

namespace tarvello {

namespace {

// Opening a staging file here either returns a connection to a database already at the current
// version or brings the file to it first. The version is kept in SQLite's user_version: 0 leads to
// the full schema being created, and an older version leads through the upgrade steps it has not
// yet had. Both paths run in one exclusive transaction that stamps the new version just before it
// commits, so a failure rolls back tables and version together. Some table texts serve creation
// and upgrade alike, so changing one can change both paths.
const QString kJobsTable = QStringLiteral(R"(CREATE TABLE migration_jobs (
  id TEXT PRIMARY KEY,
  source_name TEXT NOT NULL,
  selected_root_path TEXT NOT NULL,
  confirmed_data_path TEXT,
  status TEXT NOT NULL,
  started_at_utc TEXT,
  completed_at_utc TEXT,
  scanned_file_count INTEGER NOT NULL DEFAULT 0,
  scanned_directory_count INTEGER NOT NULL DEFAULT 0,
  candidate_file_count INTEGER NOT NULL DEFAULT 0,
  candidate_bytes INTEGER NOT NULL DEFAULT 0,
  is_truncated INTEGER NOT NULL DEFAULT 0,
  warnings_json TEXT NOT NULL DEFAULT '[]',
  created_at_utc TEXT NOT NULL
))");

// Rows go with their job: deleting the migration_jobs row cascades here, provided foreign keys are
// on for the connection that deletes.
const QString kLocationsTable = QStringLiteral(R"(CREATE TABLE discovery_locations (
  id TEXT PRIMARY KEY,
  job_id TEXT NOT NULL REFERENCES migration_jobs(id) ON DELETE CASCADE,
  directory_path TEXT NOT NULL,
  software TEXT NOT NULL,
  data_format TEXT NOT NULL,
  company_name TEXT,
  confidence TEXT NOT NULL,
  score INTEGER NOT NULL,
  relevant_file_count INTEGER NOT NULL DEFAULT 0,
  evidence_json TEXT NOT NULL DEFAULT '[]',
  warnings_json TEXT NOT NULL DEFAULT '[]',
  rank INTEGER NOT NULL
))");

// Within a job a relative path can appear once; the same path may appear again under another job.
// The columns modified_at_utc and parser_version stay nullable to match the upgrade, which adds
// them without a default.
const QString kSourceFilesTable = QStringLiteral(R"(CREATE TABLE source_files (
  id TEXT PRIMARY KEY,
  job_id TEXT NOT NULL REFERENCES migration_jobs(id) ON DELETE CASCADE,
  relative_path TEXT NOT NULL,
  file_name TEXT NOT NULL,
  format TEXT NOT NULL,
  classification TEXT NOT NULL,
  data_kind TEXT NOT NULL,
  size_bytes INTEGER NOT NULL DEFAULT 0,
  modified_at_utc TEXT,
  parser_version TEXT,
  records_found INTEGER,
  records_skipped INTEGER,
  warnings_json TEXT NOT NULL DEFAULT '[]',
  content_hash TEXT,
  parse_status TEXT NOT NULL DEFAULT 'not_parsed',
  UNIQUE(job_id, relative_path)
))");

// Version 4 created this table without next_record_offset, which version 5 adds at the end.
QString checkpointsTable(bool withNextRecordOffset)
{
    // The file's id is itself the primary key, so a source file has at most one checkpoint, and
    // the CHECK rejects a status outside the three listed.
    return QStringLiteral(R"(CREATE TABLE migration_file_checkpoints (
  source_file_id TEXT PRIMARY KEY REFERENCES source_files(id) ON DELETE CASCADE,
  job_id TEXT NOT NULL REFERENCES migration_jobs(id) ON DELETE CASCADE,
  status TEXT NOT NULL CHECK(status IN ('processing', 'failed', 'completed')),
  source_size_bytes INTEGER NOT NULL DEFAULT 0,
  source_modified_at_utc TEXT,
  parser_version TEXT NOT NULL,
)") + (withNextRecordOffset ? QStringLiteral("  next_record_offset INTEGER NOT NULL DEFAULT 0,\n") : QString())
        + QStringLiteral(R"(  records_found INTEGER NOT NULL DEFAULT 0,
  records_skipped INTEGER NOT NULL DEFAULT 0,
  error_message TEXT,
  updated_at_utc TEXT NOT NULL
))");
}

// Kept apart from the table text because creation and the version-4 upgrade both run it after
// making the table.
const QString kCheckpointsIndex = QStringLiteral(
    "CREATE INDEX idx_migration_file_checkpoints_job_status ON migration_file_checkpoints(job_id, status)");

// A record is identified by job, file, type and locator, so staging the same row twice violates
// the UNIQUE constraint; source_key may be null and takes no part. The reference to source_files
// has no cascade, so a file cannot be deleted alone while records point to it, though deleting its
// job removes both.
const QString kStagedRecordsTable = QStringLiteral(R"(CREATE TABLE staged_records (
  id TEXT PRIMARY KEY,
  job_id TEXT NOT NULL REFERENCES migration_jobs(id) ON DELETE CASCADE,
  source_file_id TEXT NOT NULL REFERENCES source_files(id),
  record_type TEXT NOT NULL,
  source_key TEXT,
  source_locator TEXT NOT NULL,
  source_document_key TEXT,
  financial_year TEXT,
  transaction_date TEXT,
  party_source_key TEXT,
  item_source_key TEXT,
  quantity REAL,
  gross_amount REAL,
  discount_amount REAL,
  net_amount REAL,
  tax_amount REAL,
  amount_paid REAL,
  reridar_due REAL,
  source_grand_total REAL,
  raw_payload_json TEXT NOT NULL,
  normalized_payload_json TEXT NOT NULL DEFAULT '{}',
  validation_status TEXT NOT NULL DEFAULT 'needs_review',
  created_at_utc TEXT NOT NULL,
  UNIQUE(job_id, source_file_id, record_type, source_locator)
))");

const QString kRecordIssuesTable = QStringLiteral(R"(CREATE TABLE staged_record_issues (
  id TEXT PRIMARY KEY,
  staged_record_id TEXT NOT NULL REFERENCES staged_records(id) ON DELETE CASCADE,
  severity TEXT NOT NULL,
  field_name TEXT,
  message TEXT NOT NULL,
  resolution TEXT,
  created_at_utc TEXT NOT NULL
))");

// UNIQUE on staged_record_id allows one decision per record; a changed decision has to replace or
// update the row.
const QString kDecisionsTable = QStringLiteral(R"(CREATE TABLE inventory_onboarding_decisions (
  id TEXT PRIMARY KEY,
  staged_record_id TEXT NOT NULL UNIQUE REFERENCES staged_records(id) ON DELETE CASCADE,
  approved INTEGER NOT NULL,
  matched_live_product_id TEXT,
  decision_note TEXT,
  decided_at_utc TEXT NOT NULL
))");

// Neither reference cascades, unlike those of the other tables: with foreign keys on, a job or
// record that has a receipt cannot be deleted. The UNIQUE constraint refuses a second receipt for
// the same record and target type.
const QString kReceiptsTable = QStringLiteral(R"(CREATE TABLE migration_commit_receipts (
  id TEXT PRIMARY KEY,
  job_id TEXT NOT NULL REFERENCES migration_jobs(id),
  staged_record_id TEXT NOT NULL REFERENCES staged_records(id),
  target_type TEXT NOT NULL,
  target_id TEXT NOT NULL,
  committed_at_utc TEXT NOT NULL,
  UNIQUE(job_id, staged_record_id, target_type)
))");

const QString kRecordsByYearIndex
    = QStringLiteral("CREATE INDEX idx_staged_records_fy ON staged_records(job_id, financial_year, record_type)");
const QString kRecordsBySourceIndex
    = QStringLiteral("CREATE INDEX idx_staged_records_source ON staged_records(job_id, source_key)");
const QString kLocationsByRankIndex
    = QStringLiteral("CREATE INDEX idx_discovery_locations_rank ON discovery_locations(job_id, rank)");

// Throws on either path, so callers need no return after it. With a current version of 5, a file
// at 6 gets the "newer version" message and one at -1 the "unknown" one.
void refuseUnknownVersion(int version)
{
    if (version > MigrationStagingStore::schemaVersion)
        throw MigrationStateError(
            QStringLiteral("The migration staging file was written by a newer version of the app (schema version %1; "
                           "this version reads up to %2). It was left unchanged; update the app to open it.")
                .arg(version)
                .arg(MigrationStagingStore::schemaVersion));
    throw MigrationStateError(
        QStringLiteral("The migration staging file carries an unknown schema version (%1). It was left unchanged.")
            .arg(version));
}

// SQLite reports 0 for a file whose user_version was never set, which is how a new file is
// recognised.
int userVersion(sqlite::Database &database)
{
    return int(database.scalar(QStringLiteral("PRAGMA user_version")).toLongLong());
}

} // namespace

// Tables come before the indexes on them, since SQLite cannot index a missing table. The
// statements lack IF NOT EXISTS, so a version-0 file that already has one of these tables fails
// and is rolled back.
void MigrationStagingStore::_createSchema(sqlite::Database &database, int version)
{
    Q_UNUSED(version);
    for (const QString &statement : { kJobsTable, kLocationsTable, kSourceFilesTable, checkpointsTable(true),
             kCheckpointsIndex, kStagedRecordsTable, kRecordIssuesTable, kDecisionsTable, kReceiptsTable,
             kRecordsByYearIndex, kRecordsBySourceIndex, kLocationsByRankIndex })
        database.exec(statement);
}

// The steps are cumulative, not alternatives: a version-3 file runs the last two blocks, a
// version-4 file only the last. Added columns land at the end of their table, whereas a fresh
// schema has some in the middle, so queries must name columns rather than rely on position.
void MigrationStagingStore::_upgradeSchema(sqlite::Database &database, int oldVersion, int newVersion)
{
    Q_UNUSED(newVersion);
    if (oldVersion < 2) {
        for (const char *column : { "source_document_key TEXT", "gross_amount REAL", "discount_amount REAL",
                 "amount_paid REAL", "reridar_due REAL", "source_grand_total REAL" })
            database.exec(QStringLiteral("ALTER TABLE staged_records ADD COLUMN ") + QLatin1String(column));
    }
    if (oldVersion < 3)
        database.exec(QStringLiteral("ALTER TABLE migration_jobs ADD COLUMN confirmed_data_path TEXT"));
    if (oldVersion < 4) {
        database.exec(QStringLiteral("ALTER TABLE source_files ADD COLUMN modified_at_utc TEXT"));
        database.exec(QStringLiteral("ALTER TABLE source_files ADD COLUMN parser_version TEXT"));
        // Made without next_record_offset because the next step adds it; including it here would
        // make that ALTER fail on a duplicate column for files from versions 1 to 3.
        database.exec(checkpointsTable(false));
        database.exec(kCheckpointsIndex);
    }
    // SQLite accepts a NOT NULL column on an existing table only with a non-null default; existing
    // checkpoints therefore read 0.
    if (oldVersion < 5) {
        database.exec(QStringLiteral(
            "ALTER TABLE migration_file_checkpoints ADD COLUMN next_record_offset INTEGER NOT NULL DEFAULT 0"));
    }
}

std::unique_ptr<sqlite::Database> MigrationStagingStore::_openAtCurrentVersion(const QString &path)
{
    std::unique_ptr<sqlite::Database> database = sqlite::DatabaseFactory::open(path);
    // Foreign keys are a per-connection setting and take no effect inside a transaction.
    database->exec(QStringLiteral("PRAGMA foreign_keys = ON"));
    // Collations belong to a connection, not to the file, so this precedes the early return as
    // well as any schema work.
    installMigrationLocatorCollation(*database);
    int version = userVersion(*database);
    if (version == schemaVersion)
        return database;
    // Refused before anything is written: a newer build's file must reach that build intact.
    if (version < 0 || version > schemaVersion)
        refuseUnknownVersion(version);

    // Exclusive, so another process cannot read a half-upgraded file or upgrade it twice.
    database->exec(QStringLiteral("BEGIN EXCLUSIVE"));
    try {
        // Read again under the lock, because another process may have upgraded the file since the
        // first read. If that read gave 3 and this one gives 5, no branch runs and the same
        // version is simply stamped again.
        version = userVersion(*database);
        if (version == 0) {
            qCDebug(lcMigrationStaging).noquote() << "MigrationStagingStore::database: creating" << path;
            _createSchema(*database, schemaVersion);
        } else if (version > 0 && version < schemaVersion) {
            qCDebug(lcMigrationStaging).noquote()
                << "MigrationStagingStore::database: upgrading from version" << version << path;
            _upgradeSchema(*database, version, schemaVersion);
        } else if (version != schemaVersion) {
            // Reached when the file became newer while waiting for the lock; the throw goes
            // through the rollback below.
            refuseUnknownVersion(version);
        }
        database->exec(QStringLiteral("PRAGMA user_version = %1").arg(schemaVersion));
        database->exec(QStringLiteral("COMMIT"));
    } catch (...) {
        try {
            database->exec(QStringLiteral("ROLLBACK"));
        } catch (const sqlite::SqliteError &) {
            // The failed statement already ended the transaction.
        }
        // Rethrows the error that stopped the work, not the one a failed ROLLBACK raised; the
        // connection closes as its owner goes out of scope.
        throw;
    }
    return database;
}

} // namespace tarvello
