#include "convert/tlxConvertModule.h"

namespace {
tlxConvertModule* g_module = nullptr;

// The track list of the page until the tracks join.
class EmptyTracks : public xNotifyMap<long, long, iDisplayItem, iDisplayItem&> {};
EmptyTracks g_emptyTracks;
} // namespace

tlxConvertModule* ConvertModule() { return g_module; }
iConvertModule* TheConvertModule() { return g_module; }

iConvertModule* CreateConvertModule() {
    g_module = new (std::nothrow) tlxConvertModule;
    return g_module;
}

tlxConvertModule::tlxConvertModule() = default;

tlxConvertModule::~tlxConvertModule() {
    if (g_module == this)
        g_module = nullptr;
}

void tlxConvertModule::Serialize(iArchive*) {}
void tlxConvertModule::Serialize(CArchive&) {}
int tlxConvertModule::AddFiles(const CStringArray* paths, bool) { return paths && paths->GetSize() > 0; }
xDisplayItems* tlxConvertModule::GetDisplayItems() { return &g_emptyTracks; }
void tlxConvertModule::EditOptions() {}
bool tlxConvertModule::Cancel() { return true; }
void tlxConvertModule::OnProgress() {}
void tlxConvertModule::OnComplete(const ConvertResults&) {}
