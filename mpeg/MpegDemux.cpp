// The program-stream demultiplexer: copies the payload of chosen streams of an MPEG-1 or
// MPEG-2 program stream (or DVD VOB) into one elementary-stream file per stream.
#include "mpeg/mpegdemux.h"

#include <algorithm>
#include <array>
#include <cinttypes>
#include <cstdio>
#include <functional>
#include <memory>
#include <new>
#include <string>
#include <utility>
#include <vector>

#include "mpeg/DemuxReader.h"
#include "mpeg/DemuxReport.h"
#include "mpeg/DemuxRun.h"
#include "mpeg/File.h"
#include "mpeg/PesPacket.h"
#include "mpeg/WriteBehind.h"
#include "platform/win32/FileApi.h"

namespace mpdx::demux {

namespace {

constexpr int MaxTracks = 10;
// The most report text held back while two runs are made in one pass; a longer report (an input
// full of damage) is made by two runs instead.
constexpr size_t HeldReportLimit = 1 << 20;
// The most ranges a track holds before it copies them into its own buffer: a stream of tiny packets
// keeps a bounded list and writes a block in one transfer of the platform (at most 1024 ranges).
constexpr size_t MaxPendingRanges = 1024;
// A PES packet's header up to its payload's first byte: three bytes, at most 255 of header data, one.
constexpr int MaxPesHeader = 3 + 255 + 1;

// Every byte value, for the substream id byte a track writes in front of a payload: a range can point
// at it for as long as the run lasts.
constexpr std::array<uint8_t, 256> ByteValues = [] {
    std::array<uint8_t, 256> values{};
    for (int i = 0; i < 256; ++i)
        values[size_t(i)] = uint8_t(i);
    return values;
}();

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
    // An output that was there before the run keeps its bytes until the input is taken as a program
    // stream or a first block is written, so that a refused input leaves it as it was.
    bool cutPending = false;
    // Then it is written over from its start and cut to the run's length when it closes.
    bool trimAtClose = false;
    std::string name;
    // The bytes for the file not yet written, in order: ranges of the input's read blocks (written
    // from where they were read, without a copy), of `carry` and of ByteValues. Before the reader
    // reads over a block, the ranges are copied into carry.
    std::vector<ByteRange> pending;
    std::vector<uint8_t> carry;
    int fill = 0; // bytes in pending
    WriteBehind behind;
};

// A track's share of one payload: its first byte (the substream id already read; -1: none) and the
// count of the following bytes it leaves out at their start.
struct Target {
    Track* track;
    int first;
    int64_t from;
};

enum class Step { Go, End, Fail };

class DemuxRun {
public:
    DemuxRun(const char* input, DemuxProgress progress) : inputPath(input ? input : ""), progress(progress) {}
    DemuxRun(const DemuxRun&) = delete;
    DemuxRun& operator=(const DemuxRun&) = delete;
    ~DemuxRun() { closeOutputs(false); }

    // 0 or 1 as mpegdemuxtracks; -1 (nothing read) when distinct outputs are required and two
    // tracks write the same file, or one would write the input.
    int run(DemuxTrack* list);

    DemuxReport report;
    bool requireDistinctOutputs = false;
    // A progress answer other than 0 ends the run (the program's own runs; the exports ignore it).
    bool stopOnAnswer = false;
    // Where each track's set-up lines end in a held report, and where the first begins.
    size_t setUpStart = 0;
    std::vector<size_t> setUpEnds;

private:
    int setUp(DemuxTrack* list);
    uint32_t readCode();
    uint32_t readLastCode();
    Step act(uint32_t code);
    Step pack();
    Step systemHeader();
    Step packet(int id);
    Step mpeg2Packet(int id, int64_t length);
    Step mpeg1Packet(int id, int64_t length);
    // The tracks with an output file that take a payload of stream id whose first byte is first
    // (-1: stream without a payload byte read yet); returns their count.
    int targetsOf(int id, int first, Target* out);
    // Adds n bytes to what a track writes: the short way while its block is not full. It repeats
    // putSlowly's range step on purpose: moved into a function of its own, the compiler no longer
    // inlined this into every packet (6–8 % more instructions in a demux).
    bool put(Track& t, const uint8_t* bytes, int n) {
        if (n >= OutputBlockSize - t.fill || t.pending.size() + 1 >= MaxPendingRanges)
            return putSlowly(t, bytes, n);
        if (!t.pending.empty() && t.pending.back().bytes + t.pending.back().size == bytes)
            t.pending.back().size += n; // goes on where the last range ends
        else
            t.pending.push_back({bytes, n});
        t.fill += n;
        return true;
    }
    bool putSlowly(Track& t, const uint8_t* bytes, int n);
    // Copies the bytes a track holds into its own buffer, so they no longer depend on the read block.
    static void keep(Track& t);
    // Keeps the bytes of each track that holds some from begin up to end.
    void keepFrom(const uint8_t* begin, const uint8_t* end);
    // Moves the next n payload bytes of the input into each target (or past them when none takes them).
    bool deliver(const Target* targets, int count, int64_t n);
    bool deliverAll(int id, int64_t n);
    bool flushTrack(Track& t);
    bool cutOutputs();
    // After a failed run, the outputs the run made and left empty are removed.
    bool closeOutputs(bool succeeded);
    void summary();
    void printCounts(const std::string& name, int64_t packets, int64_t bytes);
    bool outputsDistinct() const;
    // The first track whose output file is the input, or null.
    const DemuxTrack* outputIsInput(const DemuxTrack* list) const;
    int fail();
    void inputCutShort();

    std::string inputPath;
    DemuxProgress progress;
    DemuxReader in{report, [this](const uint8_t* begin, const uint8_t* end) { keepFrom(begin, end); }};
    std::vector<Track> tracks;
    bool substreams = false;
    bool outputsCut = false, cutFailed = false;
    bool mpeg2 = false;
    bool versionKnown = false;
    int64_t packs = 0, systemHeaders = 0;
    int64_t packets[256] = {}, bytes[256] = {}, subPackets[256] = {}, subBytes[256] = {}, ac3Bytes[256] = {};
    int lastId = 0;
    int64_t lastLength = 0;
    bool cutTold = false;
};

int DemuxRun::setUp(DemuxTrack* list) {
    int n = 0;
    for (const DemuxTrack* t = list; t && n <= MaxTracks; t = t->next)
        ++n;
    if (n > MaxTracks) {
        report.print("Maximum number of tracks is 10.\n");
        return 1;
    }
    substreams = hasVobExtension(inputPath.c_str());
    setUpStart = report.text().size();
    for (const DemuxTrack* t = list; t; t = t->next, setUpEnds.push_back(report.text().size())) {
        Track& track = tracks.emplace_back();
        track.request = t;
        if (t->argCount <= 2)
            continue;
        if (t->streamId < 0 || t->streamId > 255) {
            report.print("Stream ID must be in the range 0..0xFF\n");
            return 1;
        }
        if (t->argCount == 3 || !t->outputFile) {
            report.print("An output filename must be specified\n");
            return 1;
        }
        if (!track.file.open(t->outputFile, FileMode::Update, FileShare::All)) {
            report.print("Unable to open %s for output\n", t->outputFile);
            return 1;
        }
        track.cutPending = !track.file.created();
        track.name = t->outputFile;
        if (t->argCount == 4) {
            report.print("Scanning for stream id's, press control-c to quit ...\n");
            if (!substreams)
                report.print("Saving stream 0x%02X into file %s...\n", t->streamId, t->outputFile);
        } else {
            if (t->substream < 0 || t->substream > 255) {
                report.print("Substream ID must be in the range 0..0xFF\n");
                return 1;
            }
            substreams = true;
        }
        if (substreams) {
            if (t->streamId == 0xBD && t->substream >= 0)
                report.print("Saving stream 0x%02X, substream 0x%02X into file %s...\n", t->streamId, t->substream,
                             t->outputFile);
            else
                report.print("Saving stream 0x%02X into file %s...\n", t->streamId, t->outputFile);
        }
    }
    return 0;
}

int DemuxRun::run(DemuxTrack* list) {
    report.print("\nmpegdemux\n");
    if (in.open(inputPath.c_str()) != 0)
        return 1;
    // Checked before any output is opened: writing the input would destroy what is being read.
    if (const DemuxTrack* same = outputIsInput(list)) {
        if (requireDistinctOutputs)
            return -1;
        report.print("The output file %s is the input file\n", same->outputFile);
        return 1;
    }
    if (setUp(list) != 0) {
        in.close();
        closeOutputs(false);
        return 1;
    }
    if (requireDistinctOutputs && !outputsDistinct())
        return -1;
    uint32_t code = readCode();
    for (;;) {
        if ((code >> 8) != 1) {
            report.print("No Packet Start Code %x\n", code);
            report.print("stream_id %d  length %" PRId64 "\n", lastId, lastLength);
            report.print("\nUnknown bits in stream = 0x%08X at byte %.0f\n", code, in.bitsConsumed() / 8 - 4);
            report.print("\nAttempting resynch ... ");
            if (!in.seekSync(1, 24) || in.atEnd()) {
                report.print("could not resynch\n");
                // Trailing padding or a cut-off last packet: what came before is complete.
                if (packs > 0)
                    break;
                closeOutputs(false);
                in.close();
                return 1;
            }
            code = 0x100 | in.readBits(8);
            report.print("succesfully resynched\n");
            continue;
        }
        const Step step = act(code);
        if (step == Step::Fail)
            return fail();
        if (progress && in.length() > 0 &&
            progress(static_cast<int>(in.filePosition() * 100 / in.length()), 100) != 0 && stopOnAnswer) {
            report.print("Stopped\n");
            closeOutputs(false);
            in.close();
            std::fflush(stdout);
            return kDemuxStopped;
        }
        if (step == Step::End || in.atEnd())
            break;
        code = readCode();
    }
    if (in.cutShort()) { // what was read after the loss is not the file's
        inputCutShort();
        return fail();
    }
    summary();
    // Packets without a single pack header are not a program stream. The outputs are written before
    // the input closes: their last bytes may still be in its read block.
    const bool accepted = packs > 0;
    const bool written = closeOutputs(accepted);
    in.close();
    if (!written) {
        std::fflush(stdout);
        return 1;
    }
    std::fflush(stdout);
    return accepted ? 0 : 1;
}

void DemuxRun::inputCutShort() {
    if (std::exchange(cutTold, true))
        return;
    report.print("Unable to read all of file %s: it was cut short while it was read.\n", inputPath.c_str());
}

int DemuxRun::fail() {
    report.print("Error %d\n", 1);
    summary();
    closeOutputs(false);
    in.close();
    std::fflush(stdout);
    return 1;
}

// The next 32-bit code; the last one to three bytes of the input make no start code.
uint32_t DemuxRun::readCode() {
    if (in.hasBytes(4)) [[likely]]
        return in.read32();
    return readLastCode();
}

uint32_t DemuxRun::readLastCode() {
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
    if (++packs == 1 && !cutOutputs())
        return Step::Fail;
    if (!versionKnown) {
        versionKnown = true;
        mpeg2 = in.peekBits(2) == 1;
        report.print("\nFile %s is a MPEG-%d Program Stream\n\n", inputPath.c_str(), mpeg2 ? 2 : 1);
    }
    const uint8_t* at;
    if (mpeg2 && in.byteAligned() && in.hasBytes(10) && in.span(at) >= 10) {
        // Clock reference and rate (9 bytes), then the stuffing length in the tenth's last 3 bits.
        const int stuffing = at[9] & 7;
        in.consume(10);
        in.skipBytes(stuffing);
    } else if (mpeg2) {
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
        return deliverAll(id, length) ? Step::Go : Step::Fail;
    }
    return mpeg2 ? mpeg2Packet(id, length) : mpeg1Packet(id, length);
}

Step DemuxRun::mpeg2Packet(int id, int64_t length) {
    // The header up to the payload's first byte is read where it lies in the block, in one piece;
    // past the input's end its bytes read as 0, as bits read there do.
    const uint8_t* at;
    std::array<uint8_t, MaxPesHeader> padded;
    if (const int ready = in.ahead(MaxPesHeader, at); ready < std::min<int64_t>(length, MaxPesHeader)) {
        padded.fill(0);
        std::copy_n(at, ready, padded.data());
        at = padded.data();
    }
    const uint32_t flags = at[1];
    const int64_t headerLength = at[2];
    const int64_t rest = length - 3; // after the flag bytes and the header data length
    if (headerLength + 1 > rest) {   // no room for the header data and a payload byte
        in.skipBytes(length);
        return Step::Go;
    }
    // The optional fields, each checked against the header data length.
    const uint8_t* const data = at + 3;
    int64_t used = 0;
    bool fits = true;
    auto field = [&](int64_t n) {
        if (fits && used + n <= headerLength)
            used += n;
        else
            fits = false;
    };
    auto byte = [&]() -> uint32_t {
        if (!fits || used + 1 > headerLength) {
            fits = false;
            return 0;
        }
        return data[used++];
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
                report.print("Reading pack_field_length %u\n", n);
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
        in.skipBytes(length);
        return Step::Go;
    }
    const int s = data[headerLength];
    in.skipBytes(3 + headerLength + 1);
    const int64_t payload = rest - headerLength; // L - 3 - H, at least 1
    bytes[id] += payload;
    if (id == 0xBD && substreams) {
        ++subPackets[s];
        subBytes[s] += payload;
        if (s >= 0x80 && s <= 0x87) // AC-3: without its 4-byte substream header, as the track receives it
            ac3Bytes[s] += std::max<int64_t>(0, payload - 4);
    }
    Target targets[MaxTracks];
    const int count = targetsOf(id, s, targets);
    return deliver(targets, count, payload - 1) ? Step::Go : Step::Fail;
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
            report.print("Invalid bits in MPEG-1 file %s.", inputPath.c_str());
            return Step::Fail;
        }
    }
    const int64_t payload = length - header;
    bytes[id] += payload;
    return deliverAll(id, payload) ? Step::Go : Step::Fail;
}

int DemuxRun::targetsOf(int id, int first, Target* out) {
    int count = 0;
    for (Track& t : tracks) {
        const DemuxTrack* request = t.request;
        if (request->streamId != id || !t.file.isOpen())
            continue;
        if (first < 0 || id != 0xBD || !substreams || request->substream < 0)
            out[count++] = {&t, first, 0}; // the whole payload
        else if (first == request->substream && first >= 0x80 && first <= 0x8F)
            out[count++] = {&t, -1, 3}; // AC-3: without the substream header (frame count, first access unit)
        else if (first == request->substream)
            out[count++] = {&t, first, 0};
    }
    return count;
}

bool DemuxRun::flushTrack(Track& t) {
    if (t.fill == 0)
        return true;
    const int64_t fill = std::exchange(t.fill, 0);
    const bool cut = cutOutputs();
    const bool written = cut && t.file.writeRanges(t.pending.data(), t.pending.size()) == fill;
    t.pending.clear(); // also after a failure: nothing is written twice
    if (written)
        t.behind.written(t.file, t.file.position());
    if (cut && !written)
        report.print("Error writing to output file %s.", t.name.c_str());
    return written;
}

bool DemuxRun::putSlowly(Track& t, const uint8_t* data, int n) {
    while (n > 0) {
        const int m = std::min(n, OutputBlockSize - t.fill);
        if (!t.pending.empty() && t.pending.back().bytes + t.pending.back().size == data)
            t.pending.back().size += m; // goes on where the last range ends
        else
            t.pending.push_back({data, m});
        t.fill += m;
        data += m;
        n -= m;
        if (t.fill == OutputBlockSize) {
            if (!flushTrack(t))
                return false;
        } else if (t.pending.size() >= MaxPendingRanges) {
            keep(t);
        }
    }
    return true;
}

void DemuxRun::keep(Track& t) {
    if (t.pending.empty())
        return;
    // What carry already holds is its first range; the others follow it.
    const bool carried = t.pending.front().bytes == t.carry.data();
    size_t at = carried ? size_t(t.pending.front().size) : 0;
    if (t.carry.size() < size_t(t.fill))
        t.carry.resize(std::max(size_t(t.fill), std::min(2 * t.carry.size(), size_t(OutputBlockSize))));
    for (size_t i = carried ? 1 : 0; i < t.pending.size(); ++i) {
        std::copy_n(t.pending[i].bytes, t.pending[i].size, t.carry.data() + at);
        at += size_t(t.pending[i].size);
    }
    t.pending.assign(1, ByteRange{t.carry.data(), t.fill});
}

void DemuxRun::keepFrom(const uint8_t* begin, const uint8_t* end) {
    for (Track& t : tracks)
        if (std::any_of(t.pending.begin(), t.pending.end(), [&](const ByteRange& r) {
                return std::less<>{}(r.bytes, end) && std::less<>{}(begin, r.bytes + r.size);
            }))
            keep(t);
}

bool DemuxRun::deliver(const Target* targets, int count, int64_t n) {
    if (count == 0) {
        in.skipBytes(n);
        return true;
    }
    // The payload byte read already goes from the block when it is still there, so that it joins the
    // bytes after it in one range.
    const uint8_t* last = in.lastByte();
    for (int i = 0; i < count; ++i) {
        if (targets[i].first < 0)
            continue;
        const uint8_t first = static_cast<uint8_t>(targets[i].first);
        if (!put(*targets[i].track, last && *last == first ? last : &ByteValues[first], 1))
            return false;
    }
    for (int64_t done = 0; done < n;) {
        const uint8_t* at;
        const int m = static_cast<int>(std::min<int64_t>(in.span(at), n - done));
        if (m <= 0)
            break;
        for (int i = 0; i < count; ++i) {
            const int64_t skip = std::clamp<int64_t>(targets[i].from - done, 0, m);
            if (skip < m && !put(*targets[i].track, at + skip, static_cast<int>(m - skip)))
                return false;
        }
        in.consume(m);
        done += m;
    }
    return true;
}

bool DemuxRun::deliverAll(int id, int64_t n) {
    Target targets[MaxTracks];
    return deliver(targets, targetsOf(id, -1, targets), n);
}

// Readies every output that was there before the run, once, before the first byte is written. Each
// is written over and cut to its new length at its close: it keeps its pages and blocks, where
// emptying it now would drop them all and have the file system write the whole new file back at
// the close. Outputs that share a file write over each other's bytes: they are emptied now.
bool DemuxRun::cutOutputs() {
    if (outputsCut)
        return !cutFailed; // after a failed cut, nothing is written over the bytes from before
    outputsCut = true;
    const bool overwrite = outputsDistinct();
    for (Track& t : tracks) {
        t.trimAtClose = overwrite && t.cutPending;
        // A device (/dev/null) has no length to cut.
        if (t.cutPending && !overwrite && t.file.size() > 0 && !t.file.resize(0)) {
            report.print("Error writing to output file %s.", t.name.c_str());
            cutFailed = true;
            return false;
        }
        t.cutPending = false;
    }
    return true;
}

bool DemuxRun::closeOutputs(bool succeeded) {
    bool ok = true;
    std::vector<std::string> unused;
    for (Track& t : tracks) {
        if (!t.file.isOpen())
            continue;
        ok = flushTrack(t) && ok;
        t.behind.finish(); // its calls use the file
        if (t.trimAtClose && t.file.size() > t.file.position() && !t.file.resize(t.file.position()) && ok) {
            report.print("Error writing to output file %s.", t.name.c_str());
            ok = false;
        }
        if (!succeeded && t.file.created() && t.file.size() == 0)
            unused.push_back(t.name);
        if (!t.file.close() && ok) {
            report.print("Error writing to output file %s.", t.name.c_str());
            ok = false;
        }
    }
    for (const std::string& name : unused)
        DeleteFile(name.c_str());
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

void DemuxRun::printCounts(const std::string& name, int64_t packets, int64_t bytes) {
    report.print("%s packets = %" PRId64 ", total bytes = %" PRId64 "\n", name.c_str(), packets, bytes);
}

void DemuxRun::summary() {
    report.print("Summary:\n");
    report.print("MPEG Packs = %" PRId64 "\n", packs);
    if (systemHeaders)
        report.print("System headers = %" PRId64 "\n", systemHeaders);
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
                printCounts("    AC3 Audio substream", subPackets[s], ac3Bytes[s]);
            else
                printCounts(name, subPackets[s], s >= 0x80 && s <= 0x87 ? ac3Bytes[s] : subBytes[s]);
        }
    }
}

const DemuxTrack* DemuxRun::outputIsInput(const DemuxTrack* list) const {
    // No further than a run takes: a list whose links run in a circle is refused at set-up.
    int n = 0;
    for (const DemuxTrack* t = list; t && n < MaxTracks; t = t->next, ++n) {
        File existing;
        if (t->argCount > 3 && t->outputFile && existing.open(t->outputFile, FileMode::Read, FileShare::All) &&
            existing.sameFileAs(in.source()))
            return t;
    }
    return nullptr;
}

bool DemuxRun::outputsDistinct() const {
    for (size_t i = 0; i < tracks.size(); ++i)
        for (size_t j = i + 1; j < tracks.size(); ++j)
            if (tracks[i].file.isOpen() && tracks[i].file.sameFileAs(tracks[j].file))
                return false;
    return true;
}

} // namespace

bool runTwoInOnePass(const char* input, const DemuxTrack& first, const DemuxTrack& second, int results[2]) {
    try {
        DemuxTrack list[2] = {first, second};
        list[0].next = &list[1];
        list[1].next = nullptr;
        auto run = std::make_unique<DemuxRun>(input, nullptr);
        run->report.hold(HeldReportLimit);
        run->requireDistinctOutputs = true;
        if (run->run(list) != 0 || run->report.overflowed() || run->setUpEnds.size() != 2)
            return false;
        // Each run's report: the heading, its own track's set-up lines, then what the input gave.
        const std::string& text = run->report.text();
        const std::string heading = text.substr(0, run->setUpStart);
        const std::string body = text.substr(run->setUpEnds[1]);
        const size_t starts[2] = {run->setUpStart, run->setUpEnds[0]};
        for (int i = 0; i < 2; ++i) {
            const std::string report = heading + text.substr(starts[i], run->setUpEnds[i] - starts[i]) + body;
            std::fwrite(report.data(), 1, report.size(), stdout);
            results[i] = 0;
        }
        std::fflush(stdout);
        return true;
    } catch (const std::bad_alloc&) {
        return false;
    }
}

int demuxTracksUntilStopped(const char* input, DemuxTrack* tracks, DemuxProgress progress) {
    try {
        auto run = std::make_unique<DemuxRun>(input, progress);
        run->stopOnAnswer = true;
        return run->run(tracks);
    } catch (const std::bad_alloc&) {
        std::printf("Unexpected dmux error\n");
        std::fflush(stdout);
        return 1;
    }
}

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
