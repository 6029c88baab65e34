// The burning library's log: lines to the caller's callback and, when switched on, to a file.
#pragma once

#include "maker/libraries/Disquill.h"

#include <string>

namespace maker {

class BurnLog {
public:
    void SetFile(bool enable, const std::string& path);
    void SetCallback(DisquillLogCallback callback) { this->callback = callback; }
    void Write(const std::string& line);

private:
    std::string file;
    DisquillLogCallback callback = nullptr;
};

} // namespace maker
