// Saving a graph as a graph file (a compound file with one "ActiveMovieGraph" stream), and the
// debug folder that takes graph files named without a folder.
#pragma once

#include "platform/dshow/Interfaces.h"

#include <string>

namespace DirectShow {
// The setting "DebugFolder" under the product key, else "c:\ombrix".
std::string DebugFolder();
// A name with a drive or a leading separator is the path; any other goes into the debug folder,
// which is made when missing. Empty when the folder cannot be made.
std::u16string GraphFilePath(const std::u16string& name);
} // namespace DirectShow

// The HRESULT of the last call made (creating the stream, saving, committing).
HRESULT SaveGraphToFile(IGraphBuilder* graph, const OLECHAR* path);
