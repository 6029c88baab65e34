// The Nero burning engine of the burner dialog. It cannot exist on this system: the lookup
// reports it not installed. The burner dialog is given the lookup (a test gives its fake's).
#pragma once

#include <functional>
#include <string>
#include <vector>

namespace maker {

struct NeroDrive {
    std::string name;
};

// Progress of a Nero burn: percent done; a true answer aborts.
class iNeroProgress {
public:
    virtual bool Progress(int percent) = 0;
    virtual void LogLine(const std::string& text) = 0;
    virtual ~iNeroProgress() = default;
};

class iNeroEngine {
public:
    // The engine's version numbers (four parts).
    virtual void GetVersion(int parts[4]) = 0;
    // 0 ready, 1 bad arguments, anything else an undetermined error.
    virtual int Init() = 0;
    virtual std::vector<NeroDrive> AvailableDrives() = 0;
    // Burns an ISO image or cue sheet to the drive: 0 done, 1 unknown CD format, 2 invalid drive,
    // 3 burn failed, 4 function not allowed, 5 drive not allowed, 6 user aborted, 7 bad message file.
    virtual int Burn(const NeroDrive& drive, const std::string& image, iNeroProgress& progress) = 0;
    virtual std::string ErrorLog() = 0;
    virtual ~iNeroEngine() = default;
};

// The engine, or null when it is not installed (always, here).
iNeroEngine* LoadNeroEngine();
// How a caller finds the engine (the engine stays the finder's).
using NeroEngineLoader = std::function<iNeroEngine*()>;

// The dialog's line when the engine cannot be loaded.
inline const char* NeroNotInstalledText() {
    return "Cannot open NeroAPI.DLL";
}

} // namespace maker
