// tlxMainDlg: the program's one top-level window. It holds the three module pages (conversion,
// player with playlist, cutter) one at a time over a placeholder (the one shown first is made with
// the window, the others once it is on the screen), the skinned tab strip that
// switches between them, the player's transport controls and the main menu. Its commands go to the
// page manager, then to its own ids, then to the application.
#pragma once

#include "app/CMenuTrayIcon.h"
#include "app/iMediaPlayer.h"
#include "foundation/wnd/xCmdDialogManager.h"
#include "foundation/wnd/xDataList.h"
#include "foundation/xMap.h"

#include "platform/mfc/wnd/AfxWin.h"

class dlgLog;

// The main window's title for each module.
inline constexpr const char* kMainTitles[3] = {"Ombrix Talvix", "Ombrix Talvix - Player", "Ombrix Talvix - Cutter"};
// The setting (under the product key) that keeps "Always On Top" from one run to the next.
inline constexpr const char* kAlwaysOnTopSetting = "AlwaysOnTop";

class iMainDlg {
public:
    virtual HWND GetHwnd() = 0;
    // Title and video binding of module 0 (conversion), 1 (player) or 2 (cutter).
    virtual void ShowModule(int module) = 0;
    // Makes the pages the start left for later (all but the one shown first).
    virtual void CreateRemainingPages() = 0;
    // Deletes the tray icon and the window object.
    virtual void Release() = 0;

protected:
    ~iMainDlg() = default;
};

class tlxMainDlg : public CDialog, public iMediaPlayer::Notify, public iMainDlg, public iShortcutHost {
public:
    // The client size of the window in pixels.
    static constexpr int kClientWidth = 778, kClientHeight = 568;

    tlxMainDlg();
    ~tlxMainDlg() override;

    // iMainDlg.
    HWND GetHwnd() override { return m_hWnd; }
    void ShowModule(int module) override;
    void CreateRemainingPages() override;
    void Release() override;

    BOOL OnInitDialog() override;
    BOOL OnCmdMsg(UINT nID, int nCode, void* pExtra, AFX_CMDHANDLERINFO* pHandlerInfo) override;
    void OnPlayerNotify(int code) override;
    // The main menu's keys (Ctrl+O, Delete, Alt+Enter, Ctrl+L, F1), wherever the focus is in the window;
    // a text box keeps its own keys without Ctrl or Alt (Delete edits the text).
    BOOL PreTranslateMessage(MSG* pMsg) override;
    bool TranslateShortcut(MSG* pMsg) override;

    // Update requests for every item of the popup, in item order.
    void UpdateMenuPopup(HMENU popup);

    int CurrentModule() const { return m_nCurrentModule; }
    xCmdDialogManager& Pages() { return m_pages; }
    xDataList* ListView(UINT id) { return m_lists.Find(id); }
    CMenuTrayIcon* TrayIcon() const { return m_pTrayIcon; }
    dlgLog* LogWindow() const { return m_pLog; }

protected:
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
    void OnOK() override;
    void OnCancel() override;

private:
    // Makes the page of module 0, 1 or 2 unless it is made.
    void CreateModulePage(int module);
    void CreateConvertPage();
    void CreatePlayerPage();
    void CreateCutterPage();
    // The panel of position and length texts on the player and cutter pages.
    void BindPlayerPanel(xCmdDialog* page, COLORREF captionText, COLORREF captionDisabled);
    xCmdDialog* CreatePage(UINT templateId, UINT command, CCmdTarget* owner);
    xDataList& BindList(xCmdDialog* page, UINT id);
    void ApplyListLook(xDataList& list);
    LOGFONT PanelFont(int weight) const;
    // The window's own commands.
    void OnUpdateOwnCommand(CCmdUI* ui);
    void OnTrayRestore();
    void OnShowLog();
    void OnMode(UINT id);
    void OnMinimizeToTray();
    void ShowLogWindow();
    void MinimizeToTray();
    void SetFonts();

    xCmdDialogManager m_pages;
    CString m_fontFace = "Trebuchet MS";
    int m_fontHeight = -14;
    COLORREF m_textColor = RGB(204, 204, 204);
    COLORREF m_disabledTextColor = RGB(170, 170, 170);
    int m_nCurrentModule = 0;
    bool m_pageMade[3] = {};
    CMenuTrayIcon* m_pTrayIcon = nullptr;
    xMap<UINT, UINT, xDataList, const xDataList&> m_lists;
    int m_nameColumnWidth = 0;
    HIMAGELIST m_rowImages = nullptr;
    HFONT m_skinFont = nullptr;
    HACCEL m_accelerators = nullptr;
    dlgLog* m_pLog = nullptr;
    bool m_bClosing = false; // the close box or Quit asked to end the program

    DECLARE_MESSAGE_MAP()
};

// Makes the main window object (not yet its window); null when there is no memory.
tlxMainDlg* CreateMainDlg();
// The main window of the run, or null.
iMainDlg* GetMainDlg();
// The program-wide font of the lists (made once, kept for the run).
HFONT ListFont(const char* face, int height);
