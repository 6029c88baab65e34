/*
 * Turns a short plan of titles and buttons into a complete authoring job, runs it and reads back
 * what was written. makeJob has the elementary streams made and fills in the job, runJob passes
 * the multiplexer's result on to the authoring stage, and muxedTitle stops after the first stage.
 * Log lines from either stage land in the caller's vector, from which errors picks the serious
 * ones. titleVobs and decodeNavPacks then take the finished VOB files apart again.
 */
#include "AuthoringFixture.h"

#include "dvd/NavPackDetect.h"
#include "mpeg/SubpictureEncoder.h"

#include <dvdread/nav_read.h>

#include <sstream>

namespace dvdtest {

namespace {

// A one-second menu clip of the title's picture format, apart from the title streams.
std::string menuVideo(const std::string& video) {
    // Any name that does not begin with "pal" gets the NTSC size and rate. "pal169" gives 720x576
    // at 25 frames and 16:9.
    const bool pal = video.rfind("pal", 0) == 0;
    return mpegtest::ffmpegMade("menu-" + video + ".m2v",
                                std::string("-f lavfi -i smptebars=size=") +
                                    (pal ? "720x576:rate=25" : "720x480:rate=30000/1001") +
                                    " -t 1 -c:v mpeg2video -b:v 4M -maxrate 8M -bufsize 1835k -g 12 -pix_fmt yuv420p"
                                    " -aspect " +
                                    (video.find("169") != std::string::npos ? "16:9" : "4:3") + " -f mpeg2video")
        .string();
}

// A subpicture stream of one unit: a box in the lower part of a 720 x 576 picture.
std::string subpictureStream() {
    const fs::path path = mpegtest::scratchFolder() / "box.spu";
    // Built once per scratch folder and reused afterwards, so a change to the box has no effect
    // while an old file remains.
    if (!fs::exists(path)) {
        std::vector<uint8_t> bitmap(720 * 576, 0), unit(65536);
        for (int y = 400; y < 460; ++y)
            std::fill_n(bitmap.begin() + y * 720 + 100, 300, uint8_t(0xC0));
        std::ostringstream log;
        const int size = mpdx::buildSubpictureUnit(unit.data(), int(unit.size()), bitmap.data(), 720, 576, 0, 0, log);
        unit.resize(size_t(size));
        writeBytes(path, unit);
    }
    return path.string();
}

// user is the vector that makeJob stored in job.user.
int collectLine(void* user, int32_t level, const char* text) {
    static_cast<std::vector<LogLine>*>(user)->push_back({level, text});
    return 0;
}
} // namespace

// The job keeps a pointer to lines, so that vector must outlive every run of the job.
mpdx::DvdAuthoringJob makeJob(const JobPlan& plan, const fs::path& folder, std::vector<LogLine>& lines) {
    mpdx::DvdAuthoringJob job;
    job.volumeDir = (folder / "volume").string();
    job.workDir = (folder / "work").string();
    job.log = collectLine;
    job.user = &lines;
    for (const TitlePlan& t : plan.titles) {
        mpdx::DvdJobEntry entry;
        entry.kind = 1;
        entry.file = muxtest::elementary(t.video, t.seconds);
        for (const std::string& a : t.audio) {
            // Any name other than "mp2" and "lpcm" becomes kind 3, as "ac3" does.
            const int kind = a == "mp2" ? 1 : a == "lpcm" ? 2 : 3;
            entry.audio.push_back({kind, muxtest::elementary(a, t.seconds), ""});
        }
        if (t.subpicture)
            entry.subpictures.push_back({subpictureStream(), ""});
        job.titles.push_back(entry);
    }
    if (plan.buttons > 0) {
        mpdx::DvdJobEntry menu;
        menu.kind = 2;
        // The menu takes its format from the first title, so a plan with buttons needs at least
        // one title.
        menu.file = menuVideo(plan.titles[0].video);
        job.menus.push_back(menu);
        for (int i = 0; i < plan.buttons; ++i) {
            mpdx::MenuButton b;
            // Buttons stand five to a row. For i = 6 the box runs from x 170 to 270 and y 250 to
            // 330.
            b.x0 = 40 + (i % 5) * 130;
            b.x1 = b.x0 + 100;
            b.y0 = 100 + (i / 5) * 150;
            b.y1 = b.y0 + 80;
            // Links are numbered from 1 and wrap around: of seven buttons, the first has 7 on its
            // left and the last has 1 on its right. Up and down lead back to the button itself.
            b.left = i == 0 ? plan.buttons : i;
            b.right = i + 1 == plan.buttons ? 1 : i + 2;
            b.up = b.down = i + 1;
            b.colour = 128;
            job.buttons.push_back(b);
        }
    }
    return job;
}

int runJob(mpdx::DvdAuthoringJob& job) {
    mpdx::DvdMuxResult result;
    if (int r = mpdx::multiplexDvd(job, result))
        return r;
    return mpdx::authorDvd(job, result);
}

std::string errors(const std::vector<LogLine>& lines) {
    std::string out;
    for (const LogLine& l : lines)
        if (l.level <= 1)
            out += l.text + "\n";
    return out;
}

std::vector<fs::path> titleVobs(const fs::path& videoTs) {
    std::vector<fs::path> vobs;
    // Counting from 1 leaves out the menu's VTS_01_0.VOB, and the ascending order is what
    // decodeNavPacks needs to number sectors.
    for (int n = 1; n <= 9; ++n) {
        const fs::path p = videoTs / ("VTS_01_" + std::to_string(n) + ".VOB");
        if (fs::exists(p))
            vobs.push_back(p);
    }
    return vobs;
}

std::vector<DecodedNav> decodeNavPacks(const std::vector<fs::path>& vobs, uint32_t& sectors) {
    std::vector<DecodedNav> navs;
    sectors = 0;
    for (const fs::path& vob : vobs) {
        const std::vector<uint8_t> bytes = readBytes(vob);
        // sectors runs on across the files and also counts sectors without a navigation pack, so
        // it ends as the total. An incomplete last sector is ignored.
        for (size_t at = 0; at + 2048 <= bytes.size(); at += 2048, ++sectors) {
            const uint8_t* s = bytes.data() + at;
            if (!mpdx::startsWithNavPack(s))
                continue;
            DecodedNav nav;
            nav.sector = sectors;
            navRead_PCI(&nav.pci, const_cast<uint8_t*>(s) + 0x2D);
            navRead_DSI(&nav.dsi, const_cast<uint8_t*>(s) + 0x407);
            navs.push_back(nav);
        }
    }
    return navs;
}

} // namespace dvdtest

namespace dvdtest {
// lines may be local because the job does not leave this function.
fs::path muxedTitle(const TitlePlan& title, const fs::path& folder) {
    std::vector<LogLine> lines;
    mpdx::DvdAuthoringJob job = makeJob({{title}, 0}, folder, lines);
    mpdx::DvdMuxResult result;
    EXPECT_EQ(mpdx::multiplexDvd(job, result), 0) << errors(lines);
    return result.title.at(0);
}
} // namespace dvdtest
