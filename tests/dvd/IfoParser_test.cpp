// Reading information files: what comes back, and malformed files refused without reading past them.
#include "DvdTestSupport.h"

#include "dvd/IfoParser.h"
#include "dvd/IfoWriter.h"
#include "dvd/TitleInfo.h"

#include <gtest/gtest.h>

using namespace dvdtest;
using namespace mpdx;

namespace {

// Feeds the parsers good files, damaged copies and files of the wrong kind, and checks the result
// code, the model and the error text. put32 and put16 overwrite big-endian fields in a copy, and
// table turns a header's sector pointer into a byte offset, so a case can spoil one field and
// leave the rest valid. A damaged file must leave the caller's model as it was and give a reason.
// The last test encodes its own model, so it knows what must come back.
void put32(std::vector<uint8_t>& b, size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i)
        b[at + size_t(i)] = uint8_t(v >> (24 - 8 * i));
}
void put16(std::vector<uint8_t>& b, size_t at, uint32_t v) {
    b[at] = uint8_t(v >> 8);
    b[at + 1] = uint8_t(v);
}
// The pointer is a sector number, so 1 means byte 2048. Nothing is checked here: a case must use
// the pointer before it spoils it.
size_t table(const std::vector<uint8_t>& b, size_t pointer) {
    return readBE32(b.data() + pointer) * kSectorSize;
}

// Every prefix of a file, each in a heap block of exactly its size so that reading past it is caught.
template <typename Model>
void expectEveryTruncationRefused(const std::vector<uint8_t>& file,
                                  int (*parse)(const uint8_t*, size_t, Model&, std::string*)) {
    // Version 99 sets the model apart from a freshly made one, so a parser that resets the model
    // on failure is caught as well as one that half fills it.
    Model sentinel;
    sentinel.version = 99;
    for (size_t size = 0; size < file.size(); ++size) {
        std::unique_ptr<uint8_t[]> prefix(new uint8_t[size + 1]);
        std::copy(file.begin(), file.begin() + ptrdiff_t(size), prefix.get());
        Model model = sentinel;
        std::string error;
        if (parse(prefix.get(), size, model, &error) == 0) {
            ADD_FAILURE() << "a prefix of " << size << " bytes was accepted";
            return;
        }
        if (!(model == sentinel) || error.empty()) {
            ADD_FAILURE() << "a prefix of " << size << " bytes changed the model or gave no reason";
            return;
        }
    }
}

TEST(IfoParserTest, EveryTruncationOfAReferenceFileIsRefused) {
    fs::path folder = referenceSet(Reference::Pal) / "VIDEO_TS";
    expectEveryTruncationRefused<VmgInfo>(readBytes(folder / "VIDEO_TS.IFO"), parseVmg);
    expectEveryTruncationRefused<VtsInfo>(readBytes(folder / "VTS_01_0.IFO"), parseVts);
}

TEST(IfoParserTest, PointersOffsetsAndCountsLeadingOutsideAreRefused) {
    fs::path folder = referenceSet(Reference::Pal) / "VIDEO_TS";
    const std::vector<uint8_t> vmg = readBytes(folder / "VIDEO_TS.IFO");
    const std::vector<uint8_t> vts = readBytes(folder / "VTS_01_0.IFO");
    using Spoil = void (*)(std::vector<uint8_t>&);
    // titleSet picks both the file to damage and the parser to run. Spoil is a plain function
    // pointer, so the lambdas cannot capture anything and find each table from the bytes.
    struct Case {
        const char* name;
        bool titleSet;
        Spoil spoil;
    } cases[] = {
        {"title search sector past the end", false, [](auto& b) { put32(b, 0xC4, 0x7FFF); }},
        {"sector pointer that overflows 32 bits", false, [](auto& b) { put32(b, 0xD0, 0xFFFFFFFF); }},
        {"title count too large", false, [](auto& b) { put16(b, table(b, 0xC4), 0xFFFF); }},
        {"title table last byte past the end", false, [](auto& b) { put32(b, table(b, 0xC4) + 4, 0xFFFFFFF0); }},
        {"first-play chain past the end", false, [](auto& b) { put32(b, 0x84, uint32_t(b.size()) - 16); }},
        {"declared size larger than the file", false, [](auto& b) { put32(b, 0x1C, 0x100); }},
        {"menu unit offset past its table", false, [](auto& b) { put32(b, table(b, 0xC8) + 8 + 4, 0x00FFFFFF); }},
        {"chain count too large", true, [](auto& b) { put16(b, table(b, 0xCC), 0x7FFF); }},
        {"chain offset past its table", true, [](auto& b) { put32(b, table(b, 0xCC) + 12, 0x7FFFFFFF); }},
        {"command table past its chain", true,
         [](auto& b) {
             // The first chain's offset is at byte 12, after the 8-byte header and 4 bytes of its
             // pointer, and counts from the start of the table, not of the file.
             size_t pgc = table(b, 0xCC) + readBE32(b.data() + table(b, 0xCC) + 12);
             put16(b, pgc + 0xE4, 0xFFF0);
         }},
        {"more cells than the table holds", true,
         [](auto& b) {
             size_t pgc = table(b, 0xCC) + readBE32(b.data() + table(b, 0xCC) + 12);
             // Byte 3 is the cell count; at 24 bytes for each playback entry, 255 cells would need
             // 6120 bytes.
             b[pgc + 3] = 255;
         }},
        {"title parts offsets out of order", true,
         [](auto& b) {
             size_t ptt = table(b, 0xC8);
             // The second title's offset becomes 4 less than the first's. With two titles the list
             // starts at 8 + 2 * 4 = 16, so the second would start at 12, before the first.
             put32(b, ptt + 12, readBE32(b.data() + ptt + 8) - 4);
         }},
        {"VOBU map last byte past the end", true, [](auto& b) { put32(b, table(b, 0xE4), 0xFFFFFFFF); }},
        {"cell address table last byte past the end", true, [](auto& b) { put32(b, table(b, 0xE0) + 4, 0x1000000); }},
        {"time map entries past the table", true,
         [](auto& b) {
             size_t t = table(b, 0xD4);
             put16(b, t + readBE32(b.data() + t + 8) + 2, 0xFFFF);
         }},
    };
    for (const Case& c : cases) {
        std::vector<uint8_t> file = c.titleSet ? vts : vmg;
        c.spoil(file);
        std::string error;
        if (c.titleSet) {
            VtsInfo model;
            EXPECT_EQ(parseVts(file.data(), file.size(), model, &error), 1) << c.name;
            EXPECT_TRUE(model == VtsInfo()) << c.name;
            // readVtsTables is a second way into the same bytes and has to refuse them by itself.
            VtsTableView view;
            EXPECT_FALSE(readVtsTables(view, file.data(), file.size()).ok()) << c.name;
        } else {
            VmgInfo model;
            EXPECT_EQ(parseVmg(file.data(), file.size(), model, &error), 1) << c.name;
            EXPECT_TRUE(model == VmgInfo()) << c.name;
        }
        EXPECT_FALSE(error.empty()) << c.name;
    }
}

TEST(IfoParserTest, WrongSignaturesAreRefused) {
    fs::path folder = referenceSet(Reference::Pal) / "VIDEO_TS";
    std::vector<uint8_t> vmg = readBytes(folder / "VIDEO_TS.IFO");
    std::vector<uint8_t> vts = readBytes(folder / "VTS_01_0.IFO");
    VmgInfo vmgModel;
    VtsInfo vtsModel;
    EXPECT_EQ(parseVmg(vts.data(), vts.size(), vmgModel), 1);
    EXPECT_EQ(parseVts(vmg.data(), vmg.size(), vtsModel), 1);
    // The untouched file is accepted, so the refusals above come from giving each parser the other
    // kind of file.
    EXPECT_EQ(parseVmg(vmg.data(), vmg.size(), vmgModel), 0);
}

TEST(IfoParserTest, ReadsBackWhatTheFileHolds) {
    VtsInfo vts;
    vts.titleattributes.audio.assign(3, AudioAttributes());
    vts.parts = {{{1, 1}, {1, 2}, {2, 1}}, {{3, 1}}}; // two titles
    for (int i = 0; i < 3; ++i) {
        // The second field gives 1, 1, 2: two chains for title 1 and one for title 2. It comes
        // back as menutype.
        vts.titlesearchpointers.push_back({i == 0, 1 + i / 2, 0, 0, 0});
        Pgc pgc;
        pgc.numframes = 95; // 3 seconds and 5 frames at 30
        pgc.framerate = 30;
        vts.titlepgcs.push_back(pgc);
    }
    std::vector<uint8_t> file;
    ASSERT_TRUE(encodeVts(vts, file));
    put16(file, 0x202, 12); // an audio count beyond the 8 slots
    VtsInfo back;
    ASSERT_EQ(parseVts(file.data(), file.size(), back), 0);
    EXPECT_EQ(back.titleattributes.audio.size(), 8u);
    ASSERT_EQ(back.parts.size(), 2u);
    EXPECT_EQ(back.parts[0], vts.parts[0]);
    EXPECT_EQ(back.parts[1], vts.parts[1]);
    ASSERT_EQ(back.titlepgcs.size(), 3u);
    EXPECT_EQ(back.titlepgcs[0].hascmdt, 0);
    EXPECT_TRUE(back.titlepgcs[0].precommands.empty());
    EXPECT_EQ(back.titlepgcs[0].numframes, 95);
    EXPECT_EQ(back.titlepgcs[0].framerate, 30);
    EXPECT_EQ(back.titlesearchpointers[2].menutype, 2);
}

} // namespace
