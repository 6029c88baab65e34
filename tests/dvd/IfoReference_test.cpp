// Information files of file sets made by other tools: parsed, written again, read by libdvdread.
#include "DvdTestSupport.h"

#include "dvd/IfoDump.h"
#include "dvd/IfoParser.h"
#include "dvd/IfoWriter.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <sstream>

using namespace dvdtest;
using namespace mpdx;

namespace {

// Takes the information files of each reference set through parse, encode and parse again, and
// compares the two models. Fields that depend on the writer's own layout are cleared on both sides
// first, since a rewritten file may place its tables and VOBs elsewhere. The rewritten files
// gather in a scratch VIDEO_TS folder, and libdvdread opens that folder only after the last title
// set is written. A case names the set and how many title sets it holds, which bounds the loop and
// the expected report.
struct ReferenceCase {
    Reference which;
    int titleSets;
};

// GoogleTest finds this by argument-dependent lookup and prints the set's name instead of the raw
// bytes of the struct.
void PrintTo(const ReferenceCase& c, std::ostream* os) {
    PrintTo(c.which, os);
}

class IfoReferenceTest : public ::testing::TestWithParam<ReferenceCase> {};

std::string vtsName(int n) {
    char name[32];
    std::snprintf(name, sizeof name, "VTS_%02d_0.IFO", n);
    return name;
}

// The fields the writer computes from its own layout rather than taking from the model.
void clearLayoutFields(VmgInfo& vmg) {
    for (TitleEntry& t : vmg.titles)
        t.startvts = 0;
}
void clearLayoutFields(VtsInfo& vts) {
    vts.menuvobstart = vts.titlevobstart = 0;
}

TEST_P(IfoReferenceTest, ParsedModelsWriteBackToFilesLibdvdreadAcceptsAndParseToTheSameModel) {
    fs::path reference = referenceSet(GetParam().which);
    // The reference has to pass first, so that complaints about the rewritten folder can be laid
    // to the writer.
    ASSERT_TRUE(openWithDvdRead(reference, GetParam().titleSets).complaints().empty());

    ScratchFolder out;
    fs::path written = out.path() / "VIDEO_TS";

    std::vector<uint8_t> image = readBytes(reference / "VIDEO_TS" / "VIDEO_TS.IFO");
    VmgInfo vmg;
    std::string error;
    ASSERT_EQ(parseVmg(image.data(), image.size(), vmg, &error), 0) << error;
    EXPECT_EQ(vmg.titles.size(), 2u);
    std::vector<uint8_t> bytes;
    ASSERT_TRUE(encodeVmg(vmg, bytes, &error)) << error;
    writeBytes(written / "VIDEO_TS.IFO", bytes);
    writeBytes(written / "VIDEO_TS.BUP", bytes);
    VmgInfo again;
    ASSERT_EQ(parseVmg(bytes.data(), bytes.size(), again), 0);
    // Cleared only now, after encoding, so the writer still got the model exactly as parsed.
    clearLayoutFields(vmg);
    clearLayoutFields(again);
    EXPECT_TRUE(again == vmg);

    for (int n = 1; n <= GetParam().titleSets; ++n) {
        SCOPED_TRACE(vtsName(n));
        image = readBytes(reference / "VIDEO_TS" / vtsName(n));
        VtsInfo vts;
        ASSERT_EQ(parseVts(image.data(), image.size(), vts, &error), 0) << error;
        EXPECT_FALSE(vts.titlepgcs.empty());
        // Of the two sets only the PAL one has menus. Without them the menu table's sector pointer
        // at 0xD0 must be written as 0.
        bool menus = GetParam().which == Reference::Pal;
        EXPECT_EQ(vts.menuunits.size(), menus ? 1u : 0u);
        EXPECT_EQ(vts.menuvobsize > 0, menus);
        ASSERT_TRUE(encodeVts(vts, bytes, &error)) << error;
        writeBytes(written / vtsName(n), bytes);
        EXPECT_EQ(readBE32(bytes.data() + 0xD0) != 0, menus);
        VtsInfo back;
        ASSERT_EQ(parseVts(bytes.data(), bytes.size(), back), 0);
        clearLayoutFields(vts);
        clearLayoutFields(back);
        EXPECT_TRUE(back == vts);
    }

    DvdReadReport report = openWithDvdRead(out.path(), GetParam().titleSets);
    EXPECT_TRUE(report.vmgOpened);
    EXPECT_EQ(report.vtsOpened, std::vector<bool>(size_t(GetParam().titleSets), true));
    for (const std::string& line : report.complaints())
        ADD_FAILURE() << line;
}

INSTANTIATE_TEST_SUITE_P(Sets, IfoReferenceTest,
                         ::testing::Values(ReferenceCase{Reference::Pal, 1}, ReferenceCase{Reference::Ntsc, 2}),
                         [](const auto& info) { return info.param.which == Reference::Pal ? "Pal" : "Ntsc"; });

} // namespace
