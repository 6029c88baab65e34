// Folders a test program needs, written into a small source of each test program when the build is
// configured.  They are kept out of the compile commands, so that the commands (and the compiler
// cache's keys) are the same in every checkout.
#pragma once

namespace testpaths {
extern const char* const binaryDir;        // the test program's build folder
extern const char* const rcFixtures;       // the resource compiler's test files in the checkout
extern const char* const mpegdemuxLibrary; // the shared demultiplexer, empty when not built
extern const char* const mplexHelper;      // the multiplexer's helper program, empty when not built
} // namespace testpaths

#define TLX_TEST_BINARY_DIR (::testpaths::binaryDir)
#define TLX_RC_FIXTURES (::testpaths::rcFixtures)
#define TLX_RC_TEST_DIR (::testpaths::rcFixtures)
#define MPEGDEMUX_LIBRARY (::testpaths::mpegdemuxLibrary)
#define TLX_MPLEX_HELPER (::testpaths::mplexHelper)
