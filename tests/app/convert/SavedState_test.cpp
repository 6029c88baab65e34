// The settings and lists are saved while the program runs, not only at its end: a target and an option
// changed through the program's own controls are there at the next start after the program was killed;
// a program left alone does not store its state again and again; a configuration folder that takes no file
// is told once, naming the folder and the cause.
#include "tests/app/convert/PageScript.h"
#include "tests/app/AppShellSupport.h"

#include "app/tlxMainDlg.h"
#include "convert/tlxConvertModule.h"
#include "foundation/xArchive.h"
#include "tests/platform/comctl/DialogScript.h"
#include "tests/support/SmallDisk.h"

#include <csignal>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <spawn.h>
#include <sys/wait.h>

#include <gtest/gtest.h>

extern char** environ;

namespace {

namespace fs = std::filesystem;
using namespace convmodtest;
using namespace tlx::test;

fs::path ConfigFolder() {
    return fs::path(std::getenv("HOME")) / ".config" / "talvix";
}

// Whether the state file holds options with "Always Overwrite Existing Files" ticked.
bool StoredOverwrite(const fs::path& state) {
    if (!fs::exists(state))
        return false;
    iArchive* archive = xArchive::Open();
    tlxOptions stored;
    const bool ticked = archive->Load(WindowsPathFromLinux(state.string()).c_str()) &&
                        archive->SerializeChild("Options", &stored) && stored.m_bOverwriteFiles == 1;
    archive->Close();
    return ticked;
}

constexpr UINT kSvcd = 1901;

HWND Page(HWND main) {
    return ::GetDlgItem(main, ID_MODE_CONVERT);
}

// The folders dialog opened from the main window, "Always Overwrite Existing Files" ticked and OK pressed.
void TickOverwriteInTheOptions(HWND main) {
    DialogScript dialog({Press(IDC_OVERWRITE_FILES), Press(IDOK)});
    SendMessage(main, WM_COMMAND, ID_FOLDERS, 0);
}

} // namespace

// The run that is killed: started by the test below in the test's home. It chooses DVD on the conversion
// page, then ticks the overwrite option, and kills itself once the state file holds the option.
TEST(KilledAfterAChange, DISABLED_ChangesSettingsUntilKilled) {
    if (!std::getenv("TLX_KILLED_AFTER_A_CHANGE"))
        GTEST_SKIP() << "run by SavedState.AChangeOutlivesAKill";
    tlxApp app;
    app.m_skinsFolder = BuiltSkins().c_str();
    ASSERT_TRUE(app.StartUp());
    const fs::path state = LinuxPath(static_cast<LPCSTR>(app.StateFilePath()));
    PageScript script({
        {nullptr,
         [&](HWND w) {
             SendMessage(Page(w), WM_COMMAND, kDvd, 0);
             TickOverwriteInTheOptions(w);
         }},
        {[&] { return StoredOverwrite(state); }, [](HWND) { raise(SIGKILL); }},
    });
    app.RunMainWindow();
    FAIL() << "the state file did not change";
}

TEST(SavedState, AChangeOutlivesAKill) {
    ScratchRun run("saved_state_killed");
    ASSERT_NO_FATAL_FAILURE(PrepareProgramRun());
    ASSERT_TRUE(ChooseEnglish());
    std::string self = fs::read_symlink("/proc/self/exe").string();
    std::string filter = "--gtest_filter=KilledAfterAChange.DISABLED_ChangesSettingsUntilKilled";
    std::string disabled = "--gtest_also_run_disabled_tests";
    char* argv[] = {self.data(), filter.data(), disabled.data(), nullptr};
    setenv("TLX_KILLED_AFTER_A_CHANGE", "1", 1);
    pid_t child = 0;
    const int spawned = posix_spawn(&child, self.c_str(), nullptr, nullptr, argv, environ);
    unsetenv("TLX_KILLED_AFTER_A_CHANGE");
    ASSERT_EQ(spawned, 0);
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << "the run ended by itself: " << status;

    tlxApp app;
    tlxConvertModule* module = StartConversionProgram(app, run);
    ASSERT_NE(module, nullptr);
    EXPECT_EQ(module->Profile().VideoFormat, tlxCompressProfile::FormatDVD);
    EXPECT_EQ(GetOptions().m_bOverwriteFiles, 1);
    app.ExitInstance();
}

// The state is stored to be compared only after messages that may have changed it: a program left alone
// stores nothing after its first look, while the ticks go on; an option changed through the options dialog
// is then written.
TEST(SavedState, AnIdleProgramStoresNothingUntilAChange) {
    ScratchRun run("saved_state_idle");
    ASSERT_NO_FATAL_FAILURE(PrepareProgramRun());
    ASSERT_TRUE(ChooseEnglish());
    tlxApp app;
    ASSERT_NE(StartConversionProgram(app, run), nullptr);
    const fs::path state = LinuxPath(static_cast<LPCSTR>(app.StateFilePath()));
    unsigned stores = 0;
    int looks = 0;
    PageScript script({
        {[&] { return app.StateStores() >= 1; }, [&](HWND) { stores = app.StateStores(); }},
        // Looks of its own as well as the timer's, with the main window running meanwhile.
        {[&] {
             app.SaveStateIfChanged();
             return ++looks >= 60;
         },
         [&](HWND w) {
             EXPECT_EQ(app.StateStores(), stores);
             TickOverwriteInTheOptions(w);
         }},
        {[&] { return StoredOverwrite(state); }, [](HWND w) { SendMessage(w, WM_CLOSE, 0, 0); }},
    });
    EXPECT_TRUE(app.RunMainWindow());
    EXPECT_EQ(script.done, 3) << LogLines(app);
    EXPECT_GT(app.StateStores(), stores);
    app.ExitInstance();
}

// A configuration folder on a read-only disk: the first change that cannot be saved is told in one
// message naming the folder and the cause; later changes and the end of the run add none.
TEST(SavedState, AReadOnlyConfigurationFolderIsToldOnce) {
    ScratchRun run("saved_state_read_only");
    ASSERT_NO_FATAL_FAILURE(PrepareProgramRun());
    ASSERT_TRUE(ChooseEnglish());
    testsupport::SmallDisk disk(ConfigFolder(), 1 << 20);
    if (!disk.mounted())
        GTEST_SKIP() << "a small file system cannot be mounted here";
    ASSERT_TRUE(disk.makeReadOnly());
    tlxApp app;
    ASSERT_NE(StartConversionProgram(app, run), nullptr);
    const auto failedSaves = [&] {
        int n = 0;
        for (int i = 0; i < app.GetCount(); ++i)
            n += std::string(app.GetItemText(i, 0)).find("cannot be written in") != std::string::npos;
        return n;
    };
    MessageBoxRecorder boxes;
    PageScript script({
        {nullptr, [](HWND w) { SendMessage(Page(w), WM_COMMAND, kDvd, 0); }},
        {[&] { return !boxes.texts().empty(); }, [](HWND w) { SendMessage(Page(w), WM_COMMAND, kSvcd, 0); }},
        {[&] { return failedSaves() >= 2; }, [](HWND w) { SendMessage(w, WM_CLOSE, 0, 0); }},
    });
    EXPECT_TRUE(app.RunMainWindow());
    EXPECT_EQ(script.done, 3) << LogLines(app);
    app.ExitInstance();
    ASSERT_EQ(boxes.texts().size(), 1u) << testing::PrintToString(boxes.texts());
    EXPECT_EQ(boxes.texts()[0], "Your settings and lists cannot be saved in the folder " + ConfigFolder().string() +
                                    ": The media is write protected.\nFrom now on, changes are lost when the program "
                                    "ends.");
}

// A conversion list too large to be stored (the test lowers the limit, which is 2 GB) fails the save, told
// once by what the user knows it as; the state file keeps the last state that could be stored, never a
// state with the list emptied.
TEST(SavedState, AListTooLargeToStoreKeepsTheFileAndIsTold) {
    ScratchRun run("saved_state_too_large");
    ASSERT_NO_FATAL_FAILURE(PrepareProgramRun());
    ASSERT_TRUE(ChooseEnglish());
    tlxApp app;
    tlxConvertModule* module = StartConversionProgram(app, run);
    ASSERT_NE(module, nullptr);
    const fs::path state = LinuxPath(static_cast<LPCSTR>(app.StateFilePath()));
    const auto tooLarge = [&] {
        int n = 0;
        for (int i = 0; i < app.GetCount(); ++i)
            n += std::string(app.GetItemText(i, 0)).find("too large") != std::string::npos;
        return n;
    };
    const auto contents = [&] {
        std::ifstream in(state, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    };
    std::optional<MessageBoxRecorder> boxes; // after the options dialog, which it would answer
    std::string saved;
    PageScript script({
        {nullptr, [](HWND w) { TickOverwriteInTheOptions(w); }},
        {[&] { return StoredOverwrite(state); },
         [&](HWND w) {
             saved = contents();
             boxes.emplace();
             module->Tracks().LimitStoredSize(1); // even an empty list's count takes more
             SendMessage(Page(w), WM_COMMAND, kDvd, 0);
         }},
        {[&] { return !boxes->texts().empty(); }, [](HWND w) { SendMessage(Page(w), WM_COMMAND, kSvcd, 0); }},
        {[&] { return module->Profile().VideoFormat == tlxCompressProfile::FormatSVCD; },
         [](HWND w) { SendMessage(w, WM_CLOSE, 0, 0); }},
    });
    EXPECT_TRUE(app.RunMainWindow());
    EXPECT_EQ(script.done, 4) << LogLines(app);
    app.ExitInstance();
    ASSERT_TRUE(boxes);
    ASSERT_EQ(boxes->texts().size(), 1u) << testing::PrintToString(boxes->texts());
    EXPECT_EQ(boxes->texts()[0], "Your settings and lists cannot be saved in the folder " + ConfigFolder().string() +
                                     ": the conversion list is too large to be stored (more than 2 GB)\nFrom now on, "
                                     "changes are lost when the program ends.");
    EXPECT_EQ(tooLarge(), 1) << "the same cause is logged once, not at every tick";
    EXPECT_FALSE(saved.empty());
    EXPECT_EQ(contents(), saved);
}
