// The manifest entry of one registered file: its detected format and classification note.
#pragma once

#include "core/platform/file_system.h"
#include "more/domain/migration/migration_scan_models.h"

#include <QtCore/QString>
#include <QtCore/QStringList>

namespace tarvello {

// The format label of sniffMigrationFormat, except that "Text" and "Unknown binary" become the
// extension in upper case without its dot when the file has one (notes.log gives "LOG").
QString migrationDetectedFormat(const QString &label, const QString &extension);

struct MigrationClassification
{
    QString note;
    QStringList warnings;
};

// The note for a file by its extension (lower case, with the dot), its format label, its
// detected format and the source key; the first rule that matches wins.
MigrationClassification classifyMigrationFile(
    const QString &extension, const QString &label, const QString &detectedFormat, const QString &sourceKey);

// The manifest entry of a registered file; `relativePath` is its path below the scan root.
MigrationScannedFile makeMigrationScannedFile(const QString &fileName, const QString &relativePath,
    const FileStatus &status, const QString &label, const QString &sourceKey);

} // namespace tarvello
