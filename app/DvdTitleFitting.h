// A DVD title converted into the picture of the disc it joins (16:9 or 4:3, its width and TV
// system), for the archive's titles of another picture than the disc's first.
#pragma once

#include "disc/ArchiveModule.h"

// Converts `file` (with `audio` as its sound when not empty) into the DVD program stream
// `destination`; false when it could not, the cause reported in the program's log.
bool FitDvdTitle(const CString& file, const CString& audio, const CString& destination,
                 tlxArchiveModule::TitlePicture picture);
