// A circular trackbar: a knob on a dial, set by dragging around the centre or vertically, by the
// keyboard or the wheel. It answers the standard trackbar messages for range, position, line and page
// size and notifies its parent with WM_HSCROLL. Skinned, it draws the "rounds" element set and carries
// a check state toggled by the right button.
#pragma once

#include "platform/mfc/wnd/AfxWin.h"
#include "skin/iSkinManager.h"

class tlxSkinElement;

class CRoundSliderCtrl : public CWnd {
public:
    CRoundSliderCtrl();
    ~CRoundSliderCtrl() override;

    // Takes over an existing control (range 0..359, line 1, page 10).
    bool TakeOver(HWND control);
    // What the skin manager does for CreateRoundSlider: a new control over params.window, owned by it.
    static CRoundSliderCtrl* CreateSkinned(const tlxRoundSliderParams& params, tlxSkinElement& rounds);

    virtual void SetTextFormat(const char* format) { m_textFormat = format ? format : ""; }
    virtual CString GetTextFormat() const { return m_textFormat; }
    virtual void SetKnobRadius(int radius) { m_knobRadius = radius; }
    virtual int GetKnobRadius() const { return m_knobRadius; }
    virtual void SetDragByKnobOnly(bool only) { m_knobOnly = only; }
    virtual bool GetDragByKnobOnly() const { return m_knobOnly; }
    virtual void SetZeroAngle(int angle) { m_zeroAngle = angle; }
    virtual int GetZeroAngle() const { return m_zeroAngle; }
    virtual void SetInverted(bool inverted) { m_inverted = inverted; }
    virtual bool GetInverted() const { return m_inverted; }
    virtual void SetFlat(bool flat) { m_flat = flat; }
    virtual bool GetFlat() const { return m_flat; }
    virtual void SetDialColor(COLORREF colour);
    virtual void SetKnobColor(COLORREF colour);
    virtual void SetTextColor(COLORREF colour) { m_textColour = colour; }
    virtual void SetFontWeight(int weight);
    virtual void SetFontUnderline(bool underline);
    virtual void SetFontItalic(bool italic);
    virtual void SetFontHeight(int pixels);
    virtual void SetFontName(const char* face);
    virtual CString GetValueText() const;
    virtual void ReconstructFont();
    virtual void RecalcGeometry();
    // Moves the value to the pointer; true when it changed.
    virtual bool SetValueFromPoint(POINT pt);
    virtual void NotifyParent(UINT code);

    void SetElement(tlxSkinElement* element);
    void SetAngleMode(bool angle) { m_angleMode = angle ? 1 : 0; }
    void SetClickCommand(int command) { m_clickCommand = command; }
    void SetDialRadius(int radius) { m_dialRadius = radius; }
    void SetAngleRange(int degrees) { m_angleRange = degrees; }
    int GetPos() const { return m_pos; }
    int GetRangeMin() const { return m_min; }
    int GetRangeMax() const { return m_max; }
    bool IsChecked() const { return m_checked; }
    bool IsDragging() const { return m_dragging; }
    // The knob's centre for the current value, client coordinates.
    POINT KnobCentre() const;

protected:
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
    void PostNcDestroy() override;

private:
    bool OnTrackbarMessage(UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result);
    void SetPos(int pos, bool redraw);
    void OnLButtonDown(POINT pt);
    void OnMouseMove(POINT pt);
    void OnLButtonUp(POINT pt);
    void OnKey(UINT key, bool down);
    void EndDrag(bool restoreCursor);
    void Paint(HDC dc);
    void PaintPlain(HDC dc);
    void PaintSkinned(HDC dc);
    void PaintKnob(HDC dc, POINT centre, int radius, COLORREF colour);
    void PaintText(HDC dc);
    int ValueAngle() const;

    int m_cx = 0, m_cy = 0, m_dialRadius = 0;
    int m_zeroAngle = 0;
    bool m_inverted = false;
    int m_knobRadius = 7;
    bool m_knobOnly = false;
    bool m_dragging = false, m_moved = false;
    POINT m_dragStart{0, 0}, m_savedCursor{0, 0};
    int m_angleMode = 0;
    int m_dragStartValue = 0;
    bool m_flat = false;
    CString m_textFormat = "%ld\xC2\xB0";
    LOGFONT m_logFont{};
    HFONT m_font = nullptr;
    COLORREF m_textColour = 0;
    HBRUSH m_knobBrush = nullptr, m_dialBrush = nullptr;
    tlxSkinElement* m_element = nullptr;
    bool m_skinned = false;
    bool m_checked = true;
    bool m_rightToggles = true;
    int m_clickCommand = 0;
    int m_angleRange = 360;
    // The trackbar state this control answers for.
    int m_min = 0, m_max = 359, m_pos = 0, m_line = 1, m_page = 10;
    bool m_owned = false;
};
