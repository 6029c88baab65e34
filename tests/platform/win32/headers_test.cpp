// The umbrella header compiles on its own and its parts agree with each other.
#include "platform/win32/Windows.h"

#include <gtest/gtest.h>
#include <string>
#include <thread>

// FormatMessage is driven through four cases here: a caller's buffer, a buffer it allocates
// itself, one that is too small, and a code without a text.
TEST(Headers, UmbrellaAndErrorTexts) {
    static_assert(sizeof(DWORD) == 4 && sizeof(LONG) == 4 && sizeof(HANDLE) == sizeof(void*));
    static_assert(sizeof(VS_FIXEDFILEINFO) == 52);
    // Every code the layer sets has a text, in the platform's form.
    for (DWORD code : {ERROR_FILE_NOT_FOUND, ERROR_PATH_NOT_FOUND, ERROR_SHARING_VIOLATION, ERROR_ALREADY_EXISTS,
                       ERROR_BAD_NETPATH, ERROR_NEGATIVE_SEEK, ERROR_REGISTRY_CORRUPT, ERROR_CANTWRITE,
                       ERROR_KEY_DELETED, ERROR_MOD_NOT_FOUND, ERROR_PROC_NOT_FOUND, ERROR_NOT_OWNER,
                       ERROR_RESOURCE_TYPE_NOT_FOUND, ERROR_BAD_FORMAT, ERROR_DISK_FULL, ERROR_BUFFER_OVERFLOW}) {
        char text[256];
        DWORD length = FormatMessage(FORMAT_MESSAGE_FROM_SYSTEM, nullptr, code, 0, text, sizeof text, nullptr);
        EXPECT_GT(length, 2u) << code;
        // The returned length leaves out the terminating null, so the last two characters it
        // counts are the line end.
        EXPECT_EQ(std::string(text).substr(length - 2), "\r\n") << code;
    }
    // With FORMAT_MESSAGE_ALLOCATE_BUFFER the buffer argument is the address of a pointer, hence
    // the cast; the text then belongs to the caller, who frees it with LocalFree.
    LPSTR allocated = nullptr;
    DWORD length = FormatMessage(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_ALLOCATE_BUFFER, nullptr,
                                 ERROR_FILE_NOT_FOUND, 0, reinterpret_cast<LPSTR>(&allocated), 0, nullptr);
    ASSERT_NE(allocated, nullptr);
    EXPECT_STREQ(allocated, "The system cannot find the file specified.\r\n");
    EXPECT_EQ(length, strlen(allocated));
    LocalFree(allocated);
    // The text needs 45 bytes with its null, so eight give a return of 0, not a shortened text.
    char small[8];
    EXPECT_EQ(FormatMessage(FORMAT_MESSAGE_FROM_SYSTEM, nullptr, ERROR_FILE_NOT_FOUND, 0, small, sizeof small, nullptr),
              0u);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INSUFFICIENT_BUFFER));
    // The buffer is as small as before, yet the error must be the one for an unknown code.
    EXPECT_EQ(FormatMessage(FORMAT_MESSAGE_FROM_SYSTEM, nullptr, 0xDEAD, 0, small, sizeof small, nullptr), 0u);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_MR_MID_NOT_FOUND));
}

TEST(Headers, LastErrorIsPerThread) {
    SetLastError(ERROR_ACCESS_DENIED);
    std::thread([] {
        EXPECT_EQ(GetLastError(), 0u);
        // join comes before the last check, so this value has been set by then and must not show
        // in the outer thread.
        SetLastError(ERROR_INVALID_HANDLE);
    }).join();
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED));
}
