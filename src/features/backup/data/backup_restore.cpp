// Replacing the books with the content of a backup file.
#include "features/backup/data/backup_restore.h"

#include "core/database/database_files.h"
#include "core/database/database_helper.h"
#include "core/platform/clock.h"
#include "core/platform/platform_services.h"
#include "core/utils/date_text.h"
#include "features/backup/data/backup_archive.h"
#include "features/backup/data/backup_log.h"
#include "features/backup/data/backup_restore_errors.h"
#include "features/backup/data/json_array_elements.h"

#include <QtCore/QCryptographicHash>
#include <QtCore/QFileInfo>

#include <nlohmann/json.hpp>

#include <exception>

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

bool holdsObjectsOnly(const QString &entry)
{
    return entry == kItems || entry == kSales || entry == kParties || entry == QLatin1String("expenses.json");
}

// The elements of an array entry, each checked to be valid JSON (and an object where the
// entry may hold nothing else), without building any of them.
qint64 checkArray(QByteArrayView text, const QString &entry, bool validate)
{
    JsonArrayElements elements(text, entry);
    const bool objectsOnly = holdsObjectsOnly(entry);
    while (const std::optional<QByteArrayView> element = elements.next()) {
        if (!validate)
            continue;
        if (!nlohmann::json::accept(element->begin(), element->end()))
            throw BackupFormatError(
                QStringLiteral("The backup file cannot be restored: element %1 of %2 is not valid UTF-8 JSON.")
                    .arg(elements.count())
                    .arg(entry));
        if (objectsOnly && element->front() != '{')
            throw BackupFormatError(
                QStringLiteral("The backup file cannot be restored: element %1 of %2 is not an object.")
                    .arg(elements.count())
                    .arg(entry));
    }
    return elements.count();
}

nlohmann::json decodeBusinessInfo(const QByteArray &text)
{
    nlohmann::json info = nlohmann::json::parse(text.cbegin(), text.cend(), nullptr, false);
    if (info.is_discarded() || !info.is_object())
        throw BackupFormatError(
            QStringLiteral("The backup file cannot be restored: %1 is not a JSON object.").arg(kBusinessInfo));
    return info;
}

// Reads every payload entry once before anything changes: the digest and the counts
// the metadata declares, then the shape of every entry. A damaged file says so rather
// than naming whatever its damage broke. Returns the number of items.
qint64 checkPayloads(const BackupArchive &archive)
{
    QCryptographicHash digest(QCryptographicHash::Sha256);
    QList<std::pair<QString, qint64>> counted;
    std::exception_ptr shapeError;
    qint64 items = 0;
    for (const PayloadEntry &payload : kPayloadEntries) {
        const QString name = QString::fromLatin1(payload.name);
        const QByteArray text = archive.read(name);
        digest.addData(text);
        if (!archive.has(name)) {
            if (*payload.countKey)
                counted.append({ QString::fromLatin1(payload.countKey), 0 });
            continue;
        }
        try {
            if (name == kBusinessInfo) {
                decodeBusinessInfo(text);
                continue;
            }
            // The ledger entries are derived data that a restore does not read.
            const bool ledger = name == QLatin1String("ledger_entries.json");
            const qint64 count = checkArray(text, name, !ledger);
            counted.append({ QString::fromLatin1(payload.countKey), count });
            if (name == kItems)
                items = count;
        } catch (const BackupFormatError &) {
            if (!shapeError)
                shapeError = std::current_exception();
            counted.append({ QString::fromLatin1(payload.countKey), -1 });
        }
    }
    archive.verify(counted, digest.result());
    if (shapeError)
        std::rethrow_exception(shapeError);
    return items;
}

qint64 countRows(sqlite::Database &db, const char *table)
{
    // `table` is one of this file's constant names.
    return db.scalar(QStringLiteral("SELECT COUNT(*) FROM ") + QLatin1String(table)).toLongLong();
}

RestoreResult refuse(RestoreResult result, RestoreResult::Refusal refusal, const QString &message)
{
    qCDebug(lcBackup).noquote() << message;
    result.refusal = refusal;
    result.message = message;
    return result;
}

// A byte copy of the books as they are, beside the database file, made through the open
// connection so that what still sits in the write-ahead log is in it too. Throws when it
// cannot be made: a restore without its way back is not started.
void keepPreRestoreCopy(sqlite::Database &db)
{
    if (db.path().isEmpty() || !QFileInfo::exists(db.path()))
        return;
    const QString copyPath = db.path() + QStringLiteral(".pre_restore.bak");
    try {
        db::copyDatabaseAtomically(db, copyPath);
    } catch (const std::exception &error) {
        throw BackupRestoreError(QStringLiteral("Nothing was restored: the current data could not be copied aside "
                                                "first (%1).")
                                     .arg(QString::fromUtf8(error.what())));
    }
    qCDebug(lcBackup).noquote() << QStringLiteral("🛡️ [Safety Snapshot] Created pre-restore backup at ")
            + copyPath;
}

void replaceBooks(sqlite::Database &db, const BackupArchive &archive, const BackupRestoreWriter::WriteHook &hook)
{
    sqlite::Transaction transaction(db);
    for (const char *table : kEmptiedTables) {
        if (db.tableExists(QString::fromLatin1(table)))
            db.exec(QStringLiteral("DELETE FROM ") + QLatin1String(table));
    }
    BackupRestoreWriter writer(db, isoDateTimeText(platform::clock().now()), hook);
    // Each entry is inflated just before it is written and let go after, so the largest
    // one alone is held at a time.
    writer.writeItems(archive.read(kItems));
    writer.writeParties(archive.read(kParties));
    writer.writeSales(archive.read(kSales));
    if (archive.has(QStringLiteral("expenses.json")))
        writer.writeExpenses(archive.read(QStringLiteral("expenses.json")));
    if (archive.has(kBusinessInfo))
        writer.writeBusinessInfo(decodeBusinessInfo(archive.read(kBusinessInfo)));
    if (archive.has(QStringLiteral("batches.json")))
        writer.writeBatches(archive.read(QStringLiteral("batches.json")));
    if (archive.has(QStringLiteral("doctors.json")))
        writer.writeDoctors(archive.read(QStringLiteral("doctors.json")));
    if (archive.has(QStringLiteral("stock_movements.json")))
        writer.writeStockMovements(archive.read(QStringLiteral("stock_movements.json")));
    transaction.commit();
}

} // namespace

RestoreResult restoreBackup(DatabaseHelper &database, QByteArrayView bytes, const BackupRestoreWriter::WriteHook &hook)
{
    const BackupArchive archive(bytes);
    const std::shared_ptr<sqlite::Database> db = database.database();
    RestoreResult result;
    result.shopId = archive.shopId();
    if (!archive.has(kItems) || !archive.has(kSales) || !archive.has(kParties)) {
        result.refusal = RestoreResult::Refusal::CoreEntriesMissing;
        return result;
    }
    const qint64 items = checkPayloads(archive);

    {
        // Nothing else reaches the connection from the counts to the commit: the guards
        // judge, the copy keeps and the transaction replaces the same books.
        QMutexLocker lock(&db->lock());
        const qint64 products = countRows(*db, "products");
        const bool holdsRecords = products > 0 || countRows(*db, "invoices") > 0
            || countRows(*db, "product_batches") > 0 || countRows(*db, "compliance_invoice_records") > 0;
        if (items == 0 && holdsRecords)
            return refuse(result, RestoreResult::Refusal::ZeroData,
                QStringLiteral("Zero-Data Protection: Restore ABORTED! Backup contains 0 products while local database "
                               "has active records."));
        if (products > 0 && double(items) < 0.7 * double(products))
            return refuse(result, RestoreResult::Refusal::AntiDowngrade,
                QStringLiteral("Anti-Downgrade Protection: Restore ABORTED! Local database has %1 products, but "
                               "incoming backup only has %2 items.")
                    .arg(products)
                    .arg(items));
        keepPreRestoreCopy(*db);
        try {
            replaceBooks(*db, archive, hook);
        } catch (const std::exception &error) {
            qCDebug(lcBackup).noquote() << QStringLiteral("ZipPackagingService::restoreFromZip: nothing restored: ")
                    + QString::fromUtf8(error.what());
            throw;
        }
    }
    DatabaseHelper::refreshShadowVault();
    result.restored = true;
    return result;
}

} // namespace tarvello::backup
