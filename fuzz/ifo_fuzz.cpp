// DVD information files: the video manager and title-set parsers and the title summary.
#include "FuzzSupport.h"

#include "dvd/IfoParser.h"
#include "dvd/TitleInfo.h"

using namespace mpdx; // the MPEG and DVD engines' namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    mpdx::VmgInfo vmg;
    mpdx::parseVmg(data, size, vmg);
    mpdx::VtsInfo vts;
    std::string error;
    mpdx::parseVts(data, size, vts, &error);
    TitleInfo info;
    dvdtrackinfo(fuzz::windowsPath(fuzz::writeInput("VTS_01_0.IFO", data, size)).c_str(), info);
    return 0;
}
