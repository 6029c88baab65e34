// A stand-in for the Nero engine, for tests of its callers: drives and burn results as set, the
// burned images and the progress it reported recorded.
#pragma once

#include "maker/libraries/NeroEngine.h"

namespace makertest {

struct FakeNeroEngine : maker::iNeroEngine {
    int version[4] = {6, 6, 0, 0};
    int initResult = 0;
    int burnResult = 0;
    std::vector<maker::NeroDrive> drives{{"Fake Writer"}, {"Image Recorder"}};
    std::vector<std::string> burned;
    std::string errorLog = "no errors";

    void GetVersion(int parts[4]) override {
        for (int i = 0; i < 4; ++i)
            parts[i] = version[i];
    }
    int Init() override { return initResult; }
    std::vector<maker::NeroDrive> AvailableDrives() override { return drives; }
    int Burn(const maker::NeroDrive& drive, const std::string& image, maker::iNeroProgress& progress) override {
        burned.push_back(drive.name + ":" + image);
        for (int percent : {0, 50, 100})
            if (progress.Progress(percent))
                return 6; // user aborted
        return burnResult;
    }
    std::string ErrorLog() override { return errorLog; }
};

} // namespace makertest
