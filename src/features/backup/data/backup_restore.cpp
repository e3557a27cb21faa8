// Replacing the books with the content of a backup file.
#include "features/backup/data/backup_restore.h"

#include "core/database/database_files.h"
#include "core/database/database_helper.h"
#include "core/database/record_owner.h"
#include "core/database/sale_totals.h"
#include "core/platform/clock.h"
#include "core/platform/platform_services.h"
#include "core/utils/date_text.h"
#include "core/utils/sha256.h"
#include "features/backup/data/backup_archive.h"
#include "features/backup/data/backup_log.h"
#include "features/backup/data/backup_restore_errors.h"
#include "features/backup/data/json_array_elements.h"
#include "features/backup/data/json_stream_reader.h"

#include <QtCore/QFileInfo>

#include <exception>
#include <functional>
#include <future>
#include <optional>
#include <vector>

namespace tarvello::backup {

namespace {

const QString kItems = QStringLiteral("items.json");
const QString kSales = QStringLiteral("sales.json");
const QString kParties = QStringLiteral("parties.json");
const QString kBusinessInfo = QStringLiteral("business_info.json");

// The tables a restore empties before it writes, in this order. All their rows go,
// whatever their owner; `settings` is not among them.
const char *const kEmptiedTables[] = {
    "products",
    "stock_movements",
    "inventory_transactions",
    "contacts",
    "invoices",
    "invoice_items",
    "invoice_payments",
    "purchase_payments",
    "purchases",
    "purchase_items",
    "product_batches",
    "doctors",
    "quotations",
    "purchase_returns",
    "purchase_return_items",
    "expense_categories",
    "compliance_invoice_records",
    "expenses",
};

// Walks business_info.json as the writer will read it, holding no more than one value of
// it at a time: it must be one object, its values whole.
void walkBusinessInfo(JsonArrayElements::Source source)
{
    JsonStreamReader info(std::move(source), kBusinessInfo, JsonArrayElements::kLargestElement);
    info.enterObject();
    while (info.nextKey())
        info.skip();
    info.finish();
}

// Reads every payload entry from its start: the digest and the counts the metadata
// declares, and the number of elements of every array entry. A damaged file says so
// rather than naming whatever its damage broke. The entries are inflated piece by piece
// and never held whole. A restore checks the file this way only where it cannot finish
// the check it makes on the writer's own reading (below): before a refusal, after a
// failure, so that the file's damage is what it says.
void checkPayloads(const BackupArchive &archive)
{
    Sha256 digest;
    QList<std::pair<QString, qint64>> counted;
    std::exception_ptr shapeError;
    for (const PayloadEntry &payload : kPayloadEntries) {
        const QString name = QString::fromLatin1(payload.name);
        if (!archive.has(name)) {
            if (*payload.countKey)
                counted.append({ QString::fromLatin1(payload.countKey), 0 });
            continue;
        }
        const JsonArrayElements::Source source = archive.stream(name);
        bool undamaged = true;
        const auto digested = [&source, &digest, &undamaged](char *into, qint64 size) {
            try {
                const qint64 got = source(into, size);
                digest.addData(QByteArrayView(into, qsizetype(got)));
                return got;
            } catch (const BackupFormatError &) {
                undamaged = false;
                throw;
            }
        };
        std::optional<JsonArrayElements> elements;
        try {
            if (name == kBusinessInfo) {
                walkBusinessInfo(digested);
                continue;
            }
            elements.emplace(digested, name);
            while (elements->next()) { }
            counted.append({ QString::fromLatin1(payload.countKey), elements->count() });
        } catch (const BackupFormatError &) {
            if (!undamaged)
                throw;
            if (!shapeError)
                shapeError = std::current_exception();
            // Its count is not known: the shape error says what is wrong with it.
            // The digest covers the whole entry, read or not.
            std::vector<char> rest(std::size_t(1) << 20);
            while (digested(rest.data(), qint64(rest.size())) > 0) { }
        }
    }
    archive.verify(counted, digest.result());
    if (shapeError)
        std::rethrow_exception(shapeError);
}

// The number of elements of an array entry, read to its end.
qint64 countElements(JsonArrayElements::Source source, const QString &entry)
{
    JsonArrayElements elements(std::move(source), entry);
    while (elements.next()) { }
    return elements.count();
}

// The number of items the file holds, which the guards judge by before anything is
// written (items.json is a small part of a file). Throws what the whole check finds
// first when the entry cannot be counted.
qint64 countItems(const BackupArchive &archive)
{
    try {
        return countElements(archive.stream(kItems), kItems);
    } catch (const std::exception &) {
        checkPayloads(archive);
        throw;
    }
}

// The check of the file made on the bytes the writer reads: every byte of every payload
// entry passes through the digest as it is inflated, in the order the digest covers
// them, and each entry's elements are counted as they are written. Nothing is committed
// before verify() has passed.
class StreamedCheck
{
public:
    explicit StreamedCheck(const BackupArchive &archive)
        : _archive(archive)
    { }

    // The entry's bytes for its reader, digested as they pass. The reader may run on a
    // thread of its own, but only one entry is read at a time.
    JsonArrayElements::Source digested(const QString &name)
    {
        return [source = _archive.stream(name), this](char *into, qint64 size) {
            const qint64 got = source(into, size);
            _digest.addData(QByteArrayView(into, qsizetype(got)));
            return got;
        };
    }

    // Once the reader of `source` is done: whatever it left unread is digested too, and
    // `elements` are the entry's count (under `countKey`, if it has one).
    void read(const JsonArrayElements::Source &source, const char *countKey, qint64 elements)
    {
        std::vector<char> rest(std::size_t(64) << 10);
        while (source(rest.data(), qint64(rest.size())) > 0) { }
        if (*countKey)
            _counted.append({ QString::fromLatin1(countKey), elements });
    }
    void absent(const char *countKey)
    {
        if (*countKey)
            _counted.append({ QString::fromLatin1(countKey), 0 });
    }

    // Throws "The backup file is damaged: ..." when the digest or a count does not match
    // what the metadata declares.
    void verify()
    {
        _judged = true;
        _archive.verify(_counted, _digest.result());
    }
    // True once verify() has been reached, whatever it found.
    bool judged() const { return _judged; }

private:
    const BackupArchive &_archive;
    Sha256 _digest;
    QList<std::pair<QString, qint64>> _counted;
    bool _judged = false;
};

qint64 countRows(sqlite::Database &db, const char *table)
{
    // `table` is one of this file's constant names.
    return db.scalar(QStringLiteral("SELECT COUNT(*) FROM ") + QLatin1String(table)).toLongLong();
}

// The plain (not unique) indexes of the refilled tables are dropped while their rows go
// in and made again from their own definitions before the commit: building an index from
// sorted keys costs a fraction of keeping it up to date row by row. It all happens inside
// the restore's transaction, so a failure leaves every index as it was. Unique indexes
// stay, since they decide which row an insert-or-replace replaces.
class DeferredIndexes
{
public:
    explicit DeferredIndexes(sqlite::Database &db)
        : _db(db)
    {
        for (const char *table : kEmptiedTables) {
            const auto rows
                = db.select(QStringLiteral("SELECT m.name, m.sql FROM pragma_index_list(?1) l"
                                           " JOIN sqlite_master m ON m.type = 'index' AND m.name = l.name"
                                           " WHERE l.\"unique\" = 0 AND l.origin = 'c' AND m.sql IS NOT NULL"),
                    { QString::fromLatin1(table) });
            for (const sqlite::Row &row : rows)
                _definitions.push_back({ row.value(0).toString(), row.value(1).toString() });
        }
        // The names come from the database's own schema, quoted all the same.
        for (const auto &[name, definition] : _definitions)
            _db.exec(QStringLiteral("DROP INDEX \"%1\"")
                         .arg(QString(name).replace(QLatin1Char('"'), QLatin1String("\"\""))));
    }

    // SQLite sorts the keys of a new index on helper threads when it may use them.
    void rebuild()
    {
        const QVariant threads = _db.scalar(QStringLiteral("PRAGMA threads"));
        _db.exec(QStringLiteral("PRAGMA threads = 4"));
        for (const auto &[name, definition] : _definitions)
            _db.exec(definition);
        _db.exec(QStringLiteral("PRAGMA threads = %1").arg(threads.toInt()));
    }

private:
    sqlite::Database &_db;
    std::vector<std::pair<QString, QString>> _definitions;
};

// A restore rewrites nearly every page of the books in one transaction, then reads them
// back to make the indexes and the kept totals: with the connection's everyday cache the
// dirty pages spill to the log and are read again. Up to kRestoreCacheKiB of pages stay in
// memory for the restore's length (a bound whatever the size of the books), and the
// everyday size, which frees the rest, comes back when it ends, committed or not.
constexpr int kRestoreCacheKiB = 160 * 1024;

class RestoreCache
{
public:
    explicit RestoreCache(sqlite::Database &db)
        : _db(db)
        , _everyday(db.scalar(QStringLiteral("PRAGMA cache_size")).toInt())
    {
        // A positive size counts pages, a negative one KiB: a larger everyday size stays.
        if (_everyday < 0 && -_everyday < kRestoreCacheKiB)
            _db.exec(QStringLiteral("PRAGMA cache_size = -%1").arg(kRestoreCacheKiB));
    }
    ~RestoreCache()
    {
        try {
            _db.exec(QStringLiteral("PRAGMA cache_size = %1").arg(_everyday));
        } catch (const std::exception &) {
            // The larger cache then lasts as long as the connection.
        }
    }
    RestoreCache(const RestoreCache &) = delete;
    RestoreCache &operator=(const RestoreCache &) = delete;

private:
    sqlite::Database &_db;
    const int _everyday;
};

// Writes the payload entries in the order the digest covers them, checking them as they
// are read. `beforeCommit` runs once every row is written and the file is found sound,
// before the indexes and totals are made again; what it throws rolls everything back.
void replaceBooks(sqlite::Database &db, StreamedCheck &check, const BackupArchive &archive,
    const BackupRestoreWriter::WriteHook &hook, const std::function<void()> &beforeCommit)
{
    const RestoreCache cache(db);
    // The rows go in through a great many calls into SQLite: its lock is taken once.
    const sqlite::ConnectionHold hold(db);
    sqlite::Transaction transaction(db);
    // The kept sale totals are made again once from the restored lines, not row by row.
    pauseSaleTotals(db);
    for (const char *table : kEmptiedTables) {
        if (db.tableExists(QString::fromLatin1(table)))
            db.exec(QStringLiteral("DELETE FROM ") + QLatin1String(table));
    }
    DeferredIndexes indexes(db);
    BackupRestoreWriter writer(db, isoDateTimeText(platform::clock().now()), hook);
    using Source = JsonArrayElements::Source;
    for (const PayloadEntry &payload : kPayloadEntries) {
        const QString name = QString::fromLatin1(payload.name);
        if (!archive.has(name)) {
            check.absent(payload.countKey);
            continue;
        }
        const Source entry = check.digested(name);
        qint64 elements = 0;
        if (name == kItems)
            elements = writer.writeItems(entry);
        else if (name == kSales)
            elements = writer.writeSales(entry);
        else if (name == kParties)
            elements = writer.writeParties(entry);
        else if (name == QLatin1String("expenses.json"))
            elements = writer.writeExpenses(entry);
        else if (name == kBusinessInfo)
            writer.writeBusinessInfo(entry);
        else if (name == QLatin1String("batches.json"))
            elements = writer.writeBatches(entry);
        else if (name == QLatin1String("doctors.json"))
            elements = writer.writeDoctors(entry);
        else if (name == QLatin1String("stock_movements.json"))
            elements = writer.writeStockMovements(entry);
        else // the ledger entries: derived data a restore checks but does not read
            elements = countElements(entry, name);
        check.read(entry, payload.countKey, elements);
    }
    check.verify();
    beforeCommit();
    indexes.rebuild();
    rebuildSaleTotals(db);
    transaction.commit();
}

} // namespace

BooksOnHand booksOnHand(sqlite::Database &db)
{
    BooksOnHand books;
    books.products = countRows(db, "products");
    books.holdsRecords = books.products > 0 || countRows(db, "invoices") > 0 || countRows(db, "product_batches") > 0
        || countRows(db, "compliance_invoice_records") > 0;
    return books;
}

std::pair<RestoreResult::Refusal, QString> guardRefusal(qint64 incomingItems, const BooksOnHand &books)
{
    std::pair<RestoreResult::Refusal, QString> refusal { RestoreResult::Refusal::None, QString() };
    if (incomingItems == 0 && books.holdsRecords)
        refusal = { RestoreResult::Refusal::ZeroData,
            QStringLiteral("Zero-Data Protection: Restore ABORTED! Backup contains 0 products while local database has "
                           "active records.") };
    else if (books.products > 0 && double(incomingItems) < 0.7 * double(books.products))
        refusal = { RestoreResult::Refusal::AntiDowngrade,
            QStringLiteral("Anti-Downgrade Protection: Restore ABORTED! Local database has %1 products, but incoming "
                           "backup only has %2 items.")
                .arg(books.products)
                .arg(incomingItems) };
    if (refusal.first != RestoreResult::Refusal::None)
        qCDebug(lcBackup).noquote() << refusal.second;
    return refusal;
}

namespace {

QString preRestoreCopyPath(sqlite::Database &db)
{
    return db.path() + QStringLiteral(".pre_restore.bak");
}

BackupRestoreError copyFailure(const std::exception &error)
{
    return BackupRestoreError(
        QStringLiteral("Nothing was restored: the current data could not be copied aside first (%1).")
            .arg(QString::fromUtf8(error.what())));
}

void logCopy(const QString &path)
{
    qCDebug(lcBackup).noquote() << QStringLiteral("🛡️ [Safety Snapshot] Created pre-restore backup at ") + path;
}

// The copy of the books made while the file is still being checked and the rows are
// written, beside its place, and put there only once the file is found sound and the
// guards let it in; removed otherwise. With a write-ahead log the copy is read on a
// connection and thread of its own: it sees the books as last committed, never the
// restore's uncommitted rows, and the restore commits only after the copy is kept.
// Other journals lock readers out of a writer's way, so there the copy is made first,
// through the books' own connection.
class StagedCopy
{
public:
    explicit StagedCopy(sqlite::Database &db)
    {
        if (db.path().isEmpty() || !QFileInfo::exists(db.path()))
            return;
        _target = preRestoreCopyPath(db);
        if (db.scalar(QStringLiteral("PRAGMA journal_mode"))
                .toString()
                .compare(QLatin1String("wal"), Qt::CaseInsensitive)
            == 0) {
            _copying = std::async(std::launch::async, [path = db.path(), target = _target] {
                // Read in one step under one read transaction: a consistent snapshot.
                const auto reader = sqlite::DatabaseFactory::open(path, sqlite::OpenMode::ReadOnly);
                return db::stageDatabaseCopy(*reader, target);
            });
            return;
        }
        try {
            _staged = db::stageDatabaseCopy(db, _target);
        } catch (const std::exception &error) {
            _error = std::make_exception_ptr(copyFailure(error));
        }
    }
    ~StagedCopy()
    {
        settle();
        if (!_staged.isEmpty())
            db::removeStagedCopy(_staged);
    }
    StagedCopy(const StagedCopy &) = delete;
    StagedCopy &operator=(const StagedCopy &) = delete;

    // Known at once only for a copy made first; a copy made beside the writes tells at keep().
    bool failed() const { return bool(_error); }

    // Waits for the copy; throws when it could not be made or put in place.
    void keep()
    {
        settle();
        if (_error)
            std::rethrow_exception(_error);
        if (_staged.isEmpty())
            return;
        try {
            db::placeStagedCopy(_staged, _target);
        } catch (const std::exception &error) {
            throw copyFailure(error);
        }
        _staged.clear();
        logCopy(_target);
    }

private:
    // Waits for a copy made beside the writes and takes what it made or met.
    void settle()
    {
        if (!_copying.valid())
            return;
        try {
            _staged = _copying.get();
        } catch (const std::exception &error) {
            _error = std::make_exception_ptr(copyFailure(error));
        }
    }

    QString _target;
    QString _staged;
    std::exception_ptr _error;
    std::future<QString> _copying;
};

} // namespace

// A byte copy of the books as they are, beside the database file, made through the open
// connection so that what still sits in the write-ahead log is in it too. Throws when it
// cannot be made: a restore without its way back is not started.
void keepPreRestoreCopy(sqlite::Database &db)
{
    if (db.path().isEmpty() || !QFileInfo::exists(db.path()))
        return;
    const QString copyPath = preRestoreCopyPath(db);
    try {
        db::copyDatabaseAtomically(db, copyPath);
    } catch (const std::exception &error) {
        throw copyFailure(error);
    }
    logCopy(copyPath);
}

std::pair<RestoreResult::Refusal, QString> originRefusal(
    const QString &fileShop, bool verifiable, const QString &ownShop, const RestoreConsent &consent)
{
    std::pair<RestoreResult::Refusal, QString> refusal { RestoreResult::Refusal::None, QString() };
    if (!verifiable && !consent.unverified)
        refusal = { RestoreResult::Refusal::Unverified,
            QStringLiteral("This backup file cannot be verified: it carries no checksum of its contents. Nothing was "
                           "restored.") };
    else if (isOtherShop(fileShop, ownShop) && !consent.otherShop)
        refusal = { RestoreResult::Refusal::OtherShop,
            QStringLiteral("This backup belongs to another shop (%1), not to the signed-in shop (%2). Nothing was "
                           "restored.")
                .arg(fileShop, ownShop) };
    if (refusal.first != RestoreResult::Refusal::None)
        qCDebug(lcBackup).noquote() << refusal.second;
    return refusal;
}

bool isOtherShop(const QString &fileShop, const QString &ownShop)
{
    // Books kept before signing in carry no shop of their own, on either side.
    const auto names = [](const QString &shop) { return !shop.isEmpty() && shop != QLatin1String(kLocalDefaultUser); };
    return names(fileShop) && names(ownShop) && fileShop != ownShop;
}

RestoreResult restoreBackup(DatabaseHelper &database, QByteArrayView bytes, const RestoreConsent &consent,
    const BackupRestoreWriter::WriteHook &hook)
{
    const BackupArchive archive(bytes);
    const std::shared_ptr<sqlite::Database> db = database.database();
    RestoreResult result;
    result.shopId = archive.shopId();
    result.ownShopId = DatabaseHelper::_currentUserId();
    if (!archive.has(kItems) || !archive.has(kSales) || !archive.has(kParties)) {
        result.refusal = RestoreResult::Refusal::CoreEntriesMissing;
        return result;
    }
    // Whose books these are, and whether they can be checked at all, is settled before
    // anything is read or copied: no caller can forget to ask.
    if (const auto [refusal, sentence] = originRefusal(result.shopId, archive.hasDigest(), result.ownShopId, consent);
        refusal != RestoreResult::Refusal::None) {
        result.refusal = refusal;
        result.message = sentence;
        return result;
    }
    // The file is checked on the bytes the writer reads while the books are copied aside;
    // the copy takes its place, and the rows are committed, only when the file is sound and
    // the guards let it in. What the check finds is said before what its damage broke
    // elsewhere, before a refusal and before a failed copy.
    {
        // Nothing else reaches the connection from the counts to the commit: the guards
        // judge, the copy keeps and the transaction replaces the same books.
        QMutexLocker lock(&db->lock());
        const BooksOnHand books = booksOnHand(*db);
        StagedCopy copy(*db);
        const auto [refusal, sentence] = guardRefusal(countItems(archive), books);
        if (refusal != RestoreResult::Refusal::None) {
            checkPayloads(archive);
            result.refusal = refusal;
            result.message = sentence;
            return result;
        }
        if (copy.failed()) {
            checkPayloads(archive);
            copy.keep();
        }
        StreamedCheck check(archive);
        try {
            replaceBooks(*db, check, archive, hook, [&copy] { copy.keep(); });
        } catch (const std::exception &error) {
            const auto logged = [](const std::exception &reason) {
                qCDebug(lcBackup).noquote() << QStringLiteral("ZipPackagingService::restoreFromZip: nothing restored: ")
                        + QString::fromUtf8(reason.what());
            };
            // The writer stopped before the check was done: the file is read once more
            // from its start, so that its damage is what is said.
            if (!check.judged()) {
                try {
                    checkPayloads(archive);
                } catch (const std::exception &found) {
                    logged(found);
                    throw;
                }
            }
            logged(error);
            throw;
        }
    }
    DatabaseHelper::refreshShadowVault();
    // Other books are in place: every screen that shows them reloads, and the sync
    // coordinator marks them for upload, so the cloud copy follows the restore.
    DatabaseHelper::notifyMutation();
    result.restored = true;
    return result;
}

} // namespace tarvello::backup
