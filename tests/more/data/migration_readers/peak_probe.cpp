// Runs the reader peak probe as a child process and reads its report.
#include "peak_probe.h"

#include <QtCore/QFile>
#include <QtCore/QProcess>
#include <QtCore/QTemporaryDir>

namespace tarvello::test {

// Starts the probe program on one file, waits for it and turns its key=value output into a
// PeakProbeResult; the overload for bytes writes them to a temporary file first. A run that fails
// or times out leaves finished false, so callers need to check that before they use the numbers.
PeakProbeResult runPeakProbe(const QString &reader, const QString &filePath)
{
    PeakProbeResult result;
    QProcess probe;
    probe.start(QStringLiteral(TARVELLO_READER_PEAK_PROBE), { reader, filePath });
    if (!probe.waitForFinished(240000) || probe.exitStatus() != QProcess::NormalExit || probe.exitCode() != 0) {
        probe.kill();
        // Waits for the killed child to end before its error output is read.
        probe.waitForFinished();
        result.error = QString::fromUtf8(probe.readAllStandardError());
        return result;
    }
    const QStringList lines = QString::fromUtf8(probe.readAllStandardOutput()).split(QLatin1Char('\n'));
    for (const QString &line : lines) {
        // Splits at the first equals sign, so a warning's text may contain others.
        const qsizetype equals = line.indexOf(QLatin1Char('='));
        if (equals < 0)
            continue;
        const QString key = line.left(equals);
        const QString value = line.mid(equals + 1);
        if (key == QLatin1String("records"))
            result.records = value.toLongLong();
        else if (key == QLatin1String("skipped"))
            result.skipped = value.toLongLong();
        else if (key == QLatin1String("warning"))
            result.warnings << value;
        else if (key == QLatin1String("error"))
            result.error = value;
        else if (key == QLatin1String("peak_kib")) {
            // Rounds up: 1,025 KiB becomes 2 MiB.
            result.peakMiB = (value.toLongLong() + 1023) / 1024;
            // The probe prints this line last, even after a reader error, so finished can be true
            // with error set.
            result.finished = true;
        }
    }
    return result;
}

PeakProbeResult runPeakProbe(const QString &reader, const QByteArray &bytes, const QString &fileName)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(fileName);
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
        return {};
    file.close();
    return runPeakProbe(reader, path);
}

} // namespace tarvello::test
