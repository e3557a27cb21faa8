// Runs a migration reader over a fixture in a child process (migration_reader_peak_probe) and
// reports what it found and its peak resident memory. The peak of the test process itself
// would carry every earlier test's allocations.
#pragma once

#include <QtCore/QByteArray>
#include <QtCore/QString>
#include <QtCore/QStringList>

namespace tarvello::test {

struct PeakProbeResult
{
    bool finished = false; // the probe ran to its end
    qint64 records = 0;
    qint64 skipped = 0;
    QStringList warnings;
    QString error; // what the reader raised, if anything
    qint64 peakMiB = 0;
};

inline constexpr qint64 kReaderPeakBoundMiB = 512;

// `reader` as the probe names them: generic, delimited, jsonl, xml, dbf, sqlite.
PeakProbeResult runPeakProbe(const QString &reader, const QString &filePath);
// Writes `bytes` to a temporary file named `fileName` first.
PeakProbeResult runPeakProbe(const QString &reader, const QByteArray &bytes, const QString &fileName);

} // namespace tarvello::test
