// The fixed pictures of the skin.
#include "tools/skingen/FixedSets.h"

#include "tools/skingen/Elements.h"

#include <algorithm>
#include <cmath>

namespace skingen {

namespace {

// Paints each fixed picture and hands it to the save callback under its file name. Several
// painters reuse one image for all their states and create it again before each picture, so the
// callback has to be done with the picture when it returns. Where a set has an alpha mask, the
// mask has the same size and geometry as its pictures and is saved after them. The menu background
// stands apart: it is painted into the caller's image and not saved here.
void Background(const std::function<void(const char*, CxImage&)>& save) {
    CxImage img;
    img.Create(256, 256);
    Grain(img, Rgb(0x19, 0x1b, 0x20), 2, 7);
    save("background.bmp", img);
    CxImage fore;
    fore.Create(64, 64);
    Grain(fore, Rgb(0x8a, 0xa4, 0xc8), 2, 11);
    save("foreground.bmp", fore);
}

void ModuleLogo(const std::function<void(const char*, CxImage&)>& save) {
    CxImage front, alpha;
    front.Create(300, 200);
    Grain(front, Rgb(0x22, 0x26, 0x2e), 2, 3);
    Text(front, Box{20, 40, 280, 110}, "Talvix", kAccent, 48, 800);
    // The bytes C2 B7 are a middle dot in UTF-8. The space after each one also ends the hex
    // escape, which would otherwise swallow the "d" of "dvd" as another digit.
    Text(front, Box{20, 110, 280, 140}, "video \xC2\xB7 dvd \xC2\xB7 vcd", kText, 14, 400);
    save("module_front.bmp", front);
    alpha.Create(300, 200);
    for (int y = 0; y < 200; ++y)
        for (int x = 0; x < 300; ++x) {
            // Distance from the centre, scaled so that the ellipse touching the picture's edges is
            // at 1. The mask is fully opaque up to 0.2 and fades to nothing at 1.2: the middle of
            // the left edge, at 1, gets 0.2 * 255 = 51, and the corners, at about 1.41, get 0.
            const double d = std::hypot((x - 150) / 150.0, (y - 100) / 100.0);
            const int a = (int)std::lround(std::clamp(1.2 - d, 0.0, 1.0) * 255);
            alpha.SetPixel(x, y, Rgb(a, a, a));
        }
    alpha.GrayScale();
    save("module_alpha.bmp", alpha);
}

void Slider(const std::function<void(const char*, CxImage&)>& save) {
    CxImage img;
    // Colours and file names are paired by index, so both arrays must keep the same order and
    // length.
    const DWORD groove[] = {Rgb(0x12, 0x14, 0x18), Rgb(0x2c, 0x86, 0xdc), Rgb(0x1a, 0x1c, 0x20)};
    const char* names[] = {"slider.bmp", "slider_SELECTED.bmp", "slider_DISABLED.bmp"};
    for (int i = 0; i < 3; ++i) {
        img.Create(64, 18);
        Rect(img, Box{0, 0, 64, 18}, Rgb(0x1c, 0x1e, 0x23));
        Rect(img, Box{0, 7, 64, 11}, groove[i]);
        Rect(img, Box{0, 6, 64, 7}, Rgb(0x2b, 0x2e, 0x35));
        save(names[i], img);
    }
    img.Create(12, 18);
    // No mask is saved for the slider, so the thumb's corners are filled with the ground colour of
    // the groove pictures to blend in with them.
    Rect(img, Box{0, 0, 12, 18}, Rgb(0x1c, 0x1e, 0x23));
    RoundRect(img, Box{0, 0, 12, 18}, 4, Rgb(0x6c, 0xbc, 0xff), Rgb(0x1e, 0x6e, 0xc2), Rgb(0x9a, 0xd2, 0xff));
    save("slider_POS.bmp", img);
}

void CellButtons(const std::function<void(const char*, CxImage&)>& save) {
    // The position in this list is the cell number on the sheet, so reordering it moves symbols to
    // other cells. The loop below expects 16 entries.
    const Icon icons[] = {Icon::Plus, Icon::Minus,    Icon::Folder,   Icon::Gear, Icon::Trash, Icon::Play,
                          Icon::Stop, Icon::Menu,     Icon::Previous, Icon::Next, Icon::Disc,  Icon::Camera,
                          Icon::Film, Icon::Scissors, Icon::Render,   Icon::Check};
    // These are the same colours as in ButtonLook in Elements.cpp; change both together to keep
    // the cell buttons like the others.
    const struct {
        const char* file;
        DWORD top, bottom, border, ink;
    } states[] = {
        {"buttons.bmp", Rgb(0x34, 0x38, 0x41), Rgb(0x29, 0x2c, 0x33), Rgb(0x42, 0x47, 0x51), kText},
        {"buttons_OVER.bmp", Rgb(0x3c, 0x42, 0x4d), Rgb(0x2f, 0x34, 0x3c), kAccent, Rgb(255, 255, 255)},
        {"buttons_DOWN.bmp", Rgb(0x2c, 0x86, 0xdc), Rgb(0x1d, 0x63, 0xab), Rgb(0x6c, 0xbc, 0xff), Rgb(255, 255, 255)},
        {"buttons_DISABLED.bmp", Rgb(0x24, 0x27, 0x2c), Rgb(0x21, 0x23, 0x28), Rgb(0x2d, 0x30, 0x36), kTextDim},
    };
    CxImage img, alpha;
    for (const auto& s : states) {
        img.Create(256, 64);
        // The ground has the border's colour, so the soft corner pixels blend into it without a
        // foreign tint.
        Rect(img, Box{0, 0, 256, 64}, s.border);
        for (int i = 0; i < 16; ++i) {
            // Eight cells to a row, each 32 pixels with a margin of 1: number 10 is column 2, row
            // 1, and spans 65 to 95 across and 33 to 63 down.
            const Box cell{(i % 8) * 32 + 1, (i / 8) * 32 + 1, (i % 8) * 32 + 31, (i / 8) * 32 + 31};
            RoundRect(img, cell, 6, s.top, s.bottom, s.border);
            DrawIcon(img, icons[i], cell.left + 15, cell.top + 15, 13, s.ink);
        }
        save(s.file, img);
    }
    alpha.Create(256, 64);
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 256; ++x) {
            // Works back from the pixel to its cell: (70, 40) gives the box 65, 33, 95, 63, the
            // same as number 10 above. Margin and radius must match the drawing loop.
            const Box cell{(x / 32) * 32 + 1, (y / 32) * 32 + 1, (x / 32) * 32 + 31, (y / 32) * 32 + 31};
            const int a = (int)std::lround(RoundRectCoverage(cell, 6, x, y) * 255);
            alpha.SetPixel(x, y, Rgb(a, a, a));
        }
    alpha.GrayScale();
    save("buttons_alpha.bmp", alpha);
}

void Check(const std::function<void(const char*, CxImage&)>& save) {
    const struct {
        const char* file;
        bool ticked;
        DWORD border;
    } states[] = {{"check.bmp", false, Rgb(0x52, 0x58, 0x63)},
                  {"check_DOWN.bmp", true, Rgb(0x6c, 0xbc, 0xff)},
                  {"check_OVER.bmp", false, kAccent},
                  {"check_DISABLED.bmp", false, Rgb(0x33, 0x36, 0x3c)}};
    CxImage img;
    for (const auto& s : states) {
        img.Create(13, 13);
        // There is no mask for check boxes either, so the corners show the panel's lower colour,
        // equal to kPanelBottom.
        Rect(img, Box{0, 0, 13, 13}, Rgb(0x1f, 0x21, 0x26));
        RoundRect(img, Box{0, 0, 13, 13}, 3, s.ticked ? Rgb(0x2c, 0x86, 0xdc) : Rgb(0x14, 0x16, 0x1a),
                  s.ticked ? Rgb(0x1d, 0x63, 0xab) : Rgb(0x18, 0x1a, 0x1e), s.border);
        if (s.ticked)
            DrawIcon(img, Icon::Check, 6.5, 6.5, 9, Rgb(255, 255, 255));
        save(s.file, img);
    }
}

void Rounds(const std::function<void(const char*, CxImage&)>& save) {
    const struct {
        const char* file;
        DWORD rim, face;
    } states[] = {{"rounds.bmp", kAccent, Rgb(0x3a, 0x3f, 0x49)},
                  {"rounds_DOWN.bmp", Rgb(0x55, 0x5a, 0x63), Rgb(0x2c, 0x30, 0x37)},
                  {"rounds_DISABLED.bmp", Rgb(0x33, 0x36, 0x3c), Rgb(0x24, 0x27, 0x2c)}};
    CxImage img, alpha;
    for (const auto& s : states) {
        img.Create(48, 48);
        Rect(img, Box{0, 0, 48, 48}, Rgb(0x1f, 0x21, 0x26));
        // Painted from large to small, each disc covering the middle of the one before: this
        // leaves a rim 3 pixels wide, a dark ring of 2 and the face.
        Circle(img, 24, 24, 23, s.rim);
        Circle(img, 24, 24, 20, Rgb(0x16, 0x18, 0x1c));
        Circle(img, 24, 24, 18, s.face);
        save(s.file, img);
    }
    alpha.Create(48, 48);
    // Half a pixel wider than the rim, so the mask does not trim the rim's soft edge.
    Circle(alpha, 24, 24, 23.5, Rgb(255, 255, 255));
    alpha.GrayScale();
    save("rounds_alpha.bmp", alpha);
}

void List(const std::function<void(const char*, CxImage&)>& save) {
    CxImage img;
    img.Create(16, 20);
    Rect(img, Box{0, 0, 16, 20}, Rgb(0x33, 0x33, 0x33));
    Rect(img, Box{0, 19, 16, 20}, Rgb(0x2a, 0x2a, 0x2a));
    save("list.bmp", img);
    img.Create(16, 20);
    // The selected row has no separator line at the bottom, unlike the plain one.
    Rect(img, Box{0, 0, 16, 20}, Rgb(0x1d, 0x63, 0xab));
    save("list_SELECTED.bmp", img);
}

} // namespace

void DrawFixedSets(const std::function<void(const char*, CxImage&)>& save) {
    Background(save);
    ModuleLogo(save);
    Slider(save);
    CellButtons(save);
    Check(save);
    Rounds(save);
    List(save);
}

void DrawMenuBackground(CxImage& img) {
    constexpr int kWidth = 720, kHeight = 576;
    img.Create(kWidth, kHeight);
    const DWORD top = Rgb(0x12, 0x22, 0x4a), bottom = Rgb(0x0c, 0x4a, 0x52), light = Rgb(0x5a, 0x7c, 0xb0);
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x) {
            // The light is 1 at (160, 110) and falls to 0 on an ellipse 520 wide and 420 high to
            // each side. Squaring it softens the outer edge: at (420, 110) the glow is 0.5 and the
            // light's weight 0.45 * 0.25 = 0.1125.
            const double glow = std::clamp(1.0 - std::hypot((x - 160.0) / 520.0, (y - 110.0) / 420.0), 0.0, 1.0);
            img.SetPixel(x, y, Mix(Mix(top, bottom, double(y) / kHeight), light, 0.45 * glow * glow));
        }
}

} // namespace skingen
