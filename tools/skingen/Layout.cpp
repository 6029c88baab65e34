// Where the zones of the main window's element sets lie, what they say and show.
#include "tools/skingen/Elements.h"

namespace skingen {

namespace {

// A row of equal buttons from x, `w` wide with `gap` between them.
Box Cell(int x, int y, int w, int h) {
    // Turns a position and size into edges: Cell(4, 2, 124, 28) is the box 4, 2, 128, 30. The gap
    // is not a parameter but comes from the x the caller passes: the next tab starts at 132, which
    // leaves 4.
    return Box{x, y, x + w, y + h};
}

// The entries are filled by position: name, width, height, zones, captions and, if given, the
// slider flag. A zone's level becomes its grey in the zone map, so it must lie within 0 to 255 and
// be unique within its element, or two zones could not be told apart there. Across elements levels
// do repeat, with other meanings. Boxes count from the element's own upper left corner and have to
// fit its width and height.
std::vector<ElementLayout> Build() {
    std::vector<ElementLayout> all;
    // The tabs end at 30 in a picture 32 high, so the 6 pixels that DrawTab adds below run past
    // the last row and the rounded lower corners stay out of sight.
    all.push_back({"tabs",
                   390,
                   32,
                   {{255, Cell(4, 2, 124, 28), ZoneLook::Tab, "Convert", "Konvertieren", Icon::Film},
                    {127, Cell(132, 2, 124, 28), ZoneLook::Tab, "Player", "Player", Icon::Play},
                    {195, Cell(260, 2, 124, 28), ZoneLook::Tab, "Cutter", "Cutter", Icon::Scissors}},
                   {}});
    // The bottom bar of the conversion page: module switches and the start button.
    all.push_back({"convert_control",
                   754,
                   36,
                   {{36, Cell(6, 4, 40, 28), ZoneLook::Button, "", "", Icon::Film},
                    {225, Cell(50, 4, 40, 28), ZoneLook::Button, "", "", Icon::Play},
                    {160, Cell(94, 4, 40, 28), ZoneLook::Button, "", "", Icon::Scissors},
                    {255, Cell(588, 4, 160, 28), ZoneLook::Button, "Convert", "Konvertieren", Icon::Render},
                    // The status line: the page writes what it is doing there.
                    {200, Cell(150, 4, 420, 28), ZoneLook::Label, "", "", Icon::None}},
                   {}});
    // Two rows of buttons, from 6 to 40 and from 52 to 86. Neighbours in a group are 4 pixels
    // apart; a wider gap, such as 290 to 310 in the upper row, parts the groups. "DVD" appears
    // twice, with levels 116 and 208, so a zone is known by its level and not by its label. The
    // last value marks the POS picture as a slider thumb; the slider zone is 22 high, which leaves
    // room for the 20-pixel thumb.
    all.push_back({"convert_panel",
                   754,
                   92,
                   {{95, Cell(6, 6, 92, 34), ZoneLook::Button, "File", "Datei", Icon::Plus},
                    {116, Cell(102, 6, 92, 34), ZoneLook::Button, "DVD", "DVD", Icon::Disc},
                    {100, Cell(198, 6, 92, 34), ZoneLook::Button, "DV", "DV", Icon::Camera},
                    {124, Cell(310, 6, 68, 34), ZoneLook::Button, "VCD", "VCD", Icon::None},
                    {162, Cell(382, 6, 68, 34), ZoneLook::Button, "SVCD", "SVCD", Icon::None},
                    {208, Cell(454, 6, 68, 34), ZoneLook::Button, "DVD", "DVD", Icon::None},
                    {229, Cell(526, 6, 68, 34), ZoneLook::Button, "AVI", "AVI", Icon::None},
                    {156, Cell(598, 6, 68, 34), ZoneLook::Button, "WMV", "WMV", Icon::None},
                    {161, Cell(670, 6, 78, 34), ZoneLook::Button, "Real", "Real", Icon::None},
                    {175, Cell(6, 52, 88, 34), ZoneLook::Button, "Movie", "Film", Icon::Film},
                    {206, Cell(98, 52, 88, 34), ZoneLook::Button, "Image", "Image", Icon::Disc},
                    {225, Cell(190, 52, 88, 34), ZoneLook::Button, "Burn", "Brennen", Icon::Disc},
                    {50, Cell(282, 52, 80, 34), ZoneLook::Button, "Streams", "Streams", Icon::None},
                    {160, Cell(370, 52, 38, 34), ZoneLook::Button, "", "", Icon::Gear},
                    {91, Cell(412, 52, 38, 34), ZoneLook::Button, "", "", Icon::Folder},
                    {92, Cell(454, 52, 38, 34), ZoneLook::Button, "", "", Icon::Menu},
                    {165, Cell(540, 58, 164, 22), ZoneLook::Slider, "", "", Icon::None},
                    {86, Cell(710, 52, 38, 34), ZoneLook::Button, "", "", Icon::Reset}},
                   {{Cell(494, 52, 42, 34), "Rate", "Rate"}},
                   true});
    // Two rows with the same columns: caption, bar at 324, then displays at 590 and 672. The bars
    // are 15 high beside displays of 19 and start 2 pixels lower, at 5 against 3 and 26 against
    // 24, which centres them. Move a column in both rows together. The slider flag stays false, so
    // the POS picture shows these bars filled.
    all.push_back({"convert_progress",
                   754,
                   46,
                   {{214, Cell(6, 3, 250, 19), ZoneLook::Display, "", "", Icon::None},
                    {247, Cell(324, 5, 260, 15), ZoneLook::Progress, "", "", Icon::None},
                    {196, Cell(590, 3, 78, 19), ZoneLook::Display, "", "", Icon::None},
                    {236, Cell(672, 3, 78, 19), ZoneLook::Display, "", "", Icon::None},
                    {124, Cell(324, 26, 260, 15), ZoneLook::Progress, "", "", Icon::None},
                    {164, Cell(590, 24, 78, 19), ZoneLook::Display, "", "", Icon::None},
                    {212, Cell(672, 24, 78, 19), ZoneLook::Display, "", "", Icon::None}},
                   {{Cell(260, 3, 60, 19), "Track", "Titel"},
                    {Cell(6, 24, 250, 19), "", ""},
                    {Cell(260, 24, 60, 19), "Total", "Gesamt"}}});
    // The play button is larger than its neighbours, 52 by 36 against 40 by 32, and starts 2
    // pixels higher so that all share the middle line y = 22. A gap of 18 pixels sets the clip
    // buttons apart from the transport ones.
    all.push_back({"btn_player",
                   540,
                   44,
                   {{44, Cell(6, 6, 40, 32), ZoneLook::Button, "", "", Icon::Previous},
                    {53, Cell(50, 6, 40, 32), ZoneLook::Button, "", "", Icon::Rewind},
                    {110, Cell(94, 4, 52, 36), ZoneLook::Button, "", "", Icon::Play},
                    {129, Cell(150, 6, 40, 32), ZoneLook::Button, "", "", Icon::Pause},
                    {119, Cell(194, 6, 40, 32), ZoneLook::Button, "", "", Icon::Stop},
                    {62, Cell(238, 6, 40, 32), ZoneLook::Button, "", "", Icon::Forward},
                    {72, Cell(282, 6, 40, 32), ZoneLook::Button, "", "", Icon::Next},
                    {81, Cell(340, 6, 40, 32), ZoneLook::Button, "", "", Icon::MarkIn},
                    {90, Cell(384, 6, 40, 32), ZoneLook::Button, "", "", Icon::MarkOut},
                    {100, Cell(428, 6, 106, 32), ZoneLook::Button, "Add Clip", "Clip +", Icon::Plus}},
                   {}});
    // The first three zones have the same levels, boxes and symbols as in convert_control and
    // cutter_control, so they stay in place when one bar replaces another; change them in all
    // three. Level 255 is the mute button here but the wide button at the right in the other two.
    all.push_back({"audio_control",
                   754,
                   36,
                   {{36, Cell(6, 4, 40, 28), ZoneLook::Button, "", "", Icon::Film},
                    {225, Cell(50, 4, 40, 28), ZoneLook::Button, "", "", Icon::Play},
                    {160, Cell(94, 4, 40, 28), ZoneLook::Button, "", "", Icon::Scissors},
                    {66, Cell(480, 4, 40, 28), ZoneLook::Button, "", "", Icon::Previous},
                    {127, Cell(524, 4, 40, 28), ZoneLook::Button, "", "", Icon::Next},
                    {96, Cell(620, 4, 40, 28), ZoneLook::Button, "", "", Icon::Minus},
                    {255, Cell(664, 4, 40, 28), ZoneLook::Button, "", "", Icon::Mute},
                    {37, Cell(708, 4, 40, 28), ZoneLook::Button, "", "", Icon::Plus}},
                   {{Cell(572, 4, 44, 28), "Vol", "Laut"}}});
    // Levels 96 and 37 are rewind and forward here, but minus and plus in audio_control: a level
    // has a meaning only together with its element. The wide button has the same box as the one in
    // convert_control.
    all.push_back({"cutter_control",
                   754,
                   36,
                   {{36, Cell(6, 4, 40, 28), ZoneLook::Button, "", "", Icon::Film},
                    {225, Cell(50, 4, 40, 28), ZoneLook::Button, "", "", Icon::Play},
                    {160, Cell(94, 4, 40, 28), ZoneLook::Button, "", "", Icon::Scissors},
                    {96, Cell(480, 4, 40, 28), ZoneLook::Button, "", "", Icon::Rewind},
                    {37, Cell(524, 4, 40, 28), ZoneLook::Button, "", "", Icon::Forward},
                    {255, Cell(588, 4, 160, 28), ZoneLook::Button, "Render", "Rendern", Icon::Render}},
                   {}});
    // Four buttons of 46 with gaps of 4 run from 4 to 200, which leaves 6 pixels at the right
    // edge.
    all.push_back({"tracks_buttons",
                   206,
                   32,
                   {{96, Cell(4, 3, 46, 26), ZoneLook::Button, "", "", Icon::Plus},
                    {128, Cell(54, 3, 46, 26), ZoneLook::Button, "", "", Icon::Trash},
                    {164, Cell(104, 3, 46, 26), ZoneLook::Button, "", "", Icon::Previous},
                    {192, Cell(154, 3, 46, 26), ZoneLook::Button, "", "", Icon::Next}},
                   {}});
    // Each label zone lies 4 pixels left of its display. The labels get no drawing of their own,
    // so the bare panel shows there, though both have a level in the zone map.
    all.push_back({"player_panel",
                   540,
                   28,
                   {{242, Cell(6, 4, 90, 20), ZoneLook::Label, "", "", Icon::None},
                    {212, Cell(100, 4, 160, 20), ZoneLook::Display, "", "", Icon::None},
                    {115, Cell(270, 4, 90, 20), ZoneLook::Label, "", "", Icon::None},
                    {169, Cell(364, 4, 160, 20), ZoneLook::Display, "", "", Icon::None}},
                   {}});
    return all;
}

} // namespace

const std::vector<ElementLayout>& MainWindowElements() {
    // Built on the first call and kept until the program ends, so the returned reference and
    // pointers to its elements stay valid. The texts are string literals and need no owner.
    static const std::vector<ElementLayout> all = Build();
    return all;
}

} // namespace skingen
