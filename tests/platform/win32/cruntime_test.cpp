/*
 * Checks the Windows C runtime's file calls on Linux: descriptors and streams opened by
 * drive-letter paths in any letter case, 64-bit positions and lengths, and the result and errno of
 * opens that fail. Each test works in its own temporary folder, named in its Z: form.
 */
#include "platform/win32/CRuntime.h"
#include "TempFolder.h"

#include <cerrno>
#include <cstring>
#include <gtest/gtest.h>
#include <sys/stat.h>

TEST(CRuntime, DescriptorsOpenWindowsPathsInAnyLetterCase) {
    TempFolder tmp;
    mkdir((tmp.path() + "/VIDEO_TS").c_str(), 0755);
    const std::string created = tmp.windows() + "\\VIDEO_TS\\VTS_01_1.VOB";
    int fd = _open(created.c_str(), _O_WRONLY | _O_CREAT | _O_TRUNC | _O_BINARY);
    ASSERT_GE(fd, 0);
    EXPECT_EQ(_write(fd, "0123456789", 10), 10);
    EXPECT_EQ(_close(fd), 0);

    fd = _open((tmp.windows() + "\\video_ts\\vts_01_1.vob").c_str(), _O_RDONLY | _O_BINARY);
    ASSERT_GE(fd, 0);
    EXPECT_EQ(_filelengthi64(fd), 10);
    EXPECT_EQ(_lseeki64(fd, 4, SEEK_SET), 4);
    // From position 4 of 10 bytes only 6 are left, so the request for 16 comes back short. The
    // zeros in the buffer end the text for the string comparison.
    char buffer[16] = {};
    EXPECT_EQ(_read(fd, buffer, sizeof buffer), 6);
    EXPECT_STREQ(buffer, "456789");
    EXPECT_EQ(_telli64(fd), 10);
    EXPECT_EQ(_read(fd, buffer, sizeof buffer), 0); // end of file
    EXPECT_EQ(_close(fd), 0);

    FILE* file = _fsopen((tmp.windows() + "\\VIDEO_TS\\VTS_01_1.vob").c_str(), "rb", _SH_DENYNO);
    ASSERT_NE(file, nullptr);
    EXPECT_EQ(_fseeki64(file, 0, SEEK_END), 0);
    EXPECT_EQ(_ftelli64(file), 10);
    std::fclose(file);
}

TEST(CRuntime, FailuresReturnMinusOneWithErrno) {
    TempFolder tmp;
    errno = 0;
    EXPECT_EQ(_open((tmp.windows() + "\\missing.vob").c_str(), _O_RDONLY), -1);
    EXPECT_EQ(errno, ENOENT);
    EXPECT_EQ(_open(nullptr, _O_RDONLY), -1);
    EXPECT_EQ(_open("", _O_RDONLY), -1);
    EXPECT_EQ(_fsopen((tmp.windows() + "\\missing.vob").c_str(), "rb", _SH_DENYNO), nullptr);
    // Asking for no bytes does not hide a bad descriptor.
    EXPECT_EQ(_read(-1, nullptr, 0), -1);
    EXPECT_EQ(_lseeki64(-1, 0, SEEK_SET), -1);
    EXPECT_EQ(_filelengthi64(-1), -1);

    const std::string name = tmp.windows() + "\\once.bin";
    int fd = _open(name.c_str(), _O_WRONLY | _O_CREAT | _O_EXCL);
    ASSERT_GE(fd, 0);
    _close(fd);
    // Closing the first descriptor changes nothing: with _O_EXCL it is the existing name that
    // refuses the open.
    EXPECT_EQ(_open(name.c_str(), _O_WRONLY | _O_CREAT | _O_EXCL), -1);
    EXPECT_EQ(errno, EEXIST);
}
