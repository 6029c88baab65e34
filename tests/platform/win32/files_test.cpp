#include "platform/win32/FileApi.h"
#include "TempFolder.h"

#include <fcntl.h>
#include <fstream>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

void WriteText(const std::string& path, const std::string& text) {
    std::ofstream(path, std::ios::binary) << text;
}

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
    std::string name = tmp.windows() + "\\video_ts\\VTS_01_0.IFO";
    HANDLE file =
        CreateFile(name.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(file, INVALID_HANDLE_VALUE);
    EXPECT_EQ(ReadAllFrom(file), "DVDVIDEO-VTS");
    EXPECT_TRUE(CloseHandle(file));

    // The exact name wins over a case variant.
    WriteText(tmp.path() + "/VIDEO_TS/VTS_01_0.IFO", "exact");
    file = CreateFile(name.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(file, INVALID_HANDLE_VALUE);
    EXPECT_EQ(ReadAllFrom(file), "exact");
    CloseHandle(file);
}

TEST(Files, PositionsPastFourGiBOnSparseFile) {
    TempFolder tmp;
    std::string linux = tmp.path() + "/big.bin";
    int fd = open(linux.c_str(), O_CREAT | O_WRONLY, 0644);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(ftruncate(fd, 5LL << 30), 0);
    close(fd);
    std::string name = tmp.windows() + "\\big.bin";
    HANDLE file = CreateFile(name.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(file, INVALID_HANDLE_VALUE);

    LARGE_INTEGER size;
    ASSERT_TRUE(GetFileSizeEx(file, &size));
    EXPECT_EQ(size.QuadPart, 5LL << 30);
    DWORD high = 0;
    EXPECT_EQ(GetFileSize(file, &high), 1u << 30);
    EXPECT_EQ(high, 1u);

    LARGE_INTEGER at, now;
    at.QuadPart = (4LL << 30) + 123;
    ASSERT_TRUE(SetFilePointerEx(file, at, &now, FILE_BEGIN));
    EXPECT_EQ(now.QuadPart, at.QuadPart);
    DWORD written = 0;
    ASSERT_TRUE(WriteFile(file, "far", 3, &written, nullptr));
    EXPECT_EQ(written, 3u);

    // Back from the end by a negative distance, through the 32-bit call with its high part.
    LONG moveHigh = -1;
    LONG back = static_cast<LONG>(-((1LL << 30) - 123));
    DWORD low = SetFilePointer(file, back, &moveHigh, FILE_END);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(NO_ERROR));
    EXPECT_EQ((static_cast<LONGLONG>(moveHigh) << 32) | low, at.QuadPart);
    char buffer[3] = {};
    DWORD got = 0;
    ASSERT_TRUE(ReadFile(file, buffer, 3, &got, nullptr));
    EXPECT_EQ(std::string(buffer, got), "far");

    // Without a high part a position past 4 GiB cannot be answered: refused, position kept.
    EXPECT_EQ(SetFilePointer(file, 0, nullptr, FILE_END), INVALID_SET_FILE_POINTER);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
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
