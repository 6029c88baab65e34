// The VOB scanner over program streams of the mux stage: sector numbers across the files of a set, the
// titles, VOBU times that never link two files, frame-rate kinds, stream records and refused input.
#include "AuthoringFixture.h"
#include "dvd/VobScanner.h"
#include "mpeg/File.h"

#include <gtest/gtest.h>

#include <algorithm>

using namespace dvdtest;
using mpdx::VobScanner;

namespace {

// Opens the file for this one call only. The result is the scanner's own: the sector count over
// the files scanned so far with it, or one of its k... codes when the file is refused or the scan
// is stopped.
int scanFile(VobScanner& scanner, const fs::path& path, bool last) {
    mpdx::File in(path.c_str(), mpdx::FileMode::Read, mpdx::FileShare::Read);
    return scanner.scan(in, last);
}

// Reads the packs a second way, through the walker of the mux tests, so that the scanner is
// compared with something other than itself. A walk error is only an EXPECT failure, so the caller
// still goes on with the packs returned.
std::vector<muxtest::PackInfo> packsOf(const fs::path& vob) {
    std::string error;
    auto packs = muxtest::walkPacks(readBytes(vob), error);
    EXPECT_EQ(error, "");
    return packs;
}

TEST(VobScanner, CountsSectorsAcrossTheFilesOfASetAndNeverLinksTheirVobus) {
    ScratchFolder a, b;
    // At 25 frames a second the 2.0 and 1.0 second titles hold 50 and 25 pictures, which is what
    // numpics is compared with below.
    const fs::path first = muxedTitle({"pal43", {"ac3"}, 2.0}, a.path());
    const fs::path second = muxedTitle({"pal43", {"ac3"}, 1.0}, b.path());
    const auto firstPacks = packsOf(first), secondPacks = packsOf(second);
    const int n1 = int(firstPacks.size()), n2 = int(secondPacks.size());

    VobScanner scanner;
    EXPECT_EQ(scanFile(scanner, first, false), n1);
    // Taken between the two scans: navs1 is the index of the second file's first navigation pack,
    // and navs1 - 1 that of the first file's last one.
    const size_t navs1 = scanner.npacklist.size();
    EXPECT_EQ(scanFile(scanner, second, true), n1 + n2);
    ASSERT_EQ(scanner.titles.size(), 2u);
    // titleend is an index one past the title's last entry in npacklist, not a sector number.
    EXPECT_EQ(scanner.titles[0].titleend, int(navs1));
    EXPECT_EQ(scanner.titles[1].titleend, int(scanner.npacklist.size()));
    EXPECT_EQ(scanner.titles[0].numpics, 50);
    EXPECT_EQ(scanner.titles[1].numpics, 25);
    // Sectors count on from the first file: its packs hold sectors 0 to n1 - 1, so the second
    // file's first navigation pack is at n1.
    EXPECT_EQ(scanner.npacklist[navs1].lbn, n1);
    EXPECT_EQ(scanner.npacklist[navs1].vobId, 2);

    // Every navigation pack is recorded at its sector, with the end of its VOBU.
    size_t k = 0;
    // k runs on over both files, so the final comparison with the list size also catches an entry
    // recorded in excess, not just a missing one.
    for (const auto* packs : {&firstPacks, &secondPacks})
        for (size_t i = 0; i < packs->size(); ++i)
            if ((*packs)[i].nav) {
                ASSERT_LT(k, scanner.npacklist.size());
                EXPECT_EQ(scanner.npacklist[k].lbn, int(i) + (packs == &firstPacks ? 0 : n1));
                ++k;
            }
    EXPECT_EQ(k, scanner.npacklist.size());

    // The last VOBU of a title ends with the title; the next file's first VOBU starts at its own first
    // video time stamp, not one frame before it.
    const mpdx::NavPack& last = scanner.npacklist[navs1 - 1];
    // Zero is how a VOBU with no successor in its own title shows in vobuEndPtm; the real end time
    // is in vobuSeqEndPtm.
    EXPECT_EQ(last.vobuEndPtm, 0u);
    EXPECT_EQ(last.vobuSeqEndPtm, scanner.titles[0].videoEndPtm);
    // endvobu counts the sectors after the navigation pack. With n1 = 100 and the last navigation
    // pack at 90, the VOBU runs to sector 99 and endvobu is 9.
    EXPECT_EQ(last.endvobu, n1 - 1 - last.lbn);
    // Negative until the first video packet with a time stamp is met; later packets then fail the
    // first test and leave the value alone.
    int64_t firstVideoPts = -1;
    for (const auto& pack : secondPacks)
        for (const auto& pes : pack.packets)
            if (firstVideoPts < 0 && pes.id == 0xE0 && pes.pts >= 0)
                firstVideoPts = pes.pts;
    EXPECT_EQ(int64_t(scanner.npacklist[navs1].vobuStartPtm), firstVideoPts);
    EXPECT_EQ(scanner.titles[1].videoStartPtm, uint32_t(firstVideoPts));
    // Inside a title a VOBU ends where the next begins.
    for (size_t i = 0; i + 1 < navs1; ++i)
        EXPECT_EQ(scanner.npacklist[i].vobuEndPtm, scanner.npacklist[i + 1].vobuStartPtm) << i;

    // The AC-3 stream's sync offset: the first of its packs in the VOBU.
    const mpdx::NavPack& nav = scanner.npacklist[1];
    int offset = 0;
    // Offset 0 can serve as "not found yet", since that sector is the navigation pack itself. The
    // bound takes in the last sector of the VOBU, lbn + endvobu. Sector numbers index firstPacks
    // directly only because this file was scanned first.
    for (int i = nav.lbn; i < nav.lbn + nav.endvobu + 1 && !offset; ++i)
        for (const auto& pes : firstPacks[size_t(i)].packets)
            if (pes.id == 0xBD && pes.substream == 0x80)
                offset = i - nav.lbn;
    EXPECT_EQ(nav.audioOffset[0], offset);
    ASSERT_EQ(scanner.audioStreams.size(), 1u);
    EXPECT_EQ(scanner.audioStreams[0].coding, 0);
    EXPECT_EQ(scanner.audioStreams[0].channels, 2);
}

// Shared by the cases of the test below through a plain callback function that carries no state,
// so each case has to clear it before it scans.
std::vector<std::string> warnings;
int collectWarning(int level, const char* text) {
    if (level == mpdx::LogLevelWarning)
        warnings.push_back(text);
    return 0;
}

TEST(VobScanner, FrameRateKindFollowsTheVideo) {
    struct Case {
        const char* video;
        bool hideRate; // frame_rate_code 0 in every sequence header
        int elmtype;
        double fps;
    };
    // The third case hides the rate of an NTSC title on purpose: 25 fps can then only come from
    // the default, whereas a PAL title would give 25 either way.
    const Case cases[] = {{"pal169", false, 1, 25.0}, {"ntsc43", false, 3, 30000.0 / 1001}, {"ntsc43", true, 1, 25.0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.video) + (c.hideRate ? " without a frame rate" : ""));
        ScratchFolder folder;
        fs::path vob = muxedTitle({c.video, {"mp2"}}, folder.path());
        if (c.hideRate) {
            std::vector<uint8_t> bytes = readBytes(vob);
            // In a sequence header the byte at offset 7 holds the aspect ratio in its high half
            // and the frame rate code in its low half. Masking with 0xF0 turns 0x24 into 0x20, so
            // the rate goes and the aspect ratio checked below stays. The bound keeps i + 7 inside
            // the buffer.
            for (size_t i = 0; i + 8 < bytes.size(); ++i)
                if (bytes[i] == 0 && bytes[i + 1] == 0 && bytes[i + 2] == 1 && bytes[i + 3] == 0xB3)
                    bytes[i + 7] &= 0xF0;
            vob = folder.path() / "norate.vob";
            writeBytes(vob, bytes);
        }
        warnings.clear();
        VobScanner scanner(collectWarning);
        ASSERT_GT(scanFile(scanner, vob, true), 0);
        EXPECT_DOUBLE_EQ(scanner.fps, c.fps);
        ASSERT_FALSE(scanner.npacklist.empty());
        for (const mpdx::NavPack& nav : scanner.npacklist)
            EXPECT_EQ(nav.elmtype, c.elmtype);
        const bool warned = std::find(warnings.begin(), warnings.end(),
                                      "Couldn't detect framerate, using default of 25 fps.") != warnings.end();
        EXPECT_EQ(warned, c.hideRate);
        ASSERT_EQ(scanner.videoStreams.size(), 1u);
        // These are the MPEG-2 aspect ratio codes: 3 is 16:9 and 2 is 4:3.
        EXPECT_EQ(scanner.videoStreams[0].aspectRatio, std::string(c.video).find("169") != std::string::npos ? 3 : 2);
        EXPECT_EQ(scanner.audioStreams.at(0).coding, 2);
    }
}

TEST(VobScanner, HandsOnlyPesPayloadToTheVideoParser) {
    ScratchFolder folder;
    const fs::path vob = muxedTitle({"pal43", {}}, folder.path());
    // The untouched file gives the picture count that the altered copy has to match.
    VobScanner plain;
    ASSERT_GT(scanFile(plain, vob, true), 0);

    // Picture start codes in the padding behind video packets must not count as pictures.
    std::vector<uint8_t> bytes = readBytes(vob);
    int planted = 0;
    for (size_t at = 0; at + 2048 <= bytes.size(); at += 2048) {
        uint8_t* s = bytes.data() + at;
        // The first packet follows the 14 byte pack header and its stuffing, whose length is in
        // the low three bits of byte 13. Without stuffing p is 14 and the stream id is at byte 17.
        const size_t p = 14 + (s[13] & 7);
        if (s[p + 3] != 0xE0)
            continue;
        // The length field counts the bytes after itself, hence the 6 for start code, id and
        // length. With p = 14 and a length of 2010 the next packet starts at 2030.
        const size_t next = p + 6 + (s[p + 4] << 8 | s[p + 5]);
        // The size test comes first so that the id is read inside the sector. Six header bytes and
        // eight planted ones take 14, so 16 bytes are room enough.
        if (next + 16 <= 2048 && s[next + 3] == 0xBE) {
            const uint8_t fake[8] = {0, 0, 1, 0, 0, 0x08, 0xFF, 0xF8};
            std::copy(fake, fake + 8, s + next + 6);
            ++planted;
        }
    }
    // With nothing planted the two counts would agree trivially and the test would prove nothing.
    ASSERT_GT(planted, 0);
    const fs::path changed = folder.path() / "planted.vob";
    writeBytes(changed, bytes);
    VobScanner scanner;
    ASSERT_GT(scanFile(scanner, changed, true), 0);
    EXPECT_EQ(scanner.titles.at(0).numpics, plain.titles.at(0).numpics);
}

TEST(VobScanner, RefusesWhatIsNoProgramStreamOfWholePacksAndRecordsNothing) {
    ScratchFolder folder;
    const fs::path vob = muxedTitle({"pal43", {"mp2"}}, folder.path());
    const std::vector<uint8_t> good = readBytes(vob);
    struct Case {
        const char* name;
        std::vector<uint8_t> bytes;
        int expected;
    };
    std::vector<uint8_t> notAPack = good;
    // Spoils the eighth sector only, so the scan meets seven good packs before the bad one and has
    // something to drop again.
    std::fill_n(notAPack.begin() + 2048 * 7, 2048, uint8_t(0x55));
    std::vector<uint8_t> partial = good;
    // The last sector keeps 1948 of its 2048 bytes.
    partial.resize(partial.size() - 100);
    const Case cases[] = {
        {"empty", {}, VobScanner::kEmpty},
        {"a sector that is not a pack", notAPack, VobScanner::kBadFile},
        {"a partial last sector", partial, VobScanner::kBadFile},
    };
    for (const Case& c : cases) {
        VobScanner scanner;
        // A good file goes first so that the scanner has a total, navigation packs and a title to
        // keep; the refused file must leave all three as they were.
        ASSERT_EQ(scanFile(scanner, vob, false), int(good.size() / 2048));
        const size_t navs = scanner.npacklist.size();
        const fs::path bad = folder.path() / "bad.vob";
        writeBytes(bad, c.bytes);
        EXPECT_EQ(scanFile(scanner, bad, true), c.expected) << c.name;
        EXPECT_EQ(scanner.pcnt, int(good.size() / 2048)) << c.name;
        EXPECT_EQ(scanner.npacklist.size(), navs) << c.name;
        EXPECT_EQ(scanner.titles.size(), 1u) << c.name;
    }
}

TEST(VobScanner, StopsWhenProgressAsksTo) {
    ScratchFolder folder;
    const fs::path vob = muxedTitle({"pal43", {}}, folder.path());
    int calls = 0;
    // Asks to stop on the first call and would let the scan go on after that, so a scanner that
    // asked again would show up in the count of calls.
    VobScanner scanner(nullptr, [&calls](int64_t, int64_t) { return ++calls == 1 ? 1 : 0; });
    EXPECT_EQ(scanFile(scanner, vob, true), VobScanner::kStopped);
    EXPECT_EQ(calls, 1);
    EXPECT_TRUE(scanner.titles.empty());
    EXPECT_EQ(scanner.pcnt, 0);
}

} // namespace
