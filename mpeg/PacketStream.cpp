/*
 * Holds what the packet streams share: the owned input, optional timing entries and helpers that
 * lay out PES headers byte by byte. The constructor loads a timing file whole and takes its first
 * entry; each later readTimingEntry() continues from there. For private audio,
 * startPrivateAudioHeader() fills the header and pointPrivatePacket() aims a Packet at the same
 * offsets, so the two must change together. A Packet only points into header and window, which
 * must stay valid while it is used.
 */
#include "mpeg/PacketStream.h"

#include "mpeg/File.h"

#include <sstream>
#include <vector>

namespace mpdx::pes {

PacketStream::PacketStream(InputBuffer* input, int32_t startTime, LogSink log, const char* timingFileName)
    : startTime(startTime), input(input), lastPts(startTime), lastDts(startTime), log(log) {
    if (!timingFileName || !*timingFileName)
        return;
    std::vector<uint8_t> text;
    // A timing file that cannot be read leaves timingFile null, and the stream goes on without
    // timing entries.
    if (readWholeFile(timingFileName, kMaxTimingFileSize, text) < 0)
        return;
    timingFile = std::make_unique<std::istringstream>(std::string(text.begin(), text.end()));
    readTimingEntry();
}

PacketStream::~PacketStream() {
    delete input;
}

bool PacketStream::isFinished() const {
    // The window check costs nothing; only a window at its end asks the source.
    return !input || (input->windowAtEnd() && (!input->source || input->source->atEnd()));
}

bool PacketStream::timingFileReadable() const {
    return timingFile && timingFile->good() && !timingFile->eof();
}

void PacketStream::readTimingEntry() {
    if (!timingFileReadable())
        return;
    // The position is taken as a word so that a bad one is still consumed: "12x 900 900" keeps the
    // old timingPosition but sets both time stamps to 900.
    std::string word;
    if (*timingFile >> word) {
        try {
            size_t used = 0;
            const long long position = std::stoll(word, &used, 10);
            if (used == word.size())
                timingPosition = position;
        } catch (const std::exception&) {
            // not a number: the field keeps its value
        }
    }
    // A field that is no number sets failbit: the fields after it keep their values, and later
    // calls return at the readability check.
    int32_t value;
    if (*timingFile >> value)
        timingPts = value;
    if (*timingFile >> value)
        timingDts = value;
}

int PacketStream::endOfInput(Packet& packet) {
    packet.valid = false;
    packet.hasLpcmHeader = false;
    return 1;
}

void startHeader(uint8_t* header, int streamId, uint8_t firstFlags) {
    header[0] = 0x00;
    header[1] = 0x00;
    header[2] = 0x01;
    header[3] = static_cast<uint8_t>(streamId);
    header[4] = 0;
    header[5] = 0;
    header[6] = firstFlags;
}

// The length is stored high byte first: 2028 (0x07EC) gives 0x07, 0xEC.
void putLength(uint8_t* header, int pesPacketLength) {
    header[4] = static_cast<uint8_t>(pesPacketLength >> 8);
    header[5] = static_cast<uint8_t>(pesPacketLength);
}

// Writes a flags byte, then the marker bits 01, a scale bit for units of 1024 bytes and a 13-bit
// size: 58 gives 1E 60 3A.
void putPstdExtension(uint8_t* at, int sizeKiB) {
    at[0] = 0x1E;
    at[1] = static_cast<uint8_t>(0x60 | ((sizeKiB >> 8) & 0x1F));
    at[2] = static_cast<uint8_t>(sizeKiB);
}

void usePstdExtension(Packet& packet, const uint8_t* at) {
    packet.extension = Extension{};
    packet.extension.flags = at[0];
    packet.extension.pstd = at + 1;
}

void startPrivateAudioHeader(uint8_t* header, bool first) {
    startHeader(header, 0xBD, 0x81);
    header[7] = first ? 0x81 : 0x80;
    // Ten bytes of header data follow, 9 to 18: five for the PTS and five that are stuffing, or in
    // the first packet the extension.
    header[8] = 10;
    // The stuffing goes in before the extension, which then overwrites bytes 14 to 16 and leaves
    // 17 and 18 as 0xFF.
    for (int i = 14; i < 19; ++i)
        header[i] = 0xFF;
    if (first)
        putPstdExtension(header + 14, kPrivateBufferKiB);
}

void pointPrivatePacket(Packet& packet, uint8_t* header, uint8_t* window, int n, bool first) {
    packet.valid = true;
    packet.header = header;
    packet.flags = header + 6;
    packet.pts = header + 9;
    packet.dts = nullptr;
    packet.extension = Extension{};
    if (first)
        usePstdExtension(packet, header + 14);
    packet.hasSubstreamId = true;
    // The substream id comes right after the ten header data bytes, at 9 + 10 = 19.
    packet.substream = header + 19;
    packet.payload = window;
    packet.payloadLength = n;
}

} // namespace mpdx::pes
