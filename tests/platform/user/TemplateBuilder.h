// Builds DLGTEMPLATE dialog templates in memory, in the documented layout, for the *Indirect calls.
#pragma once

#include "platform/user/Dialog.h"

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace tlx::test {

// The header goes in first, then each Item appends one control and updates the count in the
// header. Get hands out an aligned copy.
class TemplateBuilder {
public:
    TemplateBuilder(DWORD style, short x, short y, short cx, short cy, const std::u16string& title, WORD pointSize = 8,
                    const std::u16string& face = u"MS Shell Dlg") {
        // Point size and face are written for every template, so the style must carry DS_SETFONT;
        // without it a reader would take the font data for the first item.
        Dword(style | DS_SETFONT);
        Dword(0);
        // The item count sits here, at offset 8 after two dwords, and Item patches it later.
        countAt_ = bytes_.size();
        Word(0);
        Word(static_cast<WORD>(x));
        Word(static_cast<WORD>(y));
        Word(static_cast<WORD>(cx));
        Word(static_cast<WORD>(cy));
        Word(0); // no menu
        Word(0); // the dialog class
        String(title);
        Word(pointSize);
        String(face);
    }
    // classOrdinal: 0x80 Button, 0x81 Edit, 0x82 Static, 0x83 ListBox, 0x84 ScrollBar, 0x85 ComboBox.
    TemplateBuilder& Item(WORD classOrdinal, const std::u16string& text, WORD id, DWORD style, short x, short y,
                          short cx, short cy) {
        // Each item starts on a dword boundary: after 30 bytes, two zeros bring it to 32.
        while (bytes_.size() % 4)
            bytes_.push_back(0);
        Dword(style | WS_CHILD | WS_VISIBLE);
        Dword(0);
        Word(static_cast<WORD>(x));
        Word(static_cast<WORD>(y));
        Word(static_cast<WORD>(cx));
        Word(static_cast<WORD>(cy));
        Word(id);
        // 0xFFFF announces a class ordinal in place of a class name.
        Word(0xFFFF);
        Word(classOrdinal);
        String(text);
        Word(0);
        ++count_;
        // Low byte first: 258 is stored as 2, 1.
        bytes_[countAt_] = static_cast<BYTE>(count_);
        bytes_[countAt_ + 1] = static_cast<BYTE>(count_ >> 8);
        return *this;
    }
    // Copies into dwords for alignment, rounding up, so 30 bytes take 8 dwords. The pointer holds
    // until the next Get or the builder's end.
    LPCDLGTEMPLATE Get() {
        aligned_.assign((bytes_.size() + 3) / 4, 0);
        memcpy(aligned_.data(), bytes_.data(), bytes_.size());
        return reinterpret_cast<LPCDLGTEMPLATE>(aligned_.data());
    }

private:
    void Word(WORD w) {
        bytes_.push_back(static_cast<BYTE>(w));
        bytes_.push_back(static_cast<BYTE>(w >> 8));
    }
    void Dword(DWORD d) {
        Word(static_cast<WORD>(d));
        Word(static_cast<WORD>(d >> 16));
    }
    void String(const std::u16string& s) {
        for (char16_t c : s)
            Word(c);
        Word(0);
    }
    std::vector<BYTE> bytes_;
    std::vector<uint32_t> aligned_;
    size_t countAt_ = 0;
    WORD count_ = 0;
};

} // namespace tlx::test
