// The peak resident memory of a benchmark process, for the benchmarks that must keep it flat.
#pragma once

#include <sys/resource.h>

namespace tarvello::bench {

// Peak resident memory of this process so far, in MiB.
inline double peakResidentMiB()
{
    rusage usage {};
    getrusage(RUSAGE_SELF, &usage);
    return double(usage.ru_maxrss) / 1024.0;
}

} // namespace tarvello::bench
