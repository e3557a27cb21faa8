// The resident memory of a benchmark process, now and at its peak, for the benchmarks that
// must keep it flat.
#pragma once

#include <sys/resource.h>

#include <fstream>
#include <string>

namespace tarvello::bench {

// Peak resident memory of this process so far, in MiB: the kernel's high-water mark of this
// program's own memory. (getrusage's ru_maxrss also carries the peak of the process that
// started it, which Linux keeps across exec: run from a driver such as a Python script, it
// reports the driver's peak when that is larger.)
inline double peakResidentMiB()
{
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind("VmHWM:", 0) == 0)
            return std::stod(line.substr(6)) / 1024.0;
    }
    rusage usage {};
    getrusage(RUSAGE_SELF, &usage);
    return double(usage.ru_maxrss) / 1024.0;
}

// This process's resident memory now, in MiB.
inline double residentMiB()
{
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind("VmRSS:", 0) == 0)
            return std::stod(line.substr(6)) / 1024.0;
    }
    return 0;
}

} // namespace tarvello::bench
