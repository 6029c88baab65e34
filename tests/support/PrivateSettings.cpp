#include "tests/support/PrivateSettings.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <system_error>

namespace testsupport {
namespace {

struct Folder {
    std::string path;
    Folder() {
        std::error_code error;
        std::string pattern = (std::filesystem::temp_directory_path(error) / "tlx-settings-XXXXXX").string();
        if (error || !mkdtemp(pattern.data())) {
            std::perror("the tests' private settings folder cannot be made");
            std::abort(); // never fall back on the user's own settings
        }
        path = pattern;
    }
    ~Folder() {
        std::error_code ignored;
        std::filesystem::remove_all(path, ignored);
    }
};

Folder& TheFolder() {
    static Folder folder;
    return folder;
}

// Before any test runs, unless the one who started the tests named a folder.
const bool g_chosen = [] {
    if (!std::getenv("TALVIX_REGISTRY_DIR"))
        UsePrivateSettings();
    return true;
}();

} // namespace

const std::string& PrivateSettingsFolder() {
    return TheFolder().path;
}

void UsePrivateSettings() {
    setenv("TALVIX_REGISTRY_DIR", PrivateSettingsFolder().c_str(), 1);
}

} // namespace testsupport
