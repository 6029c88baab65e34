// Saved filter graphs: the "ActiveMovieGraph" stream's text loaded into a new graph from memory (the
// filters it names created and connected as far as they exist), then the graph released. Two
// filters that need no file are known by class: the infinite tee and the colour converter.
#include "FuzzSupport.h"

#include "platform/com/ComApi.h"
#include "platform/com/MemoryStream.h"
#include "platform/com/Persist.h"
#include "platform/dshow/FilterGraph.h"
#include "platform/dshow/filters/Decoder.h"
#include "platform/dshow/filters/FilterUuids.h"

#include <memory>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const bool classes = [] {
        CoInitialize(nullptr);
        tlx::com::RegisterClassObject(CLSID_InfTee, tlx::dshow::CreateInfiniteTee);
        tlx::com::RegisterClassObject(CLSID_Colour, tlx::dshow::CreateColourConverter);
        return true;
    }();
    (void)classes;
    IUnknown* graph = tlx::dshow::CreateFilterGraph();
    if (!graph)
        return 0;
    IPersistStream* persist = nullptr;
    if (SUCCEEDED(graph->QueryInterface(IID_IPersistStream, reinterpret_cast<void**>(&persist)))) {
        IStream* stream = new tlx::com::MemoryStream(std::make_shared<std::vector<BYTE>>(data, data + size));
        persist->Load(stream);
        stream->Release();
        persist->Release();
    }
    graph->Release();
    return 0;
}
