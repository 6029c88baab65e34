// The button symbols, built from polygons, circles and bars.
#include "tools/skingen/Icons.h"

#include <cmath>

namespace skingen {

namespace {

// Builds each symbol from a few filled shapes placed around a centre, with offsets given as
// fractions of half the size, so that one description serves every size. Shapes are painted in
// order and later ones cover earlier ones, which several symbols depend on. Holes are not
// transparent: they are painted in a darker mix of the symbol's colour. The image must have been
// created beforehand, and Icon::None leaves it unchanged.
void Bar(CxImage& img, double x0, double y0, double x1, double y1, DWORD c) {
    Polygon(img, {{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}}, c);
}

// The tip lies a full h from cx but the base only 0.8 h, so the shape is 0.9 s wide and s high:
// with s = 10 and cx = 0, pointing right, it runs from x = -4 to 5.
void Triangle(CxImage& img, double cx, double cy, double s, bool right, DWORD c) {
    const double h = s / 2;
    if (right)
        Polygon(img, {{cx - h * 0.8, cy - h}, {cx + h, cy}, {cx - h * 0.8, cy + h}}, c);
    else
        Polygon(img, {{cx + h * 0.8, cy - h}, {cx - h, cy}, {cx + h * 0.8, cy + h}}, c);
}

// A small box that opens into a cone of full height. It ends at 0.1 h right of cx, which leaves
// the right side free for the waves or the stroke.
void Speaker(CxImage& img, double cx, double cy, double s, DWORD c) {
    const double h = s / 2;
    Polygon(img,
            {{cx - h, cy - h * 0.35},
             {cx - h * 0.45, cy - h * 0.35},
             {cx + h * 0.1, cy - h},
             {cx + h * 0.1, cy + h},
             {cx - h * 0.45, cy + h * 0.35},
             {cx - h, cy + h * 0.35}},
            c);
}

} // namespace

void DrawIcon(CxImage& img, Icon icon, double cx, double cy, double s, DWORD c) {
    const double h = s / 2;
    switch (icon) {
    case Icon::None:
        break;
    case Icon::Play:
        // The triangle's centre of gravity lies 0.2 h left of cx, as the base is the heavy side;
        // the shift halves that.
        Triangle(img, cx + h * 0.1, cy, s, true, c);
        break;
    case Icon::Pause:
        Bar(img, cx - h * 0.7, cy - h, cx - h * 0.15, cy + h, c);
        Bar(img, cx + h * 0.15, cy - h, cx + h * 0.7, cy + h, c);
        break;
    case Icon::Stop:
        Bar(img, cx - h * 0.8, cy - h * 0.8, cx + h * 0.8, cy + h * 0.8, c);
        break;
    case Icon::Previous:
        Bar(img, cx - h, cy - h, cx - h * 0.7, cy + h, c);
        // The tip reaches 0.1 h - 0.9 h = -0.8 h and so runs into the bar, which ends at -0.7 h:
        // the two read as one symbol.
        Triangle(img, cx + h * 0.1, cy, s * 0.9, false, c);
        break;
    case Icon::Next:
        Bar(img, cx + h * 0.7, cy - h, cx + h, cy + h, c);
        Triangle(img, cx - h * 0.1, cy, s * 0.9, true, c);
        break;
    case Icon::Rewind:
        // The pair overlaps in the middle and is wider than s: it reaches from -1.25 h to 1.09 h.
        // Leave room for that in narrow zones.
        Triangle(img, cx - h * 0.45, cy, s * 0.8, false, c);
        Triangle(img, cx + h * 0.45, cy, s * 0.8, false, c);
        break;
    case Icon::Forward:
        Triangle(img, cx - h * 0.45, cy, s * 0.8, true, c);
        Triangle(img, cx + h * 0.45, cy, s * 0.8, true, c);
        break;
    case Icon::Plus:
        Bar(img, cx - h, cy - h * 0.15, cx + h, cy + h * 0.15, c);
        Bar(img, cx - h * 0.15, cy - h, cx + h * 0.15, cy + h, c);
        break;
    case Icon::Minus:
        Bar(img, cx - h, cy - h * 0.15, cx + h, cy + h * 0.15, c);
        break;
    case Icon::Folder:
        Polygon(img,
                {{cx - h, cy - h * 0.7},
                 {cx - h * 0.2, cy - h * 0.7},
                 {cx, cy - h * 0.45},
                 {cx + h, cy - h * 0.45},
                 {cx + h, cy + h * 0.75},
                 {cx - h, cy + h * 0.75}},
                c);
        break;
    case Icon::Disc:
        Circle(img, cx, cy, h, c);
        // The hub has to follow the disc, which would cover it.
        Circle(img, cx, cy, h * 0.25, Mix(c, 0, 0.7));
        break;
    case Icon::Camera:
        Bar(img, cx - h, cy - h * 0.55, cx + h * 0.35, cy + h * 0.55, c);
        Polygon(img,
                {{cx + h * 0.35, cy - h * 0.1},
                 {cx + h, cy - h * 0.55},
                 {cx + h, cy + h * 0.55},
                 {cx + h * 0.35, cy + h * 0.1}},
                c);
        break;
    case Icon::Film:
        Bar(img, cx - h * 0.8, cy - h, cx + h * 0.8, cy + h, c);
        // Five holes down each edge, 0.38 h apart. The outermost end at 0.76 h + 0.1 h = 0.86 h,
        // inside the strip.
        for (int i = -2; i <= 2; ++i) {
            Bar(img, cx - h * 0.7, cy + i * h * 0.38 - h * 0.1, cx - h * 0.5, cy + i * h * 0.38 + h * 0.1,
                Mix(c, 0, 0.7));
            Bar(img, cx + h * 0.5, cy + i * h * 0.38 - h * 0.1, cx + h * 0.7, cy + i * h * 0.38 + h * 0.1,
                Mix(c, 0, 0.7));
        }
        break;
    case Icon::Scissors:
        Circle(img, cx - h * 0.45, cy + h * 0.55, h * 0.38, c);
        Circle(img, cx + h * 0.45, cy + h * 0.55, h * 0.38, c);
        // The two blades mirror each other about cx and cross above the handles, so a change to
        // one needs the opposite sign in the other.
        Polygon(img,
                {{cx - h * 0.55, cy + h * 0.3},
                 {cx + h * 0.5, cy - h},
                 {cx + h * 0.7, cy - h * 0.9},
                 {cx - h * 0.3, cy + h * 0.45}},
                c);
        Polygon(img,
                {{cx + h * 0.55, cy + h * 0.3},
                 {cx - h * 0.5, cy - h},
                 {cx - h * 0.7, cy - h * 0.9},
                 {cx + h * 0.3, cy + h * 0.45}},
                c);
        break;
    case Icon::Gear:
        for (int i = 0; i < 8; ++i) {
            // One tooth every 45 degrees. (ca, sa) points outwards and (-sa, ca) sideways, so each
            // corner is a distance out plus a half width across. For i = 0 the tooth runs from 0.5
            // h to h and narrows from 0.18 h to 0.15 h on either side.
            const double a = i * 3.14159265 / 4, ca = std::cos(a), sa = std::sin(a);
            Polygon(img,
                    {{cx + ca * h * 0.5 - sa * h * 0.18, cy + sa * h * 0.5 + ca * h * 0.18},
                     {cx + ca * h - sa * h * 0.15, cy + sa * h + ca * h * 0.15},
                     {cx + ca * h + sa * h * 0.15, cy + sa * h - ca * h * 0.15},
                     {cx + ca * h * 0.5 + sa * h * 0.18, cy + sa * h * 0.5 - ca * h * 0.18}},
                    c);
        }
        // The body covers the teeth's inner ends, which start at 0.5 h, and joins them into one
        // wheel; the hub comes last.
        Circle(img, cx, cy, h * 0.65, c);
        Circle(img, cx, cy, h * 0.25, Mix(c, 0, 0.7));
        break;
    case Icon::Speaker:
        // Scaled and shifted, the speaker spans -h to -0.12 h, and the two bars stand for its
        // waves.
        Speaker(img, cx - h * 0.2, cy, s * 0.8, c);
        Bar(img, cx + h * 0.45, cy - h * 0.4, cx + h * 0.6, cy + h * 0.4, c);
        Bar(img, cx + h * 0.8, cy - h * 0.7, cx + h * 0.95, cy + h * 0.7, c);
        break;
    case Icon::Mute:
        // Same place and size as in Speaker, so the symbol does not jump when one replaces the
        // other.
        Speaker(img, cx - h * 0.2, cy, s * 0.8, c);
        Polygon(img,
                {{cx + h * 0.3, cy - h * 0.5},
                 {cx + h * 0.45, cy - h * 0.65},
                 {cx + h, cy + h * 0.5},
                 {cx + h * 0.85, cy + h * 0.65}},
                c);
        break;
    case Icon::MarkIn:
        Bar(img, cx - h * 0.6, cy - h, cx - h * 0.3, cy + h, c);
        Bar(img, cx - h * 0.6, cy - h, cx + h * 0.3, cy - h * 0.7, c);
        Bar(img, cx - h * 0.6, cy + h * 0.7, cx + h * 0.3, cy + h, c);
        break;
    case Icon::MarkOut:
        Bar(img, cx + h * 0.3, cy - h, cx + h * 0.6, cy + h, c);
        Bar(img, cx - h * 0.3, cy - h, cx + h * 0.6, cy - h * 0.7, c);
        Bar(img, cx - h * 0.3, cy + h * 0.7, cx + h * 0.6, cy + h, c);
        break;
    case Icon::Render:
        Bar(img, cx - h, cy - h * 0.7, cx + h * 0.2, cy + h * 0.7, c);
        // The arrow starts inside the block and its tip reaches 1.25 h, beyond the nominal size.
        Triangle(img, cx + h * 0.55, cy, s * 0.7, true, c);
        break;
    case Icon::Trash:
        // A gap of 0.15 h parts the lid from the can, about one pixel at size 14.
        Bar(img, cx - h * 0.8, cy - h * 0.8, cx + h * 0.8, cy - h * 0.55, c);
        Polygon(img,
                {{cx - h * 0.65, cy - h * 0.4},
                 {cx + h * 0.65, cy - h * 0.4},
                 {cx + h * 0.5, cy + h},
                 {cx - h * 0.5, cy + h}},
                c);
        break;
    case Icon::Menu:
        for (int i = -1; i <= 1; ++i)
            Bar(img, cx - h, cy + i * h * 0.6 - h * 0.13, cx + h, cy + i * h * 0.6 + h * 0.13, c);
        break;
    case Icon::Reset:
        Circle(img, cx, cy, h * 0.9, c);
        Circle(img, cx, cy, h * 0.6, Mix(c, 0, 0.75));
        // Last, because the arrow reaches down to -0.3 h and the dark inner disc would cover its
        // lower part.
        Triangle(img, cx, cy - h * 0.75, s * 0.45, true, c);
        break;
    case Icon::Check:
        // One outline for both strokes: the points at -0.2 h are the inner and outer sides of the
        // bend.
        Polygon(img,
                {{cx - h, cy},
                 {cx - h * 0.6, cy - h * 0.4},
                 {cx - h * 0.2, cy + h * 0.1},
                 {cx + h * 0.7, cy - h * 0.8},
                 {cx + h, cy - h * 0.4},
                 {cx - h * 0.2, cy + h * 0.8}},
                c);
        break;
    }
}

} // namespace skingen
