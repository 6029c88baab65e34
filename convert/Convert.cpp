// Starting a conversion job: checks, the graph, and the run.
#include "convert/ConversionGraph.h"
#include "convert/ConvertLog.h"
#include "convert/LogLoadedModules.h"
#include "convert/tlxCompressProfile.h"

int tlxCompressProfile::BuildGraph(ConvertJob&) {
    return -1; // the graph sections are built by the media layer's profile
}

bool tlxCompressProfile::Convert(ConvertJob& job) {
    convertlog::Info("Converting Source/Dest:");
    convertlog::Info("%s", job.source.GetPath());
    convertlog::Info("%s", job.destination.GetPath());
    BeginJob(job);
    if (!job.graph && job.source.IsEmpty())
        job.source = job.altSource;

    CString why;
    if (!IsFormatAvailable(VideoFormat, &why)) {
        convertlog::Error("%s", static_cast<LPCSTR>(why));
        Stop();
        return false;
    }
    iConversionGraphFactory* factory = ConversionGraphFactory();
    iConversionGraph* own = factory ? factory->Create(job.graph) : nullptr;
    if (!own) {
        convertlog::ErrorRes(7100, "No filter graph can be made for the conversion.");
        Stop();
        return false;
    }
    const bool created = job.graph == nullptr;
    graph = own;
    job.graph = own;
    if (created && !job.source.IsFile()) {
        convertlog::ErrorRes(5022, job.source.GetPath());
        Stop();
        return false;
    }
    ExpectFirstSample();
    const int built = BuildGraph(job);
    if (built != 0) {
        if (built < 0)
            convertlog::ErrorRes(7100, "The conversion graph could not be built.");
        Stop();
        return false;
    }
    const HRESULT run = graph->Run(*this);
    if (run < 0) {
        convertlog::Error("The conversion graph did not start: HRESULT 0x%08X", static_cast<unsigned>(run));
        Stop();
        return false;
    }
    LogLoadedModules("Loaded modules after conversion start:");
    return true;
}
