// When a long writer's pages are left to the system's own write-back: until the pages waiting for
// the disk reach the threshold at which the system starts writing them out.
#include "platform/win32/FileHandle.h"

#include <gtest/gtest.h>

#include <string>

namespace {

std::string Meminfo(long long freeKb, long long dirtyKb, long long writebackKb) {
    return "MemTotal:       24000000 kB\nMemFree:        " + std::to_string(freeKb) +
           " kB\nActive(file):    1000000 kB\nInactive(file):  3000000 kB\nDirty:          " + std::to_string(dirtyKb) +
           " kB\nWriteback:      " + std::to_string(writebackKb) + " kB\n";
}

TEST(WriteBack, DueOnceWaitingPagesReachTheSystemsBackgroundThreshold) {
    using tlx::win32::WriteBackDue;
    const struct {
        const char* what;
        std::string meminfo;
        long long bytes, ratio;
        bool due;
    } cases[] = {
        // 10 % of 6,000,000 kB (free and file pages) is 600,000 kB.
        {"under the ratio", Meminfo(2000000, 400000, 100000), 0, 10, false},
        {"at the ratio, dirty and under write-back together", Meminfo(2000000, 500000, 100000), 0, 10, true},
        {"bytes set: they count, not the ratio", Meminfo(2000000, 400000, 0), 300000LL * 1024, 10, true},
        {"bytes set and not reached", Meminfo(2000000, 400000, 0), 500000LL * 1024, 1, false},
        {"a number missing", "MemFree: 100 kB\nDirty: 0 kB\n", 0, 10, true},
        {"no threshold known", Meminfo(2000000, 0, 0), -1, -1, true},
    };
    for (const auto& c : cases)
        EXPECT_EQ(WriteBackDue(c.meminfo, c.bytes, c.ratio), c.due) << c.what;
}

} // namespace
