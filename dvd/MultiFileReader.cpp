/*
 * Presents several files as one run of bytes by giving each a start offset equal to the sizes
 * before it. Reads and seeks turn the global position into a member and an offset within it. The
 * stream of current_ must stand at position_, which lets consecutive reads go on without seeking.
 */
#include "dvd/MultiFileReader.h"

#include <algorithm>

MultiFileReader::MultiFileReader(const std::vector<std::string>& names) {
    for (const std::string& name : names) {
        Member m;
        m.name = name;
        m.start = total_;
        m.stream = std::make_unique<mpdx::IFileStream>(name.c_str());
        // A size of 0 makes the half-open range tests skip this member.
        m.size = m.stream->isOpen() ? std::max<int64_t>(m.stream->size(), 0) : 0;
        total_ += m.size;
        members_.push_back(std::move(m));
    }
    if (!members_.empty())
        current_ = &members_.front();
}

MultiFileReader::Member* MultiFileReader::enter() {
    if (lost_)
        return nullptr;
    if (current_ && position_ >= current_->start && position_ < current_->start + current_->size)
        return current_;
    current_ = nullptr;
    for (Member& m : members_) {
        if (position_ >= m.start && position_ < m.start + m.size) {
            // The member's stream may stand elsewhere after an earlier pass.
            if (m.stream->seek(position_ - m.start) != 0)
                return nullptr;
            current_ = &m;
            break;
        }
    }
    return current_;
}

int32_t MultiFileReader::read(void* bytes, int32_t count) {
    char* out = static_cast<char*>(bytes);
    int32_t done = 0;
    while (done < count) {
        Member* m = enter();
        if (!m)
            break;
        // The request is cut at the member's end and the loop goes on in the next. With sizes 1000
        // and 500, reading 200 bytes at 900 takes 100 from each.
        int64_t left = m->start + m->size - position_;
        int32_t want = int32_t(std::min<int64_t>(count - done, left));
        int n = m->stream->read(out + done, want);
        if (n <= 0)
            break; // a read error or a file that shrank: keep what was read, never spin
        position_ += n;
        done += n;
        if (n < want)
            break;
    }
    return done;
}

int MultiFileReader::seek(int64_t offset) {
    for (Member& m : members_) {
        // The total size itself lies in no member, so seeking to the exact end fails like any
        // offset beyond it.
        if (offset >= m.start && offset < m.start + m.size) {
            if (m.stream->seek(offset - m.start) != 0)
                break;
            current_ = &m;
            position_ = offset;
            lost_ = false;
            return 0;
        }
    }
    current_ = nullptr;
    lost_ = true;
    return 1;
}
