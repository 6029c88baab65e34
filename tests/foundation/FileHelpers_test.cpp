/*
 * Runs the file helpers on real files in a scratch folder: create, write, close, probe and
 * measure, then the program's own folder.
 */
#include "foundation/FileHelpers.h"

#include "foundation/xFilePath.h"

#include "TestStreams.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(FileHelpers, WriteMeasureAndProbe) {
    std::string dir = ScratchFolder("file_helpers");
    std::string path = dir + "\\out.bin";
    HANDLE f = FileCreateForWrite(path.c_str());
    ASSERT_NE(f, INVALID_HANDLE_VALUE);
    // Starts at a wrong value so that the 5 must come from the call.
    DWORD written = 99;
    EXPECT_TRUE(FileWrite(f, "hello", 5, &written));
    EXPECT_EQ(written, 5u);
    EXPECT_TRUE(FileClose(f));
    EXPECT_FALSE(FileClose(INVALID_HANDLE_VALUE));
    EXPECT_TRUE(FileExists(path.c_str()));
    EXPECT_FALSE(FileExists((dir + "\\missing").c_str()));

    ULONGLONG size = 77;
    EXPECT_EQ(FileSize64(path.c_str(), &size), 5);
    EXPECT_EQ(size, 5u);
    // Reading just the low 32 bits would give a size of 3 here.
    std::filesystem::resize_file(LinuxPath(path), (4ULL << 30) + 3); // low part 3, high part 1
    EXPECT_EQ(FileSize64(path.c_str(), &size), static_cast<LONGLONG>((4ULL << 30) + 3));
    EXPECT_EQ(size, (4ULL << 30) + 3);
    // A missing file returns -1 and leaves the caller's variable untouched.
    size = 77;
    EXPECT_EQ(FileSize64((dir + "\\missing").c_str(), &size), -1);
    EXPECT_EQ(size, 77u);

    EXPECT_EQ(FileCreateForWrite((dir + "\\no\\such\\x").c_str()), INVALID_HANDLE_VALUE);
}

TEST(FileHelpers, ModuleDirectoryIsTheProgramFolder) {
    char folder[1024];
    DWORD n = GetModuleDirectory(nullptr, folder, sizeof(folder));
    EXPECT_GT(n, 0u);
    EXPECT_STREQ(folder, ModulePath("", false));
    // A path too long for the buffer is cut to three characters and the terminating zero.
    char tiny[4];
    GetModuleDirectory(nullptr, tiny, sizeof(tiny));
    EXPECT_EQ(std::strlen(tiny), 3u);
}

} // namespace
