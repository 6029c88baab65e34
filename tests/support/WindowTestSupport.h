// Helpers of the tests that show windows: a scratch home folder, message boxes answered and recorded,
// Windows-form paths of scratch folders, media files made by FFmpeg and a timed message pump.
#pragma once

#include "tests/foundation/TestStreams.h"
#include "tests/support/TestMedia.h"
#include "tests/support/WaitUntil.h"

#include "platform/user/Dialog.h"
#include "platform/user/MessageBox.h"
#include "platform/user/User.h"
#include "platform/win32/DrivePaths.h"

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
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

// Answers every message box (and error dialog) shown while the object lives with the button (OK unless
// told) and records its text.
class MessageBoxRecorder {
public:
    explicit MessageBoxRecorder(int button = IDOK) {
        s_button = button;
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
        // A message box's text, or the error dialog's (what start-up reports goes there).
        if (!box || (!GetDlgItemText(box, 0xFFFF, text, sizeof text) && !GetDlgItemText(box, 10000, text, sizeof text)))
            return;
        if (s_texts)
            s_texts->push_back(text);
        PostMessage(box, WM_COMMAND, s_button, 0);
    }
    static inline int s_button = IDOK;
    static inline std::vector<std::string>* s_texts = nullptr;
    std::vector<std::string> m_texts;
    UINT_PTR m_timer;
};

// A media file FFmpeg makes once per run from its arguments, in Windows form.
inline std::string MadeMedia(const std::string& name, const std::string& arguments) {
    const std::string make = "ffmpeg -nostdin -v error -y " + arguments + " ";
    const auto folder = testsupport::cachedMedia(make + name, [&](const std::filesystem::path& work) {
        testsupport::runTool({"ffmpeg"}, make + "'" + (work / name).string() + "'");
    });
    return WindowsPathFromLinux((folder / name).string());
}

// Dispatches this thread's messages for the given time.
inline void PumpFor(int ms) {
    testsupport::WaitUntil([] { return false; }, std::chrono::milliseconds(ms), std::chrono::milliseconds(5),
                           [] {
                               MSG msg;
                               while (PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE))
                                   DispatchMessage(&msg);
                           });
}
