// A peer program run beside a benchmark on the same input in the same run (Python's csv
// module, cp, sha256sum), timed by the wall clock and by the CPU time it used.
#pragma once

#include <QtCore/QProcess>
#include <QtCore/QString>
#include <QtCore/QStringList>

#include <chrono>

#include <sys/resource.h>

namespace tarvello::bench {

struct PeerRun
{
    bool ok = false; // started and exited with status 0
    double wallSeconds = 0;
    double cpuSeconds = 0; // user and system time of the program
    QByteArray output; // what it wrote to its standard output
};

inline double childrenCpuSeconds()
{
    rusage usage {};
    getrusage(RUSAGE_CHILDREN, &usage);
    return double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec)
        + double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

// Runs `program` with `arguments` and waits for it.
inline PeerRun runPeer(const QString &program, const QStringList &arguments)
{
    PeerRun run;
    const double cpuBefore = childrenCpuSeconds();
    const auto start = std::chrono::steady_clock::now();
    QProcess process;
    process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    process.start(program, arguments);
    const bool finished = process.waitForStarted(-1) && process.waitForFinished(-1);
    run.wallSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    run.cpuSeconds = childrenCpuSeconds() - cpuBefore;
    run.ok = finished && process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
    run.output = process.readAllStandardOutput();
    return run;
}

// CPU time of the whole process (every thread), user and system, in seconds.
inline double processCpuSeconds()
{
    rusage usage {};
    getrusage(RUSAGE_SELF, &usage);
    return double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec)
        + double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

} // namespace tarvello::bench
