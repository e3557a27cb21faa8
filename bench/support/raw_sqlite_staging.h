// The raw-SQLite baseline of the staging benchmarks: the staging store's statements on a
// connection of its own, through the C API only, writing rows whose final values are made
// before its timing starts. A benchmark that uses it links SQLite::SQLite3.
#pragma once

#include "more/data/migration_utc_time.h"

#include <QtCore/QByteArray>
#include <QtCore/QString>

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <string>
#include <string_view>
#include <vector>

#include <time.h>

namespace tarvello::bench {

// CPU time of the calling thread, in seconds. SQLite works in the calling thread, so on a
// machine whose other work takes the cores in turn this measures each side's own work where
// the wall clock also counts the waits for a core.
inline double threadCpuSeconds()
{
    timespec now {};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return double(now.tv_sec) + double(now.tv_nsec) / 1e9;
}

inline bool sqliteOk(benchmark::State &state, sqlite3 *db, int rc)
{
    if (rc == SQLITE_OK || rc == SQLITE_DONE || rc == SQLITE_ROW)
        return true;
    state.SkipWithError(sqlite3_errmsg(db));
    return false;
}

// One row's final values.
struct FinalRow
{
    QByteArray id;
    std::string recordType, sourceKey, locator, raw, normalized;
};

// The store's insert and checkpoint statements for one job's file, one transaction per call,
// the same (default) pragmas.
class RawStaging
{
public:
    RawStaging(const QString &path, const std::string &jobId, const std::string &fileId)
        : _jobId(jobId)
        , _fileId(fileId)
        , _createdAt(migrationUtcNowText().toStdString())
    {
        sqlite3_open_v2(path.toUtf8().constData(), &_db, SQLITE_OPEN_READWRITE, nullptr);
        sqlite3_exec(_db, "PRAGMA foreign_keys = ON", nullptr, nullptr, nullptr);
        sqlite3_prepare_v2(_db,
            "SELECT status, next_record_offset, records_found, records_skipped FROM migration_file_checkpoints "
            "WHERE source_file_id = ? AND job_id = ?",
            -1, &_checkpoint, nullptr);
        sqlite3_prepare_v2(_db, "SELECT 1 FROM source_files WHERE id = ? AND job_id = ?", -1, &_belongs, nullptr);
        sqlite3_prepare_v2(_db,
            "INSERT OR IGNORE INTO staged_records (id, job_id, source_file_id, record_type, source_key, "
            "source_locator, source_document_key, financial_year, transaction_date, party_source_key, "
            "item_source_key, quantity, gross_amount, discount_amount, net_amount, tax_amount, amount_paid, "
            "reridar_due, source_grand_total, raw_payload_json, normalized_payload_json, validation_status, "
            "created_at_utc) VALUES (?, ?, ?, ?, ?, ?, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, "
            "NULL, NULL, NULL, ?, ?, 'needs_review', ?)",
            -1, &_insert, nullptr);
        sqlite3_prepare_v2(_db,
            "UPDATE migration_file_checkpoints SET next_record_offset = ?, records_found = records_found + ?, "
            "records_skipped = records_skipped + ?, updated_at_utc = ? WHERE source_file_id = ? AND job_id = ? "
            "AND status = 'processing'",
            -1, &_advance, nullptr);
    }
    ~RawStaging()
    {
        for (sqlite3_stmt *statement : { _checkpoint, _belongs, _insert, _advance })
            sqlite3_finalize(statement);
        sqlite3_close_v2(_db);
    }
    RawStaging(const RawStaging &) = delete;
    RawStaging &operator=(const RawStaging &) = delete;

    bool stage(benchmark::State &state, const std::vector<FinalRow> &rows, qint64 offset, qint64 found, qint64 skipped)
    {
        if (!sqliteOk(state, _db, sqlite3_exec(_db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr)))
            return false;
        bindIds(_checkpoint, 1);
        sqlite3_step(_checkpoint);
        sqlite3_reset(_checkpoint);
        bindIds(_belongs, 1);
        sqlite3_step(_belongs);
        sqlite3_reset(_belongs);
        for (const FinalRow &row : rows) {
            text(_insert, 1, std::string_view(row.id.constData(), std::size_t(row.id.size())));
            text(_insert, 2, _jobId);
            text(_insert, 3, _fileId);
            text(_insert, 4, row.recordType);
            text(_insert, 5, row.sourceKey);
            text(_insert, 6, row.locator);
            text(_insert, 7, row.raw);
            text(_insert, 8, row.normalized);
            text(_insert, 9, _createdAt);
            const int rc = sqlite3_step(_insert);
            sqlite3_reset(_insert);
            if (!sqliteOk(state, _db, rc))
                return false;
        }
        const std::string now = migrationUtcNowText().toStdString();
        sqlite3_bind_int64(_advance, 1, offset);
        sqlite3_bind_int64(_advance, 2, found);
        sqlite3_bind_int64(_advance, 3, skipped);
        text(_advance, 4, now);
        text(_advance, 5, _fileId);
        text(_advance, 6, _jobId);
        const int rc = sqlite3_step(_advance);
        sqlite3_reset(_advance);
        return sqliteOk(state, _db, rc) && sqliteOk(state, _db, sqlite3_exec(_db, "COMMIT", nullptr, nullptr, nullptr));
    }

private:
    static void text(sqlite3_stmt *statement, int position, std::string_view value)
    {
        sqlite3_bind_text64(
            statement, position, value.data(), sqlite3_uint64(value.size()), SQLITE_STATIC, SQLITE_UTF8);
    }
    void bindIds(sqlite3_stmt *statement, int first)
    {
        text(statement, first, _fileId);
        text(statement, first + 1, _jobId);
    }

    sqlite3 *_db = nullptr;
    sqlite3_stmt *_checkpoint = nullptr, *_belongs = nullptr, *_insert = nullptr, *_advance = nullptr;
    std::string _jobId, _fileId, _createdAt;
};

} // namespace tarvello::bench
