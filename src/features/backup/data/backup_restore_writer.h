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

#include <QtCore/QByteArrayView>
#include <QtCore/QString>

#include <nlohmann/json_fwd.hpp>

#include <functional>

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

    // Each takes its entry's whole text. They throw BackupFormatError for an object the
    // rules cannot read and sqlite::SqliteError for a failed statement.
    void writeItems(QByteArrayView text);
    void writeParties(QByteArrayView text);
    void writeSales(QByteArrayView text);
    void writeExpenses(QByteArrayView text);
    // The settings, the raw rows of the ten tables under their keys, and the tables under
    // `raw_tables`, each emptied and refilled.
    void writeBusinessInfo(const nlohmann::json &info);
    void writeBatches(QByteArrayView text);
    void writeDoctors(QByteArrayView text);
    void writeStockMovements(QByteArrayView text);

private:
    sqlite::Database &_db;
    QString _nowText;
    WriteHook _hook;
};

} // namespace tarvello::backup
