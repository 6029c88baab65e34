#include "convert/GraphSteps.h"

namespace graphsteps {

bool AddSourceFile(IGraphBuilder*, const xFilePath&, IPin*&, IPin*&) {
    return false;
}
bool AddDvdSource(IGraphBuilder*, const xFilePath&, const CDVDSource&, IPin*&, IPin*&) {
    return false;
}
CString DescribeFilters(IGraphBuilder*) {
    return CString();
}

} // namespace graphsteps
