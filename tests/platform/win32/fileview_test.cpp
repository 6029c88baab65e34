// Read-only views of files: a file cut while mapped reads as zero past the cut instead of ending
// the process, and every other SIGBUS goes to the handler that was there before.
#include "platform/win32/FileApi.h"
#include "TempFolder.h"

#include <gtest/gtest.h>

#include <csetjmp>
#include <csignal>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <string>
#include <sys/mman.h>
#include <unistd.h>
#include <vector>

namespace {

std::string WriteBytes(const TempFolder& folder, const char* name, const std::vector<char>& bytes) {
    const std::string path = folder.path() + "/" + name;
    std::ofstream(path, std::ios::binary).write(bytes.data(), std::streamsize(bytes.size()));
    return path;
}

HANDLE OpenForReading(const std::string& path) {
    return CreateFile(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                      OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
}

TEST(FileView, BytesCutOffWhileMappedReadAsZeroAndTheViewSaysSo) {
    TempFolder folder;
    const long page = sysconf(_SC_PAGESIZE);
    std::vector<char> bytes(size_t(6 * page + 123));
    for (size_t i = 0; i < bytes.size(); ++i)
        bytes[i] = char(1 + i % 250);
    const std::string path = WriteBytes(folder, "cut.bin", bytes);
    HANDLE file = OpenForReading(path);
    ASSERT_NE(file, INVALID_HANDLE_VALUE);
    ULONGLONG length = 0;
    const char* view = static_cast<const char*>(MapFileView(file, &length));
    ASSERT_NE(view, nullptr);
    ASSERT_EQ(length, bytes.size());
    EXPECT_EQ(view[0], bytes[0]);
    EXPECT_EQ(view[length - 1], bytes.back());
    EXPECT_FALSE(IsFileViewCut(view));

    std::filesystem::resize_file(path, size_t(2 * page + 10));  // as another program would
    EXPECT_EQ(view[2 * page + 9], bytes[size_t(2 * page + 9)]); // before the cut: the file's
    EXPECT_EQ(view[4 * page], 0);                               // past it: zero, not a fault
    EXPECT_EQ(view[length - 1], 0);
    EXPECT_TRUE(IsFileViewCut(view));
    EXPECT_EQ(view[0], bytes[0]);

    EXPECT_TRUE(UnmapFileView(view));
    EXPECT_FALSE(UnmapFileView(view));
    EXPECT_TRUE(CloseHandle(file));
}

TEST(FileView, NoViewOfAnEmptyFileOrAFolder) {
    TempFolder folder;
    HANDLE empty = OpenForReading(WriteBytes(folder, "empty.bin", {}));
    ASSERT_NE(empty, INVALID_HANDLE_VALUE);
    ULONGLONG length = 7;
    EXPECT_EQ(MapFileView(empty, &length), nullptr);
    EXPECT_EQ(length, 0u);
    EXPECT_EQ(GetLastError(), DWORD(ERROR_FILE_INVALID));
    CloseHandle(empty);
    HANDLE dir = CreateFile(folder.path().c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                            FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    ASSERT_NE(dir, INVALID_HANDLE_VALUE);
    EXPECT_EQ(MapFileView(dir, &length), nullptr);
    CloseHandle(dir);
}

sigjmp_buf g_escape;
volatile sig_atomic_t g_seen = 0;
volatile sig_atomic_t g_seenCode = 0;

void Recorder(int, siginfo_t* info, void*) {
    g_seen = g_seen + 1;
    g_seenCode = info ? info->si_code : 0;
    if (info && info->si_code == BUS_ADRERR)
        siglongjmp(g_escape, 1); // a fault repeats on return
}

// While a view is mapped, a SIGBUS of a mapping that is not a view, or one sent, reaches the
// handler installed before; once the last view is gone that handler is in place again.
TEST(FileView, OtherBusErrorsGoToTheHandlerBefore) {
    TempFolder folder;
    struct sigaction recorder = {}, before = {};
    recorder.sa_sigaction = Recorder;
    recorder.sa_flags = SA_SIGINFO;
    sigemptyset(&recorder.sa_mask);
    ASSERT_EQ(sigaction(SIGBUS, &recorder, &before), 0);

    const long page = sysconf(_SC_PAGESIZE);
    const std::string path = WriteBytes(folder, "one-page.bin", std::vector<char>(size_t(page), 'x'));
    HANDLE file = OpenForReading(path);
    ULONGLONG length = 0;
    const void* view = MapFileView(file, &length);
    ASSERT_NE(view, nullptr);

    g_seen = 0;
    raise(SIGBUS);
    EXPECT_EQ(g_seen, 1);
    EXPECT_LE(g_seenCode, 0);

    // A mapping of this test's own, two pages over a file of one: its second page faults.
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    void* own = mmap(nullptr, size_t(2 * page), PROT_READ, MAP_SHARED, fd, 0);
    close(fd);
    ASSERT_NE(own, MAP_FAILED);
    if (sigsetjmp(g_escape, 1) == 0)
        static_cast<void>(*static_cast<volatile const char*>(static_cast<char*>(own) + page));
    EXPECT_EQ(g_seen, 2);
    EXPECT_EQ(g_seenCode, BUS_ADRERR);
    munmap(own, size_t(2 * page));

    EXPECT_TRUE(UnmapFileView(view));
    CloseHandle(file);
    struct sigaction now = {};
    ASSERT_EQ(sigaction(SIGBUS, nullptr, &now), 0);
    EXPECT_TRUE((now.sa_flags & SA_SIGINFO) && now.sa_sigaction == Recorder);
    sigaction(SIGBUS, &before, nullptr);
}

} // namespace
