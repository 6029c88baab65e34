// The archive's fixed tables: file classification, medium sizes as the commands store and mark them,
// the VCD library's CD size, and the start menu's button layout.
#include "DiscTestSupport.h"
#include "TestArchiveServices.h"

#include "disc/MenuButtonLayout.h"
#include "maker/libraries/VcdImageBuilder.h"
#include "disc/MenuLayout.h"

namespace {
using namespace disctest;

// Checks fixed archive tables and layout arithmetic against literal numbers, so a changed limit or
// coordinate shows up as a failed comparison. Most of the checks call plain functions with one
// input and compare the result. The medium sizes instead go through a whole module: one command
// code stores a choice, and a second code asks which entry is marked. Where a table can be walked,
// the tests also check rules that hold across its entries, such as one mark at a time or buttons
// that do not overlap. No test uses another's state.
TEST(ArchiveTables, ClassifiesFilesByExtensionInAnyCase) {
    const struct {
        const char* path;
        int code;
        bool audioOnly;
    } cases[] = {
        {"a.avi", 0x0005, false},   {"a.WMV", 0x0009, false},    {"a.asf", 0x0009, false},
        {"x/a.Vob", 0x1303, false}, {"a.mpg", 0x0303, false},    {"a.mpeg", 0x0303, false},
        {"a.m2p", 0x0303, false},   {"clip.MPV", 0x0501, false}, {"a.m2v", 0x0501, false},
        {"a.ac3", 0x4002, true},    {"a.mpa", 0x0902, true},     {"a.m2a", 0x0902, true},
        {"a.MP2", 0x0902, true},    {"a.wav", 0x2002, true},     {"a.mp4", 0, false},
        {"noext", 0, false},        {"dir.mpg\\file", 0, false}, {"", 0, false},
    };
    for (const auto& c : cases) {
        // Starts as the opposite of the expected answer, so a classifier that left the flag
        // untouched would fail, even for unknown files with code 0.
        bool audioOnly = !c.audioOnly;
        EXPECT_EQ(ClassifyArchiveFile(c.path, audioOnly), c.code) << c.path;
        EXPECT_EQ(audioOnly, c.audioOnly) << c.path;
    }
}

TEST(ArchiveTables, MediumSizeCommandsStoreAndMarkTheirCapacity) {
    Scratch scratch;
    TestArchiveServices services(foldersIn(scratch.path()));
    tlxArchiveModule module(services.Record());
    module.SetDefaults();
    // Records what the update handler sets. The start values, -1 and FALSE, differ from a real
    // answer, so a command nobody handles is noticed.
    struct Probe : CCmdUI {
        void SetCheck(int check) override { checked = check; }
        void Enable(BOOL on) override { enabled = on; }
        int checked = -1;
        BOOL enabled = FALSE;
    };
    // Asks the module as a menu would before it is shown. It needs a fresh probe each time, or an
    // earlier mark would carry over.
    auto marked = [&](UINT id) {
        Probe probe;
        module.OnCmdMsg(id, CN_UPDATE_COMMAND_UI, &probe, nullptr);
        EXPECT_TRUE(probe.enabled) << id;
        return probe.checked == 1;
    };
    // The default 700 MiB is none of the sizes.
    EXPECT_EQ(module.m_capacity, 734003200);
    for (const ArchiveMediumSize& size : kArchiveMediumSizes)
        EXPECT_FALSE(marked(size.id)) << size.id;
    const struct {
        UINT id;
        int64_t bytes;
    } cases[] = {
        {2333, 4812800000LL}, {2336, 9216000}, {2324, 677888000}, {2334, 7884800000LL}, {ARCHIVE_SIZE_CUSTOM, 20971520},
        {2326, 779264000}};
    for (const auto& c : cases) {
        module.OnCmdMsg(c.id, CN_COMMAND, nullptr, nullptr);
        EXPECT_EQ(module.m_capacity, c.bytes) << c.id;
        // Walks the whole table after each command, so a mark left from the previous choice fails
        // as surely as a missing one.
        for (const ArchiveMediumSize& size : kArchiveMediumSizes)
            EXPECT_EQ(marked(size.id), size.id == c.id) << c.id << " asked about " << size.id;
    }
    // Project types: the chosen one is marked.
    module.OnCmdMsg(1199, CN_COMMAND, nullptr, nullptr);
    EXPECT_EQ(module.m_job.projectType, PROJECT_SVCD);
    EXPECT_TRUE(marked(1199));
    EXPECT_FALSE(marked(1200));
}

TEST(ArchiveTables, CdSizeOfTheVcdLibrary) {
    // Both limits are inclusive: exactly 331000 sectors of 2048 bytes is still size 0, and one
    // byte more is size 1. The default 734003200 bytes is 358400 sectors, just past the second
    // limit, so it gives 2.
    const struct {
        int64_t bytes;
        int size;
    } cases[] = {{331000LL * 2048, 0},     {331000LL * 2048 + 1, 1}, {358000LL * 2048, 1},
                 {358000LL * 2048 + 1, 2}, {734003200, 2},           {0, 0}};
    for (const auto& c : cases)
        EXPECT_EQ(VcdCdSize(c.bytes), c.size) << c.bytes;
    // The image tool takes 74, 80 and 90 minutes of 2352-byte sectors, a sector for each of the
    // largest medium given that size.
    const uint64_t raw[] = {333000, 360000, 405000};
    // A minute is 60 seconds of 75 sectors, so 74 minutes give 74 * 60 * 75 = 333000.
    for (int size = 0; size < 3; ++size)
        EXPECT_EQ(maker::VcdImageBuilder::CapacitySectors(size), raw[size]) << size;
    EXPECT_EQ(maker::VcdImageBuilder::CapacitySectors(7), raw[0]) << "an unknown size is the smallest";
    for (const ArchiveMediumSize& medium : kArchiveMediumSizes)
        if (medium.sectors > 0 && VcdCdSize(medium.sectors * 2048) < 2) {
            // Ties the two scales together: a medium given size 0 or 1 must fit the image tool's
            // capacity for that size, as 331000 sectors fit in 333000.
            EXPECT_LE(uint64_t(medium.sectors),
                      maker::VcdImageBuilder::CapacitySectors(VcdCdSize(medium.sectors * 2048)))
                << medium.id;
        }
}

TEST(ArchiveTables, ButtonLayoutLinksNeighboursInARing) {
    std::vector<mpdx::MenuButton> buttons;
    LayoutMenuButtons(buttons, 3);
    ASSERT_EQ(buttons.size(), 3u);
    // Each row holds the corners x0, y0, x1, y1, then the left, right, up and down neighbours,
    // numbered from 1. The first button's left is 3 and the last one's right is 1, which closes
    // the ring; in a single row, up and down lead back to the button itself.
    const int expected[3][8] = {
        {74, 216, 254, 360, 3, 2, 1, 1}, {270, 216, 450, 360, 1, 3, 2, 2}, {466, 216, 646, 360, 2, 1, 3, 3}};
    for (int i = 0; i < 3; ++i) {
        const mpdx::MenuButton& b = buttons[size_t(i)];
        EXPECT_EQ((std::vector<int>{b.x0, b.y0, b.x1, b.y1, b.left, b.right, b.up, b.down}),
                  std::vector<int>(expected[i], expected[i] + 8));
        EXPECT_EQ(b.colour, 128);
        EXPECT_EQ(b.reserved, 0);
    }
    // Every row: buttons inside the picture, none overlapping, one left/right ring.
    for (int count = 1; count <= 10; ++count) {
        std::vector<mpdx::MenuButton> row;
        LayoutMenuButtons(row, count);
        ASSERT_EQ(int(row.size()), count);
        for (int i = 0; i < count; ++i) {
            const auto& a = row[size_t(i)];
            EXPECT_TRUE(a.x0 >= 0 && a.x0 < a.x1 && a.x1 <= MENU_PICTURE_WIDTH && a.y0 >= 0 && a.y0 < a.y1 &&
                        a.y1 <= MENU_PICTURE_HEIGHT)
                << count << "/" << i;
            // Links count from 1 and the vector from 0, hence the subtraction. A lone button is
            // its own neighbour.
            EXPECT_EQ(row[size_t(a.right - 1)].left, i + 1);
            for (int j = i + 1; j < count; ++j) {
                const auto& b = row[size_t(j)];
                // Two rectangles are apart if one ends where the other begins, or earlier, on
                // either axis; shared edges are allowed.
                EXPECT_TRUE(a.x1 <= b.x0 || b.x1 <= a.x0 || a.y1 <= b.y0 || b.y1 <= a.y0) << count << ": " << i << j;
            }
        }
    }
    // Counts outside 1 to 10 add no buttons.
    for (int count : {0, 11, -1}) {
        std::vector<mpdx::MenuButton> none;
        LayoutMenuButtons(none, count);
        EXPECT_TRUE(none.empty()) << count;
    }
    // The records stand on the picture's own rectangles.
    std::vector<mpdx::MenuButton> seven;
    // Index 4 is the fifth button in both the vector and the rectangle lookup, which count from 0
    // unlike the links.
    LayoutMenuButtons(seven, 7);
    RECT r;
    ASSERT_TRUE(MenuButtonRect(7, 4, r));
    EXPECT_EQ((std::vector<int>{seven[4].x0, seven[4].y0, seven[4].x1, seven[4].y1}),
              (std::vector<int>{int(r.left), int(r.top), int(r.right), int(r.bottom)}));
}

} // namespace
