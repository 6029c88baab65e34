// The controls as they look: one window with each of them, rendered to PNG in English and German, with
// checks that the pictures hold what the controls show.
#include "tests/platform/comctl/ParentRecorder.h"
#include "tests/support/TestPaths.h"

#include "platform/user/Render.h"

#include <gtest/gtest.h>

namespace {

using namespace tlx::test;

// Shows the common controls with real contents and renders them to PNG files, once for each set of
// words. A set supplies the column titles, list rows and tree labels; the test fills a list view,
// track bars, progress bars, a tree view and a tooltip from it by messages. It then writes one
// picture of the tooltip and one of the parent window, and samples the parent's pixels to check
// the icons' transparency and the bar's length. Ownership of the two image lists differs, which
// decides the clean-up at the end.
struct Words {
    const char* lang;
    const char* columns[3];
    const char* rows[4][3];
    const char* tree[4];
};

const Words kEnglish{"en",
                     {"Name", "Size", "Type"},
                     {{"Holiday.mpg", "12 MB", "MPEG video"},
                      {"Menu.vob", "3 MB", "DVD video"},
                      {"Music.mp2", "4 MB", "MPEG audio"},
                      {"Subtitles.srt", "1 KB", "Subtitles"}},
                     {"Disc", "Title 1", "Chapter 1", "Title 2"}};
// Words such as "Größe" and "Menü.vob" hold letters outside ASCII, so this picture also shows how
// they are drawn.
const Words kGerman{"de",
                    {"Name", "Größe", "Typ"},
                    {{"Urlaub.mpg", "12 MB", "MPEG-Video"},
                     {"Menü.vob", "3 MB", "DVD-Video"},
                     {"Musik.mp2", "4 MB", "MPEG-Audio"},
                     {"Untertitel.srt", "1 KB", "Untertitel"}},
                    {"Disc", "Titel 1", "Kapitel 1", "Titel 2"}};

// A 16x16 picture strip of three images: coloured squares on a magenta background that masks out.
HIMAGELIST MakeIcons() {
    HIMAGELIST il = ImageList_Create(16, 16, ILC_COLOR24 | ILC_MASK, 3, 1);
    HDC screen = GetDC(nullptr);
    // Made from the screen DC, because a new memory DC holds a monochrome bitmap and a bitmap
    // compatible with it would have no colours.
    HBITMAP strip = CreateCompatibleBitmap(screen, 48, 16);
    HDC mem = CreateCompatibleDC(screen);
    HGDIOBJ old = SelectObject(mem, strip);
    RECT all{0, 0, 48, 16};
    HBRUSH magenta = CreateSolidBrush(RGB(255, 0, 255));
    FillRect(mem, &all, magenta);
    const COLORREF colours[] = {RGB(220, 180, 40), RGB(40, 120, 220), RGB(40, 160, 60)};
    for (int i = 0; i < 3; ++i) {
        // Leaves a border of magenta around each square. Image 1 fills x from 18 to 30 within its
        // cell of 16 to 32.
        RECT r{i * 16 + 2, 3, i * 16 + 14, 13};
        HBRUSH b = CreateSolidBrush(colours[i]);
        FillRect(mem, &r, b);
        DeleteObject(b);
        FrameRect(mem, &r, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
    }
    // The strip has to leave the DC before ImageList_AddMasked uses it, since a bitmap still
    // selected there may not be usable.
    SelectObject(mem, old);
    DeleteDC(mem);
    ReleaseDC(nullptr, screen);
    // Splits the 48-pixel strip into three images by the list's width of 16 and makes the magenta
    // pixels transparent. The pixels are copied, so the strip can be deleted afterwards.
    ImageList_AddMasked(il, strip, RGB(255, 0, 255));
    DeleteObject(strip);
    DeleteObject(magenta);
    return il;
}

class RenderTest : public ::testing::TestWithParam<const Words*> {};

TEST_P(RenderTest, EveryControlInOneWindow) {
    const Words& w = *GetParam();
    ParentRecorder parent(560, 330);
    HWND list = parent.Child(WC_LISTVIEW, LVS_REPORT | LVS_SHOWSELALWAYS | WS_BORDER, RECT{10, 10, 330, 130}, 1);
    // A mask of 0 means that all extended styles are set from lParam.
    SendMessage(list, LVM_SETEXTENDEDLISTVIEWSTYLE, 0, LVS_EX_FULLROWSELECT | LVS_EX_GRIDLINES);
    HIMAGELIST icons = MakeIcons();
    SendMessage(list, LVM_SETIMAGELIST, LVSIL_SMALL, reinterpret_cast<LPARAM>(icons));
    for (int c = 0; c < 3; ++c) {
        LVCOLUMN col{};
        col.mask = LVCF_TEXT | LVCF_WIDTH | LVCF_FMT | LVCF_SUBITEM;
        col.pszText = const_cast<LPSTR>(w.columns[c]);
        col.cx = c == 0 ? 130 : 90;
        col.fmt = c == 1 ? LVCFMT_RIGHT : LVCFMT_LEFT;
        col.iSubItem = c;
        SendMessage(list, LVM_INSERTCOLUMN, c, reinterpret_cast<LPARAM>(&col));
    }
    for (int r = 0; r < 4; ++r) {
        LVITEM it{};
        it.mask = LVIF_TEXT | LVIF_IMAGE;
        it.iItem = r;
        // Four rows share three images, so row 3 uses image 0 again.
        it.iImage = r % 3;
        it.pszText = const_cast<LPSTR>(w.rows[r][0]);
        SendMessage(list, LVM_INSERTITEM, 0, reinterpret_cast<LPARAM>(&it));
        for (int c = 1; c < 3; ++c) {
            it.iSubItem = c;
            it.pszText = const_cast<LPSTR>(w.rows[r][c]);
            SendMessage(list, LVM_SETITEMTEXT, r, reinterpret_cast<LPARAM>(&it));
        }
    }
    LVITEM sel{};
    sel.state = sel.stateMask = LVIS_SELECTED | LVIS_FOCUSED;
    // Row 1 is selected and not row 0, whose icon is later compared with its plain colour.
    SendMessage(list, LVM_SETITEMSTATE, 1, reinterpret_cast<LPARAM>(&sel));

    HWND track = parent.Child(TRACKBAR_CLASS, TBS_AUTOTICKS | TBS_ENABLESELRANGE, RECT{10, 140, 330, 175}, 2);
    // The low word is the minimum and the high word the maximum.
    SendMessage(track, TBM_SETRANGE, TRUE, MAKELPARAM(0, 20));
    SendMessage(track, TBM_SETSEL, TRUE, MAKELPARAM(4, 12));
    SendMessage(track, TBM_SETPOS, TRUE, 8);
    HWND vtrack = parent.Child(TRACKBAR_CLASS, TBS_VERT | TBS_BOTH | TBS_AUTOTICKS, RECT{340, 10, 380, 175}, 3);
    SendMessage(vtrack, TBM_SETRANGE, TRUE, MAKELPARAM(0, 10));
    SendMessage(vtrack, TBM_SETPOS, TRUE, 3);
    HWND progress = parent.Child(PROGRESS_CLASS, 0, RECT{10, 185, 330, 203}, 4);
    // The range is left at its default of 0 to 100, so positions are percentages.
    SendMessage(progress, PBM_SETPOS, 60, 0);
    HWND smooth = parent.Child(PROGRESS_CLASS, PBS_SMOOTH, RECT{10, 210, 330, 228}, 5);
    SendMessage(smooth, PBM_SETBARCOLOR, 0, RGB(40, 160, 60));
    SendMessage(smooth, PBM_SETPOS, 35, 0);

    HWND tree =
        parent.Child(WC_TREEVIEW, TVS_HASBUTTONS | TVS_HASLINES | TVS_LINESATROOT | TVS_SHOWSELALWAYS | WS_BORDER,
                     RECT{390, 10, 550, 175}, 6);
    // The tree gets a list of its own, because the list view destroys the one it was given.
    HIMAGELIST treeIcons = MakeIcons();
    SendMessage(tree, TVM_SETIMAGELIST, TVSIL_NORMAL, reinterpret_cast<LPARAM>(treeIcons));
    // Inserts a node as the last child of under and returns its handle, which serves as the parent
    // for the next level. The image is set for the selected state too, or the icon would change
    // with the selection.
    auto add = [&](HTREEITEM under, const char* text, int image, UINT state) {
        TVINSERTSTRUCT ins{};
        ins.hParent = under;
        ins.hInsertAfter = TVI_LAST;
        ins.item.mask = TVIF_TEXT | TVIF_IMAGE | TVIF_SELECTEDIMAGE | TVIF_STATE;
        ins.item.pszText = const_cast<LPSTR>(text);
        ins.item.iImage = ins.item.iSelectedImage = image;
        ins.item.state = state;
        ins.item.stateMask = TVIS_EXPANDED;
        return reinterpret_cast<HTREEITEM>(SendMessage(tree, TVM_INSERTITEM, 0, reinterpret_cast<LPARAM>(&ins)));
    };
    HTREEITEM disc = add(TVI_ROOT, w.tree[0], 0, TVIS_EXPANDED);
    HTREEITEM title = add(disc, w.tree[1], 1, TVIS_EXPANDED);
    HTREEITEM chapter = add(title, w.tree[2], 2, 0);
    add(disc, w.tree[3], 1, 0);
    // The inner call runs first and gives the parent. This second root stays collapsed, so the
    // picture also has a closed node with a button.
    add(add(TVI_ROOT, w.tree[3], 1, 0), w.tree[2], 2, 0);
    SendMessage(tree, TVM_SELECTITEM, TVGN_CARET, reinterpret_cast<LPARAM>(chapter));

    HWND tips = CreateWindowEx(WS_EX_TOPMOST, TOOLTIPS_CLASS, nullptr, WS_POPUP, 0, 0, 0, 0, parent.hwnd, nullptr,
                               nullptr, nullptr);
    TOOLINFO ti{};
    ti.cbSize = sizeof ti;
    // A tracking tooltip is shown by messages and not by hovering, so the picture does not depend
    // on the mouse.
    ti.uFlags = TTF_TRACK;
    ti.hwnd = parent.hwnd;
    ti.uId = 1;
    ti.lpszText = const_cast<LPSTR>(w.rows[0][2]);
    SendMessage(tips, TTM_ADDTOOL, 0, reinterpret_cast<LPARAM>(&ti));
    SendMessage(tips, TTM_TRACKPOSITION, 0, MAKELPARAM(100, 400));
    SendMessage(tips, TTM_TRACKACTIVATE, TRUE, reinterpret_cast<LPARAM>(&ti));
    ASSERT_TRUE(IsWindowVisible(tips));
    std::string tipPath = std::string(TLX_TEST_BINARY_DIR) + "/tooltip_" + w.lang + ".png";
    // The tooltip is a popup window of its own and so gets its own picture.
    ASSERT_TRUE(tlx::user::RenderWindowToPng(tips, tipPath.c_str()));

    std::string path = std::string(TLX_TEST_BINARY_DIR) + "/controls_" + w.lang + ".png";
    ASSERT_TRUE(tlx::user::RenderWindowToPng(parent.hwnd, path.c_str()));
    std::vector<DWORD> px;
    int width, height;
    ASSERT_TRUE(tlx::user::GetWindowPixels(parent.hwnd, &px, &width, &height));
    auto pixel = [&](int x, int y) { return px[static_cast<size_t>(y) * width + x] & 0xFFFFFF; };
    // The masked icons show their colour and not the magenta around them.
    RECT row0{LVIR_ICON, 0, 0, 0};
    SendMessage(list, LVM_GETITEMRECT, 0, reinterpret_cast<LPARAM>(&row0));
    // Eight pixels into a 16-pixel icon is its middle, well inside the black frame of the square.
    POINT icon{row0.left + 8, (row0.top + row0.bottom) / 2};
    MapWindowPoints(list, parent.hwnd, &icon, 1);
    // 0xDCB428 is RGB(220, 180, 40), the colour of image 0.
    EXPECT_EQ(pixel(icon.x, icon.y), 0xDCB428u);
    // Searches the whole window, so the tree's icons are covered as well as the list's.
    for (DWORD p : px)
        ASSERT_NE(p & 0xFFFFFF, 0xFF00FFu);
    // The smooth bar is filled to 35 percent.
    EXPECT_EQ(pixel(10 + 320 * 30 / 100, 210 + 9), 0x28A03Cu);
    // The bar is 320 wide from x = 10, so 35 percent ends at 122. The sample at 30 percent, x =
    // 106, is inside the filled part and the one at 70 percent, x = 234, is beyond it.
    EXPECT_NE(pixel(10 + 320 * 70 / 100, 210 + 9), 0x28A03Cu);
    // The list destroys its image list with itself (no LVS_SHAREIMAGELISTS); the tree leaves its own.
    DestroyWindow(tips);
    DestroyWindow(tree);
    // Destroyed after the tree, which uses it for as long as it exists.
    ImageList_Destroy(treeIcons);
}

// Passes pointers to the two constant sets and names each instance by its language code.
INSTANTIATE_TEST_SUITE_P(Languages, RenderTest, ::testing::Values(&kEnglish, &kGerman),
                         [](const auto& info) { return std::string(info.param->lang); });

} // namespace
