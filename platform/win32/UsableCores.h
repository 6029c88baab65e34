// How many cores this process may run on: the CPUs its affinity mask allows (taskset, a
// container's cpuset), not how many the machine has. Threads sized by the machine's count would
// outnumber the cores a pinned process gets and take turns on them.
#pragma once

namespace tlx::win32 {

// The CPUs the calling thread may run on; at least 1.
int UsableCores();

} // namespace tlx::win32
