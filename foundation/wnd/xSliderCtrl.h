// xSliderCtrl: a trackbar that draws itself into an off-screen picture (background, bar, marker) shown
// when its background is erased, and that moves straight to the point under the pointer on a click or
// drag. Skinned sliders derive from it and replace the three drawing operations.
#pragma once

#include "foundation/wnd/xBmpDC.h"

#include "platform/mfc/wnd/CDC.h"
#include "platform/mfc/wnd/CSliderCtrl.h"

class xSliderCtrl : public CSliderCtrl {
public:
    // The cursor shown over the slider: the program's cursor resource of this number.
    static constexpr UINT kCursorId = 313;

    xSliderCtrl() = default;
    ~xSliderCtrl() override = default;

    virtual void OnPaint();
    // The position for a point in client coordinates, from the range's minimum to its maximum.
    virtual int PositionFromPoint(int x, int y);
    // size[0] the marker's width (along x), size[1] its height (along y; below 1 the width stands in).
    virtual void SetThumbSize(const int* size);
    virtual void DrawThumb(CDC* dc, RECT* rect);
    virtual void DrawBar(CDC* dc, RECT* rect);
    virtual void DrawBackground(CDC* dc);

    // When not empty, the position formatted with it is drawn centred over the slider.
    void SetValueTextFormat(LPCSTR format) { m_valueFormat = format; }
    bool IsHorizontal() const { return m_bHorizontal; }
    HDC GetBufferDC() const { return m_buffer.GetDC(); }

protected:
    void PreSubclassWindow() override;
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

private:
    // Reads the style, makes the buffer of the client size with the parent's font.
    void Prepare();
    void Render();
    void MoveTo(int x, int y);
    void NotifyParent();
    // The marker's length along the slider's axis.
    int ThumbLength() const;

    bool m_bTracking = false;
    xBmpDC m_buffer;
    bool m_bHorizontal = true;
    bool m_bSelectionRange = false;
    CString m_valueFormat;
    int m_thumbWidth = 4;
    int m_thumbHeight = -1;
};
