// A phone's portrait clip in miniature, made by FFmpeg: a picture 13 pixels wide and 17 high as shown
// (odd both ways), grey with its last row and last column white, stored on its side (17 x 13) with the
// turn that shows it upright kept in the file, as a phone keeps it.
#pragma once

#include "tests/convert/SourceRecipe.h"

#include "platform/win32/DrivePaths.h"

#include <functional>
#include <string>

constexpr int kTurnedClipWidth = 13, kTurnedClipHeight = 17; // as shown

// The clip in Windows form: a fifth of a second with sound.
inline std::string TurnedClip() {
    const convtest::SourceRecipe recipe{
        "turned.mp4",
        "\"color=c=black:s=13x17:r=25,format=yuv444p,geq=lum='if(eq(X\\,W-1)+eq(Y\\,H-1)\\,235\\,60)':cb=128:cr=128,"
        "transpose=clock\"",
        "frequency=440:sample_rate=48000",
        0.2,
        "-c:v mpeg4 -q:v 2 -c:a aac",
        true};
    return WindowsPathFromLinux(convtest::MadeSource(recipe).string());
}

// Empty when a picture (`luma` of a pixel counted from the top left) is the clip's as shown, upright
// and whole: its size, its last row and column bright and every other pixel grey; else what differs.
inline std::string TurnedClipDifference(int width, int height, const std::function<int(int x, int y)>& luma) {
    if (width != kTurnedClipWidth || height != kTurnedClipHeight)
        return "a picture of " + std::to_string(width) + " x " + std::to_string(height);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const bool edge = x == width - 1 || y == height - 1;
            const int value = luma(x, y);
            if (edge ? value < 180 : value > 110)
                return "pixel " + std::to_string(x) + ", " + std::to_string(y) + " is " + std::to_string(value);
        }
    return "";
}
