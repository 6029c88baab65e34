/*
 * Builds VCD and SVCD images and checks the result code, the log messages and the files left on
 * disk. One group of tests goes through the library's exported functions with the real tools and
 * has vcd-info read the finished image. The others use VcdImageBuilder directly, several with a
 * fake process runner that plays back output, a stop or an oversized image. In both ways the
 * settings come first and Create does the work. The callbacks write to globals shared by the
 * tests, so each test clears what it is going to check.
 */
#include "tests/mpeg/BuildMultiplexer.h"
#include "maker/libraries/DisquillVCD.h"
#include "maker/libraries/VcdImageBuilder.h"
#include "platform/win32/Modules.h"
#include "tests/maker/libraries/MakerMedia.h"

#include <gmock/gmock.h>

#include <algorithm>
#include <fstream>

using namespace makertest;
using testing::HasSubstr;

namespace {

// The library's entry points, looked up by name as the archive does. It stays loaded, as in the
// program (its process-wide caches are then still reachable at exit).
struct VcdLibrary {
    // Must stay the first member, because the initialisers below run in declaration order and look
    // their functions up in it.
    HMODULE module = LoadLibrary("DisquillVCD.dll");
    template <typename F> F at(const char* name) { return reinterpret_cast<F>(GetProcAddress(module, name)); }
    decltype(&InitVideoCD) init = at<decltype(&InitVideoCD)>("InitVideoCD");
    decltype(&SetCDSize) cdSize = at<decltype(&SetCDSize)>("SetCDSize");
    decltype(&SetMenufile) menu = at<decltype(&SetMenufile)>("SetMenufile");
    decltype(&AddTracks) add = at<decltype(&AddTracks)>("AddTracks");
    decltype(&SetType) type = at<decltype(&SetType)>("SetType");
    decltype(&SetCuefile) cue = at<decltype(&SetCuefile)>("SetCuefile");
    decltype(&SetBinfile) bin = at<decltype(&SetBinfile)>("SetBinfile");
    decltype(&SetLog) log = at<decltype(&SetLog)>("SetLog");
    decltype(&Create) create = at<decltype(&Create)>("Create");
    decltype(&ReleaseVideoCD) release = at<decltype(&ReleaseVideoCD)>("ReleaseVideoCD");
};

// The log callback is a plain function without a context argument, so its messages have to be
// collected in a global. Clear it before each Create whose messages are counted.
std::vector<std::pair<int, std::string>> logged;
int Log(int kind, const char* text) {
    logged.emplace_back(kind, text);
    return 0;
}
int progressCalls = 0, lastDone = 0, lastTotal = 0;
// Returning 0 lets the work go on; a non-zero answer is a stop, as StopOnThirdAsk further down
// uses it.
int Progress(int done, int total) {
    ++progressCalls;
    lastDone = done;
    lastTotal = total;
    return 0;
}

// A still for the menu segment: two intra pictures of the given format, multiplexed as stills.
std::string menuStill(bool svcd) {
    const std::string base = (scratch() / (svcd ? "menu svcd" : "menu vcd")).string();
    const std::string video = base + (svcd ? ".m2v" : ".m1v");
    // A group size of 1 (-g 1) makes both frames intra pictures, so neither depends on the other.
    ffmpeg({"-f", "lavfi", "-i", "testsrc=size=704x576:rate=25", "-frames:v", "2", "-g", "1", "-c:v",
            svcd ? "mpeg2video" : "mpeg1video", "-q:v", "8", "-maxrate", svcd ? "2100k" : "1152k", "-bufsize",
            svcd ? "917504" : "376832", "-f", svcd ? "mpeg2video" : "mpeg1video", video});
    const std::string muxed = base + ".mpg";
    // The null audio path makes this a video-only stream. The format number differs by disc type:
    // 7 for SVCD, 6 for VCD.
    EXPECT_EQ(BuildMultiplexer().muxFiles(muxed.c_str(), video.c_str(), nullptr, svcd ? 7 : 6, 0, 0, 0, nullptr), 0);
    return muxed;
}

// The type goes to SetType, and the value 2 also selects the SVCD menu still. The track is the
// kind passed to the media helper, and expectedType is text looked for in vcd-info's output. The
// name becomes part of file names and of the test's name.
struct ImageCase {
    const char* name;
    int type;
    const char* track;
    const char* expectedType;
};

// GoogleTest finds this overload by argument type and prints the case's name in place of its raw
// bytes.
void PrintTo(const ImageCase& c, std::ostream* out) {
    *out << c.name;
}

class VcdImageTest : public testing::TestWithParam<ImageCase> {};

// A menu and two tracks (one name with XML's special characters and letters beyond ASCII) become an image whose menu
// selection list leads to each track and whose tracks lead back.
TEST_P(VcdImageTest, ImageHoldsMenuTracksAndSelectionList) {
    const ImageCase& c = GetParam();
    VcdLibrary lib;
    ASSERT_NE(lib.module, nullptr);
    ASSERT_TRUE(lib.init && lib.cdSize && lib.menu && lib.add && lib.type && lib.cue && lib.bin && lib.log &&
                lib.create && lib.release);
    // The leading :: is needed: the new local variable is already in scope in its own initialiser
    // and would hide the function of the same name.
    const std::string track = ::track(c.track);
    const std::string odd = (scratch() / (std::string(c.name) + " a&b <'x'> Grüße – 日本.mpg")).string();
    // The second track has the same content as the first, so any difference in how the two are
    // handled comes from the name alone.
    fs::copy_file(track, odd, fs::copy_options::overwrite_existing);
    const std::string cue = (scratch() / (std::string(c.name) + " image.cue")).string();
    const std::string bin = (scratch() / (std::string(c.name) + " image.bin")).string();
    logged.clear();
    progressCalls = 0;
    void* handle = lib.init();
    ASSERT_NE(handle, nullptr);
    lib.cdSize(handle, 0);
    // The string returned by menuStill is destroyed at the end of this statement, long before
    // Create runs, so its pointer is valid only during this call.
    lib.menu(handle, menuStill(c.type == 2).c_str());
    lib.add(handle, track.c_str());
    lib.add(handle, odd.c_str());
    lib.type(handle, c.type);
    lib.cue(handle, cue.c_str());
    lib.bin(handle, bin.c_str());
    lib.log(handle, Log);
    // All settings are collected on the handle beforehand, since Create itself receives only the
    // handle and the progress callback. After the release the handle must not be used again.
    EXPECT_EQ(lib.create(handle, Progress), 0);
    lib.release(handle);
    // Kinds 1 and 2 are information and warnings, which a good image may produce; 3 and 4
    // accompany failures in the tests below.
    for (const auto& [kind, text] : logged)
        EXPECT_LT(kind, 3) << text;
    EXPECT_GT(progressCalls, 0);
    // Progress is reported out of a fixed total of 1000, independent of the size of the image.
    EXPECT_EQ(lastTotal, 1000);
    EXPECT_LE(lastDone, lastTotal);
    ASSERT_TRUE(fs::exists(cue) && fs::exists(bin));
    // A raw CD sector is 2352 bytes, so a remainder would mean a truncated sector.
    EXPECT_EQ(fs::file_size(bin) % 2352, 0u);

    const std::string info = tool({"vcd-info", "--no-banner", "-c", cue});
    EXPECT_THAT(info, HasSubstr(c.expectedType));
    // The single menu still gives one segment and the two tracks give two entries. NOS is the
    // number of selections in the menu's list, one for each track.
    EXPECT_THAT(info, HasSubstr("number of segments: 1"));
    EXPECT_THAT(info, HasSubstr("entries: 2"));
    EXPECT_THAT(info, HasSubstr("selection list descriptor"));
    EXPECT_THAT(info, HasSubstr("NOS: 2"));
    EXPECT_THAT(info, HasSubstr("next: LID[1]"));
}

// The last argument turns the case name into the test name's suffix, so names must be unique and
// hold only letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(Types, VcdImageTest,
                         testing::Values(ImageCase{"vcd", 1, "vcd", "VCD 2.0"}, ImageCase{"svcd", 2, "svcd", "SVCD"}),
                         [](const auto& info) { return std::string(info.param.name); });

// A track no VCD may hold is an error, and no image stays behind.
TEST(VcdImage, NonCompliantTrackFailsWithErrorKind) {
    maker::VcdImageBuilder builder;
    const std::string cue = (scratch() / "bad.cue").string(), bin = (scratch() / "bad.bin").string();
    builder.AddTrack(track("bad"));
    builder.SetType(1);
    builder.SetCueFile(cue);
    builder.SetBinFile(bin);
    logged.clear();
    builder.SetLog(Log);
    // The builder accepts a null progress callback. Here the real tools are in use, as no runner
    // is passed to the constructor.
    EXPECT_EQ(builder.Create(nullptr), -1);
    ASSERT_EQ(logged.size(), 1u);
    // Kind 3 marks a complaint about the content. Kind 4, seen in the tool tests below, marks a
    // run that failed as a whole.
    EXPECT_EQ(logged[0].first, 3);
    EXPECT_THAT(logged[0].second, HasSubstr("MPEG-1"));
    EXPECT_FALSE(fs::exists(cue) || fs::exists(bin));
}

// A stream of the disc's video but multiplexed in packs of another size (as FFmpeg's plain MPEG and VOB
// formats write them) is refused naming the file and its packs, before the image tool reads it.
TEST(VcdImage, AStreamNotMultiplexedForTheDiscIsRefusedNamingIt) {
    // The encoding holds just the output options that differ between the cases; the test sources
    // and the duration are shared by both.
    struct Case {
        const char* name;
        int type;
        std::vector<std::string> encoding;
    };
    const Case cases[] = {
        {"vcd", 1, {"-s", "352x288", "-c:v", "mpeg1video", "-b:v", "1150k", "-c:a", "mp2", "-f", "mpeg"}},
        {"svcd", 2, {"-s", "480x576", "-c:v", "mpeg2video", "-b:v", "2000k", "-c:a", "mp2", "-f", "vob"}},
    };
    for (const Case& c : cases) {
        // Adds the case's name to any failure inside the loop, which would otherwise not tell
        // which disc type was being built.
        SCOPED_TRACE(c.name);
        const std::string file = (scratch() / (std::string("packs of 2048 bytes for ") + c.name + ".mpg")).string();
        // FFmpeg applies options to the next file named after them. The duration and channel count
        // follow both inputs, so they belong to the output, and the file name has to be pushed
        // last.
        std::vector<std::string> args = {"-f", "lavfi", "-i",  "testsrc=rate=25",
                                         "-f", "lavfi", "-i",  "sine=sample_rate=44100",
                                         "-t", "1",     "-ac", "2"};
        args.insert(args.end(), c.encoding.begin(), c.encoding.end());
        args.push_back(file);
        ffmpeg(args);
        maker::VcdImageBuilder builder;
        const std::string cue = (scratch() / "packs.cue").string(), bin = (scratch() / "packs.bin").string();
        builder.AddTrack(file);
        builder.SetType(c.type);
        builder.SetCueFile(cue);
        builder.SetBinFile(bin);
        logged.clear();
        builder.SetLog(Log);
        EXPECT_EQ(builder.Create(nullptr), -1);
        // Exactly one message is expected: the refusal must not be followed by a second complaint
        // from the image tool.
        ASSERT_EQ(logged.size(), 1u) << testing::PrintToString(logged);
        EXPECT_EQ(logged[0].first, 3);
        EXPECT_THAT(logged[0].second, HasSubstr(file + ": the file was not multiplexed for"));
        EXPECT_FALSE(fs::exists(cue) || fs::exists(bin));
    }
}

// Stands in for vcdxbuild: answers with given lines and status, and may write the image files.
struct FakeVcdTool : maker::iProcessRunner {
    // The lines, status and writeFiles are set by the test before the run; argv is filled by the
    // run and read afterwards.
    std::vector<std::string> lines;
    int status = 0;
    bool writeFiles = true;
    std::vector<std::string> argv;
    int Run(const std::vector<std::string>& a, const std::function<bool(const std::string&)>& onLine) override {
        argv = a;
        // A false answer from onLine ends the run with -2 before any file is written, like a tool
        // that was stopped.
        for (const std::string& line : lines)
            if (!onLine(line))
                return -2;
        if (writeFiles) {
            // The path is the argument right after its flag, hence the + 1. The flag must be
            // present, or the index would lie beyond the end of the vector.
            const std::string cue = a[std::find(a.begin(), a.end(), "--cue-file") - a.begin() + 1];
            const std::string bin = a[std::find(a.begin(), a.end(), "--bin-file") - a.begin() + 1];
            std::ofstream(cue) << "FILE\n";
            // One sector's worth of zero bytes, so the fake image has a whole number of sectors.
            std::ofstream(bin) << std::string(2352, '\0');
        }
        return status;
    }
};

// The first three values after the name script the fake tool. The result and kinds are what Create
// must return and which log kinds must arrive, in order.
struct OutputCase {
    const char* name;
    std::vector<std::string> lines;
    int status;
    bool writeFiles;
    int result;
    std::vector<int> kinds;
};

void PrintTo(const OutputCase& c, std::ostream* out) {
    *out << c.name;
}

class VcdToolOutputTest : public testing::TestWithParam<OutputCase> {};

TEST_P(VcdToolOutputTest, OutputBecomesLogKindsAndResult) {
    const OutputCase& c = GetParam();
    FakeVcdTool fake;
    fake.lines = c.lines;
    fake.status = c.status;
    fake.writeFiles = c.writeFiles;
    maker::VcdImageBuilder builder(fake);
    // A genuine VCD stream is used even with the fake tool, because the builder examines the
    // tracks itself before the tool is run.
    builder.AddTrack(track("vcd"));
    builder.SetCueFile((scratch() / ("fake " + std::string(c.name) + ".cue")).string());
    builder.SetBinFile((scratch() / ("fake " + std::string(c.name) + ".bin")).string());
    logged.clear();
    builder.SetLog(Log);
    progressCalls = 0;
    EXPECT_EQ(builder.Create(Progress), c.result);
    std::vector<int> kinds;
    for (const auto& entry : logged)
        kinds.push_back(entry.first);
    // Compares the number and order of messages as well as their kinds. In the "clean" case three
    // lines go in but only the information line is logged, as kind 1; the progress and debug lines
    // leave no entry.
    EXPECT_EQ(kinds, c.kinds);
    // The at() call throws if the tool was never run, so this also proves that the builder got as
    // far as starting it.
    EXPECT_EQ(fake.argv.at(0), "vcdxbuild");
}

INSTANTIATE_TEST_SUITE_P(
    Cases, VcdToolOutputTest,
    testing::Values(OutputCase{"clean",
                               {"<log level=\"information\">writing track 2 &amp; more</log>",
                                "<progress operation=\"write\" id=\"x\" position=\"5\" size=\"10\" />",
                                "<log level=\"debug\">noise</log>"},
                               0,
                               true,
                               0,
                               {1}},
                    OutputCase{"warning", {"<log level=\"warning\">odd stream</log>"}, 0, true, 0, {2}},
                    // An error the tool reports fails the image even though it ends with status 0.
                    OutputCase{"error", {"<log level=\"error\">not a VCD stream</log>"}, 0, true, -1, {3}},
                    OutputCase{"status", {}, 1, false, -1, {4}},
                    // The tool claims success but the pair is missing.
                    OutputCase{"missing", {}, 0, false, -1, {4}}, OutputCase{"notstarted", {}, -1, false, -1, {4}}),
    [](const auto& info) { return std::string(info.param.name); });

// A tool that falls silent (a long track written without progress lines) still hears a stop: the
// progress callback is asked meanwhile, and its stop ends the tool and fails the image.
int g_asked = 0;
// The comparison gives 0 for the first two calls and 1 from the third on, which is the stop.
int StopOnThirdAsk(int, int) {
    return ++g_asked >= 3;
}
TEST(VcdImage, AStopWhileTheToolIsSilentEndsIt) {
    struct SilentTool : maker::iProcessRunner {
        // This override emits no line and never asks whether to go on, so the expected stop can
        // only come about through RunWatched.
        int Run(const std::vector<std::string>&, const std::function<bool(const std::string&)>&) override { return 0; }
        int RunWatched(const std::vector<std::string>&, const std::function<bool(const std::string&)>& onLine,
                       const std::function<bool()>& goOn) override {
            // The progress line makes the builder ask the callback for the first time, which still
            // answers to go on.
            if (!onLine("<progress operation=\"write\" id=\"x\" position=\"1\" size=\"10\" />"))
                return -2;
            // The first tick is the second ask and goes on; the second tick is the third ask and
            // ends the run with -2. The limit of 50 keeps the test finite if a stop never arrives,
            // and the 0 returned then would look like a normal end.
            for (int tick = 0; tick < 50; ++tick)
                if (!goOn())
                    return -2;
            return 0;
        }
    } tool;
    maker::VcdImageBuilder builder(tool);
    builder.AddTrack(track("vcd"));
    const fs::path cue = scratch() / "silent.cue", bin = scratch() / "silent.bin";
    builder.SetCueFile(cue.string());
    builder.SetBinFile(bin.string());
    logged.clear();
    builder.SetLog(Log);
    g_asked = 0;
    EXPECT_EQ(builder.Create(StopOnThirdAsk), -1);
    EXPECT_EQ(g_asked, 3) << "asked once for the progress line and twice while the tool was silent";
    ASSERT_FALSE(logged.empty());
    // Only the last message is checked, so others may come before it.
    EXPECT_EQ(logged.back().first, 4);
    EXPECT_FALSE(fs::exists(cue) || fs::exists(bin));
}

// The finished image is measured against the disc's size: one sector too many is an error.
// An image whose folder cannot take files names the image and the system's reason.
TEST(VcdImage, AnImageInAFolderThatCannotBeWrittenNamesTheImageAndTheCause) {
    // An ordinary file stands where the folder should be. Creating anything below it fails for
    // every user, root included, which removing write permission would not achieve.
    std::ofstream(scratch() / "plain file") << "x";
    const std::string bin = (scratch() / "plain file" / "disc.bin").string();
    maker::VcdImageBuilder builder;
    builder.AddTrack(track("vcd"));
    builder.SetType(1);
    builder.SetCueFile((scratch() / "plain file" / "disc.cue").string());
    builder.SetBinFile(bin);
    logged.clear();
    builder.SetLog(Log);
    EXPECT_EQ(builder.Create(nullptr), -1);
    ASSERT_EQ(logged.size(), 1u) << testing::PrintToString(logged);
    // The whole text is compared: the message names the bin file, although the cue file lies in
    // the same unusable place.
    EXPECT_EQ(logged[0].second, "the image " + bin + " cannot be written: Not a directory");
}

TEST(VcdImage, ImageLargerThanTheDiscIsAnError) {
    struct SparseTool : maker::iProcessRunner {
        int Run(const std::vector<std::string>& a, const std::function<bool(const std::string&)>&) override {
            std::ofstream(a[std::find(a.begin(), a.end(), "--cue-file") - a.begin() + 1]) << "FILE\n";
            const std::string bin = a[std::find(a.begin(), a.end(), "--bin-file") - a.begin() + 1];
            // The braces matter: with parentheses this statement would declare a new stream called
            // bin. As written, it creates an empty file and closes it at once.
            std::ofstream{bin};
            // Growing the file by its size alone usually takes hardly any disk space. The size is
            // one sector above what disc size 0 holds, and the ull suffix makes the product 64
            // bits wide.
            fs::resize_file(bin, 2352ull * (maker::VcdImageBuilder::CapacitySectors(0) + 1));
            return 0;
        }
    } tool;
    maker::VcdImageBuilder builder(tool);
    builder.AddTrack(track("vcd"));
    builder.SetCueFile((scratch() / "big.cue").string());
    builder.SetBinFile((scratch() / "big.bin").string());
    builder.SetLog(Log);
    logged.clear();
    EXPECT_EQ(builder.Create(nullptr), -1);
    ASSERT_EQ(logged.size(), 1u);
    EXPECT_EQ(logged[0].first, 3);
    // The tool still writes the same number of sectors, measured by size 0. Success now shows that
    // the limit follows the chosen size and that size 1 holds at least one sector more.
    builder.SetCDSize(1);
    // Without this the error from the first run would still be in the list, and the check for an
    // empty log would fail.
    logged.clear();
    EXPECT_EQ(builder.Create(nullptr), 0);
    EXPECT_TRUE(logged.empty());
}

} // namespace
