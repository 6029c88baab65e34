/*
 * Wraps single DirectShow graph operations so that callers can work with raw interfaces. Pins and
 * graphs are handed back without a reference for the caller, so they are valid only while the
 * filter or graph that owns them lives. The decoder search and the codec check both query the
 * system's filter mapper, one to build a connection and one only to find a name. StreamTypeOf
 * reduces a media type to kind, size and rates.
 */
#include "convert/GraphSteps.h"

#include "convert/ConvertLog.h"

#include "foundation/xFilePath.h"

#include "media/Wrappers.h"
#include "media/xBaseFilter.h"
#include "media/xDXError.h"
#include "media/xSystemDeviceEnum.h"
#include "platform/com/ComApi.h"
#include "platform/dshow/CodecSubtype.h"
#include "platform/dshow/filters/FilterUuids.h"

#include <string>
#include <vector>

using tlx::com::ComPtr;

namespace {

// The bit rate a sequence header in the format block gives (bit/s), 0 without one.
int32_t SequenceHeaderBitrate(const AM_MEDIA_TYPE& type) {
    if (!type.pbFormat || type.cbFormat < 12)
        return 0;
    // The bound keeps twelve bytes readable from each start position, enough for the rate field
    // that ends in h[10].
    for (ULONG i = 0; i + 11 < type.cbFormat; ++i) {
        const BYTE* h = type.pbFormat + i;
        if (h[0] == 0 && h[1] == 0 && h[2] == 1 && h[3] == 0xB3) {
            // The rate is an 18-bit field in units of 400 bit/s. Bytes 0E A6 00 give 14336 + 664 +
            // 0 = 15000, which is 6,000,000 bit/s.
            const uint32_t value = static_cast<uint32_t>(h[8]) << 10 | static_cast<uint32_t>(h[9]) << 2 | h[10] >> 6;
            return value == 0x3FFFF ? 0 : static_cast<int32_t>(value * 400); // 0x3FFFF: variable
        }
    }
    return 0;
}

} // namespace

namespace graphsteps {

// The extern declarations in the header give these constants external linkage; without them a
// namespace-scope const would be local to this file.
const GUID kColourConverter = CLSID_Colour, kAviMux = CLSID_AviDest, kFileWriter = CLSID_FileWriter,
           kInfiniteTee = CLSID_InfTee, kAsfWriter = CLSID_WMAsfWriter;

bool AddFilter(IGraphBuilder* graph, IBaseFilter* filter, const char* name) {
    DirectShow::iGraphBuilder builder(graph);
    return filter && builder.AddFilter(filter, name ? name : "");
}

IPin* Pin(IBaseFilter* filter, PIN_DIRECTION direction, int n) {
    if (!filter)
        return nullptr;
    DirectShow::iBaseFilter wrapper(filter);
    DirectShow::iPin pin = wrapper.GetPin(direction, n);
    return pin.Get(); // the filter keeps the pin
}

bool Connect(IGraphBuilder* graph, IPin* out, IPin* in) {
    DirectShow::iGraphBuilder builder(graph);
    return builder.Connect(out, in); // traced, with the failure, to the graph log
}

IGraphBuilder* GraphOf(IPin* pin) {
    if (!pin)
        return nullptr;
    PIN_INFO info{};
    if (pin->QueryPinInfo(&info) < 0 || !info.pFilter)
        return nullptr;
    // QueryPinInfo adds a reference to the filter it reports. Adopting it releases that reference
    // on return; the graph from QueryFilterInfo is treated the same way.
    ComPtr<IBaseFilter> filter = ComPtr<IBaseFilter>::Adopt(info.pFilter);
    FILTER_INFO finfo{};
    if (filter->QueryFilterInfo(&finfo) < 0 || !finfo.pGraph)
        return nullptr;
    ComPtr<IFilterGraph> owner = ComPtr<IFilterGraph>::Adopt(finfo.pGraph);
    ComPtr<IGraphBuilder> builder = owner.As<IGraphBuilder>(IID_IGraphBuilder);
    return builder.Get(); // the graph outlives the filters it holds
}

bool SetFileName(IBaseFilter* sink, const xFilePath& file) {
    if (!sink || file.IsEmpty())
        return false;
    ComPtr<IFileSinkFilter> named;
    if (sink->QueryInterface(IID_IFileSinkFilter, reinterpret_cast<void**>(&named)) < 0 || !named)
        return false;
    // The null media type leaves the sink's format unspecified; only the name is set.
    const HRESULT hr = named->SetFileName(tlx::com::ToOle(file.GetPath()).c_str(), nullptr);
    if (hr < 0)
        LogHResult(hr);
    return hr >= 0;
}

void SaveGraph(IGraphBuilder* graph, const char16_t* name) {
    DirectShow::iGraphBuilder wrapper(graph);
    if (wrapper.IsValid())
        wrapper.SaveGraphFile(name);
}

void LogHResult(HRESULT hr) {
    // The system's text for the code (else the description), with the error's name.
    CString text;
    if (!GetSystemErrorText(static_cast<DWORD>(hr), text))
        text = GetDXErrorDescription(hr);
    const char* name = GetDXErrorName(hr);
    ConvertLog.Error("%s (%s)", static_cast<LPCSTR>(text), name ? name : "");
}

CString CodecNoFilterTakes(IPin* pin) {
    if (!pin)
        return CString();
    DirectShow::iPin wrapper(pin);
    xArray<DirectShow::xMediaType> types;
    wrapper.EnumMediaTypes(types);
    std::vector<GUID> pairs;
    // Types without a subtype name no codec and are skipped. The rest go in as major type and
    // subtype side by side, the layout the mapper expects.
    for (int i = 0; i < types.GetSize(); ++i)
        if (types[i].subtype != GUID_NULL) {
            pairs.push_back(types[i].majortype);
            pairs.push_back(types[i].subtype);
        }
    if (pairs.empty())
        return CString();
    // Exact matches only: filters that take any video (converters, the grabber) decode nothing.
    DirectShow::FilterMapper mapper(true);
    IEnumMoniker* list = nullptr;
    // The count is in pairs, not GUIDs: three types make six entries and pass 3. Merit 0 lets even
    // filters marked as not for automatic use count as takers. A failed query returns the empty
    // text, the same answer as for a stream that is taken.
    if (!mapper.EnumMatchingFilters(&list, 0, TRUE, 0, TRUE, DWORD(pairs.size() / 2), pairs.data(), nullptr, nullptr,
                                    FALSE, FALSE, 0, nullptr, nullptr, nullptr) ||
        !list)
        return CString();
    IMoniker* first = nullptr;
    // One match settles the question, so the rest of the enumeration is not read.
    const bool taken = list->Next(1, &first, nullptr) == S_OK && first;
    if (first)
        first->Release();
    list->Release();
    if (taken)
        return CString();
    // pairs[1] is the subtype of the first typed media type; later types do not affect the name.
    // The GUID's text stands in when the subtype has no known name.
    std::string name = tlx::dshow::CodecNameOfSubtype(pairs[1]);
    if (name.empty())
        name = tlx::com::GuidToString(pairs[1]);
    return CString(name.c_str());
}

IPin* DecodeSound(IGraphBuilder* graph, IPin* pin) {
    DirectShow::iPin wrapper(pin);
    const DirectShow::xMediaType type = wrapper.GetMediaType(true);
    if (!graph || type.majortype != MEDIATYPE_Audio)
        return nullptr;
    // Filters that take the sound's own type and give sound, connected straight to it; one that
    // refuses the connection is taken out again.
    const GUID input[2] = {type.majortype, type.subtype}, output[2] = {MEDIATYPE_Audio, GUID_NULL};
    // The merit floor leaves out filters registered as not to be used automatically, and the
    // GUID_NULL output subtype accepts any audio format.
    DirectShow::FilterMapper mapper(true);
    IEnumMoniker* list = nullptr;
    if (!mapper.EnumMatchingFilters(&list, 0, FALSE, MERIT_DO_NOT_USE + 1, TRUE, 1, input, nullptr, nullptr, FALSE,
                                    TRUE, 1, output, nullptr, nullptr) ||
        !list)
        return nullptr;
    IPin* decoded = nullptr;
    // `decoded` is tested before Next, so no further moniker is fetched, and left unreleased, once
    // a decoder is connected.
    for (IMoniker* moniker = nullptr; !decoded && list->Next(1, &moniker, nullptr) == S_OK && moniker;) {
        DirectShow::xBaseFilter decoder;
        if (decoder.CreateByMoniker(moniker, true) && AddFilter(graph, decoder.Get(), decoder.FriendlyName.c_str())) {
            // ConnectDirect inserts no filters in between, so success means this very filter takes
            // the sound.
            if (graph->ConnectDirect(pin, Pin(decoder.Get(), PINDIR_INPUT, 0), nullptr) >= 0)
                decoded = Pin(decoder.Get(), PINDIR_OUTPUT, 0); // the graph holds the filter
            else
                graph->RemoveFilter(decoder.Get());
        }
        moniker->Release();
    }
    list->Release();
    return decoded;
}

StreamType StreamTypeOf(IPin* pin) {
    if (!pin)
        return StreamType();
    DirectShow::iPin wrapper(pin);
    return StreamTypeOf(wrapper.GetMediaType(true));
}

StreamType StreamTypeOf(const DirectShow::xMediaType& type) {
    StreamType t;
    const GUID& s = type.subtype;
    if (type.majortype == GUID_NULL)
        return t;
    // From here on a type that matches nothing below is reported as Other, which keeps it apart
    // from an absent type.
    t.kind = StreamType::Other;
    if (type.majortype == MEDIATYPE_Video) {
        if (s == MEDIASUBTYPE_MPEG2_VIDEO)
            t.kind = StreamType::Mpeg2Video;
        else if (s == MEDIASUBTYPE_MPEG1Payload)
            t.kind = StreamType::Mpeg1Payload;
        else if (s == MEDIASUBTYPE_MPEG1Video || s == MEDIASUBTYPE_MPEG1Packet)
            t.kind = StreamType::Mpeg1Video;
        const SIZE size = type.GetVideoSize();
        t.width = size.cx;
        // A negative height marks a top-down picture, so -480 is reported as 480 lines.
        t.height = size.cy < 0 ? -size.cy : size.cy;
        t.bitrate = type.GetBitRate();
        // Many types leave the rate field at 0; the sequence header in the format block is then
        // the second source.
        if (t.bitrate <= 0)
            t.bitrate = SequenceHeaderBitrate(type);
        return t;
    }
    if (type.majortype != MEDIATYPE_Audio)
        return t;
    if (s == MEDIASUBTYPE_MPEG1AudioPayload || s == MEDIASUBTYPE_MPEG1Audio || s == MEDIASUBTYPE_MPEG1Packet) {
        t.kind = StreamType::Mpeg1AudioPayload;
        t.layer = 2; // layer III has a subtype of its own
    } else if (s == MEDIASUBTYPE_MPEG2_AUDIO) {
        t.kind = StreamType::Mpeg2Audio;
        t.layer = 2;
    } else if (s == MEDIASUBTYPE_MP3) {
        t.kind = StreamType::Mpeg1AudioPayload;
        t.layer = 3;
    } else if (s == MEDIASUBTYPE_DOLBY_AC3 || s == MEDIASUBTYPE_WAVE_AC3) {
        t.kind = StreamType::Ac3;
    } else if (s == MEDIASUBTYPE_PCM) {
        t.kind = StreamType::Pcm;
    }
    // Sixteen bytes cover the fields of a wave format up to the bits per sample. The rate is
    // little-endian at offset 4: 80 BB 00 00 gives 48000. The top byte is widened to unsigned
    // before the shift so it cannot run into a sign bit.
    if (type.formattype == FORMAT_WaveFormatEx && type.pbFormat && type.cbFormat >= 16) {
        const BYTE* f = type.pbFormat;
        t.sampleRate = static_cast<int32_t>(f[4] | f[5] << 8 | f[6] << 16 | static_cast<uint32_t>(f[7]) << 24);
    }
    return t;
}

} // namespace graphsteps
