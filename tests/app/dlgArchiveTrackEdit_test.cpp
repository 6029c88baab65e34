// The track editor driven like a user on an archive track: a new title typed, a bitmap chosen in the
// open dialog becoming the track's thumbnail (720 x 576) and, with "Other Picture", the preview;
// Cancel keeping everything; pictures in both languages.
#include "app/AppLog.h"
#include "app/ArchiveServices.h"
#include "app/dlgArchiveTrackEdit.h"
#include "disc/ArchiveModule.h"
#include "disc/ArchiveProgress.h"
#include "resources/ArchiveDialogIds.h"
#include "resources/UiLanguage.h"
#include "tests/platform/comctl/DialogScript.h"
#include "tests/platform/win32/TempFolder.h"
#include "tests/support/TestPaths.h"

#include "platform/comctl/CommCtrl.h"
#include "platform/user/Render.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace {

using namespace tlx::test;

constexpr int kFileName = 0x480; // the open dialog's file name

class TrackEditTest : public ::testing::Test {
protected:
    void SetUp() override {
        InitCommonControls();
        GetAppLog().SetErrorHook([](xLogger&, const CString&) {});
        ApplyUiLanguage(UiLanguage::English);
        ConnectArchiveServices(module);
        // A small pure red bitmap file.
        std::vector<uint8_t> bits(size_t(xDib::ImageSize(8, 6, 24)));
        for (size_t i = 0; i + 2 < bits.size(); i += 3)
            bits[i + 2] = 255;
        xDib red;
        red.Create(8, 6, 24, bits.data());
        bitmap = temp.windows() + "\\red picture.bmp";
        red.SaveBmp(bitmap.c_str());
        track.m_mainPath = xFilePath("C:\\v\\beach.mpg");
        track.m_title = "beach";
    }
    void TearDown() override {
        ApplyUiLanguage(UiLanguage::English);
        tlxArchiveTrack::SetEditDialog(nullptr);
        tlxArchiveMenu::SetMenuDialog(nullptr);
        SetArchiveProgressFactory(nullptr);
    }
    static COLORREF PreviewCentre(HWND dlg) {
        RECT area{};
        GetWindowRect(GetDlgItem(dlg, IDC_TRACK_PREVIEW_AREA), &area);
        MapWindowPoints(nullptr, dlg, reinterpret_cast<POINT*>(&area), 2);
        RedrawWindow(dlg, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN | RDW_UPDATENOW);
        HDC dc = GetDC(dlg);
        const COLORREF colour = GetPixel(dc, (area.left + area.right) / 2, (area.top + area.bottom) / 2);
        ReleaseDC(dlg, dc);
        return colour;
    }

    TempFolder temp;
    std::string bitmap;
    xLogger log;
    tlxArchiveModule module{log, ArchiveFolders{}};
    tlxArchiveTrack track;
};

TEST_F(TrackEditTest, TitleAndChosenBitmapBecomeTheTracksAndShowInThePreview) {
    COLORREF before = 0, after = 0;
    bool selectEnabled = true;
    DialogScript script({TypeFocused(IDC_TRACK_TITLE, "Beach 2026"), Press(IDC_TRACK_BROWSE_BITMAP),
                         Type(kFileName, bitmap), Press(IDOK),
                         [&](HWND dlg) {
                             before = PreviewCentre(dlg);
                             selectEnabled = IsWindowEnabled(GetDlgItem(dlg, IDC_TRACK_SELECT_THUMBNAIL));
                         },
                         Press(IDC_TRACK_OTHER_PICTURE),
                         [&](HWND dlg) {
                             after = PreviewCentre(dlg);
                             tlx::user::RenderWindowToPng(
                                 dlg, (std::string(TLX_TEST_BINARY_DIR) + "/track-editor-picture_en.png").c_str());
                         },
                         Press(IDOK)});
    track.Activate(0);
    EXPECT_EQ(DialogScript::Done(), 8u) << "every step ran";
    EXPECT_STREQ(track.GetName(), "Beach 2026");
    xDib* thumbnail = track.GetThumbnail();
    ASSERT_NE(thumbnail, nullptr);
    EXPECT_EQ(thumbnail->Header().biWidth, 720);
    EXPECT_EQ(thumbnail->Header().biHeight, 576);
    EXPECT_EQ(thumbnail->Bits()[2], 255);
    EXPECT_EQ(thumbnail->Bits()[1], 0);
    EXPECT_EQ(before, RGB(0, 0, 0)) << "no video preview without a player";
    EXPECT_EQ(after, RGB(255, 0, 0)) << "the chosen bitmap stretched over the preview";
    EXPECT_FALSE(selectEnabled);
}

TEST_F(TrackEditTest, CancelKeepsTitleAndThumbnailAndOptionsAreFilledOnOk) {
    DialogScript cancel({TypeFocused(IDC_TRACK_TITLE, "Other"), Press(IDCANCEL)});
    track.Activate(0);
    EXPECT_STREQ(track.GetName(), "beach");
    EXPECT_EQ(track.GetThumbnail(), nullptr);

    CString title = "beach";
    TrackEditOptions options;
    options.chapters = {1, 2};
    DialogScript ok({TypeFocused(IDC_TRACK_BITMAP_FILE, bitmap), Press(IDC_TRACK_OTHER_PICTURE), Press(IDOK)});
    EXPECT_FALSE(EditArchiveTrack("C:\\v\\beach.mpg", nullptr, title, nullptr, &options))
        << "neither the title changed nor a thumbnail was taken";
    EXPECT_STREQ(title, "beach");
    EXPECT_STREQ(options.thumbFilename, bitmap.c_str());
    EXPECT_TRUE(options.useBitmap);
    EXPECT_STREQ(options.file, "C:\\v\\beach.mpg");
    EXPECT_TRUE(options.chapters.empty()) << "the dialog's own (empty) chapter list";
}

TEST_F(TrackEditTest, RenderedInBothLanguages) {
    for (auto [language, file, caption] :
         {std::tuple{UiLanguage::English, "track-editor_en.png", "Select Thumbnail and Title"},
          std::tuple{UiLanguage::German, "track-editor_de.png", "Vorschaubild und Titel wählen"}}) {
        ApplyUiLanguage(language);
        std::string shown;
        DialogScript script({[&, file = file](HWND dlg) {
                                 shown = TextOf(dlg);
                                 UpdateWindow(dlg);
                                 tlx::user::RenderWindowToPng(dlg,
                                                              (std::string(TLX_TEST_BINARY_DIR) + "/" + file).c_str());
                             },
                             Press(IDCANCEL)});
        track.Activate(0);
        EXPECT_EQ(shown, caption);
    }
}

} // namespace
