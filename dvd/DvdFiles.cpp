#include "dvd/DvdFiles.h"

#include "dvd/OutputFile.h"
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

int writeInformationFiles(const std::string& folder, const std::string& stem, const std::vector<uint8_t>& bytes) {
    if (bytes.size() > size_t(INT32_MAX))
        return 1;
    int result = 0;
    for (const char* extension : {".IFO", ".BUP"}) {
        OutputFile file;
        file.open((folder + "/" + stem + extension).c_str(), true);
        if (file.write(bytes.data(), int32_t(bytes.size())) != int32_t(bytes.size()) || !file.flush())
            result = 1;
    }
    return result;
}

} // namespace mpdx
