// Where the archive finds the exports of the libraries it loads by name.
#pragma once

#include "platform/mfc/CString.h"
#include "platform/win32/FileApi.h"
#include "platform/win32/Modules.h"

template <typename F> F LibraryEntry(HMODULE module, const char* name) {
    return reinterpret_cast<F>(GetProcAddress(module, name));
}

inline CString LibraryFileName(HMODULE module) {
    char path[MAX_PATH] = {};
    GetModuleFileName(module, path, MAX_PATH);
    return path;
}
