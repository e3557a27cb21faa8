// The packing test fixture.
#include "backup_test_support.h"

#include "core/zip/memory_zip.h"
#include "core/zip/memory_zip_writer.h"
#include "features/backup/data/zip_packaging_service.h"

#include <QtCore/QCryptographicHash>
#include <QtCore/QProcess>

#include <ctime>

namespace tarvello::test {

// Every entry is read out here, so the archive is not needed afterwards. The names keep the
// archive's order; should a name occur twice, it is listed twice but the later text replaces the
// earlier one.
UnpackedBackup::UnpackedBackup(const QByteArray &zip)
{
    const MemoryZip archive(zip);
    for (const auto &entry : archive.entries()) {
        names << entry.name;
        texts.insert(entry.name, archive.read(entry));
    }
}

// A name that is not in the backup gives the parser an empty text, since value() returns a default
// for a missing key.
JsonMap UnpackedBackup::json(const QString &name) const
{
    return JsonMap::parse(texts.value(name).toStdString());
}

// The digest runs over the payload texts in the fixed order of the list below, whatever order the
// entries come in. Given sales.json before items.json, the items text is still hashed first.
// Entries with other names are zipped but not hashed, and listed names without an entry are
// skipped.
QByteArray zipWithDigest(const QList<std::pair<QString, QByteArray>> &entries)
{
    QCryptographicHash digest(QCryptographicHash::Sha256);
    for (const char *name : { "items.json", "sales.json", "parties.json", "ledger_entries.json", "expenses.json",
             "business_info.json", "batches.json", "doctors.json", "stock_movements.json" }) {
        for (const auto &[entry, text] : entries) {
            if (entry == QLatin1String(name)) {
                digest.addData(text);
                // Only the first entry of a name counts towards the digest.
                break;
            }
        }
    }
    const QByteArray metadata = "{\"version\":\"1.0.0\",\"payload_sha256\":\"" + digest.result().toHex() + "\"}";
    return zipOf(QList<std::pair<QString, QByteArray>> { { QStringLiteral("metadata.json"), metadata } } + entries);
}

QByteArray zipOf(const QList<std::pair<QString, QByteArray>> &entries)
{
    MemoryZipWriter zip;
    // A fixed entry time keeps the clock out of the archive.
    const QDateTime time(QDate(2026, 4, 1), QTime(10, 0));
    for (const auto &[name, text] : entries)
        zip.add(name, text, 1, time);
    return zip.finish();
}

// Each table gives a header line with its columns, then one line per row with the values joined by
// "|". A value carries its type name, so an integer and a text that look alike still differ.
QString businessDump(sqlite::Database &db)
{
    static const char *const tables[] = { "products", "stock_movements", "inventory_transactions", "contacts",
        "invoices", "invoice_items", "invoice_payments", "purchase_payments", "purchases", "purchase_items",
        "product_batches", "doctors", "quotations", "purchase_returns", "purchase_return_items", "expense_categories",
        "compliance_invoice_records", "expenses", "stock_transactions", "compliance_profiles", "compliance_suppliers",
        "compliance_product_rules", "compliance_audit", "compliance_statement_imports" };
    static const QStringList ownedByAll
        = { QStringLiteral("products"), QStringLiteral("contacts"), QStringLiteral("invoices"),
              QStringLiteral("product_batches"), QStringLiteral("doctors"), QStringLiteral("stock_movements") };
    QStringList lines;
    for (const char *name : tables) {
        const QString table = QString::fromLatin1(name);
        // A missing table adds no line at all, while an empty one still adds its header, so the
        // two cases compare as different.
        if (!db.tableExists(table))
            continue;
        const QStringList columns = db.columnNames(table);
        lines << table + QLatin1Char(':') + columns.join(QLatin1Char(','));
        QStringList rows;
        for (const auto &row : db.select(QStringLiteral("SELECT * FROM \"%1\"").arg(table))) {
            QStringList values;
            for (int i = 0; i < columns.size(); ++i) {
                const QVariant value = row.value(i);
                if (ownedByAll.contains(table) && columns.at(i) == QLatin1String("user_id"))
                    values << QStringLiteral("*");
                else if (value.isNull())
                    values << QStringLiteral("NULL");
                else
                    values << QString::fromLatin1(value.typeName()) + QLatin1Char(':') + value.toString();
            }
            rows << values.join(QLatin1Char('|'));
        }
        // The query has no ORDER BY, so the rows are sorted as text. Equal rows are all kept, and
        // a duplicated row therefore shows up as a difference.
        rows.sort();
        lines << rows;
    }
    return lines.join(QLatin1Char('\n'));
}

void BackupTest::SetUpTestSuite()
{
    // The file's seconds of stored local times depend on the zone; the golden file is
    // India's.
    qputenv("TZ", "Asia/Kolkata");
    // The C library may go on using the zone it read earlier until it is told to read TZ again.
    tzset();
}

// result() blocks until the packing is done and rethrows its error, so the local service outlives
// the work it started.
PackagedBackupResult BackupTest::pack()
{
    ZipPackagingService service(helper());
    return service.packageBackup().result();
}

RestoreResult BackupTest::restore(const QByteArray &zip, RestoreConsent consent)
{
    ZipPackagingService service(helper());
    return service.restoreFromZip(zip, consent).result();
}

void BackupTest::runScript(const QString &sql)
{
    db()->exec(sql);
}

// Must come before anything in the test opens the database. The handle made here ends with the
// function, leaving the file to the database service.
void BackupTest::seedFileBeforeOpen(const QString &sql)
{
    const QString path = DatabaseHelper::getDatabaseFilePath();
    auto file = sqlite::DatabaseFactory::open(path);
    file->exec(sql);
}

QString BackupTest::dataPath(const QString &relative)
{
    return QStringLiteral(BACKUP_TEST_DATA "/") + relative;
}

// The arguments reach the script as sys.argv[1] onwards. After two minutes without an end, a fixed
// text is returned instead of the output, so a comparison with the expected output fails. The exit
// code is not reported; a traceback shows in the returned text, after all of stdout.
QString BackupTest::runPython(const QString &script, const QStringList &arguments)
{
    QProcess python;
    python.start(QStringLiteral(TARVELLO_PYTHON), QStringList { QStringLiteral("-c"), script } + arguments);
    if (!python.waitForFinished(120000))
        return QStringLiteral("python did not finish");
    return QString::fromUtf8(python.readAllStandardOutput() + python.readAllStandardError()).trimmed();
}

} // namespace tarvello::test
