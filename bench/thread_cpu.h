#pragma once

// The CPU time the calling thread has used, in milliseconds: what a step
// costs the UI thread, whatever else the machine runs meanwhile.

#include <time.h>

namespace zerya::bench {

inline double threadCpuMs()
{
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return double(ts.tv_sec) * 1000.0 + double(ts.tv_nsec) / 1e6;
}

} // namespace zerya::bench
