// Graph building's lines: "media" lines of the one log sink, written only while a receiver is
// installed and as they stand (the receiver lays them out).
#pragma once

#include "platform/mfc/ComponentLog.h"

inline constinit ComponentLog MediaLog{"media", ComponentLog::Cuts::AsWritten};
