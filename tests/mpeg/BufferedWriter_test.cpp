// The buffer in front of a sink: order and completeness of the bytes, and a failing sink.
#include "mpeg/BufferedWriter.h"
#include "mpeg/File.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// A sink in memory that takes at most `room` bytes and counts the writes it gets.
class MemorySink : public mpdx::ByteSink {
public:
    explicit MemorySink(int64_t room = INT64_MAX) : room(room) {}
    int64_t write(const void* bytes, int64_t n) override {
        ++writes;
        const int64_t taken = std::min(n, room - int64_t(data.size()));
        const auto* p = static_cast<const uint8_t*>(bytes);
        data.insert(data.end(), p, p + taken);
        return taken;
    }
    bool close() override { return ++closes, true; }
    std::vector<uint8_t> data;
    int64_t room;
    int writes = 0;
    int closes = 0;
};

TEST(BufferedWriter, HandsOnEveryByteInOrderInFewWrites) {
    std::vector<uint8_t> expected;
    MemorySink sink;
    {
        mpdx::BufferedWriter out(sink, 4096);
        // Small writes, one exactly filling the buffer, and one larger than the buffer.
        for (int size : {1, 2047, 2048, 100, 5000, 7, 4096, 3}) {
            std::vector<uint8_t> block(size);
            for (int i = 0; i < size; ++i)
                block[i] = uint8_t(expected.size() + i * 31);
            expected.insert(expected.end(), block.begin(), block.end());
            ASSERT_EQ(out.write(block.data(), size), size);
        }
        EXPECT_LT(out.delivered(), int64_t(expected.size())); // the rest is still held
        EXPECT_TRUE(out.close());
        EXPECT_EQ(out.delivered(), int64_t(expected.size()));
        EXPECT_EQ(out.write(expected.data(), 1), 0); // closed
    }
    EXPECT_EQ(sink.data, expected);
    EXPECT_LE(sink.writes, 6);
    EXPECT_EQ(sink.closes, 1);
}

TEST(BufferedWriter, AFullSinkFailsTheWriteAndEveryLaterCall) {
    MemorySink sink(3000);
    mpdx::BufferedWriter out(sink, 4096);
    std::vector<uint8_t> block(2048, 0x5A);
    EXPECT_EQ(out.write(block.data(), 2048), 2048);
    EXPECT_EQ(out.write(block.data(), 2048), 2048); // both held
    EXPECT_EQ(out.write(block.data(), 2048), 0);    // handing them on fails
    EXPECT_TRUE(out.failed());
    EXPECT_EQ(out.delivered(), 3000);
    EXPECT_FALSE(out.flush());
    EXPECT_FALSE(out.close());

    // The same through a real file on a device that is always full.
    mpdx::File full("/dev/full", mpdx::FileMode::Update, mpdx::FileShare::ReadWrite);
    ASSERT_TRUE(full.isOpen());
    mpdx::BufferedWriter device(full, 4096);
    EXPECT_EQ(device.write(block.data(), 2048), 2048);
    EXPECT_FALSE(device.close());
    EXPECT_EQ(device.delivered(), 0);
}

} // namespace
