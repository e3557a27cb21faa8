// The discovery engine: whether one folder looks like the data location of the chosen source
// product, and how strongly, from the first bytes of the files registered in it.
#pragma once

#include "core/platform/file_system.h"
#include "more/domain/migration/migration_scan_models.h"

#include <QtCore/QByteArrayView>
#include <QtCore/QSet>
#include <QtCore/QString>
#include <QtCore/QStringList>

#include <optional>
#include <vector>

namespace tarvello {

// What discovery takes from one registered file. Built once per file (examineFile), so a scan
// that has read a file's first bytes for its manifest entry does not read them again here.
struct MigrationFileClues
{
    QString path; // absolute, normalised
    QString fileName; // base name with extension
    QString extension; // lower case with its dot; empty when none
    QString label; // format label of the first bytes; "Unreadable" when they could not be read
    QSet<QString> dbfFieldNames; // of a dBASE table that qualifies; empty otherwise
    bool tallyXml = false; // looks like a Tally XML export (examined for the key tally only)
    // An input-output failure (not a file-system error) met while reading the file: scoring
    // its folder fails with it.
    std::optional<FileSystemError> failure;
};

class MigrationDiscoveryEngine
{
public:
    // Bytes of a file's start that the format label and every clue but a long DBF header use.
    static constexpr qint64 kHeadBytes = 16384;

    // "marg", "duruda", "tally" or "unknown" for a source name ("Marg ERP", "Duruda", "Tally").
    static QString _normalizeSource(const QString &sourceName);

    // The clues of the file `path` whose first bytes the caller has read (`head`: the first
    // kHeadBytes, or the whole file when shorter) and labelled with sniffMigrationFormat. Reads
    // more of the file only for a DBF header longer than `head`. Never throws for a file-system
    // error; an input-output error lands in `failure`.
    static MigrationFileClues examineFile(
        FileSystem &fs, const QString &path, QByteArrayView head, const QString &label, const QString &sourceKey);
    // The clues of a file whose first bytes could not be read.
    static MigrationFileClues unreadableFile(const QString &path, const FileSystemError &error);
    // Reads the first bytes of `path` itself, then as above.
    static MigrationFileClues examineFile(FileSystem &fs, const QString &path, const QString &sourceKey);

    // Scores the folder `directory` from the clues of the files registered in it, in the order
    // given. Nothing for an empty list, a score below 15 or an unknown source. Throws the
    // FileSystemError of the first file whose clues carry a failure.
    static std::optional<MigrationLocationCandidate> inspectDirectory(
        const QString &directory, const std::vector<MigrationFileClues> &files, const QString &sourceName);
    // Reads what it needs of `files` (absolute paths) through `fs`, then as above.
    static std::optional<MigrationLocationCandidate> inspectDirectory(
        FileSystem &fs, const QString &directory, const QStringList &files, const QString &sourceName);
};

} // namespace tarvello
