// Authoring jobs built from streams FFmpeg makes at test time, run through both stages into a scratch
// folder, and the navigation packs of the result read back with libdvdread's decoder.
#pragma once

#include "DvdTestSupport.h"
#include "dvd/DvdAuthoringJob.h"
#include "tests/mpeg/MuxTestSupport.h"

#include <dvdread/nav_types.h>

#include <string>
#include <vector>

namespace dvdtest {

struct TitlePlan {
    std::string video;              // "pal43", "pal169", "ntsc43", "ntsc169"
    std::vector<std::string> audio; // "mp2", "ac3", "lpcm"
    double seconds = 2.0;
    bool subpicture = false; // one subpicture stream showing a box
};

struct JobPlan {
    std::vector<TitlePlan> titles;
    int buttons = 0; // a title-set menu with this many buttons; 0: no menu
};

struct LogLine {
    int level;
    std::string text;
};

// The job (callbacks collect into lines) for a plan; streams are made in the mux tests' scratch folder.
mpdx::DvdAuthoringJob makeJob(const JobPlan& plan, const fs::path& folder, std::vector<LogLine>& lines);
// Runs both stages; the first non-zero result, or 0.
int runJob(mpdx::DvdAuthoringJob& job);
std::string errors(const std::vector<LogLine>& lines);

// One decoded navigation pack of a title-set VOB set (VTS_01_1.VOB on, or VTS_01_0.VOB).
struct DecodedNav {
    uint32_t sector = 0; // in the VOB set
    pci_t pci{};
    dsi_t dsi{};
};
std::vector<DecodedNav> decodeNavPacks(const std::vector<fs::path>& vobs, uint32_t& sectors);
std::vector<fs::path> titleVobs(const fs::path& videoTs);

} // namespace dvdtest

namespace dvdtest {
// A title multiplexed by the mux stage alone (into folder/work/track0.vob).
fs::path muxedTitle(const TitlePlan& title, const fs::path& folder);
} // namespace dvdtest
