// The log's list view as the error dialog and the log window show it: full-row selection, the columns
// "Description", "Error" and "Time", and the level icons (information, warning, error) as its images.
#pragma once

#include "foundation/wnd/xDataList.h"

// Sets up the list (already attached to its window) and returns the image list it shows, which the
// caller destroys after the list. The column headers come from the string table in the user's language.
HIMAGELIST PrepareLogList(xDataList& list);
