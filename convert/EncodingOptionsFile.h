// Encoding-options files (*.txpf): the header line "TXPF", then the keyed form of a conversion profile.
// The profile is reached only through its archive item, so the file format does not depend on it.
// Such files, like project files, come from outside: the names they carry for output files are
// checked before use.
#pragma once

#include "foundation/iArchive.h"

extern const char kEncodingOptionsFilter[];
extern const char kEncodingOptionsHeader[];

// The commands "open encoding options" and "save encoding options": the Open or Save dialog, then the
// file. False when cancelled or refused; a refused file leaves the profile as it was.
bool OpenEncodingOptions(iArchiveItem* profile);
bool SaveEncodingOptions(iArchiveItem* profile);

// The same without the dialog.
bool OpenEncodingOptionsFile(iArchiveItem* profile, const char* path);
bool SaveEncodingOptionsFile(iArchiveItem* profile, const char* path);
