#include "app/BurnLibrary.h"

#include "app/AppLog.h"
#include "foundation/xFilePath.h"

const char kBurnLibraryName[13] = "Disquill.dll";

CString BurnLibraryPath() { return ModulePath(CString("\\") + kBurnLibraryName, false); }

HMODULE LoadBurnDll() {
    CString path = BurnLibraryPath();
    GetAppLog().Info("Loading DLL %s", static_cast<LPCSTR>(path));
    HMODULE module = LoadLibrary(path);
    if (!module)
        module = LoadLibrary(path);
    if (!module)
        GetAppLog().Warning("...failed!!!");
    return module;
}
