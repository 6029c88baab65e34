/*
 * Extracts one video stream from a program stream and packetises it like a plain elementary
 * stream. findPayload walks pack, system and PES headers until it stands on video payload, and
 * read copies that payload out, joining the pieces of successive packets. The two share remaining,
 * the payload bytes left in the current packet. PrsStream puts a second InputBuffer on top of this
 * source, so the inherited packet building sees video bytes alone.
 */
#include "mpeg/PrsStream.h"

#include "mpeg/HeaderPrinter.h"

#include <algorithm>
#include <cstring>
#include <iostream>

namespace mpdx::pes {

namespace {
constexpr int kVideoBufferSize = 1000000;
} // namespace

// Walks headers until the current video packet has payload left; false at the end of input.
bool ProgramStreamVideoSource::findPayload() {
    uint8_t* p = nullptr;
    while (remaining <= 0) {
        // peek also moves past the bytes it hands out, so whatever is read too far has to be given
        // back.
        if (!in || in->peek(p, 4) < 4)
            return false;
        if (p[0] != 0x00 || p[1] != 0x00 || p[2] != 0x01) {
            in->giveBack(3); // move on by one byte
            continue;
        }
        const int id = p[3];
        if (id == 0xBA) {
            uint8_t* h = nullptr;
            if (in->peek(h, 10) < 10)
                return false;
            if ((h[0] >> 6) == 1) { // MPEG-2 pack header
                uint8_t whole[14] = {0x00, 0x00, 0x01, 0xBA};
                std::memcpy(whole + 4, h, 10);
                std::cout << "prs::PackHeader :" << '\n';
                printPackHeader(std::cout, whole) << '\n';
                // The low three bits of the last header byte count the stuffing bytes behind it, 0
                // to 7, which are skipped too.
                const int stuffing = h[9] & 0x07;
                if (in->peek(h, stuffing) < stuffing)
                    return false;
            } else {
                in->giveBack(2); // MPEG-1 pack header: 8 bytes after the code
            }
            continue;
        }
        if (id < 0xBB) {
            continue; // end code or a stray start code
        }
        uint8_t* lengthBytes = nullptr;
        if (in->peek(lengthBytes, 2) < 2)
            return false;
        const int length = (lengthBytes[0] << 8) | lengthBytes[1];
        // While videoId is negative the first video stream met is accepted; its id is then kept,
        // and packets of other video streams are skipped whole.
        const bool video = id >= 0xE0 && id <= 0xEF && (videoId < 0 || id == videoId);
        if (!video || isHeaderlessStream(id) || id == 0xBB) {
            if (in->peek(p, length) < length)
                return false;
            continue;
        }
        videoId = id;
        const uint8_t pesHeader[6] = {0x00,
                                      0x00,
                                      0x01,
                                      static_cast<uint8_t>(id),
                                      static_cast<uint8_t>(length >> 8),
                                      static_cast<uint8_t>(length)};
        std::cout << "pes::Header :" << '\n';
        printPesHeader(std::cout, pesHeader) << '\n';
        uint8_t* b = nullptr;
        if (length < 1 || in->peek(b, 1) < 1)
            return false;
        // used counts the bytes after the length field that belong to the header. An MPEG-2 packet
        // of length 2028 with 8 bytes of header data has used = 11, which leaves 2017 bytes of
        // payload.
        int used = 1;
        if ((b[0] & 0xC0) == 0x80) { // MPEG-2 PES header
            uint8_t* f = nullptr;
            if (length < 3 || in->peek(f, 2) < 2)
                return false;
            uint8_t shown[3] = {b[0], f[0], f[1]};
            std::cout << "pes::StreamHeader :" << '\n';
            printStreamHeader(std::cout, shown) << '\n';
            const int headerData = f[1];
            used = 3 + headerData;
            if (used > length || in->peek(f, headerData) < headerData)
                return false;
        } else { // MPEG-1: stuffing, STD buffer, time stamps
            int first = b[0];
            // Leaves in first the first byte that is not stuffing, already consumed and counted.
            while (first == 0xFF && used < length && in->peek(b, 1) == 1) {
                first = b[0];
                ++used;
            }
            int skip = 0;
            if ((first & 0xC0) == 0x40) {
                // One byte of the two-byte STD field is consumed already, so these two are its
                // second byte and the byte after it, which may start a time stamp.
                if (in->peek(b, 2) < 2)
                    return false;
                used += 2;
                first = b[1];
                skip = 0;
            }
            // The first byte of the stamp is consumed: a PTS alone has 4 of its 5 bytes left, a
            // PTS with DTS 9 of 10.
            if ((first & 0xF0) == 0x20)
                skip = 4;
            else if ((first & 0xF0) == 0x30)
                skip = 9;
            if (used + skip > length || in->peek(b, skip) < skip)
                return false;
            used += skip;
        }
        // A packet with headers alone leaves 0 here, and the loop goes on to the next one.
        remaining = std::max(length - used, 0);
    }
    return true;
}

// A request may span packets: with 2017 bytes remaining, a read of 5000 takes those, then walks to
// the next video packet for more. The count falls short of n only when the program stream gives
// out or its headers cannot be followed.
int ProgramStreamVideoSource::read(void* buffer, int n) {
    int done = 0;
    while (done < n && findPayload()) {
        uint8_t* p = nullptr;
        const int got = in->peek(p, std::min(n - done, remaining));
        if (got <= 0)
            break;
        std::memcpy(static_cast<uint8_t*>(buffer) + done, p, static_cast<size_t>(got));
        done += got;
        remaining -= got;
    }
    return done;
}

// The base class is constructed before the video member exists, so it first gets a null input; the
// real one is set in the body, once there is a source to read from.
PrsStream::PrsStream(InputBuffer* programStream, int streamNumber, int32_t startTime)
    : VideoStream(nullptr, streamNumber, startTime, nullptr),
      video(std::make_unique<ProgramStreamVideoSource>(programStream)) {
    // The video is never longer than the program stream it is taken from: a buffer that holds the
    // whole stream (one given from memory) holds its video too.
    input = new InputBuffer(video.get(),
                            programStream ? std::min(kVideoBufferSize, programStream->capacity) : kVideoBufferSize);
    parser.init(nullptr);
    parser.setTimeOffset(0);
}

int PrsStream::nextPacket(Packet& packet, int room, bool& groupStart) {
    std::cout << "pes::PrsStream::nextPacket()" << '\n';
    // Tests the buffer of extracted video, not the program stream beneath it.
    if (isFinished())
        return endOfInput(packet);
    return buildPacket(packet, room, groupStart, false);
}

} // namespace mpdx::pes
