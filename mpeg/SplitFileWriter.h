// Spreads one continuous byte stream over a list of files so that no file passes a size limit: the
// title VOBs of a title set go to VTS_nn_1.VOB, VTS_nn_2.VOB, ... at most 0x3FFFF800 bytes each.
#pragma once

#include "mpeg/ByteSink.h"
#include "mpeg/File.h"

#include <string>
#include <vector>

namespace mpdx {

class SplitFileWriter : public ByteSink {
public:
    // Copies the names and creates the first file (replacing it). limit <= 0: no limit.
    SplitFileWriter(const std::vector<std::string>& names, int64_t limit, FileShare share = FileShare::ReadWrite);
    ~SplitFileWriter() override;
    SplitFileWriter(const SplitFileWriter&) = delete;
    SplitFileWriter& operator=(const SplitFileWriter&) = delete;

    // Bytes written. A file that reaches the limit is written through to the disk, closed, and the
    // next one created. When the last file is full the rest is refused: fewer bytes than asked are
    // written (0 once closed).
    int64_t write(const void* bytes, int64_t n) override;
    // Writes the current file through to the disk and closes it; later writes return 0. False when
    // that failed.
    bool close() override;

    // Bytes the files can take together; -1 without a limit. Callers check a stream's size against it
    // before writing anything.
    int64_t capacity() const;
    int64_t totalWritten() const { return total; }

private:
    bool next();

    int64_t total = 0;
    int64_t part = 0; // bytes in the current file
    int64_t limit;
    FileShare share;
    File file;
    std::vector<std::string> names;
    size_t current = 0;
};

} // namespace mpdx
