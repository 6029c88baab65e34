// The source sections of a job through the media layer's graph building.
#include "convert/DvdTitleSourceOf.h"
#include "convert/GraphSteps.h"

#include "media/Wrappers.h"

namespace graphsteps {

bool AddSourceFile(IGraphBuilder* graph, const xFilePath& file, IPin*& video, IPin*& audio) {
    DirectShow::iGraphBuilder builder(graph);
    DirectShow::iPin videoOut, audioOut;
    const bool found = builder.AddSourceFile(file.GetPath(), nullptr, &videoOut, &audioOut);
    video = videoOut.Get(); // the source's filters keep their pins
    audio = audioOut.Get();
    return found;
}

bool AddDvdSource(IGraphBuilder* graph, const xFilePath& name, const CDVDSource& title, IPin*& video, IPin*& audio) {
    DirectShow::iGraphBuilder builder(graph);
    DirectShow::iPin videoOut, audioOut;
    const DirectShow::DvdTitleSource source = DvdTitleSourceOf(title);
    // Subpictures go beside the list file, in the temporary folder.
    const CString subpictures = xFilePath(title.listfile).GetDirectory();
    const bool added = builder.AddDvdSource(name.GetPath(), &videoOut, &audioOut, &source, subpictures);
    video = videoOut.Get();
    audio = audioOut.Get();
    return added;
}

CString DescribeFilters(IGraphBuilder* graph) {
    DirectShow::iGraphBuilder builder(graph);
    CString text;
    builder.DescribeFilters(text);
    return text;
}

} // namespace graphsteps
