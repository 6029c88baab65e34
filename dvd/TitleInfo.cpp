/*
 * Turns a title set information file into picture, stream and program chain data. dvdtrackinfo
 * reads the file, lets readVtsTables locate its tables and hands the view to fillTitleInfo, which
 * decodes the bytes at those positions. Results gather in a local TitleInfo and reach the caller's
 * object only after every read has succeeded, so several title sets can be appended to one object
 * and a malformed one leaves it as it was.
 */
#include "dvd/TitleInfo.h"

#include "dvd/DvdFiles.h"
#include "dvd/DvdLimits.h"

#include <algorithm>
#include <cstdio>

namespace mpdx {

namespace {

constexpr int64_t kMaxTitleSetInfoSize = 1000000;

template <typename T> void decodeTime(const uint8_t* p, T& out) {
    out.hours = fromBcd(p[0]);
    out.minutes = fromBcd(p[1]);
    out.seconds = fromBcd(p[2]);
    // The top two bits of the fourth byte are the frame rate, not time: 0xD2 holds 12 frames.
    out.frames = fromBcd(p[3] & 0x3F);
}

// Number (from 1) of the map entry equal to sector, 0 when none is.
int32_t vobuNumber(const std::vector<uint32_t>& map, uint32_t sector) {
    auto it = std::find(map.begin(), map.end(), sector);
    return it == map.end() ? 0 : int32_t(it - map.begin() + 1);
}

void fillVideo(const uint8_t* video, TitleInfo& info) {
    int system = (video[0] >> 4) & 3;
    int size = (video[1] >> 2) & 3;
    static const int widths[4] = {720, 704, 352, 352};
    // Systems 2 and 3 leave width and height at 0. Bytes 0x5C 0x00 give system 1 and size 0, so
    // 720 by 576 with aspect 3.
    if (system < 2) {
        info.width = widths[size];
        info.height = (system == 0 ? 480 : 576) / (size == 3 ? 2 : 1);
    }
    info.aspect = (video[0] >> 2) & 3;
}

} // namespace

int fillTitleInfo(const VtsTableView& view, TitleInfo& info) {
    try {
        IfoReader r(view.image, view.size);
        TitleInfo add;
        const AttributesView& attributes = view.titleAttributes;
        fillVideo(r.at(attributes.video(), 2), add);
        // The stored count is capped, so a larger number in the file reads no more than
        // kMaxAudioStreams entries.
        size_t audio = std::min<size_t>(r.be16(attributes.audioCount()), kMaxAudioStreams);
        for (size_t i = 0; i < audio; ++i) {
            const uint8_t* p = r.at(attributes.audio(int(i)), 8);
            AudioStreamInfo a;
            a.coding = p[0] >> 5;
            int freq = (p[1] >> 4) & 3;
            a.sampleRate = freq == 0 ? 48000 : freq == 1 ? 96000 : 0;
            // Stored as one less than the channel count: 5 means 6.
            a.channels = (p[1] & 7) + 1;
            a.language = {char(p[2]), char(p[3])};
            add.audioStreams.push_back(a);
        }
        size_t subpictures = std::min<size_t>(r.be16(attributes.subpictureCount()), kMaxSubpictureStreams);
        for (size_t i = 0; i < subpictures; ++i) {
            const uint8_t* p = r.at(attributes.subpicture(int(i)), 6);
            add.subpictureLanguages.push_back({char(p[2]), char(p[3])});
        }
        // Loaded before the chains because each cell below looks up its sectors here.
        std::vector<uint32_t> vobus;
        for (size_t at : view.titleVobus.entries)
            vobus.push_back(r.be32(at));
        for (const PgcView& pgcView : view.pgcTable.pgcs) {
            const uint8_t* p = r.at(pgcView.start, kPgcHeaderSize);
            PgcInfo pgc;
            decodeTime(p + 4, pgc);
            // 0x40 alone means 25 and 0xC0 means 30; without 0x40 the rate is 1, even if 0x80 is
            // set.
            pgc.frameRate = !(p[7] & 0x40) ? 1 : (p[7] & 0x80) ? 30 : 25;
            // The top bit marks a stream as present; 0x81 in the second word adds index 1 with
            // stream number 1.
            for (int i = 0; i < 8; ++i)
                if (p[0x0C + 2 * i] & 0x80)
                    pgc.audioStreams.push_back({i, p[0x0C + 2 * i] & 7});
            for (int i = 0; i < 32; ++i)
                if (p[0x1C + 4 * i] & 0x80)
                    pgc.subpictureStreams.push_back(i);
            for (size_t at : pgcView.cellPlayback) {
                const uint8_t* c = r.at(at, kCellPlaybackSize);
                CellInfo cell;
                decodeTime(c + 4, cell);
                cell.frameRateBits = c[7] & 0xC0;
                cell.firstSector = readBE32(c + 8);
                cell.lastVobuSector = readBE32(c + 16);
                cell.firstVobu = vobuNumber(vobus, cell.firstSector);
                cell.lastVobu = vobuNumber(vobus, cell.lastVobuSector);
                pgc.cells.push_back(cell);
            }
            add.pgcs.push_back(std::move(pgc));
        }
        // Picture fields are replaced, while the lists grow with each title set.
        info.aspect = add.aspect;
        info.width = add.width;
        info.height = add.height;
        info.audioStreams.insert(info.audioStreams.end(), add.audioStreams.begin(), add.audioStreams.end());
        info.subpictureLanguages.insert(info.subpictureLanguages.end(), add.subpictureLanguages.begin(),
                                        add.subpictureLanguages.end());
        info.pgcs.insert(info.pgcs.end(), add.pgcs.begin(), add.pgcs.end());
        return 0;
    } catch (const IfoFormatError&) {
        return 1;
    }
}

int dvdtrackinfo(const char* path, TitleInfo& info) {
    std::printf("dvdtrackinfo(\"%s\")\n", path ? path : "");
    std::vector<uint8_t> image;
    int64_t size = readWholeFile(path, kMaxTitleSetInfoSize, image);
    if (size > kMaxTitleSetInfoSize) {
        std::printf("sorry, file too large.\n");
        return 1;
    }
    if (size < 1) {
        std::printf("no file.\n");
        return 1;
    }
    VtsTableView view;
    readVtsTables(view, image.data(), image.size());
    // Tested before ok(), so a file of another kind gets the plain message and a damaged title set
    // its error text.
    if (!hasVtsSignature(view)) {
        std::printf("file format not recognized.\n");
        return 1;
    }
    if (!view.ok()) {
        std::printf("file format not recognized: %s.\n", view.error.c_str());
        return 1;
    }
    return fillTitleInfo(view, info);
}

} // namespace mpdx
