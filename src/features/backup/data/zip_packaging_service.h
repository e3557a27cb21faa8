// The backup file of the business database: packing every table of the signed-in
// account's database into one ZIP of ten JSON entries, and restoring the books from one.
//
// The file holds, in this order, "metadata.json" (format, packing time, record counts,
// the SHA-256 of the nine entries after it, the account id), then "items.json",
// "sales.json", "parties.json", "ledger_entries.json", "expenses.json",
// "business_info.json", "batches.json", "doctors.json" and "stock_movements.json". Each
// is compact UTF-8 JSON, deflated at level 1, with the packing time as its time. Every
// object made from a row ends with `stored`: the row's columns that its keys do not carry
// unchanged, with their stored values, so that a restore gets back what was stored;
// "business_info.json" ends with `raw_tables`, the whole rows of the tables no other key
// carries. A column that is not in `stored` takes its key's value as written (booleans as
// 1 and 0, seconds as the integer).
#pragma once

#include "features/backup/data/backup_description.h"
#include "features/backup/data/packaged_backup_result.h"
#include "features/backup/data/restore_result.h"

#include <QtCore/QFuture>
#include <QtCore/QString>
#include <QtCore/QVariant>

#include <functional>

namespace tarvello {

class DatabaseHelper;

class ZipPackagingService
{
public:
    // Keeps `database` (the process-wide DatabaseHelper); no other state.
    explicit ZipPackagingService(DatabaseHelper &database);

    // Packs the whole database on a worker thread, from one consistent read: postings may
    // go on meanwhile and none shows up half in the file. Only reads. The future fails
    // with the error when the database cannot be opened or one of the tables the file
    // cannot do without cannot be read.
    QFuture<PackagedBackupResult> packageBackup();

    // Replaces the books of the open database with the content of the backup file in
    // `bytes`, on a worker thread; the one road back for every restore. Before anything
    // changes it refuses (restored false, with the reason) a file without "items.json",
    // "sales.json" and "parties.json", an empty backup over books that hold records, and a
    // backup with fewer than 0.7 times the books' products; it checks the payload digest
    // and counts the metadata declares, and the shape of every entry. Then it keeps a copy
    // of the books as they are (the database path followed by ".pre_restore.bak") and
    // swaps all the data in one transaction that holds the connection throughout, and
    // refreshes the shadow vault. The future fails with a backup::BackupRestoreError (or
    // the database's own error) when the file is damaged or unreadable, the copy cannot be
    // made or a statement fails; the database is then as it was. Raises no change signal:
    // callers reload what they show.
    //
    // Before even the guards, it refuses a file without a payload digest (it cannot be
    // checked) and a file whose `shop_id` names another account than the signed-in one,
    // unless `consent` says the user agreed to exactly that; an automatic restore passes
    // no consent.
    QFuture<RestoreResult> restoreFromZip(const QByteArray &bytes, RestoreConsent consent = {});

    // What the backup file in `bytes` says about itself (whose books, whether it can be
    // checked, the payment details it brings), read on a worker thread for the questions
    // a restore asks first. The future fails with a backup::BackupFormatError when the
    // bytes are no backup file.
    static QFuture<BackupDescription> describe(const QByteArray &bytes);

    // The EAN-13 check digit (0 to 9) of a text of up to twelve digits.
    static int calculateEan13CheckDigit(const QString &digits);

    // Whole seconds since the epoch of a stored time: NULL is now; an integer is seconds,
    // or milliseconds above 10,000,000,000; anything else is read as ISO-8601 text (no zone
    // is local time), and text that is no time is now.
    static qint64 _parseUnixSeconds(const QVariant &value);

    // For tests: called with each table's name just before the packing reads it, on the
    // packing's thread.
    void setReadHookForTesting(std::function<void(const QString &table)> hook);
    // For tests: called with each table's name just before a restore writes its rows,
    // inside the restore's transaction.
    void setWriteHookForTesting(std::function<void(const QString &table)> hook);

private:
    DatabaseHelper &_database;
    std::function<void(const QString &table)> _readHook;
    std::function<void(const QString &table)> _writeHook;
};

} // namespace tarvello
