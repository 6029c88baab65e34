// Joins a list of files (the VOB parts of a title set) into one seekable source with 64-bit positions.
// A file that cannot be opened adds nothing.
#pragma once

#include "mpeg/ByteSource.h"
#include "mpeg/File.h"

#include <string>
#include <vector>

namespace mpdx {

class MultiFileReader : public ByteSource {
public:
    // The members are opened for reading, shared for reading only unless share says otherwise.
    explicit MultiFileReader(const std::vector<std::string>& names, FileShare share = FileShare::Read);

    // Bytes read, 0 at the end. A member that delivers fewer bytes than its recorded size ends the read
    // with what was read so far; a read error after some bytes returns those bytes.
    int64_t read(void* bytes, int64_t n) override;
    // False when no member holds the offset: the position then stays and reads return 0 until a seek
    // succeeds, so no bytes from outside the wanted place are delivered.
    bool seek(int64_t offset) override;
    int64_t position() const override { return at; }
    // The sizes of the members as they were when the reader was made.
    int64_t size() override { return total; }

private:
    struct Member {
        int64_t start = 0;
        int64_t size = 0;
        File file;
    };
    // The member holding the position; nullptr past the end or after a failed seek.
    Member* enter();

    int64_t at = 0;
    int64_t total = 0;
    std::vector<Member> members;
    size_t current = 0;
    bool lost = false; // the last seek failed
};

} // namespace mpdx
