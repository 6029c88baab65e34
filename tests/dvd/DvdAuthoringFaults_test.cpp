// The authoring stages on what goes wrong or is unusual: missing and empty inputs, a user's ready program
// stream, folders that cannot be made, short writes, information files that do not fit, a stop request,
// button rectangles outside the picture and a volume folder that already holds VIDEO_TS.
#include "AuthoringFixture.h"
#include "dvd/IfoBuilders.h"
#include "dvd/MenuHighlight.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <functional>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace dvdtest;

namespace {

// Puts the authoring stages through jobs that fail or are out of the ordinary, and checks the
// return code, the logged text and what is left on disk. makeJob builds a job over a scratch
// folder and ties its log to the `lines` vector; a test then bends a few fields and runs it. Where
// the stages are called one by one, multiplexDvd comes before authorDvd, which takes the
// DvdMuxResult the first one filled. Failure messages are searched for at level 0, by substring.
// Two tests need no job and call the builders directly with values made by hand.
bool hasLine(const std::vector<LogLine>& lines, int level, const std::string& part) {
    for (const LogLine& l : lines)
        if (l.level == level && l.text.find(part) != std::string::npos)
            return true;
    return false;
}

// The first title is valid and only the second is gone, so finding no work folder shows that the
// inputs are checked before the stage makes anything on disk.
TEST(DvdAuthoringFaults, MissingTitleFileWritesNothing) {
    ScratchFolder folder;
    std::vector<LogLine> lines;
    mpdx::DvdAuthoringJob job = makeJob({{{"pal43", {"mp2"}}, {"pal43", {"mp2"}}}, 2}, folder.path(), lines);
    job.titles[1].file = (folder.path() / "gone.m2v").string();
    mpdx::DvdMuxResult result;
    EXPECT_EQ(mpdx::multiplexDvd(job, result), mpdx::DvdMissingInput);
    EXPECT_TRUE(hasLine(lines, 0, "File \"" + job.titles[1].file + "\" was not found."));
    EXPECT_FALSE(fs::exists(folder.path() / "work"));
}

TEST(DvdAuthoringFaults, JobMixingTvSystemsIsRefused) {
    ScratchFolder folder;
    std::vector<LogLine> lines;
    mpdx::DvdAuthoringJob job = makeJob({{{"pal43", {"mp2"}}, {"ntsc43", {"mp2"}}}, 0}, folder.path(), lines);
    mpdx::DvdMuxResult result;
    EXPECT_EQ(mpdx::multiplexDvd(job, result), mpdx::DvdFailed);
    EXPECT_TRUE(hasLine(lines, 0, "\"" + job.titles[1].file + "\" is NTSC video, the disc's first title PAL"));
    EXPECT_FALSE(fs::exists(folder.path() / "work"));
}

TEST(DvdAuthoringFaults, ReadyProgramStreamIsAuthoredWithoutBeingWritten) {
    ScratchFolder source, folder;
    const fs::path ready = muxedTitle({"pal43", {"ac3"}}, source.path());
    const std::vector<uint8_t> before = readBytes(ready);
    std::vector<LogLine> lines;
    mpdx::DvdAuthoringJob job = makeJob({{{"pal43", {"mp2"}, 1.0}, {"pal43", {"mp2"}}}, 0}, folder.path(), lines);
    job.titles[1].kind = mpdx::DvdJobEntry::kReadyProgramStream;
    job.titles[1].file = ready.string();
    // The sound is already inside the program stream, so the separate audio inputs that makeJob
    // listed are dropped.
    job.titles[1].audio.clear();
    ASSERT_EQ(runJob(job), 0) << errors(lines);
    EXPECT_EQ(readBytes(ready), before);
    // Its navigation packs are patched in the copy: the second cell's first pack knows its address.
    uint32_t sectors = 0;
    const auto navs = decodeNavPacks(titleVobs(fs::path(job.volumeDir) / "VIDEO_TS"), sectors);
    ASSERT_FALSE(navs.empty());
    const DecodedNav* second = nullptr;
    for (const DecodedNav& nav : navs) {
        EXPECT_EQ(nav.dsi.dsi_gi.nv_pck_lbn, nav.sector);
        if (!second && nav.dsi.dsi_gi.vobu_vob_idn == 2)
            second = &nav;
    }
    ASSERT_NE(second, nullptr);
    // The ready stream is the last title, so it has to fill the set from its first pack to the
    // end, with no sector added or lost. In a set of 500 sectors whose second VOB starts at 300,
    // the file must have 200 * 2048 = 409600 bytes.
    EXPECT_EQ(sectors - second->sector, before.size() / 2048);
}

TEST(DvdAuthoringFaults, BadTitleInputFailsTheJob) {
    struct Case {
        const char* name;
        std::vector<uint8_t> bytes;
        const char* error;
    };
    // Four whole sectors, 8192 bytes, each with a 14-byte header and zeros after it. The file is
    // neither empty nor cut off inside a sector, which leaves the absent navigation pack as the
    // reason for the refusal.
    std::vector<uint8_t> noNavPack(2048 * 4, 0);
    for (size_t at = 0; at < noNavPack.size(); at += 2048) {
        const uint8_t pack[14] = {0, 0, 1, 0xBA, 0x44, 0, 4, 0, 4, 1, 1, 0x89, 0xC3, 0xF8};
        std::copy(pack, pack + 14, noNavPack.begin() + ptrdiff_t(at));
    }
    const Case cases[] = {
        {"empty", {}, "is empty"},
        {"no navigation pack", noNavPack, "does not start with a navigation pack"},
    };
    for (const Case& c : cases) {
        ScratchFolder folder;
        std::vector<LogLine> lines;
        mpdx::DvdAuthoringJob job = makeJob({{{"pal43", {"mp2"}}}, 0}, folder.path(), lines);
        const fs::path input = folder.path() / "input.vob";
        writeBytes(input, c.bytes);
        job.titles[0].kind = mpdx::DvdJobEntry::kReadyProgramStream;
        job.titles[0].file = input.string();
        EXPECT_EQ(runJob(job), mpdx::DvdFailed) << c.name;
        EXPECT_TRUE(hasLine(lines, 0, c.error)) << c.name << "\n" << errors(lines);
    }
}

TEST(DvdAuthoringFaults, FolderThatCannotBeMadeFailsTheStage) {
    ScratchFolder folder;
    std::vector<LogLine> lines;
    mpdx::DvdAuthoringJob job = makeJob({{{"pal43", {"mp2"}}}, 0}, folder.path(), lines);
    // A regular file stands where a parent folder is needed. Making a folder below it fails even
    // for the superuser, which permission bits would not ensure.
    writeBytes(folder.path() / "plain-file", {1, 2, 3});
    job.volumeDir = (folder.path() / "plain-file" / "volume").string();
    EXPECT_EQ(runJob(job), mpdx::DvdFailed);
    // The message names the folder and the system's reason after it.
    const std::string named = "could not create video_ts directory \"" + job.volumeDir + "/VIDEO_TS\": ";
    const auto line = std::find_if(lines.begin(), lines.end(), [&](const LogLine& l) {
        return l.level == 0 && l.text.find(named) != std::string::npos;
    });
    ASSERT_NE(line, lines.end()) << errors(lines);
    // The searched text ends in a colon and a space, so a longer line means that a reason follows.
    // Its wording depends on the system and is not compared.
    EXPECT_GT(line->text.size(), line->text.find(named) + named.size()) << line->text;
}

// Runs `stage` in a child whose files may not grow past 100 KiB; true when it answered true.
bool withSmallFiles(const std::function<bool()>& stage) {
    // The limit is set in a child because an ordinary process cannot raise a lowered hard limit
    // again. What the stage changes in memory stays in the child too, so results and log lines
    // have to be judged inside `stage`.
    const pid_t child = fork();
    if (child < 0)
        return false;
    if (child == 0) {
        // Growing a file past the limit raises SIGXFSZ, which ends the process by default. Once it
        // is ignored, the write fails with an error that the stage can report.
        signal(SIGXFSZ, SIG_IGN);
        rlimit limit{100 * 1024, 100 * 1024};
        setrlimit(RLIMIT_FSIZE, &limit);
        // _exit skips the exit handlers and does not flush output buffers copied from the test
        // process, which could otherwise print pending text twice.
        _exit(stage() ? 0 : 1);
    }
    int status = 0;
    waitpid(child, &status, 0);
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

TEST(DvdAuthoringFaults, ShortWriteFailsTheStage) {
    ScratchFolder folder;
    std::vector<LogLine> lines;
    mpdx::DvdAuthoringJob job = makeJob({{{"pal43", {"mp2"}}}, 0}, folder.path(), lines);
    mpdx::DvdMuxResult result;
    // The mux stage runs in the parent without the limit, so its VOBs are complete and the
    // authoring stage is the one that meets it.
    ASSERT_EQ(mpdx::multiplexDvd(job, result), 0);
    // The title VOB cannot be written whole.
    EXPECT_TRUE(
        withSmallFiles([&] { return mpdx::authorDvd(job, result) == mpdx::DvdFailed && hasLine(lines, 0, "failed"); }));
}

// A title VOB that cannot be written whole fails the mux stage with the cause, and leaves no partial
// VOB and no temporary file in the work folder.
TEST(DvdAuthoringFaults, ShortWriteInTheMuxStageLeavesNoPartialVob) {
    ScratchFolder folder;
    std::vector<LogLine> lines;
    mpdx::DvdAuthoringJob job = makeJob({{{"pal43", {"mp2"}}}, 0}, folder.path(), lines);
    EXPECT_TRUE(withSmallFiles([&] {
        mpdx::DvdMuxResult result;
        const int r = mpdx::multiplexDvd(job, result);
        int left = 0;
        for (const auto& entry : fs::directory_iterator(job.workDir))
            left += entry.path().filename() != "video_ts.vob";
        return r == mpdx::DvdFailed && hasLine(lines, 0, "The file size exceeds the limit") && left == 0;
    }));
}

// Every progress report of the mux stage stays within its total, whatever the size estimate said.
TEST(DvdAuthoringFaults, MuxProgressNeverPassesItsTotal) {
    ScratchFolder folder;
    std::vector<LogLine> lines;
    mpdx::DvdAuthoringJob job = makeJob({{{"pal43", {"mp2", "ac3"}}, {"pal43", {"mp2"}}}, 2}, folder.path(), lines);
    // The callback below captures nothing and reaches the list because it is static. For the same
    // reason the list outlives the test, and it is cleared in case the test is repeated in one
    // process.
    static std::vector<std::pair<int32_t, int32_t>> reports;
    reports.clear();
    job.progress = [](void*, int32_t done, int32_t total) {
        reports.emplace_back(done, total);
        return 0;
    };
    mpdx::DvdMuxResult result;
    ASSERT_EQ(mpdx::multiplexDvd(job, result), mpdx::DvdOk) << errors(lines);
    ASSERT_FALSE(reports.empty());
    for (const auto& [done, total] : reports)
        ASSERT_LE(done, total);
}

TEST(DvdAuthoringFaults, InformationFileThatDoesNotFitIsRefused) {
    mpdx::VobScanner menus, titles;
    titles.titles.resize(3);
    titles.npacklist.resize(3);
    titles.titles[0].titleend = 1;
    titles.titles[1].titleend = 2;
    titles.titles[2].titleend = 3;
    titles.pcnt = 30;
    std::vector<uint8_t> file;
    std::string why;
    EXPECT_TRUE(mpdx::buildVtsIfo(file, 300000, menus, titles, why)) << why;
    // The limit drops from 300000 to 4096 for the same titles. Both calls share `file`, so the
    // check that it is empty shows that a refusal does not leave the earlier content behind.
    EXPECT_FALSE(mpdx::buildVtsIfo(file, 4096, menus, titles, why));
    EXPECT_NE(why.find("more than 4096"), std::string::npos) << why;
    EXPECT_TRUE(file.empty());
}

int stopAtOnce(void*, int32_t, int32_t) {
    return 1;
}

// Counts its calls in the job's user value and asks to stop at the tenth.
int stopAtTenth(void* user, int32_t, int32_t) {
    return ++*static_cast<int*>(user) >= 10 ? 1 : 0;
}

TEST(DvdAuthoringFaults, StopRequestIsReportedAsAStop) {
    ScratchFolder folder;
    std::vector<LogLine> lines;
    mpdx::DvdAuthoringJob job = makeJob({{{"pal43", {"mp2"}}, {"pal43", {"mp2"}}}, 0}, folder.path(), lines);
    mpdx::DvdMuxResult result;
    // The mux stage stops inside the VOB it is writing.
    int calls = 0;
    // In this copy the user value belongs to the counter, so the log callback, which was set up
    // with another value, is switched off.
    mpdx::DvdAuthoringJob counted = job;
    counted.progress = stopAtTenth;
    counted.log = nullptr;
    counted.user = &calls;
    EXPECT_EQ(mpdx::multiplexDvd(counted, result), mpdx::DvdStopped);
    // Reports one to nine are answered with 0 and the tenth with 1. A higher count would mean that
    // the stage went on after the request.
    EXPECT_EQ(calls, 10);
    EXPECT_FALSE(fs::exists(folder.path() / "work" / "track1.vob"));
    job.progress = stopAtOnce;
    EXPECT_EQ(mpdx::multiplexDvd(job, result), mpdx::DvdStopped);
    job.progress = nullptr;
    // The same job and result are used again, so a stopped run must not hinder a full one.
    // authorDvd needs this complete result before its own stop can be tried.
    ASSERT_EQ(mpdx::multiplexDvd(job, result), mpdx::DvdOk);
    job.progress = stopAtOnce;
    EXPECT_EQ(mpdx::authorDvd(job, result), mpdx::DvdStopped);
    EXPECT_EQ(errors(lines), "");
}

TEST(DvdAuthoringFaults, ExistingVideoTsMovesTheFileSetAndItsImageToAFreshVolumeFolder) {
    ScratchFolder folder;
    std::vector<LogLine> lines;
    mpdx::DvdAuthoringJob job = makeJob({{{"pal43", {"mp2"}}}, 0}, folder.path(), lines);
    const std::string original = job.volumeDir;
    // Both the requested folder and the first fallback already hold VIDEO_TS, so the search has to
    // pass suffix 1 and settle on 2.
    fs::create_directories(original + "/VIDEO_TS");
    fs::create_directories(original + "1/VIDEO_TS");
    ASSERT_EQ(runJob(job), 0) << errors(lines);
    EXPECT_EQ(job.volumeDir, original + "2");
    EXPECT_TRUE(fs::exists(original + "2/VIDEO_TS/VIDEO_TS.IFO"));
    EXPECT_TRUE(fs::is_empty(original + "/VIDEO_TS"));
    EXPECT_TRUE(hasLine(lines, 2, "exists, using \"" + original + "2/VIDEO_TS\" instead."));
    // The image is mastered from the folder the file set went to.
    job.imageFile = (folder.path() / "disc.iso").string();
    EXPECT_EQ(mpdx::masterImage(job), mpdx::DvdOk) << errors(lines);
    EXPECT_GT(fs::file_size(job.imageFile), fs::file_size(original + "2/VIDEO_TS/VTS_01_1.VOB"));
}

TEST(MenuHighlight, ButtonsAreClippedToThePictureAndNothingIsWrittenBeside) {
    struct Case {
        mpdx::MenuButton in;
        int x0, y0, x1, y1;
    };
    // The right edge may reach 720 and the bottom 479. In the second row -20 and -5 rise to 0, 900
    // falls to 720 and 700 to 479. In the third, x1 = 100 is lifted to x0 = 300 and y1 = 100 to y0
    // = 200.
    const Case cases[] = {
        {{100, 50, 200, 90}, 100, 50, 200, 90},
        {{-20, -5, 900, 700}, 0, 0, 720, 479},
        {{300, 200, 100, 100}, 300, 200, 300, 200}, // ends before its start: an empty rectangle
    };
    std::vector<mpdx::MenuButton> buttons;
    for (const Case& c : cases) {
        const mpdx::MenuButton b = mpdx::clipButton(c.in);
        EXPECT_EQ(std::tie(b.x0, b.y0, b.x1, b.y1), std::tie(c.x0, c.y0, c.x1, c.y1));
        // The button is passed on unclipped, so the 720 and 479 expected from menuHighlight
        // further down show that it clips for itself.
        buttons.push_back(c.in);
        buttons.back().colour = 128;
    }
    ScratchFolder cwd;
    // The working directory is swapped for an empty one, where a file written under a relative
    // name would show up. It is set back before the checks and before the scratch folder goes
    // away.
    const fs::path here = fs::current_path();
    fs::current_path(cwd.path());
    std::vector<uint8_t> unit(100000);
    std::ostringstream log;
    const int size = mpdx::buildHighlightSubpicture(unit.data(), int(unit.size()), buttons, log);
    fs::current_path(here);
    EXPECT_GT(size, 0);
    EXPECT_TRUE(fs::is_empty(cwd.path()));
    const mpdx::HighlightInfo h = mpdx::menuHighlight(buttons);
    EXPECT_EQ(h.buttons, 3);
    EXPECT_EQ(h.button[1].x1, 720);
    EXPECT_EQ(h.button[1].y1, 479);
    // Eleven buttons are more than a menu shows.
    EXPECT_EQ(mpdx::buildHighlightSubpicture(unit.data(), int(unit.size()), std::vector<mpdx::MenuButton>(11), log), 0);
}

} // namespace

namespace {

TEST(DvdAuthoringJobs, TwoMenusWithoutCallbacksAreAppendedInOrder) {
    ScratchFolder folder;
    std::vector<LogLine> lines;
    mpdx::DvdAuthoringJob job = makeJob({{{"pal43", {"mp2"}}, {"pal43", {"mp2"}}}, 2}, folder.path(), lines);
    job.menus.push_back(job.menus[0]);
    job.log = nullptr;
    job.user = nullptr;
    mpdx::DvdMuxResult result;
    ASSERT_EQ(mpdx::multiplexDvd(job, result), 0);
    ASSERT_EQ(result.menu.size(), 2u);
    ASSERT_EQ(mpdx::authorDvd(job, result), 0);
    const fs::path menuVob = fs::path(job.volumeDir) / "VIDEO_TS" / "VTS_01_0.VOB";
    const uintmax_t first = fs::file_size(result.menu[0]);
    EXPECT_EQ(fs::file_size(menuVob), first + fs::file_size(result.menu[1]));
    uint32_t sectors = 0;
    const auto navs = decodeNavPacks({menuVob}, sectors);
    ASSERT_FALSE(navs.empty());
    for (const DecodedNav& nav : navs) {
        EXPECT_EQ(nav.dsi.dsi_gi.nv_pck_lbn, nav.sector);
        // The size of the first menu gives the border. If it has 409600 bytes, that is 200
        // sectors: packs at sectors 0 to 199 carry id 1, and those from 200 on carry id 2.
        EXPECT_EQ(nav.dsi.dsi_gi.vobu_vob_idn, nav.sector < first / 2048 ? 1 : 2);
        EXPECT_EQ(nav.pci.hli.hl_gi.btn_ns, 2);
    }
    EXPECT_TRUE(openWithDvdRead(job.volumeDir, 1).complaints().empty());
}

} // namespace
