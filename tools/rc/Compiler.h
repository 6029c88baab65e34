// The resource compiler: reads .rc scripts (UTF-8) and produces each resource in its documented
// binary form: dialog templates (DLGTEMPLATE and DLGTEMPLATEEX), menu templates (normal and
// extended), accelerator tables, string blocks of 16 counted UTF-16 strings, icon and cursor groups
// with their images, bitmaps (the .bmp file without its file header), version records
// (VS_VERSIONINFO) and raw data resources.
//
// Resources before any LANGUAGE statement are English (United States), 1033. RC_INVOKED and _WIN32
// are defined; the platform's style, id, key and language constants are built in, so scripts may
// include <windows.h>, "afxres.h" and the like, which are then skipped.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace tlxrc {

// A resource type or name: an ordinal, or an upper-case name.
struct ResId {
    bool isId = true;
    unsigned id = 0;
    std::string name;
    bool operator==(const ResId&) const = default;
};

struct Resource {
    ResId type;
    ResId name;
    unsigned language = 0;
    std::vector<uint8_t> data;
};

class Compiler {
public:
    explicit Compiler(std::vector<std::string> includeDirs = {});
    ~Compiler();

    void Define(const std::string& name, const std::string& value);
    bool CompileFile(const std::string& path);
    // A script given as text; files it names are taken relative to `baseDir`.
    bool CompileText(const std::string& text, const std::string& baseDir);

    const std::vector<Resource>& Resources() const { return resources_; }
    const std::vector<std::string>& Errors() const { return errors_; }
    // Every file read (scripts, headers, icons, bitmaps), for build dependencies.
    const std::vector<std::string>& Dependencies() const { return dependencies_; }
    // The first version record compiled, empty when there is none.
    const std::vector<uint8_t>& VersionRecord() const { return version_; }

private:
    struct Impl;
    bool Run(const std::string& name, const std::string& text, bool isFile, const std::string& baseDir);

    std::vector<std::string> includeDirs_;
    std::vector<std::pair<std::string, std::string>> defines_;
    std::vector<Resource> resources_;
    std::vector<std::string> errors_;
    std::vector<std::string> dependencies_;
    std::vector<uint8_t> version_;
    unsigned nextImageId_ = 1;
    // (language, block) -> the block's 16 strings, over all scripts
    std::map<std::pair<unsigned, unsigned>, std::vector<std::optional<std::string>>> strings_;
};

// The generated C++ source that registers resources at static initialisation; the version record
// also goes into the ".tlx_version" section of the binary.
std::string GenerateSource(const std::vector<Resource>& resources, const std::vector<uint8_t>& version);

} // namespace tlxrc
