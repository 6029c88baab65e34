// Connects the program's log to the screen: error entries open the error dialog, "Save Log..." asks
// for a file name, and entries written on worker threads are delivered to the user-interface thread
// at once through a message window.
#pragma once

class xLogger;

// On the user-interface thread, once the log's thread is settled.
void InstallLogHooks(xLogger& log);
// Undoes InstallLogHooks (the log stays usable, without its hooks); false when the hooks installed
// last were another log's (nothing is changed then).
bool RemoveLogHooks(xLogger& log);
