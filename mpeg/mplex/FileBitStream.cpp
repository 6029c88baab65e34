#include "mpeg/mplex/FileBitStream.h"

#include <algorithm>
#include <cstring>

namespace mpdx {

namespace {
constexpr size_t kBlockSize = 1 << 20;
}

bool FileBitStream::open(const std::string& path, unsigned bufferSize) {
    if (!file.open(path.c_str(), FileMode::Read, FileShare::Read))
        return false;
    name = path;
    streamname = name.c_str();
    block.resize(kBlockSize);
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
            const int64_t got = file.read(block.data(), int64_t(block.size()));
            if (got <= 0) {
                atEnd = true;
                break;
            }
            blockStart = 0;
            blockEnd = size_t(got);
        }
        size_t n = std::min(count - done, blockEnd - blockStart);
        memcpy(buffer + done, block.data() + blockStart, n);
        blockStart += n;
        done += n;
    }
    return done;
}

} // namespace mpdx
