// Wrappers of drawing objects. A wrapper owns its handle: the object is deleted with the wrapper unless
// it was detached. FromHandle gives a temporary wrapper of the right kind for any handle (deleted, without
// deleting the handle, when the application is idle or by DeleteTempMap).
#pragma once

#include "platform/gdi/Gdi.h"
#include "platform/gdi/Icon.h"
#include "platform/mfc/CObject.h"
#include "platform/user/SysColors.h"

// Wraps drawing-object handles in classes that own them, one class per kind of object over a
// common base. The creation methods call the global function of the same purpose and pass its
// result to Attach, which refuses null and otherwise frees the object held before. A failed
// creation therefore returns FALSE and leaves the earlier object in place. The destructor deletes
// what is still held, so a handle that must live longer has to be taken out with Detach. The
// static FromHandle methods return wrappers from a per-thread temporary map, which must not be
// kept past its clearing.
class CDC;

class CGdiObject : public CObject {
public:
    CGdiObject() = default;
    // Does nothing for an empty wrapper, which is how the temporary map drops its wrappers: it
    // nulls the handle first. An owning wrapper must outlive the use of its object, for example
    // while it is selected into a device context.
    ~CGdiObject() override { DeleteObject(); }
    // Two wrappers holding one handle would both delete it, so copying is ruled out.
    CGdiObject(const CGdiObject&) = delete;
    CGdiObject& operator=(const CGdiObject&) = delete;

    // Null when nothing is held. Writing it directly bypasses Attach, so the previous object is
    // not freed.
    HGDIOBJ m_hObject = nullptr;
    operator HGDIOBJ() const { return m_hObject; }
    HGDIOBJ GetSafeHandle() const { return m_hObject; }

    // Gives the same wrapper for the same handle until the map is cleared, and null for a null
    // handle.
    static CGdiObject* FromHandle(HGDIOBJ h);
    static void DeleteTempMap();
    // Deletes the held object before storing h, so h must not be the handle this wrapper already
    // holds.
    BOOL Attach(HGDIOBJ h);
    // Hands ownership to the caller and leaves the wrapper empty; DeleteObject uses it too, so the
    // handle is forgotten even when the deletion is refused.
    HGDIOBJ Detach();
    BOOL DeleteObject(); // FALSE when there is nothing to delete or the platform refuses
    // Returns the number of bytes stored, 0 on failure; the GetLog methods and GetBitmap pass that
    // result on.
    int GetObject(int nCount, LPVOID lpObject) const { return ::GetObject(m_hObject, nCount, lpObject); }
    UINT GetObjectType() const { return (UINT)::GetObjectType(m_hObject); }
    // The stock handle is held like a created one, so it too goes to DeleteObject when it is
    // replaced or the wrapper ends.
    BOOL CreateStockObject(int nIndex) { return Attach(::GetStockObject(nIndex)); }
};

class CPen : public CGdiObject {
public:
    CPen() = default;
    // A constructor cannot report failure; a null m_hObject afterwards shows that no pen was made.
    // The creating constructors of CBrush behave the same way.
    CPen(int nPenStyle, int nWidth, COLORREF crColor) { CreatePen(nPenStyle, nWidth, crColor); }
    // The downcast relies on the base having built a CPen for a handle of type OBJ_PEN; the other
    // wrapper classes depend on the same match with their own kind.
    static CPen* FromHandle(HPEN h) { return static_cast<CPen*>(CGdiObject::FromHandle(h)); }
    operator HPEN() const { return static_cast<HPEN>(m_hObject); }
    BOOL CreatePen(int nPenStyle, int nWidth, COLORREF crColor) {
        return Attach(::CreatePen(nPenStyle, nWidth, crColor));
    }
    BOOL CreatePenIndirect(LOGPEN* lpLogPen) { return Attach(::CreatePenIndirect(lpLogPen)); }
    int GetLogPen(LOGPEN* pLogPen) const { return GetObject(sizeof(LOGPEN), pLogPen); }
};

class CBrush : public CGdiObject {
public:
    CBrush() = default;
    explicit CBrush(COLORREF crColor) { CreateSolidBrush(crColor); }
    CBrush(int nIndex, COLORREF crColor) { CreateHatchBrush(nIndex, crColor); }
    static CBrush* FromHandle(HBRUSH h) { return static_cast<CBrush*>(CGdiObject::FromHandle(h)); }
    operator HBRUSH() const { return static_cast<HBRUSH>(m_hObject); }
    BOOL CreateSolidBrush(COLORREF crColor) { return Attach(::CreateSolidBrush(crColor)); }
    BOOL CreateHatchBrush(int nIndex, COLORREF crColor) { return Attach(::CreateHatchBrush(nIndex, crColor)); }
    BOOL CreatePatternBrush(class CBitmap* pBitmap);
    BOOL CreateBrushIndirect(const LOGBRUSH* lpLogBrush) { return Attach(::CreateBrushIndirect(lpLogBrush)); }
    // Makes a private brush from the colour as it is now, so the wrapper may delete it; a later
    // change of the system colour does not reach it.
    BOOL CreateSysColorBrush(int nIndex) { return Attach(::CreateSolidBrush(::GetSysColor(nIndex))); }
    int GetLogBrush(LOGBRUSH* pLogBrush) const { return GetObject(sizeof(LOGBRUSH), pLogBrush); }
};

// CreatePointFont rounds to the nearest pixel: 120 (12 points) at 96 pixels per inch gives (120 *
// 96 + 360) / 720 = 16, stored as height -16, where the minus sign asks for character height
// instead of cell height.
class CFont : public CGdiObject {
public:
    static CFont* FromHandle(HFONT h) { return static_cast<CFont*>(CGdiObject::FromHandle(h)); }
    operator HFONT() const { return static_cast<HFONT>(m_hObject); }
    BOOL CreateFontIndirect(const LOGFONT* lpLogFont) { return Attach(::CreateFontIndirect(lpLogFont)); }
    BOOL CreateFont(int nHeight, int nWidth, int nEscapement, int nOrientation, int nWeight, BYTE bItalic,
                    BYTE bUnderline, BYTE cStrikeOut, BYTE nCharSet, BYTE nOutPrecision, BYTE nClipPrecision,
                    BYTE nQuality, BYTE nPitchAndFamily, LPCSTR lpszFacename) {
        return Attach(::CreateFont(nHeight, nWidth, nEscapement, nOrientation, nWeight, bItalic, bUnderline, cStrikeOut,
                                   nCharSet, nOutPrecision, nClipPrecision, nQuality, nPitchAndFamily, lpszFacename));
    }
    // nPointSize in tenths of a point, converted with the device's (or the screen's) pixels per inch.
    BOOL CreatePointFont(int nPointSize, LPCSTR lpszFaceName, CDC* pDC = nullptr);
    int GetLogFont(LOGFONT* pLogFont) const { return GetObject(sizeof(LOGFONT), pLogFont); }
};

class CBitmap : public CGdiObject {
public:
    static CBitmap* FromHandle(HBITMAP h) { return static_cast<CBitmap*>(CGdiObject::FromHandle(h)); }
    operator HBITMAP() const { return static_cast<HBITMAP>(m_hObject); }
    BOOL LoadBitmap(LPCSTR lpszResourceName);
    // Packs the number into a pointer value, so numbered and named resources share the overload
    // above.
    BOOL LoadBitmap(UINT nIDResource) { return LoadBitmap(MAKEINTRESOURCE(nIDResource)); }
    BOOL CreateBitmap(int nWidth, int nHeight, UINT nPlanes, UINT nBitcount, const void* lpBits) {
        return Attach(::CreateBitmap(nWidth, nHeight, nPlanes, nBitcount, lpBits));
    }
    BOOL CreateBitmapIndirect(LPBITMAP lpBitmap) { return Attach(::CreateBitmapIndirect(lpBitmap)); }
    // Returns FALSE for a null pDC, without touching the bitmap already held.
    BOOL CreateCompatibleBitmap(CDC* pDC, int nWidth, int nHeight);
    int GetBitmap(BITMAP* pBitMap) const { return GetObject(sizeof(BITMAP), pBitMap); }
    DWORD GetBitmapBits(DWORD dwCount, LPVOID lpBits) const {
        return (DWORD)::GetBitmapBits(static_cast<HBITMAP>(m_hObject), (LONG)dwCount, lpBits);
    }
    DWORD SetBitmapBits(DWORD dwCount, const void* lpBits) {
        return (DWORD)::SetBitmapBits(static_cast<HBITMAP>(m_hObject), dwCount, lpBits);
    }
};

class CRgn : public CGdiObject {
public:
    static CRgn* FromHandle(HRGN h) { return static_cast<CRgn*>(CGdiObject::FromHandle(h)); }
    operator HRGN() const { return static_cast<HRGN>(m_hObject); }
    BOOL CreateRectRgn(int x1, int y1, int x2, int y2) { return Attach(::CreateRectRgn(x1, y1, x2, y2)); }
    BOOL CreateRectRgnIndirect(LPCRECT lpRect) { return Attach(::CreateRectRgnIndirect(lpRect)); }
    BOOL CreateEllipticRgn(int x1, int y1, int x2, int y2) { return Attach(::CreateEllipticRgn(x1, y1, x2, y2)); }
    BOOL CreateEllipticRgnIndirect(LPCRECT lpRect) { return Attach(::CreateEllipticRgnIndirect(lpRect)); }
    BOOL CreateRoundRectRgn(int x1, int y1, int x2, int y2, int x3, int y3) {
        return Attach(::CreateRoundRectRgn(x1, y1, x2, y2, x3, y3));
    }
    BOOL CreatePolygonRgn(LPPOINT lpPoints, int nCount, int nMode) {
        return Attach(::CreatePolygonRgn(lpPoints, nCount, nMode));
    }
    // nCount is the size of pRgnData in bytes, not a number of rectangles.
    BOOL CreateFromData(const XFORM* lpXForm, int nCount, const RGNDATA* pRgnData) {
        return Attach(::ExtCreateRegion(lpXForm, (DWORD)nCount, pRgnData));
    }
    // Writes into the region this wrapper already holds and creates none, so one of the Create
    // methods must have succeeded first. Either source may be null here, as the second is for
    // RGN_COPY.
    int CombineRgn(const CRgn* pRgn1, const CRgn* pRgn2, int nCombineMode) {
        return ::CombineRgn(*this, pRgn1 ? (HRGN)*pRgn1 : nullptr, pRgn2 ? (HRGN)*pRgn2 : nullptr, nCombineMode);
    }
    // Needs an existing region here as the destination, and a non-null source, which is
    // dereferenced unchecked.
    int CopyRgn(const CRgn* pRgnSrc) { return ::CombineRgn(*this, *pRgnSrc, nullptr, RGN_COPY); }
    BOOL EqualRgn(const CRgn* pRgn) const { return ::EqualRgn(*this, *pRgn); }
    int OffsetRgn(int x, int y) { return ::OffsetRgn(*this, x, y); }
    int OffsetRgn(POINT point) { return OffsetRgn(point.x, point.y); }
    // Changes the held region in place and keeps its handle, unlike CreateRectRgn, which replaces
    // the object.
    void SetRectRgn(int x1, int y1, int x2, int y2) { ::SetRectRgn(*this, x1, y1, x2, y2); }
    void SetRectRgn(LPCRECT lpRect) { SetRectRgn(lpRect->left, lpRect->top, lpRect->right, lpRect->bottom); }
    int GetRgnBox(LPRECT lpRect) const { return ::GetRgnBox(*this, lpRect); }
    BOOL PtInRegion(int x, int y) const { return ::PtInRegion(*this, x, y); }
    BOOL PtInRegion(POINT point) const { return PtInRegion(point.x, point.y); }
    BOOL RectInRegion(LPCRECT lpRect) const { return ::RectInRegion(*this, lpRect); }
    // Called with a null buffer it returns the size needed, so callers ask once for the size and
    // again for the data.
    int GetRegionData(LPRGNDATA lpRgnData, int nCount) const {
        return (int)::GetRegionData(*this, (DWORD)nCount, lpRgnData);
    }
};
