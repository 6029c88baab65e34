// Write-behind on a long output: what was written stays as written, and the stretches written out
// leave the page cache without the writer waiting for the disk.
#include "mpeg/WriteBehind.h"
#include "tests/mpeg/MediaFixture.h"
#include "tests/mpeg/PageCache.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

namespace {

using mpdx::File;
using mpdx::FileMode;
using mpdx::FileShare;
using mpdx::WriteBehind;
using mpegtest::residentPages;

// Four stretches written, the first two on the disk before the next ones: with the system's
// write-back due, the write-behind of those that follow drops them from the cache; until it is due,
// every stretch is left to the system, so they stay. What was written stays as written either way.
TEST(WriteBehind, EarlierStretchesLeaveTheCacheOnlyOnceWriteBackIsDueAndTheBytesStay) {
    const auto path = mpegtest::scratchFolder() / "tlx_write_behind.bin";
    constexpr int64_t kBlock = 1 << 20, kStretches = 4;
    const size_t firstTwo = size_t(2 * WriteBehind::kStretch);
    for (const bool due : {true, false}) {
        SCOPED_TRACE(due ? "write-back due" : "write-back not due");
        std::vector<uint8_t> block(kBlock);
        File file(path.c_str(), FileMode::Create, FileShare::Read);
        ASSERT_TRUE(file.isOpen());
        WriteBehind behind(due ? +[] { return true; } : +[] { return false; });
        for (int64_t i = 0; i < kStretches * WriteBehind::kStretch / kBlock; ++i) {
            for (int64_t j = 0; j < kBlock; ++j)
                block[size_t(j)] = uint8_t(i * 7 + j);
            ASSERT_EQ(file.write(block.data(), kBlock), kBlock);
            behind.written(file, file.position());
            if (file.position() == 2 * WriteBehind::kStretch) {
                ASSERT_TRUE(file.flush());
            }
        }
        behind.finish();
        ASSERT_TRUE(file.close());
        if (due)
            EXPECT_EQ(residentPages(path, firstTwo), 0u);
        else
            EXPECT_GT(residentPages(path, firstTwo), 0u);

        std::ifstream in(path, std::ios::binary);
        const std::vector<uint8_t> back((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        ASSERT_EQ(int64_t(back.size()), kStretches * WriteBehind::kStretch);
        for (size_t at = 0; at < back.size(); at += 4099)
            ASSERT_EQ(back[at], uint8_t((at / kBlock) * 7 + at % kBlock)) << at;
        std::filesystem::remove(path);
    }
}

// A device takes no write-behind; what is written reaches it all the same.
TEST(WriteBehind, ADeviceIsWrittenWithout) {
    File device("/dev/null", FileMode::Update, FileShare::All);
    ASSERT_TRUE(device.isOpen());
    WriteBehind behind;
    std::vector<uint8_t> bytes(WriteBehind::kStretch);
    for (int i = 0; i < 3; ++i) {
        ASSERT_EQ(device.write(bytes.data(), int64_t(bytes.size())), int64_t(bytes.size()));
        behind.written(device, device.position());
    }
    EXPECT_EQ(device.error(), 0u);
}

} // namespace
