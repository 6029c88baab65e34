/*
 * Raises each column to its least width, then gives out the spare pixels or takes back the excess,
 * first at the chosen column and then in proportion through Share.
 */
#include "foundation/wnd/ColumnFit.h"

#include <algorithm>
#include <numeric>

namespace {
// Shares `amount` among the columns in proportion to their shares (the last takes the rounding), each
// given at most its share when `capped`.
void Share(std::vector<int>& widths, const std::vector<int>& shares, int amount, int sign, bool capped) {
    // Summed before any width changes, because the caller may pass one vector as both widths and
    // shares.
    const long total = std::accumulate(shares.begin(), shares.end(), 0L);
    if (total <= 0 || amount <= 0)
        return;
    int given = 0;
    for (size_t i = 0; i < widths.size(); ++i) {
        // Sharing 7 over 50, 30 and 20 gives 3 and 2 by rounding down, and the last column gets
        // the remaining 2.
        int part = i + 1 == widths.size() ? amount - given : int(long(amount) * shares[i] / total);
        if (capped)
            part = std::min(part, shares[i]);
        given += part;
        widths[i] += sign * part;
    }
}
} // namespace

std::vector<int> FitColumnWidths(std::vector<int> widths, const std::vector<int>& least, int room, int stretch) {
    const size_t count = widths.size();
    if (count == 0 || least.size() != count)
        return widths;
    for (size_t i = 0; i < count; ++i)
        widths[i] = std::max(widths[i], least[i]);
    const bool one = stretch >= 0 && size_t(stretch) < count;
    int spare = room - std::accumulate(widths.begin(), widths.end(), 0);
    if (spare > 0) {
        if (one)
            widths[size_t(stretch)] += spare;
        else
            Share(widths, widths, spare, +1, false);
        return widths;
    }
    if (one) {
        // The chosen column gives no more than it has above its least width; spare is negative
        // here and rises towards 0.
        const int given = std::min(-spare, widths[size_t(stretch)] - least[size_t(stretch)]);
        widths[size_t(stretch)] -= given;
        spare += given;
    }
    std::vector<int> above(count);
    for (size_t i = 0; i < count; ++i)
        above[i] = widths[i] - least[i];
    // Limiting the cut to this sum leaves the columns at their least widths when the room is too
    // small.
    const int available = std::accumulate(above.begin(), above.end(), 0);
    Share(widths, above, std::min(-spare, available), -1, true);
    return widths;
}
