// Column widths that fill a list: the spare width and the width too much, shared as told, never below
// what a column needs.
#include "foundation/wnd/ColumnFit.h"

#include <gtest/gtest.h>

namespace {

// Checks FitColumnWidths against a table of widths, least widths, room and stretching column,
// comparing the whole result so that an error in one column can't hide in a correct total.
TEST(ColumnFit, WidthsFillTheRoomAndKeepWhatEachColumnNeeds) {
    const struct {
        const char* what;
        std::vector<int> widths, least;
        // stretch is the index of the column that takes the spare or gives first; -1 shares among
        // all. With room 301 and widths 100, 50, 50 the spare is 101: shares 50 and 25 are rounded
        // down and the last column gets 26.
        int room, stretch;
        std::vector<int> fitted;
    } rows[] = {
        {"spare shared in proportion, the rounding to the last", {100, 50, 50}, {10, 10, 10}, 301, -1, {150, 75, 76}},
        {"spare to the stretching column", {100, 50, 50}, {10, 10, 10}, 300, 1, {100, 150, 50}},
        {"too wide: the stretching column gives first", {400, 150, 50}, {90, 40, 40}, 500, 0, {300, 150, 50}},
        {"it gives down to its heading, then the others in proportion",
         {64, 64, 64},
         {78, 60, 60},
         189,
         0,
         {78, 60, 60}},
        {"too wide: all give in proportion to their width above their headings",
         {100, 100},
         {50, 80},
         160,
         -1,
         {72, 88}},
        {"a column narrower than its heading is widened", {20, 100}, {40, 10}, 140, -1, {40, 100}},
        {"no room for every heading: each keeps its own", {50, 50}, {60, 60}, 100, 0, {60, 60}},
    };
    for (const auto& r : rows)
        EXPECT_EQ(FitColumnWidths(r.widths, r.least, r.room, r.stretch), r.fitted) << r.what;
}

} // namespace
