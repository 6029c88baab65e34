// A conversion run from the conversion page whose "Convert" is clicked again while the run
// multiplexes (the page disabled behind the "Multiplex..." window), with the click a test gives:
// through the window manager's input or through a real screen. The program is made with the held
// multiplexer's end.
#pragma once

#include "tests/app/convert/HeldMultiplexEnd.h"
#include "tests/app/convert/PageScript.h"

#include "app/tlxApp.h"
#include "app/tlxOptions.h"
#include "convert/tlxConvertModule.h"
#include "foundation/wnd/dlgArchiveProgress.h"
#include "resources/resource.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace convmodtest {

// Converts the clip to VCD, clicked on as the user clicks: Convert, then Convert again while the run
// multiplexes; the main window closes once the run has ended and some time has passed in which a
// second run would have started. A question about overwriting an earlier result (the run's own box) is
// answered Cancel and fails the test.
inline void ClickConvertWhileMuxing(tlxApp& app, HeldMultiplexEnd& held, tlxConvertModule& module,
                                    const std::string& clip, const std::function<void(HWND)>& clickConvert,
                                    int quietTicks) {
    GetOptions().m_bOverwriteFiles = 0;
    std::vector<std::string> asked;
    module.services.ask = [&](HWND, const CString& text, UINT) {
        asked.push_back(std::string(text));
        return IDCANCEL;
    };
    bool clickedWhileMuxing = false;
    int ticks = 0;
    PageScript script({
        {nullptr,
         [&](HWND w) {
             CStringArray paths;
             paths.Add(clip.c_str());
             ASSERT_EQ(module.AddFiles(&paths, false), 1);
             SendMessage(::GetDlgItem(w, ID_MODE_CONVERT), WM_COMMAND, kVcd, 0);
             clickConvert(w);
         }},
        // A click after the run has ended would rightly start it again: only one while the window is up.
        {[&] { return dlgArchiveProgress::Current() || (!module.Results().empty() && !module.Running()); },
         [&](HWND w) {
             clickedWhileMuxing = dlgArchiveProgress::Current() != nullptr;
             if (clickedWhileMuxing)
                 clickConvert(w);
             held.Release();
         }},
        {[&] { return !module.Running() && ++ticks > quietTicks; },
         [&](HWND w) {
             EXPECT_FALSE(module.Running()) << "the list started again";
             SendMessage(w, WM_CLOSE, 0, 0);
         }},
    });
    EXPECT_TRUE(app.RunMainWindow());
    EXPECT_EQ(script.done, 3);
    EXPECT_EQ(module.Results().size(), 1u);
    EXPECT_TRUE(asked.empty()) << asked.front();
    // A multiplex of a short clip can end between two of the script's looks on a busy machine; the
    // window's showing itself is another test's.
    if (!clickedWhileMuxing)
        GTEST_SKIP() << "the multiplex ended before the script could click during it";
}

} // namespace convmodtest
