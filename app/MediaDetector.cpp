#include "app/iMediaDetector.h"

namespace {
iMediaDetector* g_detector = nullptr;
}

iMediaDetector* SetMediaDetector(iMediaDetector* detector) {
    iMediaDetector* old = g_detector;
    g_detector = detector;
    return old;
}

iMediaDetector* GetMediaDetector() {
    return g_detector;
}

bool DetectMediaDetails(LPCSTR path, MediaDetails& details) {
    return g_detector && path && *path && g_detector->Detect(path, details);
}
