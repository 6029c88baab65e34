// Reading one program chain of a VIDEO_TS folder as one stream, checked against libdvdread's view of the
// chain's cells and the VOB files' bytes.
#include "DvdTestSupport.h"

#include "dvd/DvdTitleReader.h"
#include "dvd/IfoCursor.h"

#include <dvdread/dvd_reader.h>
#include <dvdread/ifo_read.h>

#include <gtest/gtest.h>

#include <cstdlib>

using namespace dvdtest;

namespace {

// Since last is included, a cell covers last - first + 1 sectors; setRange, in contrast, excludes
// its end.
struct Cell {
    uint32_t first, last; // sectors, last included
};

// The cells of every title chain of title set n, as libdvdread reads them.
std::vector<std::vector<Cell>> chainsOf(const fs::path& folder, int n) {
    // A row's index here is the zero-based number that selectPgc takes. A folder or title set that
    // won't open gives no rows, so a caller must check before it indexes.
    std::vector<std::vector<Cell>> chains;
    dvd_reader_t* dvd = DVDOpen(folder.string().c_str());
    if (!dvd)
        return chains;
    if (ifo_handle_t* ifo = ifoOpen(dvd, n)) {
        for (int p = 0; ifo->vts_pgcit && p < ifo->vts_pgcit->nr_of_pgci_srp; ++p) {
            const pgc_t* pgc = ifo->vts_pgcit->pgci_srp[p].pgc;
            std::vector<Cell> cells;
            for (int c = 0; c < pgc->nr_of_cells; ++c)
                cells.push_back({pgc->cell_playback[c].first_sector, pgc->cell_playback[c].last_sector});
            chains.push_back(cells);
        }
        ifoClose(ifo);
    }
    DVDClose(dvd);
    return chains;
}

// Joins the title parts in order, since cell sectors count from the start of part 1 across all
// parts. Part 0 is left out: it holds the menus and has its own sector count. The loop tries all
// nine numbers and relies on readBytes giving nothing for a part that does not exist.
std::vector<uint8_t> titleVobs(const fs::path& videoTs, int n) {
    std::vector<uint8_t> joined;
    for (int part = 1; part <= 9; ++part) {
        char name[32];
        // Title set 1, part 2 gives VTS_01_2.VOB.
        std::snprintf(name, sizeof name, "VTS_%02d_%d.VOB", n, part);
        std::vector<uint8_t> bytes = readBytes(videoTs / name);
        joined.insert(joined.end(), bytes.begin(), bytes.end());
    }
    return joined;
}

// Copies the cells in chain order, not in disc order. A cell of sectors 10 to 12 takes bytes 20480
// up to 26624, which is three sectors of 2048. The cells must lie inside vobs, as nothing here
// checks the bounds.
std::vector<uint8_t> expectedBytes(const std::vector<uint8_t>& vobs, const std::vector<Cell>& cells) {
    std::vector<uint8_t> bytes;
    for (const Cell& c : cells)
        bytes.insert(bytes.end(), vobs.begin() + long(c.first) * 2048, vobs.begin() + (long(c.last) + 1) * 2048);
    return bytes;
}

// Reads until the reader returns 0 or less, so an error ends the loop just like the end of the
// data. Only the n bytes delivered are appended, since the last chunk may be short; counts records
// the size of each delivery.
std::vector<uint8_t> readAll(mpdx::DvdTitleReader& reader, std::vector<int32_t>* counts = nullptr) {
    std::vector<uint8_t> all, chunk(65536);
    for (int32_t n; (n = reader.read(chunk.data(), int32_t(chunk.size()))) > 0;) {
        all.insert(all.end(), chunk.begin(), chunk.begin() + n);
        if (counts)
            counts->push_back(n);
    }
    return all;
}

// Every chain of every title set delivers exactly its cells' sectors.
void expectEveryChain(const fs::path& volume, int titleSets) {
    // One reader serves all sets and chains, so each pass also checks that openTitleSet and
    // selectPgc start afresh after the previous chain was read to its end.
    mpdx::DvdTitleReader reader;
    ASSERT_EQ(reader.readIfos((volume / "VIDEO_TS").string()), 0);
    for (int n = 1; n <= titleSets; ++n) {
        std::vector<std::vector<Cell>> chains = chainsOf(volume, n);
        ASSERT_FALSE(chains.empty()) << n;
        std::vector<uint8_t> vobs = titleVobs(volume / "VIDEO_TS", n);
        ASSERT_EQ(reader.openTitleSet(n, true), 0);
        for (size_t row = 0; row < chains.size(); ++row) {
            // Chains count from 0, while title sets count from 1.
            reader.selectPgc(int(row));
            std::vector<uint8_t> want = expectedBytes(vobs, chains[row]);
            EXPECT_EQ(reader.size(), int64_t(want.size())) << n << "/" << row;
            EXPECT_TRUE(readAll(reader) == want) << "title set " << n << ", chain " << row;
            EXPECT_TRUE(reader.atEnd());
        }
    }
}

// The numbers match the recipes: the PAL set has one title set, the NTSC set two.
TEST(DvdTitleReaderTest, EveryChainDeliversItsCells) {
    expectEveryChain(referenceSet(Reference::Pal), 1);
    expectEveryChain(referenceSet(Reference::Ntsc), 2);
}

// Follows one reader through its states: nothing open, a whole title set, a limited range, a range
// past the end, and closed again. The steps share that reader, so their order matters.
TEST(DvdTitleReaderTest, RangesReadInWholeChunksAndStopAtTheirEnd) {
    mpdx::DvdTitleReader reader;
    EXPECT_EQ(reader.size(), -1);
    EXPECT_TRUE(reader.atEnd());
    const fs::path videoTs = referenceSet(Reference::Pal) / "VIDEO_TS";
    ASSERT_EQ(reader.readIfos(videoTs.string()), 0);
    reader.openTitleSet(1, true);
    const std::vector<uint8_t> vobs = titleVobs(videoTs, 1);
    // Before a chain or range is chosen, the size is that of all title parts together.
    EXPECT_EQ(reader.size(), int64_t(vobs.size()));
    // The end sector is excluded: 100 sectors of 2048 bytes make 204,800.
    reader.setRange(0, 100);
    EXPECT_EQ(reader.size(), 204800);
    std::vector<int32_t> counts;
    EXPECT_TRUE(readAll(reader, &counts) == std::vector<uint8_t>(vobs.begin(), vobs.begin() + 204800));
    // Three full chunks are 196,608 bytes, which leaves 8,192 of the 204,800. Full counts show
    // that a read fills the buffer until the range runs out.
    EXPECT_EQ(counts, (std::vector<int32_t>{65536, 65536, 65536, 8192}));

    const int64_t whole = reader.size();
    // The range has been read to its end already, so a further read must give nothing.
    const std::vector<uint8_t> before = readAll(reader);
    reader.selectPgc(99); // no such chain: nothing changes
    EXPECT_EQ(reader.size(), whole);
    EXPECT_TRUE(before.empty());

    // Starts 10 sectors past the last one; the read has to report 0 bytes rather than an error.
    reader.setRange(int32_t(vobs.size() / 2048) + 10, int32_t(vobs.size() / 2048) + 20); // beyond the end
    std::vector<uint8_t> chunk(4096);
    EXPECT_EQ(reader.read(chunk.data(), 4096), 0);
    reader.closeFiles();
    EXPECT_EQ(reader.size(), -1);
    EXPECT_EQ(reader.read(chunk.data(), 4096), 0);
}

// Copies the folder, then lets edit change it.
fs::path copyOf(const fs::path& volume, const ScratchFolder& work) {
    // The cached reference set is shared by other tests and processes, so a test that changes
    // files must work on its own copy.
    fs::path copy = work.path() / "copy";
    fs::copy(volume, copy, fs::copy_options::recursive);
    return copy;
}

// Puts the second cell of a chain before the first in the information file and leaves the VOB data
// alone. A reader that took one run from the first cell's start to the last cell's end would then
// lose the cell that lies earlier on the disc.
TEST(DvdTitleReaderTest, ChainWithCellsOutOfOrderIsReadCellByCell) {
    ScratchFolder work;
    const fs::path volume = copyOf(referenceSet(Reference::Pal), work);
    const fs::path ifo = volume / "VIDEO_TS" / "VTS_01_0.IFO";
    std::vector<uint8_t> bytes = readBytes(ifo);
    // Swap the first two cell playback entries of the first title chain.
    const size_t pgcit = size_t(mpdx::readBE32(bytes.data() + 0xCC)) * 2048;
    // The table's position is stored in sectors, hence the factor 2048 above. The table has 8
    // header bytes and then 8-byte entries, whose second half is the chain's offset from the table
    // start; 8 + 4 therefore finds the first chain.
    const size_t pgc = pgcit + mpdx::readBE32(bytes.data() + pgcit + 8 + 4);
    ASSERT_GE(bytes[pgc + 3], 2) << "the chain needs two cells";
    // The 16-bit value at 0xE8 is the offset of the cell playback table from the start of the
    // chain.
    const size_t cells = pgc + mpdx::readBE16(bytes.data() + pgc + 0xE8);
    // Entries are 24 bytes long, so bytes 0 to 23 change places with bytes 24 to 47.
    std::swap_ranges(bytes.begin() + long(cells), bytes.begin() + long(cells) + 24, bytes.begin() + long(cells) + 24);
    writeBytes(ifo, bytes);

    std::vector<Cell> chain = chainsOf(volume, 1).at(0);
    // Confirms through libdvdread that the edit took effect: the chain's first cell now lies later
    // than its second.
    ASSERT_GT(chain[0].first, chain[1].first);
    mpdx::DvdTitleReader reader;
    ASSERT_EQ(reader.readIfos((volume / "VIDEO_TS").string()), 0);
    reader.openTitleSet(1, true);
    reader.selectPgc(0);
    std::vector<uint8_t> want = expectedBytes(titleVobs(volume / "VIDEO_TS", 1), chain);
    EXPECT_EQ(reader.size(), int64_t(want.size()));
    EXPECT_TRUE(readAll(reader) == want);
}

// A hundred zero bytes cannot be parsed as title set 1. The folder is still accepted, slot 1 stays
// null, and set 2 keeps its own number instead of moving up.
TEST(DvdTitleReaderTest, UnreadableTitleSetKeepsTheOthersInTheirSlots) {
    ScratchFolder work;
    const fs::path volume = copyOf(referenceSet(Reference::Ntsc), work);
    writeBytes(volume / "VIDEO_TS" / "VTS_01_0.IFO", std::vector<uint8_t>(100, 0));
    mpdx::DvdTitleReader reader;
    ASSERT_EQ(reader.readIfos((volume / "VIDEO_TS").string()), 0);
    EXPECT_EQ(reader.titleSet(1), nullptr);
    ASSERT_NE(reader.titleSet(2), nullptr);
    reader.openTitleSet(2, true);
    reader.selectPgc(0);
    std::vector<uint8_t> want = expectedBytes(titleVobs(volume / "VIDEO_TS", 2), chainsOf(volume, 2).at(0));
    EXPECT_TRUE(readAll(reader) == want);

    // A folder without an information file: refused, the models read before stay.
    ScratchFolder empty;
    std::vector<std::string> logged;
    // The callback captures nothing, so it reaches the local list through a pointer with static
    // storage.
    static std::vector<std::string>* sink = &logged;
    // Keeps only level 0 messages, so debug lines cannot disturb the exact comparison below; the
    // result is 0 in both cases.
    mpdx::DvdTitleReader logging([](int level, const char* text) { return level == 0 ? sink->push_back(text), 0 : 0; });
    ASSERT_EQ(logging.readIfos((volume / "VIDEO_TS").string()), 0);
    // A refused folder must give 1 and a single level 0 message, and the title sets of the earlier
    // read must still be there afterwards.
    EXPECT_EQ(logging.readIfos(empty.path().string()), 1);
    EXPECT_EQ(logged, std::vector<std::string>{"no vmgi found"});
    EXPECT_NE(logging.titleSet(2), nullptr);
}

TEST(DvdTitleReaderTest, ChosenChainGoesToTheDebugLogNotToStandardError) {
    ScratchFolder work;
    const fs::path volume = copyOf(referenceSet(Reference::Ntsc), work);
    std::vector<std::pair<int, std::string>> logged;
    static std::vector<std::pair<int, std::string>>* sink = &logged;
    mpdx::DvdTitleReader reader([](int level, const char* text) { return sink->emplace_back(level, text), 0; });
    ASSERT_EQ(reader.readIfos((volume / "VIDEO_TS").string()), 0);
    reader.openTitleSet(1, true);
    // Drops what reading and opening logged, so the count of one below belongs to selectPgc alone.
    logged.clear();
    testing::internal::CaptureStderr();
    reader.selectPgc(0);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    const std::vector<Cell> chain = chainsOf(volume, 1).at(0);
    const std::string first = "startblock " + std::to_string(chain.front().first) + ", endblock ";
    ASSERT_EQ(logged.size(), 1u);
    EXPECT_EQ(logged[0].first, int(mpdx::LogLevelDebug));
    // rfind with position 0 tests for a prefix. A chain starting at sector 0 must log text
    // beginning "startblock 0, endblock "; the end value itself is not compared.
    EXPECT_EQ(logged[0].second.rfind(first, 0), 0u) << logged[0].second;
    // The list dies with this test while the static pointer lives on, so the pointer is cleared.
    sink = nullptr;
}

TEST(DvdTitleReaderTest, LowerCaseFolderIsRead) {
    ScratchFolder work;
    const fs::path volume = copyOf(referenceSet(Reference::Ntsc), work);
    const fs::path lower = work.path() / "lower";
    fs::create_directories(lower);
    for (const auto& entry : fs::directory_iterator(volume / "VIDEO_TS")) {
        std::string name = entry.path().filename().string();
        // The cast is needed because tolower is undefined for negative char values.
        for (char& c : name)
            c = char(std::tolower(static_cast<unsigned char>(c)));
        fs::copy_file(entry.path(), lower / name);
    }
    mpdx::DvdTitleReader reader;
    ASSERT_EQ(reader.readIfos(lower.string()), 0);
    reader.openTitleSet(2, true);
    reader.selectPgc(0);
    // The expected bytes come from the upper-case copy, because titleVobs builds upper-case names.
    std::vector<uint8_t> want = expectedBytes(titleVobs(volume / "VIDEO_TS", 2), chainsOf(volume, 2).at(0));
    EXPECT_TRUE(readAll(reader) == want);
}

// Checks a hand-built pack first, then damaged variants of it, then real streams, so that both the
// single conditions and their use on true data are covered.
TEST(NavPackTest, OnlyADvdNavigationPackIsRecognised) {
    // A pack header with 2 stuffing bytes, a system header, a PCI packet of 980 bytes, then the DSI.
    std::vector<uint8_t> nav(2048, 0);
    const uint8_t pack[] = {0, 0, 1, 0xBA, 0x44, 0, 4, 0, 4, 1, 1, 0x89, 0xC3, 0xFA};
    std::copy(std::begin(pack), std::end(pack), nav.begin());
    // The 14-byte pack header and 2 stuffing bytes put the system header at 16 and its identifying
    // byte at 19.
    nav[14 + 2 + 3] = 0xBB;
    // The PCI packet starts at 40. Its 6 header bytes and 980 bytes of content end at 1026, where
    // the DSI packet begins.
    for (size_t at : {40u, 1026u})
        nav[at + 2] = 1, nav[at + 3] = 0xBF;
    // The length is stored high byte first: 980 is 0x03D4, so the bytes are 0x03 and 0xD4.
    nav[44] = 980 >> 8, nav[45] = 980 & 0xFF;
    EXPECT_TRUE(mpdx::DvdTitleReader::startsWithNavPack(nav.data()));

    // Each case spoils one byte of an otherwise valid block. For the length case, 0xFF in the high
    // byte makes 0xFFD4, or 65,492, far beyond the 2048 bytes of the block.
    struct Case {
        const char* name;
        size_t at;
        uint8_t value;
    } damaged[] = {
        {"no pack start code", 3, 0xBB}, {"MPEG-1 pack header", 4, 0x21},         {"no PCI packet", 43, 0xE0},
        {"no DSI packet", 1029, 0xBE},   {"PCI length past the block", 44, 0xFF},
    };
    for (const Case& c : damaged) {
        std::vector<uint8_t> block = nav;
        block[c.at] = c.value;
        EXPECT_FALSE(mpdx::DvdTitleReader::startsWithNavPack(block.data())) << c.name;
    }

    // The first sector of a real title VOB, and of a plain program stream FFmpeg writes.
    std::vector<uint8_t> vob = readBytes(referenceSet(Reference::Pal) / "VIDEO_TS" / "VTS_01_1.VOB");
    ASSERT_GE(vob.size(), 2048u);
    EXPECT_TRUE(mpdx::DvdTitleReader::startsWithNavPack(vob.data()));
    ScratchFolder work;
    const std::string plain = work / "plain.mpg";
    const std::string command = "ffmpeg -v error -y -f lavfi -i testsrc=size=352x288:rate=25 -t 0.5 -c:v mpeg2video "
                                "-f vob '" +
                                plain + "'";
    ASSERT_EQ(std::system(command.c_str()), 0) << "ffmpeg is needed";
    std::vector<uint8_t> stream = readBytes(plain);
    ASSERT_GE(stream.size(), 2048u);
    // An ordinary program stream begins with a pack header too, so the navigation packets have to
    // decide.
    EXPECT_FALSE(mpdx::DvdTitleReader::startsWithNavPack(stream.data()));
}

} // namespace
