/*
 * Serializes models of a DVD's video manager and title set information into the byte layout of
 * their IFO files, recording in view structures where each table and record lands. Data flows top
 * down: encode runs writeVmg or writeVts, which lay out sector-aligned tables through helpers for
 * attributes, program chains, menu units, cell addresses and VOBU maps. The helpers share one
 * cursor, whose position is where the next part begins, so their call order is the file order.
 * Pointers and sizes known only later are put back into earlier headers by absolute position.
 * Failures gather on the cursor and are tested when a pass ends.
 */
#include "dvd/IfoWriter.h"

#include "dvd/DvdLimits.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace mpdx {

namespace {

// Packs two decimal digits into one byte, so 59 becomes 0x59. Only the last two digits survive:
// 123 gives 0x23.
uint8_t bcd(int64_t v) {
    return uint8_t((v / 10 % 10) << 4 | v % 10);
}

// Writes the first two characters of the code as raw bytes, without moving the cursor.
void putLanguage(IfoCursor& c, size_t at, const LanguageCode& code) {
    c.put8(at, uint8_t(code[0]));
    c.put8(at + 1, uint8_t(code[1]));
}

// Any nonzero value counts as set, so a model value of 5 at bit 7 still gives 0x80 and cannot
// spill into neighbouring bits.
uint32_t flag(int value, int bit) {
    return value ? 1u << bit : 0u;
}

// The model keeps whole frames per second; 29 is NTSC's 30000/1001 cut to an integer, and its times are
// written in real time at that rate.
double realRate(int framerate) {
    // A rate of 25 or 30 passes through unchanged. Zero or less does too, and writePlaybackTime
    // then writes a time of zero.
    return framerate == 29 ? 30000.0 / 1001 : framerate;
}

// Enters the offset of the part now starting at the cursor into a 16-bit slot of PGC_GI.
void enterPgcOffset(IfoCursor& c, size_t pgcStart, size_t slot) {
    // Must run before the part's first byte is written, because the cursor position is the offset.
    // The first part after the header gets 0xEC. A slot that is never entered stays 0, which marks
    // the part as absent.
    size_t offset = c.pos() - pgcStart;
    if (offset > 0xFFFF)
        c.fail("a program chain is too long for its 16-bit offsets");
    c.put16(pgcStart + slot, uint32_t(offset));
}

// Each position is taken before writeCommand advances the cursor by eight bytes, so it points at
// the command's first byte.
void writeCommands(IfoCursor& c, const std::vector<VmCommand>& commands, std::vector<size_t>& positions) {
    for (const VmCommand& command : commands) {
        positions.push_back(c.pos());
        writeCommand(c, command);
    }
}

// Fills one 24-byte record by fixed offsets and then steps over it. Byte 1 is not written and
// keeps the zero of the cleared buffer. The four sector numbers occupy bytes 8 to 23.
void writeCellPlayback(IfoCursor& c, const CellPlayback& cell) {
    size_t at = c.pos();
    c.put8(at, flag(cell.seamlessplayback, 3) | flag(cell.stcdiscontinuity, 1) | flag(cell.seamlessanglechange, 0));
    c.put8(at + 2, uint32_t(cell.stilltime));
    c.put8(at + 3, uint32_t(cell.commandnumber));
    writePlaybackTime(c, at + 4, cell.frames, realRate(cell.framerate));
    c.put32(at + 8, cell.startcfvobu);
    c.put32(at + 12, cell.endcfilvu);
    c.put32(at + 16, cell.startclvobu);
    c.put32(at + 20, cell.endclvobu);
    c.skip(kCellPlaybackSize);
}

// Guards a count before it is narrowed to its 8-bit or 16-bit field. A failure is recorded on the
// cursor and the writer carries on, so callers must still keep their own loops within bounds.
void checkCount(IfoCursor& c, size_t count, size_t max, const char* what) {
    if (count > max)
        c.fail(std::string("too many ") + what + " for the information file");
}

// Fills the four category bytes and leaves the chain offset at +4 to writePgcTable. A title entry
// with menutype 5 and its entry flag set begins with 0x85; the menu form keeps four bits of the
// type instead of seven.
void writeSearchPointer(IfoCursor& c, size_t at, const PgcSearchPointer& sp, bool menu) {
    if (menu) {
        c.put8(at, flag(sp.entry, 7) | (uint32_t(sp.menutype) & 0x0F));
        c.put8(at + 1, flag(sp.value1, 6) | flag(sp.value2, 4));
        c.put8(at + 2, uint32_t(sp.parentalmask) & 0xFF);
    } else {
        c.put8(at, flag(sp.entry, 7) | (uint32_t(sp.menutype) & 0x7F));
        c.put8(at + 1, (uint32_t(sp.value1) & 3) << 6 | (uint32_t(sp.value2) & 3) << 4);
        c.put16(at + 2, uint32_t(sp.parentalmask) & 0xFFFF);
    }
}

// A PGCI table: header, all search pointers, then the chains, each pointer holding its chain's offset.
PgcTableView writePgcTable(IfoCursor& c, const std::vector<PgcSearchPointer>& pointers, const std::vector<Pgc>& pgcs,
                           bool menu) {
    PgcTableView view;
    view.start = c.pos();
    if (pointers.size() != pgcs.size())
        c.fail("a program chain table needs one search pointer per chain");
    // The loops below index both vectors, so after a mismatch has been recorded the shorter length
    // keeps them in range.
    size_t n = std::min(pointers.size(), pgcs.size());
    checkCount(c, n, kMaxPgcs, "program chains");
    c.put16(view.start, uint32_t(n));
    // Reserves the whole pointer array so that the chains can follow it. With two chains the
    // pointers sit at 8 and 16 and the first chain starts at 24.
    c.seek(view.start + 8 + 8 * n);
    for (size_t i = 0; i < n; ++i) {
        size_t at = view.start + 8 + 8 * i;
        writeSearchPointer(c, at, pointers[i], menu);
        view.searchPointers.push_back(at);
    }
    for (size_t i = 0; i < n; ++i) {
        // The offset counts from this table, not from the file, which lets the same routine write
        // a title table or a table nested in a menu language unit. It must be stored before
        // writePgc moves the cursor.
        c.put32(view.searchPointers[i] + 4, uint32_t(c.pos() - view.start));
        view.pgcs.push_back(writePgc(c, pgcs[i]));
    }
    // The field holds the offset of the last byte, hence the minus one: a table of 24 bytes stores
    // 23.
    c.put32(view.start + 4, uint32_t(c.pos() - view.start - 1));
    return view;
}

// A menu PGCI unit table: every language unit pointer first, then the units they point to, in order.
MenuUnitTableView writeMenuUnits(IfoCursor& c, const std::vector<LanguageUnitGroup>& groups) {
    // Groups are flattened so that the i-th pointer overall pairs with the i-th table overall,
    // whatever group each came from. The lists hold addresses into the caller's model, which must
    // stay unchanged during the call.
    std::vector<const LanguageUnitPointer*> pointers;
    std::vector<const PgcTable*> tables;
    for (const LanguageUnitGroup& group : groups) {
        for (const LanguageUnitPointer& p : group.pointers)
            pointers.push_back(&p);
        for (const PgcTable& t : group.tables)
            tables.push_back(&t);
    }
    MenuUnitTableView view;
    view.start = c.pos();
    if (pointers.size() != tables.size())
        c.fail("a menu language unit needs one pointer and one program chain table");
    size_t n = std::min(pointers.size(), tables.size());
    checkCount(c, n, kMaxLanguageUnits, "menu language units");
    c.put16(view.start, uint32_t(n));
    c.seek(view.start + 8 + 8 * n);
    for (size_t i = 0; i < n; ++i) {
        LanguageUnitView unit;
        unit.pointer = view.start + 8 + 8 * i;
        putLanguage(c, unit.pointer, pointers[i]->language);
        uint32_t exists = 0;
        // The five flags fill the byte from the top: flags[0] sets 0x80 and flags[4] sets 0x08.
        for (int f = 0; f < 5; ++f)
            exists |= flag(pointers[i]->flags[f], 7 - f);
        c.put8(unit.pointer + 3, exists);
        view.units.push_back(unit);
    }
    for (size_t i = 0; i < n; ++i) {
        // A unit's offset counts from the start of the unit table, while the offsets inside the
        // unit count from the unit itself.
        c.put32(view.units[i].pointer + 4, uint32_t(c.pos() - view.start));
        view.units[i].table = writePgcTable(c, tables[i]->searchpointers, tables[i]->pgcs, true);
    }
    view.lastByte = uint32_t(c.pos() - view.start - 1);
    c.put32(view.start + 4, view.lastByte);
    return view;
}

// The header counts the VOB IDs the cells belong to; the last-byte field gives the number of entries.
EntryTableView writeCellAddresses(IfoCursor& c, const std::vector<CellAddress>& cells) {
    EntryTableView view;
    view.start = c.pos();
    // The count is the highest VOB ID found, not the number of cells: four cells in VOBs 1, 1, 2
    // and 3 give 3. No cells give 0.
    int vobs = 0;
    for (const CellAddress& cell : cells)
        vobs = std::max(vobs, cell.vobid);
    checkCount(c, size_t(vobs), 0xFFFF, "VOBs");
    c.put16(view.start, uint32_t(vobs));
    // A reader recovers the number of entries from this field. Three cells store 8 + 36 - 1 = 43,
    // and (43 + 1 - 8) / 12 gives 3 again.
    c.put32(view.start + 4, uint32_t(8 + 12 * cells.size() - 1));
    c.seek(view.start + 8);
    for (const CellAddress& cell : cells) {
        view.entries.push_back(c.pos());
        c.write16(uint32_t(cell.vobid));
        c.write8(uint32_t(cell.cellid));
        c.write8(0);
        c.write32(cell.start);
        c.write32(cell.end);
    }
    return view;
}

EntryTableView writeVobuMap(IfoCursor& c, const std::vector<uint32_t>& sectors) {
    EntryTableView view;
    view.start = c.pos();
    // The map has no separate count. Three sectors take 16 bytes with this field included, so it
    // holds 15; an empty map holds 3.
    c.write32(uint32_t(4 * sectors.size() + 3));
    for (uint32_t sector : sectors) {
        view.entries.push_back(c.pos());
        c.write32(sector);
    }
    return view;
}

// Starts a table on the next sector boundary and returns its sector relative to the file start.
uint32_t beginTable(IfoCursor& c, size_t fileStart) {
    c.alignToSector();
    // The division is exact when fileStart itself lies on a sector boundary. No table can receive
    // sector 0, because the file header occupies it, so 0 is free to mean an absent table.
    return uint32_t((c.pos() - fileStart) / kSectorSize);
}

// Moves the cursor to the end of the last, partly used sector; returns the file's size in sectors.
uint32_t finishFile(IfoCursor& c, size_t fileStart) {
    c.alignToSector();
    return uint32_t((c.pos() - fileStart) / kSectorSize);
}

// The menu domain's cell address table and VOBU map, each written only when it has entries (an absent
// table keeps sector pointer 0).
void writeMenuAddresses(IfoCursor& c, size_t base, const std::vector<CellAddress>& cells,
                        const std::vector<uint32_t>& vobus, EntryTableView& cellView, EntryTableView& vobuView,
                        uint32_t& cellSector, uint32_t& vobuSector) {
    // The sector outputs are not touched when a list is empty, so callers must set them to 0
    // beforehand.
    if (!cells.empty()) {
        cellSector = beginTable(c, base);
        cellView = writeCellAddresses(c, cells);
    }
    if (!vobus.empty()) {
        vobuSector = beginTable(c, base);
        vobuView = writeVobuMap(c, vobus);
    }
}

void putLastSector(IfoCursor& c, size_t at, uint64_t sectors) {
    // The total is held in 64 bits so that an excess shows before narrowing. 0x100000000 sectors
    // still fit, since the last sector is then 0xFFFFFFFF, while 0 is refused because subtracting
    // one would wrap.
    if (sectors == 0 || sectors > 0x100000000ull)
        c.fail("the file set is too large to be described");
    c.put32(at, uint32_t(sectors - 1));
}

// Sizes are in sectors, and parts is the number of VOB files the data may be spread over. The
// signed 64-bit parameter lets a negative size be seen and refused.
void checkVobSize(IfoCursor& c, int64_t sectors, int64_t parts, const char* what) {
    if (sectors < 0 || sectors > parts * int64_t(kVobPartLimit / kSectorSize))
        c.fail(std::string(what) + " cannot be described in the file set");
}

} // namespace

// Writes hours, minutes, seconds and frames as four BCD bytes, with the rate code in the top two
// bits of the last one. 1000 frames at 29.97 last 33.367 seconds: 33 whole seconds and 11 frames,
// so the last byte is 0xC0 | 0x11 = 0xD1.
void writePlaybackTime(IfoCursor& c, size_t at, int64_t frames, double rate) {
    int64_t seconds = 0, frame = 0;
    if (rate > 0 && frames > 0) {
        double t = double(frames) / rate;
        seconds = int64_t(std::floor(t));
        frame = int64_t((t - double(seconds)) * rate + 0.5);
        // For example, 1798 frames at 29.97 last 59.993 seconds, and the remainder rounds to frame
        // 30. That number does not exist within a second, so the time becomes 60 seconds and frame
        // 0.
        if (double(frame) >= rate) { // rounded up to a whole second (at 29.97 frames per second)
            ++seconds;
            frame = 0;
        }
    }
    c.put8(at, bcd(seconds / 3600));
    c.put8(at + 1, bcd(seconds / 60 % 60));
    c.put8(at + 2, bcd(seconds % 60));
    c.put8(at + 3, (rate > 25 ? 0xC0 : 0x40) | ((frame / 10) & 3) << 4 | frame % 10);
}

// Each value is masked to its field width so that an out-of-range one cannot disturb its
// neighbours. Values of 1, 0, 3 and 0 for the first byte pack to 0x40 | 0x0C = 0x4C.
bool writeVideoAttributes(IfoCursor& c, size_t at, const VideoAttributes& v) {
    c.put8(at, (uint32_t(v.videocompressionmode) & 3) << 6 | (uint32_t(v.tvsystem) & 3) << 4 |
                   (uint32_t(v.aspectratio) & 3) << 2 | (uint32_t(v.displaymode) & 3));
    c.put8(at + 1, (uint32_t(v.picturesize) & 3) << 2);
    return true;
}

bool writeAudioAttributes(IfoCursor& c, size_t at, const AudioAttributes& a) {
    c.put8(at, (uint32_t(a.codingmode) & 7) << 5 | (uint32_t(a.type) & 3) << 2);
    // The channel count is stored less one, so stereo is written as 1 and six channels as 5.
    c.put8(at + 1, (uint32_t(a.quant) & 3) << 6 | (uint32_t(a.freq) & 3) << 4 | (uint32_t(a.channels - 1) & 7));
    putLanguage(c, at + 2, a.specificcode);
    c.put8(at + 5, uint32_t(a.ext));
    return true;
}

bool writeSubpictureAttributes(IfoCursor& c, size_t at, const SubpictureAttributes& s) {
    c.put8(at, (uint32_t(s.mode) & 7) << 5 | (uint32_t(s.type) & 3));
    putLanguage(c, at + 2, s.specificcode);
    c.put8(at + 5, uint32_t(s.ext));
    return true;
}

// Surplus streams are dropped without an error, and the counts written are the clipped ones.
// Callers for which too many subpictures would do harm check before calling.
AttributesView writeAttributes(IfoCursor& c, const Attributes& a) {
    AttributesView view;
    view.start = c.pos();
    writeVideoAttributes(c, view.video(), a.video);
    int audio = int(std::min<size_t>(a.audio.size(), kMaxAudioStreams));
    c.put16(view.audioCount(), uint32_t(audio));
    for (int i = 0; i < audio; ++i)
        writeAudioAttributes(c, view.audio(i), a.audio[i]);
    int subpictures = int(std::min<size_t>(a.subpictures.size(), kMaxSubpictureStreams));
    c.put16(view.subpictureCount(), uint32_t(subpictures));
    for (int i = 0; i < subpictures; ++i)
        writeSubpictureAttributes(c, view.subpicture(i), a.subpictures[i]);
    // The cursor advances by 0x100 whatever was written. Subpicture slots start at 0x56 and take 6
    // bytes, so 28 fit; 32 would reach 0x116, past the block. What follows the block must
    // therefore leave room or limit the streams.
    c.seek(view.start + kAttributeBlockSize);
    return view;
}

// Packs one eight-byte navigation command: two bytes of bit fields, then three 16-bit operands.
// Type 1, direct and operation 2 give a first byte of 0x20 | 0x10 | 0x02 = 0x32.
void writeCommand(IfoCursor& c, const VmCommand& m) {
    size_t at = c.pos();
    c.put8(at, (uint32_t(m.type) & 7) << 5 | flag(m.direct, 4) | (uint32_t(m.operation) & 0x0F));
    c.put8(at + 1,
           flag(m.compareDirect, 7) | (uint32_t(m.compareOperation) & 7) << 4 | (uint32_t(m.branchOperation) & 0x0F));
    c.put16(at + 2, m.operand1);
    c.put16(at + 4, m.operand2);
    c.put16(at + 6, m.operand3);
    c.skip(kCommandSize);
}

void writeVtsIdentifier(IfoCursor& c, size_t fileStart) {
    c.putBytes(fileStart, "DVDVIDEO-VTS", 12);
}

// Writes the fixed 0xEC-byte header and then the optional parts in the order commands, program
// map, cell playback, cell positions. Each part is controlled by its own flag in the model, not by
// whether its vector is empty.
PgcView writePgc(IfoCursor& c, const Pgc& pgc) {
    PgcView view;
    size_t s = view.start = c.pos();
    checkCount(c, pgc.cellplayback.size(), kMaxCells, "cells in a program chain");
    checkCount(c, pgc.cellposition.size(), kMaxCells, "cells in a program chain");
    checkCount(c, pgc.programmap.size(), kMaxPrograms, "programs in a program chain");
    // Both counts come from the model's own fields rather than from the vector sizes, so whoever
    // builds the model must keep them in step.
    c.put8(s + 2, uint32_t(pgc.numprograms) & 0x7F);
    c.put8(s + 3, uint32_t(pgc.numcells) & 0xFF);
    c.put32(s + 8, pgc.useroperationcontrol);
    // A negative value means no stream, and its slot stays zero. Otherwise the top bit marks the
    // slot as present: stream 2 is written as 0x82.
    for (int i = 0; i < 8; ++i)
        if (pgc.audiocontrol[i] >= 0)
            c.put8(s + 0x0C + 2 * i, 0x80 | (uint32_t(pgc.audiocontrol[i]) & 7));
    for (int i = 0; i < 32; ++i) {
        const auto& sp = pgc.subpicturecontrol[i];
        // The first of the four values decides for the whole slot; the other three are not looked
        // at when it is negative.
        if (sp[0] < 0)
            continue;
        c.put8(s + 0x1C + 4 * i, 0x80 | (uint32_t(sp[0]) & 0x1F));
        for (int k = 1; k < 4; ++k)
            c.put8(s + 0x1C + 4 * i + k, uint32_t(sp[k]) & 0x1F);
    }
    c.put16(s + 0x9C, uint32_t(pgc.nextpgcn));
    c.put16(s + 0x9E, uint32_t(pgc.prevpgcn));
    c.put16(s + 0xA0, uint32_t(pgc.gouppgcn));
    // Each colour takes four bytes, of which the first stays zero and the other three hold the
    // components. Sixteen colours from 0xA4 end at 0xE4, where the part offsets begin.
    for (int i = 0; i < 16; ++i)
        for (int k = 0; k < 3; ++k)
            c.put8(s + 0xA4 + 4 * i + 1 + k, uint32_t(pgc.palette[i][k]));
    c.seek(s + kPgcHeaderSize);

    if (pgc.hascmdt) {
        enterPgcOffset(c, s, 0xE4);
        view.commandTable = c.pos();
        size_t n = pgc.precommands.size() + pgc.postcommands.size() + pgc.cellcommands.size();
        checkCount(c, n, kMaxCommands, "navigation commands in a program chain");
        // The three counts are all that separates the lists, so the commands must follow in this
        // same order. Three commands in total give a last byte of 8 + 24 - 1 = 31.
        c.write16(uint32_t(pgc.precommands.size()));
        c.write16(uint32_t(pgc.postcommands.size()));
        c.write16(uint32_t(pgc.cellcommands.size()));
        c.write16(uint32_t(8 + kCommandSize * n - 1));
        writeCommands(c, pgc.precommands, view.preCommands);
        writeCommands(c, pgc.postcommands, view.postCommands);
        writeCommands(c, pgc.cellcommands, view.cellCommands);
    }
    if (pgc.haspgmap) {
        enterPgcOffset(c, s, 0xE6);
        view.programMap = c.pos();
        // Without a map in the model a single entry is written from numentrycell, with one byte of
        // padding.
        if (pgc.programmap.empty()) {
            c.write8(uint32_t(pgc.numentrycell));
            c.write8(0);
        } else {
            for (int cell : pgc.programmap)
                c.write8(uint32_t(cell));
            // Padding to an even length keeps the next part on a 16-bit boundary: three programs
            // take four bytes.
            if (pgc.programmap.size() % 2)
                c.write8(0);
        }
    }
    if (pgc.hascpbit) {
        enterPgcOffset(c, s, 0xE8);
        for (const CellPlayback& cell : pgc.cellplayback) {
            view.cellPlayback.push_back(c.pos());
            writeCellPlayback(c, cell);
        }
    }
    if (pgc.hascposit) {
        enterPgcOffset(c, s, 0xEA);
        view.cellPosition = c.pos();
        for (const CellPosition& cell : pgc.cellposition) {
            c.write16(uint32_t(cell.vobid));
            c.write8(0);
            c.write8(uint32_t(cell.cellid));
        }
    }
    view.span = c.pos() - s;
    writePlaybackTime(c, s + 4, pgc.numframes, realRate(pgc.framerate));
    return view;
}

// Lays out the manager file from the cursor's position. The table sectors are kept in locals and
// entered in the header at the end, because the size S, on which the title start sectors depend,
// is known only once every table is written.
VmgTableView& writeVmg(VmgTableView& view, IfoCursor& c, const VmgInfo& m) {
    size_t base = c.pos();
    view.image = c.data();
    checkVobSize(c, m.vobsize, 1, "the menu VOB of the video manager");
    c.seek(base + 0x100);
    view.menuAttributes = writeAttributes(c, m.menuattributes);
    c.seek(base + 0x400);
    c.put32(base + 0x084, 0x400);
    view.firstPlay = writePgc(c, m.firstplay);
    // The first-play chain belongs to the header area, so the header's last byte is the end of
    // that chain.
    c.put32(base + 0x080, uint32_t(c.pos() - base - 1));

    uint32_t ttSrpt = beginTable(c, base);
    view.titleSearch.start = c.pos();
    checkCount(c, m.titles.size(), kMaxTitles, "titles");
    c.put16(c.pos(), uint32_t(m.titles.size()));
    c.put32(c.pos() + 4, uint32_t(8 + 12 * m.titles.size() - 1));
    c.skip(8);
    for (const TitleEntry& t : m.titles) {
        size_t at = c.pos();
        view.titleSearch.entries.push_back(at);
        c.put8(at, uint32_t(t.playbacktype));
        c.put8(at + 1, uint32_t(t.numangles));
        c.put16(at + 2, uint32_t(t.numparts));
        c.put16(at + 4, uint32_t(t.parentalid));
        c.put8(at + 6, uint32_t(t.vtsnumber));
        c.put8(at + 7, uint32_t(t.vtstitlenumber));
        // Bytes 8 to 11 of the entry, the title set's start sector, are filled in after
        // finishFile.
        c.skip(12);
    }

    uint32_t pgciUt = 0;
    if (!m.menuunits.empty()) {
        pgciUt = beginTable(c, base);
        view.menuUnits = writeMenuUnits(c, m.menuunits);
    }

    uint32_t vtsAtrt = beginTable(c, base);
    view.vtsAttributeTable = c.pos();
    size_t sets = m.vtsattributes.size();
    checkCount(c, sets, kMaxTitleSets, "title sets");
    c.put16(c.pos(), uint32_t(sets));
    c.put32(c.pos() + 4, uint32_t(8 + (4 + kVtsAttributeRecordSize) * sets - 1));
    for (size_t i = 0; i < sets; ++i) {
        VtsAttributeRecordView record;
        // Records have a fixed size, so their places can be computed in advance. With two title
        // sets the offsets are 8 + 8 = 16 and 16 + 0x308 = 792.
        record.start = view.vtsAttributeTable + 8 + 4 * sets + kVtsAttributeRecordSize * i;
        c.put32(view.vtsAttributeTable + 8 + 4 * i, uint32_t(record.start - view.vtsAttributeTable));
        c.put32(record.start, kVtsAttributeRecordSize - 1);
        // The title block starts 0x100 after the menu block, and a 29th menu subpicture slot would
        // end at 0x104, inside it. The title block needs no such check because the record has
        // spare room behind it.
        if (m.vtsattributes[i].menu.subpictures.size() > kMaxMenuBlockSubpictures)
            c.fail("too many menu subpicture streams for the title set attributes");
        c.seek(record.start + 8);
        record.menu = writeAttributes(c, m.vtsattributes[i].menu);
        record.title = writeAttributes(c, m.vtsattributes[i].title);
        c.seek(record.start + kVtsAttributeRecordSize);
        view.vtsAttributes.push_back(record);
    }
    c.seek(view.vtsAttributeTable + 8 + (4 + kVtsAttributeRecordSize) * sets);

    uint32_t cAdt = 0, vobuMap = 0;
    writeMenuAddresses(c, base, m.menucells, m.menuvobus, view.menuCells, view.menuVobus, cAdt, vobuMap);

    uint32_t S = finishFile(c, base);
    c.put32(base + 0x0C4, ttSrpt);
    c.put32(base + 0x0C8, pgciUt);
    c.put32(base + 0x0D0, vtsAtrt);
    c.put32(base + 0x0D8, cAdt);
    c.put32(base + 0x0DC, vobuMap);
    // The first title set follows the information file, the menu VOB and a second copy of the
    // information file. With S = 10 and a menu VOB of 100 sectors it starts at 120, and the
    // manager's last sector is 119. Title sets other than the first take their start from the
    // model.
    uint64_t titleSet1 = uint64_t(std::max(m.vobsize, 0)) + 2ull * S;
    for (size_t i = 0; i < m.titles.size(); ++i)
        c.put32(view.titleSearch.entries[i] + 8,
                m.titles[i].vtsnumber == 1 ? uint32_t(titleSet1) : m.titles[i].startvts);
    putLastSector(c, base + 0x00C, titleSet1);
    putLastSector(c, base + 0x01C, S);
    // The menu VOB comes straight after the information file, so its start equals S; 0 says there
    // is none.
    c.put32(base + 0x0C0, m.vobsize > 0 ? S : 0);
    c.putBytes(base, "DVDVIDEO-VMG", 12);
    c.put8(base + 0x021, uint32_t(m.version));
    c.put8(base + 0x023, uint32_t(m.region));
    c.put16(base + 0x026, uint32_t(m.numvolumes));
    c.put16(base + 0x028, uint32_t(m.volume));
    c.put8(base + 0x02A, uint32_t(m.diskside) & 3);
    c.put8(base + 0x03F, uint32_t(m.numtitles) & 0x3F);
    // At most 32 bytes are copied; a shorter identifier leaves the rest of the field zero.
    c.putBytes(base + 0x040, m.providerid.data(), std::min<size_t>(m.providerid.size(), 32));
    view.size = c.pos() - base;
    return view;
}

// Follows the same scheme as writeVmg: fixed header fields first, then the tables in file order,
// then the sector pointers and sizes.
VtsTableView& writeVts(VtsTableView& view, IfoCursor& c, const VtsInfo& m) {
    size_t base = c.pos();
    view.image = c.data();
    checkVobSize(c, m.menuvobsize, 1, "the menu VOB of the title set");
    checkVobSize(c, m.titlevobsize, kMaxVobParts, "the title VOBs of the title set");
    writeVtsIdentifier(c, base);
    c.put8(base + 0x021, uint32_t(m.version));
    c.put8(base + 0x025, uint32_t(m.applicationtype) & 0x0F);
    c.put32(base + 0x080, 0x7FF);
    // As in the manager's title set records, the title block lies directly behind the menu block
    // and would be overwritten along with the slots that overflow into it.
    if (m.menuattributes.subpictures.size() > kMaxMenuBlockSubpictures)
        c.fail("too many menu subpicture streams for the title set");
    c.seek(base + 0x100);
    view.menuAttributes = writeAttributes(c, m.menuattributes);
    view.titleAttributes = writeAttributes(c, m.titleattributes);

    uint32_t ptt = beginTable(c, base);
    view.partsOfTitles = c.pos();
    size_t titles = m.parts.size();
    checkCount(c, titles, kMaxTitles, "titles");
    c.put16(view.partsOfTitles, uint32_t(titles));
    c.seek(view.partsOfTitles + 8 + 4 * titles);
    for (size_t i = 0; i < titles; ++i) {
        PttView title;
        title.offsetSlot = view.partsOfTitles + 8 + 4 * i;
        // Offsets count from the table start. With two titles the first list begins at 16, and if
        // it has three parts the second begins at 16 + 12 = 28.
        c.put32(title.offsetSlot, uint32_t(c.pos() - view.partsOfTitles));
        for (const PartOfTitle& part : m.parts[i]) {
            title.parts.push_back(c.pos());
            c.write16(uint32_t(part.pgcn));
            c.write8(0);
            c.write8(uint32_t(part.pgn));
        }
        view.titles.push_back(title);
    }
    c.put32(view.partsOfTitles + 4, uint32_t(c.pos() - view.partsOfTitles - 1));

    uint32_t pgcit = beginTable(c, base);
    view.pgcTable = writePgcTable(c, m.titlesearchpointers, m.titlepgcs, false);

    uint32_t pgciUt = 0;
    if (!m.menuunits.empty()) {
        pgciUt = beginTable(c, base);
        view.menuUnits = writeMenuUnits(c, m.menuunits);
    }

    uint32_t tmapti = 0;
    if (!m.timemaps.empty()) {
        tmapti = beginTable(c, base);
        size_t t = view.timeMaps.start = c.pos();
        checkCount(c, m.timemaps.size(), kMaxPgcs, "time maps");
        c.put16(t, uint32_t(m.timemaps.size()));
        // Room is left for one 4-byte offset per map. With two maps the first starts at 16, and
        // three entries make it 4 + 12 bytes long, so the second starts at 32.
        c.seek(t + 8 + 4 * m.timemaps.size());
        for (size_t i = 0; i < m.timemaps.size(); ++i) {
            const TimeMap& map = m.timemaps[i];
            TimeMapView mv;
            mv.start = c.pos();
            mv.timeUnit = map.timeunit;
            c.put32(t + 8 + 4 * i, uint32_t(mv.start - t));
            checkCount(c, map.entries.size(), 0xFFFF, "time map entries");
            c.write8(uint32_t(map.timeunit));
            c.write8(0);
            c.write16(uint32_t(map.entries.size()));
            for (uint32_t entry : map.entries) {
                mv.entries.push_back(c.pos());
                c.write32(entry);
            }
            view.timeMaps.maps.push_back(mv);
        }
        c.put32(t + 4, uint32_t(c.pos() - t - 1));
    }

    uint32_t menuCadt = 0, menuVobu = 0;
    writeMenuAddresses(c, base, m.menucells, m.menuvobus, view.menuCells, view.menuVobus, menuCadt, menuVobu);
    // Unlike the menu tables, both title tables are written even when they have no entries, so
    // their sector pointers are never 0.
    uint32_t titleCadt = beginTable(c, base);
    view.titleCells = writeCellAddresses(c, m.titlecells);
    uint32_t titleVobu = beginTable(c, base);
    view.titleVobus = writeVobuMap(c, m.titlevobus);

    uint32_t S = finishFile(c, base);
    c.put32(base + 0x0C8, ptt);
    c.put32(base + 0x0CC, pgcit);
    c.put32(base + 0x0D0, pgciUt);
    c.put32(base + 0x0D4, tmapti);
    c.put32(base + 0x0D8, menuCadt);
    c.put32(base + 0x0DC, menuVobu);
    c.put32(base + 0x0E0, titleCadt);
    c.put32(base + 0x0E4, titleVobu);
    uint64_t menuVob = uint64_t(std::max(m.menuvobsize, 0));
    // The set consists of the information file, menu VOB, title VOBs and a second information
    // file. With S = 12, 50 menu sectors and 1000 title sectors the last sector is 1073, the menu
    // starts at 12 and the titles at 62.
    putLastSector(c, base + 0x00C, menuVob + uint64_t(std::max(m.titlevobsize, 0)) + 2ull * S);
    putLastSector(c, base + 0x01C, S);
    c.put32(base + 0x0C0, menuVob > 0 ? S : 0);
    c.put32(base + 0x0C4, uint32_t(S + menuVob));
    view.size = c.pos() - base;
    return view;
}

namespace {

// Runs the writer twice: first on a cursor without a buffer to learn the size, then into a buffer
// of exactly that size. The writer must therefore produce the same layout from the same model each
// time. On failure the file is left empty, and the reason is stored if error is not null.
template <typename Model, typename View, typename Writer>
bool encode(const Model& model, std::vector<uint8_t>& file, std::string* error, Writer write) {
    file.clear();
    IfoCursor measure;
    View measured;
    write(measured, measure, model);
    if (!measure.failed()) {
        // Zero filling is part of the format work, since the writers skip reserved bytes, absent
        // parts and padding without writing them.
        file.assign(measure.pos(), 0);
        IfoCursor cursor(file.data(), file.size());
        View view;
        write(view, cursor, model);
        if (!cursor.failed())
            return true;
        // Carries the second pass's error over to the first cursor, so that the code below reports
        // both kinds of failure from one place.
        measure.fail(cursor.error());
    }
    file.clear();
    if (error)
        *error = measure.error();
    return false;
}

} // namespace

// The view built here is discarded with the pass; a caller that needs the positions of the tables
// has to call writeVmg with its own view and cursor.
bool encodeVmg(const VmgInfo& model, std::vector<uint8_t>& file, std::string* error) {
    return encode<VmgInfo, VmgTableView>(model, file, error,
                                         [](VmgTableView& v, IfoCursor& c, const VmgInfo& m) { writeVmg(v, c, m); });
}

bool encodeVts(const VtsInfo& model, std::vector<uint8_t>& file, std::string* error) {
    return encode<VtsInfo, VtsTableView>(model, file, error,
                                         [](VtsTableView& v, IfoCursor& c, const VtsInfo& m) { writeVts(v, c, m); });
}

} // namespace mpdx
