// A fresh folder under the system's temporary folder, removed with its contents at the end.
#pragma once

#include <cstdlib>
#include <filesystem>
#include <string>

class TempFolder {
public:
    TempFolder() {
        std::string pattern = (std::filesystem::temp_directory_path() / "tlx-win32-XXXXXX").string();
        path_ = mkdtemp(pattern.data());
    }
    ~TempFolder() {
        std::error_code ignored;
        std::filesystem::remove_all(path_, ignored);
    }
    const std::string& path() const { return path_; }
    // The same folder as a Windows-form path on drive Z: ("Z:\tmp\tlx-win32-ab12cd").
    std::string windows() const {
        std::string out = "Z:";
        for (char c : path_)
            out += c == '/' ? '\\' : c;
        return out;
    }

private:
    std::string path_;
};
