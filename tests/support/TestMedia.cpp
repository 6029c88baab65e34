#include "TestMedia.h"

#include <array>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <memory>
#include <sstream>
#include <unistd.h>

namespace testsupport {

namespace {

fs::path freshFolder(const fs::path& parent, const std::string& prefix) {
    std::string pattern = (parent / (prefix + "XXXXXX")).string();
    if (!mkdtemp(pattern.data()))
        throw std::runtime_error("cannot make a scratch folder in " + parent.string());
    return pattern;
}

// FNV-1a: the same key for the same recipe in every build.
std::string keyOf(const std::string& text) {
    uint64_t h = 1469598103934665603ull;
    for (unsigned char c : text)
        h = (h ^ c) * 1099511628211ull;
    char hex[17];
    std::snprintf(hex, sizeof hex, "%016llx", static_cast<unsigned long long>(h));
    return hex;
}

} // namespace

ScratchFolder::ScratchFolder() : path_(freshFolder(fs::temp_directory_path(), "tlx-test-")) {}

ScratchFolder::~ScratchFolder() {
    std::error_code ec;
    fs::remove_all(path_, ec);
}

const fs::path& processScratch() {
    // A function-local static: destroyed (and the folder removed) at normal exit, after every use.
    static const ScratchFolder folder;
    return folder.path();
}

std::vector<uint8_t> readBytes(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

void writeBytes(const fs::path& file, const std::vector<uint8_t>& bytes) {
    if (file.has_parent_path())
        fs::create_directories(file.parent_path());
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

bool haveTool(const std::string& program) {
    const char* path = std::getenv("PATH");
    std::istringstream folders(path ? path : "");
    std::string folder;
    while (std::getline(folders, folder, ':')) {
        const fs::path candidate = fs::path(folder.empty() ? "." : folder) / program;
        if (access(candidate.c_str(), X_OK) == 0 && !fs::is_directory(candidate))
            return true;
    }
    return false;
}

void requireTools(std::initializer_list<const char*> programs) {
    for (const char* program : programs)
        if (!haveTool(program))
            throw ToolFailure(std::string(program) + " is needed to make this test's media but is not on PATH");
}

void runTool(std::initializer_list<const char*> programs, const std::string& command) {
    requireTools(programs);
    std::string output;
    std::unique_ptr<FILE, int (*)(FILE*)> pipe(popen((command + " 2>&1").c_str(), "r"), pclose);
    if (!pipe)
        throw ToolFailure("cannot start: " + command);
    std::array<char, 4096> chunk;
    size_t n;
    while ((n = fread(chunk.data(), 1, chunk.size(), pipe.get())) > 0)
        output.append(chunk.data(), n);
    if (pclose(pipe.release()) != 0)
        throw ToolFailure("could not make test media: " + command + "\n" + output);
}

fs::path mediaCacheFolder() {
    // TLX_TEST_MEDIA_CACHE points a run at a folder of its own: with an empty one, every fixture is made
    // afresh (tools/test --fresh-media), so a test that holds only for the media one machine made shows.
    const char* chosen = std::getenv("TLX_TEST_MEDIA_CACHE");
    if (chosen && *chosen)
        return chosen;
    return fs::temp_directory_path() / ("tlx-test-media-" + std::to_string(getuid()));
}

fs::path cachedMedia(const std::string& recipe, const std::function<void(const fs::path& work)>& make) {
    const fs::path cache = mediaCacheFolder();
    const fs::path done = cache / keyOf(recipe);
    if (fs::exists(done))
        return done;
    fs::create_directories(cache);
    const fs::path work = freshFolder(cache, "work-");
    try {
        make(work);
    } catch (...) {
        std::error_code ec;
        fs::remove_all(work, ec);
        throw;
    }
    std::ofstream(work / "recipe.txt") << recipe;
    std::error_code ec;
    fs::rename(work, done, ec); // another process may have won the race: its copy is as good
    if (ec)
        fs::remove_all(work, ec);
    return done;
}

} // namespace testsupport
