#include "dvd/DvdFiles.h"

#include "mpeg/File.h"

#include <algorithm>
#include <climits>

namespace mpdx {

int64_t readWholeFile(const char* path, int64_t maxBytes, std::vector<uint8_t>& image) {
    image.clear();
    File file;
    if (!file.open(path, FileMode::Read, FileShare::Read))
        return -1;
    int64_t size = file.size();
    if (size < 1 || size > maxBytes || size > INT_MAX)
        return size;
    image.resize(size_t(size));
    const int64_t got = std::max<int64_t>(file.read(image.data(), size), 0);
    image.resize(size_t(got));
    return got;
}

int writeInformationFiles(const std::string& folder, const std::string& stem, const std::vector<uint8_t>& bytes) {
    int result = 0;
    for (const char* extension : {".IFO", ".BUP"}) {
        File file((folder + "/" + stem + extension).c_str(), FileMode::Create, FileShare::ReadWrite);
        const int64_t size = int64_t(bytes.size());
        if (file.write(bytes.data(), size) != size || !file.flush() || !file.close())
            result = 1;
    }
    return result;
}

} // namespace mpdx
