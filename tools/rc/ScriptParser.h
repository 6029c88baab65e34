// Inside the resource compiler: the statement parser over a script's preprocessed tokens, and the
// little-endian byte building its resources share. The parser's work is spread by resource kind:
// ScriptParser.cpp (tokens, names, options and the statements), DialogResource.cpp, MenuResource.cpp
// (menus and accelerators), StringResource.cpp, FileResource.cpp (icons, cursors, bitmaps, raw data)
// and VersionResource.cpp.
#pragma once

#include "tools/rc/Compiler.h"
#include "tools/rc/Preprocessor.h"
#include "platform/win32/ByteOrder.h"
#include "platform/win32/Utf8.h"

#include <cctype>
#include <fstream>
#include <initializer_list>
#include <iterator>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace tlxrc {

// Resource types (public ordinals).
enum : unsigned {
    kCursor = 1,
    kBitmap = 2,
    kIcon = 3,
    kMenu = 4,
    kDialog = 5,
    kString = 6,
    kAccelerator = 9,
    kRcData = 10,
    kGroupCursor = 12,
    kGroupIcon = 14,
    kVersion = 16,
    kHtml = 23
};

// Little-endian byte building.
struct Bytes {
    std::vector<uint8_t> b;
    void U8(unsigned v) { b.push_back((uint8_t)v); }
    void U16(unsigned v) {
        U8(v & 0xFF);
        U8((v >> 8) & 0xFF);
    }
    void U32(uint32_t v) {
        U16(v & 0xFFFF);
        U16(v >> 16);
    }
    void Utf16(const std::string& s, bool terminate = true) {
        for (char16_t c : Utf8ToUtf16(s))
            U16(c);
        if (terminate)
            U16(0);
    }
    // sz_Or_Ord: absent = one zero unit, ordinal = 0xFFFF and the number, else the text.
    void NameOrOrd(const std::optional<ResId>& id) {
        if (!id)
            U16(0);
        else if (id->isId) {
            U16(0xFFFF);
            U16(id->id);
        } else
            Utf16(id->name);
    }
    void Align4() {
        while (b.size() % 4)
            U8(0);
    }
    void SetU16(size_t at, unsigned v) {
        b[at] = v & 0xFF;
        b[at + 1] = (v >> 8) & 0xFF;
    }
};

inline std::string Upper(std::string s) {
    for (char& c : s)
        c = (char)std::toupper((unsigned char)c);
    return s;
}

inline bool ReadBinary(const std::string& path, std::vector<uint8_t>& out) {
    std::ifstream f(path, std::ios::binary);
    if (!f)
        return false;
    out.assign(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
    return true;
}

using tlx::bytes::Le16;
using tlx::bytes::Le32;

// The statement parser over the preprocessed tokens.
struct Compiler::Impl {
    Compiler& c;
    Preprocessor& pp;
    std::vector<Token> t;
    size_t pos = 0;
    std::string baseDir;
    unsigned language = 0x0409;
    std::string error;
    // String blocks gather the strings of every script compiled, so scripts may share a block.
    std::map<std::pair<unsigned, unsigned>, std::vector<std::optional<std::string>>>& strings;

    Impl(Compiler& c, Preprocessor& pp) : c(c), pp(pp), strings(c.strings_) {}

    // ---- Tokens, numbers, names and options (ScriptParser.cpp) ----

    // Object-like macros are replaced by their tokens (recursively, with a depth limit); false, with
    // the error set, when the expansion grows beyond all reason.
    bool Expand(const std::vector<Token>& in, std::vector<Token>& out, int depth);
    bool Fail(const std::string& msg);
    bool AtEnd() const { return pos >= t.size(); }
    const Token& Peek() const {
        static const Token end;
        return pos < t.size() ? t[pos] : end;
    }
    bool IsWord(const char* w) const { return Peek().kind == TokenKind::Identifier && Upper(Peek().text) == w; }
    bool IsPunct(const char* p) const { return Peek().kind == TokenKind::Punct && Peek().text == p; }
    void SkipComma() {
        if (IsPunct(","))
            ++pos;
    }
    // Numbers one after the other, each but the first after an optional comma.
    bool Numbers(std::initializer_list<long long*> out);
    // Option words, each after an optional comma, up to the first word that is not one: their flags or'd.
    unsigned OptionFlags(std::initializer_list<std::pair<const char*, unsigned>> words);
    bool IsBegin() const { return IsWord("BEGIN") || IsPunct("{"); }
    bool IsEnd() const { return IsWord("END") || IsPunct("}"); }
    bool Expect(bool ok, const char* what) {
        if (!ok)
            return Fail(std::string(what) + " expected");
        ++pos;
        return true;
    }
    bool Number(long long& v);
    bool Style(long long& v);
    bool String(std::string& s);
    // A number written as a 16-bit value, or as a 32-bit one when it has an L suffix; `size` gets its bytes.
    bool SizedNumber(Bytes& b, unsigned& size);
    // A resource name: a number (expression), a known constant, or a name.
    bool Name(ResId& id);
    bool FileName(std::string& path);
    // A resource of the same type, name and language as an earlier one is an error: one of the two
    // would silently hide the other when the program looks it up.
    bool Add(ResId type, ResId name, unsigned lang, std::vector<uint8_t> data);
    static std::string Describe(const ResId& id) { return id.isId ? std::to_string(id.id) : id.name; }
    // Optional statements between a resource's header and its BEGIN.
    bool CommonOption(unsigned& lang);
    // LANGUAGE, CHARACTERISTICS and VERSION up to the BEGIN of a resource.
    bool OptionsUntilBegin(unsigned& lang);
    void SkipMemoryFlags();
    // One top-level statement: LANGUAGE, STRINGTABLE, or a resource of any kind.
    bool Statement();

    // ---- Dialogs (DialogResource.cpp) ----

    struct Control {
        uint32_t helpId = 0, exStyle = 0, style = 0;
        long long x = 0, y = 0, cx = 0, cy = 0;
        uint32_t id = 0;
        ResId cls;
        std::optional<ResId> text;
    };
    struct DialogHeader {
        long long x = 0, y = 0, cx = 0, cy = 0, helpId = 0;
        unsigned lang = 0;
        long long style = 0, exStyle = 0;
        std::string caption, face;
        long long pointSize = 0, weight = 0, italic = 0, charset = 1;
        std::optional<ResId> menu, cls;
    };
    bool Dialog(const ResId& name, bool ex);
    bool DialogOptions(DialogHeader& d, bool ex);
    static std::vector<uint8_t> DialogTemplate(const DialogHeader& d, const std::vector<Control>& controls, bool ex);
    // The text of a control: a string, or (for icons) a resource name or number.
    bool ControlText(std::optional<ResId>& text);
    bool Rect(Control& k) { return Numbers({&k.x, &k.y, &k.cx, &k.cy}); }
    bool DialogControl(Control& k, bool ex);
    bool ControlId(Control& k);
    bool GenericControl(Control& k);

    // ---- Menus and accelerators (MenuResource.cpp) ----

    bool Menu(const ResId& name, bool ex);
    bool MenuItems(Bytes& b, bool ex);
    bool MenuItemEx(Bytes& b, bool popup, std::vector<size_t>& flagAt);
    bool MenuItemPlain(Bytes& b, bool popup, std::vector<size_t>& flagAt);
    bool Accelerators(const ResId& name);

    // ---- String tables (StringResource.cpp) ----

    bool StringTable();
    // The string blocks gathered so far, as resources (replacing those of an earlier script).
    void EmitStrings();

    // ---- Icons, cursors, bitmaps, raw data (FileResource.cpp) ----

    bool IconGroup(const ResId& name, bool icon);
    bool Bitmap(const ResId& name);
    bool RawData(const ResId& name, const ResId& type);

    // ---- Version records (VersionResource.cpp) ----

    // One node: length, value length, type, key, padding, value, padding, children.
    static std::vector<uint8_t> Node(const std::string& key, const std::vector<uint8_t>& value, unsigned valueLength,
                                     bool text, const std::vector<std::vector<uint8_t>>& children);
    bool VersionBlock(std::vector<std::vector<uint8_t>>& out);
    bool VersionInfo(const ResId& name);
};

} // namespace tlxrc
