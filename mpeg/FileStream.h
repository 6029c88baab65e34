// A byte source over a file, which the stream opens and closes: the muxer's file inputs.
#pragma once

#include "mpeg/File.h"
#include "mpeg/Stream.h"

namespace mpdx {

class FileStream : public Stream {
public:
    // Opens path for reading, shared with every other user. A file that cannot be opened gives
    // a stream that is at its end.
    explicit FileStream(const char* path);
    FileStream(const FileStream&) = delete;
    FileStream& operator=(const FileStream&) = delete;

    bool isOpen() const { return file.isOpen(); }
    // The position has reached the file's size (read at each call: a file may still grow).
    bool atEnd() override;
    int read(void* buffer, int n) override;

    File file;
    int64_t bytesRead = 0;
};

} // namespace mpdx
