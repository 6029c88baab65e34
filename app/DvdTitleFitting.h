// A DVD title converted into the picture of the disc it joins (16:9 or 4:3, its width and TV
// system), for the archive's titles of another picture than the disc's first.
#pragma once

#include "convert/ConversionServices.h"
#include "disc/ArchiveModuleServices.h"

#include "platform/mfc/CString.h"

#include <functional>

// One title to fit: its file, its separate sound file ("" for none), the DVD program stream to write
// and the picture wanted.
struct DvdTitleFit {
    CString file;
    CString audio;
    CString destination;
    ArchiveTitlePicture picture;
};

// Converts the title with the program's conversion services, its multiplex behind the program's
// window. False when it could not, the cause reported in the program's log, or when `stopPressed`
// answered true: the conversion is then stopped at once and nothing of it is left.
bool FitDvdTitle(const ConversionServices& conversion, const DvdTitleFit& title,
                 const std::function<bool()>& stopPressed);
