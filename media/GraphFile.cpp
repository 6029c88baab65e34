/*
 * Saves a filter graph as a compound file and works out where a file name without a folder ends
 * up. GraphFilePath turns a name into the path that SaveGraphToFile takes, asking DebugFolder only
 * when the name has no place of its own.
 */
#include "media/GraphFile.h"

#include "foundation/Settings.h"
#include "foundation/xFilePath.h"
#include "platform/com/ComApi.h"
#include "platform/com/Storage.h"

namespace DirectShow {

std::string DebugFolder() {
    char folder[MAX_PATH] = "";
    if (ReadSettingString(ProductKey, "DebugFolder", folder, sizeof(folder)) == 0 && folder[0])
        return folder;
    return "c:\\ombrix";
}

std::u16string GraphFilePath(const std::u16string& name) {
    if (name.empty())
        return name;
    // The second character decides: "d:a.grf" and "\a.grf" come back unchanged, "a.grf" goes on to
    // the debug folder.
    if ((name.size() > 1 && name[1] == u':') || name[0] == u'\\' || name[0] == u'/')
        return name;
    std::string folder = DebugFolder();
    if (!EnsureFolder(folder.c_str()))
        return std::u16string();
    return tlx::com::ToOle(folder) + u"\\" + name;
}

} // namespace DirectShow

HRESULT SaveGraphToFile(IGraphBuilder* graph, const OLECHAR* path) {
    IStorage* storage = nullptr;
    HRESULT hr =
        StgCreateDocfile(path, STGM_CREATE | STGM_TRANSACTED | STGM_READWRITE | STGM_SHARE_EXCLUSIVE, 0, &storage);
    if (hr < 0)
        return hr;
    IStream* stream = nullptr;
    hr = storage->CreateStream(u"ActiveMovieGraph", STGM_WRITE | STGM_CREATE | STGM_SHARE_EXCLUSIVE, 0, 0, &stream);
    if (hr >= 0) {
        IPersistStream* persist = nullptr;
        hr = graph->QueryInterface(IID_IPersistStream, reinterpret_cast<void**>(&persist));
        if (hr >= 0 && persist) {
            hr = persist->Save(stream, TRUE);
            persist->Release();
        }
        stream->Release();
        // The storage is transacted, so what was saved reaches the file only through Commit; after
        // a failed save the release discards it.
        if (hr >= 0)
            hr = storage->Commit(STGC_DEFAULT);
    }
    storage->Release();
    return hr;
}
