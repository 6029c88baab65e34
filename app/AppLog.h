// The application log that the shell's helpers and dialogs write to: the application object's,
// once it exists; until then one of this library's own.
#pragma once

#include "foundation/xLogger.h"

xLogger& GetAppLog();
// Makes `log` the application log (null: back to the library's own).
void SetAppLog(xLogger* log);
