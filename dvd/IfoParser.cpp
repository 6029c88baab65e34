/*
 * Fills the IFO model from a file image in two passes. parse first lets a table reader check the
 * image and note in a view where the tables lie; extractVmg or extractVts then decodes the values
 * at those positions. Bytes are fetched through IfoReader, and the small read functions unpack bit
 * fields from bytes already requested for them. The extractors append to the model's vectors, so
 * they expect a fresh model, which parse supplies and moves to the caller once extraction has
 * succeeded.
 */
#include "dvd/IfoParser.h"

#include "dvd/DvdLimits.h"

#include <algorithm>

namespace mpdx {

namespace {

LanguageCode languageAt(const uint8_t* p) {
    return {char(p[0]), char(p[1])};
}

void readCommands(const IfoReader& r, const std::vector<size_t>& positions, std::vector<VmCommand>& out) {
    for (size_t at : positions) {
        VmCommand command;
        readCommand(r.at(at, kCommandSize), command);
        out.push_back(command);
    }
}

// Expects the 24 bytes of one entry: flags, still time and command number, the playing time in
// bytes 4 to 7, then four sector numbers. A first byte of 0x0A sets seamlessplayback and
// stcdiscontinuity and leaves seamlessanglechange at 0.
void readCellPlayback(const uint8_t* p, CellPlayback& cell) {
    cell.seamlessplayback = (p[0] >> 3) & 1;
    cell.stcdiscontinuity = (p[0] >> 1) & 1;
    cell.seamlessanglechange = p[0] & 1;
    cell.stilltime = p[2];
    cell.commandnumber = p[3];
    cell.frames = framesOfPlaybackTime(p + 4, &cell.framerate);
    cell.startcfvobu = readBE32(p + 8);
    cell.endcfilvu = readBE32(p + 12);
    cell.startclvobu = readBE32(p + 16);
    cell.endclvobu = readBE32(p + 20);
}

// Menu and title tables pack the pointer differently, so the caller must say which it has. A first
// byte of 0x83 gives entry 1 in both, with 3 as the menu type or as the title number.
PgcSearchPointer readSearchPointer(const uint8_t* p, bool menu) {
    PgcSearchPointer sp;
    sp.entry = p[0] >> 7;
    if (menu) {
        sp.menutype = p[0] & 0x0F;
        sp.value1 = (p[1] >> 6) & 1;
        sp.value2 = (p[1] >> 4) & 1;
        sp.parentalmask = p[2];
    } else {
        sp.menutype = p[0] & 0x7F;
        sp.value1 = p[1] >> 6;
        sp.value2 = (p[1] >> 4) & 3;
        sp.parentalmask = int(readBE16(p + 2));
    }
    return sp;
}

// Search pointers and chains run in parallel: element i of one belongs to element i of the other.
// A view without search pointers gives an empty table.
PgcTable readPgcTable(const IfoReader& r, const PgcTableView& view, bool menu) {
    PgcTable table;
    for (size_t i = 0; i < view.searchPointers.size(); ++i) {
        table.searchpointers.push_back(readSearchPointer(r.at(view.searchPointers[i], 8), menu));
        Pgc pgc;
        readPgc(r, view.pgcs[i], pgc);
        table.pgcs.push_back(std::move(pgc));
    }
    return table;
}

std::vector<LanguageUnitGroup> readMenuUnits(const IfoReader& r, const MenuUnitTableView& view) {
    std::vector<LanguageUnitGroup> groups;
    for (const LanguageUnitView& unit : view.units) {
        const uint8_t* p = r.at(unit.pointer, 8);
        LanguageUnitPointer pointer;
        pointer.language = languageAt(p);
        // flags[0] takes bit 7 and flags[4] bit 3, so a byte of 0x88 sets just these two.
        for (int f = 0; f < 5; ++f)
            pointer.flags[f] = (p[3] >> (7 - f)) & 1;
        LanguageUnitGroup group;
        group.pointers.push_back(pointer);
        group.tables.push_back(readPgcTable(r, unit.table, true));
        groups.push_back(std::move(group));
    }
    return groups;
}

std::vector<CellAddress> readCellAddresses(const IfoReader& r, const EntryTableView& view) {
    std::vector<CellAddress> cells;
    for (size_t at : view.entries) {
        const uint8_t* p = r.at(at, 12);
        cells.push_back({int(readBE16(p)), p[2], readBE32(p + 4), readBE32(p + 8)});
    }
    return cells;
}

std::vector<uint32_t> readVobuMap(const IfoReader& r, const EntryTableView& view) {
    std::vector<uint32_t> sectors;
    for (size_t at : view.entries)
        sectors.push_back(r.be32(at));
    return sectors;
}

template <typename Model, typename View>
int parse(const uint8_t* image, size_t size, Model& model, std::string* error,
          View& (*readTables)(View&, const uint8_t*, size_t), void (*extract)(const View&, Model&)) {
    View view;
    readTables(view, image, size);
    // The table reader reports a bad image here instead of throwing. Extraction must then be
    // skipped, because the view may be half filled.
    std::string why = view.error;
    if (why.empty()) {
        try {
            Model filled;
            extract(view, filled);
            model = std::move(filled);
            return 0;
        } catch (const IfoFormatError& e) {
            why = e.what();
        }
    }
    if (error)
        *error = why;
    return 1;
}

// The file set size fields: the size of the information file and of what follows it, in sectors.
int vobSectors(uint32_t lastSectorOfSet, uint32_t lastSectorOfIfo, int64_t before) {
    // Takes the information file off the whole set twice, for the file and its backup copy, and
    // then the sectors in before. Last sectors of 999 and 9 with 80 sectors before give 1000 - 20
    // - 80 = 900. Inconsistent fields can make the 64-bit result negative, which the clamp turns
    // into 0.
    int64_t sectors = int64_t(lastSectorOfSet) + 1 - 2 * (int64_t(lastSectorOfIfo) + 1) - before;
    return int(std::clamp<int64_t>(sectors, 0, INT32_MAX));
}

} // namespace

int framesOfPlaybackTime(const uint8_t* p, int* rate) {
    int r = (p[3] & 0xC0) == 0xC0 ? 30 : 25;
    if (rate)
        *rate = r;
    // The bytes are hours, minutes, seconds and frames, with the rate in the top two bits of the
    // last one; these must be masked off before the BCD conversion. 00 01 02 C5 is 62 seconds and
    // 5 frames at 30 per second, so 1865.
    return r * (fromBcd(p[0]) * 3600 + fromBcd(p[1]) * 60 + fromBcd(p[2])) + fromBcd(p[3] & 0x3F);
}

// Reads 8 bytes. A first byte of 0x71 splits into type 3, direct 1 and operation 1; a second byte
// of 0xA3 into compareDirect 1, compareOperation 2 and branchOperation 3.
void readCommand(const uint8_t* p, VmCommand& m) {
    m.type = p[0] >> 5;
    m.direct = (p[0] >> 4) & 1;
    m.operation = p[0] & 0x0F;
    m.compareDirect = p[1] >> 7;
    m.compareOperation = (p[1] >> 4) & 7;
    m.branchOperation = p[1] & 0x0F;
    m.operand1 = uint16_t(readBE16(p + 2));
    m.operand2 = uint16_t(readBE16(p + 4));
    m.operand3 = uint16_t(readBE16(p + 6));
}

// A first byte of 0x4F gives compression mode 1 (MPEG-2), tvsystem 0 (525/60), aspect ratio 3
// (16:9) and display mode 3.
void readVideoAttributes(const uint8_t* p, VideoAttributes& v) {
    v.videocompressionmode = p[0] >> 6;
    v.tvsystem = (p[0] >> 4) & 3;
    v.aspectratio = (p[0] >> 2) & 3;
    v.displaymode = p[0] & 3;
    v.picturesize = (p[1] >> 2) & 3;
}

void readAudioAttributes(const uint8_t* p, AudioAttributes& a) {
    a.codingmode = p[0] >> 5;
    a.type = (p[0] >> 2) & 3;
    a.quant = p[1] >> 6;
    a.freq = (p[1] >> 4) & 3;
    // The file stores the channel count less one: 5 means six channels.
    a.channels = (p[1] & 7) + 1;
    a.specificcode = languageAt(p + 2);
    a.ext = p[5];
}

void readSubpictureAttributes(const uint8_t* p, SubpictureAttributes& s) {
    s.mode = p[0] >> 5;
    s.type = p[0] & 3;
    s.specificcode = languageAt(p + 2);
    s.ext = p[5];
}

void readAttributes(const IfoReader& r, const AttributesView& view, Attributes& a) {
    readVideoAttributes(r.at(view.video(), 2), a.video);
    // Clearing makes a second read into the same object replace the streams instead of adding to
    // them. Stream counts above the limits are cut down below, not refused.
    a.audio.clear();
    a.subpictures.clear();
    size_t audio = std::min<size_t>(r.be16(view.audioCount()), kMaxAudioStreams);
    for (size_t i = 0; i < audio; ++i) {
        AudioAttributes attr;
        readAudioAttributes(r.at(view.audio(int(i)), 8), attr);
        a.audio.push_back(attr);
    }
    size_t subpictures = std::min<size_t>(r.be16(view.subpictureCount()), kMaxSubpictureStreams);
    for (size_t i = 0; i < subpictures; ++i) {
        SubpictureAttributes attr;
        readSubpictureAttributes(r.at(view.subpicture(int(i)), 6), attr);
        a.subpictures.push_back(attr);
    }
}

// The chain must be freshly constructed: its vectors are appended to, and control entries whose
// top bit is clear keep the constructor's -1.
void readPgc(const IfoReader& r, const PgcView& view, Pgc& pgc) {
    const uint8_t* p = r.at(view.start, kPgcHeaderSize);
    pgc.numprograms = p[2] & 0x7F;
    pgc.numcells = p[3];
    pgc.useroperationcontrol = uint32_t(p[8] & 1) << 24 | uint32_t(p[9]) << 16 | uint32_t(p[10]) << 8 | p[11];
    for (int i = 0; i < 8; ++i)
        if (p[0x0C + 2 * i] & 0x80)
            pgc.audiocontrol[i] = p[0x0C + 2 * i] & 7;
    for (int i = 0; i < 32; ++i)
        if (p[0x1C + 4 * i] & 0x80)
            for (int k = 0; k < 4; ++k)
                pgc.subpicturecontrol[i][k] = p[0x1C + 4 * i + k] & 0x1F;
    pgc.nextpgcn = int(readBE16(p + 0x9C) & 0x7FFF);
    pgc.prevpgcn = int(readBE16(p + 0x9E) & 0x7FFF);
    pgc.gouppgcn = int(readBE16(p + 0xA0));
    // A colour takes four bytes from 0xA4 on, and the first of them is skipped, so colour 1 is
    // read from 0xA9.
    for (int i = 0; i < 16; ++i)
        for (int k = 0; k < 3; ++k)
            pgc.palette[i][k] = p[0xA5 + 4 * i + k];
    // The presence fields hold the parts' offsets from the chain's start (0: absent).
    pgc.hascmdt = int(r.be16(view.start + 0xE4));
    readCommands(r, view.preCommands, pgc.precommands);
    readCommands(r, view.postCommands, pgc.postcommands);
    readCommands(r, view.cellCommands, pgc.cellcommands);
    pgc.haspgmap = int(r.be16(view.start + 0xE6));
    // The map holds one entry cell number per program. Bytes 1 and 4 for two programs give
    // numentrycell 1 and the programmap {1, 4}; a single program sets numentrycell and leaves
    // programmap empty.
    if (view.programMap != kNoTable && pgc.numprograms > 0) {
        const uint8_t* map = r.at(view.programMap, size_t(pgc.numprograms));
        pgc.numentrycell = map[0];
        if (pgc.numprograms > 1)
            pgc.programmap.assign(map, map + pgc.numprograms);
    }
    pgc.hascpbit = int(r.be16(view.start + 0xE8));
    for (size_t at : view.cellPlayback) {
        CellPlayback cell;
        readCellPlayback(r.at(at, kCellPlaybackSize), cell);
        pgc.cellplayback.push_back(cell);
    }
    pgc.hascposit = int(r.be16(view.start + 0xEA));
    if (view.cellPosition != kNoTable) {
        // The table reader checked this table against the same cell count from the header, so the
        // loop stays within the range. An entry has the VOB number in its first two bytes and the
        // cell number in its last.
        const uint8_t* cells = r.at(view.cellPosition, kCellPositionSize * size_t(pgc.numcells));
        for (int i = 0; i < pgc.numcells; ++i)
            pgc.cellposition.push_back({int(readBE16(cells + 4 * i)), cells[4 * i + 3]});
    }
    pgc.numframes = framesOfPlaybackTime(p + 4, &pgc.framerate);
}

void extractVmg(const VmgTableView& view, VmgInfo& m) {
    IfoReader r(view.image, view.size);
    readAttributes(r, view.menuAttributes, m.menuattributes);
    const uint8_t* mat = r.at(0, 0x100);
    m.version = mat[0x21];
    m.region = mat[0x23];
    m.numvolumes = int(readBE16(mat + 0x26));
    m.volume = int(readBE16(mat + 0x28));
    m.diskside = mat[0x2A] & 3;
    m.numtitles = mat[0x3F] & 0x3F;
    const char* provider = reinterpret_cast<const char*>(mat + 0x40);
    // The field need not end in a zero byte: the text stops at the first zero or after 32
    // characters.
    m.providerid.assign(provider, std::find(provider, provider + 32, '\0'));
    // A zero at 0xC0 means there are no menu VOBs, so the size is 0 whatever the sector fields
    // would give.
    m.vobsize = readBE32(mat + 0xC0) ? vobSectors(readBE32(mat + 0x0C), readBE32(mat + 0x1C), 0) : 0;
    if (view.firstPlay.start != kNoTable)
        readPgc(r, view.firstPlay, m.firstplay);
    for (size_t at : view.titleSearch.entries) {
        const uint8_t* p = r.at(at, 12);
        m.titles.push_back({p[0], p[1], int(readBE16(p + 2)), int(readBE16(p + 4)), p[6], p[7], readBE32(p + 8)});
    }
    m.menuunits = readMenuUnits(r, view.menuUnits);
    for (const VtsAttributeRecordView& record : view.vtsAttributes) {
        VtsAttributes attributes;
        readAttributes(r, record.menu, attributes.menu);
        readAttributes(r, record.title, attributes.title);
        m.vtsattributes.push_back(attributes);
    }
    m.menucells = readCellAddresses(r, view.menuCells);
    m.menuvobus = readVobuMap(r, view.menuVobus);
}

void extractVts(const VtsTableView& view, VtsInfo& m) {
    IfoReader r(view.image, view.size);
    const uint8_t* mat = r.at(0, 0x100);
    m.version = mat[0x21];
    m.applicationtype = mat[0x25] & 0x0F;
    m.menuvobstart = readBE32(mat + 0xC0);
    m.titlevobstart = readBE32(mat + 0xC4);
    // Starts of 10 and 90 give 80 menu sectors; a menu start of zero, or a title start not beyond
    // it, gives 0. This must come before titlevobsize, which subtracts it.
    m.menuvobsize = m.menuvobstart && m.titlevobstart > m.menuvobstart ? int(m.titlevobstart - m.menuvobstart) : 0;
    m.titlevobsize = vobSectors(readBE32(mat + 0x0C), readBE32(mat + 0x1C), m.menuvobsize);
    readAttributes(r, view.menuAttributes, m.menuattributes);
    readAttributes(r, view.titleAttributes, m.titleattributes);
    for (const PttView& title : view.titles) {
        std::vector<PartOfTitle> parts;
        for (size_t at : title.parts) {
            const uint8_t* p = r.at(at, 4);
            parts.push_back({int(readBE16(p)), p[3]});
        }
        m.parts.push_back(std::move(parts));
    }
    PgcTable titles = readPgcTable(r, view.pgcTable, false);
    m.titlesearchpointers = std::move(titles.searchpointers);
    m.titlepgcs = std::move(titles.pgcs);
    m.menuunits = readMenuUnits(r, view.menuUnits);
    for (const TimeMapView& map : view.timeMaps.maps) {
        TimeMap tm;
        tm.timeunit = map.timeUnit;
        for (size_t at : map.entries)
            tm.entries.push_back(r.be32(at));
        m.timemaps.push_back(std::move(tm));
    }
    m.menucells = readCellAddresses(r, view.menuCells);
    m.menuvobus = readVobuMap(r, view.menuVobus);
    // The table opens with its number of VOBs, which is not its number of entries. The test is
    // needed because an absent table has kNoTable as its start.
    m.numvobs = view.titleCells.start != kNoTable ? int(r.be16(view.titleCells.start)) : 0;
    m.titlecells = readCellAddresses(r, view.titleCells);
    m.titlevobus = readVobuMap(r, view.titleVobus);
}

int parseVmg(const uint8_t* image, size_t size, VmgInfo& model, std::string* error) {
    return parse<VmgInfo, VmgTableView>(image, size, model, error, readVmgTables, extractVmg);
}

int parseVts(const uint8_t* image, size_t size, VtsInfo& model, std::string* error) {
    return parse<VtsInfo, VtsTableView>(image, size, model, error, readVtsTables, extractVts);
}

} // namespace mpdx
