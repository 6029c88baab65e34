// The MPEG probe (kind, aspect, sequence header) on bytes and files, and the header printers on
// the start codes found in the input.
#include "FuzzSupport.h"

#include "mpeg/HeaderPrinter.h"
#include "mpeg/MpegProbe.h"

#include <sstream>
#include <vector>

using namespace mpdx; // the MPEG and DVD engines' namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // The file forms read the head of the file and run the byte forms on it.
    const std::string path = fuzz::writeInput("input.m2v", data, size);
    mpegFileKind(path.c_str());
    isMpeg16by9(path.c_str()); // reads the sequence header

    // The printers read a fixed header layout after a start code; the input is padded so each has
    // its whole header (at most 3 + 255 bytes of PES header) in the buffer.
    std::vector<uint8_t> padded(data, data + size);
    padded.resize(size + 300, 0);
    std::ostringstream out;
    for (size_t at = 0; at + 4 <= size; ++at) {
        if (data[at] || data[at + 1] || data[at + 2] != 1)
            continue;
        const uint8_t* p = padded.data() + at;
        switch (data[at + 3]) {
        case 0xBA:
            mpdx::printPackHeader(out, p);
            break;
        case 0xB3:
            mpdx::printSequenceHeader(out, p);
            break;
        case 0x00:
            mpdx::printPictureHeader(out, p);
            break;
        case 0xBD:
            mpdx::printPesHeader(out, p);
            mpdx::printLpcmHeader(out, p + 9 + p[8] + 1);
            mpdx::printAc3Header(out, p + 9 + p[8] + 1);
            break;
        default:
            if (data[at + 3] >= 0xC0 && data[at + 3] <= 0xEF) {
                mpdx::printPesHeader(out, p);
                mpdx::printStreamHeader(out, p + 6);
            }
        }
    }
    return 0;
}
