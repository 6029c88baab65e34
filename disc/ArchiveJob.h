// One disc's request to the archive module: its tracks (borrowed for the call), start menu, project
// type and what to make.
#pragma once

#include "disc/ArchiveMenu.h"
#include "disc/ArchiveTrack.h"

#include <cstdint>
#include <vector>

enum ArchiveProjectType {
    PROJECT_VCD = 0,
    PROJECT_SVCD = 1,
    PROJECT_DVD = 2,
    PROJECT_DATA_CD = 3,
    PROJECT_DATA_DVD = 4
};
// A VCD or SVCD project: its image is a cue sheet with a bin file of 2324-byte sectors, every other
// project's an ISO image of 2048-byte sectors.
constexpr bool IsVideoCdProject(int projectType) {
    return projectType == PROJECT_VCD || projectType == PROJECT_SVCD;
}
enum ArchiveMode { ARCHIVE_FILE = 0, ARCHIVE_IMAGE = 1, ARCHIVE_BURN = 2, ARCHIVE_RAW = 3 };

struct ArchiveJob {
    std::vector<iArchiveTrack*> tracks; // borrowed; valid only during the call they are handed over in
    iArchiveMenu* menu = nullptr;
    int64_t mediumSize = 0; // bytes, as the conversion profile computed it; 0 when unknown
    int projectType = PROJECT_DVD;
    int mode = ARCHIVE_IMAGE;
    const char* imageFile = nullptr; // null: the module's image path
    bool imageMade = false;          // set by the archive: the image was made (a burn may still fail)
    bool causeLogged = false;        // set by the archive: a failed image's cause is in the log
};
