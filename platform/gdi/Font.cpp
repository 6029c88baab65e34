// Fonts: LOGFONT to an installed face through fontconfig, glyphs rendered with FreeType, text
// output and measurement.
#include "platform/gdi/FontSetUp.h"
#include "platform/gdi/Text.h"
#include "platform/win32/Utf8.h"

#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_OUTLINE_H

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <deque>
#include <map>
#include <string>
#include <strings.h>
#include <tuple>

namespace tlx::gdi {

// Resolves a LOGFONT to a face file, opens it at a pixel size and keeps its rendered glyphs for
// measuring and drawing. A font object gets its face the first time DcFace needs it: OpenFace maps
// the name, asks FindFaceFile for a path and loads that file. Measuring and drawing both go
// through GetGlyph, so measured widths agree with pen movement. File lookups, open faces and
// glyphs are each cached in shared state without a lock of its own; the text entry points below
// hold GDI_LOCK while they use it.
struct Glyph {
    // left runs from the pen to the bitmap's left edge, top from the baseline up to its first row;
    // advance is in whole pixels.
    int width = 0, rows = 0, left = 0, top = 0, advance = 0;
    // One byte per pixel, 0 to 255, rows packed at width bytes without padding.
    std::vector<BYTE> coverage;
};

// Owns its FT_Face, so it is shared by pointer: a copy would release the same face twice. The size
// is set once in OpenFace, hence a separate object for each size.
struct FontFace {
    ~FontFace() {
        if (face)
            FT_Done_Face(face);
    }
    FT_Face face = nullptr;
    int pixelSize = 12;
    bool antialias = true;
    bool emboldenSynth = false, obliqueSynth = false;
    // Both are positive pixel counts, measured away from the baseline, so their sum is the line
    // height.
    int ascent = 0, descent = 0;
    // Pixels below the baseline and line thickness, both held to at least 1 so that the line stays
    // visible apart from the baseline.
    int underlinePos = 1, underlineThickness = 1;
    // Filled on demand by GetGlyph. Map nodes stay in place on insertion, so a Glyph reference
    // survives later additions.
    std::map<char32_t, Glyph> glyphs;
};

namespace {

FT_Library Library() {
    // The handle is not released at exit: faces held by static caches are closed during static
    // destruction and still need the library then.
    static FT_Library lib = [] {
        FT_Library l = nullptr;
        FT_Init_FreeType(&l);
        return l;
    }();
    return lib;
}

// The free faces made with the widths of the platform's dialog faces (the Debian package fonts-wine),
// in a folder fontconfig does not search by itself.
constexpr const char* kDialogFaceFolder = "/usr/share/wine/fonts";
constexpr const char* kDialogFace = "Tahoma";

bool DialogFaceInstalled() {
    // The folder is added and the query made once per process. The folder must be added before the
    // query, or its faces would not be listed.
    static const bool installed = [] {
        WaitForPreparedFonts();
        FcConfigAppFontAddDir(nullptr, reinterpret_cast<const FcChar8*>(kDialogFaceFolder));
        FcPattern* pattern = FcNameParse(reinterpret_cast<const FcChar8*>(kDialogFace));
        FcObjectSet* family = FcObjectSetBuild(FC_FAMILY, nullptr);
        // FcFontList lists real matches, whereas FcFontMatch would answer with the nearest face
        // even when this family is absent.
        FcFontSet* found = pattern && family ? FcFontList(nullptr, pattern, family) : nullptr;
        const bool any = found && found->nfont > 0;
        if (found)
            FcFontSetDestroy(found);
        if (family)
            FcObjectSetDestroy(family);
        if (pattern)
            FcPatternDestroy(pattern);
        return any;
    }();
    return installed;
}

// The platform's standard face names and the installed faces that stand in for them. The dialog
// templates' faces get a face of the same widths, so that texts fit the controls laid out in dialog
// units; without it, DejaVu Sans.
const char* MapFaceName(const char* name) {
    static const char* const dialogFaces[] = {"Tahoma", "MS Shell Dlg", "MS Shell Dlg 2", "MS Sans Serif",
                                              "Microsoft Sans Serif"};
    for (const char* face : dialogFaces)
        if (name && strcasecmp(face, name) == 0)
            return DialogFaceInstalled() ? kDialogFace : "DejaVu Sans";
    static const struct {
        const char* from;
        const char* to;
    } map[] = {{"Arial", "DejaVu Sans"},
               {"Verdana", "DejaVu Sans"},
               {"Segoe UI", "DejaVu Sans"},
               {"System", "DejaVu Sans"},
               {"Helvetica", "DejaVu Sans"},
               {"Times New Roman", "DejaVu Serif"},
               {"Times", "DejaVu Serif"},
               {"Georgia", "DejaVu Serif"},
               {"Courier New", "DejaVu Sans Mono"},
               {"Courier", "DejaVu Sans Mono"},
               {"Lucida Console", "DejaVu Sans Mono"},
               {"Fixedsys", "DejaVu Sans Mono"},
               {"Terminal", "DejaVu Sans Mono"}};
    // An empty name is what a zero-filled LOGFONT carries.
    if (!name || !*name)
        return "DejaVu Sans";
    for (const auto& m : map)
        if (strcasecmp(m.from, name) == 0)
            return m.to;
    // Other names go to fontconfig unchanged. This is the caller's own pointer, so it lasts no
    // longer than the string passed in.
    return name;
}

struct FaceFile {
    // An empty path records that the lookup found nothing.
    std::string path;
    int index = 0;
    bool bold = false, italic = false; // what the file itself provides
};

// Answers from the cache or asks fontconfig for the nearest scalable face. The match may be of
// another family or lack the requested style, so out reports the style found and OpenFace can
// synthesize the rest.
bool FindFaceFile(const std::string& family, bool bold, bool italic, FaceFile& out) {
    static std::map<std::tuple<std::string, bool, bool>, FaceFile> cache;
    auto key = std::make_tuple(family, bold, italic);
    auto it = cache.find(key);
    if (it != cache.end()) {
        out = it->second;
        return !out.path.empty();
    }
    WaitForPreparedFonts();
    FcPattern* pat = FcPatternCreate();
    FcPatternAddString(pat, FC_FAMILY, (const FcChar8*)family.c_str());
    FcPatternAddInteger(pat, FC_WEIGHT, bold ? FC_WEIGHT_BOLD : FC_WEIGHT_REGULAR);
    FcPatternAddInteger(pat, FC_SLANT, italic ? FC_SLANT_ITALIC : FC_SLANT_ROMAN);
    FcPatternAddBool(pat, FC_SCALABLE, FcTrue);
    // Both substitutions have to be applied to the pattern before FcFontMatch: first the
    // configured aliases and rules, then defaults for what is still unset.
    FcConfigSubstitute(nullptr, pat, FcMatchPattern);
    FcDefaultSubstitute(pat);
    FcResult result;
    FcPattern* match = FcFontMatch(nullptr, pat, &result);
    FaceFile f;
    if (match) {
        FcChar8* file = nullptr;
        int index = 0, weight = FC_WEIGHT_REGULAR, slant = FC_SLANT_ROMAN;
        // The string belongs to the match pattern, so it is copied before the pattern is
        // destroyed.
        if (FcPatternGetString(match, FC_FILE, 0, &file) == FcResultMatch)
            f.path = (const char*)file;
        FcPatternGetInteger(match, FC_INDEX, 0, &index);
        FcPatternGetInteger(match, FC_WEIGHT, 0, &weight);
        FcPatternGetInteger(match, FC_SLANT, 0, &slant);
        f.index = index;
        // Demibold already counts as bold, which keeps such a face from being thickened a second
        // time.
        f.bold = weight >= FC_WEIGHT_DEMIBOLD;
        f.italic = slant != FC_SLANT_ROMAN;
        FcPatternDestroy(match);
    }
    FcPatternDestroy(pat);
    // Failures are stored too, so a missing family costs one search.
    cache[key] = f;
    out = f;
    return !f.path.empty();
}

// Returns a face shared by all fonts that resolve to the same file, height, smoothing and style,
// or null when neither the mapped name nor the default face can be found, or the file does not
// load.
std::shared_ptr<FontFace> OpenFace(const LOGFONT& lf) {
    bool bold = lf.lfWeight >= FW_SEMIBOLD, italic = lf.lfItalic != 0;
    bool aa = lf.lfQuality != NONANTIALIASED_QUALITY;
    FaceFile file;
    if (!FindFaceFile(MapFaceName(lf.lfFaceName), bold, italic, file) &&
        !FindFaceFile("DejaVu Sans", bold, italic, file))
        return nullptr;
    // Weak pointers let a face close when its last user goes; its entry stays and is filled again
    // by the next request.
    static std::map<std::tuple<std::string, int, LONG, bool, bool, bool>, std::weak_ptr<FontFace>> cache;
    // The faces used last stay open after their fonts are deleted: a dialog opened again (or the next
    // one, in the same face) would otherwise load the face file and render every glyph anew.
    static std::deque<std::shared_ptr<FontFace>> recent;
    // Moves the face to the front of recent and drops the ninth. A dropped face closes unless a
    // font object still holds it.
    auto keep = [](const std::shared_ptr<FontFace>& f) {
        auto at = std::find(recent.begin(), recent.end(), f);
        if (at != recent.end())
            recent.erase(at);
        recent.push_front(f);
        if (recent.size() > 8)
            recent.pop_back();
        return f;
    };
    // Keyed by file and not by face name: Arial and Verdana both map to DejaVu Sans and so share
    // one face and its glyphs.
    auto key = std::make_tuple(file.path, file.index, lf.lfHeight, aa, bold, italic);
    // The lock gives null both for an entry just created by the subscript and for a face already
    // closed; either way the face is opened below.
    if (auto f = cache[key].lock())
        return keep(f);
    auto f = std::make_shared<FontFace>();
    if (FT_New_Face(Library(), file.path.c_str(), file.index, &f->face) != 0) {
        // Keeps the destructor from handing an unopened face to FT_Done_Face.
        f->face = nullptr;
        return nullptr;
    }
    FT_Face face = f->face;
    // Heights may come from settings files: sizes are worked out wide and then held to 1..2000.
    double want = 12;
    if (lf.lfHeight < 0) {
        // A negative height is the em size itself. It is widened before negation, since the lowest
        // LONG has no positive counterpart.
        want = -(double)lf.lfHeight;
    } else if (lf.lfHeight > 0) {
        // A positive height is the cell height: ascent plus descent.
        double cell = face->ascender - face->descender;
        // Scales the cell to an em size. With 2048 units per em, ascender 1900 and descender -483,
        // the cell is 2383 units, so a height of 16 gives 16 * 2048 / 2383 = 13.75, rounded to 14
        // pixels.
        want = cell > 0 ? std::round(lf.lfHeight * (double)face->units_per_EM / cell) : lf.lfHeight;
    }
    int px = (int)std::clamp(want, 1.0, 2000.0);
    // One pixel over a positive height is tolerated: for height 16 a sum of 17 is accepted, while
    // 18 tries the next smaller size. Em heights and a size of 1 leave at once. The sum is
    // compared in long long so that adding 1 to a huge height cannot overflow.
    for (;;) {
        FT_Set_Pixel_Sizes(face, 0, (FT_UInt)px);
        // FreeType's size metrics are in 1/64 pixel, and adding 63 rounds up: 833 becomes 14
        // pixels, not 13, so no part of the face is cut off.
        f->ascent = (int)((face->size->metrics.ascender + 63) >> 6);
        f->descent = (int)((-face->size->metrics.descender + 63) >> 6);
        // The rounded ascent and descent of a face may exceed the cell asked for: a size smaller.
        if (lf.lfHeight <= 0 || px <= 1 || f->ascent + f->descent <= static_cast<long long>(lf.lfHeight) + 1)
            break;
        --px;
    }
    f->pixelSize = px;
    f->antialias = aa;
    // Styles are synthesized just where the file does not provide them itself.
    f->emboldenSynth = bold && !file.bold;
    f->obliqueSynth = italic && !file.italic;
    double scale = (double)px / face->units_per_EM;
    // Underline values are in font units and negative below the baseline. At 24 pixels and 2048
    // units per em, a position of -213 becomes 2 pixels down and a thickness of 150 becomes 2.
    f->underlinePos = std::max(1, (int)std::lround(-face->underline_position * scale));
    f->underlineThickness = std::max(1, (int)std::lround(face->underline_thickness * scale));
    cache[key] = f;
    return keep(f);
}

// Renders a character on first use and keeps it. The reference points into the face's map, so the
// caller must keep the face alive while using it.
const Glyph& GetGlyph(FontFace& f, char32_t ch) {
    auto it = f.glyphs.find(ch);
    if (it != f.glyphs.end())
        return it->second;
    // The entry is made before loading, so a glyph that fails to load or render stays cached as
    // empty with no advance and is not tried again.
    Glyph& g = f.glyphs[ch];
    FT_Face face = f.face;
    // A control character (a tab left in a text, a stray byte) takes a blank's place, never a missing-glyph box.
    FT_UInt index = FT_Get_Char_Index(face, ch < 0x20 || ch == 0x7F ? U' ' : ch);
    // The load target selects hinting for the render mode used below, so the two have to agree.
    FT_Int32 flags = f.antialias ? FT_LOAD_TARGET_NORMAL : (FT_LOAD_TARGET_MONO | FT_LOAD_MONOCHROME);
    if (FT_Load_Glyph(face, index, FT_LOAD_DEFAULT | flags) != 0)
        return g;
    FT_GlyphSlot slot = face->glyph;
    FT_Pos extra = 0;
    // Slanting and thickening work on outlines; a glyph loaded as a bitmap skips both.
    if (slot->format == FT_GLYPH_FORMAT_OUTLINE) {
        if (f.obliqueSynth) {
            // Shifts x by 0x366A / 0x10000, about 0.21, of the height above the baseline: a point
            // 10 pixels up moves about 2 to the right. The advance is left as it was.
            FT_Matrix shear{0x10000, 0x0366A, 0, 0x10000};
            FT_Outline_Transform(&slot->outline, &shear);
        }
        if (f.emboldenSynth) {
            // In 1/64 pixel: a 24th of the size but at least one pixel. Size 48 gives 128, or 2
            // pixels; size 12 would give 32 and is raised to 64.
            extra = std::max<FT_Pos>(64, f.pixelSize * 64 / 24);
            FT_Outline_Embolden(&slot->outline, extra);
        }
    }
    if (FT_Render_Glyph(slot, f.antialias ? FT_RENDER_MODE_NORMAL : FT_RENDER_MODE_MONO) != 0)
        return g;
    // The slot is reused by the next glyph loaded from this face, so the pixels are copied out.
    const FT_Bitmap& bm = slot->bitmap;
    g.width = (int)bm.width;
    g.rows = (int)bm.rows;
    g.left = slot->bitmap_left;
    g.top = slot->bitmap_top;
    // Rounds to the nearest pixel after adding the thickening: 538 + 64 + 32 is 634, which gives 9
    // pixels.
    g.advance = (int)((slot->advance.x + extra + 32) >> 6);
    g.coverage.resize((size_t)g.width * g.rows);
    for (int y = 0; y < g.rows; ++y) {
        // Rows are pitch bytes apart, which can differ from the width because of padding or
        // one-bit pixels.
        const unsigned char* row = bm.buffer + (ptrdiff_t)y * bm.pitch;
        for (int x = 0; x < g.width; ++x) {
            // One-bit rows store the leftmost pixel in the highest bit: x = 10 reads bit 5 of
            // row[1]. Set bits become full coverage, so drawing handles both modes alike.
            BYTE v = bm.pixel_mode == FT_PIXEL_MODE_MONO ? (((row[x >> 3] >> (7 - (x & 7))) & 1) ? 255 : 0) : row[x];
            g.coverage[(size_t)y * g.width + x] = v;
        }
    }
    return g;
}

LOGFONT SystemLogFont() {
    LOGFONT lf{};
    GetObject(GetStockObject(SYSTEM_FONT), sizeof lf, &lf);
    return lf;
}

} // namespace

// Opens the face of the selected font on first use and keeps it in the font object. A font that is
// missing or cannot be opened falls back to the system font's face, which may itself be null, so
// callers check.
std::shared_ptr<FontFace> DcFace(const DcObj& dc) {
    auto font = GetFont(dc.s.font);
    if (font) {
        if (!font->face)
            font->face = OpenFace(font->lf);
        if (font->face)
            return font->face;
    }
    static std::shared_ptr<FontFace> fallback = OpenFace(SystemLogFont());
    return fallback;
}

// The reference leads into the font object and holds as long as that object does, or into a static
// copy when no font is found.
const LOGFONT& DcLogFont(const DcObj& dc) {
    auto font = GetFont(dc.s.font);
    static const LOGFONT system = SystemLogFont();
    return font ? font->lf : system;
}

// NextUtf8 moves i past the character it reads; the loop has no step of its own. Offsets receives
// the starting byte of each character, so the two lists run in parallel.
std::vector<char32_t> DecodeUtf8(std::string_view s, std::vector<size_t>* offsets) {
    std::vector<char32_t> out;
    for (size_t i = 0; i < s.size();) {
        if (offsets)
            offsets->push_back(i);
        out.push_back(NextUtf8(s, i));
    }
    return out;
}

// Leaves out the extra character spacing, which callers add themselves.
int Advance(FontFace& face, char32_t ch) {
    return GetGlyph(face, ch).advance;
}

// The spacing follows each character, the last included, as in DrawGlyphs: three advances of 7
// with an extra of 2 give 27.
int MeasureText(FontFace& face, const char32_t* text, size_t count, int charExtra) {
    int w = 0;
    for (size_t i = 0; i < count; ++i)
        w += GetGlyph(face, text[i]).advance + charExtra;
    return w;
}

void FaceMetrics(FontFace& f, const LOGFONT& lf, TEXTMETRIC& tm) {
    // Fields not set below are reported as zero.
    tm = TEXTMETRIC{};
    tm.tmAscent = f.ascent;
    tm.tmDescent = f.descent;
    tm.tmHeight = f.ascent + f.descent;
    // The part of the line height beyond the em size: ascent 13 plus descent 4 at size 14 gives 3.
    tm.tmInternalLeading = std::max(0, tm.tmHeight - f.pixelSize);
    tm.tmExternalLeading = 0;
    // The advance of a lower-case x serves as the average width.
    tm.tmAveCharWidth = GetGlyph(f, U'x').advance;
    tm.tmMaxCharWidth = (LONG)((f.face->size->metrics.max_advance + 63) >> 6);
    tm.tmWeight = lf.lfWeight ? lf.lfWeight : FW_NORMAL;
    tm.tmDigitizedAspectX = tm.tmDigitizedAspectY = 96;
    tm.tmFirstChar = 0x20;
    tm.tmLastChar = 0xFF;
    tm.tmDefaultChar = '?';
    tm.tmBreakChar = ' ';
    tm.tmItalic = lf.lfItalic;
    tm.tmUnderlined = lf.lfUnderline;
    tm.tmStruckOut = lf.lfStrikeOut;
    // The low bit is set for a variable-pitch font (the platform's reversed naming).
    tm.tmPitchAndFamily = (BYTE)((FT_IS_FIXED_WIDTH(f.face) ? 0 : TMPF_FIXED_PITCH) | TMPF_VECTOR | TMPF_TRUETYPE |
                                 (lf.lfPitchAndFamily & 0xF0));
    tm.tmCharSet = lf.lfCharSet;
}

// x and y are in bitmap coordinates, with y on the baseline; clipRect is in bitmap coordinates
// too. mnemonic is the index of a character to underline, -1 for none. dx, when given, needs an
// entry for each of the count characters.
void DrawGlyphs(const Target& t, FontFace& face, const LOGFONT& lf, const char32_t* text, size_t count, LONG x, LONG y,
                COLORREF color, const RECT* clipRect, int charExtra, int mnemonic, const INT* dx) {
    Region clip = clipRect ? t.clip.Intersect(*clipRect) : t.clip;
    Canvas& c = *t.canvas;
    DWORD col = ColorToPixel(color);
    auto blend = [&](LONG px, LONG py, BYTE cov) {
        if (!cov || !clip.Contains(px, py))
            return;
        // Canvases of 8 bits or fewer are not mixed: coverage of 128 and up sets the pixel, less
        // leaves it alone.
        if (cov == 255 || c.bitCount <= 8) {
            if (cov >= 128)
                c.Put(px, py, col);
            return;
        }
        // Moves each of the three low bytes toward the text colour by cov / 255. From 200 toward 0
        // at coverage 128 the step is -100, giving 100; the differences are signed for that
        // reason.
        DWORD d = c.Get(px, py), out = 0;
        for (int k = 0; k < 3; ++k) {
            int dv = (d >> (8 * k)) & 0xFF, sv = (col >> (8 * k)) & 0xFF;
            out |= (DWORD)(dv + (sv - dv) * cov / 255) << (8 * k);
        }
        c.Put(px, py, out);
    };
    auto line = [&](LONG x0, LONG x1, LONG top, int thickness) {
        for (LONG yy = top; yy < top + thickness; ++yy)
            for (LONG xx = x0; xx < x1; ++xx)
                blend(xx, yy, 255);
    };
    LONG pen = x;
    for (size_t i = 0; i < count; ++i) {
        const Glyph& g = GetGlyph(face, text[i]);
        // Rows count downward while top counts upward: baseline 20 and top 9 put the first row at
        // 11.
        LONG gx = pen + g.left, gy = y - g.top;
        RECT box{gx, gy, gx + g.width, gy + g.rows};
        // Glyphs wholly outside the clip skip the pixel loops but still move the pen.
        if (clip.Intersects(box))
            for (int row = 0; row < g.rows; ++row)
                for (int col2 = 0; col2 < g.width; ++col2)
                    blend(gx + col2, gy + row, g.coverage[(size_t)row * g.width + col2]);
        // A dx entry replaces the advance and the extra spacing together.
        LONG next = pen + (dx ? dx[i] : g.advance + charExtra);
        if ((int)i == mnemonic && !lf.lfUnderline)
            line(pen, pen + g.advance, y + face.underlinePos, face.underlineThickness);
        pen = next;
    }
    // The pen now stands at the end of the text, so one line covers blanks and spacing without
    // gaps.
    if (lf.lfUnderline)
        line(x, pen, y + face.underlinePos, face.underlineThickness);
    if (lf.lfStrikeOut)
        line(x, pen, y - face.ascent / 3, face.underlineThickness);
}

} // namespace tlx::gdi

using namespace tlx::gdi;

// Copies the description and opens no face yet; that waits for DcFace.
HFONT CreateFontIndirect(const LOGFONT* lf) {
    if (!lf)
        return nullptr;
    auto f = std::make_shared<FontObj>();
    f->lf = *lf;
    // The name is later read as a C string, so it must end within the array.
    f->lf.lfFaceName[LF_FACESIZE - 1] = 0;
    return (HFONT)AddObject(f);
}

HFONT CreateFont(int height, int width, int escapement, int orientation, int weight, DWORD italic, DWORD underline,
                 DWORD strikeOut, DWORD charSet, DWORD outPrecision, DWORD clipPrecision, DWORD quality,
                 DWORD pitchAndFamily, LPCSTR faceName) {
    LOGFONT lf{height,
               width,
               escapement,
               orientation,
               weight,
               (BYTE)italic,
               (BYTE)underline,
               (BYTE)strikeOut,
               (BYTE)charSet,
               (BYTE)outPrecision,
               (BYTE)clipPrecision,
               (BYTE)quality,
               (BYTE)pitchAndFamily,
               {}};
    // Longer names are cut to LF_FACESIZE - 1 characters. A null name leaves the field empty,
    // which selects the default face.
    if (faceName)
        snprintf(lf.lfFaceName, LF_FACESIZE, "%s", faceName);
    return CreateFontIndirect(&lf);
}

namespace {

// A negative count means the text ends at its null character.
size_t TextLength(LPCSTR text, int count) {
    return !text ? 0 : count < 0 ? strlen(text) : (size_t)count;
}

// Places and draws one line of text the way TextOut and ExtTextOut do.
BOOL OutputText(HDC hdc, int x, int y, UINT options, const RECT* rc, LPCSTR text, size_t len, const INT* dx) {
    Target t;
    if (!MakeTarget(hdc, t))
        return FALSE;
    DcObj& dc = *t.dc;
    auto face = DcFace(dc);
    if (!face)
        return FALSE;
    const LOGFONT& lf = DcLogFont(dc);
    std::vector<char32_t> cps = DecodeUtf8(std::string_view(text ? text : "", len));
    if ((options & ETO_OPAQUE) && rc) {
        BrushObj bk;
        bk.color = dc.s.bk;
        FillRectBrush(t, t.ToBitmap(*rc), &bk, R2_COPYPEN);
    }
    // Tested after the opaque rectangle is filled, so a call without text still paints that
    // rectangle.
    if (cps.empty())
        return TRUE;
    int width = 0;
    // dx is indexed by decoded character, not by byte, as in DrawGlyphs.
    if (dx)
        for (size_t i = 0; i < cps.size(); ++i)
            width += dx[i];
    else
        width = MeasureText(*face, cps.data(), cps.size(), dc.s.charExtra);
    UINT align = dc.s.textAlign;
    // With this flag the current position replaces the coordinates passed in.
    if (align & TA_UPDATECP) {
        x = dc.s.pos.x;
        y = dc.s.pos.y;
    }
    LONG left = x;
    // TA_CENTER contains the TA_RIGHT bit, so all its bits are compared and it is tested first;
    // otherwise centred text would be placed as right-aligned. TA_BASELINE and TA_BOTTOM below are
    // related the same way.
    if ((align & TA_CENTER) == TA_CENTER)
        left = x - width / 2;
    else if (align & TA_RIGHT)
        left = x - width;
    int height = face->ascent + face->descent;
    LONG top = y;
    if ((align & TA_BASELINE) == TA_BASELINE)
        top = y - face->ascent;
    else if (align & TA_BOTTOM)
        top = y - height;
    RECT clipBmp;
    const RECT* clipRect = nullptr;
    if ((options & ETO_CLIPPED) && rc) {
        clipBmp = t.ToBitmap(*rc);
        clipRect = &clipBmp;
    }
    if (dc.s.bkMode == OPAQUE) {
        BrushObj bk;
        bk.color = dc.s.bk;
        // A copy, so that narrowing the clip for the background leaves the target used for the
        // glyphs as it is.
        Target sub = t;
        if (clipRect)
            sub.clip = t.clip.Intersect(*clipRect);
        FillRectBrush(sub, t.ToBitmap(RECT{left, top, left + width, top + height}), &bk, R2_COPYPEN);
    }
    // DrawGlyphs wants the baseline, so the ascent is added back to the top of the cell.
    POINT origin = t.ToBitmap(left, top + face->ascent);
    DrawGlyphs(t, *face, lf, cps.data(), cps.size(), origin.x, origin.y, dc.s.text, clipRect, dc.s.charExtra, -1, dx);
    // Moves the current position for left-aligned text; the TA_RIGHT bit rules out centred text as
    // well.
    if ((align & TA_UPDATECP) && !(align & TA_RIGHT))
        dc.s.pos.x = x + width;
    return TRUE;
}

} // namespace

BOOL TextOut(HDC hdc, int x, int y, LPCSTR text, int count) {
    GDI_LOCK;
    return OutputText(hdc, x, y, 0, nullptr, text, TextLength(text, count), nullptr);
}

BOOL ExtTextOut(HDC hdc, int x, int y, UINT options, const RECT* rc, LPCSTR text, UINT count, const INT* dx) {
    GDI_LOCK;
    // Null text counts as empty, so the options can still fill the rectangle.
    return OutputText(hdc, x, y, options, rc, text, text ? count : 0, dx);
}

BOOL GetTextExtentPoint32(HDC hdc, LPCSTR text, int count, LPSIZE size) {
    GDI_LOCK;
    auto dc = GetDc(hdc);
    if (!dc || !size || count < 0)
        return FALSE;
    auto face = DcFace(*dc);
    if (!face)
        return FALSE;
    std::vector<char32_t> cps = DecodeUtf8(std::string_view(text ? text : "", text ? (size_t)count : 0));
    size->cx = MeasureText(*face, cps.data(), cps.size(), dc->s.charExtra);
    size->cy = face->ascent + face->descent;
    return TRUE;
}

// Counts are in bytes of UTF-8: every byte of a character reports the extent up to the end of it.
BOOL GetTextExtentExPoint(HDC hdc, LPCSTR text, int count, int maxExtent, LPINT fit, LPINT dx, LPSIZE size) {
    GDI_LOCK;
    auto dc = GetDc(hdc);
    if (!dc || count < 0)
        return FALSE;
    auto face = DcFace(*dc);
    if (!face)
        return FALSE;
    std::vector<size_t> offsets;
    std::vector<char32_t> cps = DecodeUtf8(std::string_view(text ? text : "", text ? (size_t)count : 0), &offsets);
    int extent = 0, fitted = 0;
    // Once a character does not fit, later ones are not counted, even if negative spacing brings
    // the extent back under the limit.
    bool stopped = false;
    for (size_t i = 0; i < cps.size(); ++i) {
        extent += Advance(*face, cps[i]) + dc->s.charExtra;
        // For "aé" with advances 7 and 8, the ends are bytes 1 and 3 and dx becomes 7, 15, 15. A
        // maxExtent of 14 then fits 1 byte, so a character is not split.
        size_t end = i + 1 < cps.size() ? offsets[i + 1] : (size_t)count;
        if (!stopped && extent <= maxExtent)
            fitted = (int)end;
        else
            stopped = true;
        if (dx)
            for (size_t b = offsets[i]; b < end; ++b)
                dx[b] = extent;
    }
    if (fit)
        *fit = fitted;
    // Covers the whole text, not just the part that fits.
    if (size) {
        size->cx = extent;
        size->cy = face->ascent + face->descent;
    }
    return TRUE;
}

BOOL GetTextMetrics(HDC hdc, LPTEXTMETRIC tm) {
    GDI_LOCK;
    auto dc = GetDc(hdc);
    if (!dc || !tm)
        return FALSE;
    auto face = DcFace(*dc);
    if (!face)
        return FALSE;
    FaceMetrics(*face, DcLogFont(*dc), *tm);
    return TRUE;
}

// Reports the name the font was created with, not the face standing in for it. For "Arial", a null
// buffer returns 6, terminator included; a count of 4 stores "Ari" and returns 3, terminator
// excluded.
int GetTextFace(HDC hdc, int count, LPSTR name) {
    GDI_LOCK;
    auto dc = GetDc(hdc);
    if (!dc)
        return 0;
    const char* face = DcLogFont(*dc).lfFaceName;
    int len = (int)strlen(face);
    if (!name)
        return len + 1;
    if (count <= 0)
        return 0;
    int n = std::min(len, count - 1);
    std::memcpy(name, face, n);
    name[n] = 0;
    return n;
}
