// The modules of the running process written to the application log, each with its file date:
// what was loaded when a conversion started, for reports of failed conversions.
#pragma once

void LogLoadedModules(const char* heading);
