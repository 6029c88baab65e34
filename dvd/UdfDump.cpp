/*
 * Prints raw UDF descriptors and ISO 9660 directory records as labelled text. Most printers hand
 * fields() a table of labels and byte offsets; it reads each value relative to the structure's
 * start and calls another printer for nested parts, so a file entry reaches its tag, ICB tag and
 * timestamps through the same path. Printers return the stream, which lets them be chained. Apart
 * from dumpDstring, the public printers take no length, so the caller must supply a pointer to a
 * whole structure.
 */
#include "dvd/UdfDump.h"

#include "dvd/ImageBytes.h"

#include <cstring>
#include <initializer_list>
#include <ios>

namespace mpdx {

namespace {

using Printer = std::ostream& (*)(std::ostream&, const uint8_t*);

// One labelled value of a descriptor: a little-endian number of 1, 2 or 4 bytes (hexadecimal when the label
// ends in "0x"), a dstring of `dstring` bytes on the label's line, or a nested printer, on the label's line
// when `inline` is set, else from the next line.
struct Field {
    const char* label;
    size_t offset;
    // Tested first: a nonzero width prints a number whatever the members below hold.
    int width = 0;
    // May be null only when width or dstring is set, as fields() otherwise calls it.
    Printer nested = nullptr;
    bool onSameLine = false;
    // Last in the aggregate, so a table entry must spell out the three members before it: 24, 0,
    // nullptr, false, 32 is a 32-byte dstring at offset 24.
    size_t dstring = 0;
};

// The length test comes first, so a label shorter than two characters is not indexed before its
// start.
bool hexLabel(const char* label) {
    size_t n = std::strlen(label);
    return n >= 2 && label[n - 2] == '0' && label[n - 1] == 'x';
}

uint32_t number(const uint8_t* p, int width) {
    return width == 1 ? p[0] : width == 2 ? getLE16(p) : getLE32(p);
}

// Restores decimal after a hexadecimal value, because the base is a lasting setting of the stream.
std::ostream& value(std::ostream& os, const char* label, uint32_t v) {
    os << label;
    if (hexLabel(label))
        os << std::hex << v << std::dec;
    else
        os << v;
    return os << "\n";
}

// The first matching kind wins: number, dstring, same-line printer, nested printer. A nested
// printer ends its own last line, while the dstring and same-line printers leave the newline to
// this loop.
std::ostream& fields(std::ostream& os, const uint8_t* base, std::initializer_list<Field> list) {
    for (const Field& f : list) {
        const uint8_t* p = base + f.offset;
        if (f.width)
            value(os, f.label, number(p, f.width));
        else if (f.dstring)
            dumpDstring(os << f.label, p, f.dstring) << "\n";
        else if (f.onSameLine)
            f.nested(os << f.label, p) << "\n";
        else
            f.nested(os << f.label << "\n", p);
    }
    return os;
}

// Every byte of the field inside double quotes; a control byte (the zero padding of identifiers) as \xNN,
// so the text survives the log's C strings whole.
std::ostream& quoted(std::ostream& os, const uint8_t* p, size_t n) {
    static const char digits[] = "0123456789abcdef";
    os << '"';
    // Hex digits come from the table rather than std::hex, leaving the stream's number base alone.
    // A zero byte prints as \x00; quotes and backslashes pass unchanged.
    for (size_t i = 0; i < n; ++i)
        if (p[i] < 0x20 || p[i] == 0x7F)
            os << "\\x" << digits[p[i] >> 4] << digits[p[i] & 15];
        else
            os << char(p[i]);
    return os << '"';
}

} // namespace

std::ostream& dumpTag(std::ostream& os, const uint8_t* tag) {
    return fields(os, tag,
                  {{"tagId : ", 0, 2},
                   {"descriptorVersion : ", 2, 2},
                   {"tagCRC : 0x", 4, 1},
                   {"tagSerial : ", 6, 2},
                   {"descriptorCRC : 0x", 8, 2},
                   {"descriptorCRCLength : ", 10, 2},
                   {"tagLocation : ", 12, 4}});
}

std::ostream& dumpLbAddr(std::ostream& os, const uint8_t* address) {
    return fields(os, address, {{"lbNr : ", 0, 4}, {"prNr : ", 4, 2}});
}

std::ostream& dumpIcbTag(std::ostream& os, const uint8_t* icb) {
    fields(os, icb,
           {{"directEntries  : ", 0, 4},
            {"strategyType   : ", 4, 2},
            {"strategyParams : 0x", 6, 2},
            {"maxEntries     : ", 8, 2},
            {"fileType       : ", 11, 1},
            {"parent         :", 12, 0, dumpLbAddr}});
    const uint32_t flags = getLE16(icb + 18);
    os << "flags          : 0x" << std::hex << flags << std::dec << " ( refType = " << (flags & 7);
    static const char* const names[] = {" sorted",      " nonrelocatable", " archive",   " setuid",
                                        " setgid",      " sticky",         " contigous", " system",
                                        " transformed", " multiversions",  " stream"};
    // Bit 3 is names[0]. Flags 0x0230, as setEntry writes for files, have bits 4, 5 and 9 and
    // print nonrelocatable, archive and contigous.
    for (int bit = 3; bit <= 13; ++bit)
        if (flags & (1u << bit))
            os << names[bit - 3];
    return os << " )\n";
}

std::ostream& dumpTimestamp(std::ostream& os, const uint8_t* s) {
    value(os, "typeAndTimezone : ", getLE16(s));
    // The int casts matter, since a byte would otherwise print as a character. Numbers are not
    // padded: five past nine shows as 9:5.
    return os << getLE16(s + 2) << "-" << int(s[4]) << "-" << int(s[5]) << " " << int(s[6]) << ":" << int(s[7]) << ":"
              << int(s[8]) << "." << int(s[9]) << "." << int(s[10]) << "." << int(s[11]) << "\n";
}

std::ostream& dumpShortAd(std::ostream& os, const uint8_t* ad) {
    return fields(os, ad, {{"length   : ", 0, 4}, {"position : ", 4, 4}});
}

std::ostream& dumpLongAd(std::ostream& os, const uint8_t* ad) {
    return fields(os, ad, {{"length   : ", 0, 4}, {"location : ", 4, 0, dumpLbAddr}});
}

std::ostream& dumpExtAd(std::ostream& os, const uint8_t* ad) {
    return fields(os, ad,
                  {{"extLength : ", 0, 4},
                   {"recLength : ", 4, 4},
                   {"infLength : ", 8, 4},
                   {"location  : ", 12, 0, dumpLbAddr},
                   {"impl      : ", 18, 2}});
}

std::ostream& dumpExtent(std::ostream& os, const uint8_t* extent) {
    return fields(os, extent, {{"length : ", 0, 4}, {"position : ", 4, 4}});
}

std::ostream& dumpCharspec(std::ostream& os, const uint8_t* charspec) {
    value(os, "type : ", charspec[0]);
    const uint8_t* info = charspec + 1;
    // strnlen stops at 63 bytes, so a field filled without a terminating zero still ends inside
    // the charspec.
    return os << "info : " << std::string(reinterpret_cast<const char*>(info), strnlen((const char*)info, 63)) << "\n";
}

std::ostream& dumpRegid(std::ostream& os, const uint8_t* regid) {
    value(os, "flags : 0x", regid[0]);
    quoted(os << "id    : ", regid + 1, 23) << "\n";
    return quoted(os << "idsfx : ", regid + 24, 8) << "\n";
}

std::ostream& dumpDstring(std::ostream& os, const uint8_t* field, size_t size) {
    const size_t length = field[size - 1];
    os << "c" << int(field[0]) << " s" << size << " l" << length << " ";
    // The length byte includes the compression id, so one is taken off; testing 0 first avoids
    // wrapping to a huge size. The cap keeps the text between the first and last byte. A 32-byte
    // field holding 23.6.3_1 prints c8 s32 l9 and the eight characters.
    const size_t shown = length == 0 ? 0 : std::min(length - 1, size - 2);
    return quoted(os, field + 1, shown);
}

std::ostream& dumpFileEntry(std::ostream& os, const uint8_t* e) {
    fields(os, e,
           {{"descriptor : ", 0, 0, dumpTag},
            {"icb : ", 16, 0, dumpIcbTag},
            {"uid : ", 36, 4},
            {"gid : ", 40, 4},
            {"permissions : 0x", 44, 4},
            {"fileLinkCount : ", 48, 2},
            {"recordFormat : ", 50, 1},
            {"recordDisplayAttributes : ", 51, 1},
            {"recordLength : ", 52, 4},
            {"acctime : ", 72, 0, dumpTimestamp},
            {"modtime : ", 84, 0, dumpTimestamp},
            {"atrtime : ", 96, 0, dumpTimestamp},
            {"checkpoint : ", 108, 4},
            {"LongAllocationDescriptor : ", 112, 0, dumpLongAd},
            {"rid : ", 128, 0, dumpRegid},
            {"lengthofExtendedAttributes : ", 168, 4},
            {"lengthofAllocationDescriptors : ", 172, 4}});
    const uint32_t extended = getLE32(e + 168);
    // The limit, 1852, leaves room for the longest descriptor form, 20 bytes, after the 176 fixed
    // bytes and the attributes.
    if (extended > 2048 - 176 - 20)
        return os; // the descriptor cannot lie inside the entry's block
    const uint8_t* ad = e + 176 + extended;
    // The form is chosen by total length alone, not by refType; entries made with putEntryHead
    // have 8. Lengths other than 8, 16 and 20 print nothing more.
    switch (getLE32(e + 172)) {
    case 8:
        return dumpShortAd(os << "ShortAD\n", ad);
    case 16:
        return dumpLongAd(os << "LongAD\n", ad);
    case 20:
        return dumpExtAd(os << "ExtAD\n", ad);
    default:
        return os;
    }
}

// The offsets match putPrimaryVolume, which leaves volsetid at 72 unwritten;
// finishVolumeDescriptors fills it.
std::ostream& dumpPrimaryVolume(std::ostream& os, const uint8_t* d) {
    return fields(os, d,
                  {{"descriptor : ", 0, 0, dumpTag},
                   {"sequenceNr : ", 16, 4},
                   {"descriptorNr : ", 20, 4},
                   {"volid : ", 24, 0, nullptr, false, 32},
                   {"volSeqNr : ", 56, 2},
                   {"maxVolSeqNr : ", 58, 2},
                   {"interchangeLevel : ", 60, 2},
                   {"maxInterchangeLevel : ", 62, 2},
                   {"charSetList : ", 64, 4},
                   {"maxCharSetList : ", 68, 4},
                   {"volsetid : ", 72, 0, nullptr, false, 128},
                   {"desccharset : ", 200, 0, dumpCharspec},
                   {"explcharset : ", 264, 0, dumpCharspec},
                   {"volabstract : ", 328, 0, dumpExtent},
                   {"volcopyright : ", 336, 0, dumpExtent},
                   {"appid   : ", 344, 0, dumpRegid},
                   {"rectime : ", 376, 0, dumpTimestamp},
                   {"impid   : ", 388, 0, dumpRegid},
                   {"predVDSLocation : ", 484, 4},
                   {"flags : 0x", 488, 2}});
}

std::ostream& dumpPartition(std::ostream& os, const uint8_t* d) {
    return fields(os, d,
                  {{"descriptor : ", 0, 0, dumpTag},
                   {"sequenceNr : ", 16, 4},
                   {"flags : 0x", 20, 2},
                   {"number : ", 22, 2},
                   {"contents : ", 24, 0, dumpRegid},
                   {"accessType : ", 184, 4},
                   {"start : ", 188, 4},
                   {"length : ", 192, 4},
                   {"impid   : ", 196, 0, dumpRegid}});
}

// The value is stored twice, little-endian then big-endian; printing both shows a mismatch. There
// is no newline, since fields() adds it for same-line printers.
std::ostream& dumpBothEndian32(std::ostream& os, const uint8_t* v) {
    return os << "i:" << getLE32(v) << ", n:" << getBE32(v + 4);
}

std::ostream& dumpBothEndian16(std::ostream& os, const uint8_t* v) {
    return os << "i:" << getLE16(v) << ", n:" << getBE16(v + 2);
}

std::ostream& dumpIsoRecord(std::ostream& os, const uint8_t* r) {
    fields(os, r,
           {{"length   : ", 0, 1},
            {"extAttrLength : ", 1, 1},
            {"extLocation : ", 2, 0, dumpBothEndian32, true},
            {"dataLength : ", 10, 0, dumpBothEndian32, true}});
    // The year counts from 1900, so 124 is 2024. The zone is a signed count of quarter hours: 4 is
    // one hour ahead of GMT.
    os << "date : " << 1900 + r[18] << "-" << int(r[19]) << "-" << int(r[20]) << " " << int(r[21]) << ":" << int(r[22])
       << ":" << int(r[23]) << " gmt " << int(int8_t(r[24])) << "\n";
    os << "FileFlags : ";
    // Bits 5 and 6 have no entry and print nothing; 0x03 gives existence directory.
    static const std::pair<int, const char*> flags[] = {{0, "existence "}, {1, "directory"},  {2, "assFile"},
                                                        {3, "record"},     {4, "protection"}, {7, "multiExtent"}};
    for (const auto& [bit, name] : flags)
        if (r[25] & (1 << bit))
            os << name;
    os << "\n";
    fields(os, r,
           {{"fileUnitSize : ", 26, 1},
            {"interleaveGapSize : ", 27, 1},
            {"volSeqNr : ", 28, 0, dumpBothEndian16, true},
            {"filength : ", 32, 1}});
    const size_t length = r[32];
    // A single byte 0 or 1 names the directory itself or its parent and is shown as a number. An
    // empty name prints no line.
    if (length == 1 && r[33] <= 1)
        os << "filename : " << int(r[33]) << "\n";
    else if (length > 0)
        quoted(os << "filename : ", r + 33, length) << "\n";
    return os;
}

} // namespace mpdx
