// Mastering VIDEO_TS folders into UDF/ISO bridge images, checked by independent readers: isovfy, isoinfo,
// 7z (both file systems), xorriso's report_lba, udfinfo and lsdvd.
#include "DvdTestSupport.h"

#include "dvd/ImageBytes.h"
#include "dvd/IfoCursor.h"
#include "dvd/IfoParser.h"
#include "dvd/ImageNode.h"
#include "dvd/MasterImage.h"
#include "dvd/UdfDescriptors.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <map>
#include <sstream>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace dvdtest;

namespace {

// Runs a tool with an argument vector; its standard output and error together, and its exit status.
struct ToolRun {
    // Stays -1 if the pipe cannot be made, and is also the result when a signal ends the tool, so
    // it never equals a real exit status.
    int status = -1;
    std::string output;
};

// Starts the tool without a shell, so paths with spaces need no quoting. The parent collects the
// output until the child closes its end, and only then asks for the exit status.
ToolRun runTool(const std::vector<std::string>& argv) {
    int pipeEnds[2];
    if (pipe(pipeEnds) != 0)
        return {};
    pid_t child = fork();
    if (child == 0) {
        dup2(pipeEnds[1], 1), dup2(pipeEnds[1], 2);
        close(pipeEnds[0]), close(pipeEnds[1]);
        std::vector<char*> args;
        for (const std::string& a : argv)
            args.push_back(const_cast<char*>(a.c_str()));
        // execvp finds the end of the list by this null pointer.
        args.push_back(nullptr);
        execvp(args[0], args.data());
        // Reached only if execvp failed. _exit skips the exit handlers and stream buffers copied
        // from the test process, which would otherwise run or be flushed twice. 127 is what the
        // check below takes as a missing tool.
        _exit(127);
    }
    // The parent's copy of the write end has to go before the loop: while it is open, read never
    // reports the end of the output and the test would hang.
    close(pipeEnds[1]);
    ToolRun run;
    char buffer[4096];
    for (ssize_t n; (n = read(pipeEnds[0], buffer, sizeof buffer)) > 0;)
        run.output.append(buffer, size_t(n));
    close(pipeEnds[0]);
    int status = 0;
    // Waiting comes after reading. A tool with more output than the pipe holds would block on its
    // write, and waiting for it first would never end.
    waitpid(child, &status, 0);
    run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    EXPECT_NE(run.status, 127) << argv[0] << " is missing";
    return run;
}

// Global because the log callback is a plain function with nowhere else to keep state. master
// empties it, so it holds the lines of the latest run only.
std::vector<std::pair<int, std::string>> logLines;

int collectLog(int level, const char* text) {
    logLines.emplace_back(level, text);
    return 0;
}

// Level 0 marks an error; lines of other levels stay in logLines but are not returned.
std::vector<std::string> errorsLogged() {
    std::vector<std::string> errors;
    for (const auto& [level, text] : logLines)
        if (level == 0)
            errors.push_back(text);
    return errors;
}

int master(const fs::path& volume, const fs::path& image, const mpdx::ImageProgress& progress = nullptr) {
    logLines.clear();
    return mpdx::masterImage(volume.string(), image.string(), progress, collectLog);
}

using Listing = std::map<std::string, uint64_t>; // name -> size

// The map sorts by name, so the listings can be compared whatever order each reader gives the
// files in.
Listing folderListing(const fs::path& folder) {
    Listing files;
    for (const auto& entry : fs::directory_iterator(folder))
        files[entry.path().filename().string()] = entry.file_size();
    return files;
}

// isoinfo -l: "----------   0    0    0           12288 Dec 14 2026 [    276 00]  VIDEO_TS.IFO;1 "
Listing isoListing(const fs::path& image, const std::string& folder = "/VIDEO_TS/") {
    Listing files;
    std::istringstream lines(runTool({"isoinfo", "-l", "-i", image.string()}).output);
    bool inside = false;
    for (std::string line; std::getline(lines, line);) {
        // The heading is 21 characters long and the rest of the line is the folder. Lines count
        // only while the wanted folder is the current one.
        if (line.rfind("Directory listing of ", 0) == 0)
            inside = line.substr(21) == folder;
        else if (inside && line.rfind("----------", 0) == 0) {
            std::istringstream fields(line);
            std::string mode, links, uid, gid, size;
            fields >> mode >> links >> uid >> gid >> size;
            // Skips the bracket and the two spaces after it; the next line cuts the name at the
            // version suffix ;1 and so drops the trailing space too.
            std::string name = line.substr(line.find("]") + 3);
            name = name.substr(0, name.find(";1"));
            files[name] = std::stoull(size);
        }
    }
    return files;
}

// 7z l -tudf: "2026-12-14 21:06:22 .....        12288        12288  VIDEO_TS/VIDEO_TS.IFO"
Listing udfListing(const fs::path& image) {
    Listing files;
    std::istringstream lines(runTool({"7z", "l", "-tudf", image.string()}).output);
    for (std::string line; std::getline(lines, line);) {
        // The date and time take 20 columns, so column 20 is the first attribute: a dot for a
        // file, D for a folder. The name starts at column 53, hence at least 54 characters. This
        // also drops headings and totals.
        if (line.size() < 54 || line[20] != '.' || line.find("VIDEO_TS/") == std::string::npos)
            continue;
        // The size follows the five attribute characters in columns 20 to 24.
        std::istringstream fields(line.substr(25));
        uint64_t size = 0;
        fields >> size;
        files[line.substr(line.find("VIDEO_TS/") + 9)] = size;
    }
    return files;
}

// Keeps the key=value lines, split at the first equals sign. Lines that begin with start= are left
// out, as they would overwrite one another under a single key.
std::map<std::string, std::string> udfinfo(const fs::path& image) {
    std::map<std::string, std::string> values;
    std::istringstream lines(runTool({"udfinfo", image.string()}).output);
    for (std::string line; std::getline(lines, line);)
        if (size_t eq = line.find('='); eq != std::string::npos && line.rfind("start=", 0) != 0)
            values[line.substr(0, eq)] = line.substr(eq + 1);
    return values;
}

// Start sector of each file's data, from xorriso's report_lba.
std::map<std::string, uint32_t> dataSectors(const fs::path& image) {
    std::map<std::string, uint32_t> sectors;
    ToolRun run =
        runTool({"xorriso", "-indev", image.string(), "-find", "/VIDEO_TS", "-type", "f", "-exec", "report_lba", "--"});
    std::istringstream lines(run.output);
    for (std::string line; std::getline(lines, line);) {
        if (line.rfind("File data lba:", 0) != 0)
            continue;
        std::istringstream fields(line.substr(14));
        std::string extent, comma;
        uint32_t lba = 0;
        // The number wanted is the second one, after the extent's index and a comma.
        fields >> extent >> comma >> lba;
        size_t slash = line.rfind('/');
        // The path ends in a quote, so the length leaves out both the slash and that last
        // character.
        sectors[line.substr(slash + 1, line.size() - slash - 2)] = lba;
    }
    return sectors;
}

void expectSameFiles(const fs::path& folder, const fs::path& extracted, const std::string& side) {
    Listing want = folderListing(folder);
    EXPECT_EQ(folderListing(extracted), want) << side;
    // Compared inside EXPECT_TRUE so that a mismatch names the file and does not print the
    // contents of a whole VOB.
    for (const auto& [name, size] : want)
        EXPECT_TRUE(readBytes(folder / name) == readBytes(extracted / name)) << side << ": " << name;
}

// Gives 0 for a file too short to hold the field, so the caller's comparison decides instead of a
// read past the end.
uint32_t be32At(const fs::path& file, size_t offset) {
    std::vector<uint8_t> bytes = readBytes(file);
    return bytes.size() >= offset + 4 ? mpdx::readBE32(bytes.data() + offset) : 0;
}

// A sector past the end comes back as zeros. Callers can index into the result without a check,
// and fields there read as 0.
std::vector<uint8_t> sectorOf(const std::vector<uint8_t>& image, uint32_t sector) {
    size_t at = size_t(sector) * 2048;
    if (image.size() < at + 2048)
        return std::vector<uint8_t>(2048, 0);
    return std::vector<uint8_t>(image.begin() + long(at), image.begin() + long(at + 2048));
}

// Every check an image of a DVD-Video folder must pass.
void checkImageOfFolder(const fs::path& volume, const fs::path& image) {
    const fs::path videoTs = volume / "VIDEO_TS";
    ToolRun verify = runTool({"isovfy", image.string()});
    EXPECT_EQ(verify.status, 0) << verify.output;
    EXPECT_NE(verify.output.find("No errors found"), std::string::npos) << verify.output;

    const Listing folder = folderListing(videoTs);
    EXPECT_EQ(isoListing(image), folder);
    EXPECT_EQ(udfListing(image), folder);

    ScratchFolder out;
    for (const char* type : {"-tiso", "-tudf"}) {
        // type + 2 skips the -t, leaving iso or udf as the name of the folder to extract into, so
        // the two file systems never mix.
        fs::path to = out.path() / (type + 2);
        ToolRun x = runTool({"7z", "x", type, "-y", "-o" + to.string(), image.string()});
        ASSERT_EQ(x.status, 0) << x.output;
        expectSameFiles(videoTs, to / "VIDEO_TS", type + 2);
    }

    // The information files address their VOBs and title sets relative to their own first sector.
    std::map<std::string, uint32_t> lba = dataSectors(image);
    // Stops here if a file has no known sector. The lookups below use operator[], which would add
    // a missing name with sector 0 and compare against that.
    ASSERT_EQ(lba.size(), folder.size());
    const fs::path vmgFile = videoTs / "VIDEO_TS.IFO";
    // A backup closes its set: its last sector is the set's last sector.
    auto expectBackupAtEnd = [&](const std::string& ifo, const std::string& bup) {
        // For an IFO of 6 sectors at 276, a VOB of 40 and a BUP of 6, the BUP starts at 322 and
        // 322 + 6 - 1 - 276 = 51, the set's last sector counted from 0.
        EXPECT_EQ(lba[bup] + fs::file_size(videoTs / bup) / 2048 - 1 - lba[ifo], be32At(videoTs / ifo, 0x0C)) << bup;
    };
    // A menu VOB is optional, here and for each title set below, so its position is checked only
    // if the image has one.
    if (lba.count("VIDEO_TS.VOB")) {
        EXPECT_EQ(lba["VIDEO_TS.VOB"] - lba["VIDEO_TS.IFO"], be32At(vmgFile, 0xC0));
    }
    expectBackupAtEnd("VIDEO_TS.IFO", "VIDEO_TS.BUP");
    std::vector<uint8_t> vmgBytes = readBytes(vmgFile);
    mpdx::VmgInfo vmg;
    ASSERT_EQ(mpdx::parseVmg(vmgBytes.data(), vmgBytes.size(), vmg), 0);
    // Goes by title, so a title set with several titles is checked once for each of them.
    for (const mpdx::TitleEntry& title : vmg.titles) {
        char stem[32];
        std::snprintf(stem, sizeof stem, "VTS_%02d_", title.vtsnumber);
        std::string ifo = std::string(stem) + "0.IFO";
        EXPECT_EQ(lba[ifo] - lba["VIDEO_TS.IFO"], title.startvts) << ifo;
        if (lba.count(std::string(stem) + "0.VOB")) {
            EXPECT_EQ(lba[std::string(stem) + "0.VOB"] - lba[ifo], be32At(videoTs / ifo, 0xC0)) << stem;
        }
        expectBackupAtEnd(ifo, std::string(stem) + "0.BUP");
        EXPECT_EQ(lba[std::string(stem) + "1.VOB"] - lba[ifo], be32At(videoTs / ifo, 0xC4)) << stem;
    }

    std::map<std::string, std::string> udf = udfinfo(image);
    const uint64_t sectors = fs::file_size(image) / 2048;
    EXPECT_EQ(udf["numfiles"], std::to_string(folder.size()));
    // The root and VIDEO_TS.
    EXPECT_EQ(udf["numdirs"], "2");
    EXPECT_EQ(udf["blocks"], std::to_string(sectors));
    // The partition starts at sector 257 and ends before the 28 tail anchors. For the empty image
    // that is 297 - 257 - 28 = 12 blocks.
    EXPECT_EQ(udf["usedblocks"], std::to_string(sectors - 257 - 28));
    EXPECT_EQ(udf["integrity"], "closed");
    EXPECT_EQ(udf["udfrev"], "1.02");
}

class MasterReferenceTest : public ::testing::TestWithParam<Reference> {};

TEST_P(MasterReferenceTest, ImageHoldsTheFolderForEveryReader) {
    const fs::path volume = referenceSet(GetParam());
    ScratchFolder work;
    const fs::path image = work.path() / "disc image.iso";
    std::vector<std::pair<int64_t, int64_t>> calls;
    // The comma operator records the call and then answers 0, which means go on. Any recording
    // callback has to return that, since 1 stops the run.
    ASSERT_EQ(master(volume, image, [&](int64_t done, int64_t total) { return calls.emplace_back(done, total), 0; }),
              mpdx::kMasterDone);
    EXPECT_TRUE(errorsLogged().empty());
    ASSERT_GE(calls.size(), 3u);
    // The first and last calls report 0 and 100 out of 100, while those for the data count
    // sectors. A caller must therefore work with the ratio and not expect a constant total.
    EXPECT_EQ(calls.front(), std::make_pair(int64_t(0), int64_t(100)));
    EXPECT_EQ(calls.back(), std::make_pair(int64_t(100), int64_t(100)));
    // The last data write reports every sector but the tail anchors.
    EXPECT_EQ(calls[calls.size() - 2].first + 28, calls[calls.size() - 2].second);
    EXPECT_EQ(calls[calls.size() - 2].second, int64_t(fs::file_size(image) / 2048));

    checkImageOfFolder(volume, image);

    std::vector<LsdvdTitle> fromFolder = lsdvd(volume), fromImage = lsdvd(image);
    // Without this, two empty lists would compare equal and the loop would check nothing.
    ASSERT_FALSE(fromFolder.empty());
    ASSERT_EQ(fromImage.size(), fromFolder.size());
    for (size_t i = 0; i < fromFolder.size(); ++i) {
        EXPECT_EQ(fromImage[i].length, fromFolder[i].length) << i;
        EXPECT_EQ(fromImage[i].chapters, fromFolder[i].chapters) << i;
        EXPECT_EQ(fromImage[i].cellLengths, fromFolder[i].cellLengths) << i;
        EXPECT_EQ(fromImage[i].vts, fromFolder[i].vts) << i;
        EXPECT_EQ(fromImage[i].audio.size(), fromFolder[i].audio.size()) << i;
        EXPECT_EQ(fromImage[i].subtitles, fromFolder[i].subtitles) << i;
    }
}

INSTANTIATE_TEST_SUITE_P(References, MasterReferenceTest, ::testing::Values(Reference::Pal, Reference::Ntsc),
                         [](const auto& info) { return info.param == Reference::Pal ? "Pal" : "Ntsc"; });

TEST(MasterImageTest, EmptyFolderGivesTheSmallestLayout) {
    ScratchFolder work;
    fs::create_directories(work.path() / "volume" / "VIDEO_TS");
    const fs::path image = work.path() / "empty.iso";
    ASSERT_EQ(master(work.path() / "volume", image), mpdx::kMasterDone);
    std::vector<uint8_t> bytes = readBytes(image);
    // The 297 sectors end with the path tables at 263 and 265, the root directory at 267, VIDEO_TS
    // at 268 and the anchors from 269 to 296.
    ASSERT_EQ(bytes.size(), 297u * 2048);
    std::vector<uint8_t> pvd = sectorOf(bytes, 16);
    EXPECT_EQ(mpdx::getLE32(pvd.data() + 80), 297u);      // volume space, tail anchors included
    EXPECT_EQ(mpdx::getLE32(pvd.data() + 140), 263u);     // type-L path table
    EXPECT_EQ(mpdx::getBE32(pvd.data() + 148), 265u);     // type-M path table
    EXPECT_EQ(mpdx::getLE32(pvd.data() + 156 + 2), 267u); // root directory
    // The root's path table record is 10 bytes long, so the next one, for VIDEO_TS, starts at 10
    // and has its directory's sector at byte 2.
    EXPECT_EQ(mpdx::getLE32(sectorOf(bytes, 263).data() + 10 + 2), 268u);
    EXPECT_EQ(mpdx::getLE32(sectorOf(bytes, 34).data() + 192), 12u); // partition length
    for (uint32_t s = 269; s < 297; ++s) {
        std::vector<uint8_t> anchor = sectorOf(bytes, s);
        // Tag 2 is an anchor. Each one also records its own sector, so a block copied unchanged to
        // all 28 places would fail the next check.
        EXPECT_EQ(mpdx::getLE16(anchor.data()), 2u) << s;
        EXPECT_EQ(mpdx::getLE32(anchor.data() + 12), s);
    }
    EXPECT_EQ(runTool({"isovfy", image.string()}).status, 0);
    EXPECT_EQ(udfinfo(image)["numfiles"], "0");
}

// More files than one directory block holds: both file systems get directories of several sectors.
TEST(MasterImageTest, ManyFilesGetMultiBlockDirectories) {
    ScratchFolder work;
    const fs::path videoTs = work.path() / "volume" / "VIDEO_TS";
    // The contents are filler and not real information files, so checkImageOfFolder, which parses
    // them, cannot be used here.
    writeBytes(videoTs / "VIDEO_TS.IFO", std::vector<uint8_t>(2048, 1));
    for (int set = 1; set <= 61; ++set) {
        if (set == 2)
            continue; // a missing title set leaves no hole
        char stem[32];
        std::snprintf(stem, sizeof stem, "VTS_%02d_", set);
        // 1 byte, a whole sector and a size that is neither
        writeBytes(videoTs / (std::string(stem) + "0.IFO"), std::vector<uint8_t>(1, uint8_t(set)));
        writeBytes(videoTs / (std::string(stem) + "1.VOB"), std::vector<uint8_t>(2048, uint8_t(set + 1)));
        // 3000 bytes take two sectors, which accounts for the + 2 in the last check. The fill
        // bytes differ within a set, so swapped contents show up.
        writeBytes(videoTs / (std::string(stem) + "0.BUP"), std::vector<uint8_t>(3000, uint8_t(set + 2)));
    }
    const fs::path image = work.path() / "many.iso";
    ASSERT_EQ(master(work.path() / "volume", image), mpdx::kMasterDone);
    ToolRun verify = runTool({"isovfy", image.string()});
    EXPECT_EQ(verify.status, 0) << verify.output;
    const Listing folder = folderListing(videoTs);
    // 60 sets of three files and VIDEO_TS.IFO. An ISO record for such a name takes at least 48
    // bytes, so a 2048-byte sector holds at most 42 of them and the directory needs five sectors.
    ASSERT_EQ(folder.size(), 181u);
    EXPECT_EQ(isoListing(image), folder);
    EXPECT_EQ(udfListing(image), folder);
    ScratchFolder out;
    for (const char* type : {"-tiso", "-tudf"}) {
        fs::path to = out.path() / (type + 2);
        ASSERT_EQ(runTool({"7z", "x", type, "-y", "-o" + to.string(), image.string()}).status, 0);
        expectSameFiles(videoTs, to / "VIDEO_TS", type + 2);
    }
    EXPECT_EQ(udfinfo(image)["numfiles"], "181");
    // Each file starts where the previous one's whole sectors end.
    std::map<std::string, uint32_t> lba = dataSectors(image);
    // A file of one byte still takes a whole sector. VTS_03 follows VTS_01 directly because set 2
    // was never written.
    EXPECT_EQ(lba["VTS_01_1.VOB"], lba["VTS_01_0.IFO"] + 1);
    EXPECT_EQ(lba["VTS_01_0.BUP"], lba["VTS_01_1.VOB"] + 1);
    EXPECT_EQ(lba["VTS_03_0.IFO"], lba["VTS_01_0.BUP"] + 2);
}

// The folder's files are taken in DVD order under their listed names, whatever their letter case;
// a folder of such a name and a file of any other name are left out.
TEST(MasterImageTest, VideoTsFilesInDvdOrderInAnyCase) {
    ScratchFolder work;
    const fs::path videoTs = work.path() / "VIDEO_TS";
    // Created first and in lower case, yet expected last and in upper case: neither the order on
    // disk nor the spelling may show in the result.
    writeBytes(videoTs / "vts_01_1.vob", std::vector<uint8_t>(5000, 1));
    writeBytes(videoTs / "VTS_01_0.IFO", std::vector<uint8_t>(10, 2));
    writeBytes(videoTs / "VIDEO_TS.IFO", std::vector<uint8_t>(3, 3));
    writeBytes(videoTs / "notes.txt", std::vector<uint8_t>(1, 4));
    fs::create_directories(videoTs / "VTS_01_2.VOB");
    const std::optional<mpdx::ImageNode> node = mpdx::collectVideoTsFiles(work.path().string());
    ASSERT_TRUE(node);
    EXPECT_TRUE(node->isFolder);
    std::vector<std::pair<std::string, int64_t>> files;
    for (const mpdx::ImageNode& file : node->children)
        files.emplace_back(file.name, file.size);
    const std::vector<std::pair<std::string, int64_t>> expected = {
        {"VIDEO_TS.IFO", 3}, {"VTS_01_0.IFO", 10}, {"VTS_01_1.VOB", 5000}};
    EXPECT_EQ(files, expected);
    // No folder gives no value, which is different from a node without children, the case of an
    // empty VIDEO_TS.
    EXPECT_FALSE(mpdx::collectVideoTsFiles((work.path() / "missing").string()));
}

// Makes writes fail past a given file size while it lives. The limit holds for the whole process,
// so it should enclose the mastering call and nothing else that writes files.
struct FileSizeLimit {
    explicit FileSizeLimit(rlim_t bytes) {
        getrlimit(RLIMIT_FSIZE, &saved);
        // By default this signal ends the process. When it is ignored, the write fails with an
        // error that the code under test can report.
        signal(SIGXFSZ, SIG_IGN);
        rlimit limit = saved;
        // Only the soft limit is lowered. The hard limit stays, so an ordinary process may raise
        // the soft one again in the destructor.
        limit.rlim_cur = bytes;
        setrlimit(RLIMIT_FSIZE, &limit);
    }
    ~FileSizeLimit() { setrlimit(RLIMIT_FSIZE, &saved); }
    rlimit saved{};
};

// Failures and stops are reported with their cause and leave the image's folder as it was: no image
// of their own, an earlier image byte-identical, no temporary file.
TEST(MasterImageTest, FailuresAreReportedAndKeepAnEarlierImage) {
    const fs::path reference = referenceSet(Reference::Ntsc);
    ScratchFolder work;
    fs::create_directories(work.path() / "no video");
    fs::create_directories(work.path() / "images");
    const fs::path earlier = work.path() / "images" / "a.iso";
    writeBytes(earlier, {'e', 'a', 'r', 'l', 'i', 'e', 'r'});
    // The same loop covers failures and stops; a case sets only what makes its run end early. The
    // size limit of 600 * 1024 bytes is 300 sectors, so the write breaks off at that point, and 0
    // means no limit.
    struct Case {
        const char* name;
        fs::path volume;
        fs::path image;
        int result;
        const char* error; // the error line holds it; null: no error line
        int stopAt;        // progress call that answers 1, -1 for none
        rlim_t sizeLimit;
    } cases[] = {
        {"no VIDEO_TS folder", work.path() / "no video", earlier, mpdx::kMasterFailed, "no VIDEO_TS folder", -1, 0},
        {"image cannot be created", reference, work.path() / "missing" / "a.iso", mpdx::kMasterFailed,
         "The system cannot find the path specified.", -1, 0},
        {"short write", reference, earlier, mpdx::kMasterFailed,
         "The file size exceeds the limit allowed and cannot be saved.", -1, 600 * 1024},
        {"stopped at the start", reference, earlier, mpdx::kMasterStopped, nullptr, 0, 0},
        {"stopped while copying", reference, earlier, mpdx::kMasterStopped, nullptr, 2, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        int calls = 0;
        // Compares before counting, so stopAt 0 answers the first call and 2 the third. With -1 no
        // call matches and the run goes on.
        auto progress = [&](int64_t, int64_t) { return calls++ == c.stopAt ? 1 : 0; };
        int result;
        if (c.sizeLimit) {
            // The block ends the limit before the checks below run.
            FileSizeLimit limit(c.sizeLimit);
            result = master(c.volume, c.image, progress);
        } else {
            result = master(c.volume, c.image, progress);
        }
        EXPECT_EQ(result, c.result);
        const std::vector<std::string> errors = errorsLogged();
        // A failure logs exactly one error line, and a stop logs none because it is the caller's
        // wish.
        ASSERT_EQ(errors.size(), c.error ? 1u : 0u);
        if (c.error) {
            EXPECT_NE(errors[0].find(c.error), std::string::npos) << errors[0];
        }
        // An image path in a folder that does not exist must not cause that folder to be made.
        EXPECT_FALSE(fs::exists(work.path() / "missing"));
        EXPECT_EQ(readBytes(earlier), (std::vector<uint8_t>{'e', 'a', 'r', 'l', 'i', 'e', 'r'}));
        // The single entry is the earlier image, so no temporary file is left beside it.
        EXPECT_EQ(std::distance(fs::directory_iterator(earlier.parent_path()), fs::directory_iterator()), 1);
        if (c.stopAt >= 0) {
            EXPECT_EQ(calls, c.stopAt + 1) << "no progress after the stop";
        }
    }
    // A run that completes replaces the earlier image.
    ASSERT_EQ(master(reference, earlier, [](int64_t, int64_t) { return 0; }), mpdx::kMasterDone);
    EXPECT_GT(fs::file_size(earlier), 100000u);
    EXPECT_EQ(std::distance(fs::directory_iterator(earlier.parent_path()), fs::directory_iterator()), 1);
}

// The zone's name is arbitrary; "-05:30" puts local time 5 h 30 min ahead of UTC.
struct TimeZone {
    explicit TimeZone(const char* zone) {
        // The old value is copied into a string, because the pointer from getenv may no longer be
        // valid once setenv has changed the variable.
        if (const char* old = getenv("TZ"))
            saved = old, hadZone = true;
        setenv("TZ", zone, 1);
        // Makes the C library take up the new zone at once; the destructor needs the same call
        // after putting the old value back.
        tzset();
    }
    ~TimeZone() {
        // A variable that was not set before is removed again. Setting it to an empty string would
        // not be the same as leaving it unset.
        hadZone ? setenv("TZ", saved.c_str(), 1) : unsetenv("TZ");
        tzset();
    }
    std::string saved;
    bool hadZone = false;
};

TEST(MasterImageTest, IntegrityAndTimeStampsDescribeThisRun) {
    // Has to exist before master runs, since the time stamps are made during that call.
    TimeZone zone("TLX-05:30");
    const fs::path volume = referenceSet(Reference::Ntsc);
    ScratchFolder work;
    const fs::path image = work.path() / "a.iso";
    const time_t before = time(nullptr);
    ASSERT_EQ(master(volume, image), mpdx::kMasterDone);
    std::vector<uint8_t> bytes = readBytes(image);
    const uint32_t sectors = uint32_t(bytes.size() / 2048);

    // Every File Entry's unique id lies below the next unique id the integrity descriptor records.
    uint64_t highest = 0;
    uint32_t files = 0, folders = 0;
    // Looks at each sector from the partition's start and picks the File Entries by their tag.
    // Byte 27 of an entry is its file type, 4 for a folder.
    for (uint32_t s = 257; s < sectors; ++s) {
        std::vector<uint8_t> d = sectorOf(bytes, s);
        if (mpdx::getLE16(d.data()) != mpdx::kTagFileEntry)
            continue;
        highest = std::max(highest, mpdx::getLE64(d.data() + 160));
        (d[27] == 4 ? folders : files)++;
        // Times carry the zone: type 1, +330 minutes.
        EXPECT_EQ(mpdx::getLE16(d.data() + 84), 0x1000u + 330u) << s;
    }
    std::vector<uint8_t> lvid = sectorOf(bytes, 64);
    ASSERT_EQ(mpdx::getLE16(lvid.data()), 9u);
    // The CRC covers the bytes after the 16-byte tag, as many as the tag's length field at byte 10
    // says, not the whole sector.
    EXPECT_EQ(mpdx::getLE16(lvid.data() + 8), mpdx::udfCrc16(lvid.data() + 16, mpdx::getLE16(lvid.data() + 10)));
    EXPECT_GT(mpdx::getLE64(lvid.data() + 40), highest);
    EXPECT_EQ(mpdx::getLE32(lvid.data() + 84), sectors - 257 - 28); // partition size
    // With one partition the free space and size tables take four bytes each from 80, so the next
    // field starts at 88. Its first 32 bytes are an identifier, and the two counts follow.
    EXPECT_EQ(mpdx::getLE32(lvid.data() + 88 + 32), files);
    EXPECT_EQ(mpdx::getLE32(lvid.data() + 88 + 36), folders);
    EXPECT_EQ(files, folderListing(volume / "VIDEO_TS").size());
    EXPECT_EQ(folders, 2u);

    // The ISO creation date is the local time of the run, offset +22 quarter hours.
    std::vector<uint8_t> pvd = sectorOf(bytes, 16);
    // The offset is a signed byte in quarter hours: 330 / 15 = 22. The cast matters for zones
    // behind UTC, whose offsets are negative.
    EXPECT_EQ(int8_t(pvd[813 + 16]), 22);
    std::tm local{};
    std::string digits(reinterpret_cast<const char*>(pvd.data() + 813), 14);
    strptime(digits.c_str(), "%Y%m%d%H%M%S", &local);
    // timegm reads the digits as if they were UTC, so the zone's 19800 seconds are taken off to
    // get the real moment.
    const time_t recorded = timegm(&local) - (5 * 3600 + 1800);
    // A second of slack on both sides, because the recorded time has whole seconds only.
    EXPECT_GE(recorded, before - 1);
    EXPECT_LE(recorded, time(nullptr) + 1);
    std::vector<uint8_t> udfPvd = sectorOf(bytes, 32);
    EXPECT_EQ(mpdx::getLE16(udfPvd.data() + 376), 0x1000u + 330u);
    EXPECT_EQ(int8_t(sectorOf(bytes, 16)[156 + 24]), 22); // root record
}

TEST(UdfTagTest, CrcIsTheItuTChecksum) {
    const char* check = "123456789";
    // The published check value for this CRC with a start value of 0, which tells it from variants
    // that start at 0xFFFF.
    EXPECT_EQ(mpdx::udfCrc16(reinterpret_cast<const uint8_t*>(check), 9), 0x31C3);
    // Byte 4 is the checksum's own place and is left out of the sum. It holds 0xEE here so that
    // including it would change the result. The rest add up to 346, which is 0x5A in one byte.
    uint8_t tag[16] = {1, 0, 2, 0, 0xEE, 0, 0, 0, 0x34, 0x12, 0xF0, 1, 0x20, 0, 0, 0};
    EXPECT_EQ(mpdx::udfTagChecksum(tag), uint8_t(1 + 2 + 0x34 + 0x12 + 0xF0 + 1 + 0x20));
}

} // namespace
