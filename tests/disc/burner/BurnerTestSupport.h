// Helpers of the burner tests: image files in a scratch folder with blanks and dots in its name,
// the test log's new lines, and a burner dialog run by a script of steps on its own window.
#pragma once

#include "disc/CNeroBurn.h"
#include "foundation/xLogger.h"
#include "tests/platform/comctl/DialogScript.h"
#include "tests/maker/libraries/MakerMedia.h"

#include "platform/win32/DrivePaths.h"

#include <fstream>
#include <functional>
#include <string>
#include <vector>

namespace burnertest {

using makertest::scratch;
using makertest::fs::path;

// A file of `size` bytes with a varying pattern, so that a shifted or cut copy differs.
inline std::string makeImage(const std::string& name, size_t size) {
    const std::string file = (scratch() / name).string();
    std::ofstream out(file, std::ios::binary);
    std::string block(1 << 16, '\0');
    for (size_t done = 0; done < size; done += block.size()) {
        for (size_t i = 0; i < block.size(); ++i)
            block[i] = static_cast<char>((done + i) * 131 / 7);
        out.write(block.data(), static_cast<std::streamsize>(std::min(block.size(), size - done)));
    }
    return file;
}

inline std::string readAll(const std::string& file) {
    std::ifstream in(file, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

inline std::string windows(const std::string& linuxPath) {
    return WindowsPathFromLinux(linuxPath);
}

// The log the burner tests hand the burn and the burner dialog, as the program hands its own.
inline xLogger& TestLog() {
    static xLogger log;
    return log;
}

// The lines the test log gained since construction.
class LogLines {
public:
    LogLines() : m_first(TestLog().GetCount()) {}
    std::string text() const {
        std::string out;
        for (int i = m_first; i < TestLog().GetCount(); ++i)
            out += std::string(static_cast<LPCSTR>(TestLog().GetAt(i).text)) + "\n";
        return out;
    }

private:
    int m_first;
};

// Runs the dialog; each step gets the dialog's window on its own timer tick, once no burn runs
// (during a burn the burning window's pump also delivers the ticks).
using Step = std::function<void(HWND dialog)>;
class BurnerScript {
public:
    BurnerScript(CNeroBurn& dialog, std::vector<Step> steps) {
        s_dialog = &dialog;
        s_steps = std::move(steps);
        s_next = 0;
        m_timer = SetTimer(nullptr, 0, 5, Tick);
    }
    ~BurnerScript() {
        KillTimer(nullptr, m_timer);
        s_dialog = nullptr;
    }

private:
    static void CALLBACK Tick(HWND, UINT, UINT_PTR, DWORD) {
        if (!s_dialog || !s_dialog->m_hWnd || s_dialog->IsBurning() || s_next >= s_steps.size())
            return;
        Step step = s_steps[s_next++];
        step(s_dialog->m_hWnd);
    }
    static inline CNeroBurn* s_dialog = nullptr;
    static inline std::vector<Step> s_steps;
    static inline size_t s_next = 0;
    UINT_PTR m_timer;
};

inline INT_PTR runDialog(CNeroBurn& dialog, std::vector<Step> steps) {
    BurnerScript script(dialog, std::move(steps));
    return dialog.DoModal();
}

inline void press(HWND dialog, int id) {
    SendMessage(dialog, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), reinterpret_cast<LPARAM>(GetDlgItem(dialog, id)));
}

inline std::string logText(HWND dialog) {
    HWND edit = GetDlgItem(dialog, 1953);
    std::string text(static_cast<size_t>(GetWindowTextLength(edit)) + 1, '\0');
    GetWindowText(edit, text.data(), static_cast<int>(text.size()));
    text.resize(text.size() - 1);
    return text;
}

} // namespace burnertest
