// Menus (MENU and MENUEX templates) and accelerator tables.
#include "tools/rc/ScriptParser.h"

namespace tlxrc {

// The two formats differ in their header: MENUEX starts with version 1, an offset of 4 and a zero
// help id, MENU with 4 zero bytes. BEGIN is left for MenuItems to check.
bool Compiler::Impl::Menu(const ResId& name, bool ex) {
    SkipMemoryFlags();
    unsigned lang = language;
    if (!OptionsUntilBegin(lang))
        return false;
    Bytes b;
    if (ex) {
        b.U16(1);
        b.U16(4);
        b.U32(0);
    } else {
        b.U32(0);
    }
    if (!MenuItems(b, ex))
        return false;
    return Add(ResId{true, kMenu, ""}, name, lang, std::move(b.b));
}

// The items between BEGIN and END, POPUPs with their own items. Items are written as they are parsed;
// the last one then gets the end flag.
bool Compiler::Impl::MenuItems(Bytes& b, bool ex) {
    if (!Expect(IsBegin(), "BEGIN"))
        return false;
    // Positions of the flag words of this level's items. Offsets stay valid when b grows, and each
    // level has its own list, so a POPUP and the last of its children can both carry an end flag.
    std::vector<size_t> flagAt;
    while (!AtEnd() && !IsEnd()) {
        bool popup = IsWord("POPUP");
        if (!popup && !IsWord("MENUITEM"))
            return Fail("MENUITEM or POPUP expected");
        ++pos;
        // MENUEX items start on a 4-byte boundary, and the text before them has no fixed length.
        if (ex)
            b.Align4();
        if (!popup && IsWord("SEPARATOR")) {
            ++pos;
            if (ex) {
                b.U32(0x800);
                b.U32(0);
                b.U32(0);
                flagAt.push_back(b.b.size());
                b.U16(0);
                b.Utf16("");
            } else {
                flagAt.push_back(b.b.size());
                b.U16(0);
                b.U16(0);
                b.Utf16("");
            }
            continue;
        }
        if (!(ex ? MenuItemEx(b, popup, flagAt) : MenuItemPlain(b, popup, flagAt)))
            return false;
    }
    if (!Expect(IsEnd(), "END"))
        return false;
    if (flagAt.empty())
        return true;
    // The flag word is patched in place because a POPUP's children already follow it: a plain
    // POPUP's 0x10 becomes 0x90.
    size_t last = flagAt.back();
    b.SetU16(last, Le16(&b.b[last]) | 0x80);
    return true;
}

// MENUEX: "text" [, id [, type [, state [, help id (POPUP only)]]]], fields left empty by adjacent commas.
bool Compiler::Impl::MenuItemEx(Bytes& b, bool popup, std::vector<size_t>& flagAt) {
    std::string text;
    if (!String(text))
        return false;
    long long id = 0, type = 0, state = 0, help = 0;
    long long* fields[] = {&id, &type, &state, &help};
    // Each round needs a comma. A second comma right after it leaves that field 0: for "Open",
    // 100,,8 the id is 100, the type 0 and the state 8.
    for (int i = 0; i < (popup ? 4 : 3) && IsPunct(","); ++i) {
        ++pos;
        if (IsPunct(","))
            continue;
        if (!Number(*fields[i]))
            return false;
    }
    // Written in the template's order, type, state, id, which is not the script's.
    b.U32((uint32_t)type);
    b.U32((uint32_t)state);
    b.U32((uint32_t)id);
    flagAt.push_back(b.b.size());
    b.U16(popup ? 0x01 : 0);
    b.Utf16(text);
    if (!popup)
        return true;
    // The text can end off a 4-byte boundary, and the help id must start on one.
    b.Align4();
    b.U32((uint32_t)help);
    return MenuItems(b, true);
}

// MENU: "text", id [, option words] for an item; "text" [, option words] for a POPUP.
bool Compiler::Impl::MenuItemPlain(Bytes& b, bool popup, std::vector<size_t>& flagAt) {
    std::string text;
    if (!String(text))
        return false;
    long long id = 0;
    if (!popup) {
        SkipComma();
        if (!Number(id))
            return false;
    }
    // Flags come before the id, and a POPUP has no id field at all. A checked POPUP gets 0x10 |
    // 0x8 = 0x18.
    unsigned flags = (popup ? 0x10 : 0) | OptionFlags({{"CHECKED", 0x8},
                                                       {"GRAYED", 0x1},
                                                       {"INACTIVE", 0x2},
                                                       {"MENUBARBREAK", 0x20},
                                                       {"MENUBREAK", 0x40},
                                                       {"HELP", 0x4000}});
    flagAt.push_back(b.b.size());
    b.U16(flags);
    if (!popup)
        b.U16((unsigned)id);
    b.Utf16(text);
    return !popup || MenuItems(b, false);
}

// Writes 8 bytes per entry: flags, key, command id and a zero word. The last entry's flags get
// 0x80 to end the table.
bool Compiler::Impl::Accelerators(const ResId& name) {
    SkipMemoryFlags();
    unsigned lang = language;
    if (!OptionsUntilBegin(lang))
        return false;
    ++pos;
    Bytes b;
    size_t lastFlags = 0;
    bool any = false;
    while (!AtEnd() && !IsEnd()) {
        long long key = 0, id = 0;
        bool fromString = Peek().kind == TokenKind::String;
        bool control = false;
        if (fromString) {
            std::string s = Peek().text;
            ++pos;
            if (s.size() == 2 && s[0] == '^') {
                // "^C" becomes control code 3, from 'C' - 'A' + 1.
                key = std::toupper((unsigned char)s[1]) - 'A' + 1;
                control = true;
            } else if (s.size() == 1) {
                key = (unsigned char)s[0];
            } else {
                return Fail("an accelerator key is one character");
            }
        } else if (!Number(key)) {
            return false;
        }
        SkipComma();
        if (!Number(id))
            return false;
        unsigned flags = OptionFlags(
            {{"VIRTKEY", 0x01}, {"ASCII", 0}, {"NOINVERT", 0x02}, {"SHIFT", 0x04}, {"CONTROL", 0x08}, {"ALT", 0x10}});
        // A "^" key is already a control code and cannot also be read as a virtual-key code.
        if (control && (flags & 0x01))
            return Fail("\"^\" keys cannot be VIRTKEY");
        // The virtual-key code of a letter equals its capital's character code, so "c" must become
        // 0x43.
        if (fromString && (flags & 0x01))
            key = std::toupper((int)key);
        lastFlags = b.b.size();
        b.U16(flags);
        b.U16((unsigned)key);
        b.U16((unsigned)id);
        b.U16(0);
        any = true;
    }
    if (!Expect(IsEnd(), "END"))
        return false;
    // any is needed beside lastFlags because 0 is also the first entry's offset; an empty table
    // has no word to patch.
    if (any)
        b.SetU16(lastFlags, Le16(&b.b[lastFlags]) | 0x80);
    return Add(ResId{true, kAccelerator, ""}, name, lang, std::move(b.b));
}

} // namespace tlxrc
