// Ends a test program whose test runs longer than TLX_TEST_HANG_SECONDS (480 unless set; 0: never),
// printing the stacks of its threads first.
#pragma once

namespace tlx::test {

// Installs the watch once for the test program; called before the tests run.
void WatchForHangs();

} // namespace tlx::test
