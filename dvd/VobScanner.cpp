/*
 * Walks a DVD program stream in 2048-byte packs and builds lists of VOBUs, titles and elementary
 * streams. A navigation pack closes the open VOBU and opens the next; in other packs the first PES
 * packet is sorted by stream id into video, MPEG audio or private data, which fill in that VOBU
 * and the title in progress. The title is stored when its file ends. The sector counter rises only
 * after a pack is handled, so during handling it is that pack's own index.
 */
#include "dvd/VobScanner.h"

#include "dvd/NavPackDetect.h"
#include "mpeg/HeaderPrinter.h"
#include "mpeg/ByteSource.h"

#include <algorithm>
#include <cmath>

namespace mpdx {

namespace {

constexpr int kSector = 2048;

// Joins the time stamp from five bytes, stepping over the marker bits. The top bit of the 33 is
// dropped, so the result is the stamp modulo 2^32.
uint32_t pesPts(const uint8_t* pes) {
    const uint8_t* p = pes + 9;
    return uint32_t(p[0] >> 1 & 3) << 30 | uint32_t(p[1]) << 22 | uint32_t(p[2] >> 1) << 15 | uint32_t(p[3]) << 7 |
           uint32_t(p[4] >> 1);
}

bool hasPts(const uint8_t* pes) {
    return (pes[6] & 0xC0) == 0x80 && (pes[7] & 0x80);
}

// Channels of an MPEG audio frame header found in the payload; 2 when none is found.
int mpegAudioChannels(const uint8_t* p, int n) {
    for (int i = 0; i + 3 < n; ++i)
        if (p[i] == 0xFF && (p[i + 1] & 0xF0) == 0xF0)
            return (p[i + 3] >> 6) == 3 ? 1 : 2;
    return 2;
}

// Channels (with the LFE) of the first AC-3 frame found in the payload; 6 when none is found.
int ac3Channels(const uint8_t* p, int n) {
    for (int i = 0; i + 8 < n; ++i) {
        if (p[i] != 0x0B || p[i + 1] != 0x77)
            continue;
        const int acmod = p[i + 6] >> 5;
        // The LFE flag follows acmod and at most two optional 2-bit fields, so its place depends
        // on acmod. With acmod 7, bit becomes 3 + 2 + 2 = 7, the lowest bit of byte 6, and 5
        // channels plus a set flag give 6.
        int bit = 3; // bits of byte 6 used so far
        if ((acmod & 1) && acmod != 1)
            bit += 2;
        if (acmod & 4)
            bit += 2;
        if (acmod == 2)
            bit += 2;
        const int byte = i + 6 + bit / 8;
        const int lfe = byte < n ? (p[byte] >> (7 - bit % 8)) & 1 : 0;
        static const int kChannels[8] = {2, 1, 2, 3, 3, 4, 4, 5};
        return kChannels[acmod] + lfe;
    }
    return 6;
}

} // namespace

VobScanner::VobScanner(LogFunction log, Progress progress) : log_(log), progress_(std::move(progress)) {
    parser_.init(nullptr);
}

void VobScanner::beginFile() {
    parser_.init(nullptr); // a file starts a stream of its own
    vobuIndex_ = -1;
    hasPreviousVobu_ = false;
    refs_[0] = refs_[1] = refs_[2] = 0;
}

int VobScanner::scan(ByteSource& file, bool isLastFile, const Copy& copy) {
    if (isLastFile)
        log_ << "LASTFILE" << logDebug;
    if (!file.seek(0) || file.atEnd())
        return kEmpty;
    const int64_t size = file.size();
    if (size <= 0)
        return kEmpty;
    if (size % kSector != 0) {
        log_ << "the VOB is not a whole number of 2048-byte sectors (" << size << " bytes)" << logError;
        return kBadFile;
    }
    const int64_t total = size / kSector;
    // Nothing is recorded unless the whole file is accepted.
    const size_t navs = npacklist.size(), audio = audioStreams.size(), sub = subpictureStreams.size(),
                 video = videoStreams.size();
    // A refused file is rolled back to these sizes and this count; titles needs no mark, because
    // only endFile adds to it.
    const int32_t startCount = pcnt;
    std::vector<uint8_t> chunk(512 * kSector);
    beginFile();
    int64_t done = 0;
    int result = 0;
    while (done < total) {
        const int want = int(std::min<int64_t>(total - done, 512)) * kSector;
        const int got = int(file.read(chunk.data(), want));
        if (got != want) {
            log_ << "reading sector " << done << " of the VOB failed" << logError;
            result = kBadFile;
            break;
        }
        for (int at = 0; at < got; at += kSector, ++done) {
            if (!sector(chunk.data() + at)) {
                log_ << "sector " << done << " of the VOB is not an MPEG-2 pack" << logError;
                result = kBadFile;
                break;
            }
        }
        // The break above leaves only the sector loop; this one keeps a chunk with a bad sector
        // from reaching copy.
        if (result)
            break;
        // Chunks are handed over before the whole file is accepted, so the receiver may already
        // hold part of a file that is refused later.
        if (copy && !copy(chunk.data(), got)) {
            result = kCopyFailed;
            break;
        }
        if (progress_ && progress_(done, total) == 1) {
            result = kStopped;
            break;
        }
    }
    if (result) {
        npacklist.resize(navs);
        audioStreams.resize(audio);
        subpictureStreams.resize(sub);
        videoStreams.resize(video);
        pcnt = startCount;
        current_ = {};
        // npacklist has just been cut back, so an index kept here would point past its end.
        vobuIndex_ = -1;
        return result;
    }
    endFile();
    return pcnt;
}

bool VobScanner::sector(const uint8_t* block) {
    if (!startsWithPackHeader(block))
        return false;
    if (startsWithNavPack(block)) {
        openVobu(block);
    } else {
        const int at = 14 + (block[13] & 7);
        const uint8_t* pes = block + at;
        if (at + 9 <= kSector && pes[0] == 0 && pes[1] == 0 && pes[2] == 1) {
            // The length field counts from after its own six bytes: 2028 gives 2034, just what is
            // left after a 14-byte pack header. The packet is cut at the sector end, whatever the
            // field claims.
            const int length = std::min(6 + (pes[4] << 8 | pes[5]), kSector - at);
            const int id = pes[3];
            if (id >= 0xE0 && id <= 0xEF)
                videoPacket(pes, length);
            else if (id >= 0xC0 && id <= 0xDF)
                mpegAudioPacket(pes, length);
            else if (id == 0xBD)
                privatePacket(pes, length);
        }
    }
    ++pcnt;
    return true;
}

// Moves the values gathered while the VOBU ran into its entry and frees the reference slots for
// the next. A navigation pack at sector 100 and a last sector of 114 give endvobu 14.
void VobScanner::completeVobu(int32_t lastSector) {
    NavPack* nav = vobu();
    if (!nav)
        return;
    nav->endvobu = lastSector - vobuStart_;
    nav->firstref = refs_[0];
    nav->secondref = refs_[1];
    nav->thirdref = refs_[2];
    nav->elmtype = elmtype_;
    refs_[0] = refs_[1] = refs_[2] = 0;
}

void VobScanner::openVobu(const uint8_t* b) {
    if (vobu()) {
        // pcnt is the new navigation pack's own sector, so the VOBU before it ended one sector
        // earlier.
        completeVobu(pcnt - 1);
        hasPreviousVobu_ = true;
    }
    NavPack nav;
    nav.lbn = pcnt;
    nav.vobId = titlenum;
    nav.cellId = 1;
    // Gathers bits 31 to 0 of the system clock base around its marker bits; bit 32 and the 27 MHz
    // extension are left out.
    nav.scr = uint32_t(b[4] & 0x18) << 27 | uint32_t(b[4] & 3) << 28 | uint32_t(b[5]) << 20 |
              uint32_t(b[6] & 0xF8) << 12 | uint32_t(b[6] & 3) << 13 | uint32_t(b[7]) << 5 | uint32_t(b[8]) >> 3;
    nav.pictureNumber = parser_.pictureCount;
    nav.fps = fps;
    nav.elmtype = elmtype_;
    // push_back can move the list, so the open VOBU is held as an index, and a pointer from vobu()
    // is good only until the next entry is added.
    npacklist.push_back(nav);
    vobuIndex_ = int(npacklist.size() - 1);
    vobuStart_ = pcnt;
    log_ << "nav->lbn = " << pcnt << logDebug;
}

void VobScanner::videoPacket(const uint8_t* pes, int length) {
    if ((pes[6] & 0xC0) != 0x80)
        return;
    const int payload = 9 + pes[8];
    NavPack* nav = vobu();
    const bool stamped = hasPts(pes);
    if (stamped) {
        const uint32_t pts = pesPts(pes);
        if (nav && nav->vobuStartPtm == 0) {
            if (!hasPreviousVobu_) {
                nav->vobuStartPtm = pts;
            } else {
                // A VOBU after the file's first starts one frame before the first stamp found in
                // it, and the one before ends at that same value, leaving no gap. At 25 fps a
                // stamp of 183600 gives 183600 - 3600 = 180000.
                const uint32_t start = pts - uint32_t(90000 / fps);
                log_ << "lvpts = " << lastVideoPts_ << ", vpts = " << pts << logDebug;
                nav->vobuStartPtm = start;
                npacklist[size_t(vobuIndex_) - 1].vobuEndPtm = start;
            }
        }
        lastVideoPts_ = int32_t(pts);
        if (current_.videoStartPtm == 0)
            current_.videoStartPtm = pts;
    }
    const int oldType = (parser_.pictureHeader[5] >> 3) & 7;
    const int oldCount = parser_.pictureCount;
    if (payload < length)
        parser_.scan(pes + payload, length - payload);
    const int newType = (parser_.pictureHeader[5] >> 3) & 7;
    // Recomputed with each packet, so the last one leaves the title's end: start 9000 and 50
    // pictures at 25 fps give 9000 + 180000 = 189000.
    current_.videoEndPtm = current_.videoStartPtm + uint32_t(parser_.pictureCount * 90000.0 / fps);
    if (parser_.frameRate > 0) {
        fps = parser_.frameRate;
    } else {
        fps = 25.0;
        log_ << "Couldn't detect framerate, using default of " << 25 << " fps." << logWarning;
        if (newType != 1)
            log_ << "Frame " << parser_.pictureCount << " is not an I-Frame." << logWarning;
    }
    if (stamped)
        current_.picsBeforeLastGop = parser_.pictureCount;
    elmtype_ = fps <= 25.0 ? 1 : 3;
    if (parser_.pictureCount != oldCount && nav) {
        const int32_t offset = pcnt - vobuStart_;
        if (oldType == 1) {
            for (int32_t& r : refs_)
                if (r == 0) {
                    r = offset;
                    break;
                }
        } else if (oldType == 2) {
            for (int i = 1; i < 3; ++i)
                if (refs_[i] == 0) {
                    refs_[i] = offset;
                    break;
                }
        }
    }
    if (videoStreams.empty())
        videoStreams.push_back({pes[3] & 0x0F, parser_.aspectRatio});
    else if (videoStreams[0].aspectRatio == 0)
        videoStreams[0].aspectRatio = parser_.aspectRatio;
    if (videoStreams[0].width == 0 && parser_.aspectRatio != 0) { // a sequence header was read
        // Both sizes are 12-bit fields sharing byte 5: bytes 2D 02 40 give 0x2D0 = 720 and 0x240 =
        // 576.
        const uint8_t* h = parser_.sequenceHeader;
        videoStreams[0].width = h[4] << 4 | h[5] >> 4;
        videoStreams[0].height = (h[5] & 0x0F) << 8 | h[6];
    }
}

void VobScanner::notePts(const uint8_t* pes) {
    if (!hasPts(pes))
        return;
    const uint32_t pts = pesPts(pes);
    if (current_.audioStartPtm == 0 || pts < current_.audioStartPtm)
        current_.audioStartPtm = pts;
}

// The first packet of a stream settles its entry and later ones change nothing, so if it holds no
// frame header the fallback channel count stays.
void VobScanner::addAudio(AudioKind kind, int number, const uint8_t* payload, int n) {
    for (const ScanAudioStream& a : audioStreams)
        if (a.kind == kind && a.number == number)
            return;
    ScanAudioStream a;
    a.kind = kind;
    a.number = number;
    switch (kind) {
    case AudioKind::Mpeg:
        a.coding = 2;
        a.channels = mpegAudioChannels(payload, n);
        break;
    case AudioKind::Lpcm:
        a.coding = 4;
        break;
    case AudioKind::Ac3:
        a.coding = 0;
        a.quantization = 3;
        a.languageType = 1;
        a.channels = ac3Channels(payload, n);
        break;
    }
    audioStreams.push_back(a);
}

void VobScanner::mpegAudioPacket(const uint8_t* pes, int length) {
    if ((pes[6] & 0xC0) != 0x80)
        return;
    notePts(pes);
    const int payload = 9 + pes[8];
    const int n = pes[3] & 0x1F;
    log_ << "mpeg audio stream nr = " << n << logDebug;
    addAudio(AudioKind::Mpeg, n, pes + payload, std::max(0, length - payload));
}

void VobScanner::privatePacket(const uint8_t* pes, int length) {
    if ((pes[6] & 0xC0) != 0x80)
        return;
    const int payload = 9 + pes[8];
    if (payload >= length)
        return;
    notePts(pes);
    const int id = pes[payload];
    const uint8_t* data = pes + payload + 1;
    const int n = length - payload - 1;
    NavPack* nav = vobu();
    if (id >= 0xA0 && id <= 0xA7) {
        log_ << "pcm audio stream nr = " << (id & 7) << logDebug;
        addAudio(AudioKind::Lpcm, id & 7, data, n);
    } else if (id >= 0x80 && id <= 0x87) {
        const int k = id & 7;
        log_ << "ac3 audio stream nr = " << k << logDebug;
        // Only the first packet of each AC-3 stream in the VOBU is noted; its distance is at least
        // 1, so 0 can mean none yet.
        if (nav && nav->audioOffset[size_t(k)] == 0) {
            nav->audioTime[size_t(k)] = 0;
            nav->audioOffset[size_t(k)] = pcnt - nav->lbn;
        }
        // Three more bytes stand between the substream id and the AC-3 data and are skipped; a
        // packet shorter than that is passed as empty.
        addAudio(AudioKind::Ac3, k, data + 3, std::max(0, n - 3));
    } else if (id >= 0x20 && id <= 0x3F) {
        const int k = id & 0x1F;
        log_ << "subpicture stream nr = " << k << logDebug;
        if (nav && nav->subpictureOffset[size_t(k)] == 0) {
            nav->subpictureTime[size_t(k)] = 0;
            nav->subpictureOffset[size_t(k)] = 0x7FFFFFFF;
        }
        const bool known = std::any_of(subpictureStreams.begin(), subpictureStreams.end(),
                                       [k](const ScanSubpictureStream& s) { return s.number == k; });
        if (!known)
            subpictureStreams.push_back({k});
    } else {
        log_ << "private stream 1 substream 0x" << std::hex << id << std::dec << " ignored" << logDebug;
    }
}

void VobScanner::endFile() {
    NavPack* nav = vobu();
    log_ << "numpics = " << parser_.pictureCount << logDebug;
    if (nav) {
        // Must run while the VOBU is still open, before vobuIndex_ is cleared below.
        completeVobu(pcnt - 1);
        nav->vobuEndPtm = 0;
        nav->vobuSeqEndPtm = current_.videoEndPtm;
    }
    current_.numpics = parser_.pictureCount;
    // One past the title's last entry: with 40 entries listed, the title ends at index 39 and this
    // is 40.
    current_.titleend = int32_t(npacklist.size());
    titles.push_back(current_);
    log_ << "SEQUENCE END CODE FOUND IN VIDEO ELEMENTARY STREAM" << logInfo;
    current_ = {};
    parser_.pictureCount = 0;
    ++titlenum;
    vobuIndex_ = -1;
    hasPreviousVobu_ = false;
    log_ << "titlenum = " << titlenum - 1 << logDebug;
}

void dumpPackList(LogCallback& log, const std::vector<NavPack>& list) {
    log << "size = " << list.size() << logDebug;
    for (const NavPack& nav : list)
        log << "0x" << std::hex << nav.lbn << std::dec << " (" << nav.lbn << " )" << logDebug;
}

} // namespace mpdx
