/*
 * Presents several files as one run of bytes by giving each member the range from start up to, but
 * not including, start + size. seek() picks a position, and read() asks enter() for the member
 * holding it, moving from one member to the next as the position advances. current remembers the
 * last member found, so the list is searched only when the position leaves it.
 */
#include "mpeg/MultiFileReader.h"

#include <algorithm>

namespace mpdx {

MultiFileReader::MultiFileReader(const std::vector<std::string>& names, FileShare share) {
    members.reserve(names.size());
    for (const std::string& name : names) {
        Member& m = members.emplace_back();
        // Sizes 100, 0 and 50 get the starts 0, 100 and 100 and a total of 150; the empty range
        // holds no position, so that member is passed over.
        m.start = total;
        if (m.file.open(name.c_str(), FileMode::Read, share))
            m.size = std::max<int64_t>(m.file.size(), 0);
        total += m.size;
    }
}

MultiFileReader::Member* MultiFileReader::enter() {
    if (lost)
        return nullptr;
    auto holds = [&](const Member& m) { return at >= m.start && at < m.start + m.size; };
    if (current < members.size() && holds(members[current]))
        return &members[current];
    for (size_t i = 0; i < members.size(); ++i) {
        if (holds(members[i])) {
            current = i;
            return &members[i];
        }
    }
    return nullptr;
}

int64_t MultiFileReader::read(void* bytes, int64_t n) {
    char* out = static_cast<char*>(bytes);
    int64_t done = 0;
    while (done < n) {
        Member* m = enter();
        if (!m)
            break;
        // One round stays inside one member: with members of 100 and 50 bytes, 30 bytes from
        // position 90 are read as 10 and then 20.
        const int64_t want = std::min(n - done, m->start + m->size - at);
        const int64_t got = m->file.readAt(at - m->start, out + done, want);
        if (got <= 0)
            break; // a read error or a file that shrank: keep what was read, never spin
        at += got;
        done += got;
        if (got < want)
            break;
    }
    return done;
}

bool MultiFileReader::seek(int64_t offset) {
    for (size_t i = 0; i < members.size(); ++i) {
        const Member& m = members[i];
        // An offset equal to the total is in no range, so seeking to the very end fails as well.
        if (offset >= m.start && offset < m.start + m.size) {
            current = i;
            at = offset;
            lost = false;
            return true;
        }
    }
    lost = true;
    return false;
}

} // namespace mpdx
