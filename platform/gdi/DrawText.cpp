// DrawText: formatting text in a rectangle (lines, word breaks, alignment, ellipses, tabs,
// mnemonic prefixes, measuring with DT_CALCRECT).
#include "platform/gdi/Text.h"
#include "platform/win32/Utf8.h"

#include <algorithm>

using namespace tlx::gdi;

namespace {

using Str = std::u32string;

// Text is held as code points, so indexes into it count characters and not UTF-8 bytes.
struct Line {
    Str text;
    int mnemonic = -1; // index of the underlined character
};

// Removes '&' prefixes: "&&" is a literal '&', "&x" underlines x. Returns the visible text.
Line StripPrefix(const Str& s, bool keepPrefixes) {
    Line out;
    for (size_t i = 0; i < s.size(); ++i) {
        if (!keepPrefixes && s[i] == U'&') {
            if (i + 1 < s.size() && s[i + 1] == U'&') {
                out.text += U'&';
                ++i;
                continue;
            }
            // The index is taken before the marked character is appended, so it is where that
            // character will land: "S&ave" gives "Save" with index 1. With several marks the last
            // one wins, and a lone '&' at the end is dropped without marking anything.
            if (i + 1 < s.size())
                out.mnemonic = (int)out.text.size();
            continue;
        }
        out.text += s[i];
    }
    return out;
}

// Measures and breaks text for one face. It keeps a reference, so the face must outlive it, and
// `tabWidth` must be above zero because Width divides by it.
struct Layout {
    FontFace& face;
    int charExtra;
    int tabWidth;
    bool expandTabs;

    int Width(const Str& s) const {
        int w = 0;
        for (char32_t c : s) {
            if (c == U'\t' && expandTabs) {
                // Moves to the next stop, strictly beyond the current position: with stops every
                // 40, a width of 14 becomes 40 and a width of 40 becomes 80.
                w = (w / tabWidth + 1) * tabWidth;
                continue;
            }
            w += Advance(face, c) + charExtra;
        }
        return w;
    }

    // The longest head of `s` that, followed by "...", fits `width`.
    Str EndEllipsis(const Str& s, int width, bool atWord) const {
        Str dots = U"...";
        // Tries ever shorter heads, starting with the whole text plus dots, so it is meant for
        // text already known to be too wide.
        for (size_t n = s.size(); n > 0; --n) {
            // In word mode a cut must fall before a space, unless it lies within the first word.
            // "open file" can be cut to "open..." but not to "open f...", and if that is still too
            // wide, "ope..." is tried.
            if (atWord && n < s.size() && s[n] != U' ' && s.find(U' ') < n)
                continue;
            Str head = s.substr(0, n);
            while (!head.empty() && head.back() == U' ')
                head.pop_back();
            if (Width(head + dots) <= width)
                return head + dots;
        }
        // The bare dots come back even when they are wider than `width`.
        return dots;
    }

    // Keeps the last path component and as much of the start as fits: "C:\...\file.txt".
    Str PathEllipsis(const Str& s, int width) const {
        size_t slash = s.find_last_of(U"\\/");
        if (slash == Str::npos)
            return EndEllipsis(s, width, false);
        // The tail keeps its separator. For "C:\dir\a.txt" the heads tried are "C:\dir", "C:\di"
        // and so on, each followed by the dots and "\a.txt".
        Str tail = s.substr(slash), dots = U"...";
        for (size_t n = slash; n > 0; --n) {
            Str candidate = s.substr(0, n) + dots + tail;
            if (Width(candidate) <= width)
                return candidate;
        }
        // The last component is never cut, so this result may still exceed the width.
        return dots + tail;
    }

    // Breaks a paragraph into lines of at most `width` at spaces; words longer than the width
    // stay whole (they are clipped or widen a measured rectangle).
    std::vector<Str> Wrap(const Str& para, int width) const {
        std::vector<Str> lines;
        Str current;
        size_t i = 0;
        while (i < para.size()) {
            size_t wordEnd = i;
            while (wordEnd < para.size() && para[wordEnd] != U' ')
                ++wordEnd;
            size_t spaceEnd = wordEnd;
            while (spaceEnd < para.size() && para[spaceEnd] == U' ')
                ++spaceEnd;
            Str word = para.substr(i, wordEnd - i);
            Str candidate = current + word;
            // The measured candidate includes the spaces before the word but not those after it,
            // so trailing spaces never force a break. An empty line takes any word, which is how
            // an overlong one stays whole and the loop always advances.
            if (!current.empty() && Width(candidate) > width) {
                while (!current.empty() && current.back() == U' ')
                    current.pop_back();
                lines.push_back(current);
                current = word;
            } else {
                current = candidate;
            }
            // The spaces are kept for now, as they separate the next word if it joins this line;
            // they are trimmed when the line is finished.
            current += para.substr(wordEnd, spaceEnd - wordEnd);
            i = spaceEnd;
        }
        while (!current.empty() && current.back() == U' ')
            current.pop_back();
        // Pushed even when empty, so a blank paragraph still takes up a line.
        lines.push_back(current);
        return lines;
    }
};

// Maps the mnemonic of the unwrapped text onto the wrapped or shortened lines.
void PlaceMnemonic(std::vector<Line>& lines, int mnemonic, const Str& visible) {
    if (mnemonic < 0)
        return;
    size_t pos = 0;
    for (Line& l : lines) {
        // Wrapping drops the spaces at breaks, so line offsets can't simply be summed. Each line
        // is searched for after the end of the previous one, which also keeps repeated words
        // apart. With "Save file" wrapped in two and mnemonic 5, "file" is found at 5 and gets
        // index 0.
        size_t at = visible.find(l.text, pos);
        if (at == Str::npos)
            continue;
        if ((size_t)mnemonic >= at && (size_t)mnemonic < at + l.text.size()) {
            l.mnemonic = mnemonic - (int)at;
            return;
        }
        pos = at + l.text.size();
    }
}

// The text's paragraphs: split at line ends (CR, LF or both), or one with the line ends left out.
std::vector<Str> Paragraphs(const Str& all, bool single) {
    std::vector<Str> paragraphs;
    if (single) {
        Str s;
        for (char32_t c : all)
            if (c != U'\r' && c != U'\n')
                s += c;
        paragraphs.push_back(s);
        return paragraphs;
    }
    Str cur;
    for (size_t i = 0; i < all.size(); ++i) {
        if (all[i] == U'\r' || all[i] == U'\n') {
            // CR followed by LF is one line end. A line end at the very end leaves an empty last
            // paragraph: "a\r\nb\n" gives "a", "b" and "".
            if (all[i] == U'\r' && i + 1 < all.size() && all[i + 1] == U'\n')
                ++i;
            paragraphs.push_back(cur);
            cur.clear();
        } else {
            cur += all[i];
        }
    }
    paragraphs.push_back(cur);
    return paragraphs;
}

// Lines wider than `width` shortened with the format's ellipsis; a mnemonic cut off goes.
void Shorten(std::vector<Line>& lines, const Layout& lay, int width, UINT format) {
    for (Line& l : lines) {
        if (lay.Width(l.text) <= width)
            continue;
        Str shortened = (format & DT_PATH_ELLIPSIS) ? lay.PathEllipsis(l.text, width)
                                                    : lay.EndEllipsis(l.text, width, (format & DT_WORD_ELLIPSIS) != 0);
        // The text before the dots is an unchanged head of the line, so a mnemonic there keeps its
        // index. From the dots on the positions no longer match, so it is dropped even if its
        // character survives in a path's tail.
        size_t keep = shortened.rfind(U"...");
        if (l.mnemonic >= 0 && (keep == Str::npos || (size_t)l.mnemonic >= keep))
            l.mnemonic = -1;
        l.text = shortened;
    }
}

int DoDrawText(HDC hdc, LPCSTR text, int count, LPRECT rc, UINT format, DRAWTEXTPARAMS* params) {
    GDI_LOCK;
    Target t;
    if (!rc || !MakeTarget(hdc, t, !(format & DT_CALCRECT)))
        return 0;
    DcObj& dc = *t.dc;
    auto face = DcFace(dc);
    if (!face)
        return 0;
    const LOGFONT& lf = DcLogFont(dc);
    TEXTMETRIC tm;
    FaceMetrics(*face, lf, tm);
    // Null text counts as empty whatever `count` says; a negative count means the text ends at its
    // nul.
    std::string_view bytes(text ? text : "", text ? (count < 0 ? strlen(text) : (size_t)count) : 0);
    std::vector<char32_t> cps = DecodeUtf8(bytes);
    Str all(cps.begin(), cps.end());

    int tabChars = params && params->iTabLength > 0 ? params->iTabLength : 8;
    // With DT_TABSTOP, bits 8 to 15 of the format hold the tab length and override the one in
    // `params`.
    if (format & DT_TABSTOP)
        tabChars = (format >> 8) & 0xFF;
    // Both factors are raised to at least 1, so a zero tab length or character width can't make
    // Width divide by zero.
    Layout lay{*face, dc.s.charExtra, std::max(1, tabChars) * std::max(1, (int)tm.tmAveCharWidth),
               (format & DT_EXPANDTABS) != 0};
    // Margins narrow this copy only; `rc` stays as given for the DT_CALCRECT result and the return
    // value.
    RECT box = *rc;
    if (params) {
        box.left += params->iLeftMargin;
        box.right -= params->iRightMargin;
    }
    int width = box.right - box.left;
    int lineHeight = tm.tmHeight + ((format & DT_EXTERNALLEADING) ? tm.tmExternalLeading : 0);
    bool single = (format & DT_SINGLELINE) != 0;

    // Paragraphs, then lines.
    std::vector<Line> lines;
    const std::vector<Str> paragraphs = Paragraphs(all, single);
    bool noPrefix = (format & DT_NOPREFIX) != 0;
    for (const Str& p : paragraphs) {
        // Prefixes go before wrapping, so that a '&' that won't be seen doesn't count towards a
        // line's width.
        Line stripped = StripPrefix(p, noPrefix);
        std::vector<Line> part;
        if ((format & DT_WORDBREAK) && !single) {
            for (Str& l : lay.Wrap(stripped.text, width))
                part.push_back({l, -1});
        } else {
            part.push_back({stripped.text, -1});
        }
        PlaceMnemonic(part, stripped.mnemonic, stripped.text);
        lines.insert(lines.end(), part.begin(), part.end());
    }

    // Ellipses shorten lines that are too wide.
    UINT ellipsis = format & (DT_END_ELLIPSIS | DT_PATH_ELLIPSIS | DT_WORD_ELLIPSIS);
    if (ellipsis) {
        Shorten(lines, lay, width, format);
        if ((format & DT_MODIFYSTRING) && text && count != 0 && lines.size() == 1) {
            // Written back only when it fits the caller's text as given: a longer result would need
            // room the caller may not have.
            std::string out;
            for (char32_t c : lines[0].text)
                AppendUtf8(out, c);
            // Both sizes are in UTF-8 bytes. The terminator is added only when the result is
            // shorter, so nothing is written past the bytes given: 8 bytes replacing 10 put the
            // nul at index 8.
            if (out.size() <= bytes.size()) {
                std::memcpy(const_cast<char*>(text), out.data(), out.size());
                if (out.size() < bytes.size())
                    const_cast<char*>(text)[out.size()] = 0;
            }
        }
    }

    int total = lineHeight * (int)lines.size();
    // Measured after shortening, so DT_CALCRECT reports the width with the ellipsis in place.
    int widest = 0;
    for (const Line& l : lines)
        widest = std::max(widest, lay.Width(l.text));

    if (format & DT_CALCRECT) {
        // The rectangle takes the widest line (wider than given for a long word, narrower for
        // short text) and the height of all lines.
        rc->right = rc->left + widest + (params ? params->iLeftMargin + params->iRightMargin : 0);
        rc->bottom = rc->top + total;
        return total;
    }

    LONG y = box.top;
    // Vertical alignment needs DT_SINGLELINE; otherwise text starts at the top. In a box from 0 to
    // 40 with a line height of 16, centring gives y 12.
    if (single && (format & DT_VCENTER))
        y = box.top + (box.bottom - box.top - lineHeight) / 2;
    else if (single && (format & DT_BOTTOM))
        y = box.bottom - lineHeight;

    RECT clipBmp = t.ToBitmap(box);
    // Null lifts only the limit of the text box; the target's own clip is still passed along with
    // `t`. The box already excludes the margins, so text is clipped at those.
    const RECT* clip = (format & DT_NOCLIP) ? nullptr : &clipBmp;
    bool hidePrefix = (format & DT_HIDEPREFIX) != 0;
    for (const Line& l : lines) {
        int w = lay.Width(l.text);
        LONG x = box.left;
        if (format & DT_CENTER)
            x = box.left + (width - w) / 2;
        else if (format & DT_RIGHT)
            x = box.right - w;
        // The background is painted behind each line's own width, not across the whole box, and
        // before the glyphs so they stay on top.
        if (dc.s.bkMode == OPAQUE) {
            BrushObj bk;
            bk.color = dc.s.bk;
            Target sub = t;
            if (clip)
                sub.clip = t.clip.Intersect(*clip);
            FillRectBrush(sub, t.ToBitmap(RECT{x, y, x + w, y + lineHeight}), &bk, R2_COPYPEN);
        }
        // Hiding affects only the underline; the '&' itself was already removed by StripPrefix.
        int mnemonic = hidePrefix ? -1 : l.mnemonic;
        // Glyphs are placed by their baseline, hence the ascent added to the top of the line.
        POINT origin = t.ToBitmap(x, y + tm.tmAscent);
        if (format & DT_PREFIXONLY) {
            // Only the underline: draw the text in no colour by measuring up to the mnemonic.
            if (mnemonic >= 0) {
                int before = lay.Width(l.text.substr(0, mnemonic));
                int cw = Advance(*face, l.text[mnemonic]);
                BrushObj ink;
                ink.color = dc.s.text;
                Target sub = t;
                if (clip)
                    sub.clip = t.clip.Intersect(*clip);
                LONG uy = y + tm.tmAscent + 1;
                FillRectBrush(sub, t.ToBitmap(RECT{x + before, uy, x + before + cw, uy + 1}), &ink, R2_COPYPEN);
            }
        } else if (lay.expandTabs && l.text.find(U'\t') != Str::npos) {
            // Draw tab-separated pieces at their stops.
            size_t start = 0;
            int pos = 0;
            // Runs one past the end so that the piece after the last tab is drawn too.
            for (size_t i = 0; i <= l.text.size(); ++i) {
                if (i < l.text.size() && l.text[i] != U'\t')
                    continue;
                Str piece = l.text.substr(start, i - start);
                // The mnemonic is counted from the start of the line, so it is rebased for the
                // piece that holds it and is -1 for the others.
                DrawGlyphs(t, *face, lf, piece.data(), piece.size(), origin.x + pos, origin.y, dc.s.text, clip,
                           dc.s.charExtra, mnemonic >= (int)start && mnemonic < (int)i ? mnemonic - (int)start : -1);
                pos += lay.Width(piece);
                // The same rounding as in Width, so drawn and measured positions agree: with stops
                // every 40, "ab" 14 pixels wide puts the next piece at 40.
                if (i < l.text.size())
                    pos = (pos / lay.tabWidth + 1) * lay.tabWidth;
                start = i + 1;
            }
        } else {
            DrawGlyphs(t, *face, lf, l.text.data(), l.text.size(), origin.x, origin.y, dc.s.text, clip, dc.s.charExtra,
                       mnemonic);
        }
        y += lineHeight;
    }
    if (params)
        params->uiLengthDrawn = (UINT)bytes.size();
    // The loop has already moved y below the single line, so this is the distance from the
    // rectangle's top to the text's bottom: y 12 with a line height of 16 returns 28 when the top
    // is 0.
    if (single && (format & (DT_VCENTER | DT_BOTTOM)))
        return (int)(y - rc->top);
    return total;
}

} // namespace

int DrawText(HDC hdc, LPCSTR text, int count, LPRECT rc, UINT format) {
    return DoDrawText(hdc, text, count, rc, format, nullptr);
}

int DrawTextEx(HDC hdc, LPSTR text, int count, LPRECT rc, UINT format, LPDRAWTEXTPARAMS params) {
    // A wrong size is refused before any other field of `params` is read or written.
    if (params && params->cbSize != sizeof(DRAWTEXTPARAMS))
        return 0;
    return DoDrawText(hdc, text, count, rc, format, params);
}
