// ColourStrip: a child window that only displays a horizontal colour gradient. The strip starts in the
// background colour, passes through the peg colours at their positions (0 left .. 1 right) and ends in
// the further colour.
#pragma once

#include "platform/mfc/wnd/AfxWin.h"

#include <vector>

class ColourStrip : public CWnd {
public:
    struct Peg {
        COLORREF colour;
        double position;
    };

    bool Create(CWnd* parent, UINT id, int x, int y, int width, int height);
    // Mode 1 blends linearly between neighbouring colours; any other mode shows bands.
    void SetColours(std::vector<Peg> pegs, COLORREF background, COLORREF further, int mode);
    // The colour the strip shows at a position 0..1.
    COLORREF ColourAt(double position) const;

protected:
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

private:
    std::vector<Peg> m_stops; // background, the pegs in position order, the further colour
    int m_mode = 1;
};
