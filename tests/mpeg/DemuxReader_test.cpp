#include "mpeg/DemuxReader.h"

#include "MediaFixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <numeric>
#include <random>
#include <vector>

namespace {

using mpdx::demux::DemuxReader;

// The naive reader: bit i of the file is bit 7 - i % 8 of byte i / 8; bits past the end are 0.
struct NaiveBits {
    const std::vector<uint8_t>& bytes;
    uint64_t at = 0;

    uint32_t peek(int n) const {
        uint32_t v = 0;
        for (int i = 0; i < n; ++i) {
            const uint64_t bit = at + uint64_t(i);
            v = (v << 1) | (bit / 8 < bytes.size() ? (bytes[bit / 8] >> (7 - bit % 8)) & 1 : 0);
        }
        return v;
    }
};

// Every way of reading (bits of any width at any bit offset, peeks, spans, skips) gives the file's
// bits in order across the ends of the read blocks, and a span's bytes stay as they were until the
// reader says it reads over them. Of the file, `atOpen` bytes are there at the open; the rest is
// appended after it.
void readEveryBit(size_t atOpen) {
    std::mt19937 random(77);
    std::vector<uint8_t> bytes(2 * size_t(DemuxReader::BlockSize) + 54321);
    for (auto& b : bytes)
        b = uint8_t(random());
    const auto path = mpegtest::scratchFolder() / "reader.bin";
    atOpen = std::min(atOpen, bytes.size());
    mpegtest::writeFile(path, std::vector<uint8_t>(bytes.begin(), bytes.begin() + ptrdiff_t(atOpen)));

    struct Held {
        const uint8_t* at;
        std::vector<uint8_t> copy;
    };
    std::vector<Held> held;
    int refills = 0, changed = 0;
    auto checkHeld = [&] {
        for (const Held& h : held)
            changed += !std::equal(h.copy.begin(), h.copy.end(), h.at);
    };
    mpdx::demux::DemuxReport report;
    DemuxReader reader(report, [&](const uint8_t* begin, const uint8_t* end) {
        ++refills;
        checkHeld(); // after the refills before this one
        std::erase_if(held, [&](const Held& h) { return h.at < end && begin < h.at + h.copy.size(); });
    });
    ASSERT_EQ(reader.open(path.c_str()), 0);
    {
        std::ofstream grow(path, std::ios::binary | std::ios::app);
        grow.write(reinterpret_cast<const char*>(bytes.data() + atOpen), std::streamsize(bytes.size() - atOpen));
    }
    NaiveBits naive{bytes};
    while (naive.at < 8 * bytes.size()) {
        ASSERT_EQ(reader.atEnd(), false);
        const int n = int(random() % 33);
        switch (random() % 8) {
        case 0:
            ASSERT_EQ(reader.peekBits(n), naive.peek(n)) << naive.at;
            break;
        case 1:
        case 2:
            ASSERT_EQ(reader.readBits(n), naive.peek(n)) << naive.at;
            naive.at = std::min(naive.at + uint64_t(n), 8 * uint64_t(bytes.size()));
            break;
        case 3: { // a span from the next byte boundary
            const int align = int((8 - naive.at % 8) % 8);
            reader.readBits(align);
            naive.at += uint64_t(align);
            if (naive.at == 8 * bytes.size())
                break;
            const uint8_t* at = nullptr;
            const int ready = reader.span(at);
            const int take = std::min(ready, int(random() % 5000));
            ASSERT_GT(ready, 0);
            ASSERT_TRUE(std::equal(at, at + take, bytes.begin() + ptrdiff_t(naive.at / 8)));
            held.push_back({at, std::vector<uint8_t>(at, at + take)});
            reader.consume(take);
            naive.at += 8 * uint64_t(take);
            if (take > 0) {
                ASSERT_EQ(reader.lastByte(), at + take - 1);
            }
            break;
        }
        case 4: {
            const int64_t skip = int64_t(random() % 3000);
            const int align = int((8 - naive.at % 8) % 8);
            naive.at += uint64_t(align);
            const int64_t done = reader.skipBytes(skip);
            ASSERT_EQ(done, std::min<int64_t>(skip, int64_t(bytes.size() - naive.at / 8)));
            naive.at += 8 * uint64_t(done);
            break;
        }
        case 5:
            ASSERT_EQ(reader.read32(), naive.peek(32)) << naive.at;
            naive.at = std::min(naive.at + 32, 8 * uint64_t(bytes.size()));
            break;
        case 6: { // bytes ahead from the next byte boundary, in one piece, the cursor staying
            const int align = int((8 - naive.at % 8) % 8);
            reader.readBits(align);
            naive.at += uint64_t(align);
            const int want = int(random() % 300);
            const uint8_t* at = nullptr;
            const int ready = reader.ahead(want, at);
            ASSERT_EQ(size_t(ready), std::min(size_t(want), bytes.size() - naive.at / 8));
            ASSERT_TRUE(std::equal(at, at + ready, bytes.begin() + ptrdiff_t(naive.at / 8)));
            held.push_back({at, std::vector<uint8_t>(at, at + ready)});
            break;
        }
        default:
            ASSERT_EQ(reader.hasBytes(n), bytes.size() - naive.at / 8 >= size_t(n));
        }
        ASSERT_EQ(reader.bitsConsumed(), double(naive.at));
    }
    checkHeld();
    EXPECT_EQ(changed, 0) << "spans changed before the reader said it reads over them";
    EXPECT_TRUE(reader.atEnd());
    EXPECT_EQ(reader.readBits(32), 0u);
    EXPECT_GE(refills, 3);
    EXPECT_FALSE(reader.cutShort());
}

TEST(DemuxReader, ReadsEveryBitAsTheNaiveReaderAndKeepsSpansUntilTold) {
    for (const size_t atOpen : {SIZE_MAX, size_t(1001)}) {
        SCOPED_TRACE(atOpen == SIZE_MAX ? "whole at the open" : "grown after the open");
        readEveryBit(atOpen);
    }
}

// An input another program cuts short while it is read ends where its bytes went, without a
// fault, and the reader says so. The bytes read before the cut are the file's.
TEST(DemuxReader, InputCutShortWhileReadIsToldNotFaulted) {
    std::vector<uint8_t> bytes(3 * size_t(DemuxReader::BlockSize) + 4321);
    for (size_t i = 0; i < bytes.size(); ++i)
        bytes[i] = uint8_t(i * 7 + i / 4096);
    const auto path = mpegtest::scratchFolder() / "cut.bin";
    mpdx::demux::DemuxReport report;
    for (const bool cut : {false, true}) {
        SCOPED_TRACE(cut ? "cut short" : "whole");
        mpegtest::writeFile(path, bytes);
        DemuxReader reader(report);
        ASSERT_EQ(reader.open(path.c_str()), 0);
        const uint8_t* at = nullptr;
        ASSERT_GE(reader.span(at), 100);
        ASSERT_TRUE(std::equal(at, at + 100, bytes.begin()));
        reader.consume(100);
        unsigned sum =
            std::accumulate(bytes.begin(), bytes.begin() + 100, 0u); // each byte is read, as the parser reads them
        if (cut)
            std::filesystem::resize_file(path, 10000);
        int64_t total = 100;
        for (int n; (n = reader.span(at)) > 0; total += n) {
            sum = std::accumulate(at, at + n, sum);
            reader.consume(n);
        }
        EXPECT_EQ(reader.cutShort(), cut);
        EXPECT_EQ(total == int64_t(bytes.size()), !cut); // all of it, or up to the end of the block read
        if (!cut) {
            EXPECT_EQ(sum, std::accumulate(bytes.begin(), bytes.end(), 0u));
        }
        EXPECT_TRUE(reader.atEnd());
    }
}

} // namespace
