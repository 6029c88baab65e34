// In-memory form of the DVD-Video information files: VIDEO_TS.IFO (the video manager) and VTS_nn_0.IFO
// (a title set). Plain values: the writers pack them into the file's bit fields, the parsers fill them back.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace mpdx {

using LanguageCode = std::array<char, 2>;

struct VideoAttributes {
    int videocompressionmode = 0; // 0 MPEG-1, 1 MPEG-2
    int tvsystem = 0;             // 0 525/60, 1 625/50
    int displaymode = 0;          // permitted display modes, 2 bits
    int aspectratio = 0;          // 0 = 4:3, 3 = 16:9
    int picturesize = 0;          // 0 = 720, 1 = 704, 2 = 352 wide, 3 = 352 wide at half height
    bool operator==(const VideoAttributes&) const = default;
};

struct AudioAttributes {
    int codingmode = 0; // 0 AC-3, 2 MPEG-1, 3 MPEG-2 ext, 4 LPCM, 6 DTS
    int freq = 0;       // 0 48 kHz, 1 96 kHz
    int quant = 0;
    int type = 0; // language type
    int channels = 1;
    LanguageCode specificcode{};
    int ext = 0;
    bool operator==(const AudioAttributes&) const = default;
};

struct SubpictureAttributes {
    int mode = 0;
    int type = 0;
    LanguageCode specificcode{};
    int ext = 0;
    bool operator==(const SubpictureAttributes&) const = default;
};

struct Attributes {
    VideoAttributes video;
    std::vector<AudioAttributes> audio;            // at most 8 reach a file
    std::vector<SubpictureAttributes> subpictures; // at most 32 reach a file
    bool operator==(const Attributes&) const = default;
};

struct VtsAttributes {
    Attributes menu;
    Attributes title;
    bool operator==(const VtsAttributes&) const = default;
};

struct VmCommand {
    int type = 0;
    int direct = 0;
    int operation = 0; // bits 3-0 of byte 0
    int compareDirect = 0;
    int compareOperation = 0;
    int branchOperation = 0; // bits 3-0 of byte 1
    uint16_t operand1 = 0;
    uint16_t operand2 = 0;
    uint16_t operand3 = 0;
    bool operator==(const VmCommand&) const = default;
};

struct CellPlayback {
    int seamlessplayback = 0;
    int stcdiscontinuity = 0;
    int seamlessanglechange = 0;
    int stilltime = 0; // seconds, 255 = infinite
    uint32_t startcfvobu = 0;
    uint32_t endcfilvu = 0;
    uint32_t startclvobu = 0;
    uint32_t endclvobu = 0;
    int commandnumber = 0;
    int frames = 0;
    int framerate = 0;
    bool operator==(const CellPlayback&) const = default;
};

struct CellPosition {
    int vobid = 0;
    int cellid = 0;
    bool operator==(const CellPosition&) const = default;
};

struct Pgc {
    Pgc() {
        audiocontrol.fill(-1);
        for (auto& s : subpicturecontrol)
            s.fill(-1);
    }
    int numprograms = 0;
    int numcells = 0;
    int framerate = 0;
    uint32_t useroperationcontrol = 0;
    std::array<std::array<int, 3>, 16> palette{}; // Y, Cr, Cb
    std::vector<VmCommand> precommands;
    std::vector<VmCommand> postcommands;
    std::vector<VmCommand> cellcommands;
    std::array<int, 8> audiocontrol;                      // -1 = not available
    std::array<std::array<int, 4>, 32> subpicturecontrol; // first < 0 = not available
    std::vector<CellPlayback> cellplayback;
    std::vector<CellPosition> cellposition;
    int numentrycell = 0;
    // Entry cell of every program when the chain has several; empty: one program at numentrycell.
    std::vector<int> programmap;
    int numframes = 0;
    // Presence of the command table, program map, cell playback and cell position table: non-zero
    // when present (a parsed chain holds each part's offset from the chain's start).
    int hascmdt = 0;
    int haspgmap = 0;
    int hascpbit = 0;
    int hascposit = 0;
    int nextpgcn = 0;
    int prevpgcn = 0;
    int gouppgcn = 0;
    bool operator==(const Pgc&) const = default;
};

struct PgcSearchPointer {
    int entry = 0;
    int menutype = 0; // the menu type in a menu table, the title number in the title table
    int value1 = 0;
    int value2 = 0;
    int parentalmask = 0;
    bool operator==(const PgcSearchPointer&) const = default;
};

struct PgcTable {
    std::vector<PgcSearchPointer> searchpointers;
    std::vector<Pgc> pgcs;
    bool operator==(const PgcTable&) const = default;
};

struct LanguageUnitPointer {
    LanguageCode language{};
    std::array<int, 5> flags{}; // bits 7..3 of the menu-existence byte
    bool operator==(const LanguageUnitPointer&) const = default;
};

struct LanguageUnitGroup {
    std::vector<LanguageUnitPointer> pointers;
    std::vector<PgcTable> tables;
    bool operator==(const LanguageUnitGroup&) const = default;
};

struct TitleEntry {
    int playbacktype = 0;
    int numangles = 0;
    int numparts = 0;
    int parentalid = 0;
    int vtsnumber = 0;
    int vtstitlenumber = 0;
    uint32_t startvts = 0;
    bool operator==(const TitleEntry&) const = default;
};

struct PartOfTitle {
    int pgcn = 0;
    int pgn = 0;
    bool operator==(const PartOfTitle&) const = default;
};

struct CellAddress {
    int vobid = 0;
    int cellid = 0;
    uint32_t start = 0;
    uint32_t end = 0;
    bool operator==(const CellAddress&) const = default;
};

struct TimeMap {
    int timeunit = 0;
    std::vector<uint32_t> entries;
    bool operator==(const TimeMap&) const = default;
};

struct VmgInfo {
    int version = 0;
    int region = 0;
    int numvolumes = 0;
    int volume = 0;
    int diskside = 0;
    int numtitles = 0;
    std::string providerid;
    int vobsize = 0; // sectors of VIDEO_TS.VOB
    Attributes menuattributes;
    std::vector<VtsAttributes> vtsattributes;
    Pgc firstplay;
    std::vector<TitleEntry> titles;
    std::vector<LanguageUnitGroup> menuunits;
    std::vector<CellAddress> menucells;
    std::vector<uint32_t> menuvobus;
    bool operator==(const VmgInfo&) const = default;
};

struct VtsInfo {
    int version = 0;
    int applicationtype = 0;
    int menuvobsize = 0;
    int titlevobsize = 0;
    int numvobs = 0;           // filled by the parser
    uint32_t menuvobstart = 0; // filled by the parser; the writer computes its own
    uint32_t titlevobstart = 0;
    Attributes menuattributes;
    Attributes titleattributes;
    std::vector<std::vector<PartOfTitle>> parts;
    std::vector<PgcSearchPointer> titlesearchpointers;
    std::vector<Pgc> titlepgcs;
    std::vector<LanguageUnitGroup> menuunits;
    std::vector<TimeMap> timemaps;
    std::vector<CellAddress> menucells;
    std::vector<uint32_t> menuvobus;
    std::vector<CellAddress> titlecells;
    std::vector<uint32_t> titlevobus;
    bool operator==(const VtsInfo&) const = default;
};

} // namespace mpdx
