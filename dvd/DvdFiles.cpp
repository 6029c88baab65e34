#include "dvd/DvdFiles.h"

#include "mpeg/IFileStream.h"

#include <climits>

namespace mpdx {

int64_t readWholeFile(const char* path, int64_t maxBytes, std::vector<uint8_t>& image) {
    image.clear();
    IFileStream file(path);
    if (!file.isOpen())
        return -1;
    int64_t size = file.size();
    if (size < 1 || size > maxBytes || size > INT_MAX)
        return size;
    image.resize(size_t(size));
    int64_t got = 0;
    while (got < size) {
        int n = file.read(image.data() + got, int(size - got));
        if (n <= 0)
            break;
        got += n;
    }
    image.resize(size_t(got));
    return got;
}

} // namespace mpdx
