// Drives the program's main window from inside its modal loop: one scripted step per timer tick, a
// step waiting until its condition holds. A script that has not ended after a time limit fails and
// closes the main window, so that no run waits for ever.
#pragma once

#include "app/tlxMainDlg.h"

#include <gtest/gtest.h>

#include <chrono>
#include <deque>
#include <functional>
#include <utility>

namespace convmodtest {

class PageScript {
public:
    struct Step {
        std::function<bool()> ready; // null: at once
        std::function<void(HWND)> run;
    };
    static constexpr std::chrono::minutes kLimit{3};
    explicit PageScript(std::deque<Step> steps)
        : m_steps(std::move(steps)), m_deadline(std::chrono::steady_clock::now() + kLimit) {
        s_self = this;
        m_timer = SetTimer(nullptr, 0, 20, Tick);
    }
    ~PageScript() {
        KillTimer(nullptr, m_timer);
        s_self = nullptr;
    }
    PageScript(const PageScript&) = delete;
    PageScript& operator=(const PageScript&) = delete;
    int done = 0;

private:
    static void CALLBACK Tick(HWND, UINT, UINT_PTR, DWORD) {
        PageScript* self = s_self;
        iMainDlg* main = GetMainDlg();
        if (!self || self->m_busy || !main || !main->GetHwnd() || self->m_steps.empty())
            return;
        if (std::chrono::steady_clock::now() > self->m_deadline) {
            ADD_FAILURE() << "the script stopped after " << self->done << " steps";
            self->m_steps.clear();
            PostMessage(main->GetHwnd(), WM_CLOSE, 0, 0);
            return;
        }
        if (self->m_steps.front().ready && !self->m_steps.front().ready())
            return;
        self->m_busy = true; // a step may run a modal loop of its own, which ticks too
        Step step = std::move(self->m_steps.front());
        self->m_steps.pop_front();
        step.run(main->GetHwnd());
        ++self->done;
        self->m_busy = false;
    }
    static inline PageScript* s_self = nullptr;
    std::deque<Step> m_steps;
    std::chrono::steady_clock::time_point m_deadline;
    UINT_PTR m_timer;
    bool m_busy = false;
};

} // namespace convmodtest
