// The font configuration's set-up, which reads many files, done on a thread of its own while the
// program starts.
#pragma once

namespace tlx::gdi {

// Starts reading the font configuration on a thread of its own, once; the first face looked up waits
// for it.
void PrepareFontsMeanwhile();
// Returns when the configuration started by PrepareFontsMeanwhile is read (at once when none was).
// Called before any use of fontconfig: its configuration is released at exit, which keeps leak checkers
// quiet.
void WaitForPreparedFonts();

} // namespace tlx::gdi
