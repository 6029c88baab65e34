/*
 * Writes the heading, then one log line for each entry ListProcessModules puts in the list, in
 * list order.
 */
#include "convert/LogLoadedModules.h"

#include "convert/ConvertLog.h"

#include "foundation/ModuleList.h"

void LogLoadedModules(const char* heading) {
    ConvertLog.Info("%s", heading);
    CStringList modules;
    ListProcessModules(0, modules, 1);
    for (POSITION pos = modules.GetHeadPosition(); pos;)
        ConvertLog.Info("%s", static_cast<LPCSTR>(modules.GetNext(pos)));
}
