#include "platform/win32/UsableCores.h"

#include <algorithm>
#include <sched.h>
#include <thread>

namespace tlx::win32 {

int UsableCores() {
    cpu_set_t set;
    CPU_ZERO(&set);
    if (sched_getaffinity(0, sizeof(set), &set) == 0)
        return std::max(1, CPU_COUNT(&set));
    // Masks wider than cpu_set_t (over 1,024 CPUs) are not read: the machine's count then.
    return int(std::max(1u, std::thread::hardware_concurrency()));
}

} // namespace tlx::win32
