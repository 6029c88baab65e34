// The pictures every skin load reads: background, foreground, the module logo, and the fixed element
// sets of sliders, cell buttons, the dial, check boxes and lists.
#pragma once

#include <functional>

#include "platform/imaging/CxImage.h"

namespace skingen {

// Calls `save` with each file name and picture.
void DrawFixedSets(const std::function<void(const char*, CxImage&)>& save);

// The start menus' default background, a DVD picture (720 x 576): a deep blue fading to teal with a
// soft light at the upper left, never black, so the thumbnails stand on something.
void DrawMenuBackground(CxImage& img);

} // namespace skingen
