// The program-wide maps from window handle to skinned control object, and the off-screen helper.
#include "foundation/xMap.h"
#include "skin/tlxSkinControls.h"
#include "skin/tlxSkinManager.h"
#include "skin/tlxSkinSlider.h"
#include "platform/win32/Resource.h"
#include "skin/SkinMessages.h"

#include <algorithm>

namespace {

// Keeps one control object per window handle and control type in function-local static maps.
// ObjectFor reports an object as created when it is new or has no window, and the Skin...For calls
// take the window over only then, so a repeated call does not subclass it twice.
// SkinReleaseControl detaches the window but leaves the object in its map for later use.
// SkinOffscreen stands apart: it lends a memory DC and copies it out when destroyed.
template <class T> T& ObjectFor(HWND child, bool& created) {
    static xMap<HWND, HWND, T, const T&> objects;
    T& object = objects.GetOrAddAssoc(child, &created)->value;
    // An object whose window went away is taken over again by the window now holding the handle.
    created = created || !object.m_hWnd;
    return object;
}

} // namespace

void SkinButtonFor(HWND child) {
    bool created = false;
    tlxSkinButton& button = ObjectFor<tlxSkinButton>(child, created);
    int cell = 0;
    // Without a cell for its id the button stays as it is. Its object then still has no window, so
    // a later call counts as created and tries again.
    if (!created || !TheSkinManager().GetItemValue(::GetDlgCtrlID(child), cell))
        return;
    button.TakeOver(child);
    button.Bind(cell, 32, 32, &TheSkinManager().Buttons());
    ::SetWindowText(child, "");
    RECT r;
    ::GetWindowRect(child, &r);
    POINT at{r.left, r.top};
    ::ScreenToClient(::GetParent(child), &at);
    ::SetWindowPos(child, nullptr, at.x, at.y, 32, 32, SWP_NOZORDER | SWP_NOACTIVATE | SWP_NOREDRAW);
    char tip[512] = {};
    // The tooltip is the string resource numbered like the control; without one no text is set.
    if (LoadString(nullptr, (UINT)::GetDlgCtrlID(child), tip, sizeof tip) > 0)
        button.SetTooltipText(tip);
}

void SkinCheckBoxFor(HWND child) {
    bool created = false;
    tlxCheckBox& box = ObjectFor<tlxCheckBox>(child, created);
    if (created && box.TakeOver(child))
        box.SetElement(&TheSkinManager().Check());
}

void SkinLabelFor(HWND child) {
    bool created = false;
    tlxSkinLabel& label = ObjectFor<tlxSkinLabel>(child, created);
    if (created)
        label.TakeOver(child);
}

void SkinEditFor(HWND child) {
    bool created = false;
    tlxSkinEdit& edit = ObjectFor<tlxSkinEdit>(child, created);
    if (created)
        edit.TakeOver(child);
}

bool SkinSliderFor(HWND child) {
    bool created = false;
    tlxSkinSlider& slider = ObjectFor<tlxSkinSlider>(child, created);
    // False also keeps SkinTakeOverChild from setting the height again.
    if (!created)
        return false;
    if (!slider.SubclassWindow(child) || !slider.SetElement(&TheSkinManager().Slider()))
        return false;
    // Drawn at once in the skin's look, also when no size change follows.
    slider.SendMessage(TBM_SETPOS, TRUE, slider.GetPos());
    return true;
}

void SkinReleaseControl(HWND child) {
    // The lookup makes no temporary object, and the casts leave windows held by other CWnd classes
    // attached.
    CWnd* object = CWnd::FromHandlePermanent(child);
    if (dynamic_cast<tlxSkinLabel*>(object) || dynamic_cast<tlxSkinButton*>(object) ||
        dynamic_cast<tlxCheckBox*>(object) || dynamic_cast<tlxSkinEdit*>(object) ||
        dynamic_cast<tlxSkinSlider*>(object))
        object->UnsubclassWindow();
}

int SkinSliderHeight() {
    return TheSkinManager().Slider().GetSize(tlxSkinElement::NORMAL).cy;
}

SkinOffscreen::SkinOffscreen(HWND window, HDC target) : m_target(target) {
    ::GetClientRect(window, &m_client);
    m_dc = CreateCompatibleDC(target);
    m_bitmap = CreateCompatibleBitmap(target, std::max<LONG>(m_client.right, 1), std::max<LONG>(m_client.bottom, 1));
    m_old = SelectObject(m_dc, m_bitmap);
}

// The picture reaches the target only here, so the object must go out of scope while the target DC
// is still valid.
SkinOffscreen::~SkinOffscreen() {
    BitBlt(m_target, 0, 0, m_client.right, m_client.bottom, m_dc, 0, 0, SRCCOPY);
    SelectObject(m_dc, m_old);
    DeleteObject(m_bitmap);
    DeleteDC(m_dc);
}
