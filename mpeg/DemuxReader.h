// The demultiplexer's bit reader: a file read in blocks of up to 1 MiB, handed out bit by
// bit (most significant first) or, on byte boundaries, as spans of the block.
#pragma once

#include <cstdint>
#include <vector>

#include "mpeg/DemuxReport.h"
#include "mpeg/File.h"

namespace mpdx::demux {

class DemuxReader {
public:
    // A file is read in blocks of this size, or in one block when it is smaller (a small file, as a
    // fuzz input, takes no large buffer); a file of unknown size in blocks of MinBlockSize.
    static constexpr int BlockSize = 1024 * 1024;
    static constexpr int MinBlockSize = 64 * 1024;

    // Messages go to the run's report.
    explicit DemuxReader(DemuxReport& report) : report(report) {}
    ~DemuxReader() { close(); }
    DemuxReader(const DemuxReader&) = delete;
    DemuxReader& operator=(const DemuxReader&) = delete;

    // 0, or 1 after printing why the file cannot be read. The file is shared with every other user.
    int open(const char* path);
    void close();

    // No bit is left.
    bool atEnd();
    // At least n whole bytes are left.
    bool hasBytes(int n) { return have(n); }
    // Up to 32 bits; bits past the end read as 0.
    uint32_t readBits(int n);
    uint32_t peekBits(int n);
    // Consumes n whole bytes (or fewer at the end); returns the count consumed.
    int64_t skipBytes(int64_t n);
    // The bytes ready at the cursor on a byte boundary (0 at the end), and their consumption.
    int span(const uint8_t*& at);
    void consume(int n);
    // Moves to the next byte boundary, then on until the last `bits` bits read equal value.
    bool seekSync(uint32_t value, int bits);

    double bitsConsumed() const { return static_cast<double>(bits); }
    int64_t filePosition() const { return bytesRead; } // of the file: up to a block ahead
    int64_t length() const { return fileLength; }
    const File& source() const { return file; }

private:
    bool have(int n); // makes n bytes from the cursor available when the file has them

    DemuxReport& report;
    File file;
    int64_t fileLength = 0;
    int64_t bytesRead = 0;
    std::vector<uint8_t> storage;
    uint8_t* buffer = nullptr;
    int blockSize = 0;
    int count = 0;
    int pos = 0;
    int bitIndex = 8; // bits left in buffer[pos]; 8 on a byte boundary
    bool sourceDone = false;
    int64_t bits = 0;
};

} // namespace mpdx::demux
