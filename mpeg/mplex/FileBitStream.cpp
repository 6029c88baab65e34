#include "mpeg/mplex/FileBitStream.h"

#include <algorithm>
#include <cstring>

namespace mpdx {

namespace {
// Each page of a block is new memory the first time a read fills it, which costs more than the
// reads a smaller block adds: a 1 MiB block cost the helper of a 5 s clip 190 page faults more than
// this one, 7 % of its time, and this one still reads a 2 GB input in 8,000 reads.
constexpr size_t kBlockSize = 1 << 18;
// The library asks for up to 64 KiB at a time as it scans; requests this large are read without the
// block.
constexpr size_t kDirectRead = 1 << 15;
} // namespace

bool FileBitStream::open(const std::string& path, unsigned bufferSize, GrowingInputs* growingInputs) {
    // A file still being written is shared with its writer.
    if (!file.open(path.c_str(), FileMode::Read, growingInputs ? FileShare::All : FileShare::Read))
        return false;
    growing = growingInputs;
    if (growing)
        growing->watch(path); // unwatched, it is read as it stands once the inputs are complete
    name = path;
    streamname = name.c_str();
    // No larger than the file (and one byte to see its end in one read); a pipe has no size, nor
    // has a file still being written.
    const int64_t size = growing ? 0 : file.size();
    blockSize = size > 0 && size < int64_t(kBlockSize) ? size_t(size) + 1 : kBlockSize;
    block = std::make_unique_for_overwrite<uint8_t[]>(blockSize);
    blockStart = blockEnd = 0;
    atEnd = false;
    SetBufSize(bufferSize);
    eobs = false;
    byteidx = 0;
    return ReadIntoBuffer() || buffered > 0;
}

// Behaves as fread: a short count only at the end of the file or on a read error.
size_t FileBitStream::ReadStreamBytes(uint8_t* buffer, size_t count) {
    size_t done = 0;
    while (done < count && !atEnd) {
        if (blockStart == blockEnd) {
            // Complete before the read: a read that then finds nothing is at the end for good.
            const bool complete = !growing || growing->complete();
            // A large request goes straight into the library's buffer: the block would only be
            // copied over again.
            const bool direct = count - done >= kDirectRead;
            const int64_t got =
                direct ? file.read(buffer + done, int64_t(count - done)) : file.read(block.get(), int64_t(blockSize));
            if (got == 0 && !complete) {
                growing->wait();
                continue;
            }
            if (got <= 0) {
                atEnd = true;
                break;
            }
            if (direct) {
                done += size_t(got);
                continue;
            }
            blockStart = 0;
            blockEnd = size_t(got);
        }
        size_t n = std::min(count - done, blockEnd - blockStart);
        memcpy(buffer + done, block.get() + blockStart, n);
        blockStart += n;
        done += n;
    }
    return done;
}

} // namespace mpdx
