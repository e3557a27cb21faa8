// One consistent read of the business database for the length of a packing.
//
// In WAL mode (the database service's normal mode) the snapshot is a read transaction on
// a second, read-only connection: postings go on beside it on the service's connection,
// and none of them becomes visible half-way through a packing. Without WAL a reader would
// make every posting's commit wait and then fail, so the snapshot instead holds the
// service's connection for its length: postings wait for the packing, they do not fail.
#pragma once

#include "core/database/sqlite/sqlite_database.h"

#include <memory>

namespace tarvello {

class DatabaseHelper;

class BackupSnapshot
{
public:
    // Opens the database (DatabaseHelper::database) and starts the read. Throws what
    // opening throws, or sqlite::SqliteError.
    explicit BackupSnapshot(DatabaseHelper &database);
    ~BackupSnapshot();
    BackupSnapshot(const BackupSnapshot &) = delete;
    BackupSnapshot &operator=(const BackupSnapshot &) = delete;

    sqlite::Database &db() { return *_db; }
    // True when postings can go on while the snapshot is held.
    bool isSeparateReader() const { return bool(_reader); }

private:
    std::shared_ptr<sqlite::Database> _main;
    std::unique_ptr<sqlite::Database> _reader;
    sqlite::Database *_db = nullptr;
    bool _holdsMain = false;
};

} // namespace tarvello
