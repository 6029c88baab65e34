// The single-instance guard between two real processes: the helper process below holds the guard (and,
// depending on its mode, a main window) while the test process starts a second copy.
#include "foundation/wnd/SingleInstanceGuard.h"
#include "tests/support/TestPaths.h"
#include "tests/support/WaitUntil.h"

#include "tests/foundation/wnd/wnd_resource.h"
#include "tests/platform/mfc/wnd/WndTest.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

extern char** environ;

namespace {

constexpr const char* kTitle = "Ombrix Talvix";
constexpr auto kPatience = std::chrono::seconds(10);

// Helper mode: "class" (a main window of the guard's class), "title" (a window titled kTitle of another
// class) or "none" (no window at all).
TEST(GuardHelper, HoldsTheGuard) {
    const char* mode = getenv("TLX_GUARD_HELPER");
    const char* ready = getenv("TLX_GUARD_READY");
    if (!mode || !ready)
        GTEST_SKIP() << "started by GuardTest only";
    tlx::test::QuietApp app;
    SingleInstanceGuard guard;
    ASSERT_EQ(guard.Check(IDS_GUARD_NAME, IDS_GUARD_RUNNING, kTitle), SingleInstanceGuard::kOnlyCopy);
    EXPECT_STREQ(guard.GetName(), "TalvixGuardTest");
    CWnd main;
    std::string kind = mode;
    if (kind != "none") {
        LPCSTR cls = kind == "class" ? static_cast<LPCSTR>(guard.GetName()) : kind == "dialog" ? "#32770" : nullptr;
        LPCSTR title = kind == "class" ? "Some document - Talvix" : kTitle;
        ASSERT_TRUE(main.CreateEx(0, cls, title, WS_OVERLAPPEDWINDOW, 10, 10, 200, 100, nullptr, nullptr));
        main.ShowWindow(SW_SHOWMINIMIZED);
    }
    std::ofstream(ready) << "ready";
    testsupport::WaitUntil([&] { return main.m_hWnd && !main.IsIconic() && GetForegroundWindow() == main.m_hWnd; },
                           kPatience, std::chrono::milliseconds(5), [] { tlx::test::Pump(); });
    if (main.m_hWnd) {
        EXPECT_FALSE(main.IsIconic());
        EXPECT_EQ(GetForegroundWindow(), main.m_hWnd);
        main.DestroyWindow();
    }
}

class GuardTest : public ::testing::Test {
protected:
    void SetUp() override {
        // A runtime folder of this test alone, so that copies of the suite run side by side.
        m_folder = std::filesystem::path(TLX_TEST_BINARY_DIR) / ("guard run " + std::to_string(getpid()));
        std::filesystem::create_directories(m_folder);
        setenv("XDG_RUNTIME_DIR", m_folder.c_str(), 1);
    }
    void TearDown() override {
        if (m_child > 0) {
            kill(m_child, SIGKILL);
            waitpid(m_child, nullptr, 0);
        }
        std::error_code ec;
        std::filesystem::remove_all(m_folder, ec);
    }

    // Starts the helper in the mode and waits until it holds the guard.
    void StartHelper(const char* mode) {
        std::string ready = (m_folder / (std::string(mode) + ".ready")).string();
        std::string modeVar = std::string("TLX_GUARD_HELPER=") + mode;
        std::string readyVar = "TLX_GUARD_READY=" + ready;
        std::vector<char*> envp;
        for (char** e = environ; *e; ++e)
            envp.push_back(*e);
        envp.push_back(modeVar.data());
        envp.push_back(readyVar.data());
        envp.push_back(nullptr);
        std::string filter = "--gtest_filter=GuardHelper.HoldsTheGuard";
        char self[] = "/proc/self/exe";
        char* argv[] = {self, filter.data(), nullptr};
        ASSERT_EQ(posix_spawn(&m_child, "/proc/self/exe", nullptr, nullptr, argv, envp.data()), 0);
        ASSERT_TRUE(testsupport::WaitUntil([&] { return std::filesystem::exists(ready); }, kPatience));
    }

    // The helper's exit: true when it ended normally with every expectation met.
    bool HelperSucceeded() {
        int status = 0;
        bool ok = waitpid(m_child, &status, 0) == m_child && WIFEXITED(status) && WEXITSTATUS(status) == 0;
        m_child = 0;
        return ok;
    }

    std::filesystem::path m_folder;
    pid_t m_child = 0;
};

TEST_F(GuardTest, SecondCopyRestoresTheFirstCopysWindow) {
    for (const char* mode : {"class", "title"}) {
        SCOPED_TRACE(mode);
        StartHelper(mode);
        tlx::test::QuietApp app;
        SingleInstanceGuard second;
        EXPECT_EQ(second.Check(IDS_GUARD_NAME, IDS_GUARD_RUNNING, kTitle), SingleInstanceGuard::kOtherActivated);
        EXPECT_TRUE(app.boxes.empty());
        EXPECT_TRUE(HelperSucceeded()); // the helper saw its window restored and in front
    }
}

// The entries a copy lists its windows under go when it ends; those of a killed copy go at the next
// start.
TEST_F(GuardTest, EndedCopiesLeaveNoWindowEntries) {
    const std::filesystem::path entries = m_folder / ("tlx-windows-" + std::to_string(getuid()));
    const auto entriesOf = [&](pid_t pid) {
        int count = 0;
        for (const auto& e : std::filesystem::directory_iterator(entries))
            count += e.path().filename().string().starts_with(std::to_string(pid) + ".");
        return count;
    };
    for (const char* mode : {"class", "dialog"}) {
        SCOPED_TRACE(mode);
        StartHelper(mode);
        const pid_t helper = m_child;
        EXPECT_GT(entriesOf(helper), 0);
        {
            tlx::test::QuietApp app;
            SingleInstanceGuard second;
            EXPECT_EQ(second.Check(IDS_GUARD_NAME, IDS_GUARD_RUNNING, kTitle), SingleInstanceGuard::kOtherActivated);
        }
        EXPECT_TRUE(HelperSucceeded());
        EXPECT_EQ(entriesOf(helper), 0);
    }
    StartHelper("title");
    const pid_t killed = m_child;
    ASSERT_GT(entriesOf(killed), 0);
    kill(m_child, SIGKILL);
    waitpid(m_child, nullptr, 0);
    m_child = 0;
    StartHelper("none"); // a new copy; it lists no window, but its start clears what the killed one left
    const pid_t next = m_child;
    tlx::test::QuietApp app;
    SingleInstanceGuard probe;
    EXPECT_EQ(probe.Check(IDS_GUARD_NAME, IDS_GUARD_RUNNING, nullptr), SingleInstanceGuard::kStop);
    EXPECT_EQ(entriesOf(killed), 0);
    kill(next, SIGKILL);
}

TEST_F(GuardTest, WithoutAWindowToFindTheSecondCopyStopsWithTheMessage) {
    StartHelper("title");
    tlx::test::QuietApp app;
    SingleInstanceGuard second;
    // Not looked for by title, and the class is not the one the running copy's window has.
    EXPECT_EQ(second.Check(IDS_GUARD_NAME, IDS_GUARD_RUNNING, nullptr), SingleInstanceGuard::kStop);
    ASSERT_EQ(app.boxes.size(), 1u);
    EXPECT_EQ(app.boxes[0], "An instance of Reelmark is still running.");
}

TEST_F(GuardTest, AKilledHolderLeavesNoStaleGuard) {
    StartHelper("none");
    {
        tlx::test::QuietApp app;
        SingleInstanceGuard second;
        EXPECT_EQ(second.Check(IDS_GUARD_NAME, IDS_GUARD_RUNNING, kTitle), SingleInstanceGuard::kStop);
        EXPECT_EQ(app.boxes.size(), 1u);
    }
    kill(m_child, SIGKILL);
    waitpid(m_child, nullptr, 0);
    m_child = 0;
    tlx::test::QuietApp app;
    SingleInstanceGuard next;
    EXPECT_EQ(next.Check(IDS_GUARD_NAME, IDS_GUARD_RUNNING, kTitle), SingleInstanceGuard::kOnlyCopy);
    EXPECT_TRUE(app.boxes.empty());
    // While this copy holds it, a further start in this process sees it taken too.
    SingleInstanceGuard third;
    EXPECT_EQ(third.Check(IDS_GUARD_NAME, IDS_GUARD_RUNNING, nullptr), SingleInstanceGuard::kStop);
}

} // namespace
