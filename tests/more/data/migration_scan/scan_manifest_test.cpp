// The manifest entry of a registered file: detected format and classification note.
#include "more/data/migration_generic_extractor.h"
#include "more/data/migration_scan_manifest.h"

#include "core/platform/windows_path.h"
#include "scan_fixtures.h"
#include "support/test_support.h"

#include <QtCore/QTimeZone>

using namespace tarvello;
using namespace tarvello::test;

TEST(MigrationScanManifest, ClassifiesByExtensionThenBySignature)
{
    const QByteArray pdf = "%PDF-1.4\n%\xE2\xE3\xCF\xD3\n";
    const QByteArray ole("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1\0\0\0\0", 12);
    const struct
    {
        const char *name;
        QByteArray content;
        const char *key;
        const char *format;
        const char *note;
    } cases[] = {
        { "item.csv", csvTable(), "marg", "Delimited text",
            "CSV export candidate · contents not read in discovery phase" },
        { "ITEM.DBF", dbfTable(0x03, { q("CODE") }), "marg", "DBF", "DBF table candidate · Marg profile clue" },
        { "company.900", opaqueBytes(), "tally", "Opaque .900 binary",
            "Tally .900 family candidate · signature not validated" },
        { "backup.viv", opaqueBytes(), "marg", "Opaque .viv binary",
            "Vendor backup candidate · contents require a format-specific decoder" },
        { "company.vyb", zipBytes(), "duruda", "ZIP archive", "Duruda backup candidate · contents not opened" },
        { "shop.sqlite3", sqliteBytes(), "duruda", "SQLite", "SQLite database candidate" },
        { "shop.db3", opaqueBytes(), "duruda", "Opaque .db3 binary", "SQLite database candidate" },
        { "shop.db", sqliteBytes(), "duruda", "SQLite", "Database candidate · format needs confirmation" },
        { "stock.dat", opaqueBytes(), "marg", "Opaque .dat binary", "Database candidate · format needs confirmation" },
        { "daybook.xml", tallyXml(), "tally", "XML", "Tally XML export candidate · header checked only" },
        { "daybook.xml", tallyXml(), "marg", "XML", "XML export candidate · contents not read" },
        { "rates.xls", ole, "marg", "OLE compound document", "Spreadsheet candidate · parser not run in discovery" },
        { "old.bak", opaqueBytes(), "tally", "Opaque .bak binary",
            "Backup candidate · source format needs confirmation" },
        { "data.bin", sqliteBytes(), "marg", "SQLite", "SQLite database signature · extension-independent match" },
        { "table.bin", dbfTable(0x03, { q("CODE") }), "marg", "DBF",
            "DBF table signature · extension-independent match" },
        { "export.txt", "{\"items\": [1, 2]}", "marg", "JSON", "JSON content signature · extension-independent match" },
        { "export.txt", "<items><item/></items>", "marg", "XML",
            "XML content signature · extension-independent match" },
        { "export.txt", csvTable(), "marg", "Delimited text",
            "Delimited text content signature · extension-independent match" },
        { "sheet.bin", ole, "marg", "OLE compound document",
            "OLE compound document signature · format-specific reader needed" },
        { "pack.bin", zipBytes(), "marg", "ZIP archive",
            "ZIP archive signature · inspect archive contents in Stage 2" },
        { "bill.bin", pdf, "marg", "PDF", "PDF signature · safe text extraction needs a PDF adapter" },
        { "memo.fpt", opaqueBytes(), "marg", "Opaque .fpt binary", "Database companion / backup candidate" },
        { "shop.accdb", opaqueBytes(), "marg", "Opaque .accdb binary", "Database companion / backup candidate" },
        { "notes.log", "Started at 10:00\nStopped\n", "marg", "LOG", "LOG file · extension unknown to the scanner" },
        { "README", "Plain words here\n", "marg", "Text", "Text file · extension unknown to the scanner" },
        { "blob", opaqueBytes(), "marg", "Unknown binary", "Unknown binary file · extension unknown to the scanner" },
        { "photo.raw", opaqueBytes(), "marg", "Opaque .raw binary",
            "Opaque .raw binary file · extension unknown to the scanner" },
    };
    for (const auto &c : cases) {
        const QString name = q(c.name);
        const QString label = sniffMigrationFormat(c.content, name);
        FileStatus status;
        status.size = c.content.size();
        status.modified = QDateTime(QDate(2024, 5, 1), QTime(12, 0), QTimeZone(5 * 3600 + 1800));
        const MigrationScannedFile entry
            = makeMigrationScannedFile(name, q(R"(Shop\)") + name, status, label, q(c.key));
        EXPECT_EQ(entry.format, q(c.format)) << c.name;
        EXPECT_EQ(entry.classification, q(c.note)) << c.name;
        EXPECT_EQ(entry.fileName, name);
        EXPECT_EQ(entry.relativePath, q(R"(Shop\)") + name);
        EXPECT_EQ(entry.sizeBytes, c.content.size());
        EXPECT_EQ(entry.modifiedAtUtc, q("2024-05-01T06:30:00.000Z"));
        EXPECT_EQ(entry.dataKind, MigrationDataKind::unknown);
        EXPECT_FALSE(entry.recordsFound.has_value());
        EXPECT_FALSE(entry.recordsSkipped.has_value());
        const QStringList warnings = winpath::extension(name) == QLatin1String(".csv")
            ? QStringList { q("Record contents are reserved for a later, user-confirmed migration phase.") }
            : QStringList {};
        EXPECT_EQ(entry.warnings, warnings) << c.name;
    }
}
