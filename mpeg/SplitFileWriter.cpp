/*
 * Cuts one byte stream into successive files at a fixed byte limit. The constructor opens the
 * first file; write() fills it and calls next() only while bytes are still waiting, so a stream
 * that ends exactly on the limit leaves no empty file after it. Once close() has run, write()
 * finds no open file and takes nothing.
 */
#include "mpeg/SplitFileWriter.h"

#include <algorithm>

namespace mpdx {

SplitFileWriter::SplitFileWriter(const std::vector<std::string>& names, int64_t limit, FileShare share)
    : limit(limit), share(share), names(names) {
    if (!this->names.empty())
        file.open(this->names[0].c_str(), FileMode::Create, share);
}

SplitFileWriter::~SplitFileWriter() {
    close();
}

int64_t SplitFileWriter::capacity() const {
    return limit > 0 ? limit * int64_t(names.size()) : -1;
}

// Closes the full file and creates the next; false when there is none.
bool SplitFileWriter::next() {
    if (current + 1 >= names.size())
        return false;
    file.flush();
    file.close();
    file.open(names[++current].c_str(), FileMode::Create, share);
    part = 0;
    return true;
}

int64_t SplitFileWriter::write(const void* bytes, int64_t n) {
    const char* p = static_cast<const char*>(bytes);
    int64_t done = 0;
    while (done < n && file.isOpen()) {
        if (limit > 0 && part >= limit && !next())
            break; // the last file is full
        // With a limit of 100 and three names, 250 bytes go out as pieces of 100, 100 and 50.
        const int64_t piece = limit > 0 ? std::min(n - done, limit - part) : n - done;
        const int64_t written = file.write(p + done, piece);
        part += written;
        total += written;
        done += written;
        if (written < piece)
            break; // a failed write
    }
    return done;
}

bool SplitFileWriter::close() {
    if (!file.isOpen())
        return true;
    const bool flushed = file.flush();
    // close() comes first in the condition so that the file is closed even when the flush failed.
    return file.close() && flushed;
}

} // namespace mpdx
