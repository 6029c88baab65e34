#include "foundation/OutputFile.h"

#include "platform/win32/FileApi.h"

#include "TestStreams.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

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

// Over an existing output the earlier file is moved aside, not renamed over: a link at the
// destination is replaced, never written through, and links planted at the names the earlier file
// may take aside are neither followed nor replaced.
TEST(PendingOutput, OverAnEarlierFileNothingIsFollowedAndNothingIsLeft) {
    const std::string dir = ScratchFolder("pending_output_aside");
    const fs::path folder = LinuxPath(dir);
    const std::string victim = ScratchFolder("pending_output_victim") + "\\victim.txt";
    WriteBytes(victim, "mine");
    const std::string destination = dir + "\\out.bin";
    fs::create_symlink(LinuxPath(victim), LinuxPath(destination));
    PendingOutput output;
    DWORD error = 0;
    HANDLE file = INVALID_HANDLE_VALUE;
    ASSERT_TRUE(output.Begin(destination.c_str(), error, &file)) << error;
    unsigned long pid = 0;
    unsigned next = 0;
    ASSERT_EQ(std::sscanf(fs::path(LinuxPath(std::string(output.Temporary()))).filename().c_str(), ".tlx-%lu-%u.part",
                          &pid, &next),
              2);
    for (unsigned n = next + 1; n <= next + 5; ++n)
        fs::create_symlink(LinuxPath(victim),
                           folder / (".tlx-" + std::to_string(pid) + "-" + std::to_string(n) + ".old-out.bin"));
    DWORD written = 0;
    ASSERT_TRUE(WriteFile(file, "new", 3, &written, nullptr));
    ASSERT_TRUE(CloseHandle(file));
    ASSERT_TRUE(output.Commit(error)) << error;
    EXPECT_EQ(ReadBytes(destination), "new");
    EXPECT_FALSE(fs::is_symlink(LinuxPath(destination)));
    EXPECT_EQ(ReadBytes(victim), "mine");
    int files = 0, links = 0;
    for (const auto& entry : fs::directory_iterator(folder))
        ++(entry.is_symlink() ? links : files);
    EXPECT_EQ(files, 1) << "the earlier file (the link) is gone, only the output is left";
    EXPECT_EQ(links, 5) << "the planted links stay as they were";
}

// Over a large earlier file the commit leaves only the output, and the earlier file's freeing (a
// second for a gigabyte on some disks) to another process: this one keeps no reference to it, so
// neither the job nor the program's end waits for it.
TEST(PendingOutput, OverALargeEarlierFileItsFreeingIsNotTheJobs) {
    const std::string dir = ScratchFolder("pending_output_large");
    const fs::path folder = LinuxPath(dir);
    const std::string destination = dir + "\\film.mpg";
    WriteBytes(destination, std::string(9 << 20, 'e'));
    PendingOutput output;
    DWORD error = 0;
    HANDLE file = INVALID_HANDLE_VALUE;
    ASSERT_TRUE(output.Begin(destination.c_str(), error, &file)) << error;
    DWORD written = 0;
    ASSERT_TRUE(WriteFile(file, "new", 3, &written, nullptr));
    ASSERT_TRUE(CloseHandle(file));
    ASSERT_TRUE(output.Commit(error)) << error;
    EXPECT_EQ(ReadBytes(destination), "new");
    EXPECT_EQ(std::distance(fs::directory_iterator(folder), fs::directory_iterator()), 1);
    for (const auto& fd : fs::directory_iterator("/proc/self/fd")) {
        std::error_code unread;
        EXPECT_NE(fs::read_symlink(fd.path(), unread).parent_path(), folder) << "a file of the folder is still held";
    }
}

// A replacement that cannot be made leaves the earlier file whole under its name.
TEST(ReplaceWithTemporary, AFailedStepLeavesTheEarlierFileInPlace) {
    const std::string dir = ScratchFolder("replace_failures");
    const fs::path folder = LinuxPath(dir);
    const std::string destination = dir + "\\film.mpg", temporary = dir + "\\.tlx-1-1.part";
    const auto files = [&] {
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(folder))
            names.push_back(entry.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    };
    struct Case {
        const char* what;
        std::function<void()> arrange, tidy;
        DWORD error;
    };
    HANDLE held = INVALID_HANDLE_VALUE;
    const Case cases[] = {
        // The new file went missing after the earlier one was moved aside: it comes back.
        {"no new file", [&] { fs::remove(LinuxPath(temporary)); }, [] {}, ERROR_FILE_NOT_FOUND},
        // The earlier file is open where it may not be moved: nothing moves.
        {"held open",
         [&] {
             held = CreateFile(destination.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                               FILE_ATTRIBUTE_NORMAL, nullptr);
             ASSERT_NE(held, INVALID_HANDLE_VALUE);
         },
         [&] { CloseHandle(held); }, ERROR_SHARING_VIOLATION},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove_all(folder);
        fs::create_directories(folder);
        WriteBytes(destination, "earlier");
        WriteBytes(temporary, "new");
        c.arrange();
        DWORD error = 0;
        EXPECT_FALSE(ReplaceWithTemporary(temporary.c_str(), destination.c_str(), error));
        EXPECT_EQ(error, c.error);
        c.tidy();
        EXPECT_EQ(ReadBytes(destination), "earlier");
        fs::remove(LinuxPath(temporary));
        EXPECT_EQ(files(), std::vector<std::string>{"film.mpg"});
    }
    // A folder is never replaced by a file.
    fs::create_directory(LinuxPath(dir + "\\folder"));
    WriteBytes(temporary, "new");
    DWORD error = 0;
    EXPECT_FALSE(ReplaceWithTemporary(temporary.c_str(), (dir + "\\folder").c_str(), error));
    EXPECT_EQ(error, static_cast<DWORD>(ERROR_ACCESS_DENIED));
    EXPECT_TRUE(fs::is_directory(LinuxPath(dir + "\\folder")));
    EXPECT_EQ(ReadBytes(temporary), "new");
}

// A start clears what runs that are over left: their temporary files go, and an earlier file one
// of them had moved aside goes back to its name when no output took it, and is removed otherwise.
// Files of a running process and names of other forms stay.
TEST(SweepAbandonedTemporaries, RestoresOrRemovesWhatEndedRunsLeft) {
    const std::string dir = ScratchFolder("sweep_aside");
    const fs::path folder = LinuxPath(dir);
    const pid_t child = fork();
    if (child == 0)
        _exit(0);
    ASSERT_GT(child, 0);
    waitpid(child, nullptr, 0);
    const std::string dead = ".tlx-" + std::to_string(child) + "-", alive = ".tlx-" + std::to_string(getppid()) + "-";
    struct Entry {
        std::string name, bytes;
    };
    const std::vector<Entry> before{
        {dead + "1.old-a.mpg", "earlier a"}, // the run ended before its output took the name
        {dead + "2.old-b.mpg", "earlier b"}, // the output took the name
        {"b.mpg", "new b"},
        {dead + "3.old", "earlier, name too long to keep"},
        {dead + "4.part", "half a film"},
        {alive + "5.old-c.mpg", "a running process's"},
        {dead + "6.oldies", "not of our form"},
        {dead + "7.part.mpg", "not of our form"},
    };
    for (const Entry& e : before)
        std::ofstream(folder / e.name) << e.bytes;
    EXPECT_EQ(SweepAbandonedTemporaries(dir.c_str()), 4);
    std::map<std::string, std::string> after;
    for (const auto& entry : fs::directory_iterator(folder))
        after[entry.path().filename().string()] = ReadBytes(dir + "\\" + entry.path().filename().string());
    const std::map<std::string, std::string> expected{{"a.mpg", "earlier a"},
                                                      {"b.mpg", "new b"},
                                                      {alive + "5.old-c.mpg", "a running process's"},
                                                      {dead + "6.oldies", "not of our form"},
                                                      {dead + "7.part.mpg", "not of our form"}};
    EXPECT_EQ(after, expected);
}
