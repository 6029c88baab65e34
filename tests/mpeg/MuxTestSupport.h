// Elementary streams made by FFmpeg at test time, a walker that checks the pack structure of
// a DVD program stream, and FFmpeg's tools reading what the muxer wrote.
#pragma once

#include "tests/mpeg/MediaFixture.h"

#include <array>
#include <cstdio>
#include <memory>
#include <sstream>

namespace muxtest {

using mpegtest::Bytes;

// Output of a shell command (stdout and stderr together).  A missing tool (the first word after any
// VAR=value settings) fails the test at once with its name.
inline std::string capture(const std::string& command) {
    std::istringstream words(command);
    std::string tool;
    while (words >> tool && tool.find('=') != std::string::npos)
        ;
    testsupport::requireTools({tool.c_str()});
    std::string out;
    std::unique_ptr<FILE, int (*)(FILE*)> pipe(popen((command + " 2>&1").c_str(), "r"), pclose);
    if (!pipe)
        return "popen failed";
    std::array<char, 4096> chunk;
    size_t n;
    while ((n = fread(chunk.data(), 1, chunk.size(), pipe.get())) > 0)
        out.append(chunk.data(), n);
    return out;
}

// One elementary stream per name, made once per machine and cached by its recipe.
//   video: "pal43", "pal169", "ntsc43", "ntsc169"; audio: "mp2", "ac3", "lpcm" (48 kHz stereo).
inline std::string elementary(const std::string& name, double seconds = 2.0) {
    const std::string t = " -t " + std::to_string(seconds) + " ";
    // Streams of other lengths get names of their own (their recipes differ too).
    const std::string stem = seconds == 2.0 ? name : name + "-" + std::to_string(int(seconds * 1000)) + "ms";
    std::string file, args;
    if (name.rfind("pal", 0) == 0 || name.rfind("ntsc", 0) == 0) {
        const bool pal = name.rfind("pal", 0) == 0;
        const std::string aspect = name.find("169") != std::string::npos ? "16:9" : "4:3";
        file = stem + ".m2v";
        args = std::string("-f lavfi -i testsrc=size=") + (pal ? "720x576:rate=25" : "720x480:rate=30000/1001") + t +
               "-c:v mpeg2video -b:v 4M -maxrate 8M -bufsize 1835k -g " + (pal ? "12" : "15") +
               " -bf 2 -pix_fmt yuv420p -aspect " + aspect + " -f mpeg2video";
    } else {
        const std::string sine = "-f lavfi -i sine=frequency=440:sample_rate=48000" + t + "-ac 2 ";
        file = stem + "." + (name == "lpcm" ? "pcm" : name);
        if (name == "mp2")
            args = sine + "-c:a mp2 -b:a 192k -f mp2";
        else if (name == "ac3")
            args = sine + "-c:a ac3 -b:a 192k -f ac3";
        else
            args = sine + "-f s16be";
    }
    return mpegtest::ffmpegMade(file, args).string();
}

struct PesInfo {
    int id = 0;
    int substream = -1; // private stream 1
    int64_t pts = -1;
    int64_t dts = -1;
    bool opensGroup = false; // video payload begins with a sequence header or GOP start code
    Bytes payload;           // after the substream id and private audio header
};

struct PackInfo {
    int64_t scr = 0; // 27 MHz
    bool nav = false;
    std::vector<PesInfo> packets;
};

inline int64_t timeStamp(const uint8_t* p) {
    return (int64_t(p[0] >> 1 & 7) << 30) | (int64_t(p[1]) << 22) | (int64_t(p[2] >> 1) << 15) | (int64_t(p[3]) << 7) |
           (p[4] >> 1);
}

// Walks every sector; an empty error means every sector is a well-formed 2048-byte pack whose
// packets fill it exactly.
inline std::vector<PackInfo> walkPacks(const Bytes& vob, std::string& error) {
    std::vector<PackInfo> packs;
    std::ostringstream err;
    if (vob.size() % 2048 != 0)
        err << "size " << vob.size() << " is not a whole number of sectors; ";
    for (size_t at = 0; at + 2048 <= vob.size(); at += 2048) {
        const uint8_t* s = vob.data() + at;
        const size_t sector = at / 2048;
        if (!(s[0] == 0 && s[1] == 0 && s[2] == 1 && s[3] == 0xBA && (s[4] & 0xC4) == 0x44 && (s[6] & 4) &&
              (s[8] & 4) && (s[9] & 1) && (s[12] & 3) == 3)) {
            err << "sector " << sector << ": bad pack header; ";
            break;
        }
        PackInfo pack;
        const int64_t base = (int64_t(s[4] >> 3 & 7) << 30) | (int64_t(s[4] & 3) << 28) | (int64_t(s[5]) << 20) |
                             (int64_t(s[6] >> 3) << 15) | (int64_t(s[6] & 3) << 13) | (int64_t(s[7]) << 5) |
                             (s[8] >> 3);
        pack.scr = base * 300 + ((s[8] & 3) << 7 | s[9] >> 1);
        size_t p = 14 + (s[13] & 7);
        while (p < 2048) {
            if (p + 6 > 2048 || s[p] || s[p + 1] || s[p + 2] != 1) {
                err << "sector " << sector << ": no packet start at " << p << "; ";
                break;
            }
            const int id = s[p + 3];
            const size_t len = s[p + 4] << 8 | s[p + 5];
            if (p + 6 + len > 2048) {
                err << "sector " << sector << ": packet 0x" << std::hex << id << std::dec << " runs past the pack; ";
                break;
            }
            PesInfo pes;
            pes.id = id;
            const uint8_t* body = s + p + 6;
            if (id == 0xBB) {
                // system header
            } else if (id == 0xBF || id == 0xBE) {
                if (id == 0xBF && body[0] == 0)
                    pack.nav = true;
            } else {
                const int h = body[2];
                if (body[1] & 0x80)
                    pes.pts = timeStamp(body + 3);
                if ((body[1] & 0xC0) == 0xC0)
                    pes.dts = timeStamp(body + 8);
                size_t d = 3 + h;
                if (id == 0xBD) {
                    pes.substream = body[d];
                    d += 1 + ((pes.substream & 0xF8) == 0xA0 ? 6 : (pes.substream & 0xF8) == 0x80 ? 3 : 0);
                }
                pes.payload.assign(body + d, body + len);
                const Bytes& v = pes.payload;
                pes.opensGroup = id >= 0xE0 && v.size() >= 4 && v[0] == 0 && v[1] == 0 && v[2] == 1 &&
                                 (v[3] == 0xB3 || v[3] == 0xB8);
            }
            pack.packets.push_back(std::move(pes));
            p += 6 + len;
        }
        packs.push_back(std::move(pack));
    }
    error = err.str();
    return packs;
}

// The concatenated payload of one stream (id, and substream for private stream 1).
inline Bytes streamPayload(const std::vector<PackInfo>& packs, int id, int substream = -1) {
    Bytes out;
    for (const PackInfo& pack : packs)
        for (const PesInfo& pes : pack.packets)
            if (pes.id == id && pes.substream == substream)
                out.insert(out.end(), pes.payload.begin(), pes.payload.end());
    return out;
}

} // namespace muxtest
