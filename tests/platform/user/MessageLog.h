// A window class that records every message its windows receive, by window name, for order tests.
#pragma once

#include "platform/user/User.h"

#include <algorithm>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace tlx::test {

using Entry = std::pair<std::string, UINT>;
using Log = std::vector<Entry>;

// A window procedure gets only a handle, so a static map leads from each handle to its logger and
// name. Create parks both in current_ and pending_, and the window's first mapped message moves
// them into the map.
class MessageLog {
public:
    explicit MessageLog(const char* className, int extra = 0) : className_(className) {
        WNDCLASSEX wc{};
        wc.cbSize = sizeof wc;
        wc.lpfnWndProc = Proc;
        wc.cbWndExtra = extra;
        wc.lpszClassName = className;
        wc.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_WINDOW + 1);
        RegisterClassEx(&wc);
    }
    ~MessageLog() {
        for (auto& [h, n] : Names())
            if (Owner(h) == this && IsWindow(h))
                DestroyWindow(h);
        // UnregisterClass fails while a window of the class exists, so it comes last.
        UnregisterClass(className_.c_str(), nullptr);
    }

    // current_ is set only during CreateWindowEx, which sends the creation messages before it
    // returns. A refused creation gives null.
    HWND Create(const std::string& name, DWORD style, HWND parent, int id = 0, RECT r = RECT{10, 10, 110, 80}) {
        pending_ = name;
        current_ = this;
        HWND h = CreateWindowEx(0, className_.c_str(), name.c_str(), style, r.left, r.top, r.right - r.left,
                                r.bottom - r.top, parent, reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), nullptr,
                                nullptr);
        current_ = nullptr;
        return h;
    }

    // The swap empties the log, so the next call returns only what arrived since.
    Log Take() {
        Log out;
        out.swap(log_);
        return out;
    }
    // Drains the whole log through Take: messages outside the list are dropped, not kept for
    // later.
    Log Only(std::vector<UINT> messages) {
        Log out;
        for (auto& e : Take())
            if (std::find(messages.begin(), messages.end(), e.second) != messages.end())
                out.push_back(e);
        return out;
    }

    UINT refuse = 0;     // WM_NCCREATE or WM_CREATE to fail
    LRESULT answer = 0;  // result of private messages
    UINT paintCount = 0; // WM_PAINT seen

private:
    static std::map<HWND, std::pair<MessageLog*, std::string>>& Names() {
        static std::map<HWND, std::pair<MessageLog*, std::string>> names;
        return names;
    }
    static MessageLog* Owner(HWND h) { return Names().count(h) ? Names()[h].first : nullptr; }

    static LRESULT CALLBACK Proc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
        // This message can come before WM_NCCREATE, so the window is mapped here already to have
        // it logged.
        if (msg == WM_GETMINMAXINFO && !Names().count(hwnd) && current_)
            Names()[hwnd] = {current_, current_->pending_};
        if (msg == WM_NCCREATE && !Names().count(hwnd))
            Names()[hwnd] = {current_, current_->pending_};
        MessageLog* self = Owner(hwnd);
        if (!self)
            return DefWindowProc(hwnd, msg, wParam, lParam);
        // Logging precedes the refusal, so a refused message still shows in the log.
        self->log_.emplace_back(Names()[hwnd].second, msg);
        // WM_CREATE fails with -1, WM_NCCREATE with 0.
        if (msg == self->refuse)
            return msg == WM_CREATE ? -1 : 0;
        // The last message of a window; dropping the entry keeps a reused handle from inheriting
        // the old name.
        if (msg == WM_NCDESTROY) {
            Names().erase(hwnd);
            return 0;
        }
        if (msg == WM_PAINT)
            ++self->paintCount;
        if (msg >= WM_USER && msg < 0x7FFF)
            return self->answer;
        return DefWindowProc(hwnd, msg, wParam, lParam);
    }

    std::string className_;
    std::string pending_;
    Log log_;
    static inline MessageLog* current_ = nullptr;
};

} // namespace tlx::test
