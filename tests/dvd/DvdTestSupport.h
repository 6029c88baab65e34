// Shared helpers of the DVD engine tests: scratch folders, reference file sets made by other tools,
// a libdvdread harness that collects its complaints, and lsdvd's report on a folder.
#pragma once

#include "tests/support/TestMedia.h"

#include <cstdint>
#include <filesystem>
#include <ostream>
#include <string>
#include <vector>

namespace dvdtest {

namespace fs = std::filesystem;

using testsupport::readBytes;
using testsupport::ScratchFolder;
using testsupport::writeBytes;

// Reference DVD-Video folders (each holding VIDEO_TS) made once per machine with FFmpeg, spumux and
// dvdauthor, cached by their recipe and reused by every test process.
//  Pal:  625/50, menus in the video manager and the title set; title 1 with three chapters, an AC-3 and an
//        MPEG audio track and a subpicture stream; title 2 one chapter.
//  Ntsc: 525/60, no menus, two title sets of one title each (the first with two chapters).
//  Languages: 525/60 16:9, no menus, one title set of two titles, each with chapters and two AC-3
//        tracks, English then German, each track its own tone (kLanguageTones).
enum class Reference { Pal, Ntsc, Languages };
// A parameterised test's output names the set.
inline void PrintTo(Reference which, std::ostream* os) {
    *os << (which == Reference::Pal ? "Pal" : which == Reference::Ntsc ? "Ntsc" : "Languages");
}
fs::path referenceSet(Reference which);

// The tones of the Languages set: [title][track] in Hz, and each title's length in seconds.
inline constexpr int kLanguageTones[2][2] = {{500, 700}, {1100, 1700}};
inline constexpr int kLanguageSeconds[2] = {4, 2};
fs::path referenceSet(Reference which);

// What libdvdread says about the information files of a folder (holding VIDEO_TS).
struct DvdReadReport {
    bool vmgOpened = false;
    std::vector<bool> vtsOpened; // title sets 1..n asked for
    std::vector<std::string> messages;
    // Every logged line that reports a failed format check.
    std::vector<std::string> complaints() const;
};
DvdReadReport openWithDvdRead(const fs::path& folder, int titleSets);

// lsdvd's view of a folder.
struct LsdvdAudio {
    std::string language, format;
    int frequency = 0, channels = 0;
};
struct LsdvdTitle {
    int number = 0, chapters = 0, cells = 0, vts = 0, ttn = 0, width = 0, height = 0;
    std::string length, fps, format, aspect;
    std::vector<std::string> cellLengths;
    std::vector<LsdvdAudio> audio;
    std::vector<std::string> subtitles; // languages
};
std::vector<LsdvdTitle> lsdvd(const fs::path& folder);

} // namespace dvdtest
