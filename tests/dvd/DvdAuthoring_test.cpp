// Whole authoring jobs: FFmpeg's streams through both stages into VIDEO_TS folders that lsdvd lists,
// libdvdread opens without complaint and whose navigation packs decode to the right addresses and times.
#include "AuthoringFixture.h"

#include <dvdnav/dvdnav.h>
#include <dvdread/dvd_reader.h>
#include <dvdread/ifo_read.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <memory>

using namespace dvdtest;

namespace {

// Authors the jobs listed in kCases and examines each volume in two ways: as data, through
// libdvdread, lsdvd and the decoded navigation packs, and as playback, through a libdvdnav walk.
// Each test makes its own volume in a scratch folder. readTitleSet turns the information files
// into plain cells, times and stream controls. The data test compares these with the plan and then
// measures the packs' addresses against the cells; the walk uses the same cells to tell where a
// chapter has to begin and end.
struct AuthoringCase {
    const char* name;
    JobPlan plan;
};

void PrintTo(const AuthoringCase& c, std::ostream* os) {
    *os << c.name;
}

// Sectors count from the start of the title VOBs, and `last` still belongs to the cell: first 100
// and last 149 make 50 sectors.
struct Cell {
    int vobId;
    uint32_t first, last;
};

// The cells of the title set's title domain, and per chapter (program chain) its playing time in frames.
struct TitleSet {
    std::vector<Cell> cells;
    std::vector<std::array<int, 4>> pgcTimes; // hours, minutes, seconds, frames
    std::vector<std::vector<uint16_t>> audioControl;
    std::vector<uint32_t> subpictureControl; // of stream 0
    int parts = 0;
};

// Each half of the byte is one decimal digit: 0x59 gives 5 * 10 + 9 = 59.
int bcd(uint8_t b) {
    return (b >> 4) * 10 + (b & 15);
}

// What cannot be opened leaves its fields empty or zero instead of failing the test, so callers
// check the sizes before they index. The information handles are closed before the reader they
// came from, which the unique_ptr closes on return.
TitleSet readTitleSet(const fs::path& volume) {
    TitleSet set;
    std::unique_ptr<dvd_reader_t, void (*)(dvd_reader_t*)> dvd(DVDOpen(volume.string().c_str()), DVDClose);
    if (!dvd)
        return set;
    if (ifo_handle_t* vmg = ifoOpen(dvd.get(), 0)) {
        set.parts = vmg->tt_srpt->title[0].nr_of_ptts;
        ifoClose(vmg);
    }
    ifo_handle_t* vts = ifoOpen(dvd.get(), 1);
    if (!vts)
        return set;
    const c_adt_t* adt = vts->vts_c_adt;
    // last_byte is the offset of the table's last byte, so the table is one byte longer than that.
    // Three entries of 12 bytes after an 8-byte header give last_byte 43, and (43 + 1 - 8) / 12 =
    // 3.
    const int n = (adt->last_byte + 1 - C_ADT_SIZE) / sizeof(cell_adr_t);
    for (int i = 0; i < n; ++i)
        set.cells.push_back(
            {adt->cell_adr_table[i].vob_id, adt->cell_adr_table[i].start_sector, adt->cell_adr_table[i].last_sector});
    for (int i = 0; i < vts->vts_pgcit->nr_of_pgci_srp; ++i) {
        const pgc_t* pgc = vts->vts_pgcit->pgci_srp[i].pgc;
        const dvd_time_t& t = pgc->playback_time;
        // The upper two bits of frame_u hold the frame rate and are masked off before the digits
        // are read: 0x52 means 25 frames per second and frame 12.
        set.pgcTimes.push_back({bcd(t.hour), bcd(t.minute), bcd(t.second), bcd(t.frame_u & 0x3F)});
        std::vector<uint16_t> control;
        for (int a = 0; a < 8; ++a)
            control.push_back(pgc->audio_control[a]);
        set.audioControl.push_back(control);
        set.subpictureControl.push_back(pgc->subp_control[0]);
    }
    ifoClose(vts);
    return set;
}

class AuthoredFolder : public ::testing::TestWithParam<AuthoringCase> {};

TEST_P(AuthoredFolder, IsListedOpenedAndItsNavigationPacksDecode) {
    const JobPlan& plan = GetParam().plan;
    const bool pal = plan.titles[0].video.rfind("pal", 0) == 0;
    const bool wide = plan.titles[0].video.find("169") != std::string::npos;
    ScratchFolder folder;
    std::vector<LogLine> lines;
    mpdx::DvdAuthoringJob job = makeJob(plan, folder.path(), lines);
    ASSERT_EQ(runJob(job), 0) << errors(lines);
    EXPECT_EQ(errors(lines), "");
    const fs::path volume = job.volumeDir;
    const fs::path videoTs = volume / "VIDEO_TS";
    EXPECT_EQ(fs::exists(videoTs / "VTS_01_0.VOB"), plan.buttons > 0);

    // libdvdread: no format complaint.
    const DvdReadReport report = openWithDvdRead(volume, 1);
    EXPECT_TRUE(report.vmgOpened);
    ASSERT_EQ(report.vtsOpened.size(), 1u);
    EXPECT_TRUE(report.vtsOpened[0]);
    // front() on an empty list would be undefined, but GoogleTest evaluates the streamed text only
    // when the check fails, and then there is a complaint to show.
    EXPECT_TRUE(report.complaints().empty()) << report.complaints().front();

    // lsdvd: the disc's one title, its first chapter's length, picture format and audio streams.
    const std::vector<LsdvdTitle> titles = lsdvd(volume);
    ASSERT_EQ(titles.size(), 1u);
    const LsdvdTitle& t = titles[0];
    EXPECT_EQ(t.format, pal ? "PAL" : "NTSC");
    EXPECT_EQ(t.fps, pal ? "25.00" : "29.97");
    EXPECT_EQ(t.aspect, wide ? "16/9" : "4/3");
    // The title plays as long as its pictures: their count as FFmpeg made them, whatever length was asked.
    const std::string counted =
        muxtest::capture("ffprobe -v error -count_frames -select_streams v:0 -show_entries "
                         "stream=nb_read_frames -of csv=p=0 '" +
                         muxtest::elementary(plan.titles[0].video, plan.titles[0].seconds) + "'");
    // NTSC shows 30000/1001 pictures a second, so 90 pictures last 90 * 1001 / 30000 = 3.003
    // seconds, cut to 3. The expected text has room for one digit, so a plan's first title has to
    // stay below ten seconds.
    const double played = std::atof(counted.c_str()) * (pal ? 1.0 / 25 : 1001.0 / 30000);
    EXPECT_EQ(t.length.substr(0, 8), "00:00:0" + std::to_string(int(played))) << counted;
    ASSERT_EQ(t.audio.size(), plan.titles[0].audio.size());
    EXPECT_EQ(t.subtitles.size(), plan.titles[0].subpicture ? 1u : 0u);
    for (size_t i = 0; i < t.audio.size(); ++i) {
        const std::string& kind = plan.titles[0].audio[i];
        EXPECT_EQ(t.audio[i].format, kind == "mp2" ? "mpeg1" : kind);
        EXPECT_EQ(t.audio[i].channels, 2);
        EXPECT_EQ(t.audio[i].frequency, 48000);
    }

    // One chapter (program chain of one cell) per job title, timed by its pictures.
    const TitleSet set = readTitleSet(volume);
    EXPECT_EQ(set.parts, int(plan.titles.size()));
    ASSERT_EQ(set.cells.size(), plan.titles.size());
    ASSERT_EQ(set.pgcTimes.size(), plan.titles.size());
    for (size_t k = 0; k < plan.titles.size(); ++k) {
        EXPECT_EQ(set.cells[k].vobId, int(k + 1));
        const int seconds = int(plan.titles[k].seconds);
        EXPECT_EQ(set.pgcTimes[k][2], seconds) << "chapter " << k + 1;
        // Each audio stream is selected by its own number within its kind.
        const auto& control = set.audioControl[k];
        // 0x8000 marks a stream as present with number 0. One mp2 and one ac3 stream both read
        // 0x8000, because numbering starts again for each kind; counted straight through, the
        // second would be 0x8100.
        for (size_t i = 0; i < plan.titles[k].audio.size(); ++i)
            EXPECT_EQ(control[i], 0x8000) << "chapter " << k + 1 << " audio " << i;
        EXPECT_EQ(set.subpictureControl[k], plan.titles[k].subpicture ? 0x80000000u : 0u) << "chapter " << k + 1;
    }

    // The navigation packs: addresses, the VOBU search table within the cell, continuous times.
    uint32_t sectors = 0;
    const std::vector<DecodedNav> navs = decodeNavPacks(titleVobs(videoTs), sectors);
    ASSERT_FALSE(navs.empty());
    EXPECT_EQ(set.cells.back().last + 1, sectors);
    size_t cell = 0;
    for (size_t i = 0; i < navs.size(); ++i) {
        const DecodedNav& nav = navs[i];
        // Packs are visited in rising order, so the cell index only moves forward. The assertion
        // after the loop keeps a pack beyond the last cell from indexing past the table.
        while (cell < set.cells.size() && nav.sector > set.cells[cell].last)
            ++cell;
        ASSERT_LT(cell, set.cells.size());
        const Cell& c = set.cells[cell];
        SCOPED_TRACE("navigation pack at sector " + std::to_string(nav.sector));
        EXPECT_EQ(nav.pci.pci_gi.nv_pck_lbn, nav.sector);
        EXPECT_EQ(nav.dsi.dsi_gi.nv_pck_lbn, nav.sector);
        EXPECT_EQ(nav.dsi.dsi_gi.vobu_vob_idn, c.vobId);
        EXPECT_EQ(nav.dsi.dsi_gi.vobu_c_idn, 1);
        const bool first = nav.sector == c.first;
        const bool hasNext = i + 1 < navs.size() && navs[i + 1].sector <= c.last;
        // Take a cell ending at sector 41 with packs at 0, 14 and 30. For the pack at 14, `end` is
        // 30, vobu_ea 15, next_vobu 0x80000010 and prev_vobu 0x8000000E. The pack at 30 runs to
        // the cell's end: `end` is 42, vobu_ea 11, and next_vobu is 0x3FFFFFFF, which stands for
        // no further unit in the cell.
        const uint32_t end = hasNext ? navs[i + 1].sector : c.last + 1;
        EXPECT_EQ(nav.dsi.dsi_gi.vobu_ea, end - 1 - nav.sector);
        EXPECT_EQ(nav.dsi.vobu_sri.next_vobu, hasNext ? 0x80000000u | (end - nav.sector) : 0x3FFFFFFFu);
        EXPECT_EQ(nav.dsi.vobu_sri.prev_vobu, first ? 0x3FFFFFFFu : 0x80000000u | (nav.sector - navs[i - 1].sector));
        EXPECT_LT(nav.pci.pci_gi.vobu_s_ptm, nav.pci.pci_gi.vobu_e_ptm);
        // Times have to join without a gap inside a cell. Across its end they are not compared,
        // since the next cell belongs to another VOB.
        if (hasNext) {
            EXPECT_EQ(nav.pci.pci_gi.vobu_e_ptm, navs[i + 1].pci.pci_gi.vobu_s_ptm);
        }
        if (first) {
            EXPECT_EQ(nav.dsi.dsi_gi.c_eltm.second, 0);
        }
        EXPECT_EQ(nav.dsi.dsi_gi.c_eltm.frame_u >> 6, pal ? 1 : 3);
        EXPECT_EQ(nav.pci.hli.hl_gi.btn_ns, 0);
    }

    // The menu's packs carry the buttons.
    if (plan.buttons > 0) {
        uint32_t menuSectors = 0;
        const auto menu = decodeNavPacks({videoTs / "VTS_01_0.VOB"}, menuSectors);
        ASSERT_FALSE(menu.empty());
        for (const DecodedNav& nav : menu) {
            EXPECT_EQ(nav.pci.pci_gi.nv_pck_lbn, nav.sector);
            EXPECT_EQ(nav.pci.hli.hl_gi.btn_ns, plan.buttons);
        }
    }
}

// A case's name becomes part of its test's name, so it has to be unique and free of spaces and
// punctuation. Titles that give no length take the default of TitlePlan.
const AuthoringCase kCases[] = {
    {"PalOneTitleMpegAudioOneButton", {{{"pal43", {"mp2"}}}, 1}},
    {"NtscWideThreeTitlesAc3NoMenu", {{{"ntsc169", {"ac3"}}, {"ntsc169", {"ac3"}, 1.0}, {"ntsc169", {"ac3"}, 3.0}}, 0}},
    {"PalWideTwoTitlesMpegAndAc3SubpictureTwoButtons",
     {{{"pal169", {"mp2", "ac3"}, 3.0, true}, {"pal169", {"mp2", "ac3"}, 2.0, true}}, 2}},
    {"NtscTenTitlesLpcmTenButtons", {std::vector<TitlePlan>(10, TitlePlan{"ntsc43", {"lpcm"}, 1.0}), 10}},
};

// A player's walk: first play, the menu (each button in turn) or straight into the titles, each title
// played to its end, block for block, its chapter number shown while its cell plays.
class PlayedFolder : public ::testing::TestWithParam<AuthoringCase> {};

// Keeps errors and warnings that contain none of the expected words; what is kept fails the walk
// at its end. `messages` is the vector handed to dvdnav_open2. vsnprintf cuts a line after 1023
// characters.
void collectNavLog(void* messages, dvdnav_logger_level_t level, const char* format, va_list args) {
    char line[1024];
    vsnprintf(line, sizeof line, format, args);
    if (level != DVDNAV_LOGGER_LEVEL_ERROR && level != DVDNAV_LOGGER_LEVEL_WARN)
        return;
    // A folder is no drive: what the libraries say about its device, name block and encryption is expected.
    const std::string text = line;
    for (const char* expected : {"device", "name block", "dvd_read_name", "Encrypted", "css", "**"})
        if (text.find(expected) != std::string::npos)
            return;
    static_cast<std::vector<std::string>*>(messages)->push_back(text + "\n");
}

TEST_P(PlayedFolder, PlaysFromFirstPlayThroughTheMenuAndEveryTitle) {
    const JobPlan& plan = GetParam().plan;
    ScratchFolder folder;
    std::vector<LogLine> lines;
    mpdx::DvdAuthoringJob job = makeJob(plan, folder.path(), lines);
    ASSERT_EQ(runJob(job), 0) << errors(lines);
    const fs::path volume = job.volumeDir;
    const TitleSet set = readTitleSet(volume);
    ASSERT_EQ(set.cells.size(), plan.titles.size());
    // The VOB files are joined into one run of bytes because the cells' sector numbers continue
    // from one file to the next.
    std::vector<uint8_t> titleBytes;
    for (const fs::path& vob : titleVobs(volume / "VIDEO_TS")) {
        const auto bytes = readBytes(vob);
        titleBytes.insert(titleBytes.end(), bytes.begin(), bytes.end());
    }

    // The list and the logger are declared before the guard, so they still exist when dvdnav_close
    // runs and possibly logs.
    std::vector<std::string> messages;
    dvdnav_logger_cb logger = {collectNavLog};
    dvdnav_t* nav = nullptr;
    ASSERT_EQ(dvdnav_open2(&nav, &messages, &logger, volume.string().c_str()), DVDNAV_STATUS_OK);
    std::unique_ptr<dvdnav_t, dvdnav_status_t (*)(dvdnav_t*)> guard(nav, dvdnav_close);
    dvdnav_set_readahead_flag(nav, 0);
    dvdnav_set_PGC_positioning_flag(nav, 1);

    std::vector<int> played; // chapters in the order they played
    std::vector<bool> whole; // each played from its cell's first sector to its last
    int part = 0;            // the chapter playing, 0 for none
    uint32_t sector = 0;     // the title-set sector expected next
    int mismatches = 0, menuStills = 0, nextButton = 1;
    bool stopped = false, done = false;
    // Closes the chapter that was playing and records whether it ran to its end: for a cell from
    // 100 to 149, 50 blocks take `sector` to 150, which is last + 1. With `part` at 0 it does
    // nothing, so several events in a row may call it.
    auto finishPart = [&] {
        if (part)
            whole.push_back(sector == set.cells[size_t(part - 1)].last + 1);
        part = 0;
    };
    std::vector<uint8_t> block(2048);
    // The step limit ends a walk that circles without finishing; `done` is then still false, and
    // the assertion after the loop reports it.
    for (int step = 0; step < 200000 && !done; ++step) {
        int32_t event = 0, length = 0;
        ASSERT_EQ(dvdnav_get_next_block(nav, block.data(), &event, &length), DVDNAV_STATUS_OK)
            << dvdnav_err_to_string(nav);
        switch (event) {
        case DVDNAV_BLOCK_OK:
        case DVDNAV_NAV_PACKET:
            if (dvdnav_is_domain_vts(nav)) {
                int32_t title = 0, chapter = 0;
                dvdnav_current_title_info(nav, &title, &chapter);
                ASSERT_EQ(title, 1);
                ASSERT_GE(chapter, 1);
                ASSERT_LE(chapter, int(set.cells.size()));
                if (chapter != part) {
                    finishPart();
                    part = chapter;
                    played.push_back(chapter);
                    sector = set.cells[size_t(chapter - 1)].first;
                }
                // The size test comes first, since the comparison would otherwise read past the
                // loaded bytes. A wrong block is counted and the walk goes on, so the order of the
                // chapters is still checked.
                if (size_t(sector + 1) * 2048 > titleBytes.size() ||
                    !std::equal(block.begin(), block.end(), titleBytes.begin() + ptrdiff_t(sector) * 2048))
                    ++mismatches;
                ++sector;
            } else {
                finishPart();
            }
            break;
        case DVDNAV_STILL_FRAME:
            finishPart();
            // libdvdnav repeats a still until it is skipped, so one outside the menu is passed at
            // once.
            if (!dvdnav_is_domain_vtsm(nav)) {
                dvdnav_still_skip(nav);
                break;
            }
            ++menuStills;
            // With two buttons, the first two stills press buttons 1 and 2; the third finds
            // nextButton at 3 and ends the walk, which makes plan.buttons + 1 stills.
            if (nextButton > plan.buttons) {
                done = true;
                break;
            }
            {
                pci_t* pci = dvdnav_get_current_nav_pci(nav);
                ASSERT_NE(pci, nullptr);
                EXPECT_EQ(pci->hli.hl_gi.btn_ns, plan.buttons);
                ASSERT_EQ(dvdnav_button_select_and_activate(nav, pci, nextButton++), DVDNAV_STATUS_OK);
            }
            break;
        case DVDNAV_WAIT:
            // This event too comes back until it is skipped. Nothing is buffered here, so there is
            // nothing to wait for.
            dvdnav_wait_skip(nav);
            break;
        case DVDNAV_STOP:
            finishPart();
            stopped = true;
            done = true;
            break;
        default:
            break;
        }
    }
    ASSERT_TRUE(done) << "the walk did not end";
    std::vector<int> expected;
    for (size_t k = 1; k <= plan.titles.size(); ++k)
        expected.push_back(int(k));
    EXPECT_EQ(played, expected);
    // Comparing the vectors also compares their lengths, so a chapter that was begun but not
    // closed shows up as a missing entry.
    EXPECT_EQ(whole, std::vector<bool>(expected.size(), true));
    EXPECT_EQ(mismatches, 0);
    if (plan.buttons > 0) {
        EXPECT_EQ(menuStills, plan.buttons + 1); // the menu before every title and after the last
        EXPECT_FALSE(stopped);
    } else {
        EXPECT_EQ(menuStills, 0);
        EXPECT_TRUE(stopped); // the last title ends playback
    }
    std::string all;
    for (const std::string& m : messages)
        all += m;
    // The messages are joined so that a failure prints their text.
    EXPECT_EQ(all, "");
}

// The generator puts the case names in place of GoogleTest's running numbers, so one job can be
// picked by name with a test filter.
INSTANTIATE_TEST_SUITE_P(Jobs, AuthoredFolder, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });
INSTANTIATE_TEST_SUITE_P(Jobs, PlayedFolder, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
