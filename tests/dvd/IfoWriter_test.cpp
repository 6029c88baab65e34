// Writing information files from models: byte layout, read-back, libdvdread's acceptance, refusals.
#include "DvdTestSupport.h"

#include "dvd/DvdFiles.h"
#include "dvd/DvdLimits.h"
#include "dvd/IfoParser.h"
#include "dvd/IfoWriter.h"

#include <gtest/gtest.h>

using namespace dvdtest;
using namespace mpdx;

namespace {

// Builds small but complete models, encodes them, and checks the bytes at fixed offsets, the model
// parsed back and libdvdread's verdict. The menu helpers supply the pieces for authoredVmg and
// authoredVts, and a test then changes the few fields it is about. Sector numbers within a model
// have to agree with each other, so a VOB size, its cells and its VOBU starts must be changed
// together. asRead and asParsed turn a written model into the one a parser should return, so that
// whole models can be compared with ==.
const VmCommand kToRootMenu{1, 1, 0, 0, 0, 6, 0x0001, 0x0183, 0};
const VmCommand kSetGprm0{3, 1, 1, 0, 0, 0, 0, 1, 0};
const VmCommand kCallMenu{1, 1, 0, 0, 3, 8, 0, 0x0183, 0x0108};

uint32_t be32(const std::vector<uint8_t>& b, size_t at) {
    return readBE32(b.data() + at);
}
uint32_t be16(const std::vector<uint8_t>& b, size_t at) {
    return readBE16(b.data() + at);
}

// One cell from sector 0 to lastSector, held by a still time of 255, which a player keeps until
// the viewer acts. The counts set here must match the vectors: one program, one cell, one
// position.
Pgc menuPgc(int rate, uint32_t lastSector) {
    Pgc pgc;
    pgc.numprograms = pgc.numcells = 1;
    pgc.framerate = rate;
    pgc.precommands = {kSetGprm0, kToRootMenu};
    pgc.cellposition = {{1, 1}};
    pgc.cellplayback = {{0, 1, 1, 255, 0, 0, 0, lastSector, 0, 10, rate}};
    pgc.numentrycell = 1;
    pgc.numframes = 10;
    // Any value but 0 marks a part as present. The parser returns the part's offset in the same
    // field, which is why asRead has to replace these ones.
    pgc.hascmdt = pgc.haspgmap = pgc.hascpbit = pgc.hascposit = 1;
    for (int i = 0; i < 16; ++i)
        pgc.palette[i] = {0x10 + i, 0x80, 0x80 - i};
    return pgc;
}

LanguageUnitGroup menuUnit(char a, char b, int menuType, int rate, uint32_t lastSector) {
    LanguageUnitGroup group;
    LanguageUnitPointer pointer;
    pointer.language = {a, b};
    pointer.flags[0] = 1;
    group.pointers.push_back(pointer);
    PgcTable table;
    // Search pointers and chains are parallel lists, one pointer for each chain, just as the
    // group's pointers and tables are.
    table.searchpointers.push_back({1, menuType, 0, 0, 0});
    table.pgcs.push_back(menuPgc(rate, lastSector));
    group.tables.push_back(table);
    return group;
}

Attributes menuAttributes(int tv) {
    Attributes a;
    a.video = {1, tv, 3, 0};
    a.subpictures.emplace_back();
    return a;
}

// A video manager as the authoring stage makes it: a still menu that jumps to the title set's root menu.
VmgInfo authoredVmg(int rate, int chapters) {
    VmgInfo vmg;
    // The television standard code: 1 for PAL at 25 frames per second, 0 for NTSC, which the
    // models write as 29.
    int tv = rate <= 25 ? 1 : 0;
    vmg.version = 0x10;
    vmg.region = 0xC0;
    vmg.numvolumes = vmg.volume = vmg.diskside = vmg.numtitles = 1;
    // 40 sectors, so the menu's last sector is 39 in the chain and in the cell list below.
    vmg.vobsize = 40;
    vmg.menuattributes = menuAttributes(tv);
    VtsAttributes set;
    set.menu = menuAttributes(tv);
    set.title.video = {1, tv, 3, 3};
    set.title.audio = {{2, 0, 0, 0, 2, {}, 0}};
    vmg.vtsattributes.push_back(set);
    vmg.firstplay.framerate = rate;
    vmg.firstplay.hascmdt = 1;
    vmg.firstplay.precommands = {{3, 1, 1, 0, 0, 0, 0, 0, 0}, {3, 1, 1, 0, 0, 0, 8, 0, 0}, kSetGprm0, kToRootMenu};
    // The last field, the title set's start sector, stays 0 because the writer works it out from
    // the sizes of the files before it.
    vmg.titles.push_back({0x7D, 1, chapters, 0, 1, 1, 0});
    vmg.menuunits.push_back(menuUnit('e', 'n', 2, rate, 39));
    vmg.menucells = {{1, 1, 0, 39}};
    vmg.menuvobus = {0};
    return vmg;
}

// A title set of one title whose chapters are program chains of one cell each, linked in a ring.
VtsInfo authoredVts(int chapters, bool menus, int rate = 25) {
    VtsInfo vts;
    vts.version = 0x10;
    int tv = rate <= 25 ? 1 : 0;
    vts.menuattributes = menuAttributes(tv);
    vts.titleattributes.video = {1, tv, 2, 3};
    vts.titleattributes.audio = {{0, 0, 0, 1, 6, {'e', 'n'}, 0}, {2, 0, 0, 0, 2, {'d', 'e'}, 0}};
    vts.titleattributes.subpictures = {{0, 0, {'e', 'n'}, 0}};
    vts.parts.emplace_back();
    // First sector of the current chapter within the title VOBs. Each chapter takes 30 sectors, so
    // three chapters cover 0-29, 30-59 and 60-89 and titlevobsize ends up as 90.
    uint32_t sector = 0;
    for (int k = 0; k < chapters; ++k) {
        vts.parts[0].push_back({k + 1, 1});
        // Only the first chain is marked as the title's entry; the others are reached through the
        // links between chains.
        vts.titlesearchpointers.push_back({k == 0, 1, 0, 0, 0});
        Pgc pgc;
        pgc.numprograms = pgc.numcells = 1;
        pgc.framerate = rate;
        pgc.audiocontrol[0] = 0;
        pgc.audiocontrol[1] = 1;
        pgc.subpicturecontrol[0] = {0, 0, 0, 0};
        // For three chapters the next links are 2, 3, 1 and the previous links 3, 1, 2. The post
        // command's last operand repeats the next link, so the two must change together.
        pgc.nextpgcn = k + 2 <= chapters ? k + 2 : 1;
        pgc.prevpgcn = k > 0 ? k : chapters;
        pgc.precommands = {{3, 1, 1, 0, 0, 0, 1, 0, 0}};
        pgc.postcommands = {kCallMenu, {1, 0, 0, 0, 0, 4, 0, 0, uint16_t(pgc.nextpgcn)}};
        pgc.cellcommands = {{3, 1, 1, 0, 0, 0, 1, 1, 0}};
        pgc.cellposition = {{k + 1, 1}};
        // The chapter has three VOBUs, at sector, sector + 10 and sector + 20. The cell therefore
        // names sector + 20 as its last VOBU and sector + 29 as its last sector.
        pgc.cellplayback = {{0, 1, 1, 0, sector, 0, sector + 20, sector + 29, 1, 90 + k, rate}};
        pgc.numentrycell = 1;
        // The length differs from chapter to chapter, so chains written in the wrong order would
        // not compare equal.
        pgc.numframes = 90 + k;
        pgc.hascmdt = pgc.haspgmap = pgc.hascpbit = pgc.hascposit = 1;
        vts.titlepgcs.push_back(pgc);
        vts.timemaps.emplace_back();
        vts.titlecells.push_back({k + 1, 1, sector, sector + 29});
        for (uint32_t s = sector; s < sector + 30; s += 10)
            vts.titlevobus.push_back(s);
        sector += 30;
    }
    vts.titlevobsize = int(sector);
    if (menus) {
        vts.menuvobsize = 25;
        // Both languages use the same menu cell, sectors 0 to 24, so there is one entry in
        // menucells for two units.
        vts.menuunits = {menuUnit('e', 'n', 3, rate, 24), menuUnit('d', 'e', 3, rate, 24)};
        vts.menucells = {{1, 1, 0, 24}};
        vts.menuvobus = {0, 12};
    }
    return vts;
}

// What a file gives back of a chain written from a model: only the rate codes of 25 and 30 frames per
// second (29, NTSC, comes back as 30), and for each part present its offset from the chain's start. The
// parts follow the 0xEC-byte header in the order command table, program map (one program), cell playback
// and cell position table.
void asRead(Pgc& pgc) {
    auto rate = [](int r) { return r > 25 ? 30 : 25; };
    pgc.framerate = rate(pgc.framerate);
    for (CellPlayback& cell : pgc.cellplayback)
        cell.framerate = rate(cell.framerate);
    // For a chapter of authoredVts the commands take 8 + 4 * 8 = 40 bytes from 236, the program
    // map starts at 276, cell playback at 278 and the cell positions at 302.
    size_t at = 0xEC;
    // Swaps the present mark for the offset and moves on. An absent part keeps 0 and takes no
    // space, so the parts after it move up.
    auto part = [&at](int& present, size_t bytes) {
        if (present) {
            present = int(at);
            at += bytes;
        }
    };
    part(pgc.hascmdt, 8 + 8 * (pgc.precommands.size() + pgc.postcommands.size() + pgc.cellcommands.size()));
    // One program needs one byte; the second keeps the next part at an even offset.
    part(pgc.haspgmap, 2);
    part(pgc.hascpbit, 24 * pgc.cellplayback.size());
    part(pgc.hascposit, 4 * pgc.cellposition.size());
}
void asRead(std::vector<LanguageUnitGroup>& groups) {
    for (LanguageUnitGroup& group : groups)
        for (PgcTable& table : group.tables)
            for (Pgc& pgc : table.pgcs)
                asRead(pgc);
}

// The values a parsed model gets from the file layout rather than from the model written.
VtsInfo asParsed(VtsInfo vts, const std::vector<uint8_t>& file) {
    vts.menuvobstart = be32(file, 0xC0);
    vts.titlevobstart = be32(file, 0xC4);
    // The authored model leaves numvobs unset; the file carries it in the first two bytes of the
    // title cell address table.
    vts.numvobs = int(be16(file, be32(file, 0xE0) * kSectorSize));
    for (Pgc& pgc : vts.titlepgcs)
        asRead(pgc);
    asRead(vts.menuunits);
    return vts;
}

TEST(IfoWriterTest, AuthoredFilesReadBackAndLibdvdreadAcceptsThem) {
    for (auto [rate, menus] : {std::pair{25, true}, std::pair{25, false}, std::pair{29, true}, std::pair{29, false}}) {
        SCOPED_TRACE(testing::Message() << rate << (menus ? " with menus" : " without menus"));
        VmgInfo vmg = authoredVmg(rate, 3);
        VtsInfo vts = authoredVts(3, menus, rate);
        std::vector<uint8_t> vmgFile, vtsFile;
        std::string error;
        ASSERT_TRUE(encodeVmg(vmg, vmgFile, &error)) << error;
        ASSERT_TRUE(encodeVts(vts, vtsFile, &error)) << error;

        ScratchFolder out;
        fs::create_directories(out.path() / "VIDEO_TS");
        // One call writes both the IFO and its BUP from the same bytes, which the three
        // comparisons below check.
        ASSERT_EQ(writeInformationFiles((out.path() / "VIDEO_TS").string(), "VIDEO_TS", vmgFile), 0);
        ASSERT_EQ(writeInformationFiles((out.path() / "VIDEO_TS").string(), "VTS_01_0", vtsFile), 0);
        EXPECT_EQ(readBytes(out.path() / "VIDEO_TS" / "VIDEO_TS.IFO"), vmgFile);
        EXPECT_EQ(readBytes(out.path() / "VIDEO_TS" / "VIDEO_TS.BUP"), vmgFile);
        EXPECT_EQ(readBytes(out.path() / "VIDEO_TS" / "VTS_01_0.BUP"), vtsFile);

        DvdReadReport report = openWithDvdRead(out.path(), 1);
        EXPECT_TRUE(report.vmgOpened);
        EXPECT_EQ(report.vtsOpened, std::vector<bool>{true});
        for (const std::string& line : report.complaints())
            ADD_FAILURE() << line;

        VmgInfo vmgBack;
        ASSERT_EQ(parseVmg(vmgFile.data(), vmgFile.size(), vmgBack), 0);
        // The field at 0x1C is the number of the file's last sector, so the length is one more.
        uint32_t S = be32(vmgFile, 0x1C) + 1;
        vmg.titles[0].startvts = uint32_t(vmg.vobsize) + 2 * S; // title set 1 follows IFO, VOB and BUP
        asRead(vmg.firstplay);
        asRead(vmg.menuunits);
        EXPECT_TRUE(vmgBack == vmg);
        VtsInfo vtsBack;
        ASSERT_EQ(parseVts(vtsFile.data(), vtsFile.size(), vtsBack), 0);
        EXPECT_TRUE(vtsBack == asParsed(vts, vtsFile));
        // Written again from what was read, the bytes are the same.
        std::vector<uint8_t> again;
        // vtsBack holds rate 30 and part offsets where the authored model held 29 and ones. Equal
        // bytes show that the writer treats both forms alike, so files can be read and written
        // repeatedly without drift.
        ASSERT_TRUE(encodeVts(vtsBack, again));
        EXPECT_EQ(again, vtsFile);
    }
}

TEST(IfoWriterTest, VideoManagerLayout) {
    VmgInfo vmg = authoredVmg(25, 3);
    vmg.menuunits.clear();
    vmg.menuunits.push_back(menuUnit('e', 'n', 2, 25, 39));
    std::vector<uint8_t> file;
    ASSERT_TRUE(encodeVmg(vmg, file));
    EXPECT_EQ(std::string(file.begin(), file.begin() + 12), "DVDVIDEO-VMG");
    EXPECT_EQ(be32(file, 0x84), 0x400u);
    // 0x400 + 236 + 40 - 1 = 0x513: these end fields hold the last byte, not the length. The title
    // table's 0x13 is likewise 8 + 12 - 1.
    EXPECT_EQ(be32(file, 0x80), 0x513u); // first play: 0xEC + 8 + 4 commands of 8 bytes
    EXPECT_EQ(be32(file, 0xC4), 1u);     // TT_SRPT in sector 1, 20 bytes long
    EXPECT_EQ(be32(file, 0x800 + 4), 0x13u);
    uint32_t S = uint32_t(file.size() / kSectorSize);
    EXPECT_EQ(be32(file, 0x1C), S - 1);
    // The whole set is the IFO, 40 sectors of menu VOB and the BUP, again given as its last
    // sector.
    EXPECT_EQ(be32(file, 0x0C), 40 + 2 * S - 1);
    EXPECT_EQ(be32(file, 0xC0), S);
    // The start of title set 1, at byte 8 of the first title entry, which follows the table's
    // 8-byte header. It is the sector right after the last one checked above.
    EXPECT_EQ(be32(file, 0x800 + 8 + 8), 40 + 2 * S);
    // The model has nothing for these two tables, and a pointer of 0 says a table is absent.
    EXPECT_EQ(be32(file, 0xCC), 0u);
    EXPECT_EQ(be32(file, 0xD4), 0u);
}

TEST(IfoWriterTest, TitleSetWithoutMenusHasNoMenuTables) {
    std::vector<uint8_t> file;
    ASSERT_TRUE(encodeVts(authoredVts(2, false), file));
    for (size_t pointer : {0xC0, 0xD0, 0xD8, 0xDC})
        EXPECT_EQ(be32(file, pointer), 0u) << std::hex << pointer;
    // With no menu VOB in between, the title VOBs start in the sector right after the IFO.
    EXPECT_EQ(be32(file, 0xC4), file.size() / kSectorSize);
}

// The four bytes are hours, minutes, seconds and frames in BCD, with the rate code in the top two
// bits of the last: 01 for 25 and 11 for 30. So 90 frames at 25 are 3 s and 15 frames, 0x15 | 0x40
// = 0x55. A rate of 0 gives a zero time with the code for 25 instead of a division by zero.
TEST(IfoWriterTest, PlaybackTimes) {
    struct Case {
        int64_t frames;
        double rate;
        uint32_t bytes;
    } cases[] = {
        {75, 25, 0x00000340},
        {90, 25, 0x00000355},
        {95, 29, 0x000003C8},
        {10, 25, 0x00000050},
        {100, 0, 0x00000040},
        {30 * 3725 + 29, 30, 0x010205E9},
        {29, 30000.0 / 1001, 0x000000E9},
        {1798, 30000.0 / 1001, 0x00010000 | 0xC0}, // 59.993 s: rounds to the next second, never frame 30
    };
    for (const Case& c : cases) {
        // Exactly the four bytes of one time, so a longer write would make the cursor fail.
        uint8_t buffer[4] = {};
        IfoCursor cursor(buffer, sizeof buffer);
        writePlaybackTime(cursor, 0, c.frames, c.rate);
        EXPECT_EQ(readBE32(buffer), c.bytes) << c.frames << " at " << c.rate;
    }
}

TEST(IfoWriterTest, NtscChainsCarryRealTime) {
    // 29 frames per second in the model stands for 29.97: 95 frames are 3.17 s, 1798 frames 59.993 s.
    for (auto [frames, bytes] : {std::pair{95, 0x000003C5u}, std::pair{1798, 0x000100C0u}}) {
        VtsInfo vts = authoredVts(1, false, 29);
        vts.titlepgcs[0].numframes = frames;
        // The chain and its only cell each store a time, and both are read below, so both get the
        // new length.
        vts.titlepgcs[0].cellplayback[0].frames = frames;
        std::vector<uint8_t> file;
        ASSERT_TRUE(encodeVts(vts, file));
        // The chain table's sector, plus the first chain's offset at byte 12 of that table.
        size_t pgc = be32(file, 0xCC) * kSectorSize + be32(file, be32(file, 0xCC) * kSectorSize + 12);
        EXPECT_EQ(be32(file, pgc + 4), bytes) << frames;
        // The 16-bit value at 0xE8 is the offset of the cell playback table from the chain's
        // start; a cell's time is at byte 4 of its entry.
        EXPECT_EQ(be32(file, pgc + be16(file, pgc + 0xE8) + 4), bytes) << frames;
    }
}

TEST(IfoWriterTest, AttributeAndIdentifierLimits) {
    VmgInfo vmg = authoredVmg(25, 1);
    vmg.providerid = std::string(40, 'p');
    // Ten streams for eight slots, and above it 40 characters for a 32-byte field. Both are cut
    // without an error, and the count written must be the cut one, or a reader would run past the
    // slots.
    vmg.menuattributes.audio.assign(10, {0, 0, 3, 1, 6, {'e', 'n'}, 0});
    std::vector<uint8_t> file;
    ASSERT_TRUE(encodeVmg(vmg, file));
    EXPECT_EQ(std::string(file.begin() + 0x40, file.begin() + 0x60), std::string(32, 'p'));
    EXPECT_EQ(be16(file, 0x102), 8u);
    EXPECT_EQ(file[0x104], 0x04);
    // The 3 goes into the top two bits and the six channels are stored as one less: 0xC0 + 5 =
    // 0xC5. The byte before holds the 1 shifted left by two, giving 4.
    EXPECT_EQ(file[0x105], 0xC5);
    VmgInfo back;
    ASSERT_EQ(parseVmg(file.data(), file.size(), back), 0);
    EXPECT_EQ(back.providerid, std::string(32, 'p'));
    EXPECT_EQ(back.menuattributes.audio.size(), 8u);
}

TEST(IfoWriterTest, DefaultProgramChainHasNoStreams) {
    VtsInfo vts = authoredVts(1, false);
    vts.titlepgcs[0] = Pgc();
    std::vector<uint8_t> file;
    ASSERT_TRUE(encodeVts(vts, file));
    VtsInfo back;
    ASSERT_EQ(parseVts(file.data(), file.size(), back), 0);
    // A negative control means that no stream is assigned. 0 is a valid stream number, so it
    // cannot serve as the empty value.
    for (int control : back.titlepgcs[0].audiocontrol)
        EXPECT_LT(control, 0);
    for (const auto& control : back.titlepgcs[0].subpicturecontrol)
        EXPECT_LT(control[0], 0);
}

TEST(IfoWriterTest, TableEndingOnASectorBoundaryIsFollowedWithoutGap) {
    VtsInfo vts = authoredVts(1, false);
    vts.titlecells.assign(170, {1, 1, 0, 29}); // 8 + 170 * 12 = 2048 bytes
    std::vector<uint8_t> file;
    ASSERT_TRUE(encodeVts(vts, file));
    // The table fills its sector to the last byte, so the VOBU map starts in the very next one.
    // Rounding that adds a sector whenever a table ends would give + 2.
    EXPECT_EQ(be32(file, 0xE4), be32(file, 0xE0) + 1);
}

TEST(IfoWriterTest, TooSmallABufferIsReportedAndNeverOverrun) {
    VtsInfo vts = authoredVts(4, true);
    std::vector<uint8_t> exact;
    ASSERT_TRUE(encodeVts(vts, exact));
    // One byte short, one sector short, and 768 bytes, which is less than the first sector.
    for (size_t size : {exact.size() - 1, exact.size() - kSectorSize, size_t(0x300)}) {
        std::vector<uint8_t> small(size); // exactly sized on the heap: an overrun would be reported
        IfoCursor cursor(small.data(), small.size());
        VtsTableView view;
        // writeVts is called directly because encodeVts provides the buffer itself. The cursor
        // remembers the failure, so one check at the end covers the whole write.
        writeVts(view, cursor, vts);
        EXPECT_TRUE(cursor.failed()) << size;
    }
    std::vector<uint8_t> fits(exact.size());
    IfoCursor cursor(fits.data(), fits.size());
    VtsTableView view;
    writeVts(view, cursor, vts);
    EXPECT_FALSE(cursor.failed());
    EXPECT_EQ(fits, exact);
}

TEST(IfoWriterTest, ModelsTheFormatCannotDescribeAreRefused) {
    // Each case goes one step or more past a limit. The cell count is a single byte, so 256 does
    // not fit. A VOB file may hold 524287 sectors, one short of 1 GiB, and a title set has at most
    // nine title VOB files.
    struct Case {
        const char* name;
        void (*spoil)(VtsInfo&);
    } cases[] = {
        {"256 cells", [](VtsInfo& v) { v.titlepgcs[0].cellplayback.resize(256); }},
        {"a pointer short", [](VtsInfo& v) { v.titlesearchpointers.pop_back(); }},
        {"title VOBs past nine files", [](VtsInfo& v) { v.titlevobsize = 9 * 524287 + 1; }},
        {"menu VOB past one file", [](VtsInfo& v) { v.menuvobsize = 524288; }},
        {"29 menu subpictures", [](VtsInfo& v) { v.menuattributes.subpictures.resize(29); }},
        {"300 commands", [](VtsInfo& v) { v.titlepgcs[0].precommands.resize(300); }},
    };
    for (const Case& c : cases) {
        VtsInfo vts = authoredVts(2, true);
        c.spoil(vts);
        // Starts with one byte in it, so the check for an empty file shows that a refusal clears
        // the output rather than leaving old content.
        std::vector<uint8_t> file(1, 0);
        std::string error;
        EXPECT_FALSE(encodeVts(vts, file, &error)) << c.name;
        EXPECT_FALSE(error.empty()) << c.name;
        EXPECT_TRUE(file.empty()) << c.name;
    }
    VtsInfo largest = authoredVts(1, false);
    largest.titlevobsize = 9 * 524287; // nine full parts still fit
    std::vector<uint8_t> file;
    EXPECT_TRUE(encodeVts(largest, file));
}

} // namespace
