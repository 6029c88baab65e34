// The compiler's entry points: each script is preprocessed, its macros expanded, and its statements
// parsed one by one; the string blocks gathered are written once the script is done.
#include "tools/rc/Compiler.h"

#include "tools/rc/ScriptParser.h"

#include <filesystem>

namespace tlxrc {

namespace fs = std::filesystem;

Compiler::Compiler(std::vector<std::string> includeDirs) : includeDirs_(std::move(includeDirs)) {}
Compiler::~Compiler() = default;

void Compiler::Define(const std::string& name, const std::string& value) {
    defines_.emplace_back(name, value);
}

bool Compiler::CompileFile(const std::string& path) {
    return Run(path, "", true, fs::path(path).parent_path().string());
}

bool Compiler::CompileText(const std::string& text, const std::string& baseDir) {
    return Run("<text>", text, false, baseDir);
}

bool Compiler::Run(const std::string& name, const std::string& text, bool isFile, const std::string& baseDir) {
    std::vector<std::string> dirs = includeDirs_;
    dirs.insert(dirs.begin(), baseDir);
    Preprocessor pp(dirs);
    pp.Define("RC_INVOKED", "1");
    pp.Define("_WIN32", "1"); // scripts test it around their LANGUAGE statements
    for (const auto& [n, v] : defines_)
        pp.Define(n, v);
    bool ok = isFile ? pp.ProcessFile(name) : pp.ProcessText(text, name, baseDir);
    dependencies_.insert(dependencies_.end(), pp.Dependencies().begin(), pp.Dependencies().end());
    if (!ok) {
        errors_.insert(errors_.end(), pp.Errors().begin(), pp.Errors().end());
        return false;
    }
    Impl p(*this, pp);
    p.baseDir = baseDir;
    if (!p.Expand(pp.Tokens(), p.t, 0)) {
        errors_.push_back(p.error);
        return false;
    }
    while (!p.AtEnd()) {
        if (!p.Statement()) {
            errors_.push_back(p.error.empty() ? name + ": syntax error" : p.error);
            return false;
        }
    }
    p.EmitStrings();
    return true;
}

} // namespace tlxrc
