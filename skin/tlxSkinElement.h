// One element set of a skin: a picture per visual state, an alpha mask shared by the states, and a grey
// zone map whose levels mark clickable zones.
#pragma once

#include "foundation/xArray.h"
#include "foundation/xMap.h"
#include "platform/imaging/CxImage.h"
#include "platform/mfc/CString.h"

#include <cstdint>
#include <vector>

// A zone of the zone map: the bounding rectangle of its pixels (right and bottom exclusive, top-down)
// and its grey level.
struct tlxSkinZone {
    int32_t left = 0, top = 0, right = 0, bottom = 0;
    int32_t value = 0;
};

// What the zone window passes to DrawZone.
struct tlxZoneDrawParams {
    int32_t zone = 0;
    HDC dc = nullptr;
    int32_t state = 0;
    RECT rect{}; // the zone rectangle, element coordinates
    BYTE disabled = 0;
    CxImage* background = nullptr; // what partly transparent pixels blend with; null: the target itself
    int32_t backgroundX = 0, backgroundY = 0;
};

// What a skin picture may hold: four screens' worth of pixels; a larger one is no skin's.
long long SkinPictureLimit();
// Reads one picture of a skin (a Windows path) within that limit. A file that is present but refused
// is named in the trace with its reason and reported through `refused`.
bool ReadSkinPicture(CxImage& image, const char* path, bool* refused = nullptr);

class tlxSkinElement {
public:
    enum State { NORMAL, DOWN, OVER, DISABLED, FOCUS, SELECTED, POS, ZONES, STATE_COUNT };

    tlxSkinElement();

    // Loads the set N from folder F (Windows paths). False when the NORMAL picture cannot be read, or
    // when any picture of the set is present but refused (logged); the set is then empty.
    bool Load(const char* folder, const char* name);
    // The picture to draw for a state; null when there is none (an empty set).
    CxImage* GetImage(int state, bool disabled);
    SIZE GetSize(int state) const;
    bool Draw(HDC hdc, int state, RECT rect, bool disabled);
    bool DrawTiled(HDC hdc, int state, const RECT& rect, int dx, int dy, bool disabled);
    // Appends every zone level in the order the zones were first met.
    void GetZoneValues(xArray<int, int>& values) const;
    // The zone level under a point of the picture; 0 outside, and without zone map.
    int HitTest(POINT pt) const;
    tlxSkinZone GetZoneRect(int level);
    // The zone of that level without adding it: false when the zone map has none.
    bool FindZone(int level, tlxSkinZone& zone) const;
    void DrawZone(const tlxZoneDrawParams& params);
    bool HasZoneMap() const { return m_images[ZONES].IsValid(); }
    const char* GetStateName(int state) const { return m_stateNames[state]; }

private:
    void Empty();
    void BuildZones();
    // Reads a state's picture left for its first use.
    void ReadDeferred(int state);

    CxImage m_images[STATE_COUNT];
    // The pressed, hovered, focused and selected looks are checked when the set is loaded and read at
    // their first use: most are never shown. The file's name, the size it was checked with, the mask.
    CString m_base;
    bool m_deferred[STATE_COUNT] = {};
    SIZE m_deferredSize[STATE_COUNT] = {};
    CxImage m_mask;
    xArray<CString, const char*> m_stateNames;
    xMap<int, int, tlxSkinZone, const tlxSkinZone&> m_zones;
    std::vector<BYTE> m_levels; // the zone map's level per pixel, top-down
};
