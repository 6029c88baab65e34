// Item files: a header line naming the kind of object ("TXPL", "TXEP", "TXCP", "TXPF"),
// then the keyed-archive stream into which the object stored itself.  The archive has no
// path, so every path inside an item file is stored whole.
#pragma once

#include "foundation/iArchive.h"

// Writes the item into the file.  The file is written beside the target first and put in
// its place only when complete, so a failure keeps the old file.
BOOL SaveItemFile(iArchiveItem* item, LPCSTR path, LPCSTR header);

// Loads the item from the file.  A file whose first line is not the header word (exactly,
// case-sensitive; CR LF also ends the line), or whose archive cannot be read or loaded,
// is refused with the item as it was.
BOOL OpenItemFile(iArchiveItem* item, LPCSTR path, LPCSTR header);
