/*
 * Drives the burning library through its exported C functions and checks what lands on the disc,
 * in the return value and in the log. BurnLibrary looks the functions up by name; a test then
 * fills the options struct handed out by init and passes it to show. The target is a "stdio:"
 * pseudo-drive, which is an ordinary file, so a burn can be read back and compared without
 * hardware. Logging and drive access are set before the first burn, because show takes no
 * arguments for them. The Nero engine is only checked for being absent.
 */
#include "maker/libraries/Disquill.h"
#include "maker/libraries/NeroEngine.h"
#include "platform/win32/DrivePaths.h"
#include "platform/win32/Modules.h"
#include "tests/maker/libraries/MakerMedia.h"

#include <gmock/gmock.h>

#include <fstream>
#include <cstring>
#include <iterator>

using namespace makertest;
using testing::HasSubstr;

namespace {

// The library's entry points, looked up by name as the options' loader does; it stays loaded.
struct BurnLibrary {
    // Must stay the first member: initialisers run in declaration order, and each at() call below
    // reads module.
    HMODULE module = LoadLibrary("Disquill.dll");
    template <typename F> F at(const char* name) { return reinterpret_cast<F>(GetProcAddress(module, name)); }
    decltype(&InitOptions) init = at<decltype(&InitOptions)>("InitOptions");
    decltype(&GetInformations) informations = at<decltype(&GetInformations)>("GetInformations");
    decltype(&SetUseInternal) useInternal = at<decltype(&SetUseInternal)>("SetUseInternal");
    decltype(&SetLog) setLog = at<decltype(&SetLog)>("SetLog");
    decltype(&Show) show = at<decltype(&Show)>("Show");
    decltype(&GetVersion) version = at<decltype(&GetVersion)>("GetVersion");
};

std::string readAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

int logCalls = 0;
// The comma expression counts the call and then yields 0, whatever the count is.
int CountLog(const char*) {
    return ++logCalls, 0;
}

TEST(Disquill, ShowBurnsTheJobTheOptionsDescribeAndReportsTheOutcome) {
    BurnLibrary lib;
    ASSERT_NE(lib.module, nullptr);
    ASSERT_TRUE(lib.init && lib.informations && lib.useInternal && lib.setLog && lib.show && lib.version);
    const std::string image = (scratch() / "show image.iso").string();
    // 2048 * 40 = 81920 bytes, which is 40 whole data sectors, so the copy read back needs no
    // padding to match.
    std::ofstream(image, std::ios::binary) << std::string(2048 * 40, 'x');
    // The prefix "stdio:" is six characters long; substr(6) below cuts it off again to get the
    // plain file path.
    const std::string disc = "stdio:" + (scratch() / "show disc.img").string();
    const std::string logFile = (scratch() / "Burn.log").string();
    lib.setLog(1, logFile.c_str());
    lib.useInternal(1);

    DisquillOptions* options = nullptr;
    lib.init(&options);
    ASSERT_NE(options, nullptr);
    // The program hands over paths in its Windows form.
    const std::string windowsImage = WindowsPathFromLinux(image);
    // rfind with start position 0 can only match at the very beginning, so this is a "starts with"
    // check.
    ASSERT_EQ(windowsImage.rfind("Z:\\", 0), 0u) << windowsImage;
    options->mode = 0;
    // The struct holds bare char pointers into these strings, so windowsImage and disc must stay
    // alive and unchanged until show returns.
    options->file = const_cast<char*>(windowsImage.c_str());
    options->device = const_cast<char*>(disc.c_str());
    options->log = CountLog;
    logCalls = 0;
    EXPECT_EQ(lib.show(options), 0);
    EXPECT_EQ(readAll(disc.substr(6)), readAll(image));
    EXPECT_GT(logCalls, 0);
    EXPECT_THAT(readAll(logFile), HasSubstr("Burn finished"));
    EXPECT_THAT(readAll(logFile), HasSubstr("Internal drive access requested"));

    // Mode 1 takes the null-terminated list; a cue sheet cannot go to a pseudo-drive.
    lib.init(&options);
    const std::string listed = (scratch() / "listed file.txt").string();
    std::ofstream(listed) << "listed";
    // No count is passed along; the nullptr is what ends the list.
    char* files[] = {const_cast<char*>(listed.c_str()), nullptr};
    options->mode = 1;
    options->files = files;
    options->device = const_cast<char*>(disc.c_str());
    EXPECT_EQ(lib.show(options), 0);
    EXPECT_THAT(tool({"xorriso", "-indev", disc, "-ls", "/"}), HasSubstr("listed file.txt"));
    lib.init(&options);
    options->mode = 2;
    options->file = const_cast<char*>(image.c_str());
    options->device = const_cast<char*>(disc.c_str());
    EXPECT_EQ(lib.show(options), -1);
    EXPECT_EQ(lib.show(nullptr), -1);
    // No burner named and none found: a clear failure (only where no real burner exists, which
    // would otherwise be written to).
    DisquillInformation* information = nullptr;
    lib.informations(&information);
    if (information->count == 0) {
        lib.init(&options);
        // Only the file is set after this init. The expected message depends on init leaving no
        // device behind from the burns above.
        options->file = const_cast<char*>(image.c_str());
        EXPECT_EQ(lib.show(options), -1);
        EXPECT_THAT(readAll(logFile), HasSubstr("No burner chosen"));
    }
    // The module is never unloaded, so a log setting left on here would outlast this test.
    lib.setLog(0, nullptr);
}

TEST(Disquill, InformationAndVersionsFitTheCallersBuffers) {
    BurnLibrary lib;
    DisquillInformation* information = nullptr;
    lib.informations(&information);
    ASSERT_NE(information, nullptr);
    EXPECT_GE(information->count, 0);
    for (int i = 0; i < information->count; ++i)
        EXPECT_GT(std::strlen(information->devices[i]->name), 0u);

    // Eight bytes hold the seven letters of "libburn" and the terminator exactly. The '#' filling
    // ensures that a terminator found there was written by the call.
    char engine[8], library[200];
    std::memset(engine, '#', sizeof engine);
    lib.version(engine, sizeof engine, library, sizeof library);
    EXPECT_STREQ(engine, "libburn");
    EXPECT_THAT(library, HasSubstr("1.2.5"));
}

TEST(NeroEngine, IsNotInstalled) {
    EXPECT_EQ(maker::LoadNeroEngine(), nullptr);
    EXPECT_STREQ(maker::NeroNotInstalledText(), "Cannot open NeroAPI.DLL");
}

} // namespace
