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
    void Execute(UINT id, int code, CCmdUI* ui);
    void Update(UINT id, CCmdUI* ui);

    tlxArchiveMenu& m_menu;
};
