// Helpers of the application tests: a scratch home folder, message boxes answered and recorded, and
// Windows-form paths of scratch folders.
#pragma once

#include "tests/foundation/TestStreams.h"

#include "platform/user/MessageBox.h"
#include "platform/user/User.h"

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

// Points HOME at a fresh scratch folder for the object's lifetime.
class ScratchHome {
public:
    explicit ScratchHome(const std::string& name) : m_folder(ScratchFolder("home_" + name)) {
        const char* old = std::getenv("HOME");
        m_old = old ? old : "";
        setenv("HOME", LinuxPath(m_folder).c_str(), 1);
        unsetenv("XDG_CONFIG_HOME");
    }
    ~ScratchHome() { setenv("HOME", m_old.c_str(), 1); }
    // The user's videos folder under the scratch home, in Windows form.
    std::string Videos() const { return m_folder + "\\Videos"; }
    const std::string& folder() const { return m_folder; }

private:
    std::string m_folder, m_old;
};

// Answers every message box shown while the object lives with OK and records its text.
class MessageBoxRecorder {
public:
    MessageBoxRecorder() {
        s_texts = &m_texts;
        m_timer = SetTimer(nullptr, 0, 5, Answer);
    }
    ~MessageBoxRecorder() {
        KillTimer(nullptr, m_timer);
        s_texts = nullptr;
    }
    const std::vector<std::string>& texts() const { return m_texts; }

private:
    static void CALLBACK Answer(HWND, UINT, UINT_PTR, DWORD) {
        HWND box = GetActiveWindow();
        char text[512] = "";
        if (!box || !GetDlgItemText(box, 0xFFFF, text, sizeof text))
            return;
        if (s_texts)
            s_texts->push_back(text);
        PostMessage(box, WM_COMMAND, IDOK, 0);
    }
    static inline std::vector<std::string>* s_texts = nullptr;
    std::vector<std::string> m_texts;
    UINT_PTR m_timer;
};
