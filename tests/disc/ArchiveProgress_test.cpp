// The archive's progress reports: a new percent reaches the window at once, and the same percent
// reported after every packet does not have the window's messages handled every time.
#include "disc/ArchiveProgress.h"

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <thread>

namespace {

struct Seen {
    int shown = 0, pumps = 0;
    int32_t done = -1;
    bool stop = false;
};

class CountingWindow : public iArchiveProgress {
public:
    explicit CountingWindow(Seen& seen) : seen(seen) {}
    void SetStatus(const char*) override {}
    void SetProgress(int32_t done, int32_t) override {
        ++seen.shown;
        seen.done = done;
    }
    bool StopPressed() override { return seen.stop; }
    void Pump() override { ++seen.pumps; }

private:
    Seen& seen;
};

TEST(ArchiveProgress, TheSamePositionReportedAgainPumpsTheWindowOnlyNowAndThen) {
    Seen seen;
    ArchiveProgressScope run([&] { return std::make_unique<CountingWindow>(seen); });
    EXPECT_EQ(ArchiveDemuxProgress(5, 100), 0);
    EXPECT_EQ(seen.shown, 1);
    EXPECT_EQ(seen.pumps, 1);

    // The demultiplexer's form (the percent) and the multiplexer's (packs of their estimated count).
    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < 100000; ++i) {
        EXPECT_EQ(ArchiveDemuxProgress(5, 100), 0);
        EXPECT_EQ(ArchiveProgressCallback(nullptr, 50000 + i % 10000, 1000000), 0); // 5 % too
    }
    const auto elapsed = std::chrono::steady_clock::now() - start;
    EXPECT_LE(seen.pumps, 2 + int(elapsed / ArchiveProgressScope::kPumpInterval));
    EXPECT_EQ(seen.shown, seen.pumps) << "each pump shows the latest position";

    // A new percent is shown and pumped at once; the same one again after the interval is pumped.
    const int pumps = seen.pumps;
    EXPECT_EQ(ArchiveDemuxProgress(6, 100), 0);
    EXPECT_EQ(seen.done, 6);
    EXPECT_EQ(seen.pumps, pumps + 1);
    std::this_thread::sleep_for(ArchiveProgressScope::kPumpInterval + std::chrono::milliseconds(5));
    EXPECT_EQ(ArchiveDemuxProgress(6, 100), 0);
    EXPECT_EQ(seen.pumps, pumps + 2);

    // A Stop the window has heard ends the work at the very next report, pumped or not.
    seen.stop = true;
    EXPECT_EQ(ArchiveDemuxProgress(6, 100), 1);
}

} // namespace
