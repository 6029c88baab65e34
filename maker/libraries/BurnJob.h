// One burning job of the burning library and the observer that follows it: mode 0 writes an ISO
// image as one data track, mode 1 a data disc made of the listed files, mode 2 a cue/bin image
// through cdrdao (to a "stdio:" pseudo-drive: the disc's raw sectors written into its file).
// Devices are libburn addresses ("/dev/sr0", or "stdio:<file>" where a file stands for the disc).
#pragma once

#include "maker/libraries/ProcessRunner.h"

#include <string>
#include <vector>

namespace maker {

enum BurnMode { BurnIsoImage = 0, BurnDataDisc = 1, BurnCueImage = 2 };

enum BurnResult { BurnSucceeded = 0, BurnFailed = -1, BurnCancelled = -2 };

struct BurnRequest {
    int mode = BurnIsoImage;
    std::string file;               // the image, or the cue sheet (mode 2); unused in mode 1
    std::vector<std::string> files; // mode 1: the files the disc holds, in its root folder
    std::string device;
};

class iBurnObserver {
public:
    virtual void Status(const std::string& text) = 0;
    virtual void Progress(int done, int total) = 0;
    // Asked while the burn runs: true stops it.
    virtual bool CancelRequested() = 0;
    virtual ~iBurnObserver() = default;
};

// Performs the job; the observer hears the steps. Runs on the caller's thread.
BurnResult RunBurnJob(const BurnRequest& request, iBurnObserver& observer, iProcessRunner& runner = SystemRunner());

// The argument vector for cdrdao writing a cue sheet to a device.
std::vector<std::string> CdrdaoArguments(const std::string& device, const std::string& cueFile);

// One drive with what it can write.
struct BurnDrive {
    std::string address;
    bool writeCdr = false, writeCdrw = false, writeDvdr = false, writeDvdram = false, writeDvdPlusR = false,
         writeDvdPlusRw = false;
};
std::vector<BurnDrive> ListBurnDrives();

// libburn's version text.
std::string BurnEngineVersion();

} // namespace maker
