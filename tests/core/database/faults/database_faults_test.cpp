// The database under faults: a process killed at random points of its postings leaves a
// database that passes its integrity check and holds only whole postings; a full database
// or a failing disk refuses a posting with a plain sentence and keeps everything saved before.
#include "database_test_support.h"

#include "core/database/database_rows.h"

#include <QtCore/QProcess>
#include <QtCore/QRandomGenerator>
#include <QtCore/QThread>

#include <sqlite3.h>

#include <atomic>

#include <cstdio>

namespace tarvello::test {
namespace {

const double kOpeningStock = 100000;

// A VFS over the default one whose writes fail with a disk error while `failing` is set.
namespace failing_vfs {

std::atomic<bool> failing { false };
sqlite3_vfs *real = nullptr;
sqlite3_vfs vfs;
sqlite3_io_methods methods;

struct File
{
    sqlite3_file base;
    sqlite3_file *inner() { return reinterpret_cast<sqlite3_file *>(this + 1); }
};

File *cast(sqlite3_file *file)
{
    return reinterpret_cast<File *>(file);
}

int open(sqlite3_vfs *, const char *name, sqlite3_file *file, int flags, int *outFlags)
{
    File *f = cast(file);
    const int rc = real->xOpen(real, name, f->inner(), flags, outFlags);
    f->base.pMethods = f->inner()->pMethods ? &methods : nullptr;
    if (f->inner()->pMethods && methods.iVersion == 0) {
        methods = *f->inner()->pMethods;
        methods.xClose = [](sqlite3_file *x) { return cast(x)->inner()->pMethods->xClose(cast(x)->inner()); };
        methods.xRead = [](sqlite3_file *x, void *b, int n, sqlite3_int64 o) {
            return cast(x)->inner()->pMethods->xRead(cast(x)->inner(), b, n, o);
        };
        methods.xWrite = [](sqlite3_file *x, const void *b, int n, sqlite3_int64 o) {
            return failing ? SQLITE_IOERR_WRITE : cast(x)->inner()->pMethods->xWrite(cast(x)->inner(), b, n, o);
        };
        methods.xTruncate = [](sqlite3_file *x, sqlite3_int64 s) {
            return cast(x)->inner()->pMethods->xTruncate(cast(x)->inner(), s);
        };
        methods.xSync = [](sqlite3_file *x, int fl) { return cast(x)->inner()->pMethods->xSync(cast(x)->inner(), fl); };
        methods.xFileSize = [](sqlite3_file *x, sqlite3_int64 *s) {
            return cast(x)->inner()->pMethods->xFileSize(cast(x)->inner(), s);
        };
        methods.xLock = [](sqlite3_file *x, int l) { return cast(x)->inner()->pMethods->xLock(cast(x)->inner(), l); };
        methods.xUnlock
            = [](sqlite3_file *x, int l) { return cast(x)->inner()->pMethods->xUnlock(cast(x)->inner(), l); };
        methods.xCheckReservedLock = [](sqlite3_file *x, int *r) {
            return cast(x)->inner()->pMethods->xCheckReservedLock(cast(x)->inner(), r);
        };
        methods.xFileControl = [](sqlite3_file *x, int op, void *a) {
            return cast(x)->inner()->pMethods->xFileControl(cast(x)->inner(), op, a);
        };
        methods.xSectorSize = [](sqlite3_file *x) { return cast(x)->inner()->pMethods->xSectorSize(cast(x)->inner()); };
        methods.xDeviceCharacteristics
            = [](sqlite3_file *x) { return cast(x)->inner()->pMethods->xDeviceCharacteristics(cast(x)->inner()); };
        methods.xShmMap = [](sqlite3_file *x, int r, int sz, int e, void volatile **p) {
            return cast(x)->inner()->pMethods->xShmMap(cast(x)->inner(), r, sz, e, p);
        };
        methods.xShmLock = [](sqlite3_file *x, int o, int n, int fl) {
            return cast(x)->inner()->pMethods->xShmLock(cast(x)->inner(), o, n, fl);
        };
        methods.xShmBarrier = [](sqlite3_file *x) { cast(x)->inner()->pMethods->xShmBarrier(cast(x)->inner()); };
        methods.xShmUnmap
            = [](sqlite3_file *x, int d) { return cast(x)->inner()->pMethods->xShmUnmap(cast(x)->inner(), d); };
        methods.xFetch = [](sqlite3_file *x, sqlite3_int64 o, int n, void **p) {
            return cast(x)->inner()->pMethods->xFetch(cast(x)->inner(), o, n, p);
        };
        methods.xUnfetch = [](sqlite3_file *x, sqlite3_int64 o, void *p) {
            return cast(x)->inner()->pMethods->xUnfetch(cast(x)->inner(), o, p);
        };
    }
    return rc;
}

// Registers the VFS as the default for connections opened from now on.
void install()
{
    if (real)
        return;
    real = sqlite3_vfs_find(nullptr);
    vfs = *real;
    vfs.zName = "tarvello_failing";
    vfs.szOsFile = int(sizeof(File)) + real->szOsFile;
    vfs.xOpen = open;
    vfs.pNext = nullptr;
    sqlite3_vfs_register(&vfs, 1);
}

void uninstall()
{
    if (!real)
        return;
    sqlite3_vfs_unregister(&vfs);
    sqlite3_vfs_register(real, 1);
    real = nullptr;
}

} // namespace failing_vfs

class DatabaseFaultsTest : public DatabaseTest
{
protected:
    void seed()
    {
        auto database = db();
        database->exec(QStringLiteral("INSERT INTO contacts (id, name, type, phone, created_at) "
                                      "VALUES ('s1', 'Mehta', 'vendor', '98', 'x')"));
        for (int n = 0; n < 5; ++n)
            database->execute(QStringLiteral("INSERT INTO products (id, name, unit, current_stock, purchase_price, "
                                             "created_at) VALUES (?, ?, 'pcs', ?, 40, 'x')"),
                { QStringLiteral("p%1").arg(n), QStringLiteral("Item %1").arg(n), kOpeningStock });
    }

    QString text(const QString &sql) { return db()->scalar(sql).toString(); }

    // Every stored posting is whole: each invoice and bill holds the lines its notes
    // announce and a stock movement per line, payments add up to what is paid, and
    // stock is the opening stock plus what was bought minus what was sold.
    void expectOnlyWholePostings()
    {
        EXPECT_EQ(text(QStringLiteral("PRAGMA integrity_check")), QStringLiteral("ok"));
        EXPECT_EQ(text(QStringLiteral(
                      "SELECT group_concat(id) FROM invoices i WHERE CAST(notes AS INTEGER) != "
                      "(SELECT COUNT(*) FROM invoice_items WHERE invoice_id = i.id) OR CAST(notes AS INTEGER) != "
                      "(SELECT COUNT(*) FROM stock_movements WHERE reference_id = i.id AND type = 'sale')")),
            QString());
        EXPECT_EQ(text(QStringLiteral(
                      "SELECT group_concat(id) FROM invoices i WHERE ABS(paid_amount - "
                      "(SELECT COALESCE(SUM(amount), 0) FROM invoice_payments WHERE invoice_id = i.id)) > 0.001")),
            QString());
        EXPECT_EQ(text(QStringLiteral(
                      "SELECT group_concat(id) FROM purchases p WHERE CAST(notes AS INTEGER) != "
                      "(SELECT COUNT(*) FROM purchase_items WHERE purchase_id = p.id) OR CAST(notes AS INTEGER) != "
                      "(SELECT COUNT(*) FROM stock_movements WHERE reference_id = p.id AND type = 'purchase')")),
            QString());
        EXPECT_EQ(db()->scalar(QStringLiteral("SELECT COUNT(*) FROM invoice_items WHERE invoice_id NOT IN "
                                              "(SELECT id FROM invoices)"))
                      .toInt(),
            0);
        EXPECT_EQ(db()->scalar(QStringLiteral("SELECT COUNT(*) FROM stock_movements WHERE reference_id NOT IN "
                                              "(SELECT id FROM invoices UNION SELECT id FROM purchases)"))
                      .toInt(),
            0);
        EXPECT_EQ(
            text(QStringLiteral(
                "SELECT group_concat(id) FROM products p WHERE ABS(current_stock - (? "
                "+ (SELECT COALESCE(SUM(stock_quantity), 0) FROM purchase_items WHERE product_id = p.id) "
                "- (SELECT COALESCE(SUM(stock_quantity), 0) FROM invoice_items WHERE product_id = p.id))) > 0.001")
                     .replace(QLatin1Char('?'), QString::number(kOpeningStock))),
            QString());
    }

    bool exists(const QString &id)
    {
        return db()
            ->scalar(QStringLiteral("SELECT 1 FROM invoices WHERE id = ?1 UNION ALL "
                                    "SELECT 1 FROM purchases WHERE id = ?1 UNION ALL "
                                    "SELECT 1 FROM invoice_payments WHERE note = ?1"),
                { id })
            .isValid();
    }
};

int configuredRuns()
{
    bool ok = false;
    const int runs = qEnvironmentVariableIntValue("TARVELLO_FAULT_RUNS", &ok);
    return ok && runs > 0 ? runs : 50;
}

TEST_F(DatabaseFaultsTest, WriterKilledAtRandomPointsLeavesOnlyWholePostings)
{
    seed();
    helper().closeAndReset();
    QRandomGenerator random(20260401);
    const int runs = configuredRuns();
    int done = 0;
    int committed = 0;
    for (; done < runs; ++done) {
        QProcess child;
        child.start(QStringLiteral(TARVELLO_FAULTS_CHILD), { localBase(), roamingBase(), QString::number(done) });
        ASSERT_TRUE(child.waitForStarted());
        QByteArray output;
        while (!output.contains("ready\n") && child.waitForReadyRead(15000))
            output += child.readAllStandardOutput();
        ASSERT_TRUE(output.contains("ready\n")) << child.readAllStandardError().constData();
        // A random point of the posting loop: from at once to a few dozen postings in.
        QThread::usleep(random.bounded(40000));
        child.kill(); // SIGKILL
        child.waitForFinished();
        output += child.readAllStandardOutput();

        QList<QByteArray> lines = output.split('\n');
        lines.removeAll(QByteArray());
        lines.removeAll(QByteArray("ready"));
        committed += int(lines.size());
        auto database = db();
        // The last posting the child reported as done is stored.
        if (!lines.isEmpty()) {
            EXPECT_TRUE(exists(QString::fromLatin1(lines.last()))) << "run " << done;
        }
        expectOnlyWholePostings();
        helper().closeAndReset();
        if (HasFailure())
            break;
    }
    std::printf("kill runs: %d, postings committed: %d\n", done, committed);
    RecordProperty("kill_runs", done);
    RecordProperty("postings_committed", committed);
    EXPECT_GT(committed, 0);
}

TEST_F(DatabaseFaultsTest, FullDatabaseRefusesThePostingAndKeepsWhatWasSaved)
{
    seed();
    auto database = db();
    JsonMap line = JsonMap::object();
    line["product_id"] = "p0";
    line["quantity"] = 1.0;
    line["unit"] = "pcs";
    line["unit_price"] = 100.0;
    line["total"] = 100.0;
    auto sale = [&](const QString &id, int lines) {
        JsonMap header = JsonMap::object();
        header["id"] = id.toStdString();
        header["invoice_number"] = "INV-" + id.toStdString();
        header["date"] = "2026-04-01T10:00:00.000";
        header["customer_name"] = "Walk-in Customer";
        header["total_amount"] = 100.0 * lines;
        header["paid_amount"] = 100.0 * lines;
        header["status"] = "paid";
        header["notes"] = std::to_string(lines);
        header["created_at"] = "2026-04-01T10:00:00.000";
        helper().insertInvoice(header, std::vector<JsonMap>(size_t(lines), line));
    };
    sale(QStringLiteral("saved"), 2);
    const QString before = dumpDatabase(*database);

    // No room for another page: a sale of many lines cannot be written.
    const int pages = database->scalar(QStringLiteral("PRAGMA page_count")).toInt();
    database->exec(QStringLiteral("PRAGMA max_page_count = %1").arg(pages));
    try {
        sale(QStringLiteral("big"), 400);
        FAIL() << "a sale that does not fit was saved";
    } catch (const std::runtime_error &error) {
        const QString message = QString::fromUtf8(error.what());
        EXPECT_EQ(message,
            QStringLiteral("There is no room left to save this: the disk or the data file is full. "
                           "Nothing of this entry was saved; free some disk space and try again."));
    }
    EXPECT_EQ(dumpDatabase(*database), before);
    expectOnlyWholePostings();

    // Once there is room again the same sale goes through.
    database->exec(QStringLiteral("PRAGMA max_page_count = 1073741823"));
    sale(QStringLiteral("big"), 400);
    EXPECT_EQ(db()->scalar(QStringLiteral("SELECT COUNT(*) FROM invoice_items WHERE invoice_id = 'big'")).toInt(), 400);
    expectOnlyWholePostings();
    helper().closeAndReset();
    expectOnlyWholePostings();
    EXPECT_EQ(db()->scalar(QStringLiteral("SELECT COUNT(*) FROM invoices")).toInt(), 2);
}

TEST_F(DatabaseFaultsTest, DiskErrorRefusesThePostingAndKeepsWhatWasSaved)
{
    failing_vfs::install();
    helper().closeAndReset();
    seed();
    auto database = db();
    EXPECT_STREQ(sqlite3_vfs_find(nullptr)->zName, "tarvello_failing");
    JsonMap line = JsonMap::object();
    line["product_id"] = "p1";
    line["quantity"] = 2.0;
    line["unit"] = "pcs";
    line["unit_price"] = 100.0;
    line["total"] = 200.0;
    JsonMap header = JsonMap::object();
    header["id"] = "failed";
    header["invoice_number"] = "INV-failed";
    header["date"] = "2026-04-01T10:00:00.000";
    header["customer_name"] = "Walk-in Customer";
    header["total_amount"] = 200.0;
    header["paid_amount"] = 200.0;
    header["status"] = "paid";
    header["notes"] = "1";
    header["created_at"] = "2026-04-01T10:00:00.000";
    const QString before = dumpDatabase(*database);

    failing_vfs::failing = true;
    try {
        helper().insertInvoice(header, { line });
        ADD_FAILURE() << "a sale was reported saved although nothing could be written";
    } catch (const std::runtime_error &error) {
        EXPECT_EQ(QString::fromUtf8(error.what()),
            QStringLiteral("The data file could not be read or written because of a disk error. "
                           "Nothing of this entry was saved; check the disk and try again."));
    }
    failing_vfs::failing = false;
    EXPECT_EQ(dumpDatabase(*database), before);

    helper().insertInvoice(header, { line });
    // The shadow-vault copy a posting starts still opens files through the
    // failing file layer; let it finish before that layer goes away.
    DatabaseHelper::waitForBackgroundWork();
    helper().closeAndReset();
    failing_vfs::uninstall();
    expectOnlyWholePostings();
    EXPECT_DOUBLE_EQ(db()->scalar(QStringLiteral("SELECT current_stock FROM products WHERE id = 'p1'")).toDouble(),
        kOpeningStock - 2);
}

} // namespace
} // namespace tarvello::test
