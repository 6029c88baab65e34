// The widths that make a list's columns fill its width: what is spare goes to one column, or to all in
// proportion; what is too much is taken from that column first, then from all, never below the width
// each column needs (its heading's).
#pragma once

#include <vector>

// `widths` the columns' present widths, `least` the width each needs, `room` the width to fill;
// `stretch` the column that takes or gives first (-1: all in proportion). Columns below their least
// width are widened to it first. When even their least widths do not fit, that is what they get.
std::vector<int> FitColumnWidths(std::vector<int> widths, const std::vector<int>& least, int room, int stretch);
