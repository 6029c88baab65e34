// Shared pieces of the disc archive tests: a scratch folder and registry per test, a log whose
// entries are read back as "level:text" lines, and media made by FFmpeg at test time.
#pragma once

#include "disc/ArchiveModule.h"
#include "foundation/LogReceiver.h"
#include "foundation/xLogger.h"
#include "tests/support/TestPaths.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace disctest {

namespace fs = std::filesystem;

// A fresh folder (its name has a space and a dot) and a private registry, removed with the object.
class Scratch {
public:
    Scratch();
    ~Scratch();
    const fs::path& path() const { return m_path; }
    std::string operator/(const std::string& name) const { return (m_path / name).string(); }

private:
    fs::path m_path;
};

// Every entry of the log as "E:text", "W:text" or "I:text".
std::vector<std::string> entries(xLogger& log);
// The entries of one level ('E', 'W', 'I') that contain `part`.
int count(xLogger& log, char level, const std::string& part);

// Output of a command (stdout and stderr together) and its exit status.
std::string capture(const std::string& command, int* status = nullptr);
// Runs a command; fails the test when it fails.
bool run(const std::string& command);
std::string quote(const fs::path& path);
// The Linux path of a Windows-form path.
std::string linuxPath(const char* windowsPath);
// The Windows form the system works with ("Z:\\tmp\\...").
std::string win(const fs::path& path);

// A PAL MPEG-2 program stream with MPEG audio made by FFmpeg (cached per process): `pattern` picks the
// lavfi source ("testsrc", "smptebars", "rgbtestsrc").
std::string programStream(const std::string& pattern, double seconds = 1.0);

// A thumbnail grabber that asks FFmpeg for one frame of the file at the position.
bool grabWithFfmpeg(const char* file, int64_t position, xDib& picture);

// Folders of a module under a scratch folder: items, temp, images.
ArchiveFolders foldersIn(const fs::path& root);

} // namespace disctest
