/*
 * Passes reads on to a File and counts the bytes delivered.
 */
#include "mpeg/FileStream.h"

#include <algorithm>

namespace mpdx {

FileStream::FileStream(const char* path) {
    file.open(path, FileMode::Read, FileShare::All);
}

bool FileStream::atEnd() {
    return file.atEnd();
}

int FileStream::read(void* buffer, int n) {
    // File::read() gives -1 on failure; here that becomes 0 bytes.
    const int got = static_cast<int>(std::max<int64_t>(file.read(buffer, n), 0));
    bytesRead += got;
    return got;
}

} // namespace mpdx
