// RawFile: a small file object on a kernel file handle that counts the bytes it read and notes
// the end of the file.
#pragma once

#include "platform/win32/WinTypes.h"

class RawFile {
public:
    // Mode bits: 1 read access, 2 write access. Modes in use: 1 read an existing file, 2 create
    // (truncate) for writing, 3 read and write (created when missing), 6 append for writing.
    RawFile(LPCSTR path, int mode);
    ~RawFile();
    RawFile(const RawFile&) = delete;
    RawFile& operator=(const RawFile&) = delete;

    // Returns whether the file is open; the end-of-file flag is set for an empty file.
    bool Open(LPCSTR path, int mode);
    // Reads up to n bytes and returns the count read; a read shorter than asked sets the
    // end-of-file flag.
    DWORD Read(void* buffer, DWORD n);
    BOOL Close();

    bool m_bEof = false;
    bool m_bOpen = false;
    HANDLE m_hFile;
    ULONGLONG m_nBytesRead = 0;
};
