// The demultiplexer's bit reader: a file handed out bit by bit (most significant first) or, on byte
// boundaries, as spans of up to 512 KiB. The file is read in blocks, two taking turns, so the bytes of
// a span stay put while the next block is read. Read blocks, not a view of the file: the system copies
// into a block that stays in the processor's cache several times faster than the program can first
// touch the pages of a mapped file, whose bytes it reads only a header of.
#pragma once

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstring>
#include <functional>
#include <memory>

#include "mpeg/DemuxReport.h"
#include "mpeg/File.h"

namespace mpdx::demux {

class DemuxReader {
public:
    // A file is read in blocks of this size, or in one block when it is smaller (a small file, as a
    // fuzz input, takes no large buffer); a file of unknown size in blocks of MinBlockSize. A block
    // holds more than a block of output of the busiest track, so that track writes from the block
    // before it is read over; on a 1 GB stream 512 KiB came out faster than 1 MiB.
    static constexpr int BlockSize = 512 * 1024;
    static constexpr int MinBlockSize = 64 * 1024;

    // The bytes from begin up to end are about to be read over.
    using RefillListener = std::function<void(const uint8_t* begin, const uint8_t* end)>;

    // Messages go to the run's report; beforeRefill, when given, hears of each block read over.
    explicit DemuxReader(DemuxReport& report, RefillListener beforeRefill = {})
        : report(report), beforeRefill(std::move(beforeRefill)) {}
    ~DemuxReader() {
        beforeRefill = nullptr; // its owner may be gone
        close();
    }
    DemuxReader(const DemuxReader&) = delete;
    DemuxReader& operator=(const DemuxReader&) = delete;

    // 0, or 1 after printing why the file cannot be read. The file is shared with every other user.
    int open(const char* path);
    void close();
    // The input stopped giving bytes before the length it had when it was opened: another writer cut
    // it short, or a read failed. What was read is the file's, but not all of it.
    bool cutShort() const { return lost; }

    // No bit is left.
    bool atEnd() { return !have(1); }
    // At least n whole bytes are left.
    bool hasBytes(int n) { return have(n); }
    // Up to 32 bits; bits past the end read as 0. Bits within the block (every header field but
    // one across a block's end) take the short way here.
    uint32_t readBits(int n) {
        const int used = 8 - bitIndex + n; // bits of the bytes touched, from the cursor's byte on
        if (count - pos < (used + 7) / 8)
            return readBitsSlowly(n);
        const uint32_t v = bitsAtCursor(n);
        pos += used / 8;
        bitIndex = 8 - used % 8;
        bits += n;
        return v;
    }
    // 32 bits, the short way on a byte boundary (as every start code is).
    uint32_t read32() {
        if (bitIndex != 8 || count - pos < 4)
            return readBits(32);
        uint32_t word;
        std::memcpy(&word, buffer + pos, sizeof word);
        if constexpr (std::endian::native == std::endian::little)
            word = __builtin_bswap32(word);
        pos += 4;
        bits += 32;
        return word;
    }
    uint32_t peekBits(int n) { return count - pos < (8 - bitIndex + n + 7) / 8 ? peekBitsSlowly(n) : bitsAtCursor(n); }
    // Consumes n whole bytes (or fewer at the end); returns the count consumed.
    int64_t skipBytes(int64_t n) {
        if (bitIndex == 8 && n >= 0 && n <= count - pos) { // all in the block: the short way
            pos += static_cast<int>(n);
            bits += 8 * n;
            return n;
        }
        return skipBytesSlowly(n);
    }
    // The cursor is on a byte boundary.
    bool byteAligned() const { return bitIndex == 8; }
    // The bytes ready at the cursor on a byte boundary (0 at the end), and their consumption. They
    // stay as they are until beforeRefill names them.
    int span(const uint8_t*& at) {
        if (bitIndex != 8 || count == pos) // past the block, or inside a byte (never: headers are whole bytes)
            return spanSlowly(at);
        at = buffer + pos;
        return count - pos;
    }
    void consume(int n) {
        n = std::clamp(n, 0, count - pos);
        pos += n;
        bits += 8LL * n;
    }
    // Up to n bytes from the cursor on a byte boundary, whole in the block: n, or fewer only where the
    // input ends. The cursor stays; the bytes stay as a span's do.
    int ahead(int n, const uint8_t*& at);
    // The byte just read, where it lies in the block (valid as a span is), or null when a refill
    // moved it out or the cursor is inside a byte.
    const uint8_t* lastByte() const { return pos > 0 && bitIndex == 8 ? buffer + pos - 1 : nullptr; }
    // Moves to the next byte boundary, then on until the last `bits` bits read equal value.
    bool seekSync(uint32_t value, int bits);

    double bitsConsumed() const { return static_cast<double>(bits); }
    int64_t filePosition() const { return bytesRead; } // of the file: up to a block ahead
    int64_t length() const { return fileLength; }
    const File& source() const { return file; }

private:
    // Makes n bytes from the cursor available when the file has them.
    bool have(int n) { return count - pos >= n || refill(n); }
    bool refill(int n);
    // Makes the two read blocks ready.
    void useBlocks();
    // The n bits from the cursor, all in the block.
    uint32_t bitsAtCursor(int n) const {
        if (count - pos >= 8 && n > 0) { // eight bytes in one load, as the file orders them
            uint64_t window;
            std::memcpy(&window, buffer + pos, sizeof window);
            if constexpr (std::endian::native == std::endian::little)
                window = __builtin_bswap64(window);
            return static_cast<uint32_t>((window << (8 - bitIndex)) >> (64 - n));
        }
        const int bytes = (8 - bitIndex + n + 7) / 8;
        uint64_t window = 0;
        for (int i = 0; i < bytes; ++i)
            window = (window << 8) | buffer[pos + i];
        return static_cast<uint32_t>((window >> (8 * bytes - (8 - bitIndex) - n)) & ((uint64_t(1) << n) - 1));
    }
    uint32_t readBitsSlowly(int n);
    int64_t skipBytesSlowly(int64_t n);
    uint32_t peekBitsSlowly(int n);
    int spanSlowly(const uint8_t*& at);
    // Skips the rest of the byte the cursor is inside, if any.
    void alignToByte();

    DemuxReport& report;
    RefillListener beforeRefill;
    File file;
    int64_t fileLength = 0;
    int64_t bytesRead = 0;
    bool lost = false;                  // bytes went missing while the input was read
    std::unique_ptr<uint8_t[]> storage; // the two blocks, left unset: each is read into before use
    size_t storageSize = 0;
    const uint8_t* buffer = nullptr; // the block being read
    int blockSize = 0;
    int count = 0;
    int pos = 0;
    int bitIndex = 8; // bits left in buffer[pos]; 8 on a byte boundary
    bool sourceDone = false;
    int64_t bits = 0;
};

} // namespace mpdx::demux
