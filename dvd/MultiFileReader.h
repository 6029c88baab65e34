// Joins a list of files (the VOB parts of a title set) into one seekable input with 64-bit positions.
// A file that cannot be opened adds nothing.
#pragma once

#include "mpeg/IFileStream.h"

#include <memory>
#include <string>
#include <vector>

class MultiFileReader {
public:
    explicit MultiFileReader(const std::vector<std::string>& names);

    // Bytes read, 0 at the end. A member that delivers fewer bytes than its recorded size ends the read
    // with what was read so far; a read error after some bytes returns those bytes.
    int32_t read(void* bytes, int32_t count);
    // 0; 1 when no member holds the offset or the member cannot be positioned: the position then stays
    // and reads return 0 until a seek succeeds, so no bytes from outside the wanted place are delivered.
    int seek(int64_t offset);
    int64_t position() const { return position_; }
    int64_t size() const { return total_; }
    bool atEnd() const { return position_ >= total_; }
    // Does nothing: the members stay open until the reader is destroyed. Returns 0.
    int close() { return 0; }

private:
    struct Member {
        std::string name;
        int64_t start = 0;
        int64_t size = 0;
        std::unique_ptr<mpdx::IFileStream> stream;
    };
    // The member holding the position, positioned there; nullptr past the end.
    Member* enter();

    int64_t position_ = 0;
    int64_t total_ = 0;
    std::vector<Member> members_;
    Member* current_ = nullptr;
    bool lost_ = false; // the last seek failed
};
