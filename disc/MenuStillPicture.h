// MenuStillPicture: a still picture sized for one menu format. It places the title buttons
// (thumbnail and name) and encodes the whole picture as an MPEG still through the still-picture
// encoder library; VCD and SVCD stills are then multiplexed into a system stream.
#pragma once

#include "disc/StillPicture.h"
#include "mpeg/MplexDriver.h"

#include <memory>
#include <string>
#include <vector>

// A title's thumbnail: draws itself into a rectangle of a device context, centred with black
// bars in aspect mode 0. `shownAspect` is the rectangle's width : height as the picture is shown
// (a menu's pixels are not square), which the thumbnail's own shape is kept in.
class iMenuThumbnail {
public:
    virtual void Draw(HDC dc, int x, int y, int width, int height, int aspectMode, double shownAspect) = 0;
    virtual ~iMenuThumbnail() = default;
};

struct MenuButtonEntry {
    std::shared_ptr<iMenuThumbnail> thumbnail; // or none
    std::string name;                          // up to 255 characters
    const LOGFONT* font = nullptr;             // the label font, shared with the caller
    COLORREF colour = 0;
    int size = 0; // points
};

// The menu formats.
struct MenuStillFormat {
    int type;
    int mpegKind;       // 1 MPEG-1, 2 MPEG-2
    int frameRate;      // thousandths of a frame per second
    int bitRate;        // bits per second
    uint64_t sizeLimit; // bytes; 0 none
    int muxFormat;      // 6 VCD stills, 7 SVCD stills, 0 none
};
const MenuStillFormat* FindMenuStillFormat(int type);

class MenuStillPicture : public StillPicture {
public:
    // VCD and SVCD stills are multiplexed by `multiplexer`.
    MenuStillPicture(int type, mpdx::Multiplexer multiplexer)
        : StillPicture(type), type(type), m_multiplexer(std::move(multiplexer)) {}

    int Type() const { return type; }
    // How much wider than high one pixel is shown: the picture fills a 4:3 screen.
    double PixelAspect() const { return 4.0 / 3 * Height() / Width(); }
    // Draws each entry's thumbnail and name on its button rectangle; the list is taken over. 0.
    int DrawButtons(std::vector<MenuButtonEntry> entries);
    // 0 success, -1 encoder or multiplexer failure, -2 the video file cannot be created, -3 stopped:
    // `progress` (may be null) hears every attempt and the multiplexing, and a non-zero answer stops
    // the work there. The multiplexed file (VCD and SVCD types only) is the given path or, with none,
    // the video path with ".mpg" appended.
    static constexpr int kStillStopped = -3;
    int EncodeMenuStill(const char* videoPath, const char* muxPath, mpdx::MplexProgress progress = nullptr);

private:
    int type;
    mpdx::Multiplexer m_multiplexer;
};
