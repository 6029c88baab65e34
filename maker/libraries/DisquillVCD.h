// The VCD image library's exports, as the archive looks them up by name.
#pragma once

#include <cstdint>

extern "C" {
typedef int (*DisquillVcdLog)(int kind, const char* text);
typedef int (*DisquillVcdProgress)(int done, int total);

void* InitVideoCD();
void SetCDSize(void* handle, int32_t size);
void SetMenufile(void* handle, const char* file);
void AddTracks(void* handle, const char* file);
void SetType(void* handle, int32_t type);
void SetCuefile(void* handle, const char* file);
void SetBinfile(void* handle, const char* file);
void SetLog(void* handle, DisquillVcdLog log);
// 0 when the image was made; -1 after an error (reported through the log with kind 3 or 4).
int32_t Create(void* handle, DisquillVcdProgress progress);
void ReleaseVideoCD(void* handle);
}
