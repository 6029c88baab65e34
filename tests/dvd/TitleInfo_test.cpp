// The title-information reader against lsdvd on file sets made by other tools, and on crafted files.
#include "DvdTestSupport.h"

#include "dvd/IfoParser.h"
#include "dvd/IfoWriter.h"
#include "dvd/TitleInfo.h"

#include <gtest/gtest.h>

#include <cstdio>

using namespace dvdtest;
using namespace mpdx;

namespace {

std::string ifoPath(const fs::path& folder, int titleSet) {
    char name[32];
    std::snprintf(name, sizeof name, "VTS_%02d_0.IFO", titleSet);
    return (folder / "VIDEO_TS" / name).string();
}

// A playing time as lsdvd prints it: the frames count at 25 or 29.97 frames per second.
template <typename T> std::string lengthText(const T& t, int frameRate) {
    double fps = frameRate == 30 ? 29.97 : 25.0;
    // The milliseconds are cut off, not rounded: 12 frames at 29.97 are 400.4 ms and print as
    // .400, and 15 frames are 500.5 ms and print as .500. The text is compared exactly, so
    // rounding here would cause false mismatches.
    long ms = long(t.frames * 1000.0 / fps);
    char text[32];
    std::snprintf(text, sizeof text, "%02d:%02d:%02d.%03ld", t.hours, t.minutes, t.seconds, ms);
    return text;
}

// Maps the audio coding number from the stream attributes to the name expected in lsdvd's output;
// numbers without a case become a question mark.
std::string codingName(int coding) {
    switch (coding) {
    case 0:
        return "ac3";
    case 2:
        return "mpeg1";
    case 3:
        return "mpeg2ext";
    case 4:
        return "lpcm";
    case 6:
        return "dts";
    default:
        return "?";
    }
}

// The code is two characters without a terminator, so the string is built from the range and has
// length 2 even if the bytes are zero.
std::string text(const std::array<char, 2>& code) {
    return std::string(code.begin(), code.end());
}

class TitleInfoReferenceTest : public ::testing::TestWithParam<Reference> {};

// Looks a title up the way a player would: its number within the set selects a list of parts, and
// the first part names the program chain whose times, cells and streams are compared. The stream
// details come from tables shared by the whole title set.
TEST_P(TitleInfoReferenceTest, AgreesWithLsdvdOnEveryTitle) {
    fs::path folder = referenceSet(GetParam());
    std::vector<LsdvdTitle> titles = lsdvd(folder);
    ASSERT_EQ(titles.size(), 2u);
    for (const LsdvdTitle& title : titles) {
        SCOPED_TRACE("title " + std::to_string(title.number));
        TitleInfo info;
        ASSERT_EQ(dvdtrackinfo(ifoPath(folder, title.vts).c_str(), info), 0);
        // The title's chapters and its program chain come from the part-of-title table.
        std::vector<uint8_t> image = readBytes(ifoPath(folder, title.vts));
        VtsInfo vts;
        ASSERT_EQ(parseVts(image.data(), image.size(), vts), 0);
        // Title and program chain numbers count from one, hence the subtraction at both lookups.
        // The size checks are fatal because the next line indexes with the number.
        ASSERT_LE(size_t(title.ttn), vts.parts.size());
        const std::vector<PartOfTitle>& parts = vts.parts[size_t(title.ttn - 1)];
        EXPECT_EQ(int(parts.size()), title.chapters);
        ASSERT_LE(size_t(parts[0].pgcn), info.pgcs.size());
        const PgcInfo& pgc = info.pgcs[size_t(parts[0].pgcn - 1)];

        EXPECT_EQ(lengthText(pgc, pgc.frameRate), title.length);
        EXPECT_EQ(pgc.frameRate == 30 ? "29.97" : pgc.frameRate == 25 ? "25.00" : "?", title.fps);
        // The television system is derived from the height, so this suits full-height pictures;
        // 240 or 288 lines would give the question mark.
        EXPECT_EQ(info.height == 576 ? "PAL" : info.height == 480 ? "NTSC" : "?", title.format);
        EXPECT_EQ(info.aspect == 3 ? "16/9" : "4/3", title.aspect);
        EXPECT_EQ(info.width, title.width);
        EXPECT_EQ(info.height, title.height);
        // Fatal, since the loop indexes lsdvd's cell lengths with the same counter.
        ASSERT_EQ(int(pgc.cells.size()), title.cells);
        for (size_t i = 0; i < pgc.cells.size(); ++i) {
            // A cell keeps the raw rate bits, 0xC0 for 29.97, whereas the program chain above
            // holds the rate already converted to 25 or 30.
            EXPECT_EQ(lengthText(pgc.cells[i], pgc.cells[i].frameRateBits == 0xC0 ? 30 : 25), title.cellLengths[i]);
            // VOBU numbers count from one; 0 would mean that the cell's sector was not found in
            // the VOBU map.
            EXPECT_GT(pgc.cells[i].firstVobu, 0);
            EXPECT_GE(pgc.cells[i].lastVobu, pgc.cells[i].firstVobu);
        }
        ASSERT_EQ(pgc.audioStreams.size(), title.audio.size());
        for (size_t i = 0; i < title.audio.size(); ++i) {
            // The chain lists the streams it uses, and the index leads to the attributes in the
            // title set's table. An index out of range throws from at() and fails the test instead
            // of reading past the table.
            const AudioStreamInfo& a = info.audioStreams.at(size_t(pgc.audioStreams[i].index));
            EXPECT_EQ(text(a.language), title.audio[i].language);
            EXPECT_EQ(codingName(a.coding), title.audio[i].format);
            EXPECT_EQ(a.sampleRate, title.audio[i].frequency);
            EXPECT_EQ(a.channels, title.audio[i].channels);
        }
        ASSERT_EQ(pgc.subpictureStreams.size(), title.subtitles.size());
        for (size_t i = 0; i < title.subtitles.size(); ++i)
            EXPECT_EQ(text(info.subpictureLanguages.at(size_t(pgc.subpictureStreams[i]))), title.subtitles[i]);
    }
}

INSTANTIATE_TEST_SUITE_P(Sets, TitleInfoReferenceTest, ::testing::Values(Reference::Pal, Reference::Ntsc),
                         [](const auto& info) { return info.param == Reference::Pal ? "Pal" : "Ntsc"; });

// A title set file whose title video attribute bytes are patched in after writing.
std::vector<uint8_t> titleSetWithVideoBytes(uint8_t byte0, uint8_t byte1) {
    // One part, one search pointer and one default program chain make up a small title for the
    // encoder to write.
    VtsInfo vts;
    vts.parts.push_back({{1, 1}});
    vts.titlesearchpointers.push_back({1, 1, 0, 0, 0});
    vts.titlepgcs.emplace_back();
    std::vector<uint8_t> file;
    EXPECT_TRUE(encodeVts(vts, file));
    // The title video attributes sit at 0x200 in the title set information. Writing the raw bytes
    // lets a test present values such as a reserved television system directly to the reader.
    file[0x200] = byte0;
    file[0x201] = byte1;
    return file;
}

// In the first byte, bits 5-4 are the television system and bits 3-2 the aspect; in the second,
// bits 3-2 are the picture size. So 0x5C is 01 01 11 00: system 1 with 576 lines and aspect 3. A
// second byte of 0x04 gives size code 1, width 704. Code 3 halves the height as well, and a
// reserved system gives a size of 0 by 0.
TEST(TitleInfoTest, PictureSizeAndAspectFromTheVideoAttributes) {
    struct Case {
        uint8_t byte0, byte1;
        int aspect, width, height;
    } cases[] = {
        {0x5C, 0x01, 3, 720, 576},                        // 625/50, 16:9, film mode
        {0x5C, 0x04, 3, 704, 576},                        // picture-size code 1
        {0x4C, 0xC0, 3, 720, 480},                        // 525/60 with both closed-caption fields
        {0x40, 0x0C, 0, 352, 240},                        // 525/60, picture-size code 3
        {0x50, 0x0C, 0, 352, 288}, {0x60, 0x00, 0, 0, 0}, // reserved television system
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << std::hex << int(c.byte0) << " " << int(c.byte1));
        std::vector<uint8_t> file = titleSetWithVideoBytes(c.byte0, c.byte1);
        VtsTableView view;
        ASSERT_TRUE(readVtsTables(view, file.data(), file.size()).ok());
        TitleInfo info;
        ASSERT_EQ(fillTitleInfo(view, info), 0);
        EXPECT_EQ(info.aspect, c.aspect);
        EXPECT_EQ(info.width, c.width);
        EXPECT_EQ(info.height, c.height);
    }
}

TEST(TitleInfoTest, StreamsCellsAndVobuNumbers) {
    VtsInfo vts;
    vts.titleattributes.audio = {{0, 1, 0, 1, 6, {'e', 'n'}, 0}, {2, 0, 0, 0, 2, {'d', 'e'}, 0}};
    vts.titleattributes.subpictures = {{0, 1, {'f', 'r'}, 0}};
    vts.parts.push_back({{1, 1}});
    vts.titlesearchpointers.push_back({1, 1, 0, 0, 0});
    Pgc pgc;
    pgc.numprograms = pgc.numcells = 2;
    pgc.framerate = 30;
    // 2262 frames in all: 75 whole seconds become 1 minute 15, with 12 frames left over.
    pgc.numframes = 30 * 75 + 12; // 1:15 and 12 frames
    // The title set describes two audio streams but this chain enables just the second, so one
    // stream is expected and its index must be 1, not its position in the list.
    pgc.audiocontrol[1] = 1;
    // Four zero stream numbers still count as a subpicture in use: the chain is expected to list
    // stream 0.
    pgc.subpicturecontrol[0] = {0, 0, 0, 0};
    pgc.hascpbit = pgc.hascposit = pgc.haspgmap = 1;
    pgc.programmap = {1, 2};
    // The first cell starts at sector 0, its last VOBU starts at 20, and it lasts 45 frames at 30,
    // so 1 s and 15 frames. The second starts at 30 and names 33 as the start of its last VOBU,
    // which the map below does not contain.
    pgc.cellplayback = {{0, 1, 1, 0, 0, 0, 20, 29, 0, 45, 30}, {0, 1, 1, 0, 30, 0, 33, 40, 0, 30, 30}};
    pgc.cellposition = {{1, 1}, {1, 2}};
    vts.titlepgcs.push_back(pgc);
    // Start sectors in order; a VOBU's number is its place here counted from one. Sector 0 is
    // therefore number 1, 20 is number 3 and 30 is number 4.
    vts.titlevobus = {0, 10, 20, 30, 40};
    std::vector<uint8_t> file;
    ASSERT_TRUE(encodeVts(vts, file));
    VtsTableView view;
    ASSERT_TRUE(readVtsTables(view, file.data(), file.size()).ok());
    TitleInfo info;
    ASSERT_EQ(fillTitleInfo(view, info), 0);

    ASSERT_EQ(info.audioStreams.size(), 2u);
    EXPECT_EQ(info.audioStreams[0].channels, 6);
    EXPECT_EQ(info.audioStreams[0].sampleRate, 96000);
    EXPECT_EQ(text(info.audioStreams[1].language), "de");
    EXPECT_EQ(info.audioStreams[1].coding, 2);
    ASSERT_EQ(info.subpictureLanguages.size(), 1u);
    EXPECT_EQ(text(info.subpictureLanguages[0]), "fr");
    ASSERT_EQ(info.pgcs.size(), 1u);
    const PgcInfo& p = info.pgcs[0];
    EXPECT_EQ(p.minutes, 1);
    EXPECT_EQ(p.seconds, 15);
    EXPECT_EQ(p.frames, 12);
    EXPECT_EQ(p.frameRate, 30);
    ASSERT_EQ(p.audioStreams.size(), 1u);
    EXPECT_EQ(p.audioStreams[0].index, 1);
    EXPECT_EQ(p.audioStreams[0].streamNumber, 1);
    EXPECT_EQ(p.subpictureStreams, std::vector<int32_t>{0});
    ASSERT_EQ(p.cells.size(), 2u);
    EXPECT_EQ(p.cells[0].seconds, 1);
    EXPECT_EQ(p.cells[0].frames, 15);
    EXPECT_EQ(p.cells[0].frameRateBits, 0xC0);
    EXPECT_EQ(p.cells[0].firstVobu, 1);
    EXPECT_EQ(p.cells[0].lastVobu, 3);
    EXPECT_EQ(p.cells[1].firstVobu, 4);
    EXPECT_EQ(p.cells[1].lastVobu, 0); // sector 33 starts no VOBU of the map
}

} // namespace
