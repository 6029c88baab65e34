// A start-menu title with a plain-coloured thumbnail, for the menu builder's and editor's tests.
#pragma once

#include "disc/ArchiveTrack.h"

#include <cstdint>
#include <vector>

struct ColourThumbSource : iThumbSource {
    ColourThumbSource(const char* name, uint8_t b, uint8_t g, uint8_t r) : name(name) {
        std::vector<uint8_t> bits(size_t(xDib::ImageSize(16, 12, 24)));
        for (size_t i = 0; i + 2 < bits.size(); i += 3) {
            bits[i] = b;
            bits[i + 1] = g;
            bits[i + 2] = r;
        }
        dib.Create(16, 12, 24, bits.data());
    }
    CString GetName() override { return name; }
    xDib* GetThumbnail() override { return &dib; }
    CString name;
    xDib dib;
};
