#include "maker/filters/PackDemux.h"

#include <functional>

namespace maker::filters {

namespace {

// Calls `each(at, sid, payload, end)` for every PES packet of a pack: its offset, its stream id
// and where its payload (past the MPEG-2 PES header) starts and ends.
template <typename Each> void ForEachPes(const uint8_t* p, size_t size, Each each) {
    if (size < 14 || p[0] != 0 || p[1] != 0 || p[2] != 1 || p[3] != 0xBA)
        return;
    size_t at = (p[4] & 0xC0) == 0x40 ? 14 + (p[13] & 7) : 12; // MPEG-2 or MPEG-1 pack header
    while (at + 6 <= size && p[at] == 0 && p[at + 1] == 0 && p[at + 2] == 1) {
        const int sid = p[at + 3];
        const size_t length = size_t(p[at + 4]) << 8 | p[at + 5];
        const size_t end = at + 6 + length;
        if (end > size)
            return;
        if (sid == 0xBD || (sid >= 0xC0 && sid <= 0xEF)) {
            size_t payload = at + 6;
            if (payload + 3 <= end && (p[payload] & 0xC0) == 0x80)
                payload += 3 + p[payload + 2]; // MPEG-2 PES header
            if (payload < end)
                each(at, sid, payload, end);
        }
        at = end;
    }
}

// Calls `each(id, payload, size)` for every PES packet of a pack; id is the substream id for
// private stream 1 and the stream id otherwise; the payload is past every header.
void ForEachPacket(const uint8_t* p, size_t size, const std::function<void(int, const uint8_t*, size_t)>& each) {
    ForEachPes(p, size, [&](size_t, int sid, size_t payload, size_t end) {
        if (sid != 0xBD) {
            each(sid, p + payload, end - payload);
            return;
        }
        const int sub = p[payload];
        size_t skip = 1;
        if (sub >= 0x80 && sub <= 0x8F)
            skip = 4; // AC-3 and DTS: frame count and first access unit
        else if (sub >= 0xA0 && sub <= 0xA7)
            skip = 7; // LPCM: also its format bytes
        if (payload + skip <= end)
            each(sub, p + payload + skip, end - payload - skip);
    });
}

bool IsAudioId(int id) {
    return (id >= 0x80 && id <= 0x8F) || (id >= 0xA0 && id <= 0xA7) || (id >= 0xC0 && id <= 0xDF);
}

} // namespace

PackDemux::~PackDemux() {
    Close();
}

bool PackDemux::Add(const Target& target, const std::string& path) {
    Target t = target;
    t.file = std::fopen(path.c_str(), "wb");
    if (!t.file)
        return false;
    m_targets.push_back(t);
    return true;
}

bool PackDemux::AddAudio(int stream, const std::string& path) {
    return Add({stream, true, stream >= 0x80 ? stream : -1, nullptr}, path);
}

bool PackDemux::AddSubpicture(int stream, const std::string& path) {
    return Add({stream, false, stream >= 0x20 ? stream : 0x20 + stream, nullptr}, path);
}

bool IsAudioStream(int stream, int id) {
    if (stream >= 0x80)
        return id == stream;
    return stream >= 0 && stream < 8 &&
           (id == 0x80 + stream || id == 0x88 + stream || id == 0xA0 + stream || id == 0xC0 + stream);
}

void KeepAudioStreams(uint8_t* pack, size_t size, const std::vector<int>& keep) {
    if (keep.empty())
        return;
    ForEachPes(pack, size, [&](size_t at, int sid, size_t payload, size_t) {
        const int id = sid == 0xBD ? pack[payload] : sid;
        if (!IsAudioId(id))
            return;
        for (int stream : keep)
            if (IsAudioStream(stream, id))
                return;
        pack[at + 3] = 0xBE; // a padding packet of the same length: readers skip it
    });
}

void PackDemux::Write(int id, const uint8_t* data, size_t size) {
    for (Target& t : m_targets) {
        if (t.id < 0 && t.want < 0x80 && IsAudioStream(t.want, id))
            t.id = id;
        if (t.id == id && t.file && std::fwrite(data, 1, size, t.file) != size)
            m_failed = true;
    }
}

bool PackDemux::Feed(const uint8_t* pack, size_t size) {
    if (!m_targets.empty())
        ForEachPacket(pack, size, [this](int id, const uint8_t* data, size_t n) { Write(id, data, n); });
    return !m_failed;
}

bool PackDemux::Close() {
    for (Target& t : m_targets)
        if (t.file && std::fclose(t.file) != 0)
            m_failed = true;
    m_targets.clear();
    return !m_failed;
}

} // namespace maker::filters
