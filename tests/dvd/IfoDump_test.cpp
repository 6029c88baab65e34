// The diagnostic printouts of parsed models.
#include "DvdTestSupport.h"

#include "dvd/IfoDump.h"
#include "dvd/IfoParser.h"
#include "dvd/IfoTableView.h"
#include "mpeg/LogCallback.h"

#include <gtest/gtest.h>

#include <sstream>

using namespace dvdtest;
using namespace mpdx;

namespace {

// Checks that the lines appear in this order (others may come between).
void expectInOrder(const std::string& text, const std::vector<std::string>& lines) {
    // The search resumes behind the previous match, so a label listed twice must occur twice in
    // the text. A failed ASSERT leaves only this helper, and the calling test goes on.
    size_t at = 0;
    for (const std::string& line : lines) {
        size_t found = text.find(line, at);
        ASSERT_NE(found, std::string::npos) << "missing after offset " << at << ": " << line << "\n" << text;
        at = found + line.size();
    }
}

// Compares the printouts with what the PAL recipe fixes. Entries that stop after the label check
// only that the line is there and in its place, since their values depend on the tools that made
// the set.
TEST(IfoDumpTest, PrintsAReferenceSet) {
    fs::path folder = referenceSet(Reference::Pal) / "VIDEO_TS";
    std::vector<uint8_t> image = readBytes(folder / "VIDEO_TS.IFO");
    VmgInfo vmg;
    ASSERT_EQ(parseVmg(image.data(), image.size(), vmg), 0);
    std::ostringstream vmgText;
    // The dump must return the very stream it was given, which is what lets callers chain further
    // output.
    EXPECT_EQ(&dumpVmg(vmgText, vmg), &vmgText);
    // Title 1 has 3 parts because its recipe sets three chapter marks. The blank line near the end
    // separates the two title entries, so the last label must come from the second title.
    expectInOrder(vmgText.str(), {"version : ",
                                  "region : ",
                                  "numvolumes : 1\n",
                                  "volume : 1\n",
                                  "diskside : ",
                                  "numtitles : 1\n",
                                  "providerid : ",
                                  "vobsize : ",
                                  "Attributes : \nVideo:\n",
                                  "videocompressionmode : 1\n",
                                  "tvsystem : 1\n",
                                  "displaymode : ",
                                  "Number of Audiostreams : ",
                                  "Number of Subpicturestreams : ",
                                  "number of Titles : 2\n",
                                  "playbacktype : ",
                                  "numangles : 1\n",
                                  "numparts : 3\n",
                                  "parentalid : ",
                                  "vtsnumber : 1\n",
                                  "vtstitlenumber : 1\n",
                                  "startvts : ",
                                  "\n\n",
                                  "vtstitlenumber : 2\n"});

    image = readBytes(folder / "VTS_01_0.IFO");
    VtsInfo vts;
    ASSERT_EQ(parseVts(image.data(), image.size(), vts), 0);
    std::ostringstream vtsText;
    dumpVts(vtsText, vts);
    // A parsed chain shows where its parts lie: their offsets from the chain's start.
    VtsTableView view;
    // The table view supplies the chain's byte position, so the offsets can be read from the raw
    // image and compared with the printed ones.
    ASSERT_TRUE(readVtsTables(view, image.data(), image.size()).ok());
    const uint8_t* pgc = image.data() + view.pgcTable.pgcs.at(0).start;
    // 236 is 0xEC, the size of a chain's fixed header, so the command table is expected directly
    // behind it.
    std::string presence = "hascmdt : 236\n";
    // Each slot is a 16-bit offset within the chain header, and 0 would mean that the table is
    // absent. The labels must stay in printing order, because the joined text is searched as one
    // unbroken block.
    for (auto [label, slot] : {std::pair{"haspgmap : ", 0xE6}, {"hascpbit : ", 0xE8}, {"hascposit : ", 0xEA}}) {
        ASSERT_NE(readBE16(pgc + slot), 0u);
        presence += label + std::to_string(readBE16(pgc + slot)) + "\n";
    }
    // The values follow from the recipe: coding mode 0 is AC-3 and 2 is MPEG audio, in the order
    // of the configured tracks. Three chapter marks give 3 programs and 3 cells, and 3 seconds at
    // 25 frames a second give 75 frames.
    expectInOrder(vtsText.str(), {"version : ",
                                  "applicationtype : 0\n",
                                  "menuvobsize : ",
                                  "titlevobsize : ",
                                  "Attributes : \nMenu Attributes\nVideo:\n",
                                  "Title Attributes\nVideo:\n",
                                  "Number of Audiostreams : 2\nAudio(0) :\ncodingmode : 0\nfreq : 0\nquant : ",
                                  "type : ",
                                  "channels : ",
                                  "specificcode : en, ext : ",
                                  "Audio(1) :\ncodingmode : 2\n",
                                  "specificcode : de, ext : ",
                                  "Number of Subpicturestreams : 1\nSubpic(0) :\nmode : 0\n",
                                  "specificcode : en, ext : ",
                                  "number of PGCIs : 2\nnumprograms : 3\nnumcells : 3\nframerate : 25\n",
                                  "useroperationcontrol : ",
                                  "number of cells : 3\n#0\nseamlessplayback : ",
                                  "stcdiscontinuity : ",
                                  "seamlessanglechange : ",
                                  "stilltime : ",
                                  "startcfvobu : 0\n",
                                  "endcfilvu : ",
                                  "startclvobu : ",
                                  "endclvobu : ",
                                  "commandnumber : ",
                                  "#2\n",
                                  "numentrycell : 1\n",
                                  "numframes : 75\n",
                                  presence,
                                  "nextpgcn : 0\n",
                                  "prevpgcn : 0\n",
                                  "gouppgcn : ",
                                  "numvobs : ",
                                  "number of CellAddress : ",
                                  "vobid  : 1\ncellid : 1\nstart  : 0\nend    : "});
}

// Default-constructed models must print cleanly: empty text for the provider, zero for sizes and
// counts.
TEST(IfoDumpTest, EmptyValues) {
    std::ostringstream vmg;
    dumpVmg(vmg, VmgInfo());
    EXPECT_NE(vmg.str().find("\nproviderid : \nvobsize : 0\n"), std::string::npos);

    std::ostringstream audio;
    AudioAttributes english;
    // The language is held as two characters and must print as "en", with the unset extension
    // printed as the number 0.
    english.specificcode = {'e', 'n'};
    dumpAudioAttributes(audio, english);
    EXPECT_TRUE(audio.str().ends_with("\nspecificcode : en, ext : 0\n")) << audio.str();

    std::ostringstream vts;
    dumpVts(vts, VtsInfo());
    // The three counts must follow one another directly, so an empty table prints its count and no
    // entry lines.
    EXPECT_NE(vts.str().find("number of PGCIs : 0\nnumvobs : 0\nnumber of CellAddress : 0\n"), std::string::npos);
}

// Kept outside the test so that the plain function logLine can reach it. It outlives a single
// test, which is why the test clears it first.
std::vector<std::pair<int, std::string>> logged;
int logLine(int level, const char* text) {
    logged.emplace_back(level, text);
    return 0;
}

TEST(IfoDumpTest, GoesToTheEngineLogAsOneEntry) {
    logged.clear();
    mpdx::LogCallback log(logLine);
    VtsInfo vts;
    // One cell with VOB 1, cell 1 and sectors 0 to 99 gives the dump a single entry whose end can
    // be recognised.
    vts.titlecells = {{1, 1, 0, 99}};
    log << "VideoTitleSet 1\n";
    // Text written to the log gathers until logDebug closes the entry. dumpVts returns its stream,
    // so the heading and the whole dump end up in one entry at level 3.
    dumpVts(log, vts) << mpdx::logDebug;
    ASSERT_EQ(logged.size(), 1u);
    EXPECT_EQ(logged[0].first, 3);
    // The heading must be followed at once by the first dump line, which shows that both went into
    // the same entry.
    expectInOrder(logged[0].second,
                  {"VideoTitleSet 1\nversion : 0\n", "number of CellAddress : 1\nvobid  : 1\n", "end    : 99\n\n"});
}

} // namespace
