// The navigation-pack patcher over packs held in memory: times, the VOBU search table within a cell,
// the title each pack belongs to and the menu highlight.
#include "dvd/NavPackDetect.h"
#include "dvd/NavPackPatcher.h"

#include <dvdread/nav_read.h>
#include <gtest/gtest.h>

#include <array>
#include <vector>

using namespace mpdx;

namespace {

// An empty navigation pack as the muxer writes it.
std::array<uint8_t, 2048> emptyNavPack() {
    // The packet lengths tile the sector exactly: the 14-byte pack header and the 24-byte system
    // header end at 38, PCI takes 6 + 0x3D4 = 986 bytes up to 1024, and DSI takes 6 + 0x3FA = 1024
    // bytes up to 2048.
    std::array<uint8_t, 2048> s{};
    const uint8_t pack[14] = {0, 0, 1, 0xBA, 0x44, 0, 4, 0, 4, 1, 1, 0x89, 0xC3, 0xF8};
    std::copy(pack, pack + 14, s.begin());
    s[13] = 0xF8; // no pack stuffing
    const uint8_t system[6] = {0, 0, 1, 0xBB, 0, 18};
    std::copy(system, system + 6, s.begin() + 14);
    const uint8_t pci[6] = {0, 0, 1, 0xBF, 0x03, 0xD4};
    const uint8_t dsi[6] = {0, 0, 1, 0xBF, 0x03, 0xFA};
    std::copy(pci, pci + 6, s.begin() + 38);
    std::copy(dsi, dsi + 6, s.begin() + 1024);
    // This is the substream number that marks the second private packet as DSI. The matching PCI
    // byte at 44 stays 0 from the initialiser.
    s[1030] = 1;
    return s;
}

struct Decoded {
    pci_t pci{};
    dsi_t dsi{};
};

// Patches a fresh pack and reads it back with libdvdread, so expected values are checked through
// an independent decoder. A refused patch is reported but does not stop the helper, and the fields
// decoded after it then mean nothing.
Decoded patchAndDecode(const VobScanner& scan, size_t idx, const HighlightInfo& h = {}) {
    auto s = emptyNavPack();
    EXPECT_TRUE(patchNavPack(s.data(), scan, idx, h));
    Decoded d;
    // The decoders want the data after the packet header and substream byte: 38 + 6 + 1 = 0x2D,
    // and 1024 + 6 + 1 = 0x407 for DSI.
    navRead_PCI(&d.pci, s.data() + 0x2D);
    navRead_DSI(&d.dsi, s.data() + 0x407);
    return d;
}

// Two titles of 4 and 3 VOBUs, ten sectors apart, at 25 frames per second.
void twoTitles(VobScanner& scan) {
    // A VOBU lasts 43200 ticks of the 90 kHz clock, which is 0.48 s or 12 pictures. Picture
    // numbers and times restart at the second title, so records 0 and 4 carry the same times and
    // can be told apart by position alone.
    for (int i = 0; i < 7; ++i) {
        NavPack nav;
        nav.lbn = 10 * i;
        nav.vobId = i < 4 ? 1 : 2;
        nav.fps = 25.0;
        nav.elmtype = 1;
        nav.pictureNumber = 12 * (i < 4 ? i : i - 4);
        nav.vobuStartPtm = 20000 + 43200 * uint32_t(i < 4 ? i : i - 4);
        nav.vobuEndPtm = nav.vobuStartPtm + 43200;
        nav.endvobu = 9;
        scan.npacklist.push_back(nav);
    }
    // The last VOBU of either title has no end time of its own, just a sequence end. The
    // short-VOBU test depends on this.
    scan.npacklist[3].vobuEndPtm = scan.npacklist[6].vobuEndPtm = 0;
    scan.npacklist[3].vobuSeqEndPtm = scan.npacklist[6].vobuSeqEndPtm = 900000;
    ScanTitle first, second;
    // The second title's start and end differ from its VOBU times, so a test can tell which of the
    // two sources a field was filled from.
    first.videoStartPtm = 20000;
    first.videoEndPtm = 200000;
    // The end is exclusive: records 0 to 3 belong to the first title and 4 to 6 to the second.
    first.titleend = 4;
    second.videoStartPtm = 30000;
    second.videoEndPtm = 150000;
    second.titleend = 7;
    scan.titles = {first, second};
    scan.pcnt = 70;
}

TEST(NavPackPatcher, FramesToTimecode) {
    struct Case {
        int pictures;
        double fps;
        Timecode expected;
    };
    // Timecodes follow real time, not a count in thirties: 1000 pictures at 29.97 last 33.367 s,
    // and the remaining 0.367 s is frame 11, where dividing by 30 would give 10. At 25, 90037
    // pictures are 3601.48 s, so 0.48 s gives frame 12. A rate of zero yields a zero timecode.
    const Case cases[] = {
        {1000, 25.0, {0, 0, 40, 0}},
        {1000, 30000.0 / 1001, {0, 0, 33, 11}},
        {90000 + 37, 25.0, {1, 0, 1, 12}},
        {599, 30000.0 / 1001, {0, 0, 20, 0}}, // 19.987 s rounds up to a whole second, never to frame 30
        {5, 0.0, {0, 0, 0, 0}},
    };
    for (const Case& c : cases) {
        const Timecode t = framesToTimecode(c.pictures, c.fps);
        EXPECT_EQ(std::tie(t.hours, t.minutes, t.seconds, t.frames),
                  std::tie(c.expected.hours, c.expected.minutes, c.expected.seconds, c.expected.frames))
            << c.pictures << " at " << c.fps;
    }
}

TEST(NavPackPatcher, AddressesTimesAndElapsedTime) {
    VobScanner scan;
    twoTitles(scan);
    // Overrides the fixture's picture 12 so that the elapsed time is a round 40 s, while the VOBU
    // times stay those of record 1.
    scan.npacklist[1].pictureNumber = 1000;
    scan.npacklist[1].elmtype = 1;
    const Decoded d = patchAndDecode(scan, 1);
    EXPECT_EQ(d.pci.pci_gi.nv_pck_lbn, 10u);
    EXPECT_EQ(d.dsi.dsi_gi.nv_pck_lbn, 10u);
    EXPECT_EQ(d.dsi.dsi_gi.vobu_ea, 9u);
    EXPECT_EQ(d.dsi.dsi_gi.vobu_vob_idn, 1);
    EXPECT_EQ(d.dsi.dsi_gi.vobu_c_idn, 1);
    EXPECT_EQ(d.pci.pci_gi.vobu_s_ptm, 63200u);
    EXPECT_EQ(d.pci.pci_gi.vobu_e_ptm, 106400u);
    // 40 s at 25 frames per second
    EXPECT_EQ(d.dsi.dsi_gi.c_eltm.second, 0x40);
    EXPECT_EQ(d.dsi.dsi_gi.c_eltm.frame_u, 0x40);
    EXPECT_EQ(d.pci.pci_gi.e_eltm.second, 0x40);
}

TEST(NavPackPatcher, ShortLastVobuEndsAtLeastFourTenthsOfASecondAfterItsStart) {
    VobScanner scan;
    twoTitles(scan);
    // The sequence end at 900000 is now just 3600 ticks, or 0.04 s, after the start. The expected
    // VOBU end is 896400 + 36000 = 932400, past the sequence end, which itself is stored
    // unchanged.
    scan.npacklist[3].vobuStartPtm = 896400;
    const Decoded d = patchAndDecode(scan, 3);
    EXPECT_EQ(d.pci.pci_gi.vobu_e_ptm, 932400u);
    EXPECT_EQ(d.pci.pci_gi.vobu_se_e_ptm, 900000u);
}

TEST(NavPackPatcher, FirstVobuOfATitleTakesThatTitlesTimes) {
    VobScanner scan;
    twoTitles(scan);
    EXPECT_EQ(titleOfNavPack(scan, 3), 0);
    EXPECT_EQ(titleOfNavPack(scan, 4), 1);
    EXPECT_EQ(titleOfNavPack(scan, 7), -1);
    const Decoded d = patchAndDecode(scan, 4);
    // Record 4 itself starts at 20000, so 30000 proves that the value came from the title.
    EXPECT_EQ(d.dsi.sml_pbi.vob_v_s_s_ptm, 30000u);
    EXPECT_EQ(d.dsi.sml_pbi.vob_v_e_e_ptm, 150000u);
}

TEST(NavPackPatcher, SearchTableStaysInsideTheCell) {
    VobScanner scan;
    twoTitles(scan);
    // All 30 address bits set means that there is no such VOBU. The video variants keep bit 31
    // even then, which is why the table below combines it with kNone.
    constexpr uint32_t kNone = 0x3FFFFFFF;
    struct Case {
        size_t idx;
        uint32_t next, prev, nextVideo, prevVideo; // as decoded, flags included
    };
    const Case cases[] = {
        {0, 0x80000000 | 10, kNone, 0x80000000 | 10, 0x80000000 | kNone}, // start of title 1
        {1, 0x80000000 | 10, 0x80000000 | 10, 0x80000000 | 10, 0x80000000 | 10},
        {3, kNone, 0x80000000 | 10, 0x80000000 | kNone, 0x80000000 | 10}, // end of title 1: never into title 2
        {4, 0x80000000 | 10, kNone, 0x80000000 | 10, 0x80000000 | kNone}, // start of title 2: never back
        {6, kNone, 0x80000000 | 10, 0x80000000 | kNone, 0x80000000 | 10},
    };
    for (const Case& c : cases) {
        const Decoded d = patchAndDecode(scan, c.idx);
        EXPECT_EQ(d.dsi.vobu_sri.next_vobu, c.next) << c.idx;
        EXPECT_EQ(d.dsi.vobu_sri.prev_vobu, c.prev) << c.idx;
        EXPECT_EQ(d.dsi.vobu_sri.next_video, c.nextVideo) << c.idx;
        EXPECT_EQ(d.dsi.vobu_sri.prev_video, c.prevVideo) << c.idx;
        // These are the sectors of the title's first and last navigation packs, the limits for any
        // jump from this VOBU.
        const uint32_t first = c.idx < 4 ? 0 : 40, last = c.idx < 4 ? 30 : 60;
        const uint32_t here = uint32_t(10 * c.idx);
        for (uint32_t e : d.dsi.vobu_sri.fwda) {
            if ((e & kNone) != kNone) {
                EXPECT_LE(here + (e & kNone), last) << c.idx;
            }
        }
        for (uint32_t e : d.dsi.vobu_sri.bwda) {
            if ((e & kNone) != kNone) {
                // Backward entries are positive distances too. The signed subtraction keeps a jump
                // before sector 0 negative, where unsigned arithmetic would wrap to a large value
                // and pass.
                EXPECT_GE(int64_t(here) - (e & kNone), int64_t(first)) << c.idx;
            }
        }
    }
    // Half a second ahead is still this VOBU; two VOBUs ahead lies 20 sectors on.
    const Decoded d = patchAndDecode(scan, 0);
    // The table runs from far to near, so the highest index is the shortest step. A distance of 0
    // with the flag set is a valid entry for the current VOBU, unlike kNone.
    EXPECT_EQ(d.dsi.vobu_sri.fwda[18], 0x80000000u);
    EXPECT_EQ(d.dsi.vobu_sri.fwda[17], 0x80000000u | 10);
    EXPECT_EQ(d.dsi.vobu_sri.fwda[15], 0x80000000u | 20);
}

TEST(NavPackPatcher, MenuHighlightAndButtonCommands) {
    VobScanner scan;
    twoTitles(scan);
    HighlightInfo h;
    h.hasHighlight = true;
    h.buttons = 3;
    h.groups = 1;
    // Three buttons in a row, 90 wide, linked in a ring: left of button 1 is 3 and right of button
    // 3 is 1.
    for (int j = 0; j < 3; ++j)
        h.button[size_t(j)] = {1, 0, 100 * j, 50, 100 * j + 90, 120, j + 1, j + 1, j == 0 ? 3 : j, j == 2 ? 1 : j + 2};
    const Decoded d = patchAndDecode(scan, 1, h);
    EXPECT_EQ(d.pci.hli.hl_gi.btn_ns, 3);
    EXPECT_EQ(d.pci.hli.hl_gi.nsl_btn_ns, 3);
    EXPECT_EQ(d.pci.hli.hl_gi.fosl_btnn, 1);
    EXPECT_EQ(d.pci.hli.hl_gi.hli_s_ptm, 63200u);
    // The array counts from zero while links count from one, so this is button 2 with neighbours 1
    // and 3.
    const btni_t& b = d.pci.hli.btnit[1];
    EXPECT_EQ(b.x_start, 100u);
    EXPECT_EQ(b.x_end, 190u);
    EXPECT_EQ(b.y_start, 50u);
    EXPECT_EQ(b.y_end, 120u);
    EXPECT_EQ(b.left, 1);
    EXPECT_EQ(b.right, 3);
    // A DVD jump command to part 2 of title 1 in the title set.
    const uint8_t jump[8] = {0x30, 0x05, 0x00, 0x02, 0x00, 0x01, 0x00, 0x00};
    EXPECT_EQ(std::vector<uint8_t>(b.cmd.bytes, b.cmd.bytes + 8), std::vector<uint8_t>(jump, jump + 8));
    // A title's packs carry no highlight.
    EXPECT_EQ(patchAndDecode(scan, 1).pci.hli.hl_gi.btn_ns, 0);
}

TEST(NavPackPatcher, RefusesWhatIsNoNavigationPack) {
    VobScanner scan;
    twoTitles(scan);
    auto s = emptyNavPack();
    // The pack header and PCI stay intact, so the refusal has to come from checking the second
    // packet as well.
    s[1024 + 3] = 0xBE; // a padding packet where the DSI belongs
    // A refusal must leave the buffer untouched, with no fields patched before the check fails.
    const auto before = s;
    EXPECT_FALSE(startsWithNavPack(s.data()));
    EXPECT_FALSE(patchNavPack(s.data(), scan, 1, {}));
    EXPECT_EQ(s, before);
    auto nav = emptyNavPack();
    // Here the pack is valid but the index is one past the seven records.
    EXPECT_FALSE(patchNavPack(nav.data(), scan, 7, {})); // no such record
}

} // namespace
