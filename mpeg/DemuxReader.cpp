/*
 * Reads a file through two blocks used in turn and serves bits and byte spans from the current
 * one. The inline readers in the class handle what lies inside the block; the slow versions here
 * go through have, which calls refill when too few bytes are left. Block, position and bit index
 * form one cursor, and any refill moves it, so a pointer or position saved earlier no longer
 * matches it.
 */
#include "mpeg/DemuxReader.h"

#include <algorithm>
#include <cstring>
#include <cstdio>

namespace mpdx::demux {

int DemuxReader::open(const char* path) {
    close();
    if (!file.open(path, FileMode::Read, FileShare::All)) {
        report.print("Unable to open file %s for reading.\n", path ? path : "");
        return 1;
    }
    fileLength = std::max<int64_t>(file.size(), 0);
    // A byte past the length shows the end in the first read.
    blockSize = static_cast<int>(std::clamp<int64_t>(fileLength + 1, MinBlockSize, BlockSize));
    useBlocks();
    buffer = storage.get();
    // An empty file fails here too, as it has no first byte.
    if (!have(1)) {
        report.print("Unable to read from file %s.\n", path ? path : "");
        close();
        return 1;
    }
    return 0;
}

void DemuxReader::useBlocks() {
    // Storage outlives close and is replaced only when the next file needs larger blocks.
    if (storageSize < 2 * size_t(blockSize)) {
        storage.reset(new uint8_t[2 * size_t(blockSize)]);
        storageSize = 2 * size_t(blockSize);
    }
}

void DemuxReader::close() {
    buffer = nullptr;
    file.close();
    count = pos = 0;
    bitIndex = 8;
    sourceDone = false;
    bits = bytesRead = fileLength = 0;
    lost = false;
}

bool DemuxReader::refill(int n) {
    if (sourceDone || !file.isOpen())
        return false;
    // The other half of the storage; the half just read stays intact until the following refill.
    uint8_t* const next = buffer == storage.get() ? storage.get() + blockSize : storage.get();
    // Called before anything is overwritten, the listener's last chance to use bytes it still
    // points to in that half.
    if (beforeRefill)
        beforeRefill(next, next + blockSize);
    // Keep the unread rest (a few bytes at most when peeking across blocks) and refill behind it.
    const int rest = count - pos;
    std::memcpy(next, buffer + pos, size_t(rest));
    buffer = next;
    count = rest;
    pos = 0;
    const int wanted = blockSize - rest;
    const int got = static_cast<int>(std::max<int64_t>(file.read(next + rest, wanted), 0));
    count += got;
    bytesRead += got;
    // Missing bytes count as lost only below the length seen at opening.
    if (got < wanted && bytesRead < fileLength) { // a file cut short, or a read that failed
        sourceDone = true;
        lost = true;
    } else if (got == 0) {
        sourceDone = true; // else a file still growing is read on, up to where a read finds nothing
    }
    return count - pos >= n;
}

uint32_t DemuxReader::readBitsSlowly(int n) {
    uint32_t v = 0;
    if (bitIndex == 8 && (n & 7) == 0 && have(n / 8)) {
        for (int i = 0; i < n / 8; ++i)
            v = (v << 8) | buffer[pos++];
        bits += n;
        return v;
    }
    // Bit by bit, for reads that start inside a byte, have an odd width or meet the end. Past the
    // end zeros are shifted in, but bits does not count them.
    for (int i = 0; i < n; ++i) {
        uint32_t bit = 0;
        if (have(1)) {
            bit = (buffer[pos] >> (bitIndex - 1)) & 1;
            ++bits;
            if (--bitIndex == 0) {
                bitIndex = 8;
                ++pos;
            }
        }
        v = (v << 1) | bit;
    }
    return v;
}

uint32_t DemuxReader::peekBitsSlowly(int n) {
    // With 5 bits left in the byte and n = 32, that is (3 + 32 + 7) / 8 = 5 bytes. The position is
    // saved only afterwards, because a refill resets it.
    have((8 - bitIndex + n + 7) / 8); // bytes touched, so a refill cannot happen while reading back
    const int savedPos = pos, savedBit = bitIndex;
    const int64_t savedBits = bits;
    const uint32_t v = readBits(n);
    pos = savedPos;
    bitIndex = savedBit;
    bits = savedBits;
    return v;
}

int64_t DemuxReader::skipBytesSlowly(int64_t n) {
    int64_t done = 0;
    while (done < n) {
        const uint8_t* at;
        // span refills when the block is used up and first drops the rest of a partly read byte,
        // which does not count towards n.
        const int m = static_cast<int>(std::min<int64_t>(span(at), n - done));
        if (m <= 0)
            break;
        consume(m);
        done += m;
    }
    return done;
}

void DemuxReader::alignToByte() {
    if (bitIndex != 8)
        readBits(bitIndex);
}

int DemuxReader::spanSlowly(const uint8_t*& at) {
    alignToByte(); // to be safe
    if (!have(1))
        return 0;
    at = buffer + pos;
    return count - pos;
}

int DemuxReader::ahead(int n, const uint8_t*& at) {
    alignToByte();
    have(n);
    at = buffer + pos;
    // The result of have is not needed: near the end the count simply comes out below n.
    return std::min(n, count - pos);
}

bool DemuxReader::seekSync(uint32_t value, int width) {
    alignToByte();
    // Shifting a 32-bit value by 32 is undefined, so full width gets its own mask.
    const uint32_t mask = width >= 32 ? 0xFFFFFFFFu : (1u << width) - 1;
    if (atEnd())
        return false;
    uint32_t v = readBits(width);
    int shifted = 0;
    while ((v & mask) != value) {
        if (atEnd())
            return false;
        // Slides the window one byte on. For value 1 and width 24, the bytes 00 00 00 01 match
        // after one shift, with the cursor just behind the 01.
        v = (v << 8) | readBits(8);
        ++shifted;
    }
    report.print("Seek_Sync %d\n", shifted);
    return true;
}

} // namespace mpdx::demux
