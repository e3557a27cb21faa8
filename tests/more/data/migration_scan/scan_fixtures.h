// File contents and helpers shared by the scan tests.
#pragma once

#include "more/data/migration_scan_service.h"

#include "support/test_support.h"

#include <QtCore/QByteArray>
#include <QtCore/QList>
#include <QtCore/QString>
#include <QtCore/QStringList>

namespace tarvello {
class FileSystem;
class MemoryFileSystem;
} // namespace tarvello

namespace tarvello::test {

// A dBASE table header: version byte, field descriptors for `fields` and the 0x0D terminator.
// `terminatorFirst` writes the terminator before any descriptor (a table without fields).
QByteArray dbfTable(quint8 version, const QStringList &fields, bool terminatorFirst = false);
// Bytes that match no signature and decode as no text (zeros and high bytes).
QByteArray opaqueBytes(int size = 64);
// A ZIP local-file header followed by junk: labelled "ZIP archive".
QByteArray zipBytes();
// The SQLite file header.
QByteArray sqliteBytes();
// A Tally XML export with an envelope and a voucher.
QByteArray tallyXml();
// A small comma-separated table.
QByteArray csvTable();

// Scans `root` of `fs` for `source`, collecting the progress reports in `progress` when given.
MigrationScanResult scanTree(FileSystem &fs, const QString &root, const QString &source,
    QList<qint64> *progress = nullptr, const MigrationScanLimits &limits = {});
// Whether `folder` was listed by `fs` (compared as paths, ignoring case).
bool wasListed(const MemoryFileSystem &fs, const QString &folder);

} // namespace tarvello::test
