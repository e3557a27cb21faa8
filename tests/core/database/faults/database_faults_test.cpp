// The database under faults: a process killed at random points of its postings leaves a
// database that passes its integrity check and holds only whole postings; a full database
// or a failing disk refuses a posting with a plain sentence and keeps everything saved before.
#include "database_test_support.h"
#include "failing_vfs.h"

#include "core/database/database_rows.h"

#include <QtCore/QProcess>
#include <QtCore/QRandomGenerator>
#include <QtCore/QThread>

#include <sqlite3.h>

#include <nlohmann/json.hpp>

#include <atomic>

#include <cstdio>

namespace tarvello::test {
namespace {

// Breaks postings in three ways (a killed child process, a database that cannot grow, failing
// writes) and judges what is stored with one shared set of SQL checks. The fixture seeds products
// with a known opening stock, and the checks rely on a header's notes holding its number of lines,
// so a missing row shows up without knowing which postings ran. The kill test reads the ids its
// child prints, while the other two post through the helper and compare a dump taken before the
// failure with one taken after it. Seeding has to come before the postings, since the stock check
// starts from the seeded amount.
const double kOpeningStock = 100000;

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

    // A NULL result comes back as an empty string. The checks below build on this: group_concat
    // over no rows is NULL, so an empty text means no offenders, and a failure prints the
    // offending ids.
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
        // Amounts are summed as floating point, so a difference up to 0.001 counts as equal.
        EXPECT_EQ(text(QStringLiteral(
                      "SELECT group_concat(id) FROM invoices i WHERE ABS(paid_amount - "
                      "(SELECT COALESCE(SUM(amount), 0) FROM invoice_payments WHERE invoice_id = i.id)) > 0.001")),
            QString());
        EXPECT_EQ(text(QStringLiteral(
                      "SELECT group_concat(id) FROM purchases p WHERE CAST(notes AS INTEGER) != "
                      "(SELECT COUNT(*) FROM purchase_items WHERE purchase_id = p.id) OR CAST(notes AS INTEGER) != "
                      "(SELECT COUNT(*) FROM stock_movements WHERE reference_id = p.id AND type = 'purchase')")),
            QString());
        // The checks above start from a header and cannot see lines whose header is gone; this one
        // and the next look from the other side.
        EXPECT_EQ(db()->scalar(QStringLiteral("SELECT COUNT(*) FROM invoice_items WHERE invoice_id NOT IN "
                                              "(SELECT id FROM invoices)"))
                      .toInt(),
            0);
        EXPECT_EQ(db()->scalar(QStringLiteral("SELECT COUNT(*) FROM stock_movements WHERE reference_id NOT IN "
                                              "(SELECT id FROM invoices UNION SELECT id FROM purchases)"))
                      .toInt(),
            0);
        // text() takes no bound values, so the opening stock is written into the SQL in place of
        // the question mark. A product with 2 sold and none bought must hold 100000 + 0 - 2 =
        // 99998.
        EXPECT_EQ(
            text(QStringLiteral(
                "SELECT group_concat(id) FROM products p WHERE ABS(current_stock - (? "
                "+ (SELECT COALESCE(SUM(stock_quantity), 0) FROM purchase_items WHERE product_id = p.id) "
                "- (SELECT COALESCE(SUM(stock_quantity), 0) FROM invoice_items WHERE product_id = p.id))) > 0.001")
                     .replace(QLatin1Char('?'), QString::number(kOpeningStock))),
            QString());
    }

    // The id may name an invoice, a purchase or the note of a payment, so all three tables are
    // asked with the one bound value; no row at all gives an invalid value.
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

// An unset variable, a text that is no number, zero and negative values all fall back to 50 runs.
int configuredRuns()
{
    bool ok = false;
    const int runs = qEnvironmentVariableIntValue("TARVELLO_FAULT_RUNS", &ok);
    return ok && runs > 0 ? runs : 50;
}

TEST_F(DatabaseFaultsTest, WriterKilledAtRandomPointsLeavesOnlyWholePostings)
{
    seed();
    // Give up this process's own connection before a child starts writing to the same files.
    helper().closeAndReset();
    // The fixed seed repeats the same delays on every run of the test; where a kill lands still
    // depends on how fast the child gets on.
    QRandomGenerator random(20260401);
    const int runs = configuredRuns();
    int done = 0;
    int committed = 0;
    for (; done < runs; ++done) {
        QProcess child;
        child.start(QStringLiteral(TARVELLO_FAULTS_CHILD), { localBase(), roamingBase(), QString::number(done) });
        ASSERT_TRUE(child.waitForStarted());
        QByteArray output;
        // Output is gathered rather than dropped, because ids may arrive in the same read as the
        // ready line. The loop gives up once 15 seconds pass without new output.
        while (!output.contains("ready\n") && child.waitForReadyRead(15000))
            output += child.readAllStandardOutput();
        ASSERT_TRUE(output.contains("ready\n")) << child.readAllStandardError().constData();
        // A random point of the posting loop: from at once to a few dozen postings in.
        QThread::usleep(random.bounded(40000));
        child.kill(); // SIGKILL
        child.waitForFinished();
        // Ids printed just before the kill can still be waiting in the pipe, so read once more
        // after the process has ended.
        output += child.readAllStandardOutput();

        QList<QByteArray> lines = output.split('\n');
        // For "ready\na\nb\n" the split gives ready, a, b and an empty piece; dropping the first
        // and the last kind leaves 2 reported postings.
        lines.removeAll(QByteArray());
        lines.removeAll(QByteArray("ready"));
        committed += int(lines.size());
        auto database = db();
        // The last posting the child reported as done is stored.
        if (!lines.isEmpty()) {
            // This holds in one direction only: a posting may be stored without its id having been
            // printed, when the kill falls between the commit and the output.
            EXPECT_TRUE(exists(QString::fromLatin1(lines.last()))) << "run " << done;
        }
        expectOnlyWholePostings();
        helper().closeAndReset();
        // Stop at the first bad run, before another child writes over the state it left. The break
        // skips the increment, so the printed count is then the number of that run.
        if (HasFailure())
            break;
    }
    std::printf("kill runs: %d, postings committed: %d\n", done, committed);
    RecordProperty("kill_runs", done);
    RecordProperty("postings_committed", committed);
    // If every kill came before the first commit, the checks above would have had nothing to
    // prove.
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
    // Builds a fully paid sale of equal lines at 100 each: 400 lines make a total of 40000. The
    // line count goes into notes, where the checks look for it.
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
    // With the limit at the current page count the file cannot grow, though free space inside
    // existing pages stays usable; hence the 400 lines. SQLite keeps this limit per connection,
    // not in the file.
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
    // Using the same id again also shows that the refused attempt left no invoice behind under it.
    sale(QStringLiteral("big"), 400);
    EXPECT_EQ(db()->scalar(QStringLiteral("SELECT COUNT(*) FROM invoice_items WHERE invoice_id = 'big'")).toInt(), 400);
    expectOnlyWholePostings();
    // Repeat the checks on a newly opened database, so that they read what reached the file.
    helper().closeAndReset();
    expectOnlyWholePostings();
    EXPECT_EQ(db()->scalar(QStringLiteral("SELECT COUNT(*) FROM invoices")).toInt(), 2);
}

TEST_F(DatabaseFaultsTest, DiskErrorRefusesThePostingAndKeepsWhatWasSaved)
{
    failing_vfs::install();
    // A connection keeps the file layer it was opened with, so the database must be reopened after
    // the install.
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
        // Records the failure without leaving the test, so the lines below still switch the fault
        // off and remove the layer.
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
    // Close before uninstalling: the layer's open function calls through a pointer that uninstall
    // sets to null, so a connection still using it could not open another file.
    helper().closeAndReset();
    failing_vfs::uninstall();
    expectOnlyWholePostings();
    // Only the second attempt may count: 100000 - 2 = 99998, whereas a stock change left by the
    // refused sale would give 99996.
    EXPECT_DOUBLE_EQ(db()->scalar(QStringLiteral("SELECT current_stock FROM products WHERE id = 'p1'")).toDouble(),
        kOpeningStock - 2);
}

} // namespace
} // namespace tarvello::test
