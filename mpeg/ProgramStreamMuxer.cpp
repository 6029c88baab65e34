#include "mpeg/ProgramStreamMuxer.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace mpdx {

using pes::Packet;

namespace {

constexpr int kRoom = ProgramStreamMuxer::kPackSize - ProgramStreamMuxer::kPackHeaderSize; // 2034
constexpr int kPciLength = 980;
constexpr int kDsiLength = 1018;
constexpr int kVobuSearchEntries = 42;
constexpr int kVobuSearchOffset = 1265 - 38 - 986; // in the DSI packet
constexpr int kMaxPackStuffing = 7;

const uint8_t kStreamEntries[4][3] = {
    {0xB9, 0xE0, 0xE8}, // all video: 232 x 1024 bytes
    {0xB8, 0xC0, 0x20}, // all audio: 32 x 128 bytes
    {0xBD, 0xE0, 0x3A}, // private stream 1: 58 x 1024 bytes
    {0xBF, 0xE0, 0x02}, // private stream 2: 2 x 1024 bytes
};

} // namespace

namespace prs {

int Pack::read(void* out, int room) {
    uint8_t* p = static_cast<uint8_t*>(out);
    int pos = 0;
    auto put = [&](const uint8_t* bytes, int n) {
        n = std::min(n, room - pos);
        if (n <= 0)
            return;
        if (bytes)
            std::memcpy(p + pos, bytes, static_cast<size_t>(n));
        else
            std::memset(p + pos, 0xFF, static_cast<size_t>(n));
        pos += n;
    };
    if (!packHeader)
        return 0;
    put(packHeader, ProgramStreamMuxer::kPackHeaderSize);
    if (packStuffing > 0) {
        if (pos == ProgramStreamMuxer::kPackHeaderSize)
            p[13] = static_cast<uint8_t>(0xF8 | packStuffing);
        put(nullptr, packStuffing);
    }
    if (hasSystemHeader && systemHeader) {
        put(systemHeader, 12);
        for (const uint8_t* entry : streamEntries)
            put(entry, 3);
    }
    for (pes::Packet* packet : packets) {
        if (room - pos > 0)
            pos += packet->read(p + pos, room - pos);
    }
    bytesProduced += pos;
    return pos;
}

} // namespace prs

uint32_t packetKey(const Packet& packet) {
    if (packet.valid && packet.flags && !pes::isHeaderlessStream(packet.streamId())) {
        if (packet.hasDts() && packet.dts)
            return static_cast<uint32_t>(pes::readTimeStamp(packet.dts));
        if (packet.hasPts() && packet.pts)
            return static_cast<uint32_t>(pes::readTimeStamp(packet.pts));
    }
    return static_cast<uint32_t>(packet.scheduleTime);
}

ProgramStreamMuxer::ProgramStreamMuxer() {
    std::memset(paddingBuffer, 0xFF, sizeof paddingBuffer);
    paddingBuffer[0] = 0x00;
    paddingBuffer[1] = 0x00;
    paddingBuffer[2] = 0x01;
    paddingBuffer[3] = 0xBE;
    std::memset(navigationBuffer, 0, sizeof navigationBuffer);
}

ProgramStreamMuxer::~ProgramStreamMuxer() {
    for (auto* s : streams)
        delete s;
}

void ProgramStreamMuxer::addStream(pes::PacketStream* stream, Stream* source) {
    streams.push_back(stream);
    sources.emplace_back(source);
}

void ProgramStreamMuxer::refill(size_t i) {
    StreamState& s = state[i];
    s.groupStart = false;
    if (s.ended)
        return;
    if (streams[i]->isFinished() || streams[i]->nextPacket(s.packet, kRoom, s.groupStart) != 0 ||
        s.packet.payloadLength <= 0) {
        // A stream that gives nothing more has ended; nothing later waits for it.
        s.packet.valid = false;
        s.groupStart = false;
        s.ended = true;
        return;
    }
    const Packet& p = s.packet;
    if (!pes::isHeaderlessStream(p.streamId()) && (p.hasDts() || p.hasPts())) {
        lastNewStamp = static_cast<uint32_t>(pes::readTimeStamp(p.hasDts() ? p.dts : p.pts));
        stampSeen = true;
    }
}

// A navigation pack goes before the video packet that opens a group of pictures, once every
// stream still running has its next packet ready and the first of the others is not due
// before the group (so that its data stays with the group it belongs to). Streams that have
// ended are not waited for.
void ProgramStreamMuxer::decideNavigationPack() {
    const StreamState& video = state[0];
    if (!video.packet.valid || !video.groupStart || !(video.packet.hasPts() || video.packet.hasDts()))
        return;
    const StreamState* other = nullptr;
    for (size_t i = 1; i < state.size(); ++i) {
        if (state[i].ended)
            continue;
        if (!state[i].packet.valid)
            return;
        if (!other)
            other = &state[i];
    }
    if (other) {
        if (!other->packet.hasPts())
            return;
        const uint32_t otherPts = static_cast<uint32_t>(pes::readTimeStamp(other->packet.pts));
        // Equal times count as due together: the video packet wins the tie.
        if (packetKey(video.packet) > otherPts)
            return;
    }
    systemHeaderPending = true;
    navigationPending = true;
}

// The clock catches up with the newest time stamp seen, but never beyond the earliest stamp still
// waiting to go out: a packet whose time has passed when it arrives comes too late for the decoder.
void ProgramStreamMuxer::advanceClock() {
    // One pack's transfer time at the mux rate: the least the clock advances per pack.
    const double packTicks = kPackSize * 27000000.0 / (muxRate * 50.0);
    // Without any stream's rate (a subpicture alone, video before its sequence header) packs go
    // at the mux rate.
    double inc = sumOfRates > 0 ? std::trunc(16384.0 / sumOfRates * 27000000.0) : 0.0;
    const int64_t step = static_cast<int64_t>(std::ceil(std::max(inc, packTicks)));
    uint32_t target = lastNewStamp;
    for (const StreamState& s : state)
        if (s.packet.valid && (s.packet.hasPts() || s.packet.hasDts()))
            target = std::min(target, s.key);
    const int64_t t = static_cast<int64_t>(target) * 300 - 3750000;
    if (packsBuilt == 0) {
        // The first pack starts the clock at 0.
        if (stampSeen)
            resyncPending = true;
    } else if (stampSeen && !resyncPending) {
        resyncPending = true;
        scr += step;
    } else if (resyncPending) {
        scr = std::max(t, scr + step);
        resyncPending = false;
    } else {
        scr += step;
    }
    stampSeen = false;
}

void ProgramStreamMuxer::writePackHeader(uint8_t* h) const {
    const uint64_t base = static_cast<uint64_t>(scr / 300);
    const uint32_t ext = static_cast<uint32_t>(scr % 300);
    h[0] = 0x00;
    h[1] = 0x00;
    h[2] = 0x01;
    h[3] = 0xBA;
    h[4] = static_cast<uint8_t>(0x40 | ((base >> 27) & 0x38) | 0x04 | ((base >> 28) & 0x03));
    h[5] = static_cast<uint8_t>(base >> 20);
    h[6] = static_cast<uint8_t>(((base >> 12) & 0xF8) | 0x04 | ((base >> 13) & 0x03));
    h[7] = static_cast<uint8_t>(base >> 5);
    h[8] = static_cast<uint8_t>(((base << 3) & 0xF8) | 0x04 | ((ext >> 7) & 0x03));
    h[9] = static_cast<uint8_t>((ext << 1) | 0x01);
    h[10] = static_cast<uint8_t>(muxRate >> 14);
    h[11] = static_cast<uint8_t>(muxRate >> 6);
    h[12] = static_cast<uint8_t>((muxRate << 2) | 0x03);
    h[13] = 0xF8;
}

int ProgramStreamMuxer::writeSystemHeader(uint8_t* at, prs::Pack& pack, int rateBound) {
    const uint8_t fixed[12] = {0x00,
                               0x00,
                               0x01,
                               0xBB,
                               0x00,
                               0x12,
                               static_cast<uint8_t>(0x80 | (rateBound >> 15)),
                               static_cast<uint8_t>(rateBound >> 7),
                               static_cast<uint8_t>((rateBound << 1) | 0x01),
                               0x04,
                               0xE1,
                               0x7F};
    std::memcpy(at, fixed, sizeof fixed);
    pack.systemHeader = at;
    pack.streamEntries.clear();
    for (int i = 0; i < 4; ++i) {
        std::memcpy(at + 12 + 3 * i, kStreamEntries[i], 3);
        pack.streamEntries.push_back(at + 12 + 3 * i);
    }
    pack.hasSystemHeader = true;
    return kSystemHeaderSize;
}

static void pointPrivateStream2(Packet& packet, uint8_t* at, int length) {
    packet = Packet();
    packet.valid = true;
    packet.header = at;
    packet.payload = at + 6;
    packet.payloadLength = length;
}

void ProgramStreamMuxer::writeNavPack(uint8_t* buffer, prs::Pack& pack) {
    std::memset(buffer, 0, kPackSize);
    uint8_t* pci = buffer;
    uint8_t* dsi = buffer + 6 + kPciLength;
    for (uint8_t* p : {pci, dsi}) {
        p[2] = 0x01;
        p[3] = 0xBF;
    }
    pes::putLength(pci, kPciLength);
    pci[6] = 0x00;
    pes::putLength(dsi, kDsiLength);
    dsi[6] = 0x01;
    for (int i = 0; i < kVobuSearchEntries; ++i) {
        uint8_t* e = dsi + kVobuSearchOffset + 4 * i;
        e[0] = 0x3F;
        e[1] = e[2] = e[3] = 0xFF;
    }
    pointPrivateStream2(pciPacket, pci, kPciLength);
    pointPrivateStream2(dsiPacket, dsi, kDsiLength);
    pack.packets.push_back(&pciPacket);
    pack.packets.push_back(&dsiPacket);
}

// Fills the rest of the pack behind the chosen packet.
void ProgramStreamMuxer::complete(prs::Pack& pack, int room) {
    Packet& packet = *chosen;
    const int rest = room - (packet.length() + 6);
    if (rest <= 0)
        return;
    if (rest <= 6 && packet.flags && !pes::isHeaderlessStream(packet.streamId())) {
        // Stuffing bytes in the packet's own header.
        packet.flags[2] = static_cast<uint8_t>(packet.flags[2] + rest);
        pes::putLength(packet.header, packet.length() + rest);
    } else if (rest >= 6) {
        const int length = rest - 6;
        pes::putLength(paddingBuffer, length);
        pointPrivateStream2(paddingPacket, paddingBuffer, length);
        pack.packets.push_back(&paddingPacket);
    } else {
        // A packet without a header to stuff leaves 1 to 5 bytes, too few for a padding packet:
        // the pack header's own stuffing bytes keep the pack at 2048 bytes.
        pack.packStuffing = std::min(rest, kMaxPackStuffing);
    }
}

bool ProgramStreamMuxer::nextPack(prs::Pack& pack) {
    if (state.size() != streams.size())
        state.resize(streams.size());
    if (chosen) {
        chosen->valid = false;
        chosen = nullptr;
    }
    bool waiting = false;
    for (size_t i = 0; i < streams.size(); ++i)
        waiting = waiting || state[i].packet.valid || (!state[i].ended && !streams[i]->isFinished());
    if (!waiting)
        return false;
    if (workBuffer.size() < kWorkBufferSize)
        workBuffer.assign(kWorkBufferSize, 0);

    int room = kRoom;
    sumOfRates = 0;
    for (size_t i = 0; i < streams.size(); ++i) {
        if (!state[i].packet.valid) {
            refill(i);
            decideNavigationPack();
        }
    }
    for (auto* s : streams)
        sumOfRates += s->bitRate();
    for (StreamState& s : state)
        s.key = packetKey(s.packet);

    // Choose before the clock moves: a call that finds no packet writes no pack at all.
    // The packet that opens a group waits for its navigation pack while other packets can go.
    bool othersReady = false;
    for (size_t i = 1; i < state.size(); ++i)
        othersReady = othersReady || state[i].packet.valid;
    const Packet& video = state.empty() ? paddingPacket : state[0].packet;
    const bool videoWaits = !state.empty() && state[0].groupStart && othersReady && (video.hasPts() || video.hasDts());
    int best = -1;
    for (size_t i = 0; i < state.size(); ++i) {
        if (!state[i].packet.valid || (i == 0 && videoWaits))
            continue;
        if (best < 0 || state[i].key < state[best].key)
            best = static_cast<int>(i);
    }
    if (best < 0) {
        allStreamsEnded = true;
        return false;
    }

    advanceClock();
    writePackHeader(workBuffer.data());
    pack.packHeader = workBuffer.data();
    ++packsBuilt;

    // A pending system header (also at the very first pack) opens a navigation pack.
    if (systemHeaderPending) {
        room -= writeSystemHeader(workBuffer.data() + kPackHeaderSize, pack, muxRate);
        systemHeaderPending = false;
        navigationPending = true;
    }
    if (navigationPending) {
        writeNavPack(navigationBuffer, pack);
        navigationPending = false;
        state[0].groupStart = false; // one navigation pack per group
        return true;
    }

    chosen = &state[best].packet;
    pack.packets.push_back(chosen);
    complete(pack, room);
    return true;
}

} // namespace mpdx
