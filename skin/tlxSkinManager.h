// The real skin manager: finds the skins under the skins folder, loads one (ini values, named pictures,
// the six fixed element sets), binds dialogs and zone windows, and hands out fonts and colours.
#pragma once

#include "foundation/xMap.h"
#include "skin/iSkinManager.h"
#include "skin/tlxSkinElement.h"

class tlxSkinManager : public iSkinManager {
public:
    tlxSkinManager();
    ~tlxSkinManager() override;

    // Finds the skins; with none, shows the "cannot find any skins" message and returns false.
    bool Init(const char* skinsFolder);

    void CreateRoundSlider(tlxRoundSliderParams params) override;
    void Reserved1(DWORD) override {}
    int OnCmdMsg(CCmdTarget* target, UINT id, int code, void* extra, AFX_CMDHANDLERINFO* info) override;
    iZoneWnd* BindElement(HWND hwnd, const char* name) override;
    void SetListener(iSkinListener* listener) override { m_listener = listener; }
    void BindWindow(CWnd* wnd, int ownBackground) override;
    bool LoadSkin(const char* name) override;
    bool SelectSkin(int index) override;
    void SetItemValue(int id, int value) override { m_itemValues[id] = value; }
    void GetSkinNames(xArray<CString, const char*>& names) override;
    void SetFont(const LOGFONT* font) override;
    int PlaceControl(CWnd* dialog, int id) override;
    int GetDefaultFont(CString* face, int* height) override;
    int GetDefaultTextColors(COLORREF* normal, COLORREF* disabled) override;
    int ApplyListColors(xListCtrl* list) override;
    void Reserved16(DWORD) override {}

    // What the skinned windows and controls draw with.
    tlxSkinElement& Slider() { return m_slider; }
    tlxSkinElement& Buttons() { return m_buttons; }
    tlxSkinElement& Rounds() { return m_rounds; }
    tlxSkinElement& Check() { return m_check; }
    // The set bound by that name (BindElement); null before any window was bound to it.
    const tlxSkinElement* NamedElement(const char* name);
    CxImage& Background() { return m_background; }
    CxImage& Foreground() { return m_foreground; }
    CxImage& ModuleFront() { return m_moduleFront; }
    // The item value of a control id; false when none was stored.
    bool GetItemValue(int id, int& value);
    const CString& GetCurrentSkin() const { return m_currentSkin; }
    // The folder of the loaded skin (a Windows path).
    CString GetSkinFolder() const { return SkinFolderOf(m_currentSkin); }

private:
    CString SkinsPath() const;
    CString SkinFolderOf(const char* name) const;
    bool LoadFolder(const char* name);

    xMap<int, int, CString, const char*> m_skinNames;
    xMap<CString, const char*, tlxSkinElement, const tlxSkinElement&> m_namedElements;
    tlxSkinElement m_slider, m_buttons, m_rounds, m_check, m_backgroundSet, m_list;
    CxImage m_background, m_foreground, m_moduleFront;
    CString m_backgroundName = "background";
    CString m_skinsFolder;
    CString m_currentSkin;
    xMap<int, int, int, int> m_itemValues;
    iSkinListener* m_listener = nullptr;
    HHOOK m_hook = nullptr;
};

// The program-wide real manager (whether or not Init succeeded).
tlxSkinManager& TheSkinManager();
