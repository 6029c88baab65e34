// The archive module's list element: its columns, sorting, stored forms, and what the disc images read.
#include "DiscTestSupport.h"
#include "tests/mpeg/BuildMultiplexer.h"

#include "disc/MenuButtonLayout.h"
#include "disc/MenuStillPicture.h"
#include "platform/mfc/CMemFile.h"

namespace {
using namespace disctest;

// Follows a list element's data through the ways it is used: as display columns, as a sort key, as
// a serialized stream, as copied options and as the picture on a start-menu button. The helper
// here fills in paths, flag and title and leaves the options at their defaults. The thumbnail
// tests then attach callbacks before they ask for a picture: one grabs a frame on demand, the
// other stands for the edit dialog and runs on activation. Counting the grabs shows when a stored
// picture is reused and when it is fetched anew.
tlxArchiveTrack makeTrack(const char* main, const char* audio, bool av, const char* title) {
    tlxArchiveTrack t;
    t.m_mainPath = xFilePath(main);
    t.m_audioPath = xFilePath(audio);
    t.m_avFlag = av;
    t.m_title = title;
    return t;
}

TEST(ArchiveTrack, ColumnsAndStreamsFollowTheAvFlag) {
    tlxArchiveTrack program = makeTrack("C:\\v\\holiday.mpg", "", true, "Holiday");
    tlxArchiveTrack elementary = makeTrack("C:\\v\\clip.m2v", "C:\\v\\clip.ac3", false, "Clip");
    // The flag decides where the main path appears: in column 0 when set, in column 1 when clear,
    // with the audio path in column 2. Columns that do not apply show a dash.
    const std::vector<std::string> programColumns = {"holiday.mpg", "-", "-", "Holiday", "", ""};
    const std::vector<std::string> elementaryColumns = {"-", "clip.m2v", "clip.ac3", "Clip", "", ""};
    for (int c = 0; c < 6; ++c) {
        EXPECT_EQ((LPCSTR)program.GetDisplayText(c), programColumns[size_t(c)]) << c;
        EXPECT_EQ((LPCSTR)elementary.GetDisplayText(c), elementaryColumns[size_t(c)]) << c;
    }
    // A column that shows a dash has no icon either.
    EXPECT_EQ(program.GetImageIndex(1), -1);
    EXPECT_EQ(elementary.GetImageIndex(0), -1);
    // What the images read.
    EXPECT_EQ(program.GetStreamType(-1), iArchiveTrack::STREAMS_MULTIPLEXED);
    // Index -1 asks about the main file and 1 about the separate audio file.
    EXPECT_EQ(elementary.GetStreamType(-1), 1);
    EXPECT_EQ(elementary.GetStreamType(1), 3); // AC-3
    EXPECT_EQ(std::string(elementary.GetFile(1)), "C:\\v\\clip.ac3");
    // The images get an empty path where the list shows a dash, so the dash stays a matter of
    // display.
    EXPECT_EQ(std::string(program.GetFile(1)), "");
    EXPECT_EQ(std::string(program.GetName()), "Holiday");
}

TEST(ArchiveTrack, SortsByTitleBytes) {
    tlxArchiveTrack a = makeTrack("1.mpg", "", true, "beta"), b = makeTrack("2.mpg", "", true, "Beta"),
                    c = makeTrack("3.mpg", "", true, "alpha");
    EXPECT_GT(a.Compare(&b, 3), 0); // 'b' after 'B'
    EXPECT_GT(a.Compare(&c, 3), 0);
    // Capitals come first in byte order: 'B' is 66 and 'a' is 97, so "Beta" precedes "alpha". A
    // comparison that ignored case would turn this round.
    EXPECT_LT(b.Compare(&c, 3), 0);
    EXPECT_EQ(a.Compare(&a, 3), 0);
}

TEST(ArchiveTrack, StreamFormRoundTripsWithChapters) {
    tlxArchiveTrack track = makeTrack("C:\\v\\a.mpg", "C:\\v\\a.mp2", false, "Title");
    track.m_options.title = "T";
    track.m_options.file = "F";
    track.m_options.thumbFilename = "B";
    track.m_options.chapters = {10000000, 20000000, -1};
    track.m_options.thumbTime = 5; // not part of the stream form
    CMemFile optionsOnly;
    {
        // The archive buffers its output and flushes it when destroyed, so the block must end
        // before the length is read.
        CArchive ar(&optionsOnly, CArchive::store);
        track.m_options.Serialize(ar);
    }
    // Three texts of one byte each with their one-byte lengths, the count 3 and 24 bytes of marks.
    EXPECT_EQ(optionsOnly.GetLength(), 6u + 2 + 24);
    CMemFile file;
    {
        CArchive ar(&file, CArchive::store);
        track.Serialize(ar);
    }
    // Writing left the position at the end, where loading would find no data.
    file.SeekToBegin();
    tlxArchiveTrack loaded;
    {
        CArchive ar(&file, CArchive::load);
        loaded.Serialize(ar);
    }
    // The -1 entry is stored and returned like any other mark.
    EXPECT_EQ(loaded.m_options.chapters, (std::vector<int64_t>{10000000, 20000000, -1}));
    EXPECT_EQ(std::string(loaded.m_options.title), "T");
    // The original held 5, so the 0 shows that the field was not carried over.
    EXPECT_EQ(loaded.m_options.thumbTime, 0);
    EXPECT_EQ(std::string(loaded.m_mainPath.GetPath()), "C:\\v\\a.mpg");
    EXPECT_EQ(std::string(loaded.m_audioPath.GetPath()), "C:\\v\\a.mp2");
    EXPECT_EQ(std::string(loaded.m_title), "Title");
    EXPECT_FALSE(loaded.m_avFlag);
    // A stream cut inside the marks is refused with the framework's exception.
    std::vector<BYTE> bytes(size_t(optionsOnly.GetLength()));
    optionsOnly.SeekToBegin();
    optionsOnly.Read(bytes.data(), UINT(bytes.size()));
    CMemFile cut;
    // Dropping 4 of the 32 bytes keeps the texts, the count of 3 and two whole marks, and leaves
    // half of the third.
    cut.Write(bytes.data(), UINT(bytes.size() - 4));
    cut.SeekToBegin();
    CArchive ar(&cut, CArchive::load);
    TrackEditOptions broken;
    bool refused = false;
    try {
        broken.Serialize(ar);
    } catch (CException* e) {
        // Framework exceptions are thrown as pointers, and the catcher has to release them.
        e->Delete();
        refused = true;
    }
    EXPECT_TRUE(refused);
}

TEST(ArchiveTrack, KeyedOptionsCarryTheThumbnail) {
    TrackEditOptions a, b;
    a.thumbTime = 123;
    a.stopPos = 456;
    a.title = "T";
    a.thumbFilename = "C:\\x.bmp";
    a.useBitmap = true;
    // Two rows of two 3-byte pixels, each row padded from 6 to 8 bytes.
    const uint8_t bits[16] = {1, 2, 3, 4, 5, 6, 0, 0, 7, 8, 9, 10, 11, 12, 0, 0};
    xDib picture, loaded;
    ASSERT_TRUE(picture.Create(2, 2, 24, bits));
    a.thumbnail = &picture;
    // Must be set before the copy, which fills this picture with the pixels.
    b.thumbnail = &loaded; // the picture the loaded options fill
    b.CopyFrom(&a);
    EXPECT_EQ(b.thumbTime, 123);
    EXPECT_EQ(b.stopPos, 456);
    EXPECT_STREQ(b.title, "T");
    EXPECT_STREQ(b.thumbFilename, "C:\\x.bmp");
    EXPECT_TRUE(b.useBitmap);
    ASSERT_NE(loaded.Bits(), nullptr);
    EXPECT_EQ(loaded.Header().biWidth, 2);
    EXPECT_EQ(std::vector<uint8_t>(loaded.Bits(), loaded.Bits() + 16), std::vector<uint8_t>(bits, bits + 16));
}

TEST(ArchiveTrack, ThumbnailComesFromTheGrabberOnceAndFollowsTheEditedTime) {
    int asked = 0;
    int64_t lastTime = -1;
    ArchiveTrackServices services;
    services.grabThumbnail = [&](const char*, int64_t time, xDib& dib) {
        ++asked;
        lastTime = time;
        const uint8_t px[4] = {1, 2, 3, 0};
        return dib.Create(1, 1, 24, px);
    };
    // Changes the title and the time but leaves the picture alone, so the stored thumbnail no
    // longer matches the time.
    services.editTrack = [](const char*, CString& title, int64_t& time, xDib&) {
        title = "Edited";
        time = 30000000;
        return true;
    };
    tlxArchiveTrack track = makeTrack("a.mpg", "", true, "A");
    track.UseServices(services);
    ASSERT_NE(track.GetThumbnail(), nullptr);
    // The second request must be met from the stored picture, which keeps the count at 1.
    track.GetThumbnail();
    EXPECT_EQ(asked, 1);
    track.Activate(0);
    EXPECT_EQ(std::string(track.GetName()), "Edited");
    ASSERT_NE(track.GetThumbnail(), nullptr);
    // The edit discarded the old picture, so the next request grabs again, now at 3 s.
    EXPECT_EQ(asked, 2);
    EXPECT_EQ(lastTime, 30000000);
}

TEST(ArchiveTrack, ThumbnailChosenInTheEditDialogLastsAndShowsOnTheMenuButton) {
    int grabs = 0;
    ArchiveTrackServices services;
    services.grabThumbnail = [&](const char*, int64_t, xDib& dib) {
        ++grabs;
        const uint8_t black[4] = {0, 0, 0, 0};
        return dib.Create(1, 1, 24, black);
    };
    // The dialog takes a pure red picture at 2 s.
    services.editTrack = [](const char*, CString&, int64_t& time, xDib& thumbnail) {
        time = 20000000;
        // A row of 8 pixels takes 24 bytes and needs no padding, so steps of 3 stay aligned with
        // the pixels through the whole buffer. Red is the third byte of each.
        std::vector<uint8_t> bits(size_t(xDib::ImageSize(8, 6, 24)));
        for (size_t i = 0; i + 2 < bits.size(); i += 3)
            bits[i + 2] = 255;
        return thumbnail.Create(8, 6, 24, bits.data()) != FALSE;
    };
    tlxArchiveTrack track = makeTrack("a.mpg", "", true, "A");
    track.UseServices(services);
    track.Activate(0);
    EXPECT_EQ(track.m_options.thumbTime, 20000000);
    // The width tells the dialog's 8-pixel picture from the grabber's 1-pixel black one.
    auto isRed = [](xDib* dib) {
        return dib && dib->Header().biWidth == 8 && dib->Bits()[2] == 255 && dib->Bits()[1] == 0;
    };
    EXPECT_TRUE(isRed(track.GetThumbnail()));
    EXPECT_EQ(grabs, 0) << "the chosen picture is not replaced by a grab";
    // The list copies its elements when it reorders them: the picture goes along.
    tlxArchiveTrack moved;
    moved = track;
    EXPECT_TRUE(isRed(moved.GetThumbnail()));
    // Still 0, so the copy brought the picture along and did not fetch its own.
    EXPECT_EQ(grabs, 0);

    Scratch scratch;
    tlxArchiveMenu menu(
        win(scratch.path() / "temp").c_str(), [](tlxArchiveMenu&) { return false; }, BuildMultiplexer());
    menu.m_projectType = PROJECT_DVD;
    // Holds a bare pointer, so the copied track has to outlive the menu's use of it.
    std::vector<iThumbSource*> sources = {&moved};
    // The builder composes the sources it was last given.
    menu.CreateMenu(sources, PROJECT_DVD);
    ASSERT_NE(menu.Picture(), nullptr);
    RECT button{};
    ASSERT_TRUE(MenuButtonRect(1, 0, button));
    const StillPicture* picture = menu.Picture();
    const int x = (button.left + button.right) / 2, y = (button.top + button.bottom) / 2;
    // Rows are stored bottom up, so the row counted from the top is flipped: y = 0 is the last row
    // in memory. Each pixel takes 3 bytes.
    const uint8_t* px = picture->Bits() + size_t(picture->Height() - 1 - y) * picture->Stride() + x * 3;
    // Bytes lie as blue, green, red and are reordered here. The button's centre is sampled, away
    // from its edges.
    EXPECT_EQ(RGB(px[2], px[1], px[0]), RGB(255, 0, 0));
}

} // namespace
