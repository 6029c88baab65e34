// A byte source over a file opened through the Win32 file functions, with 64-bit positions.
// A file that cannot be opened leaves the stream closed, which every operation tolerates.
#pragma once

#include "mpeg/Stream.h"
#include "platform/win32/WinTypes.h"

namespace mpdx {

class IFileStream : public Stream {
public:
    // Opens an existing file for reading, shared for reading.
    explicit IFileStream(const char* path);
    ~IFileStream() override;
    IFileStream(const IFileStream&) = delete;
    IFileStream& operator=(const IFileStream&) = delete;

    bool atEnd() override;
    int read(void* buffer, int n) override;

    bool isOpen() const { return handle != INVALID_HANDLE_VALUE; }
    // True when there was nothing to close.
    bool close();
    // 0, or 1 when not open or the position cannot be set.
    int seek(int64_t position);
    // -1 when not open.
    int64_t tell();
    // 0 when not open, -1 when the size cannot be read.
    int64_t size();

private:
    HANDLE handle = INVALID_HANDLE_VALUE;
};

} // namespace mpdx
