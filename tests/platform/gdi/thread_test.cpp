// Drawing from several threads at once: off-screen pictures are made on worker threads.
#include "GdiTestSupport.h"

#include <thread>
#include <vector>

namespace {

// Four threads each create, use and delete their own canvases, fonts and brushes at the same time,
// and each must still end up with visible text.
TEST(Threads, WorkersDrawTheirOwnPicturesConcurrently) {
    // Sized before the threads start and never resized, so each worker writes its own element
    // without a lock.
    std::vector<int> ink(4, 0);
    std::vector<std::thread> workers;
    for (int w = 0; w < 4; ++w)
        workers.emplace_back([w, &ink] {
            for (int i = 0; i < 20; ++i) {
                TestCanvas c(64, 24);
                HFONT font =
                    CreateFont(-10 - (i % 5), 0, 0, 0, (i & 1) ? FW_BOLD : FW_NORMAL, 0, 0, 0, 0, 0, 0, 0, 0, "Tahoma");
                HGDIOBJ old = SelectObject(c.dc, font);
                HBRUSH brush = CreateSolidBrush(RGB(w * 60, i, 0));
                RECT rc{0, 0, 32, 24};
                FillRect(c.dc, &rc, brush);
                RECT text{0, 0, 64, 24};
                SetBkMode(c.dc, TRANSPARENT);
                DrawText(c.dc, "Thread", -1, &text, DT_SINGLELINE | DT_VCENTER | DT_RIGHT);
                // The brush filled only the left half, so what counts here is text.
                ink[w] = c.CountNot(kWhite, RECT{32, 0, 64, 24});
                SelectObject(c.dc, old);
                DeleteObject(font);
                DeleteObject(brush);
            }
        });
    // Joining comes first, so the counts are final when read.
    for (auto& t : workers)
        t.join();
    for (int n : ink)
        EXPECT_GT(n, 10);
}

} // namespace
