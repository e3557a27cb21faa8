// Turning the entries of a backup file back into rows: one writer per restore, run inside
// its transaction. Each entry's objects are decoded one at a time from its text.
//
// Every row starts from the values the object itself kept in `stored` (the row's columns
// that its keys do not carry unchanged); the columns its keys carry come from those keys
// as written; whatever is still missing follows the mapping of the file's keys, which is
// all an older file or another program's file has. Restored products, parties, sales,
// batches, doctors and stock movements belong to "local_default_user".
#pragma once

#include "core/database/sqlite/sqlite_database.h"
#include "features/backup/data/json_array_elements.h"

#include <QtCore/QString>

#include <nlohmann/json_fwd.hpp>

#include <functional>
#include <string>

namespace tarvello::backup {

class BackupRestoreWriter
{
public:
    // Called with a table's name before its rows are written (tests fail the disk there).
    using WriteHook = std::function<void(const QString &table)>;

    // `db` holds the restore's transaction; `nowText` stands for every time the file
    // leaves out.
    BackupRestoreWriter(sqlite::Database &db, const QString &nowText, WriteHook hook = {});
    BackupRestoreWriter(const BackupRestoreWriter &) = delete;
    BackupRestoreWriter &operator=(const BackupRestoreWriter &) = delete;

    // Each reads its entry from a source to its end and returns the number of elements of
    // its array. They throw BackupFormatError for an object the rules cannot read and
    // sqlite::SqliteError for a failed statement.
    qint64 writeItems(JsonArrayElements::Source entry);
    qint64 writeParties(JsonArrayElements::Source entry);
    qint64 writeSales(JsonArrayElements::Source entry);
    qint64 writeExpenses(JsonArrayElements::Source entry);
    // The settings, the raw rows of the ten tables under their keys, and the tables under
    // `raw_tables`, each emptied and refilled; read from the entry value by value, each
    // within JsonArrayElements::kLargestElement, and what it does not write is skipped
    // unheld.
    void writeBusinessInfo(JsonArrayElements::Source entry);
    qint64 writeBatches(JsonArrayElements::Source entry);
    qint64 writeDoctors(JsonArrayElements::Source entry);
    qint64 writeStockMovements(JsonArrayElements::Source entry);

private:
    sqlite::Database &_db;
    std::string _now; // UTF-8
    WriteHook _hook;
};

} // namespace tarvello::backup
