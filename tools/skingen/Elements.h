// The element sets of the program's skin: their sizes, zones, labels and symbols, and the pictures of
// each state drawn from them.
#pragma once

#include "tools/skingen/Icons.h"

#include <string>
#include <vector>

namespace skingen {

enum class ZoneLook { Button, Tab, Display, Progress, Slider, Label };

struct ZoneLayout {
    int level;
    Box box;
    ZoneLook look;
    const char* english;
    const char* german;
    Icon icon;
};

// Text drawn into the panel itself (captions beside zones).
struct Caption {
    Box box;
    const char* english;
    const char* german;
};

struct ElementLayout {
    const char* name;
    int width, height;
    std::vector<ZoneLayout> zones;
    std::vector<Caption> captions;
    bool sliderThumb = false; // the POS picture is a slider thumb, not the filled look of progress zones
};

const std::vector<ElementLayout>& MainWindowElements();

enum DrawState { kNormal, kOver, kDown, kDisabled, kPos };

// One state picture of an element in a language (German when `german`).
void DrawElement(CxImage& img, const ElementLayout& e, DrawState state, bool german);
// The panel's alpha mask (opaque inside its rounded outline) and its grey zone map.
void DrawElementAlpha(CxImage& img, const ElementLayout& e);
void DrawElementZones(CxImage& img, const ElementLayout& e);
// The thumb of a slider element.
void DrawSliderThumb(CxImage& img);

// The palette of the look.
extern const DWORD kAccent, kText, kTextDim, kPanelTop, kPanelBottom, kPanelBorder;

} // namespace skingen
