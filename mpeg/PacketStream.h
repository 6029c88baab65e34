// The producer of PES packets for one input of the DVD program-stream muxer. A derived stream
// reads its elementary stream through an InputBuffer, builds each PES header in a buffer of its
// own and points the muxer's packet record at that header and at the payload in the input
// window; the packet stays valid until the stream's next nextPacket().
#pragma once

#include <cstdint>
#include <istream>
#include <memory>
#include <string>

#include "mpeg/InputBuffer.h"
#include "mpeg/LogCallback.h"
#include "mpeg/PesPacket.h"

namespace mpdx::pes {

class PacketStream {
public:
    // Takes ownership of input (not of its byte source). timingFileName: null or empty for none.
    PacketStream(InputBuffer* input, int32_t startTime, LogSink log, const char* timingFileName);
    virtual ~PacketStream();
    PacketStream(const PacketStream&) = delete;
    PacketStream& operator=(const PacketStream&) = delete;

    // Fills packet with the next PES packet of at most room bytes (6 + PES_packet_length) and
    // returns 0; returns 1 with the packet's valid flag cleared when the input is exhausted.
    // groupStart, cleared by the muxer, is set by video inputs when a group of pictures begins.
    virtual int nextPacket(Packet& packet, int room, bool& groupStart) = 0;
    // Bits per second, 0 while unknown.
    virtual int bitRate() = 0;

    // No byte left in the source or in the look-ahead window.
    bool isFinished() const;

    int32_t startTime;
    InputBuffer* input;
    int32_t lastPts;
    int32_t lastDts;
    LogSink log;
    int64_t timingPosition = -1;
    int32_t timingPts = -1;
    int32_t timingDts = -1;
    std::unique_ptr<std::istream> timingFile; // null without one or when it cannot be read

protected:
    // Reads the next "position pts dts" entry while the timing file is good; an entry that cannot
    // be read leaves the fields as they were.
    void readTimingEntry();
    bool timingFileReadable() const;
    // Marks the packet empty and reports the end of the input.
    static int endOfInput(Packet& packet);
    // A debug line for the muxer's log callback; nothing, not even the formatting, without one that
    // takes debug lines.
    template <class... T> void debug(const T&... parts) const { log.line(LogLevelDebug, parts...); }
};

// The largest timing side file read (one short line per subpicture unit).
constexpr int64_t kMaxTimingFileSize = int64_t(64) << 20;

// The P-STD buffer of private stream 1 (audio and subpictures), in KiB.
constexpr int kPrivateBufferKiB = 58;

// Writes a PES header's first seven bytes: 00 00 01, stream id, room for the length, first flag byte.
void startHeader(uint8_t* header, int streamId, uint8_t firstFlags);
void putLength(uint8_t* header, int pesPacketLength);
// The 3-byte P-STD extension: flags 0x1E, then '01', scale 1 and the 13-bit size in KiB.
void putPstdExtension(uint8_t* at, int sizeKiB);
// Points the packet's extension record at a P-STD extension written by putPstdExtension.
void usePstdExtension(Packet& packet, const uint8_t* at);

// Bytes 0-18 of an LPCM or AC-3 packet: PES header, PTS, and the P-STD extension in the first
// packet (five stuffing bytes in the others).
void startPrivateAudioHeader(uint8_t* header, bool first);
// Points the packet at such a header (substream id at byte 19) and at the payload.
void pointPrivatePacket(Packet& packet, uint8_t* header, uint8_t* window, int n, bool first);

} // namespace mpdx::pes
