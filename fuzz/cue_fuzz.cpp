// Cue sheets: the sheet read into the disc's layout against two track files made once (10 and 150
// raw sectors), named "a.bin" and "b.bin" beside it.
#include "FuzzSupport.h"

#include "maker/libraries/CueImage.h"

#include <filesystem>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const bool tracks = [] {
        std::filesystem::resize_file(fuzz::writeInput("a.bin", nullptr, 0), 10 * maker::RawSectorSize);
        std::filesystem::resize_file(fuzz::writeInput("b.bin", nullptr, 0), 150 * maker::RawSectorSize);
        return true;
    }();
    (void)tracks;
    maker::CueLayout layout;
    std::string error;
    maker::ReadCueLayout(fuzz::writeInput("input.cue", data, size), layout, error);
    return 0;
}
