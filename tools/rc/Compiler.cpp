#include "tools/rc/Compiler.h"

#include "tools/rc/Constants.h"
#include "tools/rc/Expr.h"
#include "tools/rc/Preprocessor.h"
#include "platform/win32/Utf8.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <functional>
#include <initializer_list>
#include <map>
#include <optional>
#include <sstream>
#include <utility>

namespace tlxrc {

namespace fs = std::filesystem;

namespace {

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

constexpr uint32_t WS_CHILD = 0x40000000, WS_VISIBLE = 0x10000000, WS_POPUP = 0x80000000, WS_BORDER = 0x00800000,
                   WS_SYSMENU = 0x00080000, WS_CAPTION = 0x00C00000, WS_GROUP = 0x00020000, WS_TABSTOP = 0x00010000,
                   DS_SETFONT = 0x40;
// The largest dialog font the window manager takes at its size; a script asking for more is in error.
constexpr long long kLargestPointSize = 72;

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

std::string Upper(std::string s) {
    for (char& c : s)
        c = (char)std::toupper((unsigned char)c);
    return s;
}

bool ReadBinary(const std::string& path, std::vector<uint8_t>& out) {
    std::ifstream f(path, std::ios::binary);
    if (!f)
        return false;
    out.assign(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
    return true;
}

unsigned Le16(const uint8_t* p) {
    return p[0] | (p[1] << 8);
}
uint32_t Le32(const uint8_t* p) {
    return p[0] | (p[1] << 8) | (p[2] << 16) | ((uint32_t)p[3] << 24);
}

struct ControlDef {
    const char* keyword;
    unsigned cls; // predefined class ordinal
    uint32_t style;
    bool hasText;
};

const ControlDef kControls[] = {
    {"LTEXT", 0x82, 0x0 | WS_GROUP, true},
    {"RTEXT", 0x82, 0x2 | WS_GROUP, true},
    {"CTEXT", 0x82, 0x1 | WS_GROUP, true},
    {"PUSHBUTTON", 0x80, 0x0 | WS_TABSTOP, true},
    {"DEFPUSHBUTTON", 0x80, 0x1 | WS_TABSTOP, true},
    {"CHECKBOX", 0x80, 0x2 | WS_TABSTOP, true},
    {"AUTOCHECKBOX", 0x80, 0x3 | WS_TABSTOP, true},
    {"RADIOBUTTON", 0x80, 0x4 | WS_TABSTOP, true},
    {"AUTORADIOBUTTON", 0x80, 0x9 | WS_TABSTOP, true},
    {"STATE3", 0x80, 0x5 | WS_TABSTOP, true},
    {"AUTO3STATE", 0x80, 0x6 | WS_TABSTOP, true},
    {"GROUPBOX", 0x80, 0x7, true},
    {"PUSHBOX", 0x80, 0xA | WS_TABSTOP, true},
    {"EDITTEXT", 0x81, 0x0 | WS_BORDER | WS_TABSTOP, false},
    {"COMBOBOX", 0x85, 0x1 | WS_TABSTOP, false},
    {"LISTBOX", 0x83, 0x1 | WS_BORDER, false},
    {"SCROLLBAR", 0x84, 0x0, false},
    {"ICON", 0x82, 0x3, true},
};

std::optional<unsigned> ClassOrdinal(const std::string& name) {
    static const std::pair<const char*, unsigned> classes[] = {
        {"BUTTON", 0x80}, {"EDIT", 0x81}, {"STATIC", 0x82}, {"LISTBOX", 0x83}, {"SCROLLBAR", 0x84}, {"COMBOBOX", 0x85}};
    for (const auto& c : classes)
        if (Upper(name) == c.first)
            return c.second;
    return std::nullopt;
}

} // namespace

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

    // Object-like macros are replaced by their tokens (recursively, with a depth limit).
    void Expand(const std::vector<Token>& in, std::vector<Token>& out, int depth) {
        for (const Token& k : in) {
            const std::vector<Token>* m = k.kind == TokenKind::Identifier ? pp.Macro(k.text) : nullptr;
            if (m && depth < 32) {
                std::vector<Token> sub = *m;
                for (Token& s : sub) {
                    s.file = k.file;
                    s.line = k.line;
                }
                Expand(sub, out, depth + 1);
            } else {
                out.push_back(k);
            }
        }
    }

    bool Fail(const std::string& msg) {
        const Token* k = pos < t.size() ? &t[pos] : (t.empty() ? nullptr : &t.back());
        error = k ? k->file + ":" + std::to_string(k->line) + ": " + msg : msg;
        return false;
    }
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
    bool Numbers(std::initializer_list<long long*> out) {
        bool first = true;
        for (long long* v : out) {
            if (!first)
                SkipComma();
            first = false;
            if (!Number(*v))
                return false;
        }
        return true;
    }
    // Option words, each after an optional comma, up to the first word that is not one: their flags or'd.
    unsigned OptionFlags(std::initializer_list<std::pair<const char*, unsigned>> words) {
        unsigned flags = 0;
        while (IsPunct(",") || Peek().kind == TokenKind::Identifier) {
            if (IsPunct(",")) {
                ++pos;
                continue;
            }
            auto w = std::find_if(words.begin(), words.end(), [&](const auto& o) { return IsWord(o.first); });
            if (w == words.end())
                break;
            flags |= w->second;
            ++pos;
        }
        return flags;
    }
    bool IsBegin() const { return IsWord("BEGIN") || IsPunct("{"); }
    bool IsEnd() const { return IsWord("END") || IsPunct("}"); }
    bool Expect(bool ok, const char* what) {
        if (!ok)
            return Fail(std::string(what) + " expected");
        ++pos;
        return true;
    }

    NameLookup Lookup() const {
        return [](const std::string& name, long long& v) { return BuiltinConstant(name, v); };
    }
    bool Number(long long& v) {
        std::string err;
        if (!EvalExpr(t, pos, Lookup(), v, err))
            return Fail(err);
        return true;
    }
    bool Style(long long& v) {
        std::string err;
        if (!EvalStyle(t, pos, Lookup(), v, err))
            return Fail(err.empty() ? "style expected" : err);
        return true;
    }
    bool String(std::string& s) {
        if (Peek().kind != TokenKind::String)
            return Fail("string expected");
        s.clear();
        while (Peek().kind == TokenKind::String) // adjacent strings are joined
            s += t[pos++].text;
        return true;
    }
    // A resource name: a number (expression), a known constant, or a name.
    bool Name(ResId& id) {
        const Token& k = Peek();
        long long v;
        if (k.kind == TokenKind::Identifier && !BuiltinConstant(k.text, v)) {
            id = ResId{false, 0, Upper(k.text)};
            ++pos;
            return true;
        }
        if (k.kind == TokenKind::String) {
            id = ResId{false, 0, Upper(k.text)};
            ++pos;
            return true;
        }
        if (!Number(v))
            return false;
        id = ResId{true, (unsigned)(v & 0xFFFF), ""};
        return true;
    }
    bool FileName(std::string& path) {
        const Token& k = Peek();
        if (k.kind != TokenKind::String && k.kind != TokenKind::Identifier)
            return Fail("file name expected");
        std::string name = k.text;
        ++pos;
        std::vector<std::string> dirs{baseDir};
        if (!k.file.empty() && k.file[0] != '<')
            dirs.insert(dirs.begin(), fs::path(k.file).parent_path().string());
        dirs.insert(dirs.end(), c.includeDirs_.begin(), c.includeDirs_.end());
        for (const std::string& d : dirs) {
            path = FindScriptFile(d, name);
            if (!path.empty()) {
                c.dependencies_.push_back(path);
                return true;
            }
        }
        return Fail("cannot find file \"" + name + "\"");
    }

    // A resource of the same type, name and language as an earlier one is an error: one of the two
    // would silently hide the other when the program looks it up.
    bool Add(ResId type, ResId name, unsigned lang, std::vector<uint8_t> data) {
        auto same = [](const ResId& a, const ResId& b) {
            return a.isId == b.isId && (a.isId ? a.id == b.id : Upper(a.name) == Upper(b.name));
        };
        for (const Resource& r : c.resources_)
            if (r.language == lang && same(r.type, type) && same(r.name, name))
                return Fail("duplicate resource: type " + Describe(type) + ", name " + Describe(name) + ", language " +
                            std::to_string(lang));
        c.resources_.push_back(Resource{std::move(type), std::move(name), lang, std::move(data)});
        return true;
    }
    static std::string Describe(const ResId& id) { return id.isId ? std::to_string(id.id) : id.name; }

    // Optional statements between a resource's header and its BEGIN.
    bool CommonOption(unsigned& lang) {
        if (IsWord("LANGUAGE")) {
            ++pos;
            long long p, s;
            if (!Numbers({&p, &s}))
                return false;
            lang = (unsigned)((s << 10) | p);
            return true;
        }
        if (IsWord("CHARACTERISTICS") || IsWord("VERSION")) {
            ++pos;
            long long v;
            return Number(v);
        }
        return false;
    }

    // LANGUAGE, CHARACTERISTICS and VERSION up to the BEGIN of a resource.
    bool OptionsUntilBegin(unsigned& lang) {
        while (!AtEnd() && !IsBegin())
            if (!CommonOption(lang))
                return error.empty() ? Fail("BEGIN expected") : false;
        return true;
    }

    void SkipMemoryFlags() {
        while (IsWord("DISCARDABLE") || IsWord("MOVEABLE") || IsWord("FIXED") || IsWord("PURE") || IsWord("IMPURE") ||
               IsWord("PRELOAD") || IsWord("LOADONCALL") || IsWord("SHARED") || IsWord("NONSHARED"))
            ++pos;
    }

    bool Statement() {
        if (IsWord("LANGUAGE")) {
            unsigned lang = language;
            if (!CommonOption(lang))
                return false;
            language = lang;
            return true;
        }
        if (IsWord("STRINGTABLE")) {
            ++pos;
            return StringTable();
        }
        ResId name;
        if (!Name(name))
            return false;
        if (AtEnd())
            return Fail("resource type expected");
        std::string type = Peek().kind == TokenKind::Identifier ? Upper(Peek().text) : "";
        auto raw = [&](unsigned ordinal) { return RawData(name, ResId{true, ordinal, ""}); };
        // DLGINIT and TOOLBAR are the framework's own types: initial combo and list box contents, tool bars.
        const std::pair<const char*, std::function<bool()>> kinds[] = {
            {"DIALOG", [&] { return Dialog(name, false); }},
            {"DIALOGEX", [&] { return Dialog(name, true); }},
            {"MENU", [&] { return Menu(name, false); }},
            {"MENUEX", [&] { return Menu(name, true); }},
            {"ACCELERATORS", [&] { return Accelerators(name); }},
            {"ICON", [&] { return IconGroup(name, true); }},
            {"CURSOR", [&] { return IconGroup(name, false); }},
            {"BITMAP", [&] { return Bitmap(name); }},
            {"VERSIONINFO", [&] { return VersionInfo(name); }},
            {"RCDATA", [&] { return raw(kRcData); }},
            {"HTML", [&] { return raw(kHtml); }},
            {"DLGINIT", [&] { return raw(240); }},
            {"TOOLBAR", [&] { return raw(241); }},
        };
        for (const auto& [word, parse] : kinds)
            if (type == word) {
                ++pos;
                return parse();
            }
        // A type of the program's own, a name or a number, holds raw data.
        ResId typeId;
        return Name(typeId) && RawData(name, typeId);
    }

    // ---- Dialogs ----

    struct Control {
        uint32_t helpId = 0, exStyle = 0, style = 0;
        long long x = 0, y = 0, cx = 0, cy = 0;
        uint32_t id = 0;
        ResId cls;
        std::optional<ResId> text;
    };

    bool Dialog(const ResId& name, bool ex) {
        SkipMemoryFlags();
        long long x, y, cx, cy, helpId = 0;
        if (!Numbers({&x, &y, &cx, &cy}))
            return false;
        if (ex && IsPunct(",")) {
            ++pos;
            if (!Number(helpId))
                return false;
        }
        unsigned lang = language;
        long long style = WS_POPUP | WS_BORDER | WS_SYSMENU, exStyle = 0;
        bool hasCaption = false, hasFont = false;
        std::string caption, face;
        long long pointSize = 0, weight = 0, italic = 0, charset = 1;
        std::optional<ResId> menu, cls;
        while (!AtEnd() && !IsBegin()) {
            if (CommonOption(lang))
                continue;
            if (!error.empty())
                return false;
            if (IsWord("STYLE")) {
                ++pos;
                long long s = 0;
                if (!Style(s))
                    return false;
                style = s;
            } else if (IsWord("EXSTYLE")) {
                ++pos;
                if (!Style(exStyle))
                    return false;
            } else if (IsWord("CAPTION")) {
                ++pos;
                if (!String(caption))
                    return false;
                hasCaption = true;
            } else if (IsWord("FONT")) {
                ++pos;
                if (!Number(pointSize))
                    return false;
                if (pointSize < 0 || pointSize > kLargestPointSize)
                    return Fail("font size " + std::to_string(pointSize) + " out of range (0.." +
                                std::to_string(kLargestPointSize) + ")");
                SkipComma();
                if (!String(face))
                    return false;
                if (ex && IsPunct(",")) {
                    ++pos;
                    if (!Numbers({&weight, &italic, &charset}))
                        return false;
                }
                hasFont = true;
            } else if (IsWord("MENU") || IsWord("CLASS")) {
                bool isMenu = IsWord("MENU");
                ++pos;
                ResId id;
                if (!Name(id))
                    return false;
                (isMenu ? menu : cls) = id;
            } else {
                return Fail("dialog option or BEGIN expected");
            }
        }
        if (hasCaption)
            style |= WS_CAPTION;
        if (hasFont)
            style |= DS_SETFONT;
        if (!Expect(IsBegin(), "BEGIN"))
            return false;
        std::vector<Control> controls;
        while (!AtEnd() && !IsEnd()) {
            Control ctl;
            if (!DialogControl(ctl, ex))
                return false;
            controls.push_back(ctl);
        }
        if (!Expect(IsEnd(), "END"))
            return false;

        Bytes b;
        if (ex) {
            b.U16(1);
            b.U16(0xFFFF);
            b.U32((uint32_t)helpId);
            b.U32((uint32_t)exStyle);
            b.U32((uint32_t)style);
        } else {
            b.U32((uint32_t)style);
            b.U32((uint32_t)exStyle);
        }
        b.U16((unsigned)controls.size());
        for (long long v : {x, y, cx, cy})
            b.U16((unsigned)(v & 0xFFFF));
        b.NameOrOrd(menu);
        b.NameOrOrd(cls);
        b.Utf16(caption);
        if (style & DS_SETFONT) {
            b.U16((unsigned)pointSize);
            if (ex) {
                b.U16((unsigned)weight);
                b.U8((unsigned)italic);
                b.U8((unsigned)charset);
            }
            b.Utf16(face);
        }
        for (const Control& k : controls) {
            b.Align4();
            if (ex) {
                b.U32(k.helpId);
                b.U32(k.exStyle);
                b.U32(k.style);
            } else {
                b.U32(k.style);
                b.U32(k.exStyle);
            }
            for (long long v : {k.x, k.y, k.cx, k.cy})
                b.U16((unsigned)(v & 0xFFFF));
            if (ex)
                b.U32(k.id);
            else
                b.U16(k.id & 0xFFFF);
            b.NameOrOrd(k.cls);
            if (k.text)
                b.NameOrOrd(*k.text);
            else
                b.Utf16("");
            b.U16(0); // no creation data
        }
        return Add(ResId{true, kDialog, ""}, name, lang, std::move(b.b));
    }

    // The text of a control: a string, or (for icons) a resource name or number.
    bool ControlText(std::optional<ResId>& text) {
        if (Peek().kind == TokenKind::String) {
            std::string s;
            if (!String(s))
                return false;
            text = ResId{false, 0, s};
            return true;
        }
        ResId id;
        if (!Name(id))
            return false;
        text = id;
        return true;
    }

    bool Rect(Control& k) { return Numbers({&k.x, &k.y, &k.cx, &k.cy}); }

    bool DialogControl(Control& k, bool ex) {
        if (Peek().kind != TokenKind::Identifier)
            return Fail("control statement expected");
        std::string kw = Upper(Peek().text);
        ++pos;
        long long v;
        if (kw == "CONTROL") {
            if (!ControlText(k.text))
                return false;
            SkipComma();
            if (!Number(v))
                return false;
            k.id = (uint32_t)v;
            SkipComma();
            if (Peek().kind == TokenKind::String || Peek().kind == TokenKind::Identifier) {
                std::string cls = Peek().text;
                ++pos;
                auto ord = ClassOrdinal(cls);
                k.cls = ord ? ResId{true, *ord, ""} : ResId{false, 0, cls};
            } else {
                if (!Number(v))
                    return false;
                k.cls = ResId{true, (unsigned)v, ""};
            }
            SkipComma();
            long long style = WS_CHILD | WS_VISIBLE;
            if (!Style(style))
                return false;
            k.style = (uint32_t)style;
            SkipComma();
            if (!Rect(k))
                return false;
        } else {
            const ControlDef* def = nullptr;
            for (const ControlDef& d : kControls)
                if (kw == d.keyword)
                    def = &d;
            if (!def)
                return Fail("unknown control statement " + kw);
            if (def->hasText) {
                if (!ControlText(k.text))
                    return false;
                SkipComma();
            }
            if (!Number(v))
                return false;
            k.id = (uint32_t)v;
            SkipComma();
            if (!Rect(k))
                return false;
            k.cls = ResId{true, def->cls, ""};
            long long style = WS_CHILD | WS_VISIBLE | def->style;
            if (IsPunct(",")) {
                ++pos;
                if (!Style(style))
                    return false;
            }
            k.style = (uint32_t)style;
        }
        if (IsPunct(",")) {
            ++pos;
            long long exStyle = 0;
            if (!Style(exStyle))
                return false;
            k.exStyle = (uint32_t)exStyle;
        }
        if (ex && IsPunct(",")) {
            ++pos;
            if (!Number(v))
                return false;
            k.helpId = (uint32_t)v;
        }
        return true;
    }

    // ---- Menus ----

    bool Menu(const ResId& name, bool ex) {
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

    bool MenuItems(Bytes& b, bool ex) {
        if (!Expect(IsBegin(), "BEGIN"))
            return false;
        // Items are written after they are parsed: the last one carries the end flag.
        std::vector<size_t> flagAt;
        bool any = false;
        while (!AtEnd() && !IsEnd()) {
            bool popup = IsWord("POPUP");
            if (!popup && !IsWord("MENUITEM"))
                return Fail("MENUITEM or POPUP expected");
            ++pos;
            any = true;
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
            std::string text;
            if (!String(text))
                return false;
            if (ex) {
                long long id = 0, type = 0, state = 0, help = 0;
                long long* fields[] = {&id, &type, &state, &help};
                for (int i = 0; i < (popup ? 4 : 3) && IsPunct(","); ++i) {
                    ++pos;
                    if (IsPunct(","))
                        continue;
                    if (!Number(*fields[i]))
                        return false;
                }
                b.U32((uint32_t)type);
                b.U32((uint32_t)state);
                b.U32((uint32_t)id);
                flagAt.push_back(b.b.size());
                b.U16(popup ? 0x01 : 0);
                b.Utf16(text);
                if (popup) {
                    b.Align4();
                    b.U32((uint32_t)help);
                    if (!MenuItems(b, ex))
                        return false;
                }
                continue;
            }
            long long id = 0;
            if (!popup) {
                SkipComma();
                if (!Number(id))
                    return false;
            }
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
            if (popup && !MenuItems(b, ex))
                return false;
        }
        if (!Expect(IsEnd(), "END"))
            return false;
        if (!any)
            return true;
        size_t last = flagAt.back();
        b.SetU16(last, Le16(&b.b[last]) | 0x80);
        return true;
    }

    // ---- Accelerators ----

    bool Accelerators(const ResId& name) {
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
            unsigned flags = OptionFlags({{"VIRTKEY", 0x01},
                                          {"ASCII", 0},
                                          {"NOINVERT", 0x02},
                                          {"SHIFT", 0x04},
                                          {"CONTROL", 0x08},
                                          {"ALT", 0x10}});
            if (control && (flags & 0x01))
                return Fail("\"^\" keys cannot be VIRTKEY");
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
        if (any)
            b.SetU16(lastFlags, Le16(&b.b[lastFlags]) | 0x80);
        return Add(ResId{true, kAccelerator, ""}, name, lang, std::move(b.b));
    }

    // ---- String tables ----

    bool StringTable() {
        SkipMemoryFlags();
        unsigned lang = language;
        if (!OptionsUntilBegin(lang))
            return false;
        ++pos;
        while (!AtEnd() && !IsEnd()) {
            long long id;
            if (!Number(id))
                return false;
            SkipComma();
            std::string s;
            if (!String(s))
                return false;
            unsigned block = (unsigned)((id & 0xFFFF) >> 4) + 1;
            auto& slots = strings[{lang, block}];
            slots.resize(16);
            if (slots[id & 15])
                return Fail("string " + std::to_string(id & 0xFFFF) + " is defined twice");
            slots[id & 15] = s;
        }
        return Expect(IsEnd(), "END");
    }

    void EmitStrings() {
        std::erase_if(c.resources_, [](const Resource& r) { return r.type == ResId{true, kString, ""}; });
        for (const auto& [key, slots] : strings) {
            Bytes b;
            for (const auto& s : slots) {
                std::u16string u = s ? Utf8ToUtf16(*s) : std::u16string();
                b.U16((unsigned)u.size());
                for (char16_t ch : u)
                    b.U16(ch);
            }
            Add(ResId{true, kString, ""}, ResId{true, key.second, ""}, key.first, std::move(b.b));
        }
    }

    // ---- Icons, cursors, bitmaps, raw data ----

    bool IconGroup(const ResId& name, bool icon) {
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
                group.U16((e[1] ? e[1] : 256) * 2);
                group.U16(planes);
                group.U16(bits);
                group.U32(size + 4);
            }
            group.U16(id);
            if (!Add(ResId{true, icon ? kIcon : kCursor, ""}, ResId{true, id, ""}, language, std::move(data)))
                return false;
        }
        return Add(ResId{true, icon ? kGroupIcon : kGroupCursor, ""}, name, language, std::move(group.b));
    }

    bool Bitmap(const ResId& name) {
        SkipMemoryFlags();
        std::string path;
        std::vector<uint8_t> f;
        if (!FileName(path))
            return false;
        if (!ReadBinary(path, f) || f.size() < 14 + 12 || f[0] != 'B' || f[1] != 'M')
            return Fail(path + ": not a .bmp file");
        return Add(ResId{true, kBitmap, ""}, name, language, std::vector<uint8_t>(f.begin() + 14, f.end()));
    }

    bool RawData(const ResId& name, const ResId& type) {
        SkipMemoryFlags();
        unsigned lang = language;
        while (CommonOption(lang))
            ;
        if (!error.empty())
            return false;
        if (!IsBegin()) {
            std::string path;
            std::vector<uint8_t> f;
            if (!FileName(path) || !ReadBinary(path, f))
                return error.empty() ? Fail("cannot read data file") : false;
            return Add(type, name, lang, std::move(f));
        }
        ++pos;
        Bytes b;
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
            bool isLong = Peek().kind == TokenKind::Number && Peek().longSuffix;
            long long v;
            if (!Number(v))
                return false;
            if (isLong)
                b.U32((uint32_t)v);
            else
                b.U16((unsigned)v);
        }
        if (!Expect(IsEnd(), "END"))
            return false;
        return Add(type, name, lang, std::move(b.b));
    }

    // ---- Version records ----

    // One node: length, value length, type, key, padding, value, padding, children.
    static std::vector<uint8_t> Node(const std::string& key, const std::vector<uint8_t>& value, unsigned valueLength,
                                     bool text, const std::vector<std::vector<uint8_t>>& children) {
        Bytes b;
        b.U16(0);
        b.U16(valueLength);
        b.U16(text ? 1 : 0);
        b.Utf16(key);
        b.Align4();
        b.b.insert(b.b.end(), value.begin(), value.end());
        for (const auto& ch : children) {
            b.Align4();
            b.b.insert(b.b.end(), ch.begin(), ch.end());
        }
        b.SetU16(0, (unsigned)b.b.size());
        return b.b;
    }

    bool VersionBlock(std::vector<std::vector<uint8_t>>& out) {
        if (!Expect(IsBegin(), "BEGIN"))
            return false;
        while (!AtEnd() && !IsEnd()) {
            if (IsWord("BLOCK")) {
                ++pos;
                std::string key;
                if (!String(key))
                    return false;
                std::vector<std::vector<uint8_t>> children;
                if (!VersionBlock(children))
                    return false;
                out.push_back(Node(key, {}, 0, true, children));
            } else if (IsWord("VALUE")) {
                ++pos;
                std::string key;
                if (!String(key))
                    return false;
                Bytes v;
                bool text = false;
                unsigned length = 0;
                while (IsPunct(",")) {
                    ++pos;
                    if (Peek().kind == TokenKind::String) {
                        std::string s;
                        if (!String(s))
                            return false;
                        v.Utf16(s);
                        text = true;
                        length += (unsigned)Utf8ToUtf16(s).size() + 1;
                    } else {
                        bool isLong = Peek().longSuffix;
                        long long n;
                        if (!Number(n))
                            return false;
                        if (isLong)
                            v.U32((uint32_t)n);
                        else
                            v.U16((unsigned)n);
                        length += isLong ? 4 : 2;
                    }
                }
                out.push_back(Node(key, v.b, length, text, {}));
            } else {
                return Fail("BLOCK or VALUE expected");
            }
        }
        return Expect(IsEnd(), "END");
    }

    bool VersionInfo(const ResId& name) {
        long long fileVersion[4] = {0, 0, 0, 0}, productVersion[4] = {0, 0, 0, 0};
        long long mask = 0, flags = 0, os = 0, type = 0, subtype = 0;
        unsigned lang = language;
        while (!AtEnd() && !IsBegin()) {
            if (CommonOption(lang))
                continue;
            std::string w = Upper(Peek().text);
            ++pos;
            if (w == "FILEVERSION" || w == "PRODUCTVERSION") {
                long long* parts = w == "FILEVERSION" ? fileVersion : productVersion;
                for (int i = 0; i < 4; ++i) {
                    if (!Number(parts[i]))
                        return false;
                    if (!IsPunct(","))
                        break;
                    ++pos;
                }
                continue;
            }
            long long* field = w == "FILEFLAGSMASK" ? &mask
                               : w == "FILEFLAGS"   ? &flags
                               : w == "FILEOS"      ? &os
                               : w == "FILETYPE"    ? &type
                               : w == "FILESUBTYPE" ? &subtype
                                                    : nullptr;
            if (!field) {
                --pos;
                return Fail("version statement expected");
            }
            if (!Number(*field))
                return false;
        }
        std::vector<std::vector<uint8_t>> children;
        if (!VersionBlock(children))
            return false;
        Bytes fixed;
        fixed.U32(0xFEEF04BD);
        fixed.U32(0x00010000);
        fixed.U32((uint32_t)((fileVersion[0] << 16) | (fileVersion[1] & 0xFFFF)));
        fixed.U32((uint32_t)((fileVersion[2] << 16) | (fileVersion[3] & 0xFFFF)));
        fixed.U32((uint32_t)((productVersion[0] << 16) | (productVersion[1] & 0xFFFF)));
        fixed.U32((uint32_t)((productVersion[2] << 16) | (productVersion[3] & 0xFFFF)));
        for (long long v : {mask, flags, os, type, subtype, 0LL, 0LL})
            fixed.U32((uint32_t)v);
        std::vector<uint8_t> record = Node("VS_VERSION_INFO", fixed.b, (unsigned)fixed.b.size(), false, children);
        if (c.version_.empty())
            c.version_ = record;
        return Add(ResId{true, kVersion, ""}, name, lang, std::move(record));
    }
};

Compiler::Compiler(std::vector<std::string> includeDirs) : includeDirs_(std::move(includeDirs)) {}
Compiler::~Compiler() = default;

void Compiler::Define(const std::string& name, const std::string& value) {
    defines_.emplace_back(name, value);
}

bool Compiler::CompileFile(const std::string& path) {
    return Run(path, "", true, fs::path(path).parent_path().string());
}

bool Compiler::CompileText(const std::string& text, const std::string& baseDir) {
    return Run("<text>", text, false, baseDir);
}

bool Compiler::Run(const std::string& name, const std::string& text, bool isFile, const std::string& baseDir) {
    std::vector<std::string> dirs = includeDirs_;
    dirs.insert(dirs.begin(), baseDir);
    Preprocessor pp(dirs);
    pp.Define("RC_INVOKED", "1");
    pp.Define("_WIN32", "1"); // scripts test it around their LANGUAGE statements
    for (const auto& [n, v] : defines_)
        pp.Define(n, v);
    bool ok = isFile ? pp.ProcessFile(name) : pp.ProcessText(text, name, baseDir);
    dependencies_.insert(dependencies_.end(), pp.Dependencies().begin(), pp.Dependencies().end());
    if (!ok) {
        errors_.insert(errors_.end(), pp.Errors().begin(), pp.Errors().end());
        return false;
    }
    Impl p(*this, pp);
    p.baseDir = baseDir;
    p.Expand(pp.Tokens(), p.t, 0);
    while (!p.AtEnd()) {
        if (!p.Statement()) {
            errors_.push_back(p.error.empty() ? name + ": syntax error" : p.error);
            return false;
        }
    }
    p.EmitStrings();
    return true;
}

} // namespace tlxrc
