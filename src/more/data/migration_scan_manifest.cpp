// The manifest entry of one registered file.
#include "more/data/migration_scan_manifest.h"

#include "core/platform/windows_path.h"
#include "more/data/migration_utc_time.h"

#include <array>

namespace tarvello {

QString migrationDetectedFormat(const QString &label, const QString &extension)
{
    if ((label == QLatin1String("Text") || label == QLatin1String("Unknown binary")) && extension.size() > 1)
        return extension.mid(1).toUpper();
    return label;
}

MigrationClassification classifyMigrationFile(
    const QString &extension, const QString &label, const QString &detectedFormat, const QString &sourceKey)
{
    const auto is = [&](std::initializer_list<const char *> extensions) {
        for (const char *candidate : extensions) {
            if (extension == QLatin1String(candidate))
                return true;
        }
        return false;
    };
    if (is({ ".csv" }))
        return { QStringLiteral("CSV export candidate · contents not read in discovery phase"),
            { QStringLiteral("Record contents are reserved for a later, user-confirmed migration phase.") } };
    if (is({ ".dbf" }))
        return { QStringLiteral("DBF table candidate · Marg profile clue"), {} };
    if (is({ ".900" }))
        return { QStringLiteral("Tally .900 family candidate · signature not validated"), {} };
    if (is({ ".viv" }))
        return { QStringLiteral("Vendor backup candidate · contents require a format-specific decoder"), {} };
    if (is({ ".vyb" }))
        return { QStringLiteral("Duruda backup candidate · contents not opened"), {} };
    if (is({ ".sqlite", ".sqlite3", ".db3" }))
        return { QStringLiteral("SQLite database candidate"), {} };
    if (is({ ".db", ".dat" }))
        return { QStringLiteral("Database candidate · format needs confirmation"), {} };
    if (is({ ".xml" }) && sourceKey == QLatin1String("tally"))
        return { QStringLiteral("Tally XML export candidate · header checked only"), {} };
    if (is({ ".xml" }))
        return { QStringLiteral("XML export candidate · contents not read"), {} };
    if (is({ ".xls", ".xlsx" }))
        return { QStringLiteral("Spreadsheet candidate · parser not run in discovery"), {} };
    if (is({ ".bak" }))
        return { QStringLiteral("Backup candidate · source format needs confirmation"), {} };
    if (label == QLatin1String("SQLite"))
        return { QStringLiteral("SQLite database signature · extension-independent match"), {} };
    if (label == QLatin1String("DBF"))
        return { QStringLiteral("DBF table signature · extension-independent match"), {} };
    static const std::array<const char *, 5> contentLabels = { "JSON", "JSON Lines", "XML", "Delimited text", "XLSX" };
    for (const char *content : contentLabels) {
        if (label == QLatin1String(content))
            return { label + QStringLiteral(" content signature · extension-independent match"), {} };
    }
    if (label == QLatin1String("OLE compound document"))
        return { QStringLiteral("OLE compound document signature · format-specific reader needed"), {} };
    if (label == QLatin1String("ZIP archive"))
        return { QStringLiteral("ZIP archive signature · inspect archive contents in Stage 2"), {} };
    if (label == QLatin1String("PDF"))
        return { QStringLiteral("PDF signature · safe text extraction needs a PDF adapter"), {} };
    if (is({ ".dbt", ".fpt", ".mdb", ".accdb", ".fdb", ".mdf" }))
        return { QStringLiteral("Database companion / backup candidate"), {} };
    return { detectedFormat + QStringLiteral(" file · extension unknown to the scanner"), {} };
}

MigrationScannedFile makeMigrationScannedFile(const QString &fileName, const QString &relativePath,
    const FileStatus &status, const QString &label, const QString &sourceKey)
{
    const QString extension = winpath::extension(fileName);
    const QString format = migrationDetectedFormat(label, extension);
    MigrationClassification classification = classifyMigrationFile(extension, label, format, sourceKey);
    return MigrationScannedFile(fileName, relativePath, status.size, migrationUtcText(status.modified), format,
        std::move(classification.note), MigrationDataKind::unknown, std::nullopt, std::nullopt,
        std::move(classification.warnings));
}

} // namespace tarvello
