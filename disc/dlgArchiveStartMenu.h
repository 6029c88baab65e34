// dlgArchiveStartMenu: the start-menu editor "Edit Title Menu" on a start-menu builder, with a live
// preview of the composed picture. A click on a title button in the preview picks that title.
#pragma once

#include "disc/ArchiveMenuCommands.h"
#include "disc/dlgArchiveRouted.h"

#include "foundation/wnd/xBmpDC.h"

#include <functional>

class dlgArchiveStartMenu : public dlgArchiveRouted {
public:
    // What a pick of title i does (the program gives its track editor); true when the title changed.
    using TitlePick = std::function<bool(tlxArchiveMenu& menu, int title)>;

    dlgArchiveStartMenu(tlxArchiveMenu& menu, TitlePick pick);
    ~dlgArchiveStartMenu() override;

    // The title button under a point of the dialog's client area, or -1.
    int HitTest(POINT client) const;
    // The preview area in the dialog's client coordinates.
    RECT PreviewRect() const;

protected:
    BOOL OnInitDialog() override;
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

private:
    void ShowPreview(HBITMAP picture);

    tlxArchiveMenu& m_menu;
    TitlePick m_pick;
    ArchiveMenuCommands m_commands;
    xBmpDC m_preview;
    HBRUSH m_swatchBrush = nullptr;
};

// Runs the editor modally on the builder: true on OK.
bool RunArchiveStartMenu(tlxArchiveMenu& menu, const dlgArchiveStartMenu::TitlePick& pick);
