// A byte source over an open C run-time file descriptor, which the stream owns and closes.
#pragma once

#include "mpeg/Stream.h"

namespace mpdx {

class FileStream : public Stream {
public:
    explicit FileStream(int descriptor) : descriptor(descriptor) {}
    ~FileStream() override;
    FileStream(const FileStream&) = delete;
    FileStream& operator=(const FileStream&) = delete;

    // Tries one byte and puts it back: a descriptor gives no other end test.
    bool atEnd() override;
    int read(void* buffer, int n) override;

    int descriptor; // -1 when there is no file
    int64_t bytesRead = 0;
};

} // namespace mpdx
