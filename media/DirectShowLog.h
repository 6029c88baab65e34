// Program-wide switches of graph building, set at start-up. (Graph building reports what it does
// as "media" lines of the log sink, GraphBuilderLog.h.)
#pragma once

namespace DirectShow {

// The program-wide choice of the Windows Media source (0: the ASF reader).
extern int UseWMSource;

} // namespace DirectShow
