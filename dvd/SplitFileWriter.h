// Spreads one continuous byte stream over a list of files so that no file passes a size limit: the
// title VOBs of a title set go to VTS_nn_1.VOB, VTS_nn_2.VOB, ... at most 0x3FFFF800 bytes each.
#pragma once

#include "dvd/OutputFile.h"

#include <memory>
#include <string>
#include <vector>

class SplitFileWriter {
public:
    // Copies the names and creates the first file (replacing it). limit <= 0: no limit.
    SplitFileWriter(const std::vector<std::string>& names, int64_t limit);
    ~SplitFileWriter();
    SplitFileWriter(const SplitFileWriter&) = delete;
    SplitFileWriter& operator=(const SplitFileWriter&) = delete;

    // Bytes written. A file that reaches the limit is closed and the next one created. When the last
    // file is full the rest is refused: fewer bytes than asked are written (0 once closed).
    int32_t write(const void* bytes, int32_t count);
    // Flushes and closes the current file; later writes return 0. Returns 0.
    int close();

    // Bytes the files can take together; -1 without a limit. Callers check a stream's size against it
    // before writing anything.
    int64_t capacity() const;
    int64_t totalWritten() const { return total_; }

private:
    int64_t total_ = 0;
    int64_t part_ = 0;
    int64_t limit_;
    std::unique_ptr<OutputFile> file_;
    std::vector<std::string> names_;
    size_t current_ = 0;
};
