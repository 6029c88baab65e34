// The small graph steps the conversion sections are made of, on raw graph interfaces: adding a
// filter under a name, a filter's n-th pin, intelligent connection with the failure logged, the
// graph a pin belongs to, a sink's file name, saving the graph for diagnosis, and what a source
// pin's media types say for the stream-copy decision.
#pragma once

#include "dvd/DVDSource.h"
#include "convert/StreamCopyInfo.h"

#include "media/xMediaType.h"

#include "platform/dshow/Interfaces.h"

namespace graphsteps {

// Classes of system filters the sections create.
extern const GUID kColourConverter, kAviMux, kFileWriter, kInfiniteTee, kAsfWriter;

bool AddFilter(IGraphBuilder* graph, IBaseFilter* filter, const char* name);
// The n-th pin of the direction, borrowed (the filter owns it); null when there is none.
IPin* Pin(IBaseFilter* filter, PIN_DIRECTION direction, int n);
// Intelligent connection (the graph may insert decoders and converters), traced to the graph log.
bool Connect(IGraphBuilder* graph, IPin* out, IPin* in);
// The graph manager of the pin's filter, borrowed; null when the pin is in no graph.
IGraphBuilder* GraphOf(IPin* pin);
// Gives a file sink its file; false when the filter is no sink or refuses the name.
bool SetFileName(IBaseFilter* sink, const xFilePath& file);
// Saves the graph for diagnosis under the debug folder.
void SaveGraph(IGraphBuilder* graph, const char16_t* name);
// Logs the name and description of a failure code.
void LogHResult(HRESULT hr);
// What the pin's first typed media type says (StreamType::None without a pin or type).
StreamType StreamTypeOf(IPin* pin);
// What a media type says (StreamType::None for a type without a major type).
StreamType StreamTypeOf(const DirectShow::xMediaType& type);

// The codec of a source pin's stream when no registered filter takes its media type (no decoder on
// this machine reads it), named as the media layer names it (FFmpeg's name or the FOURCC); empty
// when a filter takes it.
CString CodecNoFilterTakes(IPin* pin);

// The source section of a file: its video and audio output pins (borrowed; either may stay null).
// True when at least one was found.
bool AddSourceFile(IGraphBuilder* graph, const xFilePath& file, IPin*& video, IPin*& audio);
// The source section of a DVD title from its VOB list file; false when the source cannot be added.
bool AddDvdSource(IGraphBuilder* graph, const xFilePath& name, const CDVDSource& title, IPin*& video, IPin*& audio);
// The sound of `pin` decoded by a filter the system registers for its media type, added to the
// graph and connected: that filter's output pin (borrowed), or null when none takes the sound.
IPin* DecodeSound(IGraphBuilder* graph, IPin* pin);
// The graph's filters, one a line.
CString DescribeFilters(IGraphBuilder* graph);

} // namespace graphsteps
