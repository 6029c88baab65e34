/*
 * Locates the tables of an information file in memory and records their byte positions in a view,
 * checking ranges on the way. readVmgTables and readVtsTables go through guarded, which resets the
 * view, runs the matching reader and turns a refusal into view.error. The readers check the
 * signature and the declared size first, then follow the position fields of the management table,
 * where zero leaves a table unbound. Limits are handed inward, so a chain must fit its chain
 * table, and a menu's chain table must fit the language unit table.
 */
#include "dvd/IfoTableView.h"

#include <cstdio>
#include <cstring>

namespace mpdx {

namespace {

constexpr size_t kManagementTableSize = 0x400;

// A range must lie inside both the image and the table that holds it.
void within(const IfoReader& r, uint64_t pos, uint64_t len, uint64_t limit, const char* what) {
    // The limit is exclusive: 8 bytes at position 100 pass with a limit of 108 and are refused
    // with 107.
    r.need(pos, len, what);
    if (pos + len > limit)
        throw IfoFormatError(std::string(what) + " runs past the end of its table");
}

void refuse(const char* what) {
    throw IfoFormatError(what);
}

// The management table gives the file's last sector; a shorter image has lost part of its tables.
void checkDeclaredSize(const IfoReader& r) {
    r.need(0, kManagementTableSize, "the management table");
    // The field is the number of the last sector, counted from 0, so a value of 9 asks for 10 full
    // sectors. A longer image passes. The product is formed in 64 bits because a large sector
    // number would overflow 32.
    if (uint64_t(r.be32(0x1C)) * kSectorSize + kSectorSize > r.size())
        refuse("the file is shorter than its management table says");
}

// Sectors count from the start of the file. The callers skip sector 0, which stands for an absent
// table and would otherwise lead back to the management table.
uint64_t tableStart(const IfoReader& r, uint32_t sector, const char* what) {
    uint64_t pos = uint64_t(sector) * kSectorSize;
    r.need(pos, 8, what);
    return pos;
}

// Binds a table with an 8-byte header (count, 0, last byte) and returns the end of the table.
uint64_t tableEnd(const IfoReader& r, uint64_t start, uint64_t limit, const char* what) {
    within(r, start, 8, limit, what);
    // The header has to be checked before its last-byte field is read. That field is inclusive and
    // relative to the table's start: a start of 2048 and a last byte of 31 give 2080, the first
    // position after the table.
    uint64_t end = start + uint64_t(r.be32(start + 4)) + 1;
    within(r, start, end - start, limit, what);
    return end;
}

// Offsets count from the chain's start. Zero is passed on, and bindPgc takes it as an absent part.
uint16_t pgcOffset(const IfoReader& r, uint64_t pgc, size_t slot) {
    uint32_t offset = r.be16(pgc + slot);
    if (offset != 0 && offset < kPgcHeaderSize)
        refuse("a program chain part overlaps the chain's header");
    return uint16_t(offset);
}

// The four parts are optional and may lie in any order, so end follows the furthest byte reached
// and span is measured up to it. limit is the end of the enclosing table, or of the image for the
// first-play chain.
PgcView bindPgc(const IfoReader& r, uint64_t pos, uint64_t limit) {
    within(r, pos, kPgcHeaderSize, limit, "a program chain");
    PgcView view;
    view.start = pos;
    uint64_t end = pos + kPgcHeaderSize;
    uint32_t programs = r.u8(pos + 2) & 0x7F;
    uint32_t cells = r.u8(pos + 3);
    if (programs > cells)
        refuse("a program chain has more programs than cells");
    if (uint16_t offset = pgcOffset(r, pos, 0xE4)) {
        uint64_t t = view.commandTable = pos + offset;
        within(r, t, 8, limit, "a command table");
        // The three command lists lie one after another, so at runs on from one to the next. With
        // counts of 2, 1 and 3, commands 0 and 1 are pre commands, 2 is the post command and 3 to
        // 5 are cell commands.
        uint64_t counts[3] = {r.be16(t), r.be16(t + 2), r.be16(t + 4)};
        uint64_t n = counts[0] + counts[1] + counts[2];
        within(r, t + 8, kCommandSize * n, limit, "a command table");
        uint64_t at = t + 8;
        std::vector<size_t>* lists[3] = {&view.preCommands, &view.postCommands, &view.cellCommands};
        for (int k = 0; k < 3; ++k)
            for (uint64_t i = 0; i < counts[k]; ++i, at += kCommandSize)
                lists[k]->push_back(at);
        end = std::max(end, at);
    }
    if (uint16_t offset = pgcOffset(r, pos, 0xE6)) {
        view.programMap = pos + offset;
        // The map carries no length of its own: the header's program count gives its size, one
        // byte per program. The two cell tables below are sized by the header's cell count in the
        // same way, and readPgc relies on these counts.
        within(r, view.programMap, programs, limit, "a program map");
        end = std::max<uint64_t>(end, view.programMap + programs);
    }
    if (uint16_t offset = pgcOffset(r, pos, 0xE8)) {
        uint64_t at = pos + offset;
        within(r, at, kCellPlaybackSize * cells, limit, "a cell playback table");
        for (uint32_t i = 0; i < cells; ++i, at += kCellPlaybackSize)
            view.cellPlayback.push_back(at);
        end = std::max(end, at);
    }
    if (uint16_t offset = pgcOffset(r, pos, 0xEA)) {
        view.cellPosition = pos + offset;
        within(r, view.cellPosition, kCellPositionSize * cells, limit, "a cell position table");
        end = std::max<uint64_t>(end, view.cellPosition + kCellPositionSize * cells);
    }
    view.span = end - pos;
    return view;
}

PgcTableView bindPgcTable(const IfoReader& r, uint64_t start, uint64_t limit) {
    PgcTableView view;
    view.start = start;
    uint64_t end = tableEnd(r, start, limit, "a program chain table");
    uint64_t n = r.be16(start);
    within(r, start + 8, 8 * n, end, "the search pointers of a program chain table");
    for (uint64_t i = 0; i < n; ++i) {
        uint64_t at = start + 8 + 8 * i;
        view.searchPointers.push_back(at);
        uint64_t offset = r.be32(at + 4);
        // Offsets count from the table's start. With 2 search pointers the header and pointers
        // fill 24 bytes, so 24 is the lowest offset accepted.
        if (offset < 8 + 8 * n)
            refuse("a program chain overlaps its table's search pointers");
        view.pgcs.push_back(bindPgc(r, start + offset, end));
    }
    return view;
}

MenuUnitTableView bindMenuUnits(const IfoReader& r, uint64_t start) {
    MenuUnitTableView view;
    view.start = start;
    uint64_t end = tableEnd(r, start, r.size(), "the menu language unit table");
    view.lastByte = uint32_t(end - start - 1);
    uint64_t n = r.be16(start);
    within(r, start + 8, 8 * n, end, "the menu language unit pointers");
    for (uint64_t i = 0; i < n; ++i) {
        LanguageUnitView unit;
        unit.pointer = start + 8 + 8 * i;
        uint64_t offset = r.be32(unit.pointer + 4);
        if (offset < 8 + 8 * n)
            refuse("a menu language unit overlaps the unit pointers");
        // A unit holds a complete chain table with a header of its own, whose end may not pass the
        // end of the unit table.
        unit.table = bindPgcTable(r, start + offset, end);
        view.units.push_back(std::move(unit));
    }
    return view;
}

EntryTableView bindCellAddresses(const IfoReader& r, uint64_t start) {
    EntryTableView view;
    view.start = start;
    uint64_t end = tableEnd(r, start, r.size(), "a cell address table");
    // The entry count follows from the table's length, as the number in the header counts VOBs. A
    // last byte of 55 leaves 48 bytes after the header, which is 4 entries; a remainder of under
    // 12 bytes is ignored.
    for (uint64_t at = start + 8; at + 12 <= end; at += 12)
        view.entries.push_back(at);
    return view;
}

EntryTableView bindVobuMap(const IfoReader& r, uint64_t start) {
    EntryTableView view;
    view.start = start;
    // This table's header is just the 4-byte last-byte field, so tableEnd does not fit it. A value
    // of 43 means 44 bytes in total and 10 sector numbers.
    r.need(start, 4, "a VOBU address map");
    uint64_t end = start + uint64_t(r.be32(start)) + 1;
    r.need(start, end - start, "a VOBU address map");
    for (uint64_t at = start + 4; at + 4 <= end; at += 4)
        view.entries.push_back(at);
    return view;
}

AttributesView bindAttributes(const IfoReader& r, uint64_t start) {
    AttributesView view;
    view.start = start;
    // This checks against the image alone; a caller whose block lies inside a table must check the
    // table's end itself.
    r.need(start, kAttributeBlockSize + 0x16, "an attribute block");
    return view;
}

template <typename View>
View& guarded(View& view, const uint8_t* image, size_t size, void (*read)(View&, const IfoReader&)) {
    // The reset drops positions left from an earlier use. image and size must be set before the
    // reader runs, because it tests the signature through the view.
    view = View();
    view.image = image;
    view.size = size;
    try {
        read(view, IfoReader(image, size));
    } catch (const IfoFormatError& e) {
        // Positions bound before the refusal stay in the view, so error has to be tested before
        // they are used.
        view.error = e.what();
    }
    return view;
}

void readVmg(VmgTableView& view, const IfoReader& r) {
    if (!view.hasVmgSignature())
        refuse("the file is not a video manager information file");
    checkDeclaredSize(r);
    view.menuAttributes = bindAttributes(r, 0x100);
    // Unlike the table fields, this is a byte offset, not a sector. The chain belongs to no table,
    // so the end of the image is its limit.
    if (uint32_t offset = r.be32(0x084)) {
        if (offset < 0x100)
            refuse("the first-play program chain overlaps the management table");
        view.firstPlay = bindPgc(r, offset, r.size());
    }
    if (uint32_t sector = view.titleSearchSector()) {
        uint64_t start = view.titleSearch.start = tableStart(r, sector, "the title search table");
        uint64_t end = tableEnd(r, start, r.size(), "the title search table");
        uint64_t n = r.be16(start);
        within(r, start + 8, 12 * n, end, "the title search entries");
        for (uint64_t i = 0; i < n; ++i)
            view.titleSearch.entries.push_back(start + 8 + 12 * i);
    }
    if (uint32_t sector = view.menuPgciUnitSector())
        view.menuUnits = bindMenuUnits(r, tableStart(r, sector, "the menu language unit table"));
    if (uint32_t sector = view.vtsAttributeSector()) {
        uint64_t start = view.vtsAttributeTable = tableStart(r, sector, "the title set attribute table");
        uint64_t end = tableEnd(r, start, r.size(), "the title set attribute table");
        uint64_t n = r.be16(start);
        within(r, start + 8, 4 * n, end, "the title set attribute offsets");
        for (uint64_t i = 0; i < n; ++i) {
            VtsAttributeRecordView record;
            uint64_t offset = r.be32(start + 8 + 4 * i);
            if (offset < 8 + 4 * n)
                refuse("a title set attribute record overlaps its offsets");
            record.start = start + offset;
            // The menu block starts at 8 and the title block at 0x108, so a check up to the end of
            // the title block covers both.
            within(r, record.start, 0x108 + kAttributeBlockSize + 0x16, end, "a title set attribute record");
            record.menu = bindAttributes(r, record.start + 8);
            record.title = bindAttributes(r, record.start + 0x108);
            view.vtsAttributes.push_back(record);
        }
    }
    if (uint32_t sector = view.menuCellAddressSector())
        view.menuCells = bindCellAddresses(r, tableStart(r, sector, "the menu cell address table"));
    if (uint32_t sector = view.menuVobuMapSector())
        view.menuVobus = bindVobuMap(r, tableStart(r, sector, "the menu VOBU address map"));
}

void readPartsOfTitles(VtsTableView& view, const IfoReader& r, uint64_t start) {
    view.partsOfTitles = start;
    uint64_t end = tableEnd(r, start, r.size(), "the part-of-title table");
    uint64_t n = r.be16(start);
    within(r, start + 8, 4 * n, end, "the part-of-title offsets");
    std::vector<uint64_t> offsets;
    for (uint64_t i = 0; i < n; ++i) {
        uint64_t offset = r.be32(start + 8 + 4 * i);
        // A title's parts end where the next title's begin, so offsets may not decrease. Equal
        // offsets are accepted and give a title without parts.
        if (offset < 8 + 4 * n || start + offset > end || (i > 0 && offset < offsets.back()))
            refuse("a title's parts lie outside the part-of-title table");
        offsets.push_back(offset);
    }
    for (uint64_t i = 0; i < n; ++i) {
        PttView title;
        title.offsetSlot = start + 8 + 4 * i;
        // With offsets 16 and 24 in a table of 32 bytes, the first title has parts at 16 and 20
        // and the second at 24 and 28. The last title runs to the table's end.
        uint64_t to = i + 1 < n ? start + offsets[i + 1] : end;
        for (uint64_t at = start + offsets[i]; at + 4 <= to; at += 4)
            title.parts.push_back(at);
        view.titles.push_back(std::move(title));
    }
}

void readTimeMaps(VtsTableView& view, const IfoReader& r, uint64_t start) {
    view.timeMaps.start = start;
    uint64_t end = tableEnd(r, start, r.size(), "the time map table");
    uint64_t n = r.be16(start);
    within(r, start + 8, 4 * n, end, "the time map offsets");
    for (uint64_t i = 0; i < n; ++i) {
        TimeMapView map;
        map.start = start + r.be32(start + 8 + 4 * i);
        // The map's 4-byte header must fit before the count in it is read; the entries are then
        // checked separately. A count of 3 needs 12 more bytes.
        within(r, map.start, 4, end, "a time map");
        map.timeUnit = int(r.u8(map.start));
        uint64_t entries = r.be16(map.start + 2);
        within(r, map.start + 4, 4 * entries, end, "a time map");
        for (uint64_t k = 0; k < entries; ++k)
            map.entries.push_back(map.start + 4 + 4 * k);
        view.timeMaps.maps.push_back(std::move(map));
    }
}

void readVts(VtsTableView& view, const IfoReader& r) {
    if (!hasVtsSignature(view)) {
        std::fputs("nosync\n", stderr);
        refuse("the file is not a title set information file");
    }
    checkDeclaredSize(r);
    view.menuAttributes = bindAttributes(r, 0x100);
    view.titleAttributes = bindAttributes(r, 0x200);
    if (uint32_t sector = r.be32(0xC8))
        readPartsOfTitles(view, r, tableStart(r, sector, "the part-of-title table"));
    if (uint32_t sector = r.be32(0xD4))
        readTimeMaps(view, r, tableStart(r, sector, "the time map table"));
    if (uint32_t sector = r.be32(0xCC)) {
        uint64_t start = tableStart(r, sector, "the program chain table");
        view.pgcTable = bindPgcTable(r, start, r.size());
    }
    if (uint32_t sector = r.be32(0xD0))
        view.menuUnits = bindMenuUnits(r, tableStart(r, sector, "the menu language unit table"));
    if (uint32_t sector = r.be32(0xD8))
        view.menuCells = bindCellAddresses(r, tableStart(r, sector, "the menu cell address table"));
    if (uint32_t sector = r.be32(0xE0))
        view.titleCells = bindCellAddresses(r, tableStart(r, sector, "the title cell address table"));
    if (uint32_t sector = r.be32(0xDC))
        view.menuVobus = bindVobuMap(r, tableStart(r, sector, "the menu VOBU address map"));
    if (uint32_t sector = r.be32(0xE4))
        view.titleVobus = bindVobuMap(r, tableStart(r, sector, "the title VOBU address map"));
}

} // namespace

bool VmgTableView::hasVmgSignature() const {
    // The size test keeps memcmp inside a short image, and the image test handles a null pointer.
    return image && size >= 12 && std::memcmp(image, "DVDVIDEO-VMG", 12) == 0;
}

bool hasVtsSignature(const VtsTableView& view) {
    return view.image && view.size >= 12 && std::memcmp(view.image, "DVDVIDEO-VTS", 12) == 0;
}

// Returns the view it was given. A malformed image does not throw IfoFormatError out of here;
// parse finds the reason in view.error.
VmgTableView& readVmgTables(VmgTableView& view, const uint8_t* image, size_t size) {
    return guarded(view, image, size, readVmg);
}

VtsTableView& readVtsTables(VtsTableView& view, const uint8_t* image, size_t size) {
    return guarded(view, image, size, readVts);
}

} // namespace mpdx
