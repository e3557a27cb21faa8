// Replacing the books of the open database with the content of a backup file: the guards,
// the copy of the books as they were, and the swap in one transaction.
#pragma once

#include "features/backup/data/backup_restore_writer.h"
#include "features/backup/data/restore_result.h"

#include <QtCore/QByteArrayView>

#include <QtCore/QString>

#include <utility>

namespace tarvello {
class DatabaseHelper;
}
namespace tarvello::sqlite {
class Database;
}

namespace tarvello::backup {

// What the guards weigh an incoming backup against: the open books as they are.
struct BooksOnHand
{
    qint64 products = 0;
    // Products, sales, batches or compliance records.
    bool holdsRecords = false;
};
// Reads them from `db`; hold its lock when the verdict must stand until a swap.
BooksOnHand booksOnHand(sqlite::Database &db);

// The guard that refuses a backup of `incomingItems` products over `books`, with its
// sentence (logged); {Refusal::None, ""} when none does. An empty backup never replaces
// books that hold records, nor one with fewer than 0.7 times the books' products.
std::pair<RestoreResult::Refusal, QString> guardRefusal(qint64 incomingItems, const BooksOnHand &books);

// A byte copy of the books behind `db` as they are, at its path followed by
// ".pre_restore.bak", made through the open connection so that what still sits in the
// write-ahead log is in it too. Throws BackupRestoreError when it cannot be made: a
// restore without its way back is not started.
void keepPreRestoreCopy(sqlite::Database &db);

// True when `fileShop` and `ownShop` are both real accounts and differ; books kept before
// signing in ("local_default_user", or no id) belong to no other shop.
bool isOtherShop(const QString &fileShop, const QString &ownShop);

// Whether a file of `fileShop` that can (or cannot) be `verifiable` by its digest may be
// restored into the books of `ownShop` with what the user agreed to; the refusal and its
// sentence (logged), or {Refusal::None, ""}.
std::pair<RestoreResult::Refusal, QString> originRefusal(
    const QString &fileShop, bool verifiable, const QString &ownShop, const RestoreConsent &consent);

// See ZipPackagingService::restoreFromZip.
RestoreResult restoreBackup(DatabaseHelper &database, QByteArrayView bytes, const RestoreConsent &consent = {},
    const BackupRestoreWriter::WriteHook &hook = {});

} // namespace tarvello::backup
