// The burning library's exports and records, as the archive, the burner dialog, the options and
// the About box look them up by name.
#pragma once

#include <cstdint>

extern "C" {

// Called with each line of the burn's own log; the callers do not read the text.
typedef int (*DisquillLogCallback)(const char* text);

// Set by the caller before Show.
struct DisquillOptions {
    int32_t mode;     // 0 ISO image, 1 data disc from files, 2 cue/bin image
    char* file;       // the image or cue sheet (modes 0 and 2)
    char** files;     // mode 1: the files, ending with a null entry
    int32_t reserved; // 0
    char* device;     // the burner, or null for the first one found
    DisquillLogCallback log;
};

struct DisquillDevice {
    char name[260];
    int32_t WriteCDR, WriteCDRW, WriteDVDR, WriteDVDRAM, WriteDVDPLUSR, WriteDVDPLUSRW; // non-zero = yes
};

struct DisquillInformation {
    DisquillDevice** devices;
    int32_t count;
};

void InitOptions(DisquillOptions** options);
void GetInformations(DisquillInformation** information);
// Kept and logged; burning always goes through the system's own drive access.
void SetUseInternal(int32_t flag);
// With enable non-zero, the burn log is appended to the file; 0 stops it.
void SetLog(int32_t enable, const char* path);
// Runs the job in the modal burning window: 0 done, -1 failed, -2 cancelled.
int32_t Show(DisquillOptions* options);
// The engine's and the library's version texts, each cut to its buffer's size.
void GetVersion(char* engine, int32_t engineSize, char* library, int32_t librarySize);
}
