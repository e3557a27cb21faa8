// Restoring the books from a backup file: the round trip, the guards, the mapping of a file
// without stored values, and what a damaged file, a hostile name or a failing disk leave.
#include "backup_test_support.h"
#include "failing_vfs.h"

#include "core/zip/memory_zip.h"
#include "features/backup/data/backup_restore_errors.h"
#include "features/backup/data/zip_packaging_service.h"

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtTest/QSignalSpy>

#include <gtest/gtest.h>

#include <cmath>
#include <ctime>
#include <limits>

using namespace tarvello;
using namespace tarvello::test;

namespace {

using Json = nlohmann::ordered_json;

QByteArray text(const Json &value)
{
    return QByteArray::fromStdString(value.dump());
}

// A backup of hand-written entries without metadata, as another program or an older
// version writes one.
QByteArray handMade(
    const Json &items, const Json &sales, const Json &parties, const QList<std::pair<QString, QByteArray>> &more = {})
{
    QList<std::pair<QString, QByteArray>> entries = { { QStringLiteral("items.json"), text(items) },
        { QStringLiteral("sales.json"), text(sales) }, { QStringLiteral("parties.json"), text(parties) } };
    return zipOf(entries + more);
}

Json items(int count)
{
    Json list = Json::array();
    for (int i = 0; i < count; ++i)
        list.push_back({ { "id", "b" + std::to_string(i) }, { "name", "Backup item" } });
    return list;
}

// The entries of a packed file, and the file made again from them (with any changed).
struct Entries
{
    explicit Entries(const QByteArray &zip)
        : unpacked(zip)
    { }
    QByteArray zip() const
    {
        QList<std::pair<QString, QByteArray>> entries;
        for (const QString &name : unpacked.names)
            entries.append({ name, unpacked.texts.value(name) });
        return zipOf(entries);
    }
    UnpackedBackup unpacked;
};

class ZipRestoreTest : public BackupTest
{
protected:
    void addProducts(int count, const QString &prefix = QStringLiteral("local"))
    {
        for (int i = 0; i < count; ++i)
            db()->execute(QStringLiteral("INSERT INTO products (id, name, created_at) VALUES (?, 'Local', "
                                         "'2026-01-01T00:00:00.000')"),
                { QString(prefix + QString::number(i)) });
    }

    // A shop with the cases a restore must bring back exactly: the reviewed golden rows,
    // and rows of the tables that only `stored` and `raw_tables` carry.
    void seedShop()
    {
        seedOlderSchema();
        QFile rows(dataPath(QStringLiteral("golden/rows.sql")));
        ASSERT_TRUE(rows.open(QIODevice::ReadOnly));
        runScript(QString::fromUtf8(rows.readAll()));
        runScript(QStringLiteral(
            "DELETE FROM invoice_items WHERE invoice_id NOT IN (SELECT id FROM invoices WHERE id IS NOT NULL) "
            "AND invoice_id IS NOT NULL AND invoice_id != '';\n"
            "INSERT INTO stock_transactions (id, product_id, quantity, type, date) VALUES "
            "('st-restore', 'p-sugar', 2.5, 'adjustment', '2026-02-03T04:05:06.789');\n"
            "INSERT OR REPLACE INTO settings (key, value) VALUES ('business_name', 'Asha Kirana'), ('user_name', "
            "'Asha');"));
    }

    // The tables as an older version left them (a sale number may be missing, product
    // times are numbers), before the database service first opens the file.
    void seedOlderSchema()
    {
        QFile schema(dataPath(QStringLiteral("golden/seed.sql")));
        ASSERT_TRUE(schema.open(QIODevice::ReadOnly));
        seedFileBeforeOpen(QString::fromUtf8(schema.readAll()));
    }

    QString pathOfBooks() { return db()->path(); }
    QString copyPath() { return pathOfBooks() + QStringLiteral(".pre_restore.bak"); }

    // Restores `zip`, expecting it to fail with `message` (a part of it) and change nothing.
    void expectRefusedUnchanged(const QByteArray &zip, const QString &message)
    {
        const QString before = businessDump(*db());
        try {
            restore(zip);
            ADD_FAILURE() << "restored although it should fail with " << message.toStdString();
        } catch (const std::exception &error) {
            EXPECT_TRUE(QString::fromUtf8(error.what()).contains(message)) << error.what();
        }
        EXPECT_EQ(businessDump(*db()), before);
    }
};

TEST_F(ZipRestoreTest, RoundTripIntoAnotherAccountGivesTheSameRows)
{
    signIn(QStringLiteral("owner-a"));
    seedShop();
    const QString before = businessDump(*db());
    const QByteArray zip = pack().zipBytes;

    signIn(QStringLiteral("owner-b"));
    seedOlderSchema();
    ASSERT_EQ(count(QStringLiteral("products")), 0);
    // Stored times are local text and come back as they were, whatever the zone now.
    const QByteArray zone = qgetenv("TZ");
    qputenv("TZ", "America/New_York");
    tzset();
    // Another account's books come in only after the user confirmed exactly that.
    const RestoreConsent otherShop { .otherShop = true, .unverified = false };
    const RestoreResult result = restore(zip, otherShop);
    EXPECT_TRUE(result.restored);
    EXPECT_EQ(result.refusal, RestoreResult::Refusal::None);
    EXPECT_EQ(result.shopId, QStringLiteral("owner-a"));
    EXPECT_EQ(businessDump(*db()), before);
    EXPECT_TRUE(restore(zip, otherShop).restored);
    EXPECT_EQ(businessDump(*db()), before);
    qputenv("TZ", zone);
    tzset();

    // Every restored product, party, sale, batch, doctor and movement is visible to all.
    for (const char *table : { "products", "contacts", "invoices", "product_batches", "doctors", "stock_movements" })
        EXPECT_EQ(db()->scalar(QStringLiteral("SELECT COUNT(*) FROM %1 WHERE user_id IS NOT 'local_default_user'")
                                   .arg(QLatin1String(table)))
                      .toInt(),
            0)
            << table;
    // The second restore's copy holds the first one's result.
    auto copy = sqlite::DatabaseFactory::open(copyPath(), sqlite::OpenMode::ReadOnly);
    EXPECT_EQ(businessDump(*copy), before);
}

TEST_F(ZipRestoreTest, AFileWithoutSalesIsNotRestoredAndNothingIsCopied)
{
    addProducts(2);
    const QString before = businessDump(*db());
    const QByteArray zip
        = zipOf({ { QStringLiteral("items.json"), text(items(5)) }, { QStringLiteral("parties.json"), "[]" } });
    const RestoreResult result = restore(zip);
    EXPECT_FALSE(result.restored);
    EXPECT_EQ(result.refusal, RestoreResult::Refusal::CoreEntriesMissing);
    EXPECT_EQ(businessDump(*db()), before);
    EXPECT_FALSE(QFile::exists(copyPath()));
}

struct GuardCase
{
    const char *name;
    int localProducts;
    bool localBatch;
    int backupItems;
    RestoreResult::Refusal refusal;
    const char *message;
};

class RestoreGuardTest : public ZipRestoreTest, public ::testing::WithParamInterface<GuardCase>
{
};

TEST_P(RestoreGuardTest, RefusesOrRestores)
{
    const GuardCase &c = GetParam();
    addProducts(c.localProducts);
    if (c.localBatch)
        db()->exec(QStringLiteral("INSERT INTO product_batches (id, product_id, batch_number, quantity, created_at) "
                                  "VALUES ('lb', 'gone', 'B1', 3, 'x')"));
    const QString before = businessDump(*db());
    const RestoreResult result = restore(handMade(items(c.backupItems), Json::array(), Json::array()));
    EXPECT_EQ(result.refusal, c.refusal);
    EXPECT_EQ(result.message, QString::fromUtf8(c.message));
    if (c.refusal == RestoreResult::Refusal::None) {
        EXPECT_TRUE(result.restored);
        EXPECT_EQ(count(QStringLiteral("products")), c.backupItems);
        EXPECT_EQ(count(QStringLiteral("product_batches")), 0);
    } else {
        EXPECT_FALSE(result.restored);
        EXPECT_EQ(businessDump(*db()), before);
        EXPECT_FALSE(QFile::exists(copyPath()));
    }
}

INSTANTIATE_TEST_SUITE_P(Guards, RestoreGuardTest,
    ::testing::Values(GuardCase { "EmptyBackupOverABatch", 0, true, 0, RestoreResult::Refusal::ZeroData,
                          "Zero-Data Protection: Restore ABORTED! Backup contains 0 products while local database "
                          "has active records." },
        GuardCase { "EmptyBackupIntoEmptyBooks", 0, false, 0, RestoreResult::Refusal::None, "" },
        GuardCase { "SixtyNineOfAHundred", 100, false, 69, RestoreResult::Refusal::AntiDowngrade,
            "Anti-Downgrade Protection: Restore ABORTED! Local database has 100 products, but incoming backup only "
            "has 69 items." },
        GuardCase { "SeventyOfAHundred", 100, false, 70, RestoreResult::Refusal::None, "" },
        GuardCase { "TwoOfThree", 3, false, 2, RestoreResult::Refusal::AntiDowngrade,
            "Anti-Downgrade Protection: Restore ABORTED! Local database has 3 products, but incoming backup only has "
            "2 items." }),
    [](const auto &test) { return std::string(test.param.name); });

TEST_F(ZipRestoreTest, AFileWithoutStoredValuesIsMappedByItsKeys)
{
    const Json sales = Json::parse(R"([
        {"id": "S", "inv_no": "INV-9", "date": 1700000000, "total": 300.0, "items": [
            {"id": "A", "name": "Apple", "qty": 2.0, "rate": 10.0},
            {"id": "B", "name": "Bread"},
            {"item_row_id": "own", "id": "C"},
            {"id": "A", "total": 7.5, "is_tax_inclusive": 1}]},
        {"inv_no": "INV-1007", "status": "UNPAID", "total": 500.0},
        {"id": "paid", "status": "PAID", "total": 500.0},
        {"id": "over", "status": "PARTIALLY_PAID", "paid_amount": 600.0, "total": 500.0, "notes": "",
         "terms": "Net 7", "del": true, "updated": 1700003600}])");
    const Json parties = Json::parse(R"([{"id": "c1", "type": "CUST"}, {"id": "c2", "type": "vendor"},
        {"id": "c3"}, {"id": "c4", "type": "VEND", "opening_bal": 25.5, "bal": 99.0}, {"id": ""}])");
    const Json products = Json::parse(R"([{"id": "i1", "name": "Kept", "created": 1700000000},
        {"id": 7, "del": true, "track_stock": false, "min_qty": 4.9, "qty": 3}, {"name": "no id"}])");
    const RestoreResult result = restore(handMade(products, sales, parties,
        { { QStringLiteral("business_info.json"),
            R"({"shop_name": "Asha Kirana", "all_settings": {"currency": "INR"}})" } }));
    ASSERT_TRUE(result.restored);

    const auto column = [&](const QString &sql) { return db()->scalar(sql).toString(); };
    EXPECT_EQ(column(QStringLiteral("SELECT group_concat(id, ',') FROM (SELECT id FROM invoice_items WHERE "
                                    "invoice_id = 'S' ORDER BY rowid)")),
        QStringLiteral("S_A_0,S_B_1,own,S_A_2"));
    EXPECT_EQ(column(QStringLiteral("SELECT total || '/' || is_tax_inclusive FROM invoice_items WHERE id = 'S_A_0'")),
        QStringLiteral("20.0/0"));
    EXPECT_EQ(column(QStringLiteral("SELECT total || '/' || is_tax_inclusive FROM invoice_items WHERE id = 'S_A_2'")),
        QStringLiteral("7.5/1"));
    EXPECT_EQ(
        column(QStringLiteral("SELECT date FROM invoices WHERE id = 'S'")), QStringLiteral("2023-11-15T03:43:20.000"));
    EXPECT_EQ(column(QStringLiteral("SELECT paid_amount || '/' || remaining_amount || '/' || status FROM invoices "
                                    "WHERE id = '1007'")),
        QStringLiteral("0.0/500.0/unpaid"));
    EXPECT_EQ(column(QStringLiteral("SELECT paid_amount || '/' || remaining_amount || '/' || status FROM invoices "
                                    "WHERE id = 'paid'")),
        QStringLiteral("500.0/0.0/paid"));
    EXPECT_EQ(column(QStringLiteral("SELECT remaining_amount || '/' || notes || '/' || deleted_at FROM invoices "
                                    "WHERE id = 'over'")),
        QStringLiteral("0.0/Net 7/2023-11-15T04:43:20.000"));
    EXPECT_EQ(column(QStringLiteral("SELECT group_concat(type, ',') FROM (SELECT type FROM contacts ORDER BY id)")),
        QStringLiteral("customer,customer,customer,vendor"));
    EXPECT_EQ(column(QStringLiteral("SELECT opening_reridar FROM contacts WHERE id = 'c4'")), QStringLiteral("25.5"));
    EXPECT_EQ(column(QStringLiteral("SELECT track_stock || '/' || is_active || '/' || created_at || '/' || "
                                    "updated_at FROM products WHERE id = 'i1'")),
        QStringLiteral("1/1/2023-11-15T03:43:20.000/2023-11-15T03:43:20.000"));
    EXPECT_EQ(column(QStringLiteral("SELECT track_stock || '/' || is_active || '/' || min_stock || '/' || "
                                    "ifnull(deleted_at, 'none') FROM products WHERE id = '7'")),
        QStringLiteral("0/0/4/none"));
    EXPECT_EQ(count(QStringLiteral("products")), 2);
    EXPECT_EQ(helper().getSetting(QStringLiteral("business_name")), QStringLiteral("Asha Kirana"));
    EXPECT_EQ(helper().getSetting(QStringLiteral("currency")), QStringLiteral("INR"));
}

// Names and addresses longer than the forms keep are cut at the same bound, never inside a
// character: a file made elsewhere brings no name that no document prints whole.
TEST_F(ZipRestoreTest, LongNamesAndAddressesAreCutAtTheFormsBound)
{
    const std::string longName(300, 'n');
    const std::string hindi = [] {
        std::string text;
        for (int i = 0; i < 250; ++i)
            text += "\xE0\xA4\xB0"; // one BMP character, three UTF-8 bytes
        return text;
    }();
    const std::string faceAtTheBound = std::string(199, 'a') + "\xF0\x9F\x98\x80" + "tail";
    const Json sales
        = Json::array({ Json { { "id", "S" }, { "inv_no", "INV-1" }, { "total", 10.0 }, { "cust_name", faceAtTheBound },
            { "items", Json::array({ Json { { "id", "A" }, { "name", longName } } }) } } });
    const Json parties = Json::array(
        { Json { { "id", "c1" }, { "name", hindi }, { "address", std::string(600, 'x') }, { "phone", "98" } } });
    const Json products = Json::array({ Json { { "id", "i1" }, { "name", longName } } });
    ASSERT_TRUE(restore(handMade(products, sales, parties)).restored);

    const auto length = [&](const char *sql) { return db()->scalar(QString::fromLatin1(sql)).toInt(); };
    EXPECT_EQ(length("SELECT length(name) FROM products WHERE id = 'i1'"), 200);
    EXPECT_EQ(length("SELECT length(item_name_snapshot) FROM invoice_items WHERE invoice_id = 'S'"), 200);
    EXPECT_EQ(length("SELECT length(name) FROM contacts WHERE id = 'c1'"), 200);
    EXPECT_EQ(length("SELECT length(address) FROM contacts WHERE id = 'c1'"), 500);
    EXPECT_EQ(db()->scalar(QStringLiteral("SELECT customer_name FROM invoices WHERE id = 'S'")).toString(),
        QString(199, QLatin1Char('a')));
    EXPECT_EQ(
        db()->scalar(QStringLiteral("SELECT phone FROM contacts WHERE id = 'c1'")).toString(), QStringLiteral("98"));
}

// Values of every form, read from the text as a decoded tree reads them: the expected
// value of each comes from nlohmann's parse of the same text.
TEST_F(ZipRestoreTest, ValuesOfEveryFormAreReadAsADecodedTreeReadsThem)
{
    struct ValueCase
    {
        const char *key;
        const char *value; // JSON text
        const char *column;
    };
    const ValueCase cases[] = {
        { "cust_name", R"("A\u00e9\"b\\\n\ud83d\ude00")", "customer_name" },
        { "cust_name", "7", "customer_name" },
        { "cust_name", "-0", "customer_name" },
        { "cust_name", "1.5e2", "customer_name" },
        { "cust_name", "18446744073709551615", "customer_name" },
        { "cust_name", "true", "customer_name" },
        { "total", "1e2", "total_amount" },
        { "total", "-0.0", "total_amount" },
        { "total", "18446744073709551615", "total_amount" },
        { "total", "12345678901234567890123", "total_amount" },
        { "total", "4.9e-324", "total_amount" },
        { "total", "0.1", "total_amount" },
        { "doctor_name", "12", "doctor_name" },
        { "doctor_name", "-9223372036854775808", "doctor_name" },
        { "doctor_name", "1.25", "doctor_name" },
        { "doctor_name", "false", "doctor_name" },
        { "doctor_name", "null", "doctor_name" },
        { "doctor_name", "18446744073709551615", "doctor_name" },
        { "doctor_name", R"("x\u0000y")", "doctor_name" },
        { "subtotal_basis_version", "2.9", "subtotal_basis_version" },
        { "subtotal_basis_version", "-2.9", "subtotal_basis_version" },
        { "subtotal_basis_version", "3", "subtotal_basis_version" },
    };
    std::string sales = "[";
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        if (i > 0)
            sales += ",\n";
        sales += "{\"id\": \"case" + std::to_string(i) + "\", \"" + cases[i].key + "\": " + cases[i].value + "}";
    }
    // Equal keys keep the last; a stored BLOB comes back as its bytes.
    sales += R"(, {"id": "first", "id": "twice", "inv_no": "INV-5"})";
    sales += R"(, {"id": "blob", "stored": {"notes": {"base64": "AAE="}, "notes": {"base64": "AAEC"}}})";
    sales += "]";
    // The text goes in as written: a tree written again would change its numbers and keys.
    const RestoreResult result = restore(zipOf({ { QStringLiteral("items.json"), text(items(1)) },
        { QStringLiteral("sales.json"), QByteArray::fromStdString(sales) },
        { QStringLiteral("parties.json"), "[]" } }));
    ASSERT_TRUE(result.restored);

    for (std::size_t i = 0; i < std::size(cases); ++i) {
        const nlohmann::json tree = nlohmann::json::parse(cases[i].value);
        QVariant expected;
        const std::string name = cases[i].column;
        if (name == "customer_name")
            expected = QString::fromStdString(tree.is_string() ? tree.get<std::string>() : tree.dump());
        else if (name == "total_amount")
            expected = tree.get<double>();
        else if (name == "subtotal_basis_version")
            expected = tree.is_number_integer() ? tree.get<qint64>() : qint64(std::trunc(tree.get<double>()));
        else if (tree.is_string())
            expected = QString::fromStdString(tree.get<std::string>());
        else if (tree.is_boolean())
            expected = qint64(tree.get<bool>() ? 1 : 0);
        else if (tree.is_number_unsigned() && tree.get<quint64>() > quint64(std::numeric_limits<qint64>::max()))
            expected = tree.get<double>();
        else if (tree.is_number_integer())
            expected = tree.get<qint64>();
        else if (tree.is_number_float())
            expected = tree.get<double>();
        // What the column makes of the expected value (a text column keeps numbers as text).
        const QString column = QString::fromLatin1(cases[i].column);
        db()->exec(QStringLiteral("DROP TABLE IF EXISTS temp.expected; CREATE TEMP TABLE expected AS SELECT %1 "
                                  "FROM invoices WHERE 0")
                       .arg(column));
        db()->execute(QStringLiteral("INSERT INTO temp.expected VALUES (?)"), { expected });
        const QString same = QStringLiteral("SELECT count(*) FROM invoices JOIN temp.expected e WHERE invoices.id = ? "
                                            "AND invoices.%1 IS e.%1 AND typeof(invoices.%1) = typeof(e.%1)")
                                 .arg(column);
        EXPECT_EQ(db()->scalar(same, { QStringLiteral("case%1").arg(i) }).toInt(), 1)
            << cases[i].key << " = " << cases[i].value;
    }
    // The escaped zero of "x\u0000y" is kept.
    EXPECT_EQ(db()->scalar(QStringLiteral("SELECT length(CAST(doctor_name AS BLOB)) FROM invoices WHERE id = 'case18'"))
                  .toInt(),
        3);
    EXPECT_EQ(db()->scalar(QStringLiteral("SELECT invoice_number FROM invoices WHERE id = 'twice'")).toString(),
        QStringLiteral("INV-5"));
    EXPECT_EQ(db()->scalar(QStringLiteral("SELECT count(*) FROM invoices WHERE id = 'first'")).toInt(), 0);
    EXPECT_EQ(db()->scalar(QStringLiteral("SELECT hex(notes) FROM invoices WHERE id = 'blob'")).toString(),
        QStringLiteral("000102"));
}

TEST_F(ZipRestoreTest, AChangedByteIsRefusedByTheDigest)
{
    seedShop();
    Entries entries(pack().zipBytes);
    QByteArray &items = entries.unpacked.texts[QStringLiteral("items.json")];
    const qsizetype at = items.indexOf("Sugar");
    ASSERT_GE(at, 0);
    items[at] = 's'; // the writer makes the CRC match
    expectRefusedUnchanged(entries.zip(), QStringLiteral("The backup file is damaged: its checksum does not match."));
}

// The file is checked while the rows are written; what its check finds is still said
// before a guard's refusal or a copy that cannot be put in place, and a damaged file
// leaves no copy behind.
TEST_F(ZipRestoreTest, DamageIsSaidBeforeAGuardOrAFailedCopy)
{
    seedShop();
    Entries entries(pack().zipBytes);
    QByteArray &items = entries.unpacked.texts[QStringLiteral("items.json")];
    items[items.indexOf("Sugar")] = 's';
    const QByteArray damaged = entries.zip();
    const QString damage = QStringLiteral("The backup file is damaged: its checksum does not match.");

    // The writer meets no fault in it: the check still refuses it before the copy of the
    // books takes its place.
    expectRefusedUnchanged(damaged, damage);
    EXPECT_FALSE(QFile::exists(copyPath()));

    // Far more products here than the file holds: the guard alone would refuse it.
    addProducts(int(count(QStringLiteral("products"))) * 4);
    expectRefusedUnchanged(damaged, damage);
    EXPECT_FALSE(QFile::exists(copyPath()));

    // Something in the copy's place: the copy alone would fail.
    db()->exec(QStringLiteral("DELETE FROM products WHERE id LIKE 'local%'"));
    ASSERT_TRUE(QDir().mkpath(copyPath() + QStringLiteral("/held")));
    expectRefusedUnchanged(damaged, damage);
    EXPECT_TRUE(QFileInfo(copyPath()).isDir());
}

// The digest is made on the bytes the writer reads: a change the writer reads without a
// fault, near the end of a large entry, after it, or in the ledger entries it does not
// write, still rolls every row back.
struct LateDamage
{
    const char *name;
    const char *entry;
    // Changes the entry's text, which stays JSON the writer can read.
    void (*change)(QByteArray &text);
};

void lastDigitChanged(QByteArray &text)
{
    for (qsizetype at = text.size() - 1; at >= 0; --at) {
        if (text[at] >= '0' && text[at] <= '8') {
            text[at] = char(text[at] + 1);
            return;
        }
    }
    FAIL() << "no digit to change";
}

const LateDamage kLateDamage[] = {
    { "LastSale", "sales.json", lastDigitChanged },
    { "SpaceAfterTheSales", "sales.json", [](QByteArray &text) { text.append(' '); } },
    { "LastLedgerEntry", "ledger_entries.json", lastDigitChanged },
};

class LateDamageTest : public ZipRestoreTest, public ::testing::WithParamInterface<LateDamage>
{
};

TEST_P(LateDamageTest, RollsEveryRowBack)
{
    // Enough sales that the entry passes the writer in many pieces.
    runScript(QStringLiteral(
        "INSERT INTO products (id, name, created_at) VALUES ('p1', 'Tea', '2026-01-01T00:00:00.000');\n"
        "INSERT INTO contacts (id, name, type, created_at, updated_at) VALUES ('c1', 'Ravi', 'customer', "
        "'2026-01-01T00:00:00.000', '2026-01-01T00:00:00.000');\n"
        "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 6000) "
        "INSERT INTO invoices (id, invoice_number, date, contact_id, status, total_amount, created_at) "
        "SELECT 'bill' || i, 'INV-' || i, '2026-03-01T10:00:00.000', 'c1', 'paid', i, '2026-03-01T10:00:00.000' "
        "FROM n;\n"
        "INSERT INTO invoice_items (id, invoice_id, product_id, item_name_snapshot, quantity, unit_price, total) "
        "SELECT 'line' || rowid, id, 'p1', 'Tea with a longer name', 1, total_amount, total_amount FROM invoices;"));
    const QString packed = businessDump(*db());
    Entries entries(pack().zipBytes);
    const QByteArray sound = entries.zip();
    QByteArray &changed = entries.unpacked.texts[QString::fromLatin1(GetParam().entry)];
    ASSERT_GT(changed.size(), 1 << 20) << "a small entry";
    GetParam().change(changed);
    runScript(QStringLiteral("DELETE FROM invoice_items WHERE invoice_id = 'bill6000';\n"
                             "UPDATE products SET name = 'Chai';"));
    expectRefusedUnchanged(entries.zip(), QStringLiteral("The backup file is damaged: its checksum does not match."));
    EXPECT_FALSE(QFile::exists(copyPath()));
    // The same file unchanged restores.
    ASSERT_TRUE(restore(sound).restored);
    EXPECT_EQ(businessDump(*db()), packed);
}

INSTANTIATE_TEST_SUITE_P(Entries, LateDamageTest, ::testing::ValuesIn(kLateDamage), CaseNamed {});

TEST_F(ZipRestoreTest, CountsThatDoNotMatchTheArraysAreRefused)
{
    seedShop();
    Entries entries(pack().zipBytes);
    QByteArray &metadata = entries.unpacked.texts[QStringLiteral("metadata.json")];
    Json parsed = Json::parse(metadata.toStdString());
    parsed["record_counts"]["parties"] = 99;
    metadata = text(parsed);
    expectRefusedUnchanged(entries.zip(), QStringLiteral("The backup file is damaged: its checksum does not match."));
}

TEST_F(ZipRestoreTest, AnEntryThatInflatesPastItsDeclaredSizeIsRefused)
{
    addProducts(1);
    QByteArray zip = handMade(items(50), Json::array(), Json::array());
    // Lower the size items.json declares, in its local header and in the central directory.
    const QByteArray name = "items.json";
    const qsizetype local = zip.indexOf(QByteArray("PK\x03\x04", 4));
    const qsizetype central = zip.indexOf(QByteArray("PK\x01\x02", 4));
    ASSERT_EQ(zip.mid(local + 30, name.size()), name);
    ASSERT_EQ(zip.mid(central + 46, name.size()), name);
    for (const qsizetype field : { local + 22, central + 24 })
        zip[field + 1] = char(zip[field + 1] - 1); // 256 bytes less
    expectRefusedUnchanged(zip, QStringLiteral("damaged"));
}

TEST_F(ZipRestoreTest, AnArchiveThatExpandsTooFarIsRefused)
{
    addProducts(1);
    Json names = items(1);
    names[0]["description"] = std::string(8 << 20, 'x');
    expectRefusedUnchanged(handMade(names, Json::array(), Json::array()), QStringLiteral("expands more than 200"));
}

TEST_F(ZipRestoreTest, AHostileColumnNameFailsNamingItAndChangesNothing)
{
    addProducts(1);
    const Json info = Json::parse(R"({"purchases": [{"id": "pu1", "x\"; DROP TABLE products; --": 1}]})");
    expectRefusedUnchanged(
        handMade(items(1), Json::array(), Json::array(), { { QStringLiteral("business_info.json"), text(info) } }),
        QStringLiteral("it names a column \"x\"; DROP TABLE products; --\" that the table purchases does not have."));
    EXPECT_TRUE(db()->tableExists(QStringLiteral("products")));

    // A stored member of an object and a table under raw_tables are checked the same way.
    Json stored = items(1);
    stored[0]["stored"] = { { "no_such_column", 1 } };
    expectRefusedUnchanged(handMade(stored, Json::array(), Json::array()),
        QStringLiteral("\"no_such_column\" that the table products does not have."));
    const Json raw = Json::parse(R"({"raw_tables": {"settings": [{"key": "k", "value": "v"}]}})");
    expectRefusedUnchanged(
        handMade(items(1), Json::array(), Json::array(), { { QStringLiteral("business_info.json"), text(raw) } }),
        QStringLiteral("rows of a table settings"));
}

TEST_F(ZipRestoreTest, ABrokenBatchesEntryFailsTheWholeRestore)
{
    addProducts(1);
    expectRefusedUnchanged(handMade(items(1), Json::array(), Json::array(),
                               { { QStringLiteral("batches.json"), "[{\"id\": \"b1\"}, {\"id\": " } }),
        QStringLiteral("batches.json"));
    expectRefusedUnchanged(handMade(items(1), Json::array(), Json::array(),
                               { { QStringLiteral("batches.json"), "[{\"id\": \"b1\", \"quantity\": \"lots\"}]" } }),
        QStringLiteral("\"quantity\" is not a number"));
}

// Every index of the refilled tables, with its definition, as the schema holds it.
QString indexDefinitions(sqlite::Database &db)
{
    QStringList lines;
    for (const sqlite::Row &row :
        db.select(QStringLiteral("SELECT name, tbl_name, COALESCE(sql, '') FROM sqlite_master WHERE type = 'index' "
                                 "ORDER BY name")))
        lines << row.value(0).toString() + QLatin1Char('|') + row.value(1).toString() + QLatin1Char('|')
                + row.value(2).toString();
    return lines.join(QLatin1Char('\n'));
}

TEST_F(ZipRestoreTest, EveryIndexIsBackAfterARestoreAndAfterAFailedOne)
{
    seedShop();
    const QString indexes = indexDefinitions(*db());
    ASSERT_TRUE(indexes.contains(QStringLiteral("idx_invoices_date")));
    ASSERT_TRUE(indexes.contains(QStringLiteral("WHERE"))) << "the partial index of undated sales";
    const QByteArray zip = pack().zipBytes;

    ASSERT_TRUE(restore(zip).restored);
    EXPECT_EQ(indexDefinitions(*db()), indexes);
    // The planner still finds the sales of a day through their index.
    const QString plan = db()->select(QStringLiteral("EXPLAIN QUERY PLAN SELECT id FROM invoices WHERE date = ?"),
                                 { QStringLiteral("2026-01-01") })
                             .front()
                             .value(3)
                             .toString();
    EXPECT_TRUE(plan.contains(QStringLiteral("INDEX"))) << plan.toStdString();

    // A sale that breaks half-way through the sales: nothing changes, indexes included.
    const int products = count(QStringLiteral("products"));
    const Json sales = Json::parse(R"([{"inv_no": "INV-1"}, {"inv_no": "INV-2", "total": "x"}])");
    const QString before = businessDump(*db());
    EXPECT_THROW(restore(handMade(items(products), sales, Json::array())), std::exception);
    EXPECT_EQ(businessDump(*db()), before);
    EXPECT_EQ(indexDefinitions(*db()), indexes);
}

// A restore widens the connection's page cache for its own length only: the books' everyday
// connection must not keep a restore's worth of pages for the rest of the session.
TEST_F(ZipRestoreTest, TheConnectionGoesBackToItsEverydayCacheAfterARestoreAndAFailedOne)
{
    seedShop();
    const int everyday = db()->scalar(QStringLiteral("PRAGMA cache_size")).toInt();
    ASSERT_LT(everyday, 0);
    int during = 0;
    ZipPackagingService service(helper());
    service.setWriteHookForTesting(
        [&](const QString &) { during = db()->scalar(QStringLiteral("PRAGMA cache_size")).toInt(); });
    ASSERT_TRUE(service.restoreFromZip(pack().zipBytes).result().restored);
    EXPECT_LT(during, everyday) << "the rows go in with a larger cache";
    EXPECT_EQ(db()->scalar(QStringLiteral("PRAGMA cache_size")).toInt(), everyday);

    const Json sales = Json::parse(R"([{"inv_no": "INV-1"}, {"inv_no": "INV-2", "total": "x"}])");
    EXPECT_THROW(restore(handMade(items(count(QStringLiteral("products"))), sales, Json::array())), std::exception);
    EXPECT_EQ(db()->scalar(QStringLiteral("PRAGMA cache_size")).toInt(), everyday);
}

TEST_F(ZipRestoreTest, ADiskErrorMidTransactionRollsBackToTheExactPreviousBooks)
{
    failing_vfs::install();
    helper().closeAndReset();
    seedShop();
    const QByteArray zip = pack().zipBytes;
    runScript(QStringLiteral("INSERT INTO products (id, name, created_at) VALUES ('extra', 'Extra', 'x')"));
    DatabaseHelper::waitForBackgroundWork();
    const QString before = businessDump(*db());

    ZipPackagingService service(helper());
    service.setWriteHookForTesting([](const QString &table) {
        if (table == QLatin1String("invoices"))
            failing_vfs::failing = true;
    });
    bool failed = false;
    try {
        // Enough rows that the cache spills while the disk fails, not only at the commit.
        service.restoreFromZip(zip).result();
    } catch (const std::exception &) {
        failed = true;
    }
    failing_vfs::failing = false;
    EXPECT_TRUE(failed);
    EXPECT_EQ(businessDump(*db()), before);
    DatabaseHelper::waitForBackgroundWork();
    helper().closeAndReset();
    failing_vfs::uninstall();
    EXPECT_EQ(businessDump(*db()), before);
    EXPECT_EQ(db()->scalar(QStringLiteral("PRAGMA integrity_check")).toString(), QStringLiteral("ok"));
}

TEST_F(ZipRestoreTest, NoCopyMeansNoRestore)
{
    addProducts(2);
    const QString folder = QFileInfo(pathOfBooks()).absolutePath();
    QFile::setPermissions(folder, QFileDevice::ReadOwner | QFileDevice::ExeOwner);
    QFile probe(folder + QStringLiteral("/probe"));
    const bool enforced = !probe.open(QIODevice::WriteOnly);
    probe.close();
    probe.remove();
    if (!enforced) {
        // Permissions do not bind this user (root): a folder with a file in it where the
        // copy must go fails the same step.
        QFile::setPermissions(folder, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        ASSERT_TRUE(QDir().mkpath(copyPath() + QStringLiteral("/held")));
    }
    expectRefusedUnchanged(handMade(items(5), Json::array(), Json::array()),
        QStringLiteral("Nothing was restored: the current data could not be copied aside first"));
    QFile::setPermissions(folder, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    EXPECT_FALSE(QFileInfo(copyPath()).isFile());
}

TEST_F(ZipRestoreTest, ThePreRestoreCopyHoldsWhatIsStillInTheWriteAheadLog)
{
    auto database = db();
    database->exec(QStringLiteral("PRAGMA wal_autocheckpoint = 0"));
    database->exec(QStringLiteral("PRAGMA wal_checkpoint(TRUNCATE)"));
    addProducts(20);
    ASSERT_GT(QFileInfo(pathOfBooks() + QStringLiteral("-wal")).size(), 0);
    const QString before = businessDump(*database);
    ASSERT_TRUE(restore(handMade(items(20), Json::array(), Json::array())).restored);

    auto copy = sqlite::DatabaseFactory::open(copyPath(), sqlite::OpenMode::ReadOnly);
    EXPECT_EQ(copy->scalar(QStringLiteral("PRAGMA integrity_check")).toString(), QStringLiteral("ok"));
    EXPECT_EQ(businessDump(*copy), before);
}

TEST_F(ZipRestoreTest, ARestoreRaisesOneChangeOfTheWholeBooksAndARefusedOneNone)
{
    addProducts(1);
    DatabaseHelper::waitForBackgroundWork();
    int hookCalls = 0;
    DatabaseHelper::setDataChangeHook([&] { ++hookCalls; });
    QSignalSpy spy(&DatabaseHelper::mutationNotifier(), &MutationNotifier::changed);
    expectRefusedUnchanged(QByteArray("not a zip at all"), QStringLiteral("The file is not a backup file"));
    EXPECT_EQ(spy.count(), 0);
    EXPECT_EQ(hookCalls, 0);
    // The open screens reload and the sync coordinator (the hook) marks the new books
    // for upload.
    ASSERT_TRUE(restore(handMade(items(3), Json::array(), Json::array())).restored);
    ASSERT_EQ(spy.count(), 1);
    EXPECT_TRUE(spy.at(0).at(0).value<DataChange>().isEverything());
    EXPECT_EQ(hookCalls, 1);
    DatabaseHelper::setDataChangeHook({});
}

TEST_F(ZipRestoreTest, TheShadowVaultFollowsTheRestoredBooks)
{
    addProducts(10);
    for (int i = 0; i < 20; ++i)
        db()->execute(QStringLiteral("INSERT INTO invoices (id, invoice_number, date, status, created_at) VALUES (?1, "
                                     "?1, 'x', 'paid', 'x')"),
            { QStringLiteral("inv%1").arg(i) });
    // A copy the open started may still run; this one must not be skipped for it.
    DatabaseHelper::waitForBackgroundWork();
    advanceClock(5000);
    DatabaseHelper::syncShadowVault();
    ASSERT_EQ(sqlite::DatabaseFactory::open(vaultPath(), sqlite::OpenMode::ReadOnly)
                  ->scalar(QStringLiteral("SELECT COUNT(*) FROM invoices"))
                  .toInt(),
        20);

    // Ten products and no sales are far fewer records than the vault holds: the guarded
    // copy would keep the old books.
    ASSERT_TRUE(restore(handMade(items(10), Json::array(), Json::array())).restored);
    // The replacement runs in the background, after the guarded copies started before it.
    DatabaseHelper::waitForBackgroundWork();
    auto vault = sqlite::DatabaseFactory::open(vaultPath(), sqlite::OpenMode::ReadOnly);
    EXPECT_EQ(vault->scalar(QStringLiteral("SELECT COUNT(*) FROM invoices")).toInt(), 0);
    EXPECT_EQ(businessDump(*vault), businessDump(*db()));
}

TEST_F(ZipRestoreTest, BytesThatAreNoZipFailBeforeAnythingChanges)
{
    addProducts(1);
    expectRefusedUnchanged(QByteArray("not a zip at all"), QStringLiteral("The file is not a backup file"));
    expectRefusedUnchanged(handMade(Json::object(), Json::array(), Json::array()), QStringLiteral("not a JSON array"));
    expectRefusedUnchanged(zipOf({ { QStringLiteral("items.json"), "[1]" }, { QStringLiteral("sales.json"), "[]" },
                               { QStringLiteral("parties.json"), "[]" } }),
        QStringLiteral("element 1 of items.json is not an object"));
    expectRefusedUnchanged(zipOf({ { QStringLiteral("items.json"), "[{\"id\": \"a\", \"name\": \"\xff\"}]" },
                               { QStringLiteral("sales.json"), "[]" }, { QStringLiteral("parties.json"), "[]" } }),
        QStringLiteral("not valid UTF-8 JSON"));
}

} // namespace
