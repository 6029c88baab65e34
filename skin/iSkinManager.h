// The skin engine as the rest of the program sees it. GetSkinManager gives the real manager when the
// skins folder holds at least one skin, else the null skin, whose operations do nothing.
#pragma once

#include "foundation/xArray.h"
#include "platform/mfc/CString.h"
#include "platform/mfc/wnd/AfxWin.h"
#include "skin/iZoneWnd.h"

class xListCtrl;

// The dial slider's set-up (CreateRoundSlider).
struct tlxRoundSliderParams {
    HWND window = nullptr;
    int32_t minimum = 0, maximum = 0;
    int32_t dialRadius = 0, knobRadius = 0;
    int32_t zeroAngle = 0, angleRange = 360;
    int32_t clickCommand = 0;
};

class iSkinListener {
public:
    virtual void OnSkinChanged(const char* skinName) = 0;

protected:
    ~iSkinListener() = default;
};

class iSkinManager {
public:
    virtual void CreateRoundSlider(tlxRoundSliderParams params) = 0;
    virtual void Reserved1(DWORD value) = 0;
    virtual int OnCmdMsg(CCmdTarget* target, UINT id, int code, void* extra, AFX_CMDHANDLERINFO* info) = 0;
    virtual iZoneWnd* BindElement(HWND hwnd, const char* name) = 0;
    virtual void SetListener(iSkinListener* listener) = 0;
    virtual void BindWindow(CWnd* wnd, int ownBackground) = 0;
    virtual bool LoadSkin(const char* name) = 0;
    virtual bool SelectSkin(int index) = 0;
    virtual void SetItemValue(int id, int value) = 0;
    virtual void GetSkinNames(xArray<CString, const char*>& names) = 0;
    virtual void SetFont(const LOGFONT* font) = 0;
    virtual int PlaceControl(CWnd* dialog, int id) = 0;
    virtual int GetDefaultFont(CString* face, int* height) = 0;
    virtual int GetDefaultTextColors(COLORREF* normal, COLORREF* disabled) = 0;
    virtual int ApplyListColors(xListCtrl* list) = 0;
    virtual ~iSkinManager() = default;
    virtual void Reserved16(DWORD value) = 0;
};

// The real manager after a successful Init on `skinsFolder` (relative to the program's folder), else the
// null skin.
iSkinManager* GetSkinManager(const char* skinsFolder);
