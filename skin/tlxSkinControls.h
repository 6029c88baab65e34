// The skinned controls a bound dialog's children become: push buttons drawn from cells of the "buttons"
// set, check boxes from the "check" set, labels and edits over the parent's skinned background. Each
// keeps the standard control's behaviour towards the dialog (notifications, check-state messages).
#pragma once

#include "platform/mfc/wnd/AfxWin.h"
#include "skin/SkinTooltip.h"
#include "skin/tlxSkinElement.h"

class tlxSkinButton : public CButton {
public:
    enum Kind { PUSH = 0, TOGGLE = 2, RADIO = 4 };
    void Bind(int cell, int cellWidth, int cellHeight, tlxSkinElement* element);
    bool TakeOver(HWND control);
    // Creates the tooltip on first use, else replaces its text.
    void SetTooltipText(const char* text);
    const CString& GetTooltipText() const { return m_tooltipText; }
    void DrawItem(LPDRAWITEMSTRUCT dis) override;
    bool IsChecked() const { return m_checked; }
    bool IsHovering() const { return m_hovering; }

protected:
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

private:
    void ChangeCheckOnRelease();
    bool PointerOver() const;
    void SetChecked(bool checked);

    int m_kind = PUSH;
    bool m_checked = false, m_hovering = false, m_mouseDown = false;
    tlxSkinElement* m_element = nullptr;
    int m_cellWidth = 32, m_cellHeight = 32, m_cell = 0;
    RECT m_cellRect{};
    CString m_tooltipText;
    SkinTooltip m_tooltip;
};

class tlxCheckBox : public CButton {
public:
    bool TakeOver(HWND control);
    bool SetElement(tlxSkinElement* element) {
        m_element = element;
        return element != nullptr;
    }
    void DrawItem(LPDRAWITEMSTRUCT dis) override;
    bool IsChecked() const { return m_checked; }

protected:
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

private:
    tlxSkinElement* m_element = nullptr;
    bool m_checked = false;
};

class tlxSkinLabel : public CStatic {
public:
    bool TakeOver(HWND control);
    bool IsHovering() const { return m_hovering; }

protected:
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

private:
    void Paint(HDC dc);
    void OnMouseMove();

    CString m_text;
    bool m_enabled = true, m_hovering = false;
};

class tlxSkinEdit : public CEdit {
public:
    bool TakeOver(HWND control) { return SubclassWindow(control) != FALSE; }
    HBRUSH CtlColor(CDC* dc, UINT ctlColor);

protected:
    DECLARE_MESSAGE_MAP()
};

// The skinned object of a child, created and subclassed on first use (kept for the run; a handle whose
// window went away is taken over again). The slider reports whether it took the child over now.
void SkinButtonFor(HWND child);
void SkinCheckBoxFor(HWND child);
void SkinLabelFor(HWND child);
void SkinEditFor(HWND child);
bool SkinSliderFor(HWND child);
// A control bound as a zone window after its dialog was skinned leaves the skinned control it became.
void SkinReleaseControl(HWND child);
int SkinSliderHeight();

// Draws into an off-screen bitmap of the window's client size and copies it to `target` at the end.
class SkinOffscreen {
public:
    SkinOffscreen(HWND window, HDC target);
    ~SkinOffscreen();
    HDC dc() const { return m_dc; }
    const RECT& client() const { return m_client; }

private:
    HDC m_target, m_dc;
    HBITMAP m_bitmap;
    HGDIOBJ m_old;
    RECT m_client{};
};
