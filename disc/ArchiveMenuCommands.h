// ArchiveMenuCommands: the commands of the start-menu editor executed on a start-menu builder: the
// preview, the background, the header and footer texts, and the fonts and colours of the header,
// footer and title labels (font and colour dialogs).
#pragma once

#include "disc/ArchiveMenu.h"

#include "platform/mfc/wnd/CCmdTarget.h"

class ArchiveMenuCommands : public CCmdTarget {
public:
    explicit ArchiveMenuCommands(tlxArchiveMenu& menu) : m_menu(menu) {}
    BOOL OnCmdMsg(UINT nID, int nCode, void* pExtra, AFX_CMDHANDLERINFO* pHandlerInfo) override;

    // The label a font, colour or swatch control belongs to, or null.
    tlxArchiveMenu::MenuLabel* LabelOf(UINT id);

private:
    // The control of the request being handled, and whether the user is typing in it.
    HWND Control() const;
    bool Typing() const;

    void OnPreview();
    void OnBackgroundTyped();
    void OnLabelTyped(UINT id);
    void OnBrowseBackground();
    void OnFont(UINT id);
    void OnColour(UINT id);
    void OnUpdateBackground(CCmdUI* ui);
    void OnUpdateLabelText(CCmdUI* ui);

    tlxArchiveMenu& m_menu;
    CCmdUI* m_ui = nullptr;

    DECLARE_MESSAGE_MAP()
};
