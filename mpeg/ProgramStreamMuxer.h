// The DVD program-stream muxer: 2048-byte packs, a navigation pack (system header, PCI and DSI,
// filled in later by the authoring stage) before each group of pictures, every other pack one
// PES packet of the stream whose packet is due first, completed by stuffing or padding.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "mpeg/PacketStream.h"
#include "mpeg/PesPacket.h"
#include "mpeg/Stream.h"

namespace mpdx {

namespace prs {

// One pack as a serialiser: the pack header, an optional system header and its packets.
class Pack : public Stream {
public:
    int read(void* out, int room) override;

    const uint8_t* packHeader = nullptr; // 14 bytes
    bool hasSystemHeader = false;
    const uint8_t* systemHeader = nullptr;     // the 12 fixed bytes
    std::vector<const uint8_t*> streamEntries; // 3 bytes each
    std::vector<pes::Packet*> packets;         // not owned
    int packStuffing = 0;                      // 0xFF bytes after the pack header (pack_stuffing_length)
};

} // namespace prs

class ProgramStreamMuxer {
public:
    static constexpr int kPackSize = 2048;
    static constexpr int kPackHeaderSize = 14;
    static constexpr int kSystemHeaderSize = 24;
    static constexpr int kWorkBufferSize = 65541;

    ProgramStreamMuxer();
    ~ProgramStreamMuxer();
    ProgramStreamMuxer(const ProgramStreamMuxer&) = delete;
    ProgramStreamMuxer& operator=(const ProgramStreamMuxer&) = delete;

    // Takes ownership of the stream and of the byte source behind its input buffer.
    void addStream(pes::PacketStream* stream, Stream* source);
    // Builds the next pack; false when no stream has a packet left.
    bool nextPack(prs::Pack& pack);
    int writeSystemHeader(uint8_t* at, prs::Pack& pack, int rateBound);
    void writeNavPack(uint8_t* buffer, prs::Pack& pack);

    std::vector<pes::PacketStream*> streams; // owned
    std::vector<std::unique_ptr<Stream>> sources;
    std::vector<uint8_t> workBuffer;
    uint8_t paddingBuffer[kPackSize];
    uint8_t navigationBuffer[kPackSize];
    int32_t muxRate = 25200; // units of 50 bytes per second
    pes::Packet pciPacket;
    pes::Packet dsiPacket;
    pes::Packet paddingPacket;
    pes::Packet* chosen = nullptr;
    bool systemHeaderPending = true;
    bool navigationPending = false;
    int64_t scr = 0; // 27 MHz ticks
    bool stampSeen = false;
    bool resyncPending = false;
    uint32_t lastNewStamp = 0;
    double sumOfRates = 0;
    struct StreamState {
        bool groupStart = false;
        bool ended = false; // the stream delivered its last packet
        pes::Packet packet;
        uint32_t key = 0; // packetKey() of the waiting packet
    };
    std::vector<StreamState> state;
    bool allStreamsEnded = false;
    int64_t packsBuilt = 0;

private:
    void refill(size_t i);
    void decideNavigationPack();
    void advanceClock();
    void writePackHeader(uint8_t* at) const;
    void complete(prs::Pack& pack, int room);
};

// The ordering key of a packet: its DTS, else its PTS, else its scheduling time (low 32 bits).
uint32_t packetKey(const pes::Packet& packet);

} // namespace mpdx
