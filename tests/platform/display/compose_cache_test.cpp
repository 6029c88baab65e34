// The program's own folder for Xlib's compose cache: chosen only when the user has none, and used only
// while it is private.
#include "platform/display/ComposeCache.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <initializer_list>
#include <optional>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>
#include <vector>

namespace {

using tlx::display::ComposeCacheFolder;
using tlx::display::ComposeCacheForStart;

// Checks how the compose cache folder is chosen, and then how it is created and announced through
// XCOMPOSECACHE. The choice is tested with every setting passed as an argument, so that part
// depends on neither the environment nor the disk. The second test uses both: it points HOME at a
// temporary folder and lets ComposeCacheForStart work there for the length of a block. Environment
// saves the real variables beforehand and puts them back when the test ends.
TEST(ComposeCache, TheFolderIsTheProgramsOnlyWhereXlibHasNone) {
    struct Case {
        const char* composeCache;
        const char* home;
        const char* cacheHome;
        bool homeCacheExists;
        const char* want;
    } cases[] = {
        {nullptr, "/home/u", nullptr, false, "/home/u/.cache/prog/compose"},
        {"", "/home/u", "", false, "/home/u/.cache/prog/compose"},
        {nullptr, "/home/u", "/var/c", false, "/var/c/prog/compose"},
        {nullptr, "/home/u", "relative", false, "/home/u/.cache/prog/compose"}, // not an absolute path: ignored
        {"/mine", "/home/u", nullptr, false, ""},                               // the user's choice stands
        {nullptr, "/home/u", nullptr, true, ""},                                // Xlib's own folder exists
        {nullptr, nullptr, nullptr, false, ""},
        {nullptr, "relative", nullptr, false, ""},
    };
    // The name goes in as "Prog" and appears in the expected paths in lower case.
    for (const Case& c : cases)
        EXPECT_EQ(ComposeCacheFolder(c.composeCache, c.home, c.cacheHome, c.homeCacheExists, "Prog"), c.want)
            << (c.composeCache ? c.composeCache : "-") << " " << (c.home ? c.home : "-") << " "
            << (c.cacheHome ? c.cacheHome : "-");
}

// Restores the variables a test changes.
class Environment {
public:
    explicit Environment(std::initializer_list<const char*> names) {
        for (const char* n : names) {
            const char* v = std::getenv(n);
            // The value is copied because later setenv calls may invalidate getenv's pointer. An
            // unset variable is kept apart from an empty one, so it can be unset again.
            saved_.push_back({n, v ? std::optional<std::string>(v) : std::nullopt});
        }
    }
    // Runs even when a failed ASSERT leaves the test early.
    ~Environment() {
        for (auto& [n, v] : saved_)
            v ? setenv(n.c_str(), v->c_str(), 1) : unsetenv(n.c_str());
    }

private:
    std::vector<std::pair<std::string, std::optional<std::string>>> saved_;
};

TEST(ComposeCache, TheFolderIsMadePrivateAndSetOnlyForTheStart) {
    Environment keep({"HOME", "XDG_CACHE_HOME", "XCOMPOSECACHE"});
    // The process id keeps parallel runs apart, and the space checks that such paths work.
    const std::filesystem::path home =
        std::filesystem::temp_directory_path() / ("tlx compose " + std::to_string(getpid()));
    std::filesystem::create_directories(home);
    setenv("HOME", home.c_str(), 1);
    unsetenv("XDG_CACHE_HOME");
    unsetenv("XCOMPOSECACHE");
    {
        ComposeCacheForStart start("Prog");
        ASSERT_EQ(start.Folder(), (home / ".cache/prog/compose").string());
        EXPECT_STREQ(std::getenv("XCOMPOSECACHE"), start.Folder().c_str());
        struct stat st {};
        ASSERT_EQ(stat(start.Folder().c_str(), &st), 0);
        // The mask drops the file type bits; 0700 leaves access to the owner alone.
        EXPECT_EQ(st.st_mode & 0777, 0700u);
    }
    EXPECT_EQ(std::getenv("XCOMPOSECACHE"), nullptr) << "the environment is as it was after the start";

    // A folder others may enter is not used.
    chmod((home / ".cache/prog/compose").c_str(), 0755);
    {
        // The folder from the first block still exists, but 0755 now lets others in, so it is
        // passed over and the variable stays unset.
        ComposeCacheForStart start("Prog");
        EXPECT_EQ(start.Folder(), "");
        EXPECT_EQ(std::getenv("XCOMPOSECACHE"), nullptr);
    }
    std::filesystem::remove_all(home);
}

} // namespace
