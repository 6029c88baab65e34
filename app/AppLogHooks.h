// Connects the application log to the screen: error entries open the error dialog, the
// multiplexer's messages reach the log, "Save Log..." asks for a file name, and entries written on
// worker threads are delivered to the user-interface thread at once through a message window.
#pragma once

class xLogger;

// On the user-interface thread, once the log's thread is settled.
void InstallLogHooks(xLogger& log);
// Undoes InstallLogHooks (the log stays usable, without its hooks).
void RemoveLogHooks(xLogger& log);
