// Support shared by the test folders that need files on disk: scratch folders that are removed,
// external tools that fail the test by name when missing, and media made by a recipe once per
// machine and reused by every test process.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <initializer_list>
#include <stdexcept>
#include <string>
#include <vector>

namespace testsupport {

namespace fs = std::filesystem;

// A fresh folder removed with the object.
class ScratchFolder {
public:
    ScratchFolder();
    ~ScratchFolder();
    ScratchFolder(const ScratchFolder&) = delete;
    ScratchFolder& operator=(const ScratchFolder&) = delete;
    const fs::path& path() const { return path_; }
    std::string operator/(const std::string& name) const { return (path_ / name).string(); }

private:
    fs::path path_;
};

// One scratch folder for the whole test process, removed when the process ends.
const fs::path& processScratch();

std::vector<uint8_t> readBytes(const fs::path& file);
void writeBytes(const fs::path& file, const std::vector<uint8_t>& bytes);

// Thrown when a tool a test needs is missing or fails; GoogleTest reports its text as the failure and
// ends the test there, so no check runs on files that were never made.
struct ToolFailure : std::runtime_error {
    using std::runtime_error::runtime_error;
};

bool haveTool(const std::string& program);
// Throws ToolFailure naming the first of the programs that is not on PATH.
void requireTools(std::initializer_list<const char*> programs);

// Runs a shell command (after checking that the named tools are there); throws ToolFailure with the
// command and its output when it fails.
void runTool(std::initializer_list<const char*> programs, const std::string& command);

// Where made media are kept: TLX_TEST_MEDIA_CACHE when set, else one folder per user in the
// temporary folder, shared by every checkout and build of the machine.
fs::path mediaCacheFolder();

// The folder for a recipe: made once per machine by make(work) into a private work folder and
// renamed into place, so test processes running at once never see half of it.  The recipe text (for
// instance the command lines) is the cache key: a changed recipe makes a new folder.
fs::path cachedMedia(const std::string& recipe, const std::function<void(const fs::path& work)>& make);

} // namespace testsupport
