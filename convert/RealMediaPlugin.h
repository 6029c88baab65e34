// The RealMedia export plug-in: a library beside the program that needs an installed RealProducer.
// It is loaded only by its absolute path in the program's folder; the install folder of RealProducer
// comes from the registry. Only its options dialog is reached.
#pragma once

#include "platform/mfc/CString.h"

#include <cstdint>

extern "C" {
typedef int32_t (*RealMediaProgressProc)(int32_t percent);
typedef int32_t (*CreateDialogWinProc)(RealMediaProgressProc progress, const char* installFolder);
typedef int32_t (*Convert2RealMediaProc)(void* job);
}

extern const char kRealMediaPluginName[];
// The registry keys searched for RealProducer's install folder, in order.
extern const char* const kRealProducerKeys[2];
// The capacity of the install folder text, its terminating zero included.
constexpr int kRealProducerFolderSize = 250;

// The plug-in's absolute path in the program's folder; empty when it does not fit a path.
CString RealMediaPluginPath();
// 0 ready, 1 the plug-in cannot be loaded, 2 one of its two exports is missing, 3 RealProducer
// was not found.
int32_t LoadRealMediaPlugin();
// RealProducer's install folder found by the last successful load.
const char* RealProducerFolder();
// The plug-in's progress callback: moves the current progress window.
int32_t RealMediaProgress(int32_t percent);
// The "Real_Options" command: the plug-in's own options dialog, or the error "realVideo config error".
// The load result.
int32_t ShowRealMediaOptions();
