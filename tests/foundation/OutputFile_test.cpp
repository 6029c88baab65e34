#include "foundation/OutputFile.h"

#include "platform/win32/FileApi.h"

#include "TestStreams.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

namespace {

namespace fs = std::filesystem;

void WriteBytes(const std::string& path, const std::string& text) {
    PutFileBytes(path, Bytes(text.begin(), text.end()));
}

std::string ReadBytes(const std::string& path) {
    const Bytes bytes = FileBytes(path);
    return std::string(bytes.begin(), bytes.end());
}

// An output written through the handle that made its temporary file: the earlier file of the name
// stays as it was until the commit puts the new bytes in its place, and nothing else is left.
TEST(PendingOutput, WrittenThroughTheHandleThatMadeIt) {
    const std::string dir = ScratchFolder("pending_output");
    const std::string destination = dir + "\\out.bin";
    WriteBytes(destination, "earlier");
    PendingOutput output;
    DWORD error = 99;
    HANDLE file = INVALID_HANDLE_VALUE;
    ASSERT_TRUE(output.Begin(destination.c_str(), error, &file)) << error;
    ASSERT_NE(file, INVALID_HANDLE_VALUE);
    DWORD written = 0;
    ASSERT_TRUE(WriteFile(file, "new bytes", 9, &written, nullptr));
    EXPECT_EQ(ReadBytes(std::string(output.Temporary())), "new bytes");
    EXPECT_EQ(ReadBytes(destination), "earlier");
    ASSERT_TRUE(CloseHandle(file));
    ASSERT_TRUE(output.Commit(error)) << error;
    EXPECT_EQ(ReadBytes(destination), "new bytes");
    EXPECT_EQ(std::distance(fs::directory_iterator(LinuxPath(dir)), fs::directory_iterator()), 1);

    // Abandoned: the temporary file goes, the destination stays.
    ASSERT_TRUE(output.Begin(destination.c_str(), error, &file));
    ASSERT_TRUE(WriteFile(file, "lost", 4, &written, nullptr));
    ASSERT_TRUE(CloseHandle(file));
    output.Abandon();
    EXPECT_EQ(ReadBytes(destination), "new bytes");
    EXPECT_EQ(std::distance(fs::directory_iterator(LinuxPath(dir)), fs::directory_iterator()), 1);
}

// A device is written in place: no temporary file and no handle, the caller opens it.
TEST(PendingOutput, DeviceHasNoTemporaryHandle) {
    PendingOutput output;
    DWORD error = 0;
    HANDLE file = nullptr;
    ASSERT_TRUE(output.Begin("/dev/null", error, &file));
    EXPECT_EQ(file, INVALID_HANDLE_VALUE);
    EXPECT_EQ(std::string(output.Temporary()), "/dev/null");
}

// Truncating a file to nothing on open applies to one that has bytes; an empty one opens as it is.
TEST(PendingOutput, CreateAlwaysStillEmptiesAFileWithBytes) {
    const std::string dir = ScratchFolder("pending_output_create");
    const std::string path = dir + "\\file.bin";
    for (const char* before : {"", "old content"}) {
        WriteBytes(path, before);
        HANDLE file = CreateFile(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr, CREATE_ALWAYS,
                                 FILE_ATTRIBUTE_NORMAL, nullptr);
        ASSERT_NE(file, INVALID_HANDLE_VALUE);
        DWORD written = 0;
        ASSERT_TRUE(WriteFile(file, "ab", 2, &written, nullptr));
        ASSERT_TRUE(CloseHandle(file));
        EXPECT_EQ(ReadBytes(path), "ab");
    }
}

} // namespace
