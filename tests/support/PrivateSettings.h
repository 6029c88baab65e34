// Every test program keeps the program's settings in a private folder of its own, made when the
// program starts and removed when it ends, so that running the tests never reads or changes the
// settings of the user who runs them. A test that wants a folder of its own names it in
// TALVIX_REGISTRY_DIR and, when done, goes back to the program's private one.
#pragma once

#include <string>

namespace testsupport {

// The test program's private settings folder (mode 0700 under the temporary folder).
const std::string& PrivateSettingsFolder();
// Points the settings at that folder again.
void UsePrivateSettings();

} // namespace testsupport
