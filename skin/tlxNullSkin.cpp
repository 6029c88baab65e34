// The null skin: the skin manager's interface with nothing behind it, used when no skin was found.
#include "skin/tlxSkinManager.h"
#include "skin/tlxZoneWnd.h"

namespace {

class tlxNullSkin : public iSkinManager {
public:
    void CreateRoundSlider(tlxRoundSliderParams) override {}
    void Reserved1(DWORD) override {}
    int OnCmdMsg(CCmdTarget*, UINT, int, void*, AFX_CMDHANDLERINFO*) override { return 0; }
    // Items added to the unbound zone window are kept but never shown.
    iZoneWnd* BindElement(HWND, const char*) override { return m_zone.Items(); }
    void SetListener(iSkinListener*) override {}
    void BindWindow(CWnd*, int) override {}
    bool LoadSkin(const char*) override { return true; }
    bool SelectSkin(int) override { return true; }
    void SetItemValue(int, int) override {}
    void GetSkinNames(xArray<CString, const char*>&) override {}
    void SetFont(const LOGFONT*) override {}
    int PlaceControl(CWnd*, int) override { return 0; }
    int GetDefaultFont(CString*, int*) override { return 0; }
    int GetDefaultTextColors(COLORREF*, COLORREF*) override { return 0; }
    int ApplyListColors(xListCtrl*) override { return 0; }
    void Reserved16(DWORD) override {}

private:
    tlxZoneWnd m_zone;
};

} // namespace

iSkinManager* GetSkinManager(const char* skinsFolder) {
    static tlxNullSkin nullSkin;
    if (TheSkinManager().Init(skinsFolder))
        return &TheSkinManager();
    return &nullSkin;
}
