// The conversion page on a virtual X screen, clicked with the mouse as a user clicks it: a click on
// "Convert" while the run multiplexes (the page disabled behind the "Multiplex..." window) reaches
// the program through the screen and is dropped; the run ends once and nothing starts after it.
#include "app/tlxMainDlg.h"
#include "convert/tlxConvertModule.h"
#include "skin/tlxSkinElement.h"
#include "skin/tlxZoneWnd.h"
#include "tests/app/AppShellSupport.h"
#include "tests/app/convert/ClickWhileMuxing.h"
#include "tests/support/ScreenSuite.h"

#include <gtest/gtest.h>

#include <string>

namespace {

class ConvertOnScreen : public tlx::test::ScreenSuite {};

// A left click on the "Convert" zone of the conversion page's control bar, through the X server.
void ClickConvert(HWND main) {
    auto* bar = FindZoneWnd(::GetDlgItem(::GetDlgItem(main, ID_MODE_CONVERT), IDC_CONVERT_CONTROL));
    ASSERT_TRUE(bar && bar->GetElement());
    const tlxSkinZone zone = bar->GetElement()->GetZoneRect(255);
    POINT at{(zone.left + zone.right) / 2, (zone.top + zone.bottom) / 2};
    ClientToScreen(bar->m_hWnd, &at);
    ASSERT_EQ(tlx::test::RunProgram({"xdotool", "mousemove", std::to_string(at.x), std::to_string(at.y), "click", "1"}),
              0);
}

TEST_F(ConvertOnScreen, AConvertClickDuringTheMultiplexStartsNothingAfterIt) {
    ScratchRun run("screen_click_while_muxing");
    ASSERT_NO_FATAL_FAILURE(convmodtest::PrepareScreenRun(false));
    const std::string clip = MadeMedia("screen muxing clip.mpg", "-f lavfi -i testsrc=size=352x288:rate=25:duration=4 "
                                                                 "-f lavfi -i sine=duration=4 -c:v mpeg2video -c:a mp2 "
                                                                 "-f vob");
    convmodtest::HeldMultiplexEnd held;
    tlxApp app(held.Multiplexer());
    tlxConvertModule* module = convmodtest::StartConversionProgram(app, run);
    ASSERT_NE(module, nullptr);
    convmodtest::ClickConvertWhileMuxing(app, held, *module, clip, ClickConvert, 50);
    app.ExitInstance();
}

} // namespace
