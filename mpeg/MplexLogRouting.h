// Where the multiplexer's messages go in the program: the debug trace, and the log sink as "mux"
// lines (the program's log shows the warnings and errors).
#pragma once

namespace mpdx {

// One message of the multiplexer (levels 1 debug, 2 information, 3 warning, 4 and 16 error; any
// other is dropped). At most 299 characters of it are kept.
void muxLogHandler(int level, const char* text);

} // namespace mpdx
