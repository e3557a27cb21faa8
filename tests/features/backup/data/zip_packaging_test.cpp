// Packing the business database into the backup file.
#include "backup_test_support.h"

#include "core/database/database_errors.h"
#include "features/backup/data/backup_snapshot.h"
#include "features/backup/data/zip_packaging_service.h"

#include <QtCore/QCryptographicHash>
#include <QtCore/QFile>
#include <QtCore/QThread>

#include <gtest/gtest.h>
#include <zip.h>

#include <atomic>
#include <map>
#include <string>
#include <thread>

using namespace tarvello;
using namespace tarvello::test;

namespace {

// The order counts: the names are compared as a list, and the payload digest runs over the entries
// after the first in this order.
const QStringList kEntries = {
    QStringLiteral("metadata.json"),
    QStringLiteral("items.json"),
    QStringLiteral("sales.json"),
    QStringLiteral("parties.json"),
    QStringLiteral("ledger_entries.json"),
    QStringLiteral("expenses.json"),
    QStringLiteral("business_info.json"),
    QStringLiteral("batches.json"),
    QStringLiteral("doctors.json"),
    QStringLiteral("stock_movements.json"),
};

// A failed open marks the test as failed but does not end it, because the fatal form cannot be
// used in a function that returns a value. The caller then gets empty bytes.
QByteArray readFile(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        ADD_FAILURE() << "cannot read " << path.toStdString();
    return file.readAll();
}

// The compression method of every member, in order.
QList<int> methodsOf(const QByteArray &zipBytes)
{
    QList<int> methods;
    zip_error_t error;
    zip_error_init(&error);
    // The 0 tells libzip not to free the buffer. It reads straight from `zipBytes`, which
    // therefore has to stay alive until the archive is discarded.
    zip_source_t *source = zip_source_buffer_create(zipBytes.constData(), zip_uint64_t(zipBytes.size()), 0, &error);
    zip_t *archive = zip_open_from_source(source, ZIP_RDONLY, &error);
    // If the archive did not open, the loop is skipped and the list stays empty, so a comparison
    // with the expected methods fails.
    for (zip_int64_t i = 0; archive && i < zip_get_num_entries(archive, 0); ++i) {
        zip_stat_t stat;
        zip_stat_index(archive, zip_uint64_t(i), 0, &stat);
        methods << int(stat.comp_method);
    }
    // Discarding closes the archive without trying to write anything back.
    if (archive)
        zip_discard(archive);
    zip_error_fini(&error);
    return methods;
}

// What every backup file promises about itself: the digest of its payload, and counts
// that match its arrays and the packer's result.
void expectSelfConsistent(const UnpackedBackup &file, const PackagedBackupResult &result)
{
    // A fatal failure leaves this helper only; the calling test goes on with its next line.
    ASSERT_EQ(file.names, kEntries);
    // The digest covers the unpacked bytes of the entries, joined without separators.
    // `metadata.json` is left out because it carries the digest and could not contain a hash of
    // itself.
    QCryptographicHash digest(QCryptographicHash::Sha256);
    for (const QString &name : kEntries.mid(1))
        digest.addData(file.texts.value(name));
    const JsonMap metadata = file.json(QStringLiteral("metadata.json"));
    EXPECT_EQ(metadata["payload_sha256"], digest.result().toHex().toStdString());
    // This second digest covers the finished archive, so it can be given only in the result and
    // not inside the file.
    EXPECT_EQ(result.zipSha256, QCryptographicHash::hash(result.zipBytes, QCryptographicHash::Sha256).toHex());
    EXPECT_EQ(metadata["total_records"], metadata["record_counts"]);
    const JsonMap &counts = metadata["record_counts"];
    // Eight counts for ten entries: `metadata.json` and `business_info.json` are objects, not
    // lists of records. Each count's key is the entry's name without `.json`, which the loop uses
    // to find the array.
    ASSERT_EQ(counts.size(), 8u);
    ASSERT_EQ(result.recordCounts.size(), 8);
    // `i` walks the result's list beside the metadata keys, so the two must agree in order as well
    // as in content.
    int i = 0;
    for (const auto &[key, count] : counts.items()) {
        EXPECT_EQ(result.recordCounts.at(i).first.toStdString(), key);
        EXPECT_EQ(result.recordCounts.at(i).second, count.get<qint64>());
        EXPECT_EQ(file.json(QString::fromStdString(key) + QStringLiteral(".json")).size(), count.get<std::size_t>())
            << key;
        ++i;
    }
}

class ZipPackagingTest : public BackupTest
{
protected:
    // The golden shop; `withoutComplianceRecords` packs a file from before the compliance
    // records existed.
    void seedGoldenShop(bool withoutComplianceRecords = true)
    {
        // The first script shapes the file before the database service opens it; the rows go in
        // through the opened database afterwards. Changing the order would put rows into tables
        // that may not be there yet.
        seedFileBeforeOpen(QString::fromUtf8(readFile(dataPath(QStringLiteral("golden/seed.sql")))));
        runScript(QString::fromUtf8(readFile(dataPath(QStringLiteral("golden/rows.sql")))));
        // Dropped last, because opening the file creates the tables it lacks.
        if (withoutComplianceRecords)
            runScript(QStringLiteral("DROP TABLE compliance_invoice_records"));
    }
};

} // namespace

TEST_F(ZipPackagingTest, GoldenFile)
{
    seedGoldenShop();
    const PackagedBackupResult result = pack();
    const UnpackedBackup file(result.zipBytes);
    ASSERT_EQ(file.names, kEntries);
    // One method for each of the ten entries, all deflated. An entry that was merely stored would
    // unpack to the same text and go unnoticed in the comparisons below.
    EXPECT_EQ(methodsOf(result.zipBytes), QList<int>(10, ZIP_CM_DEFLATE));
    // TARVELLO_UPDATE_GOLDEN=1 rewrites the folder; review every change before committing it.
    const bool update = qEnvironmentVariableIsSet("TARVELLO_UPDATE_GOLDEN");
    for (const QString &name : kEntries) {
        const QString path = dataPath(QStringLiteral("golden/") + name);
        if (update) {
            // `out` is closed at the end of this block, so the new text is on disk before the
            // comparison reads the same path.
            QFile out(path);
            ASSERT_TRUE(out.open(QIODevice::WriteOnly));
            out.write(file.texts.value(name));
        }
        // Compares bytes, not parsed JSON, so a change in key order, spacing or the way a number
        // is spelled shows up too.
        EXPECT_EQ(file.texts.value(name), readFile(path)) << name.toStdString();
    }
    expectSelfConsistent(file, result);
}

TEST_F(ZipPackagingTest, AnEmptyDatabaseGivesAValidFile)
{
    const PackagedBackupResult result = pack();
    const UnpackedBackup file(result.zipBytes);
    expectSelfConsistent(file, result);
    for (const QString &name : kEntries.mid(1)) {
        // `business_info.json` is an object and has content even without any rows, so it is
        // checked by its keys below.
        if (name != QLatin1String("business_info.json")) {
            EXPECT_EQ(file.texts.value(name), QByteArray("[]")) << name.toStdString();
        }
    }
    // The names and the currency are fallbacks made while packing. `all_settings` stays empty, so
    // a fallback is not passed off as a setting the shop had stored.
    const JsonMap info = file.json(QStringLiteral("business_info.json"));
    EXPECT_EQ(info["shop_name"], "Tarvello Store");
    EXPECT_EQ(info["owner_name"], "Store Owner");
    EXPECT_EQ(info["currency"], "INR");
    EXPECT_EQ(info["all_settings"], JsonMap::object());
    for (const auto &count : result.recordCounts)
        EXPECT_EQ(count.second, 0);
}

// Opens the archive with a reader from outside this code base, so a mistake that the packer and
// the C++ unpacking helper had in common would still be found.
TEST_F(ZipPackagingTest, PythonZipfileAndJsonOpenEveryEntry)
{
    seedGoldenShop();
    const PackagedBackupResult result = pack();
    const QString path = tempPath(QStringLiteral("backup.zip"));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(result.zipBytes);
    // Closed before the script starts, as bytes still buffered in this process would be missing
    // for Python.
    file.close();
    const QString script = QString::fromUtf8(readFile(dataPath(QStringLiteral("read_backup.py"))));
    // The test clock stands at 2026-04-01 10:00:00 local time.
    EXPECT_EQ(runPython(script,
                  { path, QStringLiteral("2026"), QStringLiteral("4"), QStringLiteral("1"), QStringLiteral("10"),
                      QStringLiteral("0"), QStringLiteral("0") }),
        QStringLiteral("ok 20"));
}

TEST_F(ZipPackagingTest, NumberColumnsHoldingTextNeverStopTheBackup)
{
    // An older file whose number columns took any value.
    seedFileBeforeOpen(QStringLiteral(
        "CREATE TABLE products (id TEXT PRIMARY KEY, name TEXT NOT NULL, barcode TEXT, selling_price, mrp, "
        "min_stock, created_at TEXT NOT NULL)"));
    // The three number columns of `products` have no declared type, so SQLite keeps what it is
    // given; a REAL column would turn '12.50' into 12.5 on insert. 'two' and '1,200' stay text in
    // whatever column they go to, since they cannot be converted without loss. The first product's
    // values can be read as numbers and the second's cannot.
    runScript(QStringLiteral(
        "INSERT INTO products (id, name, barcode, selling_price, mrp, min_stock, created_at) VALUES "
        "('p-1', 'Pen', '111', '12.50', ' 7 ', 3, '2026-01-01T00:00:00.000'), "
        "('p-2', 'Ink', '222', 'abc', X'01', 'ten', '2026-01-01T00:00:00.000');"
        "INSERT INTO invoices (id, invoice_number, date, status, subtotal_basis_version, total_amount, created_at) "
        "VALUES ('s-1', 'INV-1', '2026-04-01', 'paid', 'two', '1,200', '2026-04-01')"));

    const PackagedBackupResult result = pack();
    const UnpackedBackup file(result.zipBytes);
    const JsonMap items = file.json(QStringLiteral("items.json"));
    ASSERT_EQ(items.size(), 2u);
    // Text that reads as a number gives the number under the file's key, and the original spelling
    // is kept beside it in `stored`.
    EXPECT_EQ(items[0]["s_price"], 12.5);
    EXPECT_EQ(items[0]["mrp"], 7.0);
    EXPECT_EQ(items[0]["stored"]["selling_price"], "12.50") << "what was stored comes back";
    // Text that is no number gives 0.0 under the key instead of an error, and `stored` holds what
    // was really there.
    EXPECT_EQ(items[1]["s_price"], 0.0);
    // The comparison above would also accept an integer 0, so the type is checked separately: a
    // price key must stay a real.
    EXPECT_TRUE(items[1]["s_price"].is_number_float());
    EXPECT_EQ(items[1]["stored"]["selling_price"], "abc");
    EXPECT_EQ(items[1]["mrp"], 0.0);
    // The blob X'01' is kept as base64, in the same form as blobs have in raw rows.
    EXPECT_EQ(items[1]["stored"]["mrp"], JsonMap({ { "base64", "AQ==" } }));
    EXPECT_EQ(items[1]["min_qty"], 0.0);
    EXPECT_EQ(items[1]["stored"]["min_stock"], "ten");
    const JsonMap sale = file.json(QStringLiteral("sales.json"))[0];
    // The fallback depends on the column: an unreadable version gives 1, while an unreadable
    // amount gives 0.
    EXPECT_EQ(sale["subtotal_basis_version"], 1);
    EXPECT_EQ(sale["stored"]["subtotal_basis_version"], "two");
    EXPECT_EQ(sale["total"], 0.0);
    EXPECT_EQ(sale["stored"]["total_amount"], "1,200");
}

TEST_F(ZipPackagingTest, TablesAnOlderFileLacksPackAsEmpty)
{
    seedGoldenShop(false);
    // Dropped after opening, so the tables are really absent when the packing looks for them. The
    // tables with the purchase lines stay, which is what the empty line arrays below depend on.
    runScript(QStringLiteral("DROP TABLE doctors; DROP TABLE product_batches; DROP TABLE stock_movements; "
                             "DROP TABLE purchases; DROP TABLE purchase_returns; DROP TABLE stock_transactions"));
    const PackagedBackupResult result = pack();
    const UnpackedBackup file(result.zipBytes);
    // The counts have to hold here as well: a missing table counts 0 and its entry is still an
    // array.
    expectSelfConsistent(file, result);
    for (const char *name : { "doctors.json", "batches.json", "stock_movements.json" })
        EXPECT_EQ(file.texts.value(QString::fromLatin1(name)), QByteArray("[]")) << name;
    const JsonMap info = file.json(QStringLiteral("business_info.json"));
    // The lines go with their head: without purchases, their lines are not read either.
    EXPECT_EQ(info["purchases"], JsonMap::array());
    EXPECT_EQ(info["purchase_items"], JsonMap::array());
    EXPECT_EQ(info["purchase_returns"], JsonMap::array());
    EXPECT_EQ(info["purchase_return_items"], JsonMap::array());
    EXPECT_EQ(info["raw_tables"]["stock_transactions"], JsonMap::array());
    // Tables that are present keep their rows; a missing neighbour must not empty them.
    EXPECT_EQ(info["invoice_payments"].size(), 1u);
    EXPECT_EQ(info["inventory_transactions"].size(), 1u);
    EXPECT_EQ(result.count(u"doctors"), 0);
    EXPECT_EQ(result.count(u"sales"), 5);
}

TEST_F(ZipPackagingTest, ATableTheFileCannotDoWithoutFailsThePacking)
{
    // Unlike the tables in the test above, these must not be packed as empty: a backup made
    // without them would look like that of a shop with no sales or no products.
    for (const char *table :
        { "products", "contacts", "invoices", "invoice_items", "expenses", "expense_categories", "settings" }) {
        runScript(QStringLiteral("DROP TABLE ") + QString::fromLatin1(table));
        EXPECT_THROW(pack(), sqlite::SqliteError) << table;
        // The next open puts the table back.
        helper().closeAndReset();
    }
}

TEST_F(ZipPackagingTest, AnotherAccountsBooksCarryThatAccountsId)
{
    // Signed in before packing, so the id in the metadata has to come from the account whose books
    // are open.
    signIn(QStringLiteral("uid-7"));
    const UnpackedBackup file(pack().zipBytes);
    EXPECT_EQ(file.json(QStringLiteral("metadata.json"))["shop_id"], "uid-7");
}

// Sales posted by another thread while the packing runs never show up half: the file is
// one moment of the books.
TEST_F(ZipPackagingTest, SalesPostedDuringThePackingAreWhollyInOrWhollyOut)
{
    runScript(QStringLiteral(
        "INSERT INTO products (id, name, current_stock, selling_price, created_at) VALUES "
        "('p-1', 'Pen', 100, 10, '2026-01-01T00:00:00.000'), ('p-2', 'Ink', 100, 20, '2026-01-01T00:00:00.000')"));
    int posted = 0;
    // Posts one whole sale. `posted` is captured by reference and needs no lock although other
    // threads run this: each such thread is joined before anything else touches the number.
    const auto postSale = [&] {
        const QString id = QStringLiteral("s-%1").arg(++posted);
        JsonMap sale = JsonMap::object();
        sale["id"] = id.toStdString();
        sale["invoice_number"] = "INV-" + id.toStdString();
        sale["date"] = "2026-04-01T10:00:00.000";
        sale["created_at"] = "2026-04-01T10:00:00.000";
        sale["customer_name"] = QStringLiteral("Customer %1").arg(posted).toStdString(); // a new party each time
        sale["total_amount"] = 30.0;
        sale["paid_amount"] = 30.0;
        sale["status"] = "paid";
        sale["payment_method"] = "Cash";
        std::vector<JsonMap> lines;
        // One piece of each product per sale, so a sale takes one from both stocks and leaves two
        // stock movements. The checks at the end count on these numbers.
        for (const char *product : { "p-1", "p-2" }) {
            JsonMap line = JsonMap::object();
            line["product_id"] = product;
            line["quantity"] = 1.0;
            line["unit"] = "pcs";
            line["unit_price"] = 10.0;
            line["total"] = 10.0;
            lines.push_back(line);
        }
        helper().insertInvoice(sale, lines);
    };
    // These two sales are the ones the file should contain. Everything posted from the hook comes
    // after the packing has begun.
    postSale();
    postSale();

    QSet<QThread *> packingThreads;
    ZipPackagingService service(helper());
    // The hook runs at the table reads, on the packing thread. The set of threads it fills is
    // looked at only after the future has finished.
    service.setReadHookForTesting([&](const QString &) {
        packingThreads.insert(QThread::currentThread());
        // From a thread of its own, and finished before the packing reads on.
        std::thread(postSale).join();
    });
    // Waited for without blocking: a blocking wait (result()) may run a task that has not
    // started yet on the waiting thread itself.
    const QFuture<PackagedBackupResult> packing = service.packageBackup();
    // Gives up after a minute, so a packing that hangs fails the test instead of holding up the
    // run.
    ASSERT_TRUE(QTest::qWaitFor([&] { return packing.isFinished(); }, 60000));
    const PackagedBackupResult result = packing.result();
    // Without a good number of sales posted during the packing, the checks below would pass
    // without showing anything.
    ASSERT_GT(posted, 10) << "a sale was posted before every table read";
    EXPECT_FALSE(packingThreads.contains(QThread::currentThread())) << "packing runs off the calling thread";

    const UnpackedBackup file(result.zipBytes);
    expectSelfConsistent(file, result);
    const JsonMap sales = file.json(QStringLiteral("sales.json"));
    EXPECT_EQ(sales.size(), 2u) << "the books as they stood when the packing began";
    // The sales, parties, movements and stock come from different tables, read one after another
    // with a new sale in between. They can fit together only if all the reads saw the same state.
    QSet<QString> parties;
    for (const JsonMap &party : file.json(QStringLiteral("parties.json")))
        parties.insert(toQString(party["id"]));
    QHash<QString, int> movements;
    for (const JsonMap &movement : file.json(QStringLiteral("stock_movements.json")))
        ++movements[toQString(movement["reference_id"])];
    for (const JsonMap &sale : sales) {
        const QString id = toQString(sale["id"]);
        // The live database is a fair measure here even after more postings, since the lines of a
        // sale already posted do not change.
        EXPECT_EQ(qint64(sale["items"].size()),
            db()->scalar(QStringLiteral("SELECT COUNT(*) FROM invoice_items WHERE invoice_id = ?"), { id })
                .toLongLong())
            << id.toStdString();
        // The customer was new with this sale, so a party list read from another moment would not
        // match.
        EXPECT_TRUE(parties.contains(toQString(sale["contact_id"]))) << id.toStdString();
        EXPECT_EQ(movements.value(id), 2) << id.toStdString();
    }
    // The movements are grouped by sale, so two groups mean that the two sales in the file account
    // for all of them.
    EXPECT_EQ(movements.size(), 2) << "no movement of a sale the file lacks";
    // Both products began at 100 and each of the two sales took one.
    for (const JsonMap &item : file.json(QStringLiteral("items.json")))
        EXPECT_EQ(item["qty"], 98.0) << "stock as the two sales in the file left it";
    // The live books hold the later sales too, so it is the file that left them out and not the
    // postings that failed.
    EXPECT_EQ(db()->scalar(QStringLiteral("SELECT COUNT(*) FROM invoices")).toLongLong(), posted)
        << "postings went on beside the packing";
}

// A file the database service could not switch to WAL: a second reader would make every
// posting fail, so the packing holds the service's connection and postings wait for it.
TEST_F(ZipPackagingTest, WithoutWalPostingsWaitForThePackingInsteadOfFailing)
{
    seedGoldenShop();
    {
        // The block ends this snapshot before the journal mode is changed, because its open reader
        // would keep the file in WAL mode.
        BackupSnapshot snapshot(helper());
        EXPECT_TRUE(snapshot.isSeparateReader()) << "the service's file is in WAL mode";
    }
    // Leaving WAL needs the file to itself: the shadow-vault copy of the seeding goes first.
    DatabaseHelper::waitForBackgroundWork();
    ASSERT_EQ(db()->scalar(QStringLiteral("PRAGMA journal_mode=DELETE")).toString(), QStringLiteral("delete"));
    {
        // The same constructor now falls back to the service's own connection. Checking it here
        // shows that the packing below really takes this path.
        BackupSnapshot snapshot(helper());
        EXPECT_FALSE(snapshot.isSeparateReader());
    }

    // Written by the posting thread and read in the hook on the packing thread, hence atomic.
    std::atomic<bool> posted = false;
    std::thread poster;
    int readsWhilePosting = 0;
    ZipPackagingService service(helper());
    service.setReadHookForTesting([&](const QString &) {
        // The posting starts at the first read, when the packing already holds the connection. The
        // thread is joinable from then on, so later reads do not start another.
        if (!poster.joinable()) {
            poster = std::thread([&] {
                db()->exec(QStringLiteral("INSERT INTO invoices (id, invoice_number, date, status, created_at) VALUES "
                                          "('s-late', 'INV-9', '2026-04-01', 'paid', '2026-04-01')"));
                posted = true;
            });
        }
        // Gives the posting time to get through if nothing held it back. Without the pause a fast
        // packing could end first and the count would prove nothing.
        QThread::msleep(10);
        if (!posted)
            ++readsWhilePosting;
    });
    // Nothing joins the poster while the packing runs: the posting can finish only when the
    // packing lets go of the connection.
    const QFuture<PackagedBackupResult> packing = service.packageBackup();
    ASSERT_TRUE(QTest::qWaitFor([&] { return packing.isFinished(); }, 60000));
    const PackagedBackupResult result = packing.result();
    // Joined before the checks, so the posting is complete when the rows are counted, and because
    // a thread object destroyed while still joinable ends the program.
    poster.join();

    EXPECT_GT(readsWhilePosting, 10) << "the posting waited for every table read";
    expectSelfConsistent(UnpackedBackup(result.zipBytes), result);
    // The golden shop has five sales. The late one is not among them, though it was asked for
    // while the packing ran.
    EXPECT_EQ(result.count(u"sales"), 5);
    EXPECT_TRUE(posted);
    EXPECT_EQ(count(QStringLiteral("invoices")), 6) << "the posting went through once the packing ended";
}

namespace {

// Where the file's keys carry a column unchanged (column -> key), per object table.
const std::map<std::string, std::map<std::string, std::string>> kCarriedColumns = {
    { "products",
        { { "id", "id" }, { "name", "name" }, { "sku", "sku" }, { "brand", "brand" }, { "description", "description" },
            { "tags", "tags" }, { "category", "cat" }, { "barcode", "barcode" }, { "unit", "unit" },
            { "secondary_unit", "secondary_unit" }, { "conversion_rate", "conversion_rate" },
            { "current_stock", "qty" }, { "min_stock", "min_qty" }, { "max_stock", "max_stock" },
            { "track_stock", "track_stock" }, { "image_path", "image_path" }, { "purchase_price", "p_price" },
            { "selling_price", "s_price" }, { "mrp", "mrp" }, { "wholesale_price", "wholesale_price" },
            { "min_wholesale_qty", "min_wholesale_qty" }, { "tax_rate", "tax" }, { "hsn_code", "hsn" },
            { "batch_number", "batch_number" }, { "expiry_date", "exp" }, { "created_at", "created" },
            { "updated_at", "updated" } } },
    { "invoices",
        { { "id", "id" }, { "invoice_number", "inv_no" }, { "date", "date" }, { "contact_id", "contact_id" },
            { "customer_name", "cust_name" }, { "subtotal", "subtotal" },
            { "subtotal_basis_version", "subtotal_basis_version" }, { "tax_amount", "tax_amt" },
            { "discount_amount", "discount" }, { "additional_charges", "additional_charges" },
            { "round_off", "round_off" }, { "total_amount", "total" }, { "paid_amount", "paid_amount" },
            { "remaining_amount", "remaining_amount" }, { "payment_method", "pay_mode" }, { "status", "status" },
            { "doctor_name", "doctor_name" }, { "doctor_reg_no", "doctor_reg_no" }, { "doctor_id", "doctor_id" },
            { "custom_field_label", "custom_field_label" }, { "custom_field_value", "custom_field_value" },
            { "place_of_supply", "place_of_supply" }, { "place_of_supply_state_code", "place_of_supply_state_code" },
            { "is_reverse_charge", "is_reverse_charge" }, { "sold_by", "sold_by" },
            { "salesperson_id", "salesperson_id" }, { "notes", "notes" }, { "updated_at", "updated" } } },
    { "invoice_items",
        { { "id", "item_row_id" }, { "product_id", "id" }, { "item_name_snapshot", "name" }, { "unit", "unit" },
            { "quantity", "qty" }, { "unit_price", "rate" }, { "purchase_price_snapshot", "p_price_snap" },
            { "tax_rate", "tax" }, { "tax_amount", "tax_amount" }, { "discount_amount", "discount" },
            { "total", "total" }, { "is_tax_inclusive", "is_tax_inc" } } },
    { "contacts",
        { { "id", "id" }, { "name", "name" }, { "phone", "phone" }, { "email", "email" }, { "address", "address" },
            { "opening_reridar", "bal" }, { "credit_limit", "credit_limit" }, { "gstin", "gstin" },
            { "updated_at", "updated" } } },
    { "expenses",
        { { "id", "id" }, { "date", "date" }, { "category_id", "cat_id" }, { "amount", "amount" },
            { "payment_method", "pay_mode" }, { "status", "status" }, { "description", "note" },
            { "created_at", "updated" } } },
    { "product_batches",
        { { "id", "id" }, { "product_id", "product_id" }, { "batch_number", "batch_number" },
            { "quantity", "quantity" }, { "initial_quantity", "initial_quantity" },
            { "purchase_price", "purchase_price" }, { "mrp", "mrp" }, { "selling_price", "selling_price" },
            { "expiry_date", "expiry_date" }, { "manufacturing_date", "manufacturing_date" }, { "status", "status" },
            { "created_at", "created_at" }, { "updated_at", "updated_at" } } },
    { "doctors",
        { { "id", "id" }, { "name", "name" }, { "reg_no", "reg_no" }, { "specialization", "specialization" },
            { "clinic_hospital", "clinic_hospital" }, { "phone", "phone" }, { "address", "address" },
            { "created_at", "created_at" }, { "updated_at", "updated_at" } } },
    { "stock_movements",
        { { "id", "id" }, { "item_id", "item_id" }, { "type", "type" }, { "quantity", "quantity" },
            { "reference_id", "reference_id" }, { "previous_quantity", "previous_quantity" },
            { "new_quantity", "new_quantity" }, { "created_at", "created_at" }, { "note", "note" } } },
};

// The entry that holds each table's objects. `invoice_items` is not here because its rows are
// written inside their sales, under `items`, and are looked up separately.
const std::map<std::string, const char *> kObjectEntries = {
    { "products", "items.json" },
    { "invoices", "sales.json" },
    { "contacts", "parties.json" },
    { "expenses", "expenses.json" },
    { "product_batches", "batches.json" },
    { "doctors", "doctors.json" },
    { "stock_movements", "stock_movements.json" },
};

// A stored value exactly as `stored` and raw rows keep it.
bool sameStored(const QVariant &value, const JsonMap &json)
{
    // The JSON type is checked before the value, so an integer 5 written as 5.0 does not pass. For
    // raw rows and `stored` the type is part of what has to come back.
    switch (value.typeId()) {
    case QMetaType::LongLong:
        return json.is_number_integer() && json.get<qint64>() == value.toLongLong();
    case QMetaType::Double:
        return json.is_number_float() && json.get<double>() == value.toDouble();
    case QMetaType::QString:
        return json.is_string() && toQString(json) == value.toString();
    case QMetaType::QByteArray:
        return json == JsonMap({ { "base64", value.toByteArray().toBase64().toStdString() } });
    default:
        return json.is_null();
    }
}

// A column a key carries: the key's value as a restore would write it back.
bool sameCarried(const QVariant &value, const JsonMap &json)
{
    // Looser than `sameStored` in two cases where nothing is lost: true and false stand for the
    // integers 1 and 0, and an integer may appear as a real, such as 3 as 3.0. A stored 2 does not
    // match either boolean.
    if (json.is_boolean())
        return value.typeId() == QMetaType::LongLong && value.toLongLong() == (json.get<bool>() ? 1 : 0);
    if (json.is_number_float() && value.typeId() == QMetaType::LongLong)
        return double(value.toLongLong()) == json.get<double>();
    return sameStored(value, json);
}

} // namespace

// Every column of every table in the file is in the backup: under a key that carries it
// unchanged, or in `stored`, or as a raw row.
TEST_F(ZipPackagingTest, EveryColumnOfEveryTableIsInTheFile)
{
    // The compliance records stay in this time, as every table of the current schema is to be
    // looked at.
    seedGoldenShop(false);
    // Fills tables the golden scripts leave empty. A table without rows would pass the column
    // checks without a single value being compared, so the loop below insists on rows.
    runScript(QStringLiteral(
        "INSERT INTO compliance_invoice_records (user_id, invoice_id, tax_json, prescription_json, captured_at, "
        "updated_at) VALUES ('local_default_user', 's-1', '{\"cgst\":10}', NULL, '2026-04-01', '2026-04-01');"
        "INSERT INTO compliance_suppliers (user_id, contact_id, licence, updated_at) VALUES "
        "('local_default_user', 'c-ravi', 'DL-9', '2026-04-01');"
        "INSERT INTO compliance_audit (id, user_id, entity_id, kind, before_json, after_json, reason, created_at) "
        "VALUES ('a-1', 'local_default_user', 's-1', 'invoice_snapshot', NULL, '{}', 'Supply posted', '2026-04-01');"
        "INSERT INTO compliance_statement_imports (id, user_id, period, filename, records_json, created_at) VALUES "
        "('si-1', 'local_default_user', '2026-03', 'gstr2b.json', '[]', '2026-04-01');"
        "INSERT INTO purchase_payments (id, purchase_id, supplier_id, amount, date, created_at) VALUES "
        "('pp-1', 'pu-1', 'c-ravi', 100, '2026-02-01', '2026-02-01')"));
    const UnpackedBackup file(pack().zipBytes);
    const JsonMap info = file.json(QStringLiteral("business_info.json"));

    // Lines by their id, with the id of the sale they are written under.
    QHash<QString, std::pair<JsonMap, JsonMap>> lines;
    // Indexed by row id because the file groups the lines by sale, while the table gives them in
    // its own order.
    for (const JsonMap &sale : file.json(QStringLiteral("sales.json"))) {
        for (const JsonMap &line : sale["items"])
            lines.insert(toQString(line["item_row_id"]), { line, sale["id"] });
    }

    // The sale totals are made from the lines again, not carried.
    const auto tables = db()->select(QStringLiteral("SELECT name FROM sqlite_master WHERE type = 'table' AND name NOT "
                                                    "LIKE 'sqlite_%' AND name NOT LIKE 'sale_totals%'"));
    // A fixed number, so adding a table to the schema fails here until someone has made sure that
    // it is in the backup.
    ASSERT_EQ(tables.size(), 25u);
    for (const auto &tableRow : tables) {
        const QString table = tableRow.value(0).toString();
        const QStringList columns = db()->columnNames(table);
        ASSERT_FALSE(columns.isEmpty()) << table.toStdString();
        // Table names come from the database's own catalogue.
        const auto rows = db()->select(QStringLiteral("SELECT * FROM \"%1\"").arg(table));
        EXPECT_FALSE(rows.empty()) << "the fixture fills " << table.toStdString();

        // Settings are not kept as rows: the first column becomes a key in `all_settings` and the
        // second its value.
        if (table == QLatin1String("settings")) {
            for (const auto &row : rows)
                EXPECT_EQ(
                    toQString(info["all_settings"][row.value(0).toString().toStdString()]), row.value(1).toString());
            continue;
        }
        // Raw rows are found either directly in the business info or under `raw_tables`. The array
        // check keeps a key that happens to share a table's name but holds something else from
        // being taken for rows.
        const JsonMap *raw = nullptr;
        if (info.contains(table.toStdString()) && info[table.toStdString()].is_array())
            raw = &info[table.toStdString()];
        else if (info["raw_tables"].contains(table.toStdString()))
            raw = &info["raw_tables"][table.toStdString()];
        if (raw) {
            // Rows are compared by position, so the sizes must agree before the loop uses the same
            // index on both sides.
            ASSERT_EQ(raw->size(), rows.size()) << table.toStdString();
            for (std::size_t r = 0; r < rows.size(); ++r) {
                // With as many keys as columns and each column looked up by name, a raw row can
                // have neither a gap nor an extra key.
                ASSERT_EQ((*raw)[r].size(), std::size_t(columns.size())) << table.toStdString();
                for (qsizetype c = 0; c < columns.size(); ++c)
                    EXPECT_TRUE(sameStored(rows[r].value(int(c)), (*raw)[r][columns[c].toStdString()]))
                        << table.toStdString() << "." << columns[c].toStdString();
            }
            continue;
        }
        // A table that is neither settings nor raw rows must be one that is written as objects. A
        // new table that was forgotten ends here with its name.
        ASSERT_TRUE(kCarriedColumns.contains(table.toStdString()))
            << table.toStdString() << " is in no part of the file";
        const std::map<std::string, std::string> &carried = kCarriedColumns.at(table.toStdString());
        std::vector<std::pair<JsonMap, JsonMap>> objects; // the object, and its sale's id for lines
        if (table == QLatin1String("invoice_items")) {
            for (const auto &row : rows) {
                const QString id = row.value(QStringLiteral("id")).toString();
                // A line of no sale is not written (the golden shop has one).
                if (row.value(QStringLiteral("invoice_id")).toString() == QLatin1String("missing"))
                    continue;
                // Checked first because looking up an unknown id in the hash would quietly give an
                // empty pair.
                ASSERT_TRUE(lines.contains(id)) << id.toStdString();
                objects.push_back(lines.value(id));
            }
        } else {
            for (const JsonMap &object : file.json(QString::fromLatin1(kObjectEntries.at(table.toStdString()))))
                objects.push_back({ object, JsonMap() });
        }
        // Counts the objects used so far and moves on only for rows that are written. Row and
        // object are paired by position, so the file has to keep the order in which the plain
        // select returns the rows.
        std::size_t o = 0;
        for (const auto &row : rows) {
            if (table == QLatin1String("invoice_items")
                && row.value(QStringLiteral("invoice_id")).toString() == QLatin1String("missing"))
                continue;
            // Keeps the index below in range when the file has fewer objects than the table has
            // rows.
            ASSERT_LT(o, objects.size()) << table.toStdString();
            const auto &[object, saleId] = objects[o++];
            for (qsizetype c = 0; c < columns.size(); ++c) {
                const std::string column = columns[c].toStdString();
                const QVariant value = row.value(int(c));
                // `stored` is asked first: a column lands there when its key could not carry it
                // unchanged, as with "12.50" written as 12.5, so comparing the key as well would
                // fail for good reason.
                if (object["stored"].contains(column)) {
                    EXPECT_TRUE(sameStored(value, object["stored"][column])) << table.toStdString() << "." << column;
                } else if (table == QLatin1String("invoice_items") && column == "invoice_id") {
                    // A line has no key for its sale; its place under that sale is what carries
                    // the id.
                    EXPECT_TRUE(sameStored(value, saleId)) << "a line's sale is the one it is written under";
                } else {
                    // A column added to a table but not to the backup fails here with its name,
                    // before the map is asked for a key it does not have.
                    ASSERT_TRUE(carried.contains(column))
                        << table.toStdString() << "." << column << " is neither carried nor stored";
                    EXPECT_TRUE(sameCarried(value, object[carried.at(column)]))
                        << table.toStdString() << "." << column << " is not carried unchanged";
                }
            }
        }
        // The other direction: an object left over would be one that no row accounts for.
        EXPECT_EQ(o, objects.size()) << table.toStdString();
    }
}

TEST_F(ZipPackagingTest, ThePackingOutlivesItsService)
{
    seedGoldenShop();
    // Declared outside the block, so the future is still there when the service is gone.
    QFuture<PackagedBackupResult> packing;
    {
        ZipPackagingService service(helper());
        // The pause at the reads makes it likely that the packing is still at work when the
        // service is destroyed. The hook captures nothing, so it does not depend on the block's
        // variables.
        service.setReadHookForTesting([](const QString &) { QThread::msleep(5); });
        packing = service.packageBackup();
    }
    // A blocking wait is fine here, since this test does not ask which thread did the packing. An
    // error raised in the task would be thrown again at this call.
    const PackagedBackupResult result = packing.result();
    expectSelfConsistent(UnpackedBackup(result.zipBytes), result);
}
