// Drawing-object wrappers and their temporary map.
#include "platform/mfc/wnd/CGdiObject.h"

#include "platform/mfc/wnd/CDC.h"

#include <cstring>
#include <memory>
#include <unordered_map>

namespace {

// Temporary wrappers of this thread, each of the class matching its object's kind.
struct TempObjects {
    std::unordered_map<HGDIOBJ, CGdiObject*> map;
    ~TempObjects() { Clear(); }
    void Clear() {
        auto old = std::move(map);
        map.clear();
        for (auto& [h, o] : old) {
            o->m_hObject = nullptr; // never deletes the object it stands for
            delete o;
        }
    }
};
thread_local TempObjects t_objects;

CGdiObject* NewWrapper(HGDIOBJ h) {
    switch (::GetObjectType(h)) {
    case OBJ_PEN:
        return new CPen;
    case OBJ_BRUSH:
        return new CBrush;
    case OBJ_FONT:
        return new CFont;
    case OBJ_BITMAP:
        return new CBitmap;
    case OBJ_REGION:
        return new CRgn;
    default:
        return new CGdiObject;
    }
}

} // namespace

CGdiObject* CGdiObject::FromHandle(HGDIOBJ h) {
    if (!h)
        return nullptr;
    CGdiObject*& o = t_objects.map[h];
    if (!o) {
        o = NewWrapper(h);
        o->m_hObject = h;
    }
    return o;
}

void CGdiObject::DeleteTempMap() {
    t_objects.Clear();
}

BOOL CGdiObject::Attach(HGDIOBJ h) {
    if (!h)
        return FALSE;
    DeleteObject(); // a wrapper holds one object; a new one replaces (and frees) the old
    m_hObject = h;
    return TRUE;
}

HGDIOBJ CGdiObject::Detach() {
    HGDIOBJ h = m_hObject;
    m_hObject = nullptr;
    return h;
}

BOOL CGdiObject::DeleteObject() {
    if (!m_hObject)
        return FALSE;
    return ::DeleteObject(Detach());
}

BOOL CBrush::CreatePatternBrush(CBitmap* pBitmap) {
    return pBitmap && Attach(::CreatePatternBrush(*pBitmap));
}

BOOL CFont::CreatePointFont(int nPointSize, LPCSTR lpszFaceName, CDC* pDC) {
    HDC dc = pDC ? pDC->m_hDC : ::GetDC(nullptr);
    int dpi = dc ? ::GetDeviceCaps(dc, LOGPIXELSY) : 96;
    if (!pDC && dc)
        ::ReleaseDC(nullptr, dc);
    if (dpi <= 0)
        dpi = 96;
    LOGFONT lf{};
    lf.lfHeight = -((nPointSize * dpi + 360) / 720); // tenths of a point to a character height in pixels
    lf.lfWeight = FW_NORMAL;
    lf.lfCharSet = DEFAULT_CHARSET;
    if (lpszFaceName)
        strncpy(lf.lfFaceName, lpszFaceName, LF_FACESIZE - 1);
    return CreateFontIndirect(&lf);
}

BOOL CBitmap::LoadBitmap(LPCSTR lpszResourceName) {
    return Attach(::LoadBitmap(nullptr, lpszResourceName));
}

BOOL CBitmap::CreateCompatibleBitmap(CDC* pDC, int nWidth, int nHeight) {
    return pDC && Attach(::CreateCompatibleBitmap(pDC->m_hDC, nWidth, nHeight));
}
