/*
 * Hands each line unchanged to the callback, then appends it with a local time stamp to the file,
 * if one is set.
 */
#include "maker/libraries/BurnLog.h"

#include <ctime>
#include <fstream>

namespace maker {

void BurnLog::SetFile(bool enable, const std::string& path) {
    file = enable ? path : std::string();
}

void BurnLog::Write(const std::string& line) {
    if (callback)
        callback(line.c_str());
    if (file.empty())
        return;
    char stamp[32];
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    std::strftime(stamp, sizeof stamp, "%Y-%m-%d %H:%M:%S", &local);
    // The temporary stream closes at the end of this statement, before Write returns.
    std::ofstream(file, std::ios::app) << stamp << " " << line << "\n";
}

} // namespace maker
