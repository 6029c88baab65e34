// Drives the program's main window from inside its modal loop: one scripted step per timer tick, a
// step waiting until its condition holds; and the steps the conversion page's tests share: the program
// started on the page, a file added through the open dialog or dropped on the list, a target chosen
// and Convert pressed. A script that has not ended after a time limit fails and closes the main window,
// so that no run waits for ever.
#pragma once

#include "tests/app/AppShellSupport.h"
#include "tests/platform/comctl/DialogScript.h"

#include "app/tlxMainDlg.h"
#include "convert/DvdTitleSelection.h"
#include "convert/tlxConvertModule.h"
#include "mpeg/MplexDriver.h"
#include "platform/dshow/Classes.h"
#include "platform/dshow/filters/MediaFilters.h"
#include "platform/user/Display.h"

#include <gtest/gtest.h>

#include <chrono>
#include <deque>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <utility>
#include <vector>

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

// The conversion page's commands.
enum PageCommand : UINT {
    kAddMovieFile = 1216,
    kAddDvdTitle = 1223,
    kRemoveTracks = 1081,
    kVcd = 1900,
    kDvd = 1902,
    kAvi = 1903,
    kActionImage = 1149,
    kConvert = 2258,
};
constexpr int kTrackList = 1249;
constexpr int kOpenFileName = 0x480; // the open dialog's file name field

// What every run of the program here needs: no error boxes, the media filters, no sound device.
inline void PrepareProgramRun() {
    ASSERT_EQ(WriteSettingString("SOFTWARE\\Ombrix\\Talvix", "LogErrorMessageBoxes", "0"), 0);
    tlx::dshow::RegisterClasses();
    ASSERT_EQ(tlx::dshow::RegisterMediaFilters(), S_OK);
    setenv("SDL_AUDIODRIVER", "dummy", 1);
}

// What a run of the program on the virtual screen needs: English texts, its log's error boxes shown or
// not, no sound device.
inline void PrepareScreenRun(bool errorBoxes) {
    ASSERT_TRUE(ChooseEnglish(errorBoxes));
    setenv("SDL_AUDIODRIVER", "dummy", 1);
}

// The program started with the built skins, converting into the run's home: its conversion module, or
// null when it did not start.
inline tlxConvertModule* StartConversionProgram(tlxApp& app, const ScratchRun& run) {
    app.m_skinsFolder = BuiltSkins().c_str();
    if (!app.StartUp())
        return nullptr;
    GetOptions().m_MovieDir = (run.home().folder() + "\\Movies").c_str();
    return dynamic_cast<tlxConvertModule*>(app.ConvertModule());
}

// The DVD image after a conversion fails as it starts: its work folder is a file.
inline void LetTheImageFail(const ScratchRun& run) {
    const std::string work = run.home().folder() + "\\Work";
    std::ofstream(LinuxPath(work)) << "not a folder\n";
    GetOptions().m_TempDir = work.c_str();
}

// The clip added to the conversion page of the main window, which is set to make a DVD image of it.
inline void AddForADvdImage(tlxConvertModule& module, HWND main, const std::string& clip) {
    CStringArray paths;
    paths.Add(clip.c_str());
    ASSERT_EQ(module.AddFiles(&paths, false), 1);
    const HWND page = ::GetDlgItem(main, ID_MODE_CONVERT);
    SendMessage(page, WM_COMMAND, 1902, 0); // DVD
    SendMessage(page, WM_COMMAND, 1149, 0); // the action "image"
}

// The module's questions answered as a user who agrees: Yes, or OK.
inline void AnswerEveryQuestionYes(tlxConvertModule& module) {
    module.services.ask = [](HWND, const CString&, UINT type) {
        return (type & MB_TYPEMASK) == MB_YESNO ? IDYES : IDOK;
    };
}

// "Add DVD Title" chooses the first title of the DVD volume (the folder holding VIDEO_TS), copied as it is.
inline void ChooseFirstTitleOf(tlxConvertModule& module, const std::filesystem::path& volume) {
    module.services.selectDvdTitle = [volume](CDVDSource& source, CString& chosen, std::vector<CString>& vobs, int) {
        chosen = WindowsPathFromLinux((volume / "VIDEO_TS").string()).c_str();
        source.title = 1;
        source.lengthinseconds = 3;
        source.useQuickCopy = true;
        vobs.clear();
        for (const std::string& vob : dvdtitles::TitleVobs(std::string(chosen), 1))
            vobs.push_back(vob.c_str());
        return 0;
    };
}

// "Add Movie File": the file typed into the open dialog and OK pressed.
inline void AddThroughOpenDialog(HWND page, const std::string& file) {
    tlx::test::DialogScript dialog({tlx::test::Type(kOpenFileName, file), tlx::test::Press(IDOK)});
    SendMessage(page, WM_COMMAND, kAddMovieFile, 0);
}

// The file dropped from outside onto the middle of the page's track list.
inline void DropOnTrackList(HWND page, const std::string& file) {
    RECT r{};
    GetWindowRect(::GetDlgItem(page, kTrackList), &r);
    tlx::user::InputDropFiles(POINT{(r.left + r.right) / 2, (r.top + r.bottom) / 2}, {LinuxPath(file)});
}

// The target format chosen (and the action after the conversion, when one is given), then Convert.
inline void ConvertTo(HWND page, UINT format, UINT action = 0) {
    SendMessage(page, WM_COMMAND, format, 0);
    if (action)
        SendMessage(page, WM_COMMAND, action, 0);
    SendMessage(page, WM_COMMAND, kConvert, 0);
}

// Runs the main window while a script adds the file through the open dialog, converts it to the format
// (with the action, when one is given) and, once the batch and its action have ended, runs `ended` and
// closes the window.
inline void ConvertThroughThePage(tlxApp& app, tlxConvertModule& module, const std::string& file, UINT format,
                                  UINT action = 0, const std::function<void(HWND main)>& ended = {}) {
    const auto page = [](HWND main) { return ::GetDlgItem(main, ID_MODE_CONVERT); };
    PageScript script({
        {nullptr, [&](HWND w) { AddThroughOpenDialog(page(w), file); }},
        {[&] { return module.Tracks().GetCount() == 1; },
         [&](HWND w) {
             ConvertTo(page(w), format, action);
             EXPECT_TRUE(module.Running());
         }},
        {[&] { return !module.Running() && !module.Imaging(); },
         [&](HWND w) {
             if (ended)
                 ended(w);
             SendMessage(w, WM_CLOSE, 0, 0);
         }},
    });
    EXPECT_TRUE(app.RunMainWindow());
    EXPECT_EQ(script.done, 3);
}

// Every line of the program's log, one a line (shown when a check fails).
inline std::string LogLines(tlxApp& app) {
    std::string lines;
    for (int i = 0; i < app.GetCount(); ++i)
        lines += std::string(app.GetItemText(i, 0)) + "\n";
    return lines;
}

} // namespace convmodtest
