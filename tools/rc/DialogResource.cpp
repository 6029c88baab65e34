// Dialogs: the header's options, the controls (short forms and CONTROL), and the template written as
// DLGTEMPLATE or DLGTEMPLATEEX.
#include "tools/rc/ScriptParser.h"

#include "platform/user/Dialog.h"
#include "platform/user/UserStyles.h"

namespace tlxrc {

namespace {

// The largest dialog font the window manager takes at its size; a script asking for more is in error.
constexpr long long kLargestPointSize = 72;

// Turns a DIALOG or DIALOGEX statement into a binary template. The header and its options are read
// first, then controls up to END, and only a statement parsed to its end is laid out as bytes and
// added as a resource. The parsing methods share the token position and the error text: each moves
// past what it has read, and false makes its caller give up at once. Short control forms are
// driven by a table of class, style and operand shape, while CONTROL spells all of this out
// itself.
struct ControlDef {
    // In upper case, because it is compared with the token after that has been converted.
    const char* keyword;
    unsigned cls; // predefined class ordinal
    // Added to WS_CHILD and WS_VISIBLE; the script's own style can still remove these bits with
    // NOT.
    uint32_t style;
    // Whether a text operand comes before the id. Without one the template gets an empty title.
    bool hasText;
};

// The low digits are the button, static, list or combo type, such as 0x9 for an automatic radio
// button. Static texts start a group, buttons apart from GROUPBOX take the tab stop.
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

// Compares without regard to case. An empty result means the name is a registered class and has to
// be stored as a string.
std::optional<unsigned> ClassOrdinal(const std::string& name) {
    static const std::pair<const char*, unsigned> classes[] = {
        {"BUTTON", 0x80}, {"EDIT", 0x81}, {"STATIC", 0x82}, {"LISTBOX", 0x83}, {"SCROLLBAR", 0x84}, {"COMBOBOX", 0x85}};
    for (const auto& c : classes)
        if (Upper(name) == c.first)
            return c.second;
    return std::nullopt;
}

} // namespace

// Adds the resource as the last step, so a mistake in any control leaves no half-built dialog
// behind.
bool Compiler::Impl::Dialog(const ResId& name, bool ex) {
    SkipMemoryFlags();
    DialogHeader d;
    if (!Numbers({&d.x, &d.y, &d.cx, &d.cy}))
        return false;
    // The help id exists only in DIALOGEX; a plain DIALOG leaves the comma to the options, which
    // don't take it.
    if (ex && IsPunct(",")) {
        ++pos;
        if (!Number(d.helpId))
            return false;
    }
    if (!DialogOptions(d, ex) || !Expect(IsBegin(), "BEGIN"))
        return false;
    std::vector<Control> controls;
    // The end of the tokens also stops the loop, and the missing END is then reported below.
    while (!AtEnd() && !IsEnd()) {
        Control ctl;
        if (!DialogControl(ctl, ex))
            return false;
        controls.push_back(ctl);
    }
    if (!Expect(IsEnd(), "END"))
        return false;
    // Passes the dialog's own language, which starts as the script's current one and is handed to
    // CommonOption along the way.
    return Add(ResId{true, kDialog, ""}, name, d.lang, DialogTemplate(d, controls, ex));
}

// STYLE, EXSTYLE, CAPTION, FONT, MENU, CLASS and the common options, up to BEGIN.
bool Compiler::Impl::DialogOptions(DialogHeader& d, bool ex) {
    d.lang = language;
    // Holds only if there is no STYLE statement: 0x80000000 + 0x00800000 + 0x00080000 =
    // 0x80880000.
    d.style = WS_POPUP | WS_BORDER | WS_SYSMENU;
    // Only noted here and turned into style bits after the loop, because a STYLE further down
    // would overwrite bits set at once.
    bool hasCaption = false, hasFont = false;
    while (!AtEnd() && !IsBegin()) {
        if (CommonOption(d.lang))
            continue;
        // CommonOption returns false both for a word it doesn't know and for a failure; only the
        // error text tells them apart.
        if (!error.empty())
            return false;
        if (IsWord("STYLE")) {
            ++pos;
            // Starts from 0, not from the default, so STYLE replaces what was there.
            long long s = 0;
            if (!Style(s))
                return false;
            d.style = s;
        } else if (IsWord("EXSTYLE")) {
            ++pos;
            if (!Style(d.exStyle))
                return false;
        } else if (IsWord("CAPTION")) {
            ++pos;
            if (!String(d.caption))
                return false;
            hasCaption = true;
        } else if (IsWord("FONT")) {
            ++pos;
            if (!Number(d.pointSize))
                return false;
            // Checked before the value is narrowed to 16 bits. 0 and 72 are accepted, 2048 is an
            // error.
            if (d.pointSize < 0 || d.pointSize > kLargestPointSize)
                return Fail("font size " + std::to_string(d.pointSize) + " out of range (0.." +
                            std::to_string(kLargestPointSize) + ")");
            SkipComma();
            if (!String(d.face))
                return false;
            // Weight, italic and character set come together or not at all, and only in DIALOGEX.
            if (ex && IsPunct(",")) {
                ++pos;
                if (!Numbers({&d.weight, &d.italic, &d.charset}))
                    return false;
            }
            hasFont = true;
        } else if (IsWord("MENU") || IsWord("CLASS")) {
            // Must be read before the position moves on, because IsWord looks at the current
            // token.
            bool isMenu = IsWord("MENU");
            ++pos;
            ResId id;
            if (!Name(id))
                return false;
            (isMenu ? d.menu : d.cls) = id;
        } else {
            return Fail("dialog option or BEGIN expected");
        }
    }
    if (hasCaption)
        d.style |= WS_CAPTION;
    // DialogTemplate decides by this bit whether to write the font fields, so without it the FONT
    // statement would be lost.
    if (hasFont)
        d.style |= DS_SETFONT;
    return true;
}

// The two formats differ in the order of style and extended style, in the width of ids and in the
// help ids. A reader finds fields only by their position, so the order of the writes is the
// format.
std::vector<uint8_t> Compiler::Impl::DialogTemplate(const DialogHeader& d, const std::vector<Control>& controls,
                                                    bool ex) {
    Bytes b;
    if (ex) {
        // Version 1 and the marker 0xFFFF, by which a reader tells an extended template from a
        // plain one, which starts with its style.
        b.U16(1);
        b.U16(0xFFFF);
        b.U32((uint32_t)d.helpId);
        b.U32((uint32_t)d.exStyle);
        b.U32((uint32_t)d.style);
    } else {
        b.U32((uint32_t)d.style);
        b.U32((uint32_t)d.exStyle);
    }
    b.U16((unsigned)controls.size());
    // Negative coordinates keep their low 16 bits: -1 is written as 0xFFFF.
    for (long long v : {d.x, d.y, d.cx, d.cy})
        b.U16((unsigned)(v & 0xFFFF));
    b.NameOrOrd(d.menu);
    b.NameOrOrd(d.cls);
    b.Utf16(d.caption);
    // Tests the style, not the FONT statement: a script that sets DS_SETFONT in STYLE alone still
    // gets these fields, since a reader will expect them.
    if (d.style & DS_SETFONT) {
        b.U16((unsigned)d.pointSize);
        if (ex) {
            b.U16((unsigned)d.weight);
            b.U8((unsigned)d.italic);
            b.U8((unsigned)d.charset);
        }
        b.Utf16(d.face);
    }
    for (const Control& k : controls) {
        // Items must start on a multiple of four, and the strings before them can end at any even
        // offset.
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
        // In a plain template -1 becomes 0xFFFF, the usual id of static texts.
        if (ex)
            b.U32(k.id);
        else
            b.U16(k.id & 0xFFFF);
        b.NameOrOrd(k.cls);
        if (k.text)
            b.NameOrOrd(*k.text);
        else
            b.Utf16("");
        // This count word is required even when no data follows; without it the next item would be
        // read from the wrong place.
        b.U16(0); // no creation data
    }
    return b.b;
}

// Accepts a quoted text, kept in its letter case, or a name or number, as in ICON 300.
bool Compiler::Impl::ControlText(std::optional<ResId>& text) {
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

// Also skips the comma behind the id, so the caller continues with the next operand. -1 turns into
// 0xFFFFFFFF.
bool Compiler::Impl::ControlId(Control& k) {
    long long v;
    if (!Number(v))
        return false;
    k.id = (uint32_t)v;
    SkipComma();
    return true;
}

// CONTROL text, id, class, style, x, y, cx, cy
bool Compiler::Impl::GenericControl(Control& k) {
    long long v;
    if (!ControlText(k.text))
        return false;
    SkipComma();
    if (!ControlId(k))
        return false;
    if (Peek().kind == TokenKind::String || Peek().kind == TokenKind::Identifier) {
        std::string cls = Peek().text;
        ++pos;
        // Applies to quoted and bare names alike, so "button" and BUTTON both become 0x80.
        auto ord = ClassOrdinal(cls);
        k.cls = ord ? ResId{true, *ord, ""} : ResId{false, 0, cls};
    } else {
        if (!Number(v))
            return false;
        k.cls = ResId{true, (unsigned)v, ""};
    }
    SkipComma();
    // The script's style is applied on top of these two, so NOT WS_VISIBLE can still hide the
    // control.
    long long style = WS_CHILD | WS_VISIBLE;
    if (!Style(style))
        return false;
    k.style = (uint32_t)style;
    SkipComma();
    return Rect(k);
}

// A control statement: CONTROL or a short form ([text,] id, x, y, cx, cy [, style]), then the
// optional extended style and (in DIALOGEX) help id.
bool Compiler::Impl::DialogControl(Control& k, bool ex) {
    if (Peek().kind != TokenKind::Identifier)
        return Fail("control statement expected");
    std::string kw = Upper(Peek().text);
    ++pos;
    long long v;
    if (kw == "CONTROL") {
        if (!GenericControl(k))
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
        if (!ControlId(k) || !Rect(k))
            return false;
        k.cls = ResId{true, def->cls, ""};
        long long style = WS_CHILD | WS_VISIBLE | def->style;
        // The first value after the coordinates is the style in a short form. CONTROL has read its
        // style by then, so there it is the extended style, handled below.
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
    // In a plain DIALOG a further comma stays unread, and the next statement fails on it.
    if (ex && IsPunct(",")) {
        ++pos;
        if (!Number(v))
            return false;
        k.helpId = (uint32_t)v;
    }
    return true;
}

} // namespace tlxrc
