// Where the multiplexer's messages go in the program: the debug trace, and warnings and errors
// also into the application log when one is set.
#pragma once

class xLogger;

namespace mpdx {

// One message of the multiplexer (levels 1 debug, 2 information, 3 warning, 4 and 16 error; any
// other is dropped). At most 299 characters of it are kept.
void muxLogHandler(int level, const char* text);

// The application log that receives the multiplexer's warnings and errors (null: none). Set on
// the user-interface thread, which is the thread the mux driver runs on.
void setMplexApplicationLog(xLogger* log);

} // namespace mpdx
