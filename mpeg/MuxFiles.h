// The files of one mux run: the inputs read through the C run time, the timing side files and
// the program-stream output written pack by pack.
#pragma once

#include <cstdint>
#include <fstream>
#include <memory>

#include "platform/win32/WinTypes.h"

namespace mpdx {

// A read-only binary descriptor for path, -1 when it cannot be opened.
int openInputDescriptor(const char* path);
// The size of an open descriptor, -1 when it cannot be read.
int64_t descriptorSize(int descriptor);
// A text input stream on path; its failbit is set when the file cannot be opened.
std::unique_ptr<std::ifstream> openTextInput(const char* path);

// The muxer's output: created (replacing an existing file) at construction.
class PackOutput {
public:
    explicit PackOutput(const char* path);
    ~PackOutput();
    PackOutput(const PackOutput&) = delete;
    PackOutput& operator=(const PackOutput&) = delete;

    bool isOpen() const;
    // Writes all n bytes; false when the file is not open or fewer bytes could be written.
    bool write(const void* bytes, int n);
    // Closes the file; false when the last buffered bytes could not be written.
    bool close();

private:
    HANDLE handle = INVALID_HANDLE_VALUE;
};

} // namespace mpdx
