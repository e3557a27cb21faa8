// Packing the backup file, and the road back from one.
#include "features/backup/data/zip_packaging_service.h"

#include "core/database/database_helper.h"
#include "core/platform/clock.h"
#include "core/platform/platform_services.h"
#include "core/utils/sha256.h"
#include "core/zip/memory_zip_writer.h"
#include "features/backup/data/backup_parallel_sink.h"
#include "features/backup/data/backup_payloads.h"
#include "features/backup/data/backup_restore.h"
#include "features/backup/data/backup_row_fields.h"
#include "features/backup/data/backup_snapshot.h"

#include <QtConcurrent/QtConcurrentRun>
#include <QtCore/QPromise>

namespace tarvello {

namespace {

constexpr int kDeflateLevel = 1;

PackagedBackupResult package(DatabaseHelper &database, const backup::BackupPayloads::ReadHook &hook);

// The nine payload entries, compressed, and the digest over their text in file order.
class PayloadEntries
{
public:
    // Writes one entry through `write(out)`; its text feeds the digest and the deflater
    // in chunks, each on a thread of its own, and is never held whole.
    template<typename Write> void add(const QString &name, Write write)
    {
        DeflateStream deflated(kDeflateLevel);
        backup::ParallelSink consumers({ [this](QByteArrayView chunk) { _digest.addData(chunk); },
            [&deflated](QByteArrayView chunk) { deflated.write(chunk); } });
        BackupJsonWriter out([&consumers](QByteArrayView chunk) { consumers.write(chunk); });
        write(out);
        out.flush();
        consumers.finish();
        _entries.push_back({ name, deflated.finish() });
    }
    // An entry whose text is already made.
    void addText(const QString &name, QByteArrayView text)
    {
        _digest.addData(text);
        DeflateStream deflated(kDeflateLevel);
        deflated.write(text);
        _entries.push_back({ name, deflated.finish() });
    }

    // Spends the digest: called once, after the last entry.
    QString digestHex() { return _digest.hexResult(); }
    std::vector<std::pair<QString, DeflatedData>> &entries() { return _entries; }

private:
    Sha256 _digest;
    std::vector<std::pair<QString, DeflatedData>> _entries;
};

void writeCounts(BackupJsonWriter &out, const QList<std::pair<QString, qint64>> &counts)
{
    out.beginObject();
    for (const auto &[key, count] : counts) {
        out.key(key);
        out.integer(count);
    }
    out.endObject();
}

} // namespace

ZipPackagingService::ZipPackagingService(DatabaseHelper &database)
    : _database(database)
{ }

QFuture<PackagedBackupResult> ZipPackagingService::packageBackup()
{
    // Through a promise, so the future rethrows the packing's own error (QtConcurrent
    // would wrap anything but a QException). The work holds nothing of this object, which
    // may go before the packing ends.
    return QtConcurrent::run([&database = _database, hook = _readHook](QPromise<PackagedBackupResult> &promise) {
        try {
            promise.addResult(package(database, hook));
        } catch (...) {
            promise.setException(std::current_exception());
        }
    });
}

QFuture<RestoreResult> ZipPackagingService::restoreFromZip(const QByteArray &bytes, RestoreConsent consent)
{
    return QtConcurrent::run(
        [&database = _database, bytes, consent, hook = _writeHook](QPromise<RestoreResult> &promise) {
            try {
                promise.addResult(backup::restoreBackup(database, bytes, consent, hook));
            } catch (...) {
                promise.setException(std::current_exception());
            }
        });
}

QFuture<BackupDescription> ZipPackagingService::describe(const QByteArray &bytes)
{
    return QtConcurrent::run([bytes](QPromise<BackupDescription> &promise) {
        try {
            promise.addResult(backup::describeBackup(bytes));
        } catch (...) {
            promise.setException(std::current_exception());
        }
    });
}

int ZipPackagingService::calculateEan13CheckDigit(const QString &digits)
{
    return backup::ean13CheckDigit(digits);
}

qint64 ZipPackagingService::_parseUnixSeconds(const QVariant &value)
{
    return backup::unixSeconds(value, platform::clock().now().toSecsSinceEpoch());
}

void ZipPackagingService::setReadHookForTesting(std::function<void(const QString &table)> hook)
{
    _readHook = std::move(hook);
}

void ZipPackagingService::setWriteHookForTesting(std::function<void(const QString &table)> hook)
{
    _writeHook = std::move(hook);
}

namespace {

PackagedBackupResult package(DatabaseHelper &database, const backup::BackupPayloads::ReadHook &hook)
{
    const QDateTime packedAt = platform::clock().now();
    const qint64 now = packedAt.toSecsSinceEpoch();
    // Whose books these are, taken as the read begins: a sign-out during a long packing
    // must not label this account's rows with the next one's id.
    const QString shopId = DatabaseHelper::_currentUserId();
    BackupSnapshot snapshot(database);
    backup::BackupPayloads payloads(snapshot.db(), now, hook);

    PayloadEntries entries;
    // The ledger entries are made while the sales are written but come after the parties
    // in the file, so their (much smaller) text waits here.
    QByteArray ledgerText;
    BackupJsonWriter ledger([&](QByteArrayView chunk) { ledgerText.append(chunk); });
    entries.add(QStringLiteral("items.json"), [&](BackupJsonWriter &out) { payloads.writeItems(out); });
    entries.add(QStringLiteral("sales.json"), [&](BackupJsonWriter &out) { payloads.writeSales(out, ledger); });
    ledger.flush();
    entries.add(QStringLiteral("parties.json"), [&](BackupJsonWriter &out) { payloads.writeParties(out); });
    entries.addText(QStringLiteral("ledger_entries.json"), ledgerText);
    ledgerText = QByteArray();
    entries.add(QStringLiteral("expenses.json"), [&](BackupJsonWriter &out) { payloads.writeExpenses(out); });
    entries.add(QStringLiteral("business_info.json"), [&](BackupJsonWriter &out) { payloads.writeBusinessInfo(out); });
    entries.add(QStringLiteral("batches.json"), [&](BackupJsonWriter &out) { payloads.writeBatches(out); });
    entries.add(QStringLiteral("doctors.json"), [&](BackupJsonWriter &out) { payloads.writeDoctors(out); });
    entries.add(
        QStringLiteral("stock_movements.json"), [&](BackupJsonWriter &out) { payloads.writeStockMovements(out); });

    const QList<std::pair<QString, qint64>> counts = payloads.recordCounts();
    QByteArray metadata;
    {
        BackupJsonWriter out([&](QByteArrayView chunk) { metadata.append(chunk); });
        out.beginObject();
        out.key(std::string_view("version"));
        out.text(u"1.0.0");
        out.key(std::string_view("schema_version"));
        out.integer(1);
        out.key(std::string_view("created_at"));
        out.integer(now);
        out.key(std::string_view("app_build"));
        out.integer(102);
        out.key(std::string_view("total_records"));
        writeCounts(out, counts);
        out.key(std::string_view("record_counts"));
        writeCounts(out, counts);
        out.key(std::string_view("payload_sha256"));
        out.text(entries.digestHex());
        // So a restore can tell another account's file.
        out.key(std::string_view("shop_id"));
        out.text(shopId);
        out.endObject();
        out.flush();
    }

    MemoryZipWriter zip;
    zip.add(QStringLiteral("metadata.json"), metadata, kDeflateLevel, packedAt);
    for (auto &[name, data] : entries.entries())
        zip.addDeflated(name, std::move(data), packedAt);
    PackagedBackupResult result { zip.finish(), counts, {} };
    result.zipSha256 = Sha256::hexDigest(result.zipBytes).toLatin1();
    return result;
}

} // namespace

} // namespace tarvello
