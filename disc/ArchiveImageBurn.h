// Burning the archive's current image through the burning library, which shows its own burning
// window. The archive module hands over only what the burn needs of its state.
#pragma once

#include "platform/mfc/CString.h"

#include <cstdint>

// What the burn takes of the archive module: the current job's image file (empty: none), the
// module's image path (takes the job's image) and the project type (0 VCD, 1 SVCD, 2 to 4 DVD
// and data discs).
struct ArchiveImageBurn {
    CString jobImage;
    CString imagePath;
    int projectType = 2;
};

// What the burn takes of the program's options: the burner's name and the burner-driver switch.
struct BurnerChoice {
    CString burner;
    int32_t useInternalDriver = 0;
};

// Burns the image with the chosen burner (found and stored in `choice` when none is named), logging
// "disc" lines; the library's own lines are "burn" lines of the log sink. A missing image, a VCD or
// SVCD image without its cue sheet, or a missing library is an error entry and false; otherwise the
// burn's own outcome.
bool BurnArchiveImage(ArchiveImageBurn& state, BurnerChoice& choice);
