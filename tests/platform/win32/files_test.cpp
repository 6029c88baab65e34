/*
 * Exercises the Windows file calls on real Linux files: opening and sharing, positions, reads and
 * writes, searches, folders, copies, temporary names, and deletes whose freeing is left to another
 * process. Plain Linux calls prepare and inspect the folder while handles do the work, so each
 * side checks the other. Failures are told apart by GetLastError, which has to be read before a
 * later call can replace it. Some tests change state of the whole process, such as the file size
 * limit, a signal's action, the working folder or the adoption of orphans, and put it back before
 * they end.
 */
#include "platform/win32/FileApi.h"
#include "TempFolder.h"
#include "tests/support/WaitUntil.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <iterator>
#include <string>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

// Creates the file or empties an existing one. The stream is a temporary, so it is flushed and
// closed when the statement ends and the text is in the file on return.
void WriteText(const std::string& path, const std::string& text) {
    std::ofstream(path, std::ios::binary) << text;
}

// Reads on from the handle's current position in pieces of up to 64 bytes. A read that succeeds
// with nothing got is the end of the file; a failed read also ends the loop, so the caller then
// sees only the text read so far.
std::string ReadAllFrom(HANDLE file) {
    std::string out;
    char buffer[64];
    DWORD got = 0;
    while (ReadFile(file, buffer, sizeof buffer, &got, nullptr) && got > 0)
        out.append(buffer, got);
    return out;
}

} // namespace

TEST(Files, OpensNameDifferingInLetterCase) {
    TempFolder tmp;
    mkdir((tmp.path() + "/VIDEO_TS").c_str(), 0755);
    WriteText(tmp.path() + "/VIDEO_TS/vts_01_0.ifo", "DVDVIDEO-VTS");
    // Both the folder and the file differ in case from the disk, so each part of the path has to
    // be matched for itself.
    std::string name = tmp.windows() + "\\video_ts\\VTS_01_0.IFO";
    HANDLE file =
        CreateFile(name.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(file, INVALID_HANDLE_VALUE);
    EXPECT_EQ(ReadAllFrom(file), "DVDVIDEO-VTS");
    EXPECT_TRUE(CloseHandle(file));

    // The exact name wins over a case variant.
    WriteText(tmp.path() + "/VIDEO_TS/VTS_01_0.IFO", "exact");
    // Both spellings of the file now exist, while the folder must still be found through its case
    // variant.
    file = CreateFile(name.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(file, INVALID_HANDLE_VALUE);
    EXPECT_EQ(ReadAllFrom(file), "exact");
    CloseHandle(file);
}

TEST(Files, PositionsPastFourGiBOnSparseFile) {
    TempFolder tmp;
    std::string native = tmp.path() + "/big.bin";
    int fd = open(native.c_str(), O_CREAT | O_WRONLY, 0644);
    ASSERT_GE(fd, 0);
    // This gives a file of 5 GiB without writing data, so it takes hardly any disk space.
    ASSERT_EQ(ftruncate(fd, 5LL << 30), 0);
    close(fd);
    std::string name = tmp.windows() + "\\big.bin";
    HANDLE file = CreateFile(name.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(file, INVALID_HANDLE_VALUE);

    LARGE_INTEGER size;
    ASSERT_TRUE(GetFileSizeEx(file, &size));
    EXPECT_EQ(size.QuadPart, 5LL << 30);
    DWORD high = 0;
    // 5 GiB is one times 4 GiB plus 1 GiB, so the high part is 1 and the low part is 1 << 30.
    EXPECT_EQ(GetFileSize(file, &high), 1u << 30);
    EXPECT_EQ(high, 1u);

    LARGE_INTEGER at, now;
    // A position cut to 32 bits would land at 123 instead.
    at.QuadPart = (4LL << 30) + 123;
    ASSERT_TRUE(SetFilePointerEx(file, at, &now, FILE_BEGIN));
    EXPECT_EQ(now.QuadPart, at.QuadPart);
    DWORD written = 0;
    ASSERT_TRUE(WriteFile(file, "far", 3, &written, nullptr));
    EXPECT_EQ(written, 3u);

    // Back from the end by a negative distance, through the 32-bit call with its high part.
    LONG moveHigh = -1;
    // From the end at 5 GiB back to 4 GiB + 123 is a distance of 1 GiB - 123. Its negative fits in
    // 32 bits, so the high part holds only the sign, -1.
    LONG back = static_cast<LONG>(-((1LL << 30) - 123));
    DWORD low = SetFilePointer(file, back, &moveHigh, FILE_END);
    // With a high part given, the value that marks a failure can also be a valid low half, so only
    // the last error settles it.
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(NO_ERROR));
    // The call has replaced moveHigh with the high half of the new position: 1 here, with 123 as
    // the low half.
    EXPECT_EQ((static_cast<LONGLONG>(moveHigh) << 32) | low, at.QuadPart);
    char buffer[3] = {};
    DWORD got = 0;
    ASSERT_TRUE(ReadFile(file, buffer, 3, &got, nullptr));
    EXPECT_EQ(std::string(buffer, got), "far");

    // Without a high part a position past 4 GiB cannot be answered: refused, position kept.
    EXPECT_EQ(SetFilePointer(file, 0, nullptr, FILE_END), INVALID_SET_FILE_POINTER);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
    // Moving by zero from the current position asks where the handle stands. It is 3 bytes past
    // the start of "far" because of the read, so the refused move changed nothing.
    LARGE_INTEGER zero{}, kept;
    ASSERT_TRUE(SetFilePointerEx(file, zero, &kept, FILE_CURRENT));
    EXPECT_EQ(kept.QuadPart, at.QuadPart + 3);

    // Before the start: ERROR_NEGATIVE_SEEK.
    LARGE_INTEGER before;
    before.QuadPart = -1;
    EXPECT_FALSE(SetFilePointerEx(file, before, nullptr, FILE_BEGIN));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_NEGATIVE_SEEK));
    CloseHandle(file);
}

TEST(Files, DispositionsAndTheirLastErrors) {
    TempFolder tmp;
    std::string name = tmp.windows() + "\\d.txt";
    struct Case {
        DWORD disposition;
        bool exists;
        bool opens;
        DWORD error;
        const char* contentAfter; // nullptr: file absent afterwards
    };
    // An open that succeeds can still leave an error: CREATE_ALWAYS and OPEN_ALWAYS give
    // ERROR_ALREADY_EXISTS together with a good handle when the file was there. The content
    // afterwards tells them apart, empty for the first and "old" for the second.
    const Case cases[] = {
        {CREATE_NEW, false, true, ERROR_SUCCESS, ""},
        {CREATE_NEW, true, false, ERROR_FILE_EXISTS, "old"},
        {CREATE_ALWAYS, false, true, ERROR_SUCCESS, ""},
        {CREATE_ALWAYS, true, true, ERROR_ALREADY_EXISTS, ""},
        {OPEN_EXISTING, false, false, ERROR_FILE_NOT_FOUND, nullptr},
        {OPEN_EXISTING, true, true, ERROR_SUCCESS, "old"},
        {OPEN_ALWAYS, false, true, ERROR_SUCCESS, ""},
        {OPEN_ALWAYS, true, true, ERROR_ALREADY_EXISTS, "old"},
        {TRUNCATE_EXISTING, false, false, ERROR_FILE_NOT_FOUND, nullptr},
        {TRUNCATE_EXISTING, true, true, ERROR_SUCCESS, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "disposition " << c.disposition << " exists " << c.exists);
        // Each case starts without the file. Where the case before left none, this fails, and that
        // does not matter.
        unlink((tmp.path() + "/d.txt").c_str());
        if (c.exists)
            WriteText(tmp.path() + "/d.txt", "old");
        HANDLE file = CreateFile(name.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, c.disposition, 0, nullptr);
        EXPECT_EQ(file != INVALID_HANDLE_VALUE, c.opens);
        // Checked for successful opens too, and before CloseHandle could change it.
        EXPECT_EQ(GetLastError(), c.error);
        if (file != INVALID_HANDLE_VALUE)
            CloseHandle(file);
        // Read back by plain means after the handle is closed. The stream is not good when the
        // file could not be opened, which here stands for an absent file.
        std::ifstream in(tmp.path() + "/d.txt");
        EXPECT_EQ(in.good(), c.contentAfter != nullptr);
        if (c.contentAfter) {
            EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), c.contentAfter);
        }
    }
    // Wildcards name no file.
    EXPECT_EQ(CreateFile((tmp.windows() + "\\a*.txt").c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr),
              INVALID_HANDLE_VALUE);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_NAME));
    // A missing folder is a missing path, not a missing file.
    std::string deep = tmp.windows() + "\\nowhere\\x.txt";
    EXPECT_EQ(CreateFile(deep.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr), INVALID_HANDLE_VALUE);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_PATH_NOT_FOUND));
    EXPECT_EQ(CreateFile(deep.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr), INVALID_HANDLE_VALUE);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_PATH_NOT_FOUND));
    // A device is created "always" without being cut: it opens, and its writes go where it sends them.
    HANDLE device =
        CreateFile("/dev/null", GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, CREATE_ALWAYS, 0, nullptr);
    ASSERT_NE(device, INVALID_HANDLE_VALUE);
    DWORD written = 0;
    EXPECT_TRUE(WriteFile(device, "abc", 3, &written, nullptr));
    EXPECT_EQ(written, 3u);
    CloseHandle(device);
    // Opened for its attributes only, a pipe without a writer answers at once (opening it to read
    // would wait for one) and tells what it is; so does a device.
    const std::string fifo = tmp.path() + "/pipe";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    // Inside this loop name hides the Windows-form name above; these are Linux paths, which
    // CreateFile takes as they are.
    for (auto [name, type] : {std::pair{fifo, FILE_TYPE_PIPE}, std::pair{std::string("/dev/null"), FILE_TYPE_CHAR}}) {
        HANDLE looked =
            CreateFile(name.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0, nullptr);
        ASSERT_NE(looked, INVALID_HANDLE_VALUE) << name;
        EXPECT_EQ(GetFileType(looked), DWORD(type)) << name;
        char byte = 0;
        // Access 0 does not include reading, so the read must be refused on the pipe and on the
        // device alike.
        EXPECT_FALSE(ReadFile(looked, &byte, 1, &written, nullptr)) << name;
        CloseHandle(looked);
    }
}

TEST(Files, ShareModesAreEnforcedAmongHandles) {
    TempFolder tmp;
    std::string name = tmp.windows() + "\\s.bin";
    // Despite its name this handle also writes, and it lets others only read. A newcomer must
    // therefore share writing and must not ask to write itself.
    HANDLE reader =
        CreateFile(name.c_str(), GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ, nullptr, CREATE_ALWAYS, 0, nullptr);
    ASSERT_NE(reader, INVALID_HANDLE_VALUE);
    // A second reader is allowed only when it lets the first one keep writing.
    HANDLE second = CreateFile(name.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    // Sharing is checked in both directions: the access asked for is allowed here, but this open
    // does not share the writing that the first handle already has.
    EXPECT_EQ(second, INVALID_HANDLE_VALUE);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_SHARING_VIOLATION));
    second =
        CreateFile(name.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0, nullptr);
    EXPECT_NE(second, INVALID_HANDLE_VALUE);
    // A writer is refused: the first handle does not share writing. CREATE_ALWAYS must not cut the file.
    DWORD written = 0;
    // These four bytes show whether the refused CREATE_ALWAYS cut the file. The sharing check has
    // to come before the cut, or the size below would be 0.
    WriteFile(reader, "keep", 4, &written, nullptr);
    EXPECT_EQ(
        CreateFile(name.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, CREATE_ALWAYS, 0, nullptr),
        INVALID_HANDLE_VALUE);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_SHARING_VIOLATION));
    LARGE_INTEGER size;
    ASSERT_TRUE(GetFileSizeEx(reader, &size));
    EXPECT_EQ(size.QuadPart, 4);
    // Deleting a file open without FILE_SHARE_DELETE fails and keeps it.
    EXPECT_FALSE(DeleteFile(name.c_str()));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_SHARING_VIOLATION));
    CloseHandle(second);
    CloseHandle(reader);
    // The same call that was refused above succeeds once both handles are closed.
    EXPECT_TRUE(DeleteFile(name.c_str()));
    // A closed handle is refused, not closed a second time. No CreateFile comes in between that
    // could give the same value out again.
    EXPECT_FALSE(CloseHandle(reader));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
}

TEST(Files, ExclusiveOpensRacingFromThreadsAdmitOneHolderAtATime) {
    TempFolder tmp;
    WriteText(tmp.path() + "/race.bin", "x");
    std::string name = tmp.windows() + "\\race.bin";
    std::atomic<int> holders{0}, opened{0};
    // Set for two holders at once and also for an unexpected error. The threads only set it, and
    // the test looks at it after joining them.
    std::atomic<bool> overlapped{false};
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&] {
            // With share mode 0 a refusal is normal while another thread holds the file, so that
            // turn is simply skipped.
            for (int i = 0; i < 200; ++i) {
                HANDLE file =
                    CreateFile(name.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
                if (file == INVALID_HANDLE_VALUE) {
                    if (GetLastError() != ERROR_SHARING_VIOLATION)
                        overlapped = true; // no other failure is expected here
                    continue;
                }
                // fetch_add returns the count before the addition, so anything but 0 means that
                // another thread holds the file too.
                if (holders.fetch_add(1) != 0)
                    overlapped = true;
                ++opened;
                // Giving up the processor while the handle is open makes it likelier that other
                // threads try just then.
                std::this_thread::yield();
                // The count goes down before the handle closes. The other way round, another
                // thread could open the file in between, still find 1 and report an overlap that
                // never was.
                holders.fetch_sub(1);
                CloseHandle(file);
            }
        });
    for (std::thread& thread : threads)
        thread.join();
    EXPECT_FALSE(overlapped.load());
    // Without this the test would also pass if no open had ever succeeded.
    EXPECT_GT(opened.load(), 0);
}

TEST(Files, ReadWriteAccessAndEndOfFile) {
    TempFolder tmp;
    std::string name = tmp.windows() + "\\rw.bin";
    HANDLE file = CreateFile(name.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    ASSERT_NE(file, INVALID_HANDLE_VALUE);
    DWORD n = 0;
    ASSERT_TRUE(WriteFile(file, "0123456789", 10, &n, nullptr));
    char buffer[4];
    EXPECT_FALSE(ReadFile(file, buffer, 4, &n, nullptr));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED));
    // SetEndOfFile cuts at the handle's position, so moving to 4 first shortens the ten bytes to
    // "0123".
    EXPECT_EQ(SetFilePointer(file, 4, nullptr, FILE_BEGIN), 4u);
    ASSERT_TRUE(SetEndOfFile(file));
    ASSERT_TRUE(FlushFileBuffers(file));
    CloseHandle(file);

    file = CreateFile(name.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(file, INVALID_HANDLE_VALUE);
    EXPECT_EQ(ReadAllFrom(file), "0123");
    // At the end a read succeeds with nothing read.
    n = 99;
    // n was set to 99 beforehand, so the 0 checked next must come from the call.
    EXPECT_TRUE(ReadFile(file, buffer, 4, &n, nullptr));
    EXPECT_EQ(n, 0u);
    EXPECT_FALSE(WriteFile(file, "x", 1, &n, nullptr));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED));
    BY_HANDLE_FILE_INFORMATION info;
    ASSERT_TRUE(GetFileInformationByHandle(file, &info));
    EXPECT_EQ(info.nFileSizeLow, 4u);
    // A file without special attributes reports FILE_ATTRIBUTE_NORMAL, not 0.
    EXPECT_EQ(info.dwFileAttributes, static_cast<DWORD>(FILE_ATTRIBUTE_NORMAL));
    CloseHandle(file);

    // Delete-on-close removes the file with its last handle.
    file = CreateFile(name.c_str(), GENERIC_READ, FILE_SHARE_DELETE, nullptr, OPEN_EXISTING, FILE_FLAG_DELETE_ON_CLOSE,
                      nullptr);
    ASSERT_NE(file, INVALID_HANDLE_VALUE);
    CloseHandle(file);
    EXPECT_EQ(GetFileAttributes(name.c_str()), INVALID_FILE_ATTRIBUTES);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
}

// A gathered write puts its ranges one after the other, however many there are (more than one
// transfer of the system takes), at the handle's position or at a given offset; a write that stops
// part of the way reports the bytes it wrote.
TEST(Files, GatheredWriteOfManyRanges) {
    TempFolder tmp;
    const std::string name = tmp.windows() + "\\gathered.bin";
    std::string bytes;
    // Each piece repeats one letter and the letter changes from piece to piece, so a range that is
    // lost or out of place shows in the comparison.
    for (int i = 0; bytes.size() < 20000; ++i)
        bytes += std::string(size_t(i % 8), char('a' + i % 26)); // lengths 0 to 7
    std::vector<FILE_BYTE_RANGE> ranges;
    // Cuts the text back into the same lengths. The step adds i % 8 before it raises i, so it
    // moves past the range just added; min keeps the last range within the text. Empty ranges are
    // part of the list on purpose of the check, as every eighth length is 0.
    for (size_t at = 0, i = 0; at < bytes.size(); at += i % 8, ++i)
        ranges.push_back({bytes.data() + at, DWORD(std::min(i % 8, bytes.size() - at))});
    // Eight ranges hold 0 + 1 + ... + 7 = 28 bytes, so the text comes to 20002 bytes in 5717
    // ranges.
    ASSERT_GT(ranges.size(), 3000u);

    HANDLE file = CreateFile(name.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    ASSERT_NE(file, INVALID_HANDLE_VALUE);
    DWORD n = 0;
    ASSERT_TRUE(WriteFile(file, "head:", 5, &n, nullptr));
    ASSERT_TRUE(WriteFileRanges(file, ranges.data(), DWORD(ranges.size()), &n, nullptr));
    EXPECT_EQ(n, bytes.size());
    OVERLAPPED at{};
    // This offset is used in place of the handle's position: X, the empty range and YZ land on
    // bytes 2 to 4 and turn "head:" into "heXYZ".
    at.Offset = 2;
    const FILE_BYTE_RANGE over[] = {{"X", 1}, {"", 0}, {"YZ", 2}};
    ASSERT_TRUE(WriteFileRanges(file, over, 3, &n, &at));
    EXPECT_EQ(n, 3u);
    // Refused without a write: a range without bytes, a handle not open for writing.
    const FILE_BYTE_RANGE missing[] = {{"ok", 2}, {nullptr, 1}};
    // The first range is good but must not be written either, so all ranges have to be checked
    // before any byte goes out. The text read back below contains no "ok".
    EXPECT_FALSE(WriteFileRanges(file, missing, 2, &n, nullptr));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
    EXPECT_EQ(n, 0u);
    SetFilePointer(file, 0, nullptr, FILE_BEGIN);
    EXPECT_EQ(ReadAllFrom(file), "heXYZ" + bytes);
    CloseHandle(file);
    file = CreateFile(name.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    EXPECT_FALSE(WriteFileRanges(file, over, 3, &n, nullptr));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED));
    CloseHandle(file);

    // A file that may grow only so far: the write stops inside a range and says how far it came.
    rlimit before{};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &before), 0);
    // By default SIGXFSZ ends the process when a write passes the limit. While it is ignored, the
    // write fails with an error that the call can report.
    void (*previous)(int) = signal(SIGXFSZ, SIG_IGN);
    rlimit small = before;
    // Only the soft limit is lowered, so it may be raised again without special rights. The first
    // 357 groups of 28 bytes make 9996, and the lengths 0, 1 and 2 bring that to 9999. The next
    // range has 3 bytes, of which 2 fit below 10001, so the write stops inside it.
    small.rlim_cur = 10001;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    file = CreateFile(name.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    const BOOL ok = WriteFileRanges(file, ranges.data(), DWORD(ranges.size()), &n, nullptr);
    // Kept at once, because the calls that follow could change it. The limit and the signal are
    // put back before anything is checked, so that they do not touch the rest of the program.
    const DWORD error = GetLastError();
    CloseHandle(file);
    setrlimit(RLIMIT_FSIZE, &before);
    signal(SIGXFSZ, previous);
    EXPECT_FALSE(ok);
    EXPECT_EQ(error, static_cast<DWORD>(ERROR_FILE_TOO_LARGE));
    EXPECT_EQ(n, 10001u);
    file = CreateFile(name.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    EXPECT_EQ(ReadAllFrom(file), bytes.substr(0, 10001));
    CloseHandle(file);
}

TEST(Files, FindWithWildcardsAndDotRules) {
    TempFolder tmp;
    for (const char* f : {"a.MPG", "b.mpg", "c.txt", "noext", "mpg"})
        WriteText(tmp.path() + "/" + f, "x");
    mkdir((tmp.path() + "/Sub").c_str(), 0755);
    // Returns the names found as one text, each followed by a blank, or by a slash and a blank for
    // a folder. If the search cannot start, the last error comes back in angle brackets: <2> means
    // file not found and <3> path not found.
    auto list = [&](const std::string& pattern) {
        std::string names;
        WIN32_FIND_DATA data;
        HANDLE find = FindFirstFile((tmp.windows() + "\\" + pattern).c_str(), &data);
        if (find == INVALID_HANDLE_VALUE)
            return std::string("<") + std::to_string(GetLastError()) + ">";
        // FindFirstFile has already filled in the first match, so its name is taken before the
        // next one is asked for.
        do
            names += std::string(data.cFileName) + ((data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) ? "/ " : " ");
        while (FindNextFile(find, &data));
        // FindNextFile also returns false on a real failure; this error says that the list simply
        // ran out. It is read before FindClose can replace it.
        EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_NO_MORE_FILES));
        EXPECT_TRUE(FindClose(find));
        return names;
    };
    // Letter case does not matter, but the file named just "mpg" has no dot and so does not match.
    EXPECT_EQ(list("*.mpg"), "a.MPG b.mpg ");
    // The dot entries come first and the rest is sorted without regard to letter case, which puts
    // Sub after noext.
    EXPECT_EQ(list("*"), "./ ../ a.MPG b.mpg c.txt mpg noext Sub/ ");
    // "*.*" also takes names without a dot, while "*." below takes only names without an
    // extension.
    EXPECT_EQ(list("*.*"), "./ ../ a.MPG b.mpg c.txt mpg noext Sub/ ");
    EXPECT_EQ(list("*."), "./ ../ mpg noext Sub/ ");
    EXPECT_EQ(list("?.txt"), "c.txt ");
    // A pattern without wildcards finds the one name and gives it back as it is spelled on disk.
    EXPECT_EQ(list("SUB"), "Sub/ ");
    EXPECT_EQ(list("*.vob"), "<2>");
    EXPECT_EQ(list("missing\\*"), "<3>");
    WIN32_FIND_DATA data;
    EXPECT_EQ(FindFirstFile((tmp.windows() + "\\c.txt").c_str(), &data) != INVALID_HANDLE_VALUE, true);
    EXPECT_EQ(data.nFileSizeLow, 1u);
}

TEST(Files, FoldersMoveCopyAndAttributes) {
    TempFolder tmp;
    std::string dir = tmp.windows() + "\\Out";
    ASSERT_TRUE(CreateDirectory(dir.c_str(), nullptr));
    EXPECT_FALSE(CreateDirectory(dir.c_str(), nullptr));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ALREADY_EXISTS));
    // Only the last part of a path is created, so the missing folder x makes this a path error.
    EXPECT_FALSE(CreateDirectory((tmp.windows() + "\\x\\y").c_str(), nullptr));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_PATH_NOT_FOUND));
    // Neither the other letter case nor the backslash at the end keeps the folder from being
    // found.
    EXPECT_EQ(GetFileAttributes((tmp.windows() + "\\OUT\\").c_str()), static_cast<DWORD>(FILE_ATTRIBUTE_DIRECTORY));

    WriteText(tmp.path() + "/src.txt", "payload");
    WriteText(tmp.path() + "/Out/dst.txt", "other");
    std::string src = tmp.windows() + "\\src.txt", dst = dir + "\\dst.txt";
    // The third argument forbids replacing: TRUE leaves dst.txt alone, and FALSE below overwrites
    // it.
    EXPECT_FALSE(CopyFile(src.c_str(), dst.c_str(), TRUE));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILE_EXISTS));
    ASSERT_TRUE(CopyFile(src.c_str(), dst.c_str(), FALSE));
    WIN32_FILE_ATTRIBUTE_DATA a, b;
    ASSERT_TRUE(GetFileAttributesEx(src.c_str(), GetFileExInfoStandard, &a));
    ASSERT_TRUE(GetFileAttributesEx(dst.c_str(), GetFileExInfoStandard, &b));
    EXPECT_EQ(b.nFileSizeLow, 7u);
    // A copy keeps the time of the last write. The low half counts steps of 100 nanoseconds, so
    // even a small difference would show.
    EXPECT_EQ(a.ftLastWriteTime.dwLowDateTime, b.ftLastWriteTime.dwLowDateTime);

    // A plain move never replaces a file; that takes MOVEFILE_REPLACE_EXISTING, as below.
    EXPECT_FALSE(MoveFile(src.c_str(), dst.c_str()));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ALREADY_EXISTS));
    std::string moved = dir + "\\moved.txt";
    ASSERT_TRUE(MoveFile(src.c_str(), moved.c_str()));
    EXPECT_EQ(GetFileAttributes(src.c_str()), INVALID_FILE_ATTRIBUTES);
    // The first src.txt has been moved away. This one has other text, so that the replacement can
    // be told from "payload".
    WriteText(tmp.path() + "/src.txt", "new");
    ASSERT_TRUE(MoveFileEx(src.c_str(), moved.c_str(), MOVEFILE_REPLACE_EXISTING));
    std::ifstream in(tmp.path() + "/Out/moved.txt");
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "new");

    // The folder still holds dst.txt and moved.txt, and can be removed only after both are
    // deleted.
    EXPECT_FALSE(RemoveDirectory(dir.c_str()));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_DIR_NOT_EMPTY));
    EXPECT_TRUE(DeleteFile(dst.c_str()));
    EXPECT_TRUE(DeleteFile(moved.c_str()));
    EXPECT_FALSE(DeleteFile(moved.c_str()));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
    EXPECT_TRUE(RemoveDirectory(dir.c_str()));
}

TEST(Files, TempNamesFreeSpaceVolumeAndCurrentFolder) {
    TempFolder tmp;
    char name[MAX_PATH];
    // Number 0 asks the call to find an unused name and create the file. Only the first three
    // letters of the prefix count, so "tlxlong" gives a name that starts with "tlx".
    UINT number = GetTempFileName(tmp.windows().c_str(), "tlxlong", 0, name);
    ASSERT_NE(number, 0u);
    EXPECT_EQ(std::string(name).rfind(tmp.windows() + "\\tlx", 0), 0u);
    EXPECT_EQ(std::string(name).substr(std::string(name).size() - 4), ".TMP");
    EXPECT_NE(GetFileAttributes(name), INVALID_FILE_ATTRIBUTES); // created
    char second[MAX_PATH];
    // The first file still exists, so the same folder and prefix must lead to another name.
    ASSERT_NE(GetTempFileName(tmp.windows().c_str(), "tlx", 0, second), 0u);
    EXPECT_STRNE(name, second);
    // A folder longer than MAX_PATH - 14 is refused, even when the name would just fit.
    std::string deep = "C:\\" + std::string(MAX_PATH - 16, 'd');
    // MAX_PATH is 260, so this folder has 3 + 244 = 247 characters, one more than the 246 allowed.
    EXPECT_EQ(GetTempFileName(deep.c_str(), "t", 1, second), 0u);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_BUFFER_OVERFLOW));

    char small[4];
    // A buffer that is too small gets back the size needed with the final null. One that is large
    // enough gets the length without it, hence the + 1 below.
    DWORD needed = GetTempPath(sizeof small, small);
    char path[MAX_PATH];
    EXPECT_EQ(GetTempPath(MAX_PATH, path) + 1, needed);
    EXPECT_EQ(path[strlen(path) - 1], '\\');

    ULARGE_INTEGER avail, total, freeBytes;
    ASSERT_TRUE(GetDiskFreeSpaceEx(tmp.windows().c_str(), &avail, &total, &freeBytes));
    EXPECT_GT(total.QuadPart, 0u);
    EXPECT_LE(avail.QuadPart, total.QuadPart);
    EXPECT_FALSE(GetDiskFreeSpaceEx((tmp.windows() + "\\none").c_str(), &avail, &total, &freeBytes));

    char fsName[32];
    DWORD serial = 0, maxLength = 0;
    EXPECT_TRUE(GetVolumeInformation("Z:\\", nullptr, 0, &serial, &maxLength, nullptr, fsName, sizeof fsName));
    EXPECT_GT(maxLength, 0u);
    EXPECT_GT(strlen(fsName), 0u);
    // The root has to be given with its backslash; "Z:" alone is refused.
    EXPECT_FALSE(GetVolumeInformation("Z:", nullptr, 0, nullptr, nullptr, nullptr, nullptr, 0));

    char before[MAX_PATH];
    ASSERT_GT(GetCurrentDirectory(MAX_PATH, before), 0u);
    ASSERT_TRUE(SetCurrentDirectory(tmp.windows().c_str()));
    char now[MAX_PATH];
    GetCurrentDirectory(MAX_PATH, now);
    EXPECT_EQ(std::string(now), tmp.windows());
    WriteText(tmp.path() + "/rel.txt", "r");
    EXPECT_NE(GetFileAttributes("REL.TXT"), INVALID_FILE_ATTRIBUTES); // relative and case-resolved
    // The folder must be left before tmp removes it, and relative paths used later depend on the
    // earlier one.
    SetCurrentDirectory(before);
}

namespace {

// The processes holding a file by a descriptor after the file's name `linuxPath` went.
std::vector<pid_t> HoldersOfDeleted(const std::string& linuxPath) {
    namespace fs = std::filesystem;
    // A process is listed once for each descriptor that holds the file, so it can appear more than
    // once.
    std::vector<pid_t> holders;
    // For an open file whose name is gone, the link under /proc/<pid>/fd reads as the old path
    // with this ending.
    const std::string deleted = linuxPath + " (deleted)";
    std::error_code error;
    for (const auto& process : fs::directory_iterator("/proc", error)) {
        const std::string name = process.path().filename().string();
        // Only the entries made of digits alone are processes.
        if (name.find_first_not_of("0123456789") != std::string::npos)
            continue;
        // A process whose descriptors this user may not read also throws and is passed over, so a
        // holder of that kind would not be found.
        try { // a process may end while its descriptors are read
            for (const auto& fd : fs::directory_iterator(process.path() / "fd"))
                if (std::error_code unread; fs::read_symlink(fd.path(), unread) == deleted)
                    holders.push_back(std::stoi(name));
        } catch (const fs::filesystem_error&) {
        }
    }
    return holders;
}

} // namespace

// A large file's name goes at once, and the file is freed by another process that ends by itself:
// the caller keeps no reference (its end would wait for the freeing) and reaps what it made. This
// process takes in orphans here, so the process that freed the file shows up as one.
TEST(Files, DetachedDeleteFreesALargeFileOutsideTheCaller) {
    TempFolder tmp;
    const std::string path = tmp.path() + "/large.mpg";
    WriteText(path, std::string(9 << 20, 'v'));
    // The kernel gives an orphan to the nearest subreaper above it instead of to init. Without
    // this call the waitpid below would have no such child to find.
    ASSERT_EQ(prctl(PR_SET_CHILD_SUBREAPER, 1), 0);
    ASSERT_TRUE(DeleteFileDetached((tmp.windows() + "\\large.mpg").c_str())) << GetLastError();
    EXPECT_NE(access(path.c_str(), F_OK), 0);
    // The file is freed when its last descriptor closes, so the caller must not be among the
    // holders. Other holders may be there or may already be done, so they are not checked here.
    const std::vector<pid_t> holders = HoldersOfDeleted(path);
    EXPECT_EQ(std::count(holders.begin(), holders.end(), getpid()), 0);
    // The orphan ends once it has let go of the file.
    pid_t freer = 0;
    // waitpid gives 0 while the orphan runs, its pid once it has ended and -1 if there is no child
    // at all. The wait stops at either of the last two, and -1 then fails the check on freer.
    testsupport::WaitUntil([&] { return (freer = waitpid(-1, nullptr, WNOHANG)) != 0; }, std::chrono::seconds(30),
                           std::chrono::milliseconds(10));
    prctl(PR_SET_CHILD_SUBREAPER, 0);
    EXPECT_GT(freer, 0) << "no other process freed the file";
    EXPECT_TRUE(HoldersOfDeleted(path).empty());
    // -1 means that no child is left. A helper still running would give 0, and one that had ended
    // uncollected would give its pid.
    EXPECT_EQ(waitpid(-1, nullptr, WNOHANG), -1) << "a process is left unreaped";
}

// Letting go of a large file in the background copies nothing of the caller's memory: pages the
// caller wrote before take its writes after without a fault, where a copy of the process would have
// made each of them fault once more.
TEST(Files, DetachedReleaseLeavesTheCallersMemoryUncopied) {
    TempFolder tmp;
    // Filling the vector with ones writes to all of its pages, so they are in memory before the
    // counting starts.
    std::vector<char> written(32 << 20, 1);
    const size_t page = size_t(sysconf(_SC_PAGESIZE));
    const std::string name = tmp.windows() + "\\large.mpg";
    for (const bool drop : {false, true}) {
        SCOPED_TRACE(drop ? "its cached pages dropped" : "deleted");
        // The first round deletes the file, so each round writes it anew.
        WriteText(tmp.path() + "/large.mpg", std::string(9 << 20, 'v'));
        rusage before{}, after{};
        // Counts the faults of this thread alone, so that other threads do not blur the result.
        getrusage(RUSAGE_THREAD, &before);
        ASSERT_TRUE(drop ? DropFileCacheDetached(name.c_str()) : DeleteFileDetached(name.c_str())) << GetLastError();
        // One write for each page is enough, as a page that had become shared with a copy would
        // fault on its first write.
        for (size_t i = 0; i < written.size(); i += page)
            ++written[i];
        getrusage(RUSAGE_THREAD, &after);
        // With pages of 4 KiB the loop writes to 8192 of them, so a fault for each would go far
        // beyond 256. The limit leaves room for the faults of the call itself.
        EXPECT_LT(after.ru_minflt - before.ru_minflt, 256) << "of " << written.size() / page << " pages";
    }
}

// Whatever is not a large file of one name goes as DeleteFile takes it: a link goes and its target
// stays, another name keeps the file whole, and the refusals are DeleteFile's.
TEST(Files, DetachedDeleteOfWhatIsNotALargeFileOfOneName) {
    TempFolder tmp;
    const std::string large(9 << 20, 'v');
    WriteText(tmp.path() + "/target.mpg", large);
    WriteText(tmp.path() + "/small.mpg", "s");
    WriteText(tmp.path() + "/open.mpg", large);
    symlink((tmp.path() + "/target.mpg").c_str(), (tmp.path() + "/link.mpg").c_str());
    // From here on the large file has two names, so deleting second.mpg must not release its data.
    link((tmp.path() + "/target.mpg").c_str(), (tmp.path() + "/second.mpg").c_str());
    mkdir((tmp.path() + "/folder").c_str(), 0700);
    // The handle does not share deletion, which is what makes open.mpg a sharing violation below.
    HANDLE held = CreateFile((tmp.windows() + "\\open.mpg").c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                             OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(held, INVALID_HANDLE_VALUE);
    const struct {
        const char* name;
        DWORD error; // ERROR_SUCCESS: deleted
    } cases[] = {
        {"small.mpg", ERROR_SUCCESS},          {"link.mpg", ERROR_SUCCESS},     {"second.mpg", ERROR_SUCCESS},
        {"missing.mpg", ERROR_FILE_NOT_FOUND}, {"folder", ERROR_ACCESS_DENIED}, {"open.mpg", ERROR_SHARING_VIOLATION},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = tmp.path() + "/" + c.name;
        // Noted before the delete, so that missing.mpg, absent both before and after, passes the
        // last check of the loop.
        const bool existed = access(path.c_str(), F_OK) == 0;
        EXPECT_EQ(DeleteFileDetached((tmp.windows() + "\\" + c.name).c_str()), c.error == ERROR_SUCCESS);
        if (c.error != ERROR_SUCCESS) {
            EXPECT_EQ(GetLastError(), c.error);
        }
        // A name that was refused must still be there, so a refusal may not come after the name
        // has been removed.
        EXPECT_EQ(access(path.c_str(), F_OK) == 0, existed && c.error != ERROR_SUCCESS);
    }
    CloseHandle(held);
    // By now both the symbolic link and the second name are gone, and the whole content must still
    // be readable through the first name.
    std::ifstream target(tmp.path() + "/target.mpg", std::ios::binary);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(target), {}), large);
}
