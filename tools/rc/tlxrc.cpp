// tlxrc: compiles resource scripts into a C++ source that registers the resources.
// Usage: tlxrc -o <out.cpp> [-d <depfile>] [-I <dir>]... [-D <name>[=<value>]]... <script.rc>...
#include "tools/rc/Compiler.h"

#include <cstdio>
#include <cstring>
#include <fstream>
#include <iostream>
#include <set>

namespace {

// Gathers the options first, then defines the macros, then feeds the scripts in the order given to
// one compiler, whose results are read after the last script. The generated source goes through a
// temporary file, and only when its text differs from the old one. The dependency rule is written
// last, so a failed compile or output write leaves it untouched. The exit code is 0 on success, 1
// for a compile or write failure and 2 for a bad command line.
bool WriteIfChanged(const std::string& path, const std::string& text) {
    std::ifstream in(path, std::ios::binary);
    if (in) {
        std::string old((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        if (old == text)
            return true; // unchanged: keep the time stamp, avoid recompiling
    }
    std::string tmp = path + ".tmp";
    {
        std::ofstream out(tmp, std::ios::binary | std::ios::trunc);
        if (!out || !(out << text) || !out.flush())
            return false;
    }
    // The block above has closed the stream by now, so a complete file is moved into place; a
    // failed write has already returned.
    return std::rename(tmp.c_str(), path.c_str()) == 0;
}

std::string Escape(const std::string& path) {
    std::string s;
    for (char c : path) {
        if (c == ' ' || c == '#' || c == '$')
            s += '\\';
        s += c;
    }
    return s;
}

int Usage() {
    std::cerr << "usage: tlxrc -o <out.cpp> [-d <depfile>] [-I <dir>]... [-D <name>[=<value>]]... <script.rc>...\n";
    return 2;
}

} // namespace

int main(int argc, char** argv) {
    std::string output, depfile;
    std::vector<std::string> includes, scripts;
    std::vector<std::pair<std::string, std::string>> defines;
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        // Takes the rest of the argument, or else consumes the next one by advancing the loop's i:
        // "-Iinc" and "-I inc" both give "inc". False means the option came last without a value.
        auto value = [&](std::string& v) {
            if (a.size() > 2) {
                v = a.substr(2);
                return true;
            }
            if (i + 1 >= argc)
                return false;
            v = argv[++i];
            return true;
        };
        std::string v;
        if (a.rfind("-o", 0) == 0) {
            if (!value(output))
                return Usage();
        } else if (a.rfind("-d", 0) == 0) {
            if (!value(depfile))
                return Usage();
        } else if (a.rfind("-I", 0) == 0) {
            if (!value(v))
                return Usage();
            includes.push_back(v);
        } else if (a.rfind("-D", 0) == 0) {
            if (!value(v))
                return Usage();
            // "A" alone gets the value "1", "A=" an empty one, and "A=b=c" splits at the first '='
            // into A and "b=c".
            size_t eq = v.find('=');
            defines.emplace_back(v.substr(0, eq), eq == std::string::npos ? "1" : v.substr(eq + 1));
        } else if (!a.empty() && a[0] == '-') {
            return Usage();
        } else {
            scripts.push_back(a);
        }
    }
    if (output.empty() || scripts.empty())
        return Usage();
    tlxrc::Compiler compiler(includes);
    for (const auto& [n, val] : defines)
        compiler.Define(n, val);
    for (const std::string& s : scripts) {
        if (!compiler.CompileFile(s)) {
            for (const std::string& e : compiler.Errors())
                std::cerr << e << "\n";
            return 1;
        }
    }
    if (!WriteIfChanged(output, tlxrc::GenerateSource(compiler.Resources(), compiler.VersionRecord()))) {
        std::cerr << output << ": cannot write\n";
        return 1;
    }
    if (!depfile.empty()) {
        std::string deps = Escape(output) + ":";
        // Drops repeats while keeping the order of first appearance.
        std::set<std::string> seen;
        for (const std::string& d : compiler.Dependencies())
            if (seen.insert(d).second)
                deps += " \\\n  " + Escape(d);
        deps += "\n";
        std::ofstream out(depfile, std::ios::binary | std::ios::trunc);
        if (!out || !(out << deps)) {
            std::cerr << depfile << ": cannot write\n";
            return 1;
        }
    }
    return 0;
}
