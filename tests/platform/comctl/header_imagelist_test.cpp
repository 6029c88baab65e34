// The header control on its own (layout, hit tests, order), and image lists: masks from bitmaps and
// colours, icons, removal, and what drawing leaves on a bitmap.
#include "tests/platform/comctl/ParentRecorder.h"

#include "platform/gdi/Icon.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

using namespace tlx::test;

TEST(HeaderTest, LayoutHitTestsAndOrder) {
    ParentRecorder parent;
    HWND header = parent.Child(WC_HEADER, HDS_BUTTONS, RECT{0, 0, 300, 20});
    const int widths[] = {100, 0, 80};
    for (int i = 0; i < 3; ++i) {
        HDITEM hi{};
        hi.mask = HDI_WIDTH | HDI_TEXT | HDI_LPARAM;
        hi.cxy = widths[i];
        hi.pszText = const_cast<LPSTR>("Title");
        hi.lParam = 10 + i;
        EXPECT_EQ(SendMessage(header, HDM_INSERTITEM, 99, reinterpret_cast<LPARAM>(&hi)), i); // appended
    }
    // The layout takes the header's height off the top of the rectangle.
    RECT area{0, 0, 300, 200};
    WINDOWPOS wp{};
    HDLAYOUT layout{&area, &wp};
    ASSERT_TRUE(SendMessage(header, HDM_LAYOUT, 0, reinterpret_cast<LPARAM>(&layout)));
    EXPECT_GT(wp.cy, 10);
    EXPECT_EQ(area.top, wp.cy);
    EXPECT_EQ(wp.cx, 300);
    struct Case {
        POINT pt;
        UINT flags;
        int item;
    };
    const Case cases[] = {
        {{50, 5}, HHT_ONHEADER, 0},  {{99, 5}, HHT_ONDIVOPEN, 1}, // a zero-width column is found at its divider
        {{150, 5}, HHT_ONHEADER, 2}, {{178, 5}, HHT_ONDIVIDER, 2}, {{250, 5}, HHT_NOWHERE, -1},
        {{50, -2}, HHT_ABOVE, -1},   {{310, 5}, HHT_TORIGHT, -1},
    };
    for (const Case& c : cases) {
        HDHITTESTINFO hit{};
        hit.pt = c.pt;
        EXPECT_EQ(SendMessage(header, HDM_HITTEST, 0, reinterpret_cast<LPARAM>(&hit)), c.item) << c.pt.x;
        EXPECT_EQ(hit.flags, c.flags) << c.pt.x;
    }
    // Inserting in display order 0 puts a column first on screen but keeps its index.
    HDITEM first{};
    first.mask = HDI_WIDTH | HDI_ORDER;
    first.cxy = 40;
    first.iOrder = 0;
    EXPECT_EQ(SendMessage(header, HDM_INSERTITEM, 3, reinterpret_cast<LPARAM>(&first)), 3);
    EXPECT_EQ(SendMessage(header, HDM_ORDERTOINDEX, 0, 0), 3);
    RECT r{};
    SendMessage(header, HDM_GETITEMRECT, 0, reinterpret_cast<LPARAM>(&r));
    EXPECT_EQ(r.left, 40);
    HDITEM back{};
    back.mask = HDI_LPARAM | HDI_ORDER;
    SendMessage(header, HDM_GETITEM, 2, reinterpret_cast<LPARAM>(&back));
    EXPECT_EQ(back.lParam, 12);
    EXPECT_EQ(back.iOrder, 3);
    EXPECT_TRUE(SendMessage(header, HDM_DELETEITEM, 3, 0));
    EXPECT_EQ(SendMessage(header, HDM_GETITEMCOUNT, 0, 0), 3);
    EXPECT_EQ(SendMessage(header, HDM_ORDERTOINDEX, 0, 0), 0);
    EXPECT_FALSE(SendMessage(header, HDM_GETITEM, 7, reinterpret_cast<LPARAM>(&back)));
}

// A 24-bit picture strip of `n` images of 8x8, each filled with its colour.
HBITMAP Strip(std::vector<COLORREF> colours, COLORREF corner) {
    HDC screen = GetDC(nullptr);
    HBITMAP bmp = CreateCompatibleBitmap(screen, 8 * static_cast<int>(colours.size()), 8);
    HDC mem = CreateCompatibleDC(screen);
    HGDIOBJ old = SelectObject(mem, bmp);
    for (size_t i = 0; i < colours.size(); ++i) {
        RECT r{static_cast<LONG>(i) * 8, 0, static_cast<LONG>(i) * 8 + 8, 8};
        HBRUSH b = CreateSolidBrush(colours[i]);
        FillRect(mem, &r, b);
        DeleteObject(b);
        SetPixel(mem, static_cast<int>(i) * 8, 0, corner); // the top-left corner is the "background"
    }
    SelectObject(mem, old);
    DeleteDC(mem);
    ReleaseDC(nullptr, screen);
    return bmp;
}

// Draws image i of the list on white and reads two pixels: the corner and the middle.
std::pair<COLORREF, COLORREF> Drawn(HIMAGELIST il, int i, UINT style) {
    HDC screen = GetDC(nullptr);
    HBITMAP bmp = CreateCompatibleBitmap(screen, 8, 8);
    HDC mem = CreateCompatibleDC(screen);
    HGDIOBJ old = SelectObject(mem, bmp);
    RECT all{0, 0, 8, 8};
    FillRect(mem, &all, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
    ImageList_Draw(il, i, mem, 0, 0, style);
    std::pair<COLORREF, COLORREF> out{GetPixel(mem, 0, 0), GetPixel(mem, 4, 4)};
    SelectObject(mem, old);
    DeleteDC(mem);
    DeleteObject(bmp);
    ReleaseDC(nullptr, screen);
    return out;
}

TEST(ImageListTest, MasksIconsAndDrawing) {
    HIMAGELIST il = ImageList_Create(8, 8, ILC_COLOR24 | ILC_MASK, 4, 4);
    const COLORREF key = RGB(255, 0, 255);
    HBITMAP two = Strip({RGB(200, 0, 0), RGB(0, 0, 200)}, key);
    EXPECT_EQ(ImageList_AddMasked(il, two, key), 0);
    EXPECT_EQ(ImageList_GetImageCount(il), 2);
    // The mask colour shows the background; the rest is the picture.
    EXPECT_EQ(Drawn(il, 0, ILD_TRANSPARENT), std::make_pair(RGB(255, 255, 255), RGB(200, 0, 0)));
    EXPECT_EQ(Drawn(il, 1, ILD_NORMAL).second, RGB(0, 0, 200));
    // A mask image: black where the picture is, white where it is transparent.
    EXPECT_EQ(Drawn(il, 0, ILD_MASK), std::make_pair(RGB(255, 255, 255), RGB(0, 0, 0)));
    // Selected images are tinted with the highlight colour.
    EXPECT_NE(Drawn(il, 0, ILD_SELECTED).second, RGB(200, 0, 0));
    // A separate mask bitmap: white pixels of the mask are transparent.
    HBITMAP colour = Strip({RGB(0, 150, 0)}, RGB(0, 150, 0));
    HBITMAP mask = Strip({RGB(0, 0, 0)}, RGB(255, 255, 255));
    EXPECT_EQ(ImageList_Add(il, colour, mask), 2);
    EXPECT_EQ(Drawn(il, 2, ILD_TRANSPARENT), std::make_pair(RGB(255, 255, 255), RGB(0, 150, 0)));
    // Icons go in scaled to the list's size, and come out as icons.
    HICON app = LoadIcon(nullptr, IDI_APPLICATION);
    EXPECT_EQ(ImageList_AddIcon(il, app), 3);
    HICON out = ImageList_GetIcon(il, 3, ILD_NORMAL);
    ICONINFO ii{};
    ASSERT_TRUE(GetIconInfo(out, &ii));
    BITMAP bm{};
    GetObject(ii.hbmColor, sizeof bm, &bm);
    EXPECT_EQ(bm.bmWidth, 8);
    DeleteObject(ii.hbmColor);
    DeleteObject(ii.hbmMask);
    DestroyIcon(out);
    // Removal, and indexes out of range.
    EXPECT_TRUE(ImageList_Remove(il, 0));
    EXPECT_EQ(ImageList_GetImageCount(il), 3);
    EXPECT_EQ(Drawn(il, 0, ILD_NORMAL).second, RGB(0, 0, 200));
    EXPECT_FALSE(ImageList_Remove(il, 9));
    EXPECT_FALSE(ImageList_Draw(il, 9, nullptr, 0, 0, ILD_NORMAL));
    EXPECT_EQ(ImageList_ReplaceIcon(il, 7, app), -1);
    EXPECT_TRUE(ImageList_RemoveAll(il));
    EXPECT_EQ(ImageList_GetImageCount(il), 0);
    EXPECT_EQ(ImageList_Create(0, 8, ILC_COLOR24, 1, 1), nullptr);
    DeleteObject(two);
    DeleteObject(colour);
    DeleteObject(mask);
    ImageList_Destroy(il);
}

} // namespace
