// The start-code scanner against the plain definition, on bytes dense with zeros and ones, from
// every offset and up to every end (codes straddling its 16-byte blocks and the scan's end).
#include "mpeg/StartCodes.h"

#include <gtest/gtest.h>

#include <random>
#include <vector>

namespace {

TEST(StartCodes, FindsEveryCodeAndNoOther) {
    std::mt19937 random(7);
    std::vector<uint8_t> data(300);
    for (uint8_t& b : data)
        b = uint8_t(random() % 4 == 0 ? 0 : random() % 3); // 0, 1 or 2, mostly zeros
    const uint8_t overlap[] = {0, 0, 0, 1, 0, 0, 1, 0};
    std::copy(std::begin(overlap), std::end(overlap), data.begin() + 31);
    for (int from = 0; from < 40; ++from) {
        for (int end = from; end + 2 <= int(data.size()); end += 7) {
            std::vector<int> want, got;
            for (int p = from; p < end; ++p)
                if (data[p] == 0 && data[p + 1] == 0 && data[p + 2] == 1)
                    want.push_back(p);
            // Only the bytes the scan may read: anything past end + 1 is out of bounds for the sanitizer.
            std::vector<uint8_t> exact(data.begin(), data.begin() + end + 2);
            mpdx::findStartCodes(exact.data(), from, end, got);
            ASSERT_EQ(got, want) << "from " << from << " end " << end;
            EXPECT_EQ(mpdx::nextStartCode(exact.data(), from, end), want.empty() ? end : want.front());
        }
    }
}

} // namespace
