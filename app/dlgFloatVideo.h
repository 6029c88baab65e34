// dlgFloatVideo: the floating video window. A resizable top-most window that hosts the player's
// video; the video fills it at any size, and on closing the video window is handed back unharmed
// (hidden, without parent) for the player's page to take again. Where it was is remembered.
#pragma once

#include "platform/mfc/wnd/AfxWin.h"

class iMediaPlayer;

class dlgFloatVideo : public CDialog {
public:
    // The name its placement is remembered under.
    static constexpr const char* kPlacementName = "FloatVideo";

    explicit dlgFloatVideo(iMediaPlayer* player, CWnd* parent = nullptr);

    BOOL OnInitDialog() override;
    // Moves the first child (the video window) over the whole client area and tells it its size.
    void FitChild();

protected:
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

private:
    iMediaPlayer* m_player;
};
