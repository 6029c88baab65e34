/*
 * Scans the start of a file byte by byte for MPEG video start codes and decodes the header fields
 * behind them. The path functions load the head through readHead, pass its negative probe errors
 * straight on, and otherwise hand the buffer and byte count to the matching in-memory parser.
 * Nothing is shared between calls, so a header lying beyond the head is reported as absent.
 */
#include "mpeg/MpegProbe.h"

#include <algorithm>
#include <memory>
#include <new>

#include "mpeg/File.h"

namespace mpdx {

namespace {

constexpr int HeadSize = 0x20000;

bool startCodeAt(const uint8_t* p, uint8_t code) {
    return p[0] == 0 && p[1] == 0 && p[2] == 1 && p[3] == code;
}

// Reads up to 128 KiB from the start of an existing file: the count read, or a probe error.
int readHead(const char* path, std::unique_ptr<uint8_t[]>& head) {
    File file;
    if (!file.open(path, FileMode::Read, FileShare::ReadWrite))
        return ProbeCannotOpen;
    // A short file needs no more than its size (a size that cannot be read: the whole head).
    const int64_t size = file.size();
    // The extra byte keeps the allocation non-empty for an empty file and never takes the request
    // past HeadSize.
    const int want = size >= 0 && size < HeadSize ? static_cast<int>(size) + 1 : HeadSize;
    head.reset(new (std::nothrow) uint8_t[want]);
    if (!head)
        return ProbeNoMemory;
    // A failed read counts as 0 bytes, so callers see "nothing found" rather than a probe error.
    return static_cast<int>(std::max<int64_t>(file.read(head.get(), want), 0));
}

} // namespace

int mpegStreamKind(const uint8_t* bytes, int count) {
    bool sequence = false, extension = false;
    // The bound keeps the four-byte compare inside the buffer; null or shorter input gives 0.
    for (int i = 0; bytes && i + 4 <= count; ++i) {
        sequence = sequence || startCodeAt(bytes + i, 0xB3);
        extension = extension || startCodeAt(bytes + i, 0xB5);
    }
    return sequence ? (extension ? 2 : 1) : 0;
}

int parseSequenceHeader(const uint8_t* bytes, int count, SequenceHeaderInfo& s) {
    bool found = false;
    for (int i = 0; bytes && i + 4 <= count; ++i) {
        const uint8_t* p = bytes + i;
        if (startCodeAt(p, 0xB5))
            return 2;
        // A header cut off by the buffer's end is skipped, leaving the fields of an earlier one.
        if (!startCodeAt(p, 0xB3) || i + 12 > count) // only a header whose 8 bytes are all there
            continue;
        const uint8_t* b = p + 4;
        // Two 12-bit sizes share three bytes: 2D 01 E0 gives 0x2D0 = 720 wide and 0x1E0 = 480
        // high.
        s.horizontalSize = (b[0] << 4) | (b[1] >> 4);
        s.verticalSize = ((b[1] & 0x0F) << 8) | b[2];
        s.aspectRatio = b[3] >> 4;
        s.frameRateCode = b[3] & 0x0F;
        s.bitRate = ((b[4] << 10) | (b[5] << 2) | (b[6] >> 6)) * 400;
        s.marker = (b[6] >> 5) & 1;
        s.vbvBufferSize = (((b[6] & 0x1F) << 5) | (b[7] >> 3)) * 16384;
        s.constrainedParameters = (b[7] >> 2) & 1;
        s.loadIntraQuantiserMatrix = (b[7] >> 1) & 1;
        s.valid = s.horizontalSize > 10 && s.horizontalSize < 4097 && s.verticalSize > 10 && s.verticalSize < 4097 &&
                  s.bitRate >= 0 && s.bitRate < 500000000;
        found = true;
    }
    return found ? 1 : 0;
}

int mpegFileKind(const char* path) {
    std::unique_ptr<uint8_t[]> head;
    const int count = readHead(path, head);
    return count < 0 ? count : mpegStreamKind(head.get(), count);
}

int readSequenceHeader(const char* path, SequenceHeaderInfo& summary) {
    std::unique_ptr<uint8_t[]> head;
    const int count = readHead(path, head);
    return count < 0 ? count : parseSequenceHeader(head.get(), count, summary);
}

int chromaFormat(const uint8_t* bytes, int count) {
    // Six bytes are needed because the format sits in the second byte after the code: 0x82 there
    // gives 1.
    for (int i = 0; bytes && i + 6 <= count; ++i)
        if (startCodeAt(bytes + i, 0xB5) && bytes[i + 4] >> 4 == 1) // the sequence extension
            return (bytes[i + 5] >> 1) & 3;
    return 0;
}

int readChromaFormat(const char* path) {
    std::unique_ptr<uint8_t[]> head;
    const int count = readHead(path, head);
    return count < 0 ? count : chromaFormat(head.get(), count);
}

int isMpeg16by9(const char* path) {
    SequenceHeaderInfo summary{};
    // Both 1 and 2 pass; if an extension came first, the zeroed ratio still gives 0.
    return readSequenceHeader(path, summary) > 0 && summary.aspectRatio == 3 ? 3 : 0;
}

} // namespace mpdx
