// An output file through the Win32 file functions, with 64-bit positions. A file that cannot be opened
// leaves the object closed: writes return 0 and the other calls do nothing.
#pragma once

#include "platform/win32/WinTypes.h"

#include <cstdint>

class OutputFile {
public:
    OutputFile() = default;
    ~OutputFile();
    OutputFile(const OutputFile&) = delete;
    OutputFile& operator=(const OutputFile&) = delete;

    // Opens for writing, shared for reading and writing. create: replace an existing file; otherwise
    // open it (or create it) without truncating, positioned at its start.
    OutputFile& open(const char* name, bool create);
    bool isOpen() const { return handle_ != INVALID_HANDLE_VALUE; }
    // Bytes written; 0 when no file is open.
    int32_t write(const void* bytes, int32_t count);
    // 0; 1 when no file is open or the position cannot be set.
    int seek(int64_t offset);
    // The platform's flush result; 1 when no file is open.
    int flush();
    bool atEnd();
    int64_t position();
    // -1 when the size cannot be read, 0 when no file is open.
    int64_t size();
    // Closes once; always 1.
    int close();

private:
    HANDLE handle_ = INVALID_HANDLE_VALUE;
};
