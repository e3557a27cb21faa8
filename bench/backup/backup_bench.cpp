// Packing the large shop of the database benchmarks (plus 10,000 parties, every second
// sale on account) into the backup file: its time against VACUUM INTO of the same file,
// and the memory it takes, measured in a child process so nothing else is counted. And
// restoring that backup over the shop: its time against putting the same database back
// through the backup API and against the same replacement done by SQLite alone, and its
// memory against the largest entry of the file.
#include "core/database/database_helper.h"
#include "core/zip/memory_zip.h"
#include "features/backup/data/zip_packaging_service.h"
#include "support/large_shop.h"
#include "support/work_folder.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QElapsedTimer>
#include <QtCore/QFile>
#include <QtCore/QProcess>
#include <QtCore/QTemporaryDir>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <vector>

using namespace tarvello;

namespace {

using bench::workFolder;

QString localBase()
{
    return workFolder().filePath(QStringLiteral("large/local"));
}

QString roamingBase()
{
    return workFolder().filePath(QStringLiteral("large/roaming"));
}

void buildShop()
{
    static bool built = false;
    if (built)
        return;
    built = true;
    DatabaseHelper::setBaseFolders(localBase(), roamingBase());
    auto db = DatabaseHelper::instance().database();
    bench::addLargeShop(*db);
    sqlite::Transaction transaction(*db);
    sqlite::Statement party = db->prepare(
        QStringLiteral("INSERT INTO contacts (id, name, type, phone, address, created_at) VALUES (?, ?, 'customer', ?, "
                       "'Shop Street', '2025-01-01T00:00:00.000')"));
    for (int i = 0; i < 10000; ++i) {
        party.bindAll({ QStringLiteral("c%1").arg(i), QStringLiteral("Party %1").arg(i),
            QStringLiteral("98%1").arg(i, 8, 10, QLatin1Char('0')) });
        party.step();
        party.reset();
    }
    db->exec(QStringLiteral("UPDATE invoices SET contact_id = 'c' || (rowid % 10000), status = 'partially_paid', "
                            "paid_amount = 300, remaining_amount = 100 WHERE rowid % 2 = 0"));
    transaction.commit();
    db->exec(QStringLiteral("PRAGMA wal_checkpoint(TRUNCATE)"));
}

qint64 statusKiB(const char *field)
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith(field))
            return line.mid(qsizetype(qstrlen(field)) + 1).trimmed().split(' ').value(0).toLongLong();
    }
    return -1;
}

// The child: opens the shop, packs it once, prints the ZIP's size and the peak growth of
// its resident memory during the packing, in bytes.
int packInChild(const QString &local, const QString &roaming)
{
    DatabaseHelper::setBaseFolders(local, roaming);
    DatabaseHelper::instance().database();
    DatabaseHelper::waitForBackgroundWork();
    const qint64 before = statusKiB("VmRSS:");
    QFile peakReset(QStringLiteral("/proc/self/clear_refs"));
    if (peakReset.open(QIODevice::WriteOnly))
        peakReset.write("5"); // resets VmHWM to the current resident size
    peakReset.close();
    ZipPackagingService service(DatabaseHelper::instance());
    const PackagedBackupResult result = service.packageBackup().result();
    const qint64 peak = statusKiB("VmHWM:");
    std::printf(
        "%lld %lld\n", static_cast<long long>(result.zipBytes.size()), static_cast<long long>((peak - before) * 1024));
    return 0;
}

// The processor time of the whole process so far, every thread counted: on a shared
// machine the wall time follows the load, this does not.
double processCpuSeconds()
{
    timespec now {};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return double(now.tv_sec) + double(now.tv_nsec) / 1e9;
}

// Where the restore benchmarks keep the backup of the shop.
QString backupPath()
{
    return workFolder().filePath(QStringLiteral("large-backup.zip"));
}

QByteArray shopBackup()
{
    static QByteArray zip;
    if (zip.isEmpty()) {
        buildShop();
        zip = ZipPackagingService(DatabaseHelper::instance()).packageBackup().result().zipBytes;
        QFile file(backupPath());
        if (file.open(QIODevice::WriteOnly))
            file.write(zip);
    }
    return zip;
}

// The child: opens the shop, restores its backup over it once, prints the largest
// uncompressed entry of the file and the peak growth of its resident memory during the
// restore, in bytes.
int restoreInChild(const QString &local, const QString &roaming, const QString &zipPath)
{
    DatabaseHelper::setBaseFolders(local, roaming);
    DatabaseHelper::instance().database();
    DatabaseHelper::waitForBackgroundWork();
    QFile file(zipPath);
    if (!file.open(QIODevice::ReadOnly))
        return 3;
    const QByteArray zip = file.readAll();
    qint64 largest = 0;
    // Named: a range over a temporary's member would outlive the temporary.
    const MemoryZip archive(zip);
    for (const MemoryZip::Entry &entry : archive.entries())
        largest = std::max(largest, entry.declaredSize);
    const qint64 before = statusKiB("VmRSS:");
    QFile peakReset(QStringLiteral("/proc/self/clear_refs"));
    if (peakReset.open(QIODevice::WriteOnly))
        peakReset.write("5");
    peakReset.close();
    ZipPackagingService service(DatabaseHelper::instance());
    if (!service.restoreFromZip(zip).result().restored)
        return 4;
    // The shadow vault's copy of the restored books counts too.
    DatabaseHelper::waitForBackgroundWork();
    const qint64 peak = statusKiB("VmHWM:");
    std::printf("%lld %lld\n", static_cast<long long>(largest), static_cast<long long>((peak - before) * 1024));
    return 0;
}

void BM_PackLargeShopAgainstVacuumInto(benchmark::State &state)
{
    buildShop();
    const QString path = DatabaseHelper::instance().database()->path();
    const QString target = workFolder().filePath(QStringLiteral("vacuum-copy.db"));
    double vacuumSeconds = 0;
    double packSeconds = 0;
    qint64 zipBytes = 0;
    for (auto _ : state) {
        QFile::remove(target);
        QElapsedTimer timer;
        timer.start();
        {
            auto source = sqlite::DatabaseFactory::open(path, sqlite::OpenMode::ReadWrite);
            source->execute(QStringLiteral("VACUUM INTO ?"), { target });
        }
        vacuumSeconds += timer.nsecsElapsed() / 1e9;
        timer.restart();
        ZipPackagingService service(DatabaseHelper::instance());
        zipBytes = service.packageBackup().result().zipBytes.size();
        const double seconds = timer.nsecsElapsed() / 1e9;
        packSeconds += seconds;
        state.SetIterationTime(seconds);
    }
    const double n = double(state.iterations());
    state.counters["vacuum_into_s"] = vacuumSeconds / n;
    state.counters["pack_s"] = packSeconds / n;
    state.counters["pack_per_vacuum"] = packSeconds / vacuumSeconds; // at most 8
    state.counters["zip_MiB"] = double(zipBytes) / (1 << 20);
    state.counters["db_MiB"] = double(QFile(path).size()) / (1 << 20);
}
BENCHMARK(BM_PackLargeShopAgainstVacuumInto)->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);

void BM_PackLargeShopMemory(benchmark::State &state)
{
    buildShop();
    DatabaseHelper::instance().closeAndReset();
    DatabaseHelper::waitForBackgroundWork();
    qint64 zipBytes = 0;
    qint64 growth = 0;
    for (auto _ : state) {
        QProcess child;
        child.start(
            QCoreApplication::applicationFilePath(), { QStringLiteral("--pack-child"), localBase(), roamingBase() });
        if (!child.waitForFinished(600000) || child.exitCode() != 0) {
            state.SkipWithError("the packing child failed");
            return;
        }
        const QList<QByteArray> figures = child.readAllStandardOutput().trimmed().split(' ');
        zipBytes = figures.value(0).toLongLong();
        growth = figures.value(1).toLongLong();
    }
    state.counters["zip_MiB"] = double(zipBytes) / (1 << 20);
    state.counters["peak_growth_MiB"] = double(growth) / (1 << 20);
    state.counters["budget_MiB"] = (3.0 * double(zipBytes) + 64.0 * (1 << 20)) / (1 << 20); // 3 x ZIP + 64 MiB
}
BENCHMARK(BM_PackLargeShopMemory)->Iterations(1)->Unit(benchmark::kMillisecond);

// The tables a restore empties and fills again.
const char *const kRefilledTables[] = { "products", "stock_movements", "inventory_transactions", "contacts", "invoices",
    "invoice_items", "invoice_payments", "purchase_payments", "purchases", "purchase_items", "product_batches",
    "doctors", "quotations", "purchase_returns", "purchase_return_items", "expense_categories",
    "compliance_invoice_records", "expenses" };

// The sale totals kept beside the bills and lines, which a restore makes again from the
// lines it wrote: the floor copies them as they stand in the copy, as SQLite alone would.
const char *const kKeptTotalsTables[] = { "sale_totals", "sale_totals_waiting", "sale_totals_bills", "sale_totals_days",
    "sale_totals_months", "sale_totals_slabs", "sale_totals_years", "sale_totals_slab_years", "sale_totals_states" };

// The same replacement done by SQLite alone, the floor of any restore: in one transaction
// on a connection of its own, each refilled table and each kept totals table is emptied
// and filled from an attached copy of the books by INSERT ... SELECT, its plain indexes
// dropped before and made again after. Yields the seconds from the first statement to the
// commit. Without `keptTotals`, the refilled tables only: the floor as it was before the
// kept totals came, for comparison.
double sqliteFloorSeconds(const QString &path, const QString &copy, bool keptTotals = true)
{
    auto db = sqlite::DatabaseFactory::open(path, sqlite::OpenMode::ReadWrite);
    // Room for the whole books, as the restore's own connection has: a small page cache
    // makes every index insert a read from disk.
    db->exec(QStringLiteral("PRAGMA cache_size = -524288"));
    db->exec(QStringLiteral("PRAGMA temp_store = MEMORY"));
    db->execute(QStringLiteral("ATTACH DATABASE ? AS source"), { copy });
    QElapsedTimer timer;
    timer.start();
    {
        sqlite::Transaction transaction(*db);
        std::vector<const char *> written(std::begin(kRefilledTables), std::end(kRefilledTables));
        if (keptTotals)
            written.insert(written.end(), std::begin(kKeptTotalsTables), std::end(kKeptTotalsTables));
        std::vector<QString> indexes;
        for (const char *table : written) {
            const QString name = QString::fromLatin1(table);
            if (!db->tableExists(name))
                continue;
            for (const sqlite::Row &row :
                db->select(QStringLiteral("SELECT m.name, m.sql FROM pragma_index_list(?1) l"
                                          " JOIN sqlite_master m ON m.type = 'index' AND m.name = l.name"
                                          " WHERE l.\"unique\" = 0 AND l.origin = 'c' AND m.sql IS NOT NULL"),
                    { name })) {
                indexes.push_back(row.value(1).toString());
                db->exec(QStringLiteral("DROP INDEX main.\"%1\"").arg(row.value(0).toString()));
            }
            db->exec(QStringLiteral("DELETE FROM main.\"%1\"").arg(name));
            db->exec(QStringLiteral("INSERT INTO main.\"%1\" SELECT * FROM source.\"%1\"").arg(name));
        }
        db->exec(QStringLiteral("PRAGMA threads = 4"));
        for (const QString &definition : indexes)
            db->exec(definition);
        transaction.commit();
    }
    const double seconds = timer.nsecsElapsed() / 1e9;
    db->exec(QStringLiteral("DETACH DATABASE source"));
    return seconds;
}

void BM_RestoreLargeShopAgainstBackupApi(benchmark::State &state)
{
    const QByteArray zip = shopBackup();
    const QString path = DatabaseHelper::instance().database()->path();
    const QString copy = workFolder().filePath(QStringLiteral("backup-api-source.db"));
    const QString target = workFolder().filePath(QStringLiteral("backup-api-target.db"));
    {
        auto source = sqlite::DatabaseFactory::open(path, sqlite::OpenMode::ReadWrite);
        source->backupTo(copy);
    }
    double backupApiSeconds = 0;
    double floorSeconds = 0;
    double booksFloorSeconds = 0;
    double restoreSeconds = 0;
    double floorCpuSeconds = 0;
    double restoreCpuSeconds = 0;
    for (auto _ : state) {
        QFile::remove(target);
        QElapsedTimer timer;
        timer.start();
        {
            // Putting the same books back whole: the backup API from a copy of the file.
            auto source = sqlite::DatabaseFactory::open(copy, sqlite::OpenMode::ReadOnly);
            source->backupTo(target);
        }
        backupApiSeconds += timer.nsecsElapsed() / 1e9;
        double cpu = processCpuSeconds();
        floorSeconds += sqliteFloorSeconds(path, copy);
        floorCpuSeconds += processCpuSeconds() - cpu;
        booksFloorSeconds += sqliteFloorSeconds(path, copy, false);
        cpu = processCpuSeconds();
        timer.restart();
        ZipPackagingService service(DatabaseHelper::instance());
        if (!service.restoreFromZip(zip).result().restored) {
            state.SkipWithError("the restore was refused");
            return;
        }
        const double seconds = timer.nsecsElapsed() / 1e9;
        // The shadow vault's copy of the restored books, which follows in the background,
        // counts in the processor time and keeps off the next round's figures.
        DatabaseHelper::waitForBackgroundWork();
        restoreCpuSeconds += processCpuSeconds() - cpu;
        restoreSeconds += seconds;
        state.SetIterationTime(seconds);
    }
    const double n = double(state.iterations());
    state.counters["backup_api_s"] = backupApiSeconds / n;
    state.counters["restore_s"] = restoreSeconds / n;
    state.counters["restore_per_backup_api"] = restoreSeconds / backupApiSeconds; // at most 10
    state.counters["floor_s"] = floorSeconds / n;
    state.counters["restore_per_floor"] = restoreSeconds / floorSeconds; // at most 2
    state.counters["books_floor_s"] = booksFloorSeconds / n;
    state.counters["restore_per_books_floor"] = restoreSeconds / booksFloorSeconds;
    // The same two in processor time, which the machine's load does not stretch: every
    // thread is added up (the restore's readers and copy, the floor's sorters), so on an
    // idle machine the restore's wall time is below its figure here.
    state.counters["floor_cpu_s"] = floorCpuSeconds / n;
    state.counters["restore_cpu_s"] = restoreCpuSeconds / n;
    state.counters["restore_per_floor_cpu"] = restoreCpuSeconds / floorCpuSeconds;
    state.counters["zip_MiB"] = double(zip.size()) / (1 << 20);
}
BENCHMARK(BM_RestoreLargeShopAgainstBackupApi)->UseManualTime()->Iterations(2)->Unit(benchmark::kMillisecond);

void BM_RestoreLargeShopMemory(benchmark::State &state)
{
    shopBackup();
    DatabaseHelper::instance().closeAndReset();
    DatabaseHelper::waitForBackgroundWork();
    qint64 largest = 0;
    qint64 growth = 0;
    for (auto _ : state) {
        QProcess child;
        child.start(QCoreApplication::applicationFilePath(),
            { QStringLiteral("--restore-child"), localBase(), roamingBase(), backupPath() });
        if (!child.waitForFinished(600000) || child.exitCode() != 0) {
            state.SkipWithError("the restoring child failed");
            return;
        }
        const QList<QByteArray> figures = child.readAllStandardOutput().trimmed().split(' ');
        largest = figures.value(0).toLongLong();
        growth = figures.value(1).toLongLong();
    }
    state.counters["largest_entry_MiB"] = double(largest) / (1 << 20);
    state.counters["peak_growth_MiB"] = double(growth) / (1 << 20);
    state.counters["budget_MiB"] = (2.0 * double(largest) + 64.0 * (1 << 20)) / (1 << 20); // 2 x entry + 64 MiB
}
BENCHMARK(BM_RestoreLargeShopMemory)->Iterations(1)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    sqlite::DatabaseFactory::checkNativeLibrary();
    sqlite::DatabaseFactory::installNative();
    if (argc == 4 && QByteArray(argv[1]) == "--pack-child")
        return packInChild(QString::fromLocal8Bit(argv[2]), QString::fromLocal8Bit(argv[3]));
    if (argc == 5 && QByteArray(argv[1]) == "--restore-child")
        return restoreInChild(
            QString::fromLocal8Bit(argv[2]), QString::fromLocal8Bit(argv[3]), QString::fromLocal8Bit(argv[4]));
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    DatabaseHelper::instance().closeAndReset();
    DatabaseHelper::waitForBackgroundWork();
    return 0;
}
