/*
 * Converts paths between their Windows and Linux forms in both directions and compares the
 * results, and the last error where a conversion fails. Drive roots come from environment
 * variables or a default data folder, and Z: stands for the Linux root. The tests therefore change
 * the environment, and one the working folder, before they convert anything. That state belongs to
 * the whole process, so they must not run side by side in one process.
 */
#include "platform/win32/DrivePaths.h"
#include "platform/win32/UserPaths.h"
#include "platform/win32/WinError.h"
#include "TempFolder.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Points drive C: at a folder for one test.
class DriveC {
public:
    // The variable is removed at the end, not set back to an earlier value, so two of these must
    // not overlap.
    explicit DriveC(const std::string& folder) { setenv("TALVIX_DRIVE_C", folder.c_str(), 1); }
    ~DriveC() { unsetenv("TALVIX_DRIVE_C"); }
};

} // namespace

TEST(DrivePaths, WindowsToLinux) {
    TempFolder tmp;
    DriveC drive(tmp.path());
    mkdir((tmp.path() + "/Video").c_str(), 0755);
    struct Case {
        const char* windows;
        std::string native; // empty: fails
        DWORD error;
    };
    // Parts that exist take their spelling from the disk, so video becomes Video, while a.mpg,
    // which does not exist, stays as typed. The folder x need not exist for ".." to cancel it. A
    // bar makes a name invalid, but double quotes are kept.
    const Case cases[] = {
        {"C:\\", tmp.path(), 0},
        {"c:\\video\\a.mpg", tmp.path() + "/Video/a.mpg", 0},
        {"C:/Video/./x/../b.mpg", tmp.path() + "/Video/b.mpg", 0},
        {"C:\\..\\..\\etc\\passwd", tmp.path() + "/etc/passwd", 0}, // never above the drive's root
        {"\\\\?\\C:\\Video", tmp.path() + "/Video", 0},
        {"Z:\\usr\\bin", "/usr/bin", 0},
        {"/already/native", "/already/native", 0},
        {"/home/me/My Videos\\Movies\\VCD\\a.mpv", "/home/me/My Videos/Movies/VCD/a.mpv", 0},
        {"\\\\server\\share\\f", "", ERROR_BAD_NETPATH},
        {"Q:\\nothing", "", ERROR_PATH_NOT_FOUND},
        {"C:\\bad|name", "", ERROR_INVALID_NAME},
        {"C:\\Video\\say \"hi\".mpg", tmp.path() + "/Video/say \"hi\".mpg", 0},
        {"", "", ERROR_PATH_NOT_FOUND},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.windows);
        std::string out;
        BOOL ok = LinuxPathFromWindows(c.windows, out);
        EXPECT_EQ(ok != FALSE, !c.native.empty());
        if (ok) {
            EXPECT_EQ(out, c.native);
        } else {
            // The error column counts for failures only; the zeros in the other rows are not
            // compared.
            EXPECT_EQ(GetLastError(), c.error);
        }
    }
}

TEST(DrivePaths, LinuxToWindowsPicksTheLongestDrive) {
    TempFolder tmp;
    DriveC drive(tmp.path());
    EXPECT_EQ(WindowsPathFromLinux(tmp.path() + "/a/b.txt"), "C:\\a\\b.txt");
    EXPECT_EQ(WindowsPathFromLinux(tmp.path()), "C:\\");
    // A drive's root matches only whole folder names. The temporary folder's path with an x added
    // is its neighbour, not something inside C:, so it falls to Z:.
    EXPECT_EQ(WindowsPathFromLinux(tmp.path() + "x/y"), "Z:" + tmp.windows().substr(2) + "x\\y");
    EXPECT_EQ(WindowsPathFromLinux("/"), "Z:\\");
    EXPECT_EQ(WindowsPathFromLinux("/usr//lib/./x"), "Z:\\usr\\lib\\x");
}

// What the user types or a Linux program hands in is taken in Linux form and turned into the system's
// form once; what is shown to the user is the Linux form again.
TEST(DrivePaths, UserPathsTurnIntoTheSystemFormAndBack) {
    TempFolder tmp;
    DriveC drive(tmp.path());
    // Copied into a string, since the setenv below may invalidate the pointer getenv gave.
    const std::string home = getenv("HOME") ? getenv("HOME") : "/";
    setenv("HOME", "/home/me", 1);
    char cwd[4096];
    ASSERT_TRUE(getcwd(cwd, sizeof cwd));
    // The relative case "Clips/a.mpg" is taken from the working folder, which here is the root of
    // C:.
    ASSERT_EQ(chdir(tmp.path().c_str()), 0);
    struct Case {
        std::string typed, system, shown;
    };
    // Blanks around the text and a slash at its end are dropped, and ~ becomes HOME. A path
    // already in Windows form stays as it is, and empty text stays empty.
    const Case cases[] = {
        {"/home/me/Videos/My Converted Videos", "Z:\\home\\me\\Videos\\My Converted Videos",
         "/home/me/Videos/My Converted Videos"},
        {"  ~/Videos/ ", "Z:\\home\\me\\Videos", "/home/me/Videos"},
        {"~", "Z:\\home\\me", "/home/me"},
        {"Clips/a.mpg", "C:\\Clips\\a.mpg", tmp.path() + "/Clips/a.mpg"},
        {"C:\\Movies\\a.mpg", "C:\\Movies\\a.mpg", tmp.path() + "/Movies/a.mpg"},
        {"/", "Z:\\", "/"},
        {"", "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        const std::string system = SystemPathFromUser(c.typed);
        EXPECT_EQ(system, c.system);
        EXPECT_EQ(UserPathFromSystem(system), c.shown);
    }
    // On the way back a final separator is kept, and a drive that is not mapped leaves the text
    // unchanged.
    EXPECT_EQ(UserPathFromSystem("Z:\\home\\me\\Videos\\"), "/home/me/Videos/");
    EXPECT_EQ(UserPathFromSystem("Q:\\unmapped"), "Q:\\unmapped");
    EXPECT_EQ(chdir(cwd), 0);
    setenv("HOME", home.c_str(), 1);
}

TEST(DrivePaths, DataFolderIsDriveCAndMadeOnFirstUse) {
    TempFolder tmp;
    std::string old = getenv("XDG_DATA_HOME") ? getenv("XDG_DATA_HOME") : "";
    setenv("XDG_DATA_HOME", tmp.path().c_str(), 1);
    // Without this variable the root of C: is a folder under XDG_DATA_HOME.
    unsetenv("TALVIX_DRIVE_C");
    struct stat st;
    EXPECT_NE(stat((tmp.path() + "/talvix").c_str(), &st), 0);
    EXPECT_EQ(WindowsPathFromLinux(tmp.path() + "/talvix/x.ini"), "C:\\x.ini"); // naming it creates nothing
    EXPECT_NE(stat((tmp.path() + "/talvix").c_str(), &st), 0);
    std::string native;
    // This direction creates the root of C:, which the opposite one above did not.
    ASSERT_TRUE(LinuxPathFromWindows("C:\\Settings\\x.ini", native));
    EXPECT_EQ(native, tmp.path() + "/talvix/Settings/x.ini");
    EXPECT_EQ(stat((tmp.path() + "/talvix").c_str(), &st), 0);
    // Another letter mapped through the environment.
    setenv("TALVIX_DRIVE_D", (tmp.path() + "/").c_str(), 1);
    // The slash at the end of the mapping is not doubled in the result, and a small d finds drive
    // D.
    ASSERT_TRUE(LinuxPathFromWindows("d:\\talvix", native));
    EXPECT_EQ(native, tmp.path() + "/talvix");
    unsetenv("TALVIX_DRIVE_D");
    if (old.empty())
        unsetenv("XDG_DATA_HOME");
    else
        setenv("XDG_DATA_HOME", old.c_str(), 1);
}
