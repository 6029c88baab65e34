// Resources read from files: icon and cursor groups with their images, bitmaps, and raw data (from a
// file or written out in the script).
#include "tools/rc/ScriptParser.h"

namespace tlxrc {

// Splits an icon or cursor file into one resource per image plus a group directory naming them by
// id. The file has a 6-byte header (zero, type 1 or 2, count) and 16-byte entries; a group entry
// takes 14 bytes and ends in the image's id instead of its file offset.
bool Compiler::Impl::IconGroup(const ResId& name, bool icon) {
    SkipMemoryFlags();
    std::string path;
    std::vector<uint8_t> f;
    if (!FileName(path))
        return false;
    if (!ReadBinary(path, f) || f.size() < 6 || Le16(&f[0]) != 0 || Le16(&f[2]) != (icon ? 1u : 2u))
        return Fail(path + ": not an " + std::string(icon ? "icon" : "cursor") + " file");
    unsigned count = Le16(&f[4]);
    if (count == 0 || 6 + count * 16 > f.size())
        return Fail(path + ": damaged directory");
    Bytes group;
    group.U16(0);
    group.U16(icon ? 1 : 2);
    group.U16(count);
    for (unsigned i = 0; i < count; ++i) {
        const uint8_t* e = &f[6 + i * 16];
        // offset is compared with the file size before it is subtracted, so the unsigned
        // difference cannot wrap.
        uint32_t size = Le32(e + 8), offset = Le32(e + 12);
        // Enough for the picture header read below (a PNG signature and its first chunk, too).
        if (offset > f.size() || f.size() - offset < size || size < 16)
            return Fail(path + ": damaged image entry");
        const uint8_t* img = &f[offset];
        bool png = img[0] == 0x89 && img[1] == 'P';
        unsigned planes = png ? 1 : Le16(img + 12), bits = png ? 32 : Le16(img + 14);
        unsigned id = c.nextImageId_++;
        std::vector<uint8_t> data;
        if (icon) {
            data.assign(img, img + size);
            group.U8(e[0]);
            group.U8(e[1]);
            group.U8(e[2]);
            group.U8(0);
            // A zero in the directory entry falls back to the picture header's value.
            group.U16(Le16(e + 4) ? Le16(e + 4) : planes);
            group.U16(Le16(e + 6) ? Le16(e + 6) : bits);
            group.U32(size);
        } else {
            Bytes hot; // the cursor image starts with its hot spot
            hot.U16(Le16(e + 4));
            hot.U16(Le16(e + 6));
            data = hot.b;
            data.insert(data.end(), img, img + size);
            group.U16(e[0] ? e[0] : 256);
            // A zero size byte means 256. The height is doubled because a cursor's bitmap stores
            // its colour picture and its mask one above the other: 32 is written as 64.
            group.U16((e[1] ? e[1] : 256) * 2);
            group.U16(planes);
            group.U16(bits);
            // The 4 extra bytes are the hot spot placed before the image.
            group.U32(size + 4);
        }
        group.U16(id);
        if (!Add(ResId{true, icon ? kIcon : kCursor, ""}, ResId{true, id, ""}, language, std::move(data)))
            return false;
    }
    return Add(ResId{true, icon ? kGroupIcon : kGroupCursor, ""}, name, language, std::move(group.b));
}

bool Compiler::Impl::Bitmap(const ResId& name) {
    SkipMemoryFlags();
    std::string path;
    std::vector<uint8_t> f;
    if (!FileName(path))
        return false;
    if (!ReadBinary(path, f) || f.size() < 14 + 12 || f[0] != 'B' || f[1] != 'M')
        return Fail(path + ": not a .bmp file");
    // The resource is the file without its 14-byte file header; the 12 further bytes required
    // above are the smallest bitmap info header.
    return Add(ResId{true, kBitmap, ""}, name, language, std::vector<uint8_t>(f.begin() + 14, f.end()));
}

bool Compiler::Impl::RawData(const ResId& name, const ResId& type) {
    SkipMemoryFlags();
    unsigned lang = language;
    while (CommonOption(lang))
        ;
    // The loop ends both when no option is left and when one fails; error tells these apart.
    if (!error.empty())
        return false;
    if (!IsBegin()) {
        std::string path;
        std::vector<uint8_t> f;
        // A message already set by FileName or ReadBinary is kept; the general one is used when
        // there is none.
        if (!FileName(path) || !ReadBinary(path, f))
            return error.empty() ? Fail("cannot read data file") : false;
        return Add(type, name, lang, std::move(f));
    }
    ++pos;
    Bytes b;
    // Strings add their bytes with no terminator, and commas add nothing. Running out of tokens
    // also ends the loop, so the check below catches a missing END.
    while (!AtEnd() && !IsEnd()) {
        if (IsPunct(",")) {
            ++pos;
            continue;
        }
        if (Peek().kind == TokenKind::String) {
            for (char ch : Peek().text)
                b.U8((unsigned char)ch);
            ++pos;
            continue;
        }
        unsigned size;
        if (!SizedNumber(b, size))
            return false;
    }
    if (!Expect(IsEnd(), "END"))
        return false;
    return Add(type, name, lang, std::move(b.b));
}

} // namespace tlxrc
