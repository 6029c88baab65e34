// Where every table and record of an information-file image lies. The writers fill these views while they
// write, the table readers build them over a file read into memory, so writing and reading share one
// description of the layout. Positions are byte offsets from the start of the image; kNoTable marks a
// table that is absent.
#pragma once

#include "dvd/IfoCursor.h"

#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

namespace mpdx {

constexpr size_t kNoTable = SIZE_MAX;

// Sizes of the fixed parts of the layout.
constexpr size_t kAttributeBlockSize = 0x100;
constexpr size_t kPgcHeaderSize = 0xEC;
constexpr size_t kCellPlaybackSize = 24;
constexpr size_t kCellPositionSize = 4;
constexpr size_t kCommandSize = 8;
constexpr size_t kVtsAttributeRecordSize = 0x308;

// One attribute block: video attributes, 8 audio and 32 subpicture slots.
struct AttributesView {
    size_t start = kNoTable;
    size_t video() const { return start; }
    size_t audioCount() const { return start + 2; }
    size_t audio(int i) const { return start + 4 + 8 * size_t(i); }
    size_t subpictureCount() const { return start + 0x54; }
    size_t subpicture(int i) const { return start + 0x56 + 6 * size_t(i); }
};

struct PgcView {
    size_t start = kNoTable;
    size_t span = 0; // bytes from the start to the end of the chain's last part
    size_t commandTable = kNoTable;
    std::vector<size_t> preCommands, postCommands, cellCommands;
    size_t programMap = kNoTable;
    std::vector<size_t> cellPlayback;
    size_t cellPosition = kNoTable;
};

// A PGCI table: the title table of a title set, or the table of one menu language unit.
struct PgcTableView {
    size_t start = kNoTable;
    std::vector<size_t> searchPointers; // 8 bytes each: category, offset of the chain
    std::vector<PgcView> pgcs;
};

struct LanguageUnitView {
    size_t pointer = kNoTable; // 8 bytes: language, existence byte, offset of the unit
    PgcTableView table;
};

struct MenuUnitTableView {
    size_t start = kNoTable;
    uint32_t lastByte = 0;
    std::vector<LanguageUnitView> units;
};

// Cell address tables and VOBU address maps: the table start and each entry.
struct EntryTableView {
    size_t start = kNoTable;
    std::vector<size_t> entries;
};

struct PttView {
    size_t offsetSlot = kNoTable;
    std::vector<size_t> parts; // 4 bytes each: PGC number, program number
};

struct TimeMapView {
    size_t start = kNoTable;
    int timeUnit = 0;
    std::vector<size_t> entries;
};

struct TimeMapTableView {
    size_t start = kNoTable;
    std::vector<TimeMapView> maps;
};

struct VtsAttributeRecordView {
    size_t start = kNoTable;
    AttributesView menu, title;
};

// Fields common to both views: the image and the reason it was refused, if it was.
struct IfoImageView {
    const uint8_t* image = nullptr;
    size_t size = 0;
    std::string error; // empty while the image is sound
    bool ok() const { return image != nullptr && error.empty(); }
};

struct VmgTableView : IfoImageView {
    AttributesView menuAttributes;
    PgcView firstPlay;
    EntryTableView titleSearch; // TT_SRPT, 12-byte entries
    MenuUnitTableView menuUnits;
    size_t vtsAttributeTable = kNoTable;
    std::vector<VtsAttributeRecordView> vtsAttributes;
    EntryTableView menuCells;
    EntryTableView menuVobus;

    bool hasVmgSignature() const;
    uint32_t titleSearchSector() const { return be32(0xC4); }
    uint32_t menuPgciUnitSector() const { return be32(0xC8); }
    uint32_t parentalSector() const { return be32(0xCC); }
    uint32_t vtsAttributeSector() const { return be32(0xD0); }
    uint32_t textDataSector() const { return be32(0xD4); }
    uint32_t menuCellAddressSector() const { return be32(0xD8); }
    uint32_t menuVobuMapSector() const { return be32(0xDC); }

private:
    uint32_t be32(size_t at) const { return image && size >= at + 4 ? readBE32(image + at) : 0; }
};

struct VtsTableView : IfoImageView {
    AttributesView menuAttributes, titleAttributes;
    size_t partsOfTitles = kNoTable;
    std::vector<PttView> titles;
    TimeMapTableView timeMaps;
    PgcTableView pgcTable;
    MenuUnitTableView menuUnits;
    EntryTableView menuCells, titleCells;
    EntryTableView menuVobus, titleVobus;
};

bool hasVtsSignature(const VtsTableView& view);

// Raised inside the table readers when a pointer, offset or count leads outside the image; the readers
// turn it into the view's error.
struct IfoFormatError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// Bounds-checked big-endian reads over an image.
class IfoReader {
public:
    IfoReader(const uint8_t* image, size_t size) : image_(image), size_(size) {}
    void need(uint64_t pos, uint64_t len, const char* what) const {
        if (pos > size_ || len > size_ - pos)
            throw IfoFormatError(std::string(what) + " lies outside the file");
    }
    uint32_t u8(uint64_t pos) const { return need(pos, 1, "a field"), image_[pos]; }
    uint32_t be16(uint64_t pos) const { return need(pos, 2, "a field"), readBE16(image_ + pos); }
    uint32_t be32(uint64_t pos) const { return need(pos, 4, "a field"), readBE32(image_ + pos); }
    const uint8_t* at(uint64_t pos, uint64_t len) const { return need(pos, len, "a field"), image_ + pos; }
    size_t size() const { return size_; }

private:
    const uint8_t* image_;
    size_t size_;
};

// Table readers: build a view over an image held by the caller (not copied). A malformed image leaves the
// view's error set; the positions bound before the fault are kept but must not be used.
VmgTableView& readVmgTables(VmgTableView& view, const uint8_t* image, size_t size);
VtsTableView& readVtsTables(VtsTableView& view, const uint8_t* image, size_t size);

} // namespace mpdx
