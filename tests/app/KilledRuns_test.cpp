// The program killed in the middle of its work, then started again: a DVD conversion with its image
// killed while it encodes, while it writes the DVD file set and while it masters the image. The
// killed run is the program's own composition in a process of its own (this test program run again
// for one job), killed with SIGKILL; the next start leaves no unfinished file (".tlx-...") and no work
// folder or work file of it in the destination, image, item and temporary folders.
#include "AppShellSupport.h"

#include "mpeg/MplexDriver.h"

#include "tests/support/PumpUntil.h"
#include "tests/support/WaitUntil.h"

#include <cerrno>
#include <chrono>
#include <csignal>
#include <filesystem>
#include <spawn.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <thread>

#include <gtest/gtest.h>

extern char** environ;

namespace {

namespace fs = std::filesystem;

// The item folder of a run in this home (the options' default), in Linux form.
fs::path ItemFolder() {
    return fs::path(std::getenv("HOME")) / "Videos" / "My Converted Videos";
}

// Whether a file of the name's form, with some bytes in it, lies under `folder`. `name` is tested
// against the file's name, `parent` (empty: any) against its folder's name.
bool Written(const fs::path& folder, const std::string& head, const std::string& parent) {
    std::error_code ignored;
    for (fs::recursive_directory_iterator it(folder, ignored), end; it != end; it.increment(ignored)) {
        const fs::path& p = it->path();
        if (p.filename().string().rfind(head, 0) == 0 && (parent.empty() || p.parent_path().filename() == parent) &&
            fs::is_regular_file(p, ignored) && fs::file_size(p, ignored) > 0 && !ignored)
            return true;
    }
    return false;
}

// The moments a run is killed at: its first written bytes of this kind.
struct KillPoint {
    const char* name;
    const char* head;   // the file's name begins so
    const char* parent; // in a folder of this name ("" any)
};

void PrintTo(const KillPoint& c, std::ostream* os) {
    *os << c.name;
}

const KillPoint kKillPoints[] = {
    {"WhileItEncodes", ".tlx-", "DVD"},
    {"WhileItWritesTheDvdFileSet", "VTS_01_1.VOB", "VIDEO_TS"},
    {"WhileItMastersTheImage", ".tlx-", "Images"},
};

// What is left of a killed run: unfinished files, DVD file sets, work folders and any other work file
// in the temporary folder. Its start menu stays there, as earlier start menus do.
std::vector<std::string> LeftOver(const fs::path& items) {
    std::vector<std::string> left;
    std::error_code ignored;
    for (fs::recursive_directory_iterator it(items, ignored), end; it != end; it.increment(ignored)) {
        const std::string name = it->path().filename().string();
        const bool inTemp = it->path().parent_path().filename() == "TempFiles" && name.rfind("menu_", 0) != 0;
        if (name.rfind(".tlx-", 0) == 0 || name.rfind("DVDVolume", 0) == 0 || (inTemp && it->is_regular_file()))
            left.push_back(fs::relative(it->path(), items).string());
    }
    return left;
}

} // namespace

// The killed run: started by the test below with the kill point in its environment; it converts the
// source to DVD with an image and kills itself at the first bytes of the kill point's file.
TEST(KilledRun, DISABLED_ConvertsToADvdImageUntilKilled) {
    const char* source = std::getenv("TLX_KILLED_RUN_SOURCE");
    const char* head = std::getenv("TLX_KILLED_RUN_HEAD");
    const char* parent = std::getenv("TLX_KILLED_RUN_PARENT");
    if (!source || !head || !parent)
        GTEST_SKIP() << "run by KilledRuns.AStartLeavesNothingOfThem";
    tlxApp app;
    app.m_skinsFolder = BuiltSkins().c_str();
    ASSERT_TRUE(app.StartUp());
    CCmdTarget* commands = app.ConvertModule()->GetCmdTarget();
    commands->OnCmdMsg(1902, 0, nullptr, nullptr); // DVD
    CStringArray files;
    files.Add(source);
    ASSERT_EQ(app.ConvertModule()->AddFiles(&files, false), 1);
    commands->OnCmdMsg(1149, 0, nullptr, nullptr); // and an image of it
    const fs::path items = ItemFolder();
    std::thread([items, h = std::string(head), p = std::string(parent)] {
        // Looked for often: the kill must come while the file is still being written.
        if (testsupport::WaitUntil([&] { return Written(items, h, p); }, std::chrono::minutes(5),
                                   std::chrono::microseconds(500)))
            raise(SIGKILL);
    }).detach();
    commands->OnCmdMsg(2258, 0, nullptr, nullptr); // Convert
    testsupport::PumpUntil([&] { return Converting(app.ConvertModule()); }, std::chrono::seconds(10));
    testsupport::PumpUntil([&] { return !Converting(app.ConvertModule()); }, std::chrono::minutes(4));
    std::string made;
    std::error_code ignored;
    for (fs::recursive_directory_iterator it(items, ignored), end; it != end; it.increment(ignored))
        made += "\n" + it->path().string();
    FAIL() << "the run was not killed: it wrote no " << head << " file in " << parent << "; it made:" << made;
}

class KilledRuns : public testing::TestWithParam<KillPoint> {};

TEST_P(KilledRuns, AStartLeavesNothingOfThem) {
    const KillPoint& at = GetParam();
    ScratchRun run(std::string("killed_") + at.name);
    ASSERT_EQ(WriteSettingString("SOFTWARE\\Ombrix\\Talvix", "LogErrorMessageBoxes", "0"), 0);
    ASSERT_EQ(WriteSettingString("SOFTWARE\\Ombrix\\Talvix", "Lang", "en"), 0);
    // Long enough that every stage writes for a while.
    const std::string source =
        MadeMedia("killed run source.mp4", "-f lavfi -i testsrc2=size=720x576:rate=25 -f lavfi -i "
                                           "sine=frequency=440:sample_rate=48000 -t 6 -c:v mpeg4 -q:v 3 -c:a aac");
    setenv("TLX_KILLED_RUN_SOURCE", source.c_str(), 1);
    setenv("TLX_KILLED_RUN_HEAD", at.head, 1);
    setenv("TLX_KILLED_RUN_PARENT", at.parent, 1);
    std::string self = fs::read_symlink("/proc/self/exe").string();
    std::string filter = "--gtest_filter=KilledRun.DISABLED_ConvertsToADvdImageUntilKilled";
    std::string disabled = "--gtest_also_run_disabled_tests";
    char* argv[] = {self.data(), filter.data(), disabled.data(), nullptr};
    pid_t child = 0;
    // The killed run's helpers become this process's children, so the test can wait for their end.
    ASSERT_EQ(prctl(PR_SET_CHILD_SUBREAPER, 1), 0);
    const int spawned = posix_spawn(&child, self.c_str(), nullptr, nullptr, argv, environ);
    unsetenv("TLX_KILLED_RUN_SOURCE");
    unsetenv("TLX_KILLED_RUN_HEAD");
    unsetenv("TLX_KILLED_RUN_PARENT");
    ASSERT_EQ(spawned, 0);
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << "the run ended by itself: " << status;
    const fs::path items = ItemFolder();
    // What the killed run's helpers still write ends with them.
    EXPECT_TRUE(testsupport::WaitUntil(
        [] {
            pid_t reaped;
            while ((reaped = waitpid(-1, nullptr, WNOHANG)) > 0) {
            }
            return reaped < 0 && errno == ECHILD;
        },
        std::chrono::minutes(1)))
        << "a helper of the killed run still runs";
    prctl(PR_SET_CHILD_SUBREAPER, 0);
    ASSERT_FALSE(LeftOver(items).empty()) << "the killed run left nothing to remove";

    TestApp next;
    ASSERT_TRUE(next.app.StartUp());
    EXPECT_EQ(LeftOver(items), std::vector<std::string>{});
}

INSTANTIATE_TEST_SUITE_P(Moments, KilledRuns, testing::ValuesIn(kKillPoints),
                         [](const testing::TestParamInfo<KillPoint>& info) { return std::string(info.param.name); });
