/*
 * Keeps a borrowed pointer to the current log, with a static fallback built on first use.
 */
#include "app/AppLog.h"

namespace {
xLogger* g_log = nullptr;
}

xLogger& GetAppLog() {
    if (g_log)
        return *g_log;
    static xLogger own;
    return own;
}

void SetAppLog(xLogger* log) {
    g_log = log;
}
