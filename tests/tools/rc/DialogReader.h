// Reads dialog templates back for the tests: the header and each item of DLGTEMPLATE(EX).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// An item's class and title are each either a string or an ordinal; when the ordinal form was
// used, the string stays empty.
struct TemplateItem {
    uint32_t style = 0, exStyle = 0, id = 0;
    int x = 0, y = 0, cx = 0, cy = 0;
    unsigned classOrdinal = 0; // 0 when the class is a name
    std::u16string className, title;
    unsigned titleOrdinal = 0;
};

struct Template {
    bool ex = false;
    uint32_t style = 0, exStyle = 0;
    int x = 0, y = 0, cx = 0, cy = 0;
    std::u16string caption, face;
    unsigned pointSize = 0, weight = 0;
    std::vector<TemplateItem> items;
};

// Walks the template with one offset, at. Reading past n clears ok for good and yields zeros, so
// the fields need no checks of their own. Items are appended to t, so pass a fresh Template; after
// a false return it may be partly filled.
inline bool ReadTemplate(const uint8_t* p, size_t n, Template& t) {
    size_t at = 0;
    bool ok = true;
    auto u16 = [&]() -> unsigned {
        if (at + 2 > n) {
            ok = false;
            return 0;
        }
        unsigned v = p[at] | (p[at + 1] << 8);
        at += 2;
        return v;
    };
    auto u32 = [&]() -> uint32_t {
        uint32_t lo = u16();
        return lo | ((uint32_t)u16() << 16);
    };
    auto sz = [&]() {
        std::u16string s;
        for (unsigned c = u16(); ok && c; c = u16())
            s += (char16_t)c;
        return s;
    };
    // FF FF marks an ordinal in the next word: FF FF 80 00 gives ord 128 and an empty string.
    // Otherwise ord is 0 and a null-ended string is read.
    auto szOrOrd = [&](unsigned& ord) {
        ord = 0;
        if (at + 2 <= n && p[at] == 0xFF && p[at + 1] == 0xFF) {
            at += 2;
            ord = u16();
            return std::u16string();
        }
        return sz();
    };
    // The extended form also swaps the order of the two style fields, here and in each item.
    t.ex = n >= 4 && p[0] == 1 && p[1] == 0 && p[2] == 0xFF && p[3] == 0xFF;
    if (t.ex) {
        at = 8;
        t.exStyle = u32();
        t.style = u32();
    } else {
        t.style = u32();
        t.exStyle = u32();
    }
    unsigned count = u16();
    // The cast keeps the sign: 0xFFFF becomes -1.
    t.x = (int16_t)u16();
    t.y = (int16_t)u16();
    t.cx = (int16_t)u16();
    t.cy = (int16_t)u16();
    unsigned ord;
    szOrOrd(ord); // menu
    szOrOrd(ord); // class
    t.caption = sz();
    if (t.style & 0x40) {
        t.pointSize = u16();
        if (t.ex) {
            t.weight = u16();
            at += 2;
        }
        t.face = sz();
    }
    for (unsigned i = 0; i < count && ok; ++i) {
        // Items start on 4-byte boundaries counted from p: offset 30 moves to 32, and 32 stays.
        at = (at + 3) & ~(size_t)3;
        TemplateItem it;
        if (t.ex) {
            u32();
            it.exStyle = u32();
            it.style = u32();
        } else {
            it.style = u32();
            it.exStyle = u32();
        }
        it.x = (int16_t)u16();
        it.y = (int16_t)u16();
        it.cx = (int16_t)u16();
        it.cy = (int16_t)u16();
        it.id = t.ex ? u32() : u16();
        it.className = szOrOrd(it.classOrdinal);
        it.title = szOrOrd(it.titleOrdinal);
        unsigned extra = u16();
        // The extra bytes are skipped unread. This may carry at past n, which the next read or the
        // final check turns into false.
        at += extra;
        t.items.push_back(it);
    }
    return ok && at <= n;
}
