// What a restore holds in memory, measured in a child process so that nothing of the test
// is counted: a large shop's backup stays within a fixed bound whatever its size, and a
// crafted file is refused (or its ignored parts skipped) within the same bound.
#include "backup_test_support.h"

#include "core/database/database_files.h"
#include "features/backup/data/zip_packaging_service.h"

#include <QtCore/QCryptographicHash>
#include <QtCore/QFile>
#include <QtCore/QProcess>
#include <QtCore/QRandomGenerator>

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

using namespace tarvello;
using namespace tarvello::test;

namespace {

// The bound on the peak growth of a restore's resident memory.
constexpr qint64 kBound = qint64(300) << 20;

const char *const kDigested[] = { "items.json", "sales.json", "parties.json", "ledger_entries.json", "expenses.json",
    "business_info.json", "batches.json", "doctors.json", "stock_movements.json" };

struct ChildOutcome
{
    qint64 peak = -1;
    QString outcome; // "done", "refused" or "failed " and the sentence
};

class RestoreMemoryTest : public BackupTest
{
protected:
    void addSupplierAndProduct()
    {
        runScript(QStringLiteral(
            "INSERT INTO contacts (id, name, type, created_at) VALUES ('c-1', 'Ravi Supplies', 'vendor', "
            "'2026-01-01T00:00:00.000');\n"
            "INSERT INTO products (id, name, created_at) VALUES ('p-1', 'Sugar 1kg', '2026-01-01T00:00:00.000')"));
    }

    // Writes the backup where the child reads it and closes the books, so that the child
    // has them to itself.
    QString handOver(const QByteArray &zip)
    {
        const QString path = tempPath(QStringLiteral("backup.zip"));
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(zip);
        file.close();
        DatabaseHelper::waitForBackgroundWork();
        helper().closeAndReset();
        return path;
    }

    ChildOutcome restoreInChild(const QString &zipPath)
    {
        QProcess child;
        child.start(QStringLiteral(TARVELLO_RESTORE_CHILD),
            { localBase(), roamingBase(), zipPath, QStringLiteral("--measure") });
        EXPECT_TRUE(child.waitForFinished(600000));
        EXPECT_EQ(child.exitCode(), 0) << child.readAllStandardError().toStdString();
        ChildOutcome result;
        for (const QByteArray &line : child.readAllStandardOutput().split('\n')) {
            if (line.startsWith("peak "))
                result.peak = line.mid(5).toLongLong();
            else if (line != "ready" && !line.isEmpty())
                result.outcome = QString::fromUtf8(line);
        }
        return result;
    }

    // The entries of `zip` with `change` applied to their texts, and the metadata's digest
    // made again, so that the file is sound in every way a restore checks.
    static QByteArray rewritten(const QByteArray &zip, const std::function<void(QHash<QString, QByteArray> &)> &change)
    {
        UnpackedBackup unpacked(zip);
        change(unpacked.texts);
        QCryptographicHash digest(QCryptographicHash::Sha256);
        for (const char *name : kDigested)
            digest.addData(unpacked.texts.value(QString::fromLatin1(name)));
        nlohmann::ordered_json metadata
            = nlohmann::ordered_json::parse(unpacked.texts.value(QStringLiteral("metadata.json")).toStdString());
        metadata["payload_sha256"] = digest.result().toHex().toStdString();
        unpacked.texts[QStringLiteral("metadata.json")] = QByteArray::fromStdString(metadata.dump());
        QList<std::pair<QString, QByteArray>> entries;
        for (const QString &name : unpacked.names)
            entries.append({ name, unpacked.texts.value(name) });
        return zipOf(entries);
    }

    // Text that deflate cannot shrink much: it keeps a crafted entry within the ratio a
    // backup entry may expand by, so that what is tested is the reading of it.
    static QByteArray noise(qsizetype bytes)
    {
        QByteArray random(bytes / 4 * 3, Qt::Uninitialized);
        QRandomGenerator generator(7);
        for (char &c : random)
            c = char(generator.bounded(256));
        return random.toBase64();
    }
};

TEST_F(RestoreMemoryTest, ALargeShopOfPurchasesRestoresWithinTheBound)
{
    addSupplierAndProduct();
    runScript(QStringLiteral(
        "WITH RECURSIVE k(n) AS (SELECT 1 UNION ALL SELECT n + 1 FROM k WHERE n < 20000) "
        "INSERT INTO purchases (id, supplier_id, supplier_name, date, reference_number, status, subtotal, "
        "tax_amount, total_amount, paid_amount, remaining_amount, payment_method, created_at) "
        "SELECT 'pu-' || n, 'c-1', 'Ravi Supplies', '2026-01-05T10:00:00.000', 'RS/' || n, 'paid', 4000, 200, "
        "4200, 4200, 0, 'Cash', '2026-01-05T10:00:00.000' FROM k;\n"
        "WITH RECURSIVE k(n) AS (SELECT 1 UNION ALL SELECT n + 1 FROM k WHERE n < 200000) "
        "INSERT INTO purchase_items (id, purchase_id, product_id, item_name_snapshot, quantity, unit, "
        "stock_quantity, unit_cost, tax_rate, total, batch_number, expiry_date, mrp) "
        "SELECT 'pi-' || n, 'pu-' || ((n - 1) / 10 + 1), 'p-1', 'Sugar 1kg', 10, 'kg', 10, 40, 5, 420, 'B-' || n, "
        "'2027-03-31', 50 FROM k"));
    const QByteArray zip = pack().zipBytes;
    const ChildOutcome child = restoreInChild(handOver(zip));
    EXPECT_EQ(child.outcome, QStringLiteral("done"));
    EXPECT_GT(child.peak, 0);
    EXPECT_LT(child.peak, kBound) << child.peak / (1 << 20) << " MiB";
    EXPECT_EQ(count(QStringLiteral("purchases")), 20000);
    EXPECT_EQ(count(QStringLiteral("purchase_items")), 200000);
}

TEST_F(RestoreMemoryTest, EmptyObjectsUnderAnIgnoredKeyAreSkippedWithinTheBound)
{
    addSupplierAndProduct();
    const QByteArray zip = rewritten(pack().zipBytes, [](QHash<QString, QByteArray> &texts) {
        QByteArray &info = texts[QStringLiteral("business_info.json")];
        QByteArray crowd = "{\"ignored\":[{}";
        crowd.reserve(31 << 20);
        while (crowd.size() < (30 << 20))
            crowd.append(",{}");
        crowd.append("],\"padding\":\"" + noise(300 << 10) + "\",");
        info = crowd + info.mid(1);
    });
    const ChildOutcome child = restoreInChild(handOver(zip));
    EXPECT_EQ(child.outcome, QStringLiteral("done"));
    EXPECT_LT(child.peak, kBound) << child.peak / (1 << 20) << " MiB";
    EXPECT_EQ(count(QStringLiteral("products")), 1);
}

TEST_F(RestoreMemoryTest, AProductNameOfThreeHundredMegabytesIsRefusedAndTheBooksStay)
{
    addSupplierAndProduct();
    const QString before = businessDump(*db());
    QString zipPath;
    {
        const QByteArray zip = rewritten(pack().zipBytes, [](QHash<QString, QByteArray> &texts) {
            QByteArray &items = texts[QStringLiteral("items.json")];
            QByteArray name(300 << 20, 'a');
            items
                = "[{\"id\":\"p-huge\",\"name\":\"" + name + "\",\"note\":\"" + noise(2 << 20) + "\"}," + items.mid(1);
        });
        zipPath = handOver(zip);
    }
    const ChildOutcome child = restoreInChild(zipPath);
    EXPECT_TRUE(child.outcome.startsWith(QStringLiteral("failed "))) << child.outcome.toStdString();
    EXPECT_TRUE(child.outcome.contains(QStringLiteral("larger than 4 MiB"))) << child.outcome.toStdString();
    EXPECT_LT(child.peak, kBound) << child.peak / (1 << 20) << " MiB";
    EXPECT_EQ(businessDump(*db()), before);
}

} // namespace
