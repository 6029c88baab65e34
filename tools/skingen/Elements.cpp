// Drawing the state pictures, alpha masks and zone maps of the element sets.
#include "tools/skingen/Elements.h"

#include <algorithm>

namespace skingen {

// Paints one element set at a time from its ElementLayout into an image that each drawing function
// creates anew. The state picture is built from back to front: panel, captions, then the zones,
// each handed to the painter for its look. Buttons and tabs share one table of colours per state.
// The alpha mask repeats the panel's size and corner radius, and the zone map fills the same zone
// boxes with their levels, so the three pictures of a set match pixel for pixel.
const DWORD kAccent = Rgb(0x3a, 0xa0, 0xff);
const DWORD kText = Rgb(0xd8, 0xdc, 0xe2);
const DWORD kTextDim = Rgb(0x62, 0x67, 0x70);
const DWORD kPanelTop = Rgb(0x27, 0x2a, 0x31);
const DWORD kPanelBottom = Rgb(0x1f, 0x21, 0x26);
const DWORD kPanelBorder = Rgb(0x36, 0x3a, 0x43);

namespace {

struct Look {
    DWORD top, bottom, border, text;
};

Look ButtonLook(DrawState s) {
    switch (s) {
    case kOver:
        return {Rgb(0x3c, 0x42, 0x4d), Rgb(0x2f, 0x34, 0x3c), kAccent, Rgb(255, 255, 255)};
    case kDown:
        return {Rgb(0x2c, 0x86, 0xdc), Rgb(0x1d, 0x63, 0xab), Rgb(0x6c, 0xbc, 0xff), Rgb(255, 255, 255)};
    case kDisabled:
        return {Rgb(0x24, 0x27, 0x2c), Rgb(0x21, 0x23, 0x28), Rgb(0x2d, 0x30, 0x36), kTextDim};
    default:
        return {Rgb(0x34, 0x38, 0x41), Rgb(0x29, 0x2c, 0x33), Rgb(0x42, 0x47, 0x51), kText};
    }
}

// Three cases: a symbol alone is centred, a symbol with a label stands to its left, and a label
// alone fills the zone. An empty label counts as none. The symbol is 45% of the height but at most
// 14: a 28-pixel zone gives 12.6, a 34-pixel zone 14.
void DrawButton(CxImage& img, const ZoneLayout& z, DrawState s, bool german) {
    const Look l = ButtonLook(s);
    RoundRect(img, z.box, 5, l.top, l.bottom, l.border);
    const char* label = german ? z.german : z.english;
    const bool hasLabel = label && *label;
    const int h = z.box.Height();
    const double iconSize = std::min(h * 0.45, 14.0);
    if (z.icon != Icon::None && !hasLabel) {
        DrawIcon(img, z.icon, (z.box.left + z.box.right) / 2.0, (z.box.top + z.box.bottom) / 2.0, iconSize, l.text);
    } else if (z.icon != Icon::None) {
        // For a zone 34 high that starts at x = 6, the symbol is centred at 6 + 8 + 7 = 21 and the
        // text starts at 6 + 14 + 12 = 32, clear of it.
        DrawIcon(img, z.icon, z.box.left + 8 + iconSize / 2, (z.box.top + z.box.bottom) / 2.0, iconSize * 0.85, l.text);
        Text(img, Box{z.box.left + (int)iconSize + 12, z.box.top, z.box.right - 4, z.box.bottom}, label, l.text, 12,
             600, DT_LEFT | DT_VCENTER | DT_SINGLELINE);
    } else if (hasLabel) {
        Text(img, z.box, label, l.text, 12, 700);
    }
}

void DrawTab(CxImage& img, const ZoneLayout& z, DrawState s, bool german) {
    const Look l = ButtonLook(s);
    const DWORD top = s == kDown ? Rgb(0x30, 0x35, 0x3e) : s == kOver ? Rgb(0x2e, 0x32, 0x3a) : Rgb(0x22, 0x25, 0x2a);
    // The shape is 6 pixels taller than the zone, the same as its radius, so the lower corners
    // round off below the zone and the tab's sides run straight down to its edge.
    RoundRect(img, Box{z.box.left, z.box.top, z.box.right, z.box.bottom + 6}, 6, top, kPanelTop,
              s == kNormal     ? kPanelBorder
              : s == kDisabled ? Rgb(0x2d, 0x30, 0x36)
                               : Mix(kPanelBorder, kAccent, 0.5));
    if (s == kDown || s == kOver)
        Rect(img, Box{z.box.left + 8, z.box.bottom - 3, z.box.right - 8, z.box.bottom - 1},
             s == kDown ? kAccent : Mix(kAccent, top, 0.5));
    DrawIcon(img, z.icon, z.box.left + 16, (z.box.top + z.box.bottom) / 2.0, 11, s == kDown ? kAccent : l.text);
    Text(img, Box{z.box.left + 26, z.box.top, z.box.right - 4, z.box.bottom}, german ? z.german : z.english,
         s == kNormal ? Mix(kText, top, 0.25) : l.text, 12, 700);
}

void DrawDisplay(CxImage& img, const ZoneLayout& z) {
    RoundRect(img, z.box, 3, Rgb(0x12, 0x14, 0x18), Rgb(0x16, 0x18, 0x1c), Rgb(0x2b, 0x2e, 0x35));
}

void DrawProgress(CxImage& img, const ZoneLayout& z, DrawState s) {
    // Only the POS picture shows the filled bar; every other state shows the empty trough.
    if (s == kPos)
        RoundRect(img, z.box, 3, Rgb(0x59, 0xb4, 0xff), Rgb(0x1e, 0x6e, 0xc2), Rgb(0x6c, 0xbc, 0xff));
    else
        RoundRect(img, z.box, 3, Rgb(0x12, 0x14, 0x18), Rgb(0x17, 0x19, 0x1e), Rgb(0x2b, 0x2e, 0x35));
}

void DrawSliderGroove(CxImage& img, const ZoneLayout& z, DrawState s) {
    // The groove is 6 pixels high whatever the zone's height: a zone from 58 to 80 has its middle
    // at 69 and the groove from 66 to 72.
    const int mid = (z.box.top + z.box.bottom) / 2;
    RoundRect(img, Box{z.box.left, mid - 3, z.box.right, mid + 3}, 3, Rgb(0x12, 0x14, 0x18), Rgb(0x17, 0x19, 0x1e),
              s == kOver || s == kDown ? Mix(kPanelBorder, kAccent, 0.6) : Rgb(0x2b, 0x2e, 0x35));
}

} // namespace

void DrawElement(CxImage& img, const ElementLayout& e, DrawState state, bool german) {
    img.Create(e.width, e.height);
    Rect(img, Box{0, 0, e.width, e.height}, kPanelBorder); // what the alpha mask's soft corners blend from
    RoundRect(img, Box{0, 0, e.width, e.height}, 8, kPanelTop, kPanelBottom, kPanelBorder);
    for (const Caption& c : e.captions)
        Text(img, c.box, german ? c.german : c.english, state == kDisabled ? kTextDim : Mix(kText, kPanelTop, 0.3), 11,
             600, DT_RIGHT | DT_VCENTER | DT_SINGLELINE);
    for (const ZoneLayout& z : e.zones) {
        switch (z.look) {
        case ZoneLook::Button:
            DrawButton(img, z, state == kPos ? kNormal : state, german);
            break;
        case ZoneLook::Tab:
            // POS has no look of its own for tabs. Passed on unchanged it would fail the kNormal
            // tests in DrawTab and get the tinted border and the undimmed text.
            DrawTab(img, z, state == kPos ? kNormal : state, german);
            break;
        case ZoneLook::Display:
            DrawDisplay(img, z);
            break;
        case ZoneLook::Progress:
            DrawProgress(img, z, state);
            break;
        case ZoneLook::Slider:
            DrawSliderGroove(img, z, state);
            break;
        // Nothing is painted, but the zone still appears in the zone map.
        case ZoneLook::Label:
            break;
        }
    }
}

void DrawElementAlpha(CxImage& img, const ElementLayout& e) {
    img.Create(e.width, e.height);
    const Box all{0, 0, e.width, e.height};
    for (int y = 0; y < e.height; ++y)
        for (int x = 0; x < e.width; ++x) {
            // The radius must stay equal to the panel's in DrawElement, or the mask cuts into the
            // border or leaves a fringe. Adding 0.5 rounds to nearest: a coverage of 0.5 gives
            // 128.
            const int a = (int)(RoundRectCoverage(all, 8, x, y) * 255 + 0.5);
            img.SetPixel(x, y, Rgb(a, a, a));
        }
    img.GrayScale();
}

void DrawElementZones(CxImage& img, const ElementLayout& e) {
    img.Create(e.width, e.height);
    // Where boxes overlap, the later zone in the list wins.
    for (const ZoneLayout& z : e.zones)
        Rect(img, z.box, Rgb(z.level, z.level, z.level));
    img.GrayScale();
}

void DrawSliderThumb(CxImage& img) {
    img.Create(12, 20);
    RoundRect(img, Box{0, 0, 12, 20}, 4, Rgb(0x6c, 0xbc, 0xff), Rgb(0x1e, 0x6e, 0xc2), Rgb(0x9a, 0xd2, 0xff));
    // The light grip line is 2 pixels wide and centred: 5 pixels remain on either side of it.
    Rect(img, Box{5, 5, 7, 15}, Rgb(0xe8, 0xf4, 0xff));
}

} // namespace skingen
