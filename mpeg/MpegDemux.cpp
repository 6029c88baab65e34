// The program-stream demultiplexer: copies the payload of chosen streams of an MPEG-1 or
// MPEG-2 program stream (or DVD VOB) into one elementary-stream file per stream.
#include "mpeg/mpegdemux.h"

#include <algorithm>
#include <cinttypes>
#include <cstdio>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "mpeg/DemuxReader.h"
#include "mpeg/File.h"
#include "mpeg/PesPacket.h"

namespace mpdx::demux {

namespace {

constexpr int MaxTracks = 10;
constexpr int OutputBlock = 32768;

// Private stream 1 is split into substreams for DVD files: extension ".vob" in any case.
bool hasVobExtension(const char* path) {
    const std::string p = path ? path : "";
    const size_t slash = p.find_last_of("/\\");
    const std::string name = slash == std::string::npos ? p : p.substr(slash + 1);
    if (name.size() < 4)
        return false;
    std::string ext = name.substr(name.size() - 4);
    std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char c) { return char(std::tolower(c)); });
    return ext == ".vob";
}

struct Track {
    const DemuxTrack* request = nullptr;
    File file;
    std::string name;
    std::vector<uint8_t> buffer;
    int fill = 0;
};

enum class Step { Go, End, Fail };

class DemuxRun {
public:
    DemuxRun(const char* input, DemuxProgress progress) : inputPath(input ? input : ""), progress(progress) {}
    ~DemuxRun() { closeOutputs(); }

    int run(DemuxTrack* list);

private:
    int setUp(DemuxTrack* list);
    uint32_t readCode();
    Step act(uint32_t code);
    Step pack();
    Step systemHeader();
    Step packet(int id);
    Step mpeg2Packet(int id, int64_t length);
    Step mpeg1Packet(int id, int64_t length);
    int findTrack(int id) const;
    bool put(Track& t, const uint8_t* bytes, int n);
    bool copy(int track, int64_t n);
    bool flushTrack(Track& t);
    bool closeOutputs();
    void summary() const;
    int fail();

    std::string inputPath;
    DemuxProgress progress;
    DemuxReader in;
    std::vector<Track> tracks;
    bool substreams = false;
    bool mpeg2 = false;
    bool versionKnown = false;
    int64_t packs = 0, systemHeaders = 0, ac3Bytes = 0;
    int64_t packets[256] = {}, bytes[256] = {}, subPackets[256] = {}, subBytes[256] = {};
    int lastId = 0;
    int64_t lastLength = 0;
};

int DemuxRun::setUp(DemuxTrack* list) {
    int n = 0;
    for (const DemuxTrack* t = list; t && n <= MaxTracks; t = t->next)
        ++n;
    if (n > MaxTracks) {
        std::printf("Maximum number of tracks is 10.\n");
        return 1;
    }
    substreams = hasVobExtension(inputPath.c_str());
    for (const DemuxTrack* t = list; t; t = t->next) {
        Track& track = tracks.emplace_back();
        track.request = t;
        if (t->argCount <= 2)
            continue;
        if (t->streamId < 0 || t->streamId > 255) {
            std::printf("Stream ID must be in the range 0..0xFF\n");
            return 1;
        }
        if (t->argCount == 3 || !t->outputFile) {
            std::printf("An output filename must be specified\n");
            return 1;
        }
        if (!track.file.open(t->outputFile, FileMode::Create, FileShare::All)) {
            std::printf("Unable to open %s for output\n", t->outputFile);
            return 1;
        }
        track.name = t->outputFile;
        track.buffer.resize(OutputBlock);
        if (t->argCount == 4) {
            std::printf("Scanning for stream id's, press control-c to quit ...\n");
            if (!substreams)
                std::printf("Saving stream 0x%02X into file %s...\n", t->streamId, t->outputFile);
        } else {
            if (t->substream < 0 || t->substream > 255) {
                std::printf("Substream ID must be in the range 0..0xFF\n");
                return 1;
            }
            substreams = true;
        }
        if (substreams) {
            if (t->streamId == 0xBD && t->substream >= 0)
                std::printf("Saving stream 0x%02X, substream 0x%02X into file %s...\n", t->streamId, t->substream,
                            t->outputFile);
            else
                std::printf("Saving stream 0x%02X into file %s...\n", t->streamId, t->outputFile);
        }
    }
    return 0;
}

int DemuxRun::run(DemuxTrack* list) {
    std::printf("\nmpegdemux\n");
    if (in.open(inputPath.c_str()) != 0)
        return 1;
    if (setUp(list) != 0) {
        in.close();
        closeOutputs();
        return 1;
    }
    uint32_t code = readCode();
    for (;;) {
        if ((code >> 8) != 1) {
            std::printf("No Packet Start Code %x\n", code);
            std::printf("stream_id %d  length %" PRId64 "\n", lastId, lastLength);
            std::printf("\nUnknown bits in stream = 0x%08X at byte %.0f\n", code, in.bitsConsumed() / 8 - 4);
            std::printf("\nAttempting resynch ... ");
            if (!in.seekSync(1, 24) || in.atEnd()) {
                std::printf("could not resynch\n");
                // Trailing padding or a cut-off last packet: what came before is complete.
                if (packs > 0)
                    break;
                in.close();
                closeOutputs();
                return 1;
            }
            code = 0x100 | in.readBits(8);
            std::printf("succesfully resynched\n");
            continue;
        }
        const Step step = act(code);
        if (step == Step::Fail)
            return fail();
        if (progress && in.length() > 0)
            progress(static_cast<int>(in.filePosition() * 100 / in.length()), 100);
        if (step == Step::End || in.atEnd())
            break;
        code = readCode();
    }
    summary();
    in.close();
    if (!closeOutputs()) {
        std::fflush(stdout);
        return 1;
    }
    std::fflush(stdout);
    // Packets without a single pack header are not a program stream.
    return packs > 0 ? 0 : 1;
}

int DemuxRun::fail() {
    std::printf("Error %d\n", 1);
    summary();
    in.close();
    closeOutputs();
    std::fflush(stdout);
    return 1;
}

// The next 32-bit code; the last one to three bytes of the input make no start code.
uint32_t DemuxRun::readCode() {
    if (in.hasBytes(4))
        return in.readBits(32);
    uint32_t code = 0;
    while (!in.atEnd())
        code = (code << 8) | in.readBits(8);
    return code;
}

Step DemuxRun::act(uint32_t code) {
    switch (code) {
    case 0x1BA:
        return pack();
    case 0x1BB:
        return systemHeader();
    case 0x1B9: // program end
        return Step::End;
    default:
        return packet(code & 0xFF);
    }
}

Step DemuxRun::pack() {
    ++packs;
    if (!versionKnown) {
        versionKnown = true;
        mpeg2 = in.peekBits(2) == 1;
        std::printf("\nFile %s is a MPEG-%d Program Stream\n\n", inputPath.c_str(), mpeg2 ? 2 : 1);
    }
    if (mpeg2) {
        in.readBits(32);
        in.readBits(32);
        in.readBits(13);
        in.skipBytes(in.readBits(3));
    } else {
        in.readBits(32);
        in.readBits(32);
    }
    return Step::Go;
}

Step DemuxRun::systemHeader() {
    ++systemHeaders;
    const int64_t headerLength = in.readBits(16);
    in.readBits(16);
    in.readBits(32);
    // Stream entries follow while the next bit is 1, within the header's own length.
    for (int64_t used = 6; used + 3 <= headerLength && in.peekBits(1) == 1; used += 3)
        in.readBits(24);
    return Step::Go;
}

Step DemuxRun::packet(int id) {
    const int64_t length = in.readBits(16);
    lastId = id;
    lastLength = length;
    ++packets[id];
    if (length <= 3) {
        in.skipBytes(length);
        return Step::Go;
    }
    if (pes::isHeaderlessStream(id)) {
        bytes[id] += length;
        return copy(findTrack(id), length) ? Step::Go : Step::Fail;
    }
    return mpeg2 ? mpeg2Packet(id, length) : mpeg1Packet(id, length);
}

Step DemuxRun::mpeg2Packet(int id, int64_t length) {
    in.readBits(8);
    const uint32_t flags = in.readBits(8);
    const int64_t headerLength = in.readBits(8);
    const int64_t rest = length - 3; // after the flag bytes and the header data length
    if (headerLength + 1 > rest) {   // no room for the header data and a payload byte
        in.skipBytes(rest);
        return Step::Go;
    }
    // The optional fields, each checked against the header data length.
    int64_t used = 0;
    bool fits = true;
    auto field = [&](int64_t n) {
        if (fits && used + n <= headerLength) {
            in.skipBytes(n);
            used += n;
        } else
            fits = false;
    };
    auto byte = [&]() -> uint32_t {
        if (!fits || used + 1 > headerLength) {
            fits = false;
            return 0;
        }
        ++used;
        return in.readBits(8);
    };
    const uint32_t ptsDts = (flags >> 6) & 3;
    if (ptsDts >= 2)
        field(5);
    if (ptsDts == 3)
        field(5);
    if (flags & 0x20)
        field(6); // ESCR
    if (flags & 0x10)
        field(3); // ES rate
    if (flags & 0x08)
        field(1); // trick mode
    if (flags & 0x04)
        field(1); // additional copy info
    if (flags & 0x02)
        field(2); // CRC
    if (flags & 0x01) {
        const uint32_t ext = byte();
        if (ext & 0x80)
            field(16);
        if (ext & 0x40) {
            const uint32_t n = byte();
            if (fits)
                std::printf("Reading pack_field_length %u\n", n);
            field(n);
        }
        if (ext & 0x20)
            field(2);
        if (ext & 0x10)
            field(2);
        if (ext & 0x01)
            field(byte() & 0x7F);
    }
    if (!fits) { // the fields run past the header: the packet cannot be read
        in.skipBytes(rest - used);
        return Step::Go;
    }
    in.skipBytes(headerLength - used);
    const int s = static_cast<int>(in.readBits(8));
    const int64_t payload = rest - headerLength; // L - 3 - H, at least 1
    bytes[id] += payload;
    if (id == 0xBD && substreams) {
        ++subPackets[s];
        subBytes[s] += payload;
        if (s == 0x80)
            ac3Bytes += std::max<int64_t>(0, payload - 4);
    }
    const int64_t remaining = payload - 1;
    const int t = findTrack(id);
    if (t < 0 || !tracks[t].file.isOpen()) { // no track, or one that only counts
        in.skipBytes(remaining);
        return Step::Go;
    }
    const DemuxTrack* request = tracks[t].request;
    const uint8_t first = static_cast<uint8_t>(s);
    bool ok = true;
    if (id != 0xBD || !substreams || request->substream < 0) {
        ok = put(tracks[t], &first, 1) && copy(t, remaining);
    } else if (s == request->substream) {
        if (s >= 0x80 && s <= 0x8F) { // AC-3: drop the substream header (frame count, first access unit)
            in.skipBytes(std::min<int64_t>(3, remaining));
            ok = copy(t, remaining - 3);
        } else
            ok = put(tracks[t], &first, 1) && copy(t, remaining);
    } else {
        in.skipBytes(remaining);
    }
    return ok ? Step::Go : Step::Fail;
}

Step DemuxRun::mpeg1Packet(int id, int64_t length) {
    int64_t header = 0;
    auto skip = [&](int64_t n) {
        n = std::min(n, length - header);
        in.skipBytes(n);
        header += n;
    };
    while (header < length && in.peekBits(8) == 0xFF)
        skip(1); // stuffing
    if (header < length && in.peekBits(2) == 1)
        skip(2); // STD buffer
    const uint32_t marker = in.peekBits(4);
    if (marker == 2)
        skip(5); // PTS
    else if (marker == 3)
        skip(10); // PTS and DTS
    else if (header < length) {
        ++header;
        if (in.readBits(8) != 0x0F) {
            std::printf("Invalid bits in MPEG-1 file %s.", inputPath.c_str());
            return Step::Fail;
        }
    }
    const int64_t payload = length - header;
    bytes[id] += payload;
    return copy(findTrack(id), payload) ? Step::Go : Step::Fail;
}

int DemuxRun::findTrack(int id) const {
    for (size_t i = 0; i < tracks.size(); ++i)
        if (tracks[i].request->streamId == id)
            return static_cast<int>(i);
    return -1;
}

bool DemuxRun::flushTrack(Track& t) {
    if (t.fill == 0)
        return true;
    if (t.file.write(t.buffer.data(), t.fill) != t.fill) {
        std::printf("Error writing to output file %s.", t.name.c_str());
        t.fill = 0;
        return false;
    }
    t.fill = 0;
    return true;
}

bool DemuxRun::put(Track& t, const uint8_t* data, int n) {
    while (n > 0) {
        const int m = std::min(n, OutputBlock - t.fill);
        std::copy(data, data + m, t.buffer.begin() + t.fill);
        t.fill += m;
        data += m;
        n -= m;
        if (t.fill == OutputBlock && !flushTrack(t))
            return false;
    }
    return true;
}

// Moves n payload bytes of the input into a track (or past them when the track has no file).
bool DemuxRun::copy(int track, int64_t n) {
    Track* t = track >= 0 && tracks[track].file.isOpen() ? &tracks[track] : nullptr;
    if (!t) {
        in.skipBytes(n);
        return true;
    }
    while (n > 0) {
        const uint8_t* at;
        const int m = static_cast<int>(std::min<int64_t>(in.span(at), n));
        if (m <= 0)
            break;
        if (!put(*t, at, m))
            return false;
        in.consume(m);
        n -= m;
    }
    return true;
}

bool DemuxRun::closeOutputs() {
    bool ok = true;
    for (Track& t : tracks) {
        if (!t.file.isOpen())
            continue;
        ok = flushTrack(t) && ok;
        if (!t.file.close() && ok) {
            std::printf("Error writing to output file %s.", t.name.c_str());
            ok = false;
        }
    }
    return ok;
}

// The report's name of a stream id.
std::string streamName(int id) {
    char name[32];
    switch (id) {
    case 0xBC:
        return "Program Stream Map";
    case 0xBD:
        return "Private Stream 1";
    case 0xBE:
        return "Padding Stream";
    case 0xBF:
        return "Private Stream 2";
    case 0xF0:
        return "ECM Stream";
    case 0xF1:
        return "EMM Stream";
    case 0xF2:
        return "DSMCC Stream";
    case 0xF8:
        return "ITU-T Rec. H.222.1 type E";
    case 0xFF:
        return "Program Stream Directory";
    }
    if (id >= 0xC0 && id <= 0xDF)
        std::snprintf(name, sizeof name, "Audio stream %d", id - 0xC0);
    else if (id >= 0xE0 && id <= 0xEF)
        std::snprintf(name, sizeof name, "Video stream %d", id - 0xE0);
    else
        std::snprintf(name, sizeof name, "Other stream 0x%02X", id);
    return name;
}

void printCounts(const std::string& name, int64_t packets, int64_t bytes) {
    std::printf("%s packets = %" PRId64 ", total bytes = %" PRId64 "\n", name.c_str(), packets, bytes);
}

void DemuxRun::summary() const {
    std::printf("Summary:\n");
    std::printf("MPEG Packs = %" PRId64 "\n", packs);
    if (systemHeaders)
        std::printf("System headers = %" PRId64 "\n", systemHeaders);
    for (int id = 0; id < 256; ++id) {
        if (!packets[id])
            continue;
        printCounts(streamName(id), packets[id], bytes[id]);
        if (id != 0xBD || !substreams)
            continue;
        for (int s = 0; s < 256; ++s) {
            if (!subPackets[s])
                continue;
            char name[32];
            std::snprintf(name, sizeof name, "    Substream 0x%02X", s);
            if (s == 0x80)
                printCounts("    AC3 Audio substream", subPackets[s], ac3Bytes);
            else
                printCounts(name, subPackets[s], subBytes[s]);
        }
    }
}

} // namespace
} // namespace mpdx::demux

extern "C" MPEGDEMUX_API int mpegdemuxtracks(const char* input, DemuxTrack* tracks, DemuxProgress progress) {
    try {
        auto run = std::make_unique<mpdx::demux::DemuxRun>(input, progress);
        return run->run(tracks);
    } catch (const std::bad_alloc&) {
        std::printf("Unexpected dmux error\n");
        std::fflush(stdout);
        return 1;
    }
}
