#include "mpeg/FileStream.h"

#include "platform/win32/CRuntime.h"

#include <cstdio>

namespace mpdx {

FileStream::~FileStream() {
    if (descriptor >= 0)
        _close(descriptor);
}

static int readSome(int descriptor, void* buffer, int n) {
    if (descriptor < 0 || n <= 0)
        return 0;
    const int got = _read(descriptor, buffer, static_cast<unsigned>(n));
    return got > 0 ? got : 0;
}

bool FileStream::atEnd() {
    unsigned char probe;
    if (readSome(descriptor, &probe, 1) != 1)
        return true;
    _lseeki64(descriptor, -1, SEEK_CUR);
    return false;
}

int FileStream::read(void* buffer, int n) {
    const int got = readSome(descriptor, buffer, n);
    bytesRead += got;
    return got;
}

} // namespace mpdx
