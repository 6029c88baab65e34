// The application log that the shell's helpers and dialogs show and keep: the application object's,
// once it exists; until then one of this library's own. The shell's own lines (player, cutter,
// options) are written through AppLog and reach it by the log sink's receiver.
#pragma once

#include "platform/mfc/ComponentLog.h"
#include "foundation/xLogger.h"

inline constinit ComponentLog AppLog{"app"};

xLogger& GetAppLog();
// Makes `log` the application log (null: back to the library's own).
void SetAppLog(xLogger* log);
