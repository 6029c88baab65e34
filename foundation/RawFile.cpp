/*
 * Wraps a kernel file handle for sequential reading and counts what was read. Open also serves an
 * object already in use, closing its earlier file first; the handle value, not m_bOpen, decides
 * whether there is something to close.
 */
#include "foundation/RawFile.h"

#include "platform/win32/FileApi.h"

RawFile::RawFile(LPCSTR path, int mode) : m_hFile(INVALID_HANDLE_VALUE) {
    Open(path, mode);
}

RawFile::~RawFile() {
    if (m_hFile != INVALID_HANDLE_VALUE)
        CloseHandle(m_hFile);
}

bool RawFile::Open(LPCSTR path, int mode) {
    if (m_hFile != INVALID_HANDLE_VALUE)
        Close();
    m_bOpen = false;
    m_nBytesRead = 0;
    DWORD access = ((mode & 1) ? GENERIC_READ : 0) | ((mode & 2) ? GENERIC_WRITE : 0);
    DWORD disposition = OPEN_EXISTING;
    if (mode == 2)
        disposition = CREATE_ALWAYS;
    else if (mode == 3 || mode == 6)
        disposition = OPEN_ALWAYS;
    // A writer lets others read but not write; a plain reader admits both.
    DWORD share = (mode & 2) ? FILE_SHARE_READ : FILE_SHARE_READ | FILE_SHARE_WRITE;
    m_hFile = CreateFile(path, access, share, nullptr, disposition, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (m_hFile == INVALID_HANDLE_VALUE)
        return false;
    if (mode == 6)
        SetFilePointer(m_hFile, 0, nullptr, FILE_END);
    LARGE_INTEGER size;
    size.QuadPart = 0;
    GetFileSizeEx(m_hFile, &size);
    m_bOpen = true;
    m_bEof = size.QuadPart == 0;
    return m_bOpen;
}

DWORD RawFile::Read(void* buffer, DWORD n) {
    DWORD done = 0;
    if (!ReadFile(m_hFile, buffer, n, &done, nullptr))
        return 0;
    // Reading the last 10 bytes with n = 10 leaves the flag clear; the next read returns 0 and
    // sets it. A failed read returns 0 without setting it.
    if (done < n)
        m_bEof = true;
    m_nBytesRead += done;
    return done;
}

BOOL RawFile::Close() {
    BOOL ok = CloseHandle(m_hFile);
    if (ok)
        m_hFile = INVALID_HANDLE_VALUE;
    m_bOpen = false;
    return ok;
}
