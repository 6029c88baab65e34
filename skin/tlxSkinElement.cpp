// Loading an element set, its zones, and drawing its state pictures.
#include "skin/tlxSkinElement.h"

#include "foundation/DebugTrace.h"
#include "platform/imaging/PixelPatch.h"
#include "platform/user/User.h"

#include <algorithm>

namespace {

// Reads the pictures of one named set, cuts its grey map into zones, and draws whole pictures,
// tiles or single zones. The names here are both the file suffixes and the trace of the State
// enum, so their order must match it. Load reads the NORMAL picture and the mask first, because
// the other states take their transparency from that mask; some states are only checked then and
// read by GetImage when first wanted. Drawing goes through GetImage, which falls back to NORMAL
// and sets the fade. BuildZones prepares the per-pixel levels that HitTest and DrawZone index.
const char* const kStateNames[tlxSkinElement::STATE_COUNT] = {"NORMAL", "DOWN",     "OVER", "DISABLED",
                                                              "FOCUS",  "SELECTED", "POS",  "ZONES"};

} // namespace

// The 64-bit factor keeps the product from overflowing int, and a metric of 0 counts as 1. A 1920
// by 1080 screen gives 8,294,400.
long long SkinPictureLimit() {
    return 4LL * std::max(1, GetSystemMetrics(SM_CXSCREEN)) * std::max(1, GetSystemMetrics(SM_CYSCREEN));
}

namespace {
// A picture that did not load: named in the trace when it was there but refused.
void NoteUnread(const CxImage& image, const char* path, bool* refused) {
    // A missing file is normal, as most pictures of a set are optional, so it leaves the flag
    // alone. The flag is only ever raised, which lets Load collect the result of many reads in one
    // variable.
    if (image.WasMissing())
        return;
    DbgWrite(DBG_ERROR, 0, "Skin picture %s refused: %s", path, image.GetLastError().c_str());
    if (refused)
        *refused = true;
}

// DISABLED must stay out of this list: GetImage tests whether that picture is valid before it
// looks at the deferred flags. ZONES must too, since BuildZones needs its pixels at load.
bool ShownOnlyOnUse(int state) {
    return state == tlxSkinElement::DOWN || state == tlxSkinElement::OVER || state == tlxSkinElement::FOCUS ||
           state == tlxSkinElement::SELECTED;
}
} // namespace

bool ReadSkinPicture(CxImage& image, const char* path, bool* refused) {
    if (image.Load(path, SkinPictureLimit()))
        return true;
    NoteUnread(image, path, refused);
    return false;
}

tlxSkinElement::tlxSkinElement() {
    for (const char* name : kStateNames)
        m_stateNames.Add(name);
}

void tlxSkinElement::Empty() {
    for (CxImage& image : m_images)
        image.Destroy();
    m_mask.Destroy();
    std::fill(std::begin(m_deferred), std::end(m_deferred), false);
    m_zones.RemoveAll();
    m_levels.clear();
}

bool tlxSkinElement::Load(const char* folder, const char* name) {
    Empty();
    m_base = CString(folder) + "\\" + name;
    bool refused = false;
    if (!ReadSkinPicture(m_images[NORMAL], m_base + ".bmp", &refused))
        return false;
    CxImage& mask = m_mask;
    // A mask that is not grey counts as no mask. It is destroyed below because ReadDeferred later
    // takes a valid m_mask as the sign that the set has one.
    const bool haveMask = ReadSkinPicture(mask, m_base + "_alpha.bmp", &refused) && mask.IsGrayScale();
    if (haveMask)
        m_images[NORMAL].AlphaFromMask(mask);
    else
        mask.Destroy();
    for (int s = DOWN; s < STATE_COUNT; ++s) {
        CxImage& image = m_images[s];
        const CString path = m_base + "_" + kStateNames[s] + ".bmp";
        // Checked now as it would be read, so that a refused picture still refuses the set.
        if (ShownOnlyOnUse(s)) {
            const tlx::imaging::BmpCheck check = image.Check(path, m_deferredSize[s], SkinPictureLimit());
            if (check == tlx::imaging::BmpCheck::Decodable) {
                m_deferred[s] = true;
                continue;
            }
            if (check == tlx::imaging::BmpCheck::Refused) {
                NoteUnread(image, path, &refused);
                continue;
            }
        }
        if (!ReadSkinPicture(image, path, &refused))
            continue;
        // The shared mask is not applied to the zone map, whose pixels are levels and not a
        // picture to show.
        if (s == ZONES) {
            // A colour zone map is converted in memory only; the skin folder is never written.
            if (!image.IsGrayScale())
                image.GrayScale();
        } else if (haveMask) {
            image.AlphaFromMask(mask);
        }
    }
    if (refused) {
        Empty();
        return false;
    }
    if (HasZoneMap())
        BuildZones();
    return true;
}

void tlxSkinElement::BuildZones() {
    const CxImage& map = m_images[ZONES];
    const int w = map.GetWidth(), h = map.GetHeight();
    // Each pixel's zone level, worked out once: drawing a zone and hit-testing read it per pixel.
    m_levels.resize((size_t)w * h);
    tlxSkinZone bounds[256];
    int order[256], count = 0;
    bool seen[256] = {};
    // Rows are walked from the bottom up, and that decides the order in which zones are first met
    // and added to m_zones. A first run of level 5 over x 0 to 2 in row 9 gives left 0, top 9,
    // right 3, bottom 10; a run over x 2 to 5 in row 8 widens it to 0, 8, 6, 10.
    for (int y = h - 1; y >= 0; --y) {
        const DWORD* row = map.Row(y);
        BYTE* levels = m_levels.data() + (size_t)y * w;
        // The map is grey, so a pixel's level is its low byte; a run of one level widens its zone once.
        for (int x = 0; x < w;) {
            const int level = row[x] & 0xFF;
            const int start = x;
            while (x < w && (int)(row[x] & 0xFF) == level)
                levels[x++] = (BYTE)level;
            tlxSkinZone& z = bounds[level];
            if (!seen[level]) {
                seen[level] = true;
                order[count++] = level;
                z = tlxSkinZone{start, y, x, y + 1, level};
                continue;
            }
            z.left = std::min(z.left, start);
            z.top = std::min(z.top, y);
            z.right = std::max(z.right, x);
            z.bottom = std::max(z.bottom, y + 1);
        }
    }
    for (int i = 0; i < count; ++i)
        m_zones[order[i]] = bounds[order[i]];
}

void tlxSkinElement::ReadDeferred(int state) {
    // Cleared before the read, so a picture that fails is not tried again at every draw.
    m_deferred[state] = false;
    CxImage& image = m_images[state];
    // Changed since it was checked, it is not shown: the state looks as NORMAL does.
    if (!ReadSkinPicture(image, m_base + "_" + kStateNames[state] + ".bmp") ||
        image.GetWidth() != m_deferredSize[state].cx || image.GetHeight() != m_deferredSize[state].cy) {
        image.Destroy();
        return;
    }
    if (m_mask.IsValid())
        image.AlphaFromMask(m_mask);
}

CxImage* tlxSkinElement::GetImage(int state, bool disabled) {
    if (state < 0 || state >= STATE_COUNT)
        state = NORMAL;
    CxImage* image = nullptr;
    if (disabled && m_images[DISABLED].IsValid()) {
        // A picture drawn for the disabled look is shown as it is, never faded again.
        m_images[DISABLED].SetGlobalAlpha(255);
        return &m_images[DISABLED];
    }
    if (m_deferred[state])
        ReadDeferred(state);
    if (m_images[state].IsValid())
        image = &m_images[state];
    else if (m_images[NORMAL].IsValid())
        image = &m_images[NORMAL];
    // The fade is stored in the picture, which enabled and disabled drawing share, so it is set
    // anew on each call. Use the returned picture before asking for the same one with the other
    // setting.
    if (image)
        image->SetGlobalAlpha(disabled ? 100 : 255);
    return image;
}

SIZE tlxSkinElement::GetSize(int state) const {
    if (state < 0 || state >= STATE_COUNT)
        return SIZE{0, 0};
    // Answers from the size noted at load, so asking for a size does not force the picture to be
    // read.
    if (m_deferred[state])
        return m_deferredSize[state];
    return SIZE{m_images[state].GetWidth(), m_images[state].GetHeight()};
}

bool tlxSkinElement::Draw(HDC hdc, int state, RECT rect, bool disabled) {
    CxImage* image = GetImage(state, disabled);
    if (!image)
        return false;
    // The rectangle is cut to the picture's size and never enlarged: 100 by 20 with a picture of
    // 60 by 30 becomes 60 by 20.
    rect.right = std::min(rect.right, rect.left + image->GetWidth());
    rect.bottom = std::min(rect.bottom, rect.top + image->GetHeight());
    return image->Draw(hdc, rect);
}

bool tlxSkinElement::DrawTiled(HDC hdc, int state, const RECT& rect, int dx, int dy, bool disabled) {
    CxImage* image = GetImage(state, disabled);
    return image && image->Tile(hdc, rect, dx, dy);
}

void tlxSkinElement::GetZoneValues(xArray<int, int>& values) const {
    auto& zones = const_cast<xMap<int, int, tlxSkinZone, const tlxSkinZone&>&>(m_zones);
    for (int i = 0; i < zones.GetCount(); ++i)
        values.Add(zones.GetKeyAt(i));
}

int tlxSkinElement::HitTest(POINT pt) const {
    const CxImage& map = m_images[ZONES];
    if (!map.IsValid() || pt.x < 0 || pt.y < 0 || pt.x >= map.GetWidth() || pt.y >= map.GetHeight())
        return 0;
    // The bounds test above keeps this index inside m_levels. A pixel of level 0 gives 0 as well,
    // just like a point outside the map.
    return m_levels[(size_t)pt.y * map.GetWidth() + pt.x];
}

tlxSkinZone tlxSkinElement::GetZoneRect(int level) {
    // Indexing adds an empty zone for a level the map lacks, and GetZoneValues would then list it;
    // FindZone only looks.
    return m_zones[level];
}

bool tlxSkinElement::FindZone(int level, tlxSkinZone& zone) const {
    auto& zones = const_cast<xMap<int, int, tlxSkinZone, const tlxSkinZone&>&>(m_zones);
    const tlxSkinZone* found = zones.Find(level);
    if (found)
        zone = *found;
    return found != nullptr;
}

void tlxSkinElement::DrawZone(const tlxZoneDrawParams& p) {
    const CxImage& map = m_images[ZONES];
    CxImage* source = GetImage(p.state, p.disabled != 0);
    if (!map.IsValid() || !source)
        return;
    // Only pixels that lie in the zone map and in the source picture are touched.
    RECT area{std::max<LONG>(p.rect.left, 0), std::max<LONG>(p.rect.top, 0),
              std::min<LONG>({p.rect.right, map.GetWidth(), source->GetWidth()}),
              std::min<LONG>({p.rect.bottom, map.GetHeight(), source->GetHeight()})};
    if (area.left >= area.right || area.top >= area.bottom)
        return;
    PixelPatch patch(p.dc, area);
    if (!patch.IsValid())
        return;
    const CxImage* back = p.background && p.background->IsValid() ? p.background : nullptr;
    const bool planeAlpha = source->HasAlpha();
    // The added 1 makes a global alpha of 255 leave the pixel's alpha as it is: 200 * 256 / 256 =
    // 200. Faded to 100, the same pixel gets 200 * 101 / 256 = 78.
    const int alphaFactor = source->GetGlobalAlpha() + 1;
    const int mapWidth = map.GetWidth();
    for (int y = area.top; y < area.bottom; ++y) {
        const BYTE* levels = m_levels.data() + (size_t)y * mapWidth;
        const DWORD* from = source->Row(y);
        const int by = y + p.backgroundY;
        // Where the shifted position falls outside the background picture, the pixel blends with
        // what the target already holds.
        const DWORD* backRow = back && by >= 0 && by < back->GetHeight() ? back->Row(by) : nullptr;
        for (int x = area.left; x < area.right; ++x) {
            if (levels[x] != p.zone)
                continue;
            const int alpha = planeAlpha ? source->GetAlpha(x, y) * alphaFactor / 256 : 255;
            if (alpha == 0)
                continue;
            DWORD& target = patch.At(x, y);
            DWORD under = target;
            const int bx = x + p.backgroundX;
            if (backRow && bx >= 0 && bx < back->GetWidth())
                under = backRow[bx] & 0xFFFFFF;
            target = BlendPixel(from[x] & 0xFFFFFF, under, alpha);
        }
    }
    patch.Commit();
}
