// The engine's information files: whole-file reads and dvdtrackinfo.
#include "DvdTestSupport.h"

#include "dvd/DvdFiles.h"
#include "dvd/IfoWriter.h"
#include "dvd/TitleInfo.h"
#include "platform/win32/DrivePaths.h"

#include <gtest/gtest.h>

using namespace dvdtest;
using namespace mpdx;

namespace {

// The file set starts from one encoded title set with a single chain, and the later cases change
// only its length or one byte, so a refusal points at that change.
TEST(DvdTrackInfoTest, FileSizeLimitsAndWrongFiles) {
    ScratchFolder folder;
    mpdx::VtsInfo vts;
    vts.parts.push_back({{1, 1}});
    vts.titlesearchpointers.push_back({1, 1, 0, 0, 0});
    vts.titlepgcs.emplace_back();
    std::vector<uint8_t> file;
    ASSERT_TRUE(mpdx::encodeVts(vts, file));

    // Zeros bring the file to exactly 1,000,000 bytes, which is still accepted; one byte more
    // under the same name is refused below.
    std::vector<uint8_t> padded = file;
    padded.resize(1000000);
    writeBytes(folder / "VTS_01_0.IFO", padded);
    TitleInfo info;
    std::string windowsForm = WindowsPathFromLinux(folder / "vts_01_0.ifo");
    EXPECT_EQ(dvdtrackinfo(windowsForm.c_str(), info), 0); // found in either letter case
    EXPECT_EQ(info.pgcs.size(), 1u);
    EXPECT_EQ(dvdtrackinfo((folder / "VTS_01_0.IFO").c_str(), info), 0);
    EXPECT_EQ(info.pgcs.size(), 2u); // a second call appends

    padded.push_back(0);
    writeBytes(folder / "VTS_01_0.IFO", padded);
    writeBytes(folder / "EMPTY.IFO", {});
    std::vector<uint8_t> notIfo = file;
    // Byte 11 ends the 12-character identifier, so DVDVIDEO-VTS becomes DVDVIDEO-VTG, which names
    // neither kind of information file.
    notIfo[11] = 'G';
    writeBytes(folder / "VIDEO_TS.IFO", notIfo);
    std::vector<uint8_t> truncated(file.begin(), file.end() - 1);
    writeBytes(folder / "VTS_02_0.IFO", truncated);
    for (const char* name : {"VTS_01_0.IFO", "EMPTY.IFO", "MISSING.IFO", "VIDEO_TS.IFO", "VTS_02_0.IFO"}) {
        TitleInfo untouched;
        // A marker value: it survives only if a refused call leaves the caller's model as it was.
        untouched.width = 7;
        EXPECT_EQ(dvdtrackinfo((folder / name).c_str(), untouched), 1) << name;
        EXPECT_EQ(untouched.width, 7) << name;
        EXPECT_TRUE(untouched.pgcs.empty()) << name;
    }
}

} // namespace
