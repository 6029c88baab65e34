/*
 * Writes the same bytes to an information file and its backup; a failure with the first is
 * remembered, but the second is still attempted.
 */
#include "dvd/DvdFiles.h"

#include "mpeg/File.h"

namespace mpdx {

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
