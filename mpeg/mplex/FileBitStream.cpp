#include "mpeg/mplex/FileBitStream.h"

#include "platform/win32/FileApi.h"

#include <algorithm>
#include <cstring>

namespace mpdx {

namespace {
constexpr size_t kBlockSize = 1 << 20;
}

FileBitStream::~FileBitStream() {
    if (file != INVALID_HANDLE_VALUE)
        CloseHandle(file);
}

bool FileBitStream::open(const std::string& path, unsigned bufferSize) {
    file = CreateFile(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, FILE_FLAG_SEQUENTIAL_SCAN,
                      nullptr);
    if (file == INVALID_HANDLE_VALUE)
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
            DWORD got = 0;
            if (!ReadFile(file, block.data(), static_cast<DWORD>(block.size()), &got, nullptr) || got == 0) {
                atEnd = true;
                break;
            }
            blockStart = 0;
            blockEnd = got;
        }
        size_t n = std::min(count - done, blockEnd - blockStart);
        memcpy(buffer + done, block.data() + blockStart, n);
        blockStart += n;
        done += n;
    }
    return done;
}

} // namespace mpdx
