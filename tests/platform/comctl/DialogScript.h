// Drives a modal dialog from inside its own message loop: each step runs on a timer tick with the active
// window (the dialog, or a message box it opened) and acts on it like a user.
#pragma once

#include "tests/platform/comctl/ParentRecorder.h"

#include "platform/user/Dialog.h"

#include <functional>
#include <vector>

namespace tlx::test {

class DialogScript {
public:
    using Step = std::function<void(HWND active)>;
    explicit DialogScript(std::vector<Step> steps) {
        steps_ = std::move(steps);
        next_ = 0;
        timer_ = SetTimer(nullptr, 0, 5, Tick);
    }
    ~DialogScript() { KillTimer(nullptr, timer_); }
    static size_t Done() { return next_; }

private:
    static void CALLBACK Tick(HWND, UINT, UINT_PTR, DWORD) {
        HWND active = GetActiveWindow();
        if (next_ >= steps_.size() || !active)
            return;
        Step step = steps_[next_++];
        step(active);
    }
    static inline std::vector<Step> steps_;
    static inline size_t next_ = 0;
    UINT_PTR timer_ = 0;
};

// Common actions.
inline DialogScript::Step Type(int id, std::string text) {
    return [id, text](HWND dlg) { SetDlgItemText(dlg, id, text.c_str()); };
}
// Typing into a control: it has the focus while its text changes.
inline DialogScript::Step TypeFocused(int id, std::string text) {
    return [id, text](HWND dlg) {
        SetFocus(GetDlgItem(dlg, id));
        SetDlgItemText(dlg, id, text.c_str());
    };
}
inline DialogScript::Step Press(int id) {
    return [id](HWND dlg) {
        SendMessage(dlg, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), reinterpret_cast<LPARAM>(GetDlgItem(dlg, id)));
    };
}
inline DialogScript::Step Key(UINT vk) {
    return [vk](HWND) {
        tlx::user::InputKey(vk, true);
        tlx::user::InputKey(vk, false);
    };
}
// The text of a combo box's selected entry, "(none)" without a selection.
inline std::string ComboSelection(HWND dlg, int id) {
    HWND combo = GetDlgItem(dlg, id);
    LRESULT at = SendMessage(combo, CB_GETCURSEL, 0, 0);
    if (at < 0)
        return "(none)";
    char text[128] = "";
    SendMessage(combo, CB_GETLBTEXT, at, reinterpret_cast<LPARAM>(text));
    return text;
}
inline std::string TextOf(HWND h) {
    char text[512] = "";
    GetWindowText(h, text, sizeof text);
    return text;
}

} // namespace tlx::test
