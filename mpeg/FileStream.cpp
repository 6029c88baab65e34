#include "mpeg/FileStream.h"

#include <cerrno>
#include <unistd.h>

namespace mpdx {

FileStream::~FileStream() {
    if (descriptor >= 0)
        ::close(descriptor);
}

static int readSome(int descriptor, void* buffer, int n) {
    if (descriptor < 0 || n <= 0)
        return 0;
    ssize_t got;
    do
        got = ::read(descriptor, buffer, static_cast<size_t>(n));
    while (got < 0 && errno == EINTR);
    return got > 0 ? static_cast<int>(got) : 0;
}

bool FileStream::atEnd() {
    unsigned char probe;
    if (readSome(descriptor, &probe, 1) != 1)
        return true;
    ::lseek(descriptor, -1, SEEK_CUR);
    return false;
}

int FileStream::read(void* buffer, int n) {
    const int got = readSome(descriptor, buffer, n);
    bytesRead += got;
    return got;
}

} // namespace mpdx
