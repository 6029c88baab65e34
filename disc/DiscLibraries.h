// The burning and VCD image libraries as the archive calls them. Both are loaded by name at run time;
// a loader answering null stands for a library that is not installed.
#pragma once

#include "platform/mfc/CString.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

class iVcdImageLibrary {
public:
    // (user, kind, text): 1 and 2 information, 3 error, 4 and 5 end Create with the text.
    using LogFunction = int (*)(void* user, int kind, const char* text);
    // (done, total): the result is not used.
    using ProgressFunction = int (*)(int64_t done, int64_t total);

    virtual ~iVcdImageLibrary() = default;
    virtual CString FileName() = 0;
    virtual void* InitVideoCD() = 0;
    virtual void AddTracks(void* engine, const char* file) = 0;
    virtual void SetCuefile(void* engine, const char* file) = 0;
    virtual void SetBinfile(void* engine, const char* file) = 0;
    virtual void SetType(void* engine, int type) = 0; // 1 VCD, 2 SVCD
    virtual void SetMenufile(void* engine, const char* file) = 0;
    virtual void SetLog(void* engine, LogFunction log, void* user) = 0;
    virtual void SetCDSize(void* engine, int size) = 0; // 0 74 min, 1 80 min, 2 above
    // 0 when the image was written; stops early when the log function is called with kind 4 or 5.
    virtual int Create(void* engine, ProgressFunction progress) = 0;
    virtual void ReleaseVideoCD(void* engine) = 0;
};
using VcdLibraryLoader = std::function<std::unique_ptr<iVcdImageLibrary>()>;

struct BurnOptions {
    int mode = 1; // 1 data disc
    CString file; // the image file
    int reserved = 0;
    CString device; // the burner; "stdio:<file>" writes the disc into that file
    std::vector<CString> files;
    // Every line the library logs joins the program's log (BurnLibraryLogLine).
};

class iBurnLibrary {
public:
    virtual ~iBurnLibrary() = default;
    virtual CString FileName() = 0;
    virtual bool HasShow() = 0;
    // Makes what the options ask for: 0 done, -1 failed, -2 cancelled.
    virtual int Show(BurnOptions& options) = 0;
};
using BurnLibraryLoader = std::function<std::unique_ptr<iBurnLibrary>()>;

// The installed libraries, loaded by name from the program's folder; null when missing or incomplete.
std::unique_ptr<iVcdImageLibrary> LoadVcdLibraryByName();
std::unique_ptr<iBurnLibrary> LoadBurnLibraryByName();
// The burning library already loaded (the options' loader finds it by its full path); null when it
// lacks InitOptions.
std::unique_ptr<iBurnLibrary> BurnLibraryFromModule(void* module);
