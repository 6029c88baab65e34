#include "platform/win32/UsableCores.h"

#include <gtest/gtest.h>
#include <sched.h>
#include <thread>

namespace {

// A thread pinned to fewer CPUs than the machine has counts the CPUs it may use.
TEST(UsableCores, CountsTheCpusTheAffinityAllows) {
    cpu_set_t allowed;
    ASSERT_EQ(sched_getaffinity(0, sizeof(allowed), &allowed), 0);
    EXPECT_EQ(tlx::win32::UsableCores(), CPU_COUNT(&allowed));
    int first = 0;
    while (!CPU_ISSET(first, &allowed))
        ++first;
    int seen = 0;
    std::thread pinned([&] {
        cpu_set_t one;
        CPU_ZERO(&one);
        CPU_SET(first, &one);
        if (sched_setaffinity(0, sizeof(one), &one) == 0)
            seen = tlx::win32::UsableCores();
    });
    pinned.join();
    EXPECT_EQ(seen, 1);
}

} // namespace
