// A skin's outside input: the bytes as a picture of an element set (its normal picture, used as
// alpha mask and zone map too, within what a skin may hold) and as the set's "skin.ini".
#include "FuzzSupport.h"

#include "skin/tlxSkinElement.h"
#include "skin/tlxSkinSettings.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // The picture from memory, with the work loading a set does on it.
    CxImage picture;
    if (picture.Decode(data, size, SkinPictureLimit())) {
        CxImage mask;
        if (mask.Decode(data, size, SkinPictureLimit()) && !mask.IsGrayScale())
            mask.GrayScale();
        picture.AlphaFromMask(mask);
    }
    // The same bytes as the zone map of a set whose normal picture is the input too.
    fuzz::writeInput("e.bmp", data, size);
    fuzz::writeInput("e_ZONES.bmp", data, size);
    tlxSkinElement element;
    if (element.Load(fuzz::windowsPath(fuzz::scratch()).c_str(), "e")) {
        xArray<int, int> zones;
        element.GetZoneValues(zones);
        for (int i = 0; i < zones.GetSize() && i < 8; ++i)
            element.GetZoneRect(zones[i]);
    }
    // The settings file.
    tlxSkinSettings settings;
    settings.Read(fuzz::windowsPath(fuzz::writeInput("skin.ini", data, size)).c_str());
    return 0;
}
